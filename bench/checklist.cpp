// The check list box with many items: the cost of one item operation must not grow with
// the number of items (records are found without a scan of the others).
//
//   Per item: adding it, giving it a state (its record is made), toggling that state,
//   reading it, and deleting it from the end, on lists of 1,000 and of 10,000 items. The
//   list lies on a form that is never shown, so nothing is painted.
//
//   Reading a value text of N names into a check list of M items (every item named once,
//   in reverse order), at 1,000 into 1,000 and 10,000 into 10,000; writing it back from a
//   list with every item checked.
//
// Prints
//   bench checklist.ops_<n> <ns> ns/item     the five operations of one item together
//   bench checklist.ops_growth <ratio> x     time per item at 10,000 over 1,000
//   bench checklist.read_<n> <ns> ns/name    SetStrValue, per name
//   bench checklist.read_growth <ratio> x    time per name at 10,000 over 1,000 (at most 1.5)
//   bench checklist.write_<n> <ns> ns/name   GetStrValue of N checked names, per name
//   bench checklist.write_growth <ratio> x   time per name at 10,000 over 1,000
#include "inplace/CheckListBox.h"
#include "inplace/PopupLists.h"

#include "BenchUtil.h"

#include "host/Forms.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace varnel;

namespace {

constexpr int kRepetitions = 5;

using bench::Median;
using bench::NowNs;

double OpsPerItem(host::TForm& form, int n) {
    std::vector<std::wstring> captions;
    for (int i = 0; i < n; ++i) captions.push_back(L"item " + std::to_wstring(i));
    std::vector<double> runs;
    for (int r = 0; r < kRepetitions; ++r) {
        auto list = std::make_unique<TCheckListBox>(&form);
        list->SetParent(&form);
        list->HandleNeeded();
        host::TStrings* items = list->Items();
        const double start = NowNs();
        for (int i = 0; i < n; ++i) items->Add(captions[static_cast<size_t>(i)]);
        for (int i = 0; i < n; ++i) list->SetState(i, host::cbGrayed);
        for (int i = 0; i < n; ++i) list->SetChecked(i, true);
        int checked = 0;
        for (int i = 0; i < n; ++i) checked += list->GetChecked(i) ? 1 : 0;
        for (int i = n - 1; i >= 0; --i) items->Delete(i);
        runs.push_back((NowNs() - start) / n);
        if (checked != n || list->WrapperCount() != 0) std::fprintf(stderr, "checklist: wrong result\n");
    }
    return Median(runs);
}

// Nanoseconds per name of reading (SetStrValue) and, with every item then checked, writing
// (GetStrValue) the value of n names.
struct PerName {
    double Read;
    double Write;
};

PerName ValuePerName(host::TForm& form, int n) {
    std::wstring text;
    for (int i = n - 1; i >= 0; --i) {
        if (!text.empty()) text += L',';
        text += L"\"item " + std::to_wstring(i) + L"\"";
    }
    std::vector<double> runs, writes;
    for (int r = 0; r < kRepetitions; ++r) {
        auto list = std::make_unique<TPopupCheckListbox>(&form);
        list->SetParent(&form);
        host::TStrings* items = list->Items();
        items->BeginUpdate();
        for (int i = 0; i < n; ++i) items->Add(L"item " + std::to_wstring(i));
        items->EndUpdate();
        const double start = NowNs();
        list->SetStrValue(text);
        runs.push_back((NowNs() - start) / n);
        if (!list->GetChecked(0) || !list->GetChecked(n - 1)) std::fprintf(stderr, "checklist: wrong result\n");
        const double writeStart = NowNs();
        const String written = list->GetStrValue();
        writes.push_back((NowNs() - writeStart) / n);
        if (written.size() + 1 < text.size()) std::fprintf(stderr, "checklist: wrong value\n");
    }
    return {Median(runs), Median(writes)};
}

}  // namespace

int main() {
    host::Application->Initialize();
    host::TForm form(nullptr);
    form.SetBounds(0, 0, 300, 300);
    double small = OpsPerItem(form, 1000);
    double large = OpsPerItem(form, 10000);
    std::printf("bench checklist.ops_1000 %.0f ns/item\n", small);
    std::printf("bench checklist.ops_10000 %.0f ns/item\n", large);
    std::printf("bench checklist.ops_growth %.2f x\n", large / small);
    std::fflush(stdout);
    const PerName smallValue = ValuePerName(form, 1000);
    const PerName largeValue = ValuePerName(form, 10000);
    std::printf("info checklist.read a value text naming every item (quoted, in reverse order) read into a "
                "check list of as many items; written back as comma text from the list, every item checked\n");
    std::printf("bench checklist.read_1000 %.0f ns/name\n", smallValue.Read);
    std::printf("bench checklist.read_10000 %.0f ns/name\n", largeValue.Read);
    std::printf("bench checklist.read_growth %.2f x\n", largeValue.Read / smallValue.Read);
    std::printf("bench checklist.write_1000 %.0f ns/name\n", smallValue.Write);
    std::printf("bench checklist.write_10000 %.0f ns/name\n", largeValue.Write);
    std::printf("bench checklist.write_growth %.2f x\n", largeValue.Write / smallValue.Write);
    return 0;
}
