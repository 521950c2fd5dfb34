// The editing promise, tried as users and programs exercise it: every change the user
// typed or chose reaches OnValidateNodeData exactly once, for the node it was typed on,
// unless the user cancelled it; nothing unchanged is committed; nothing reaches a node
// that is gone; nothing cancelled is committed later.
//
// EditPromise.GesturesThatBrokeIt replays sequences that once broke it, each from a fresh
// control. EditPromise.Model runs seeded random sequences of real gestures (keys,
// characters and clicks through the queue, the program selecting, deleting, clearing and
// re-creating) against a model of the stored values, and checks the promise after every
// step; a failing sequence is shrunk to the shortest one that still fails and printed.
// VARNEL_EDIT_SOAK=N runs N seeds more (./run soak).

#include "FormFixture.h"
#include "treeview/VarnelView.h"

#include "inplace/PopupLists.h"
#include "inplace/VarnelEdit.h"

#include "host/StdCtrls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace varnel;
using host::String;
using host::TRect;

namespace {

constexpr int kSplit = 100;

// The rows: plain values, a pick list, a check list, an ellipsis row and a parent of two.
struct RowDef {
    const wchar_t* Caption;
    const wchar_t* Parent;
    const wchar_t* Value;
    TEditStyle Style;
};
constexpr RowDef kRows[] = {
    {L"A", nullptr, L"vA", etsSimple},     {L"B", nullptr, L"vB", etsSimple},
    {L"C", nullptr, L"vC", etsSimple},     {L"P", nullptr, L"p07", etsPickList},
    {L"K", nullptr, L"k1,k3", etsCheckList}, {L"E", nullptr, L"vE", etsEllipsis},
    {L"G", nullptr, L"vG", etsSimple},     {L"G1", L"G", L"vG1", etsSimple},
    {L"G2", L"G", L"vG2", etsSimple},
};
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);
constexpr int kParentRow = 6;  // G
constexpr int kTall = 230;     // every row shows
constexpr int kShort = 70;     // three rows show; the rest scroll

// ---- gestures ----------------------------------------------------------------------------------

enum class Act {
    F2, Enter, Type, Backspace, Space, Esc, Tab, ShiftTab, Up, Down, AltDown,
    ClickValue, ClickCaption, ClickGlyph, ClickHeader, ClickOther, FocusControl,
    SelectByCode, DeleteBound, DeleteParent, Clear, Recreate, CloseForm, SwitchAlwaysShow,
    ClickListItem, ClickExpandButton, CollapseByCode, ExpandByCode, SortByCode, SetValueByCode,
    DragSplit, Wheel, Resize, DisableAndEnable, HideAndShow
};

struct Step {
    Act What;
    int Row = 0;      // the row a click or the program names (index into kRows)
    wchar_t Ch = 0;   // the character typed
};

std::string RowName(int row) {
    std::string s;
    for (const wchar_t* p = kRows[row].Caption; *p; ++p) s += static_cast<char>(*p);
    return s;
}

std::string Describe(const Step& s) {
    switch (s.What) {
    case Act::F2: return "F2";
    case Act::Enter: return "Enter";
    case Act::Type: return std::string("type '") + static_cast<char>(s.Ch) + "'";
    case Act::Backspace: return "Backspace";
    case Act::Space: return "Space";
    case Act::Esc: return "Esc";
    case Act::Tab: return "Tab";
    case Act::ShiftTab: return "Shift+Tab";
    case Act::Up: return "Up";
    case Act::Down: return "Down";
    case Act::AltDown: return "Alt+Down";
    case Act::ClickValue: return "click the value of " + RowName(s.Row);
    case Act::ClickCaption: return "click the caption of " + RowName(s.Row);
    case Act::ClickGlyph: return "click the state glyph of " + RowName(s.Row);
    case Act::ClickHeader: return "click the header band";
    case Act::ClickOther: return "click another control";
    case Act::FocusControl: return "focus the control";
    case Act::SelectByCode: return "the program selects " + RowName(s.Row);
    case Act::DeleteBound: return "the program deletes the edited row";
    case Act::DeleteParent: return "the program deletes the edited row's parent";
    case Act::Clear: return "the program clears the tree";
    case Act::Recreate: return "the window is made again";
    case Act::CloseForm: return "the form is closed and shown again";
    case Act::SwitchAlwaysShow: return "the program switches totAlwaysShowEditor";
    case Act::ClickListItem: return "click item " + std::to_string(s.Row) + " of the open list";
    case Act::ClickExpandButton: return "click the expand button of G";
    case Act::CollapseByCode: return "the program collapses G";
    case Act::ExpandByCode: return "the program expands G";
    case Act::SortByCode: return "the program sorts the rows";
    case Act::SetValueByCode: return "the program stores another value for the edited row";
    case Act::DragSplit: return "drag the column split";
    case Act::Wheel: return std::string("turn the mouse wheel ") + (s.Row % 2 ? "up" : "down");
    case Act::Resize: return "the program makes the control shorter or taller";
    case Act::DisableAndEnable: return "the program disables the control and enables it again";
    case Act::HideAndShow: return "the program hides the control and shows it again";
    }
    return "?";
}

std::string Describe(const std::vector<Step>& steps) {
    std::ostringstream out;
    for (std::size_t i = 0; i < steps.size(); ++i) out << "  " << (i + 1) << ". " << Describe(steps[i]) << "\n";
    return out.str();
}

