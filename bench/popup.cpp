// Dropping the drop-down edit's lists down with 10,000 captions, against filling and
// showing a bare LISTBOX of the same captions in the same run.
//
//   The edit is refreshed for a pick-list (or check-list) cell before each run, so each
//   drop-down makes its list's window, takes the host's captions (the host fills the list
//   it is handed from prepared strings), copies them in, measures them, preselects the
//   stored value and shows the list. The bare side makes a LISTBOX as a pop-up tool
//   window of the desktop, as the lists are, adds the captions with its redrawing off and
//   shows it. The two sides take turns, run by run, so a load that comes and goes falls on
//   both; the figures are the medians. The lists are closed and thrown away outside the
//   timing.
//
// Prints
//   bench popup.listbox_10k <ms> ms
//   bench popup.dropdown_10k <ms> ms             the pick list
//   bench popup.dropdown_10k_vs_listbox <ratio> x (at most 1.5)
//   bench popup.checklist_10k <ms> ms            the check list
//   bench popup.checklist_10k_vs_listbox <ratio> x
#include "inplace/VarnelEdit.h"

#include "BenchUtil.h"

#include "host/Forms.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace varnel;

namespace {

constexpr int kCaptions = 10000;
constexpr int kRepetitions = 11;

using bench::Median;
using bench::NowMs;
using bench::Pump;

std::vector<std::wstring> MakeCaptions() {
    std::vector<std::wstring> v;
    v.reserve(kCaptions);
    for (int i = 0; i < kCaptions; ++i) v.push_back(L"Caption number " + std::to_wstring(i));
    return v;
}

double BareListBox(const std::vector<std::wstring>& captions) {
    const double t0 = NowMs();
    HWND list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"LISTBOX", L"",
                                WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS, 0, 0, 200, 10,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (const std::wstring& c : captions) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    SetWindowPos(list, HWND_TOP, 60, 90, 200, 8 * 16 + 4, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(list);
    const double t = NowMs() - t0;
    DestroyWindow(list);
    Pump();
    return t;
}

// An editor over a cell of the form whose host answers with the captions.
TVarnelEdit* MakeEditor(host::TForm& form, TEditStyle style, const std::vector<std::wstring>& captions) {
    auto* editor = new TVarnelEdit(&form);
    editor->SetParentControl(&form);
    editor->SetParent(&form);
    editor->OnGetEditstyle = [style](TCustomInplaceEdit*, TEditStyle& s) { s = style; };
    editor->OnGetEditData = [](TCustomInplaceEdit*, String& data, bool&) { data = L"Caption number 5000"; };
    editor->OnGetPickList = [&captions](TCustomInplaceEdit*, host::TStrings*& list) {
        list->BeginUpdate();
        for (const std::wstring& c : captions) list->Add(c);
        list->EndUpdate();
    };
    return editor;
}

double DropDown(TVarnelEdit* editor) {
    editor->UpdateContents();  // a list made anew, without its window yet
    editor->Move(host::Bounds(10, 10, 200, 20));
    ::SetFocus(editor->Handle());  // as when the user opens the list: the editor has the focus
    Pump();
    const double t0 = NowMs();
    editor->DropDown();
    if (editor->ActiveList()) ::UpdateWindow(editor->ActiveList()->Handle());
    const double t = NowMs() - t0;
    if (!editor->ListVisible() || editor->DropList()->Items()->Count() != kCaptions ||
        editor->DropList()->ItemIndex() != 5000)
        std::fprintf(stderr, "popup: wrong drop-down\n");
    editor->CloseUp(false);
    Pump();
    return t;
}

}  // namespace

int main() {
    host::TForm form(nullptr);
    form.SetBounds(50, 50, 400, 300);
    form.Show();
    Pump();
    const std::vector<std::wstring> captions = MakeCaptions();

    TVarnelEdit* pick = MakeEditor(form, etsPickList, captions);
    TVarnelEdit* check = MakeEditor(form, etsCheckList, captions);
    std::vector<double> bareRuns, pickRuns, checkRuns;
    for (int r = 0; r < kRepetitions; ++r) {
        bareRuns.push_back(BareListBox(captions));
        pickRuns.push_back(DropDown(pick));
        checkRuns.push_back(DropDown(check));
    }
    const double bare = Median(bareRuns);
    const double pickMs = Median(pickRuns);
    const double checkMs = Median(checkRuns);
    std::printf("bench popup.listbox_10k %.2f ms\n", bare);
    std::printf("bench popup.dropdown_10k %.2f ms\n", pickMs);
    std::printf("bench popup.dropdown_10k_vs_listbox %.2f x\n", pickMs / bare);
    std::printf("bench popup.checklist_10k %.2f ms\n", checkMs);
    std::printf("bench popup.checklist_10k_vs_listbox %.2f x\n", checkMs / bare);
    return 0;
}
