# Cross-compilation for 32-bit Windows with Clang (see toolchain-mingw-clang-common.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-clang-common.cmake)
