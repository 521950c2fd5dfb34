// The check-list value text of TPopupCheckListbox: written from the checked items as
// comma text, read back by checking the first item of each name. Reading finds items
// through a table of first captions built in one pass, so N names into M items cost
// O(N + M) (bench checklist.read_growth).
#include "inplace/PopupLists.h"

#include <unordered_map>

namespace varnel {

String TPopupCheckListbox::GetStrValue() {
    host::TStringList checked;
    const int count = Items()->Count();
    for (int i = 0; i < count; ++i)
        if (GetChecked(i)) checked.Add(Items()->Strings(i));
    return checked.CommaText();
}

void TPopupCheckListbox::SetStrValue(const String& Value) {
    if (Value.empty()) return;
    host::TStringList names;
    names.SetCommaText(Value);
    if (names.Count() == 0) return;
    // The first item of every caption (exact, case and blanks counting).
    const int count = Items()->Count();
    std::unordered_map<String, int> first;
    first.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) first.emplace(Items()->Strings(i), i);
    for (int n = 0; n < names.Count(); ++n) {
        auto it = first.find(names.Strings(n));
        if (it != first.end()) SetChecked(it->second, true);
    }
}

}  // namespace varnel
