#pragma once
// Export/import switch of the host library DLL, and the flavour of the build.

#if defined(_WIN32)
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