// What the application saw during one run.
struct Commit {
    TTreeNode* Node;
    bool Live;
    String Value;
    std::string Name;  // the node's caption when it was committed to
};

class EditPromise : public vtest::FormFixture<TVarnelView> {
public:
    TVarnelView* CreateControl(host::TForm* form) override {
        other = new host::TEdit(form);
        other->SetParent(form);
        other->SetBounds(280, 20, 90, 20);
        return NewView(form);
    }

    void TearDown() override {
        view = nullptr;
        vtest::FormFixture<TVarnelView>::TearDown();
    }

    // A fresh control with the rows and an application that stores their values.
    TVarnelView* NewView(host::TForm* form) {
        auto* v = new TVarnelView(form);
        v->SetParent(form);
        v->SetBounds(10, 10, 260, kTall);
        v->SetWidthOutline(kSplit);
        v->SetTabOrder(0);
        other->SetTabOrder(1);
        v->OnGetEditStyle = [this](TTreeNode* n, TEditStyle& s) {
            auto it = style.find(n);
            if (it != style.end()) s = it->second;
        };
        v->OnGetNodeData = [this](TTreeNode* n, String& data, bool&, int&) {
            auto it = stored.find(n);
            if (it != stored.end()) data = it->second;
        };
        v->OnValidateNodeData = [this](TTreeNode* n, const String& data) {
            const bool isLive = live.count(n) > 0;
            commits.push_back({n, isLive, data, isLive ? vtest::Utf8(n->Text()) : "(gone)"});
            if (isLive) stored[n] = data;
        };
        v->OnGetPicklist = [this](TTreeNode* n, host::TStrings*& list) {
            auto it = style.find(n);
            if (it == style.end()) return;
            if (it->second == etsPickList)
                for (const String& s : pickItems) list->Add(s);
            if (it->second == etsCheckList)
                for (const wchar_t* s : {L"k1", L"k2", L"k3", L"k4", L"k5"}) list->Add(s);
        };
        v->OnEditButtonClick = [this](TTreeNode* n) { buttons.push_back({n, live.count(n) > 0, L"", Name(n)}); };
        v->OnDeletion = [this](host::TObject*, TTreeNode* n) { live.erase(n); };
        view = v;
        Build();
        return v;
    }

    void Build() {
        view->Items()->Clear();
        reversed = false;
        stored.clear();
        style.clear();
        live.clear();
        nodes.assign(kRowCount, nullptr);
        for (int i = 0; i < kRowCount; ++i) {
            TTreeNode* parent = nullptr;
            if (kRows[i].Parent)
                for (int j = 0; j < i; ++j)
                    if (std::wstring(kRows[j].Caption) == kRows[i].Parent) parent = nodes[j];
            TTreeNode* n = parent ? view->Items()->AddChild(parent, kRows[i].Caption)
                                  : view->Items()->Add(nullptr, kRows[i].Caption);
            n->SetStateIndex(NodeState::Unchecked);
            nodes[i] = n;
            stored[n] = kRows[i].Value;
            style[n] = kRows[i].Style;
            live.insert(n);
        }
        for (TTreeNode* n : nodes)
            if (n->Count() > 0) n->Expand(false);
        pickItems.clear();
        for (int i = 0; i < 12; ++i) pickItems.push_back(i < 10 ? L"p0" + std::to_wstring(i) : L"p" + std::to_wstring(i));
    }

    TVarnelEdit* Editor() const { return view->InplaceEditor(); }
    bool EditorShown() const { return Editor() && Editor()->Visible(); }
    bool ListOpen() const { return EditorShown() && Editor()->ListVisible(); }

    std::string Name(TTreeNode* n) const {
        if (!live.count(n)) return "(gone)";
        return vtest::Utf8(n->Text());
    }
    std::vector<std::string> CommitLines() const {
        std::vector<std::string> lines;
        for (const Commit& c : commits) lines.push_back(c.Name + " " + vtest::Utf8(c.Value));
        return lines;
    }

    // The row the shown editor stands over, by where it is on the screen; nullptr when
    // it is hidden or stands over no row.
    TTreeNode* RowUnderEditor() const {
        if (!EditorShown()) return nullptr;
        RECT er{};
        ::GetWindowRect(Editor()->Handle(), &er);
        ::MapWindowPoints(nullptr, view->Handle(), reinterpret_cast<POINT*>(&er), 2);
        const int y = (er.top + er.bottom) / 2;
        for (TTreeNode* n = view->Items()->GetFirstNode(); n; n = n->GetNext()) {
            if (!n->IsVisible()) continue;
            const TRect r = n->DisplayRect(false);
            if (r.Bottom > r.Top && y >= r.Top && y < r.Bottom) return n;
        }
        return nullptr;
    }

    // ---- real input ----

    void ClickAt(int x, int y) { vtest::ClickTree(view->Handle(), x, y); }
    // x in the row's band; false when the row shows nowhere.
    bool ClickRow(int row, int x) {
        TTreeNode* n = nodes[static_cast<std::size_t>(row)];
        if (!live.count(n) || !n->IsVisible()) return false;
        if (!Clickable(n)) return false;
        const TRect r = n->DisplayRect(false);
        ClickAt(x, (r.Top + r.Bottom) / 2);
        return true;
    }
    // A row that shows nowhere: under a collapsed parent, or scrolled out of the client area.
    bool OutOfView(TTreeNode* n) const {
        if (!n->IsVisible()) return true;
        const TRect r = n->DisplayRect(false);
        return r.Bottom <= r.Top || r.Bottom <= 0 || r.Top >= view->ClientHeight();
    }
    // A row whose middle shows, where a click reaches it.
    bool Clickable(TTreeNode* n) const {
        if (OutOfView(n)) return false;
        const TRect r = n->DisplayRect(false);
        const int middle = (r.Top + r.Bottom) / 2;
        return middle >= 0 && middle < view->ClientHeight();
    }
    void PostKey(UINT vk, bool alt = false) { vtest::PostKeyPress(vk, alt); }
    TTreeNode* Live(TTreeNode* n) const { return n && live.count(n) ? n : nullptr; }

