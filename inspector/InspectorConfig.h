#pragma once
// Export/import switch of the inspector DLL.

#if defined(_WIN32)
#  if defined(INSPECTOR_BUILDING_DLL)
#    define INSPECTOR_API __declspec(dllexport)
#  else
#    define INSPECTOR_API __declspec(dllimport)
#  endif
#else
#  define INSPECTOR_API
#endif
