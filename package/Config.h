#pragma once
// Export/import switch of the package DLL.

#if defined(_WIN32)
#  if defined(VARNEL_BUILDING_DLL)
#    define VARNEL_API __declspec(dllexport)
#  else
#    define VARNEL_API __declspec(dllimport)
#  endif
#else
#  define VARNEL_API
#endif

// The package DLL's file name: Varnelpack.dll on the 4.0 and 3.5 hosts, Varnelpack3.dll on
// the 3.0 host.
#if defined(HOST_FLAVOUR) && HOST_FLAVOUR < 35
#  define VARNEL_PACKAGE_FILE L"Varnelpack3.dll"
#else
#  define VARNEL_PACKAGE_FILE L"Varnelpack.dll"
#endif