    void Perform(const Step& s) {
        TTreeNode* bound = Live(view->EditNode());
        const int indent = view->Indent();
        switch (s.What) {
        case Act::F2: vtest::PressKey(VK_F2); break;
        case Act::Enter: vtest::PressKey(VK_RETURN); break;
        case Act::Type: vtest::TypeChar(s.Ch); break;
        case Act::Backspace: vtest::TypeChar(L'\b'); break;
        case Act::Space:
            // In an open check list Space checks the current item; elsewhere it is typed.
            if (ListOpen()) PostKey(VK_SPACE);
            else vtest::TypeChar(L' ');
            break;
        case Act::Esc: vtest::PressKey(VK_ESCAPE); break;
        case Act::Tab: vtest::PressKey(VK_TAB); break;
        case Act::ShiftTab: {
            vtest::KeyState shift({VK_SHIFT});
            vtest::PressKey(VK_TAB);
            break;
        }
        case Act::Up: vtest::PressKey(VK_UP); break;
        case Act::Down: vtest::PressKey(VK_DOWN); break;
        case Act::AltDown: {
            vtest::KeyState alt({VK_MENU});
            PostKey(VK_DOWN, true);
            break;
        }
        case Act::ClickValue: ClickRow(s.Row, kSplit + 30); break;
        case Act::ClickCaption: {
            TTreeNode* n = Live(nodes[static_cast<std::size_t>(s.Row)]);
            if (n) ClickRow(s.Row, (n->Level() + 2) * indent + 6);
            break;
        }
        case Act::ClickGlyph: {
            TTreeNode* n = Live(nodes[static_cast<std::size_t>(s.Row)]);
            if (n) ClickRow(s.Row, (n->Level() + 1) * indent + 3);
            break;
        }
        case Act::ClickHeader: {
            RECT w{};
            ::GetWindowRect(view->Handle(), &w);
            ::SendMessageW(view->Handle(), WM_NCLBUTTONDOWN, HTBORDER, vtest::PointLParam(w.left + 40, w.top + 6));
            ::SendMessageW(view->Handle(), WM_NCLBUTTONUP, HTBORDER, vtest::PointLParam(w.left + 40, w.top + 6));
            vtest::PumpMessages();
            break;
        }
        case Act::ClickOther: vtest::Click(other, 5, 5); break;
        case Act::FocusControl:
            view->SetFocus();
            vtest::PumpMessages();
            break;
        case Act::SelectByCode:
            if (TTreeNode* n = Live(nodes[static_cast<std::size_t>(s.Row)])) view->SetSelected(n);
            vtest::PumpMessages();
            break;
        case Act::DeleteBound:
            if (bound) bound->Delete();
            vtest::PumpMessages();
            break;
        case Act::DeleteParent:
            if (bound) (bound->Parent() ? bound->Parent() : bound)->Delete();
            vtest::PumpMessages();
            break;
        case Act::Clear:
            view->Items()->Clear();
            vtest::PumpMessages();
            Build();
            vtest::PumpMessages();
            break;
        case Act::Recreate:
            view->RecreateWnd();
            vtest::PumpMessages();
            break;
        case Act::CloseForm:
            Form()->Close();
            vtest::PumpMessages();
            ASSERT_TRUE(vtest::ShowAndActivate(Form()));
            break;
        case Act::SwitchAlwaysShow: {
            TTreeOptions o = view->TreeOptions();
            o = o.Contains(totAlwaysShowEditor) ? o - totAlwaysShowEditor : o + totAlwaysShowEditor;
            view->SetTreeOptions(o);
            vtest::PumpMessages();
            break;
        }
        case Act::ClickListItem:
            if (const std::optional<TRect> item = ListItemRect(s.Row)) {
                // Beside a check list's strip: the click chooses and toggles nothing.
                const int x = item->Left + Editor()->DropList()->ClientWidth() / 2;
                vtest::Click(Editor()->DropList(), x, (item->Top + item->Bottom) / 2);
                vtest::PumpMessages();
            }
            break;
        case Act::ClickExpandButton:
            if (TTreeNode* g = Live(nodes[kParentRow]); g && g->Count() > 0 && Clickable(g)) {
                const TRect r = g->DisplayRect(false);
                const POINT at = vtest::TreeButtonOnRow(view->Handle(), POINT{kSplit, (r.Top + r.Bottom) / 2});
                ClickAt(at.x, at.y);
            }
            break;
        case Act::CollapseByCode:
        case Act::ExpandByCode:
            if (TTreeNode* g = Live(nodes[kParentRow])) {
                if (s.What == Act::CollapseByCode) g->Collapse(false);
                else g->Expand(false);
            }
            vtest::PumpMessages();
            break;
        case Act::SortByCode:
            reversed = !reversed;
            view->CustomSort(
                [this](TTreeNode* a, TTreeNode* b, int) {
                    const int order = a->Text().compare(b->Text());
                    return reversed ? -order : order;
                },
                0, true);
            vtest::PumpMessages();
            break;
        case Act::DragSplit: {
            // Out to the right and back, as a user trying the split does; the value
            // column's clicks stay where they were.
            const int to = view->WidthOutline() == kSplit ? kSplit + 20 : kSplit;
            POINT band{view->WidthOutline(), -5};
            ::ClientToScreen(view->Handle(), &band);
            ::SetCursorPos(band.x, band.y);
            ::SendMessageW(view->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(view->Handle()), MAKELPARAM(HTSIZE, WM_MOUSEMOVE));
            ::SendMessageW(view->Handle(), WM_NCLBUTTONDOWN, HTSIZE, vtest::PointLParam(band.x, band.y));
            ::SendMessageW(view->Handle(), WM_MOUSEMOVE, MK_LBUTTON, vtest::PointLParam(to, 10));
            ::SendMessageW(view->Handle(), WM_LBUTTONUP, 0, vtest::PointLParam(to, 10));
            vtest::PumpMessages();
            break;
        }
        case Act::Wheel: {
            // To the window with the focus, as the platform sends it.
            HWND target = ::GetFocus() ? ::GetFocus() : view->Handle();
            RECT w{};
            ::GetWindowRect(view->Handle(), &w);
            const short delta = s.Row % 2 ? WHEEL_DELTA : -WHEEL_DELTA;
            ::SendMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(w.left + 50, w.top + 50));
            vtest::PumpMessages();
            break;
        }
        case Act::Resize:
            view->SetHeight(view->Height() == kTall ? kShort : kTall);
            vtest::PumpMessages();
            break;
        case Act::DisableAndEnable:
            view->SetEnabled(false);
            vtest::PumpMessages();
            view->SetEnabled(true);
            vtest::PumpMessages();
            break;
        case Act::HideAndShow:
            view->SetVisible(false);
            vtest::PumpMessages();
            view->SetVisible(true);
            vtest::PumpMessages();
            break;
        case Act::SetValueByCode:
            // Not under an open list: what the user then chooses is measured against the
            // value the list dropped with, which the model does not follow.
            if (bound && !ListOpen()) {
                stored[bound] = L"prog" + std::to_wstring(++programValues);
                view->UpdateNode(bound);
            }
            vtest::PumpMessages();
            break;
        }
    }

    // Item Index of the open list where a click reaches it, or nothing.
    std::optional<TRect> ListItemRect(int Index) const {
        if (!ListOpen()) return std::nullopt;
        host::TCustomListBox* list = Editor()->DropList();
        const int count = list->Items()->Count();
        if (count == 0) return std::nullopt;
        const TRect r = list->ItemRect(Index % count);
        const TRect client = list->ClientRect();
        if (r.Top < client.Top || r.Bottom > client.Bottom) return std::nullopt;
        return r;
    }

    // ---- the model ----

    // The change the user has typed and not yet committed: its row and its text.
    struct Pending {
        TTreeNode* Node;
        String Text;
    };

    // A fresh control, then the steps; checks the promise after each. Answers the step
    // (1-based) at which it broke and why, or 0.
    std::pair<std::size_t, std::string> Run(const std::vector<Step>& steps, bool alwaysShow) {
        delete view;
        NewView(Form());
        if (alwaysShow) view->SetTreeOptions(view->TreeOptions() + totAlwaysShowEditor);
        view->SetSelected(nodes[0]);
        view->SetFocus();
        vtest::PumpMessages();
        std::optional<Pending> pending;
        bool checksChanged = false;  // a check of the open check list was changed
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            const std::map<TTreeNode*, String> before = stored;
            TTreeNode* rowBefore = RowUnderEditor();
            TTreeNode* boundBefore = Live(view->EditNode());
            const bool listBefore = ListOpen();
            // What Enter (or Alt+Down) on the open list chooses, if anything.
            std::optional<String> choice;
            const std::optional<TRect> clickedItem = s.What == Act::ClickListItem ? ListItemRect(s.Row) : std::nullopt;
            if (listBefore && (s.What == Act::Enter || s.What == Act::AltDown || clickedItem)) {
                host::TCustomListBox* list = Editor()->DropList();
                if (auto* check = dynamic_cast<TPopupCheckListbox*>(list)) {
                    if (checksChanged) choice = check->GetStrValue();
                } else if (clickedItem) {
                    choice = list->Items()->Strings(s.Row % list->Items()->Count());
                } else if (list && list->ItemIndex() >= 0) {
                    choice = list->Items()->Strings(list->ItemIndex());
                }
            }
            if (s.What == Act::AltDown || clickedItem) checksChanged = false;
            if (s.What == Act::Space && listBefore) checksChanged = true;
            const bool chose = choice.has_value();
            commits.clear();
            buttons.clear();
            Perform(s);
            if (::testing::Test::HasFatalFailure()) return {i + 1, "the step itself failed"};
            // Every commit: to a live node, a change, and one the user typed or chose there.
            for (const Commit& c : commits) {
                const std::string what = "'" + vtest::Utf8(c.Value) + "' committed to " + (c.Live ? Name(c.Node) : "(gone)");
                if (!c.Live) return {i + 1, what + ": the node is gone"};
                auto old = before.find(c.Node);
                if (old != before.end() && old->second == c.Value) return {i + 1, what + ": unchanged"};
                if (pending && pending->Node == c.Node && pending->Text == c.Value) {
                    pending.reset();
                } else if (choice && rowBefore == c.Node && *choice == c.Value) {
                    choice.reset();
                } else {
                    return {i + 1, what + ": never typed or chosen there" +
                                       (pending ? " (pending: '" + vtest::Utf8(pending->Text) + "' on " + Name(pending->Node) + ")" : "")};
                }
            }
            for (const Commit& b : buttons)
                if (!b.Live || b.Node != rowBefore)
                    return {i + 1, "the button reported for " + Name(b.Node) + ", the editor stood over " + (rowBefore ? Name(rowBefore) : "nothing")};
            // A choice of a value that differs from the stored one must have been committed.
            if (choice) {
                auto old = before.find(rowBefore);
                if (old == before.end() || old->second != *choice)
                    return {i + 1, "'" + vtest::Utf8(*choice) + "' chosen on " + Name(rowBefore) + " and not committed"};
            }
            if (chose) pending.reset();  // the choice replaced what was typed
            // Esc in the editor (its list closed) drops what was typed, and so does Esc in
            // the tree while the editor is bound, hidden with its row out of view.
            if (s.What == Act::Esc && !listBefore && (rowBefore || (pending && boundBefore == pending->Node))) pending.reset();
            // What was typed goes with its node (a cleared tree's new nodes may take the
            // memory of the old ones).
            if (pending && (s.What == Act::Clear || !live.count(pending->Node))) pending.reset();
            // What is pending is still in the editor, over its row.
            TTreeNode* rowAfter = RowUnderEditor();
            const bool typing = s.What == Act::Type || s.What == Act::Backspace || (s.What == Act::Space && !listBefore);
            // A row scrolled out of view takes its editor, hidden, along with what was typed.
            const bool pendingHidden = pending && view->EditNode() == pending->Node && OutOfView(pending->Node);
            if (pendingHidden && EditorShown())
                return {i + 1, "the editor of " + Name(pending->Node) + " shows while its row is out of view"};
            if (pending && !pendingHidden) {
                if (rowAfter != pending->Node)
                    return {i + 1, "'" + vtest::Utf8(pending->Text) + "' typed on " + Name(pending->Node) + " was lost (the editor " +
                                       (rowAfter ? "stands over " + Name(rowAfter) : std::string("is closed")) + ")"};
                if (!typing && !ListOpen() && Editor()->Text() != pending->Text)
                    return {i + 1, "'" + vtest::Utf8(pending->Text) + "' typed on " + Name(pending->Node) + " became '" +
                                       vtest::Utf8(Editor()->Text()) + "' without a commit"};
            }
            // A value the program stores shows in an editor with nothing typed.
            if (s.What == Act::SetValueByCode && !pending && rowAfter && !ListOpen() && Editor()->Text() != stored[rowAfter])
                return {i + 1, "the editor shows '" + vtest::Utf8(Editor()->Text()) + "' on " + Name(rowAfter) +
                                   ", the program stored '" + vtest::Utf8(stored[rowAfter]) + "'"};
            if (typing && rowAfter && !ListOpen()) {
                const String text = Editor()->Text();
                if (text != stored[rowAfter]) pending = Pending{rowAfter, text};
                else pending.reset();
            }
        }
        return {0, ""};
    }

    // The steps of one seed: a small generator of its own, so every platform draws the same.
    static std::vector<Step> Generate(std::uint32_t seed, int count) {
        std::uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
        auto next = [&state](int n) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
        };
        struct Weighted {
            Act What;
            int Weight;
        };
        static constexpr Weighted table[] = {
            {Act::F2, 7},        {Act::Enter, 8},        {Act::Type, 18},        {Act::Backspace, 4},
            {Act::Space, 3},     {Act::Esc, 6},          {Act::Tab, 2},          {Act::ShiftTab, 1},
            {Act::Up, 5},        {Act::Down, 6},         {Act::AltDown, 7},      {Act::ClickValue, 12},
            {Act::ClickCaption, 4}, {Act::ClickGlyph, 2}, {Act::ClickHeader, 2}, {Act::ClickOther, 3},
            {Act::FocusControl, 3}, {Act::SelectByCode, 6}, {Act::DeleteBound, 1}, {Act::DeleteParent, 1},
            {Act::Clear, 1},     {Act::Recreate, 2},     {Act::CloseForm, 1},    {Act::SwitchAlwaysShow, 1},
            {Act::ClickListItem, 4}, {Act::ClickExpandButton, 2}, {Act::CollapseByCode, 1}, {Act::ExpandByCode, 1},
            {Act::SortByCode, 1}, {Act::SetValueByCode, 2},
            {Act::DragSplit, 2}, {Act::Wheel, 3}, {Act::Resize, 2}, {Act::DisableAndEnable, 1}, {Act::HideAndShow, 1},
        };
        int total = 0;
        for (const auto& w : table) total += w.Weight;
        std::vector<Step> steps;
        for (int i = 0; i < count; ++i) {
            int r = next(total);
            Act what = table[0].What;
            for (const auto& w : table) {
                if (r < w.Weight) {
                    what = w.What;
                    break;
                }
                r -= w.Weight;
            }
            steps.push_back({what, next(kRowCount), static_cast<wchar_t>(L"xyz1"[next(4)])});
        }
        return steps;
    }

    // The shortest sequence found that still fails: cut after the failing step, then
    // leave out one step at a time while it still fails.
    std::vector<Step> Shrink(std::vector<Step> steps, bool alwaysShow, std::size_t failedAt) {
        steps.resize(failedAt);
        for (std::size_t i = 0; i < steps.size();) {
            std::vector<Step> shorter = steps;
            shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
            const auto result = Run(shorter, alwaysShow);
            if (result.first != 0) {
                shorter.resize(result.first);
                steps = shorter;
            } else {
                ++i;
            }
        }
        return steps;
    }

    ::testing::AssertionResult KeepsThePromise(std::uint32_t seed, int count) {
        const bool alwaysShow = seed % 3 == 2;
        const std::vector<Step> steps = Generate(seed, count);
        const auto result = Run(steps, alwaysShow);
        if (result.first == 0) return ::testing::AssertionSuccess();
        const std::vector<Step> shortest = Shrink(steps, alwaysShow, result.first);
        const auto again = Run(shortest, alwaysShow);
        return ::testing::AssertionFailure()
               << "seed " << seed << (alwaysShow ? " (totAlwaysShowEditor)" : "") << ": step " << result.first << ": "
               << result.second << "\nshortest sequence that fails (" << shortest.size() << " steps: " << again.second
               << "):\n"
               << Describe(shortest);
    }

    TVarnelView* view = nullptr;
    host::TEdit* other = nullptr;
    std::vector<TTreeNode*> nodes;  // by row, as built
    std::map<TTreeNode*, String> stored;
    std::map<TTreeNode*, TEditStyle> style;
    std::set<TTreeNode*> live;
    std::vector<String> pickItems;
    std::vector<Commit> commits;
    std::vector<Commit> buttons;
    bool reversed = false;  // the order the last sort left
    int programValues = 0;
};

}  // namespace

