#pragma once
// Export/import switch of the host library DLL, and the flavour of the build.

#if defined(_WIN32)
// The platform header renames many identifiers through macros (GetObject, TextOut,
// DrawText ...). Including it first in every unit keeps a member's name the same in
// every translation unit, whether or not that unit uses the platform itself.
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  if defined(HOST_BUILDING_DLL)
#    define HOST_API __declspec(dllexport)
#  else
#    define HOST_API __declspec(dllimport)
#  endif
#else
#  define HOST_API
#endif

#ifndef HOST_FLAVOUR
#  define HOST_FLAVOUR 40
#endif
