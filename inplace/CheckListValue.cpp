// The check-list value text of TPopupCheckListbox: written from the checked items as
// comma text, read back by checking the first item of each name. Reading finds items
// through a table of first captions built in one pass, so N names into M items cost
// O(N + M) (bench checklist.read_growth). A list just filled from captions its caller
// still holds reads them there (CheckNames): every caption or check read from the window
// is a round trip to it, which took a drop-down of 10,000 captions 24 ms of its 51
// (bench popup.checklist_10k).
#include "inplace/PopupLists.h"

#include <algorithm>
#include <unordered_map>

namespace varnel {

namespace {

// The first item of every caption (exact, case and blanks counting).
template <typename CaptionOf>
std::unordered_map<String, int> FirstOfEach(int count, CaptionOf caption) {
    std::unordered_map<String, int> first;
    first.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) first.emplace(caption(i), i);
    return first;
}

}  // namespace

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
    const auto first = FirstOfEach(Items()->Count(), [this](int i) { return Items()->Strings(i); });
    for (int n = 0; n < names.Count(); ++n) {
        auto it = first.find(names.Strings(n));
        if (it != first.end()) SetChecked(it->second, true);
    }
}

String TPopupCheckListbox::CheckNames(const String& Value, const std::vector<String>& Captions) {
    // Only a list that holds Captions in their order, none of them with a state yet.
    if (WrapperCount() != 0 || Sorted() || static_cast<size_t>(Items()->Count()) != Captions.size()) {
        SetStrValue(Value);
        return GetStrValue();
    }
    std::vector<int> named;
    if (!Value.empty()) {
        host::TStringList names;
        names.SetCommaText(Value);
        if (names.Count() > 0) {
            const auto first = FirstOfEach(static_cast<int>(Captions.size()),
                                           [&Captions](int i) -> const String& { return Captions[static_cast<size_t>(i)]; });
            named.reserve(static_cast<size_t>(names.Count()));
            for (int n = 0; n < names.Count(); ++n) {
                auto it = first.find(names.Strings(n));
                if (it != first.end()) named.push_back(it->second);
            }
        }
    }
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    host::TStringList checked;
    for (int i : named) {
        // No item has a record yet, so each named one gets its own.
        CreateWrapper(i)->SetChecked(true);
        InvalidateCheck(i);
        checked.Add(Captions[static_cast<size_t>(i)]);
    }
    return checked.CommaText();
}

}  // namespace varnel