// Each from a fresh control with the first row selected: the steps, the commits they must
// make (row and text), and what the edited row's editor shows at the end ("" when none).
TEST_F(EditPromise, GesturesThatBrokeIt) {
    auto type = [](wchar_t c) { return Step{Act::Type, 0, c}; };
    auto at = [](Act what, const wchar_t* caption) {
        for (int i = 0; i < kRowCount; ++i)
            if (std::wstring(kRows[i].Caption) == caption) return Step{what, i, 0};
        return Step{what, 0, 0};
    };
    struct Case {
        const char* What;
        bool AlwaysShow;
        std::function<void(EditPromise&)> Prepare;
        std::vector<Step> Steps;
        std::vector<std::string> Commits;
    } cases[] = {
        {"a click on the value of A, then on the value of B", false, nullptr,
         {at(Act::ClickValue, L"A"), at(Act::ClickValue, L"B")}, {}},
        {"a change on A, a click on B's value, then on C's", false, nullptr,
         {at(Act::ClickCaption, L"A"), {Act::F2}, type('y'), at(Act::ClickValue, L"B"), at(Act::ClickValue, L"C")},
         {"A y"}},
        {"a change on A, the program selects B, a click on C's value", false, nullptr,
         {{Act::F2}, type('p'), at(Act::SelectByCode, L"B"), at(Act::ClickValue, L"C")}, {"A p"}},
        {"a change on A, the program selects B, a click on another control", false, nullptr,
         {{Act::F2}, type('p'), at(Act::SelectByCode, L"B"), {Act::ClickOther}}, {"A p"}},
        {"browsing P's list, the program selects A, Enter", false, nullptr,
         {at(Act::SelectByCode, L"P"), {Act::F2}, {Act::AltDown}, {Act::Down}, at(Act::SelectByCode, L"A"), {Act::Enter}},
         {}},
        {"P's stored item chosen with Enter", false, nullptr,
         {at(Act::SelectByCode, L"P"), {Act::F2}, {Act::AltDown}, {Act::Enter}, {Act::Enter}}, {}},
        {"another item of P chosen with Enter", false, nullptr,
         {at(Act::SelectByCode, L"P"), {Act::F2}, {Act::AltDown}, {Act::Down}, {Act::Enter}, {Act::Enter}}, {"P p08"}},
        {"after Enter the program selects B and the user types", true, nullptr,
         {{Act::F2}, type('q'), {Act::Enter}, at(Act::SelectByCode, L"B"), type('r'), {Act::Enter}}, {"A q", "B r"}},
        {"after Enter the program selects B and the user types, editor closing", false, nullptr,
         {{Act::F2}, type('q'), {Act::Enter}, at(Act::SelectByCode, L"B"), type('r'), {Act::Enter}}, {"A q", "B r"}},
        {"Enter on P's list without the stored value among its items", false,
         [](EditPromise& t) { t.stored[t.nodes[3]] = L"zz"; },
         {at(Act::SelectByCode, L"P"), {Act::F2}, {Act::AltDown}, {Act::Enter}, {Act::Enter}}, {}},
        {"Enter on P's empty list", false, [](EditPromise& t) { t.pickItems.clear(); },
         {at(Act::SelectByCode, L"P"), {Act::F2}, {Act::AltDown}, {Act::Enter}, {Act::Enter}}, {}},
        {"Enter on K's list without the stored captions among its items", false,
         [](EditPromise& t) { t.stored[t.nodes[4]] = L"x9"; },
         {at(Act::SelectByCode, L"K"), {Act::F2}, {Act::AltDown}, {Act::Enter}, {Act::Enter}}, {}},
        {"a change typed on P before its list is closed with Esc", false, nullptr,
         {at(Act::SelectByCode, L"P"), {Act::F2}, type('z'), {Act::AltDown}, {Act::Down}, {Act::Esc}, {Act::Enter}},
         {"P z"}},
        {"browsing P's list, the window is made again", false, nullptr,
         {at(Act::SelectByCode, L"P"), {Act::F2}, {Act::AltDown}, {Act::Down}, {Act::Recreate}}, {}},
        {"a change on K, a check changed in its open list, the window made again", false, nullptr,
         {at(Act::SelectByCode, L"K"), {Act::F2}, type('y'), {Act::AltDown}, {Act::Space}, {Act::Recreate}}, {"K y"}},
        {"a change on A, the program selects B, whose OnChange rebuilds the tree", false,
         [](EditPromise& t) {
             t.view->OnChange = [&t](host::TObject*, TTreeNode*) {
                 if (t.live.size() == static_cast<std::size_t>(kRowCount) && t.view->Selected() == t.nodes[1]) t.Build();
             };
         },
         {{Act::F2}, type('p'), at(Act::SelectByCode, L"B")}, {"A p"}},
        {"the program stores a new value for A while its editor is open, Enter", false, nullptr,
         {{Act::F2}, {Act::SetValueByCode}, {Act::Enter}}, {}},
        {"the ellipsis button's key after the program selected another row", false, nullptr,
         {at(Act::SelectByCode, L"E"), {Act::F2}, at(Act::SelectByCode, L"A"), {Act::F2}, {Act::Esc}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        delete view;
        NewView(Form());
        if (c.AlwaysShow) view->SetTreeOptions(view->TreeOptions() + totAlwaysShowEditor);
        if (c.Prepare) c.Prepare(*this);
        view->SetSelected(nodes[0]);
        view->SetFocus();
        vtest::PumpMessages();
        std::vector<std::string> all;
        for (const Step& s : c.Steps) {
            commits.clear();
            buttons.clear();
            Perform(s);
            for (const std::string& line : CommitLines()) all.push_back(line);
        }
        EXPECT_EQ(all, c.Commits);
        // And the model agrees.
        const auto result = Run(c.Steps, c.AlwaysShow);
        EXPECT_EQ(result.first, 0u) << result.second << "\n" << Describe(c.Steps);
    }
}

// Rows move under the open editor by what the program or the scroll bar does: the editor
// goes with its row, hides while the row is out of view and comes back with it, and what
// was typed stays in it and reaches that row.
TEST_F(EditPromise, RowsMovingUnderTheEditor) {
    struct Case {
        const char* What;
        int Row;  // the row edited
        std::function<void(EditPromise&)> Prepare;
        std::function<void(EditPromise&)> Move;
        bool OutOfView;  // the row no longer shows after Move
        std::function<void(EditPromise&)> Back;
    } cases[] = {
        {"the program sorts the rows backwards", 0, nullptr,
         [](EditPromise& t) { t.Perform({Act::SortByCode}); }, false, nullptr},
        {"a row is added above", 2, nullptr,
         [](EditPromise& t) {
             t.view->Items()->Insert(t.nodes[0], L"new");
             vtest::PumpMessages();
         },
         false, nullptr},
        {"a row above is deleted", 2, nullptr,
         [](EditPromise& t) {
             t.nodes[1]->Delete();
             vtest::PumpMessages();
         },
         false, nullptr},
        {"a parent above is expanded, then collapsed", 2,
         [](EditPromise& t) {
             TTreeNode* x = t.view->Items()->Insert(t.nodes[0], L"X");
             for (const wchar_t* c : {L"X1", L"X2", L"X3"}) t.view->Items()->AddChild(x, c);
         },
         [](EditPromise& t) {
             t.view->Items()->GetFirstNode()->Expand(false);
             vtest::PumpMessages();
         },
         false,
         [](EditPromise& t) {
             t.view->Items()->GetFirstNode()->Collapse(false);
             vtest::PumpMessages();
         }},
        {"the tree is scrolled past the row and back", 0, [](EditPromise& t) { t.view->SetHeight(70); },
         [](EditPromise& t) {
             for (int i = 0; i < 3; ++i) ::SendMessageW(t.view->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
             vtest::PumpMessages();
         },
         true,
         [](EditPromise& t) {
             ::SendMessageW(t.view->Handle(), WM_VSCROLL, SB_TOP, 0);
             vtest::PumpMessages();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        delete view;
        NewView(Form());
        if (c.Prepare) c.Prepare(*this);
        TTreeNode* edited = nodes[static_cast<std::size_t>(c.Row)];
        view->SetSelected(edited);
        view->SetFocus();
        vtest::PumpMessages();
        vtest::PressKey(VK_F2);
        vtest::TypeText(L"typed");
        vtest::PumpMessages();
        commits.clear();
        ASSERT_EQ(RowUnderEditor(), edited);
        const String pending = Editor()->Text();
        c.Move(*this);
        if (c.OutOfView) {
            EXPECT_FALSE(EditorShown()) << "no editor over another row while its own is out of view";
            ASSERT_TRUE(c.Back);
        } else {
            EXPECT_EQ(RowUnderEditor(), edited) << "the editor went with its row";
        }
        if (c.Back) {
            c.Back(*this);
            EXPECT_EQ(RowUnderEditor(), edited) << "and is back over it";
        }
        EXPECT_EQ(Editor()->Text(), pending);
        EXPECT_TRUE(commits.empty());
        view->SetFocus();
        vtest::PressKey(VK_RETURN);
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0].Node, edited);
        EXPECT_EQ(commits[0].Value, pending);
    }
}

// The promise over seeded random sequences of real gestures.
TEST_F(EditPromise, Model) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) EXPECT_TRUE(KeepsThePromise(seed, 60));
    if (const char* soak = std::getenv("VARNEL_EDIT_SOAK")) {
        const int seeds = std::atoi(soak);
        int failures = 0;
        for (int i = 0; i < seeds && failures < 5; ++i) {
            const auto result = KeepsThePromise(1000u + static_cast<std::uint32_t>(i), 80);
            if (!result) ++failures;
            EXPECT_TRUE(result);
        }
        std::printf("edit model soak: %d seeds of 80 steps, %d failing\n", seeds, failures);
    }
}

// A form of its own with one row whose stored value is "old", and "new" typed over it in
// the open editor; the commits it saw go to Seen.
struct EditingForm {
    host::TForm* Form = new host::TForm(nullptr);
    TVarnelView* View = new TVarnelView(Form);
    std::vector<std::string> Seen;

    ::testing::AssertionResult Open() {
        Form->SetBoundsRect(host::Bounds(120, 120, 300, 260));
        View->SetParent(Form);
        View->SetBounds(5, 5, 280, 200);
        TTreeNode* n = View->Items()->Add(nullptr, L"N");
        View->OnGetNodeData = [](TTreeNode*, String& d, bool&, int&) { d = L"old"; };
        View->OnValidateNodeData = [this](TTreeNode*, const String& d) { Seen.push_back(vtest::Utf8(d)); };
        if (!vtest::ShowAndActivate(Form)) return ::testing::AssertionFailure() << "the form could not be activated";
        View->SetSelected(n);
        View->SetFocus();
        vtest::PressKey(VK_F2);
        vtest::TypeText(L"new");
        return ::testing::AssertionSuccess();
    }
};

// The form closed commits what is pending, as the focus leaving does, whatever the form
// does when it closes; the control deleted from code discards it, with no call-out.
TEST_F(EditPromise, ClosingTheFormAndDeletingTheControl) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* What;
        host::TCloseAction Action;
    } cases[] = {{"hidden", host::caHide}, {"freed", host::caFree}, {"minimized", host::caMinimize}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EditingForm f;
        f.Form->OnClose = [&c](host::TObject*, host::TCloseAction& action) { action = c.Action; };
        ASSERT_TRUE(f.Open());
        host::TComponentWatch watch(f.Form);
        f.Form->Close();
        EXPECT_EQ(f.Seen, Lines{"new"});
        vtest::PumpUntil([&] { return watch.Gone(); }, c.Action == host::caFree ? 2000 : 0);
        EXPECT_EQ(watch.Gone(), c.Action == host::caFree);
        if (!watch.Gone()) delete f.Form;
        vtest::PumpMessages();
        EXPECT_EQ(f.Seen, Lines{"new"}) << "once";
    }

    // Deleting: the control alone, or the form holding it.
    for (bool wholeForm : {false, true}) {
        SCOPED_TRACE(wholeForm ? "the form deleted" : "the control deleted");
        EditingForm f;
        ASSERT_TRUE(f.Open());
        if (!wholeForm) delete f.View;
        delete f.Form;
        vtest::PumpMessages();
        EXPECT_EQ(f.Seen, Lines{});
    }
}

