# Cross-compilation for 64-bit Windows with Clang (see toolchain-mingw-clang-common.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-clang-common.cmake)
