// The check list box with many items: the cost of one item operation must not grow with
// the number of items (records are found without a scan of the others).
//
//   Per item: adding it, giving it a state (its record is made), toggling that state,
//   reading it, and deleting it from the end, on lists of 1,000 and of 10,000 items. The
//   list lies on a form that is never shown, so nothing is painted.
//
// Prints
//   bench checklist.ops_<n> <ns> ns/item     the five operations of one item together
//   bench checklist.ops_growth <ratio> x     time per item at 10,000 over 1,000
#include "inplace/CheckListBox.h"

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
    return 0;
}