// The pick list handed to OnGetPicklist is the editor's: the idioms that keep the
// application's own list (filling the handed one, Assign of a kept list) leave that list
// alone drop after drop; a list put in the handed one's place becomes the editor's and is
// freed once copied.
TEST_F(EditPromise, PickListHandOver) {
    struct Counted : host::TStringList {
        explicit Counted(int* freed) : Freed(freed) {}
        ~Counted() override { ++*Freed; }
        int* Freed;
    };
    int keptFreed = 0, handedFreed = 0;
    Counted kept(&keptFreed);
    for (const String& s : pickItems) kept.Add(s);
    enum class Idiom { Fill, Assign, Replace } idiom = Idiom::Fill;
    view->OnGetPicklist = [&](TTreeNode*, host::TStrings*& list) {
        switch (idiom) {
        case Idiom::Fill:
            for (int i = 0; i < kept.Count(); ++i) list->Add(kept.Strings(i));
            break;
        case Idiom::Assign: list->Assign(&kept); break;
        case Idiom::Replace: {
            delete list;  // the fresh one is the handler's to free when it replaces it
            auto* own = new Counted(&handedFreed);
            own->Add(L"p07");
            list = own;
            break;
        }
        }
    };
    for (Idiom i : {Idiom::Fill, Idiom::Assign, Idiom::Replace}) {
        idiom = i;
        for (int drop = 0; drop < 3; ++drop) {
            view->SetSelected(nodes[3]);
            view->SetFocus();
            vtest::PumpMessages();
            vtest::PressKey(VK_F2);
            ASSERT_TRUE(EditorShown());
            Perform({Act::AltDown});
            ASSERT_TRUE(ListOpen());
            EXPECT_EQ(Editor()->DropList()->Items()->Count(), i == Idiom::Replace ? 1 : 12);
            vtest::PressKey(VK_ESCAPE);
            vtest::PressKey(VK_ESCAPE);
        }
    }
    EXPECT_EQ(keptFreed, 0) << "the application's own list is never freed";
    EXPECT_EQ(kept.Count(), 12);
    EXPECT_EQ(handedFreed, 3) << "each list put in the handed one's place was freed once";
    EXPECT_TRUE(commits.empty());
}
