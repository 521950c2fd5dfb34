/*
 * Supplies enumeration names to the property tables of several controls, each set built on its
 * first call. The functions are inline, so all source files that include them share one object per
 * enumeration.
 */
#pragma once
// What the standard controls' tables share: the names of their enumerations.
#include "host/StdCtrls.h"
#include "host/TypInfo.h"

namespace host::stdctrls {

inline const TEnumInfo& BorderStyleNames() {
    static const TEnumInfo names{L"bsNone", L"bsSingle", L"bsSizeable", L"bsDialog", L"bsToolWindow", L"bsSizeToolWin"};
    return names;
}

inline const TEnumInfo& AlignmentNames() {
    static const TEnumInfo names{L"taLeftJustify", L"taRightJustify", L"taCenter"};
    return names;
}

#if HOST_FLAVOUR >= 40
// Exists under the same condition as the ImeMode property that uses it.
inline const TEnumInfo& ImeModeNames() {
    static const TEnumInfo names{L"imDisable", L"imClose",  L"imOpen",    L"imDontCare", L"imSAlpha",   L"imAlpha",
                                 L"imHira",    L"imSKata",  L"imKata",    L"imChinese",  L"imSHanguel", L"imHanguel"};
    return names;
}
#endif

}  // namespace host::stdctrls
