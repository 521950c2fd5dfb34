# What the Clang toolchain files share: Debian's clang for MINGW_PREFIX (set by the including
# file, with CMAKE_SYSTEM_PROCESSOR), against the mingw-w64 headers and the C++ library and
# runtime of the posix-thread GCC, so that its binaries share the GCC builds' runtime DLLs.
# Clang finds that GCC's libstdc++ neither for including nor for linking by itself.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET   ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_RC_COMPILER  ${MINGW_PREFIX}-windres)

# The newest posix-thread GCC of the target (12-posix on Debian 12).
file(GLOB VARNEL_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${MINGW_PREFIX}/*-posix)
list(SORT VARNEL_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET VARNEL_GCC_DIRS 0 VARNEL_GCC_DIR)
if(NOT IS_DIRECTORY "${VARNEL_GCC_DIR}/include/c++")
  message(FATAL_ERROR "no posix-thread mingw-w64 GCC for ${MINGW_PREFIX} under /usr/lib/gcc")
endif()
set(cxx_include ${VARNEL_GCC_DIR}/include/c++)
# GCC's mingw-w64 libstdc++ keeps its thread-local variables (std::call_once's) emulated.
set(CMAKE_C_FLAGS_INIT "-femulated-tls")
set(CMAKE_CXX_FLAGS_INIT "-femulated-tls \
-isystem ${cxx_include} -isystem ${cxx_include}/${MINGW_PREFIX} -isystem ${cxx_include}/backward")
# That libstdc++ is built on winpthreads, which GCC links by itself and Clang with -pthread.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-L${VARNEL_GCC_DIR} -pthread")
endforeach()
# The runtime DLLs to copy beside the binaries are that GCC's (CMakeLists.txt asks it).
set(VARNEL_RUNTIME_COMPILER ${MINGW_PREFIX}-g++-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-lane)
