#pragma once
// The VARIANT an accessibility client names a child of an accessible object with.

#include <windows.h>
#include <oleauto.h>

namespace vtest {

inline VARIANT Child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = id;
    return v;
}

}  // namespace vtest
