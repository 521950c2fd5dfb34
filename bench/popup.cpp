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
//   The check list's value of 10,000 names: a cell whose stored value names every caption
//   is dropped down (the value read: every item checked), one check is taken off, and Enter's
//   commit writes the value of the other 9,999 names back (the list's value text, the
//   editor's text and the host's validation).
//
// Prints
//   info popup.<name> what both sides did
//   bench popup.listbox_10k <ms> ms
//   bench popup.dropdown_10k <ms> ms             the pick list
//   bench popup.dropdown_10k_vs_listbox <ratio> x (at most 1.5)
//   bench popup.checklist_10k <ms> ms            the check list
//   bench popup.checklist_10k_vs_listbox <ratio> x
//   bench popup.checklist_value_10k_read <ms> ms     the drop-down with every name checked
//   bench popup.checklist_value_10k_written <ms> ms  the commit of 9,999 names
#include "inplace/PopupLists.h"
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
TVarnelEdit* MakeEditor(host::TForm& form, TEditStyle style, const std::vector<std::wstring>& captions,
                        const std::wstring& value = L"Caption number 5000") {
    auto* editor = new TVarnelEdit(&form);
    editor->SetParentControl(&form);
    editor->SetParent(&form);
    editor->OnGetEditstyle = [style](TCustomInplaceEdit*, TEditStyle& s) { s = style; };
    editor->OnGetEditData = [value](TCustomInplaceEdit*, String& data, bool&) { data = value; };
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

// The comma text naming every caption (each quoted, as they hold blanks).
std::wstring EveryName(const std::vector<std::wstring>& captions) {
    std::wstring text;
    for (const std::wstring& c : captions) {
        if (!text.empty()) text += L',';
        text += L'"' + c + L'"';
    }
    return text;
}

struct ValueTimes {
    double Read;
    double Written;
};

ValueTimes CheckListValue(TVarnelEdit* editor, std::size_t& committed) {
    editor->UpdateContents();
    editor->Move(host::Bounds(10, 10, 200, 20));
    ::SetFocus(editor->Handle());
    Pump();
    const double t0 = NowMs();
    editor->DropDown();
    if (editor->ActiveList()) ::UpdateWindow(editor->ActiveList()->Handle());
    const double t1 = NowMs();
    auto* list = dynamic_cast<TPopupCheckListbox*>(editor->DropList());
    if (!editor->ListVisible() || !list || !list->GetChecked(0) || !list->GetChecked(kCaptions - 1))
        std::fprintf(stderr, "popup: wrong check-list value\n");
    if (list) list->SetChecked(0, false);
    committed = 0;
    const double t2 = NowMs();
    editor->CloseUp(true);
    const double t3 = NowMs();
    committed = editor->Text().size();
    Pump();
    return {t1 - t0, t3 - t2};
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
    std::printf("info popup.dropdown_10k listbox: a LISTBOX pop-up made, 10,000 captions added with its "
                "redrawing off, shown and painted; dropdown and checklist: the editor's list made, the "
                "host's 10,000 captions copied in, measured, the stored value preselected (checked), "
                "shown and painted\n");
    const double bare = Median(bareRuns);
    const double pickMs = Median(pickRuns);
    const double checkMs = Median(checkRuns);
    std::printf("bench popup.listbox_10k %.2f ms\n", bare);
    std::printf("bench popup.dropdown_10k %.2f ms\n", pickMs);
    std::printf("bench popup.dropdown_10k_vs_listbox %.2f x\n", pickMs / bare);
    std::printf("bench popup.checklist_10k %.2f ms\n", checkMs);
    std::printf("bench popup.checklist_10k_vs_listbox %.2f x\n", checkMs / bare);
    std::fflush(stdout);

    TVarnelEdit* valued = MakeEditor(form, etsCheckList, captions, EveryName(captions));
    std::vector<double> readRuns, writtenRuns;
    std::size_t committed = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        const ValueTimes t = CheckListValue(valued, committed);
        readRuns.push_back(t.Read);
        writtenRuns.push_back(t.Written);
    }
    std::printf("info popup.checklist_value_10k read: the drop-down of a cell whose value names all 10,000 "
                "captions (every item checked); written: one check taken off, the commit writing the "
                "value of 9,999 names (%zu characters) into the editor\n", committed);
    std::printf("bench popup.checklist_value_10k_read %.2f ms\n", Median(readRuns));
    std::printf("bench popup.checklist_value_10k_written %.2f ms\n", Median(writtenRuns));
    return 0;
}
