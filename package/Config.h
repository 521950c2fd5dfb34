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
