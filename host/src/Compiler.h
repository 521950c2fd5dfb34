#pragma once
// What the host's sources need of a compiler beyond the standard, spelt once for each
// compiler: GCC and Clang (which accepts GCC's spellings), and the Microsoft compiler.
#if defined(_MSC_VER) && !defined(__clang__)
#  include <intrin.h>
#  define HOST_NOINLINE __declspec(noinline)
#  define HOST_RETURN_ADDRESS() _ReturnAddress()
#else
#  define HOST_NOINLINE __attribute__((noinline))
#  define HOST_RETURN_ADDRESS() __builtin_return_address(0)
#endif
