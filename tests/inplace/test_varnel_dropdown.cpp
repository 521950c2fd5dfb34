// The drop-down edit with its lists: the list each style makes (anew on every refresh),
// dropping it down (the host's pick list copied and freed, the height rule, preselection
// from the stored value, the width of the widest caption, the place below, above or
// moved left inside the work area), the drop-down keys through real key messages, the
// mouse on the arrow and in the list, closing on a lost focus, the wheel, cancel mode,
// read-only editors that browse but never write, and a list replaced in its own message.
#include "VarnelHost.h"

#include "inplace/PopupLists.h"

#include "host/Forms.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace itest;
using varnel::etsCheckList;
using varnel::etsEllipsis;
using varnel::etsPickList;
using varnel::etsSimple;
using varnel::TPopupCheckListbox;
using varnel::TPopupListbox;

namespace {

// Tells when a component goes.
class TFreeWatch : public host::TComponent {
public:
    // The watch has no owner, so the test that declares it decides how long it lives. Registering
    // with the watched component is what makes that component's destruction arrive in
    // Notification; the pointer is dereferenced at once and must not be null.
    explicit TFreeWatch(host::TComponent* watched) : host::TComponent(nullptr) { watched->FreeNotification(this); }
    host::String ClassName() const override { return L"TFreeWatch"; }
    bool Freed = false;

protected:
    // AComponent is not compared with anything: a removal reported here raises the flag whichever
    // component it names. One watch therefore stands for one component.
    void Notification(host::TComponent* AComponent, host::TOperation Operation) override {
        host::TComponent::Notification(AComponent, Operation);
        if (Operation == host::opRemove) Freed = true;
    }
};

// A string list that counts the instances alive.
class TCountedStrings : public host::TStringList {
public:
    // Construction and destruction move the same counter, so Alive back at 0 means that each list
    // made since the last reset was also deleted.
    TCountedStrings() { ++Alive; }
    ~TCountedStrings() override { --Alive; }
    // Shared by all instances and not reset between tests; a test that reads it has to set it to 0
    // first.
    static inline int Alive = 0;
};

// The number in a caption is its index, so Captions(30) has "Item 5" at index 5, and n = 0 gives
// an empty list.
std::vector<String> Captions(int n) {
    std::vector<String> v;
    for (int i = 0; i < n; ++i) v.push_back(L"Item " + std::to_wstring(i));
    return v;
}

// Screen coordinates, needed wherever the cell and the dropped list are compared, because the two
// windows do not share a parent.
TRect ScreenRectOf(HWND w) {
    RECT r;
    ::GetWindowRect(w, &r);
    return TRect{r.left, r.top, r.right, r.bottom};
}

// Measures on a screen device context with the given font selected, so the result is in pixels and
// can be compared with a control's client width.
int TextWidth(host::TFont* font, const String& s) {
    HDC dc = ::GetDC(nullptr);
    // The previous font is kept so that it can be selected back before the device context is
    // released.
    HGDIOBJ old = ::SelectObject(dc, font->Handle());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return size.cx;
}

class DropDownTest : public VarnelTest {
protected:
    void SetUp() override {
        VarnelTest::SetUp();
        // The order fixes the indices the tests use: Red 0, Green 1, Blue 2, Dark Blue 3. The last
        // caption holds a space, so it is quoted when it stands in a check list's comma-separated
        // value.
        Host()->PickList = {L"Red", L"Green", L"Blue", L"Dark Blue"};
    }

    // Asked of the editor at each use and not kept, because a refresh replaces the list and a
    // stored pointer would outlive it.
    host::TCustomListBox* List() const { return Editor()->DropList(); }
    // Null for a plain pick list as well as for no list at all, so the tests also use it to ask
    // which kind is open.
    TPopupCheckListbox* CheckList() const { return dynamic_cast<TPopupCheckListbox*>(List()); }

    // Key messages through the application's loop, as typed: the loop's TranslateMessage
    // leaves the key's character waiting when the key arrives.
    void Press(UINT vk, bool alt = false) {
        ::PostMessageW(EditWindow(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, vtest::KeyLParam(vk, false, alt));
        ::PostMessageW(EditWindow(), alt ? WM_SYSKEYUP : WM_KEYUP, vk, vtest::KeyLParam(vk, true, alt));
        // The key messages are only posted above; they are handled here, so a check right after
        // Press sees their effect.
        vtest::PumpMessages();
    }
    // A character alone, with no key before it.
    void Type(wchar_t ch) { vtest::TypeChar(ch, EditWindow()); }

    int Validations() const {
        int n = 0;
        // rfind with position 0 matches at the start of the entry alone, so "ValidateData Green"
        // counts whatever value follows the name.
        for (const std::string& e : Log.Entries()) n += e.rfind("ValidateData", 0) == 0 ? 1 : 0;
        return n;
    }
};

}  // namespace

// ---- the list of each style -----------------------------------------------------------------

TEST_F(DropDownTest, EveryRefreshMakesTheListOfItsStyleAnew) {
    // The order of the rows matters: the same style twice running, one list style to the other, a
    // list to none, and none back to a list.
    struct Case {
        TEditStyle style;
        const wchar_t* listClass;  // nullptr: none
    } cases[] = {
        {etsPickList, L"TPopupListbox"}, {etsPickList, L"TPopupListbox"}, {etsCheckList, L"TPopupCheckListbox"},
        {etsSimple, nullptr},           {etsCheckList, L"TPopupCheckListbox"}, {etsEllipsis, nullptr},
    };
    // Watches the list of the row before. It is empty on the first row and after a style without a
    // list, where there is nothing to have been freed.
    std::unique_ptr<TFreeWatch> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleName(c.style));
        Open(c.style);
        if (previous) {
            EXPECT_TRUE(previous->Freed) << "the list of the last refresh is gone, same style or not";
        }
        previous.reset();
        host::TCustomListBox* list = List();
        ASSERT_EQ(list != nullptr, c.listClass != nullptr);
        // Holds for the styles without a list too: a null pointer stays null through the cast, and
        // both sides are then null.
        EXPECT_EQ(static_cast<host::TWinControl*>(list), Editor()->ActiveList());
        if (!list) continue;
        previous = std::make_unique<TFreeWatch>(list);
        EXPECT_EQ(list->ClassName(), c.listClass);
        EXPECT_EQ(list->Owner(), Editor());
        EXPECT_EQ(list->Parent(), Editor());
        EXPECT_TRUE(list->IntegralHeight());
        EXPECT_TRUE(static_cast<bool>(list->OnMouseUp));
        // A list whose window has not been created yet passes as hidden; visibility is looked at
        // only once there is a handle.
        EXPECT_FALSE(list->HandleAllocated() && ::IsWindowVisible(list->WindowHandle())) << "made hidden";
        if (TPopupCheckListbox* check = CheckList()) {
            EXPECT_FALSE(check->Flat()) << "3-D check boxes";
            EXPECT_FALSE(check->AllowGrayed());
        }
    }
}

// ---- dropping down ----------------------------------------------------------------------------

// The list is made IH x rows + 4 high; the platform list keeps whole rows only, so it
// shows exactly that many rows inside its border.
TEST_F(DropDownTest, AtMostEightRowsPlusFourPixels) {
    for (TEditStyle style : {etsPickList, etsCheckList}) {
        // An empty list, one below the limit of eight rows, one exactly at it and one above it.
        for (int n : {0, 3, 8, 20}) {
            SCOPED_TRACE(StyleName(style) + ", " + std::to_string(n) + " items");
            Host()->PickList = Captions(n);
            Open(style);
            Editor()->DropDown();
            ASSERT_TRUE(Editor()->ListVisible());
            EXPECT_EQ(List()->Items()->Count(), n);
            // 3 items give 3 rows and 20 items give 8, while the list still holds all 20 as the
            // count above shows.
            const int rows = std::min(n, 8);
            ASSERT_GT(List()->ItemHeight(), 0);
            // With no rows the formula leaves 0 x IH + 4 = 4. Otherwise the client area is
            // compared, which leaves the border out and so must be a whole number of rows.
            if (rows == 0) EXPECT_EQ(List()->Height(), 4);
            else EXPECT_EQ(List()->ClientHeight(), List()->ItemHeight() * rows);
            // The window's real height has to agree with the property, which alone could hold a
            // height the platform has not applied.
            EXPECT_EQ(ScreenRectOf(List()->Handle()).Height(), List()->Height());
            Editor()->CloseUp(false);
        }
    }
}

TEST_F(DropDownTest, PreselectsTheStoredValueNotTheTypedText) {
    // (style, stored value) -> item selected, items checked
    struct Case {
        TEditStyle style;
        String stored;
        int selected;
        // For a check list the stored value is split at its commas: Red,"Dark Blue" checks items 0
        // and 3, yet selects nothing, since no single item carries that whole text. A value that
        // is one caption, such as Blue, is both checked and selected.
        std::vector<int> checked;
    } cases[] = {
        {etsPickList, L"Blue", 2, {}},
        {etsPickList, L"blue", 2, {}},  // the list's own search ignores case
        {etsPickList, L"Purple", -1, {}},
        {etsCheckList, L"Blue", 2, {2}},
        {etsCheckList, L"Red,\"Dark Blue\"", -1, {0, 3}},
        {etsCheckList, L"", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleName(c.style) + " " + vtest::Utf8(c.stored));
        Open(c.style, c.stored);
        // Green would be item 1, which no row expects selected or checked, so a list that looked
        // at the typed text would fail in each of them.
        Editor()->SetText(L"Green");  // typed, not stored
        Editor()->DropDown();
        // The order is part of the rule: the items have to be there before the stored value can be
        // looked up among them.
        EXPECT_TRUE(Log.ContainsInOrder({"GetPickList", "GetEditData"}));
        EXPECT_EQ(List()->ItemIndex(), c.selected);
        if (TPopupCheckListbox* check = CheckList()) {
            for (int i = 0; i < check->Items()->Count(); ++i) {
                // Compared in both directions, so an item checked without being wanted fails just
                // as a missing check does.
                const bool wanted = std::find(c.checked.begin(), c.checked.end(), i) != c.checked.end();
                EXPECT_EQ(check->Checked(i), wanted) << "item " << i;
            }
        }
        EXPECT_EQ(Editor()->Text(), L"Green") << "dropping down writes nothing";
        Editor()->CloseUp(false);
    }
}

TEST_F(DropDownTest, TheListTakesTheEditorsLookAndGrowsToItsWidestCaption) {
    // Size and colour are set once, before any list exists. Each Open makes a new list, so each
    // has to take them over again.
    Editor()->Font()->SetSize(12);
    Editor()->SetColor(host::clYellow);
    const String wide = L"A caption much wider than the cell it drops down from";
    for (TEditStyle style : {etsPickList, etsCheckList}) {
        for (bool widen : {false, true}) {
            SCOPED_TRACE(StyleName(style) + (widen ? ", a wide caption" : ", narrow captions"));
            Host()->PickList = {L"Red", L"Green"};
            if (widen) Host()->PickList.push_back(wide);
            Open(style);
            Editor()->DropDown();
            EXPECT_EQ(List()->Color(), host::clYellow);
            EXPECT_EQ(List()->Font()->Size(), 12);
            if (!widen) {
                // With captions that fit, the list is exactly as wide as the editor, button
                // included, and not as narrow as its text.
                EXPECT_EQ(List()->Width(), Editor()->Width());
            } else {
                // A check list draws its boxes left of the caption and needs that much more room;
                // a pick list has no strip and adds 0.
                const int strip = CheckList() ? CheckList()->GetCheckWidth() : 0;
                // The client width is compared because the border takes its own pixels from the
                // outer width, where no caption can be seen.
                EXPECT_EQ(List()->ClientWidth(), TextWidth(List()->Font(), wide) + strip)
                    << "the whole caption is seen, after the check strip";
            }
            Editor()->CloseUp(false);
        }
    }
}

TEST_F(DropDownTest, ThePickListIsTheHostsToFillOrReplaceAndTheEditorFreesIt) {
    // The counter is static, so it starts from zero here whatever ran before.
    TCountedStrings::Alive = 0;
    Open(etsPickList);
    // The host puts a list of its own in place of the one it is handed.
    Editor()->OnGetPickList = [](varnel::TCustomInplaceEdit*, host::TStrings*& list) {
        // The list comes as a reference to a pointer: whoever replaces it deletes the one handed
        // in, and the editor then owns whatever the pointer holds when the handler ends.
        delete list;
        list = new TCountedStrings;
        list->Add(L"Own");
        list->Add(L"List");
    };
    Editor()->DropDown();
    // The counts are read after the host's list has been deleted, so the list box must be holding
    // copies of the strings.
    EXPECT_EQ(List()->Items()->Count(), 2);
    EXPECT_EQ(List()->Items()->Strings(1), L"List");
    EXPECT_EQ(TCountedStrings::Alive, 0) << "the editor freed the host's list";
    Editor()->CloseUp(false);

    // A handler that fails: the list it filled is freed all the same, nothing drops down.
    Editor()->OnGetPickList = [](varnel::TCustomInplaceEdit*, host::TStrings*& list) {
        delete list;
        list = new TCountedStrings;
        // Thrown after the pointer was replaced, so what must be freed on the way out is the new
        // list, not the one the editor made.
        throw std::runtime_error("no list");
    };
    // The exception passes through DropDown to the caller; it is not swallowed.
    EXPECT_THROW(Editor()->DropDown(), std::runtime_error);
    EXPECT_EQ(TCountedStrings::Alive, 0);
    EXPECT_FALSE(Editor()->ListVisible());

    // One that leaves no list at all: an empty list.
    Editor()->OnGetPickList = [](varnel::TCustomInplaceEdit*, host::TStrings*& list) {
        // Null is an allowed answer. DropDown goes on with no items, which gives the 4 pixel list
        // checked below.
        delete list;
        list = nullptr;
    };
    Editor()->DropDown();
    EXPECT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(List()->Items()->Count(), 0);
    EXPECT_EQ(List()->Height(), 4);
}

TEST_F(DropDownTest, TheListOpensBelowAboveOrMovedLeftInsideTheWorkArea) {
    Host()->PickList = Captions(5);
    Open(etsPickList);
    // In screen coordinates, like the work areas built from it, since the list is placed relative
    // to the screen and not to the form.
    const TRect cell = ScreenRectOf(EditWindow());
    Editor()->DropDown();
    // Height and width come from a first drop, so the areas below can be made a pixel too short or
    // too narrow whatever the font and the platform's row height are.
    const int h = List()->Height();
    const int w = List()->Width();
    Editor()->CloseUp(false);
    // (work area relative to the cell) -> where the list's top-left corner lands
    struct Case {
        const char* name;
        // Left, top, right, bottom. An area ending at cell.Left + w - 10 would cut 10 pixels off
        // the list, so it starts at cell.Left - 10. One ending at cell.Bottom + h - 1 lacks a
        // pixel below, so the list goes to cell.Top - h. Where neither side has room, the area
        // begins h - 4 pixels above the cell: the list starts at the area's top and covers 4
        // pixels of the cell.
        TRect work;
        TPoint at;
    } cases[] = {
        {"room below", TRect{0, 0, 3000, 3000}, {cell.Left, cell.Bottom}},
        {"touching the bottom", TRect{0, 0, 3000, cell.Bottom + h}, {cell.Left, cell.Bottom}},
        {"a pixel short below", TRect{0, 0, 3000, cell.Bottom + h - 1}, {cell.Left, cell.Top - h}},
        {"past the right edge", TRect{0, 0, cell.Left + w - 10, 3000}, {cell.Left - 10, cell.Bottom}},
        {"short below and right", TRect{0, 0, cell.Left + w - 3, cell.Bottom + 2}, {cell.Left - 3, cell.Top - h}},
        {"another monitor's area", TRect{cell.Left + 5, cell.Top - 400, cell.Left + 2000, cell.Bottom + 2},
         {cell.Left + 5, cell.Top - h}},
        {"room on neither side, more above", TRect{0, cell.Top - h + 4, 3000, cell.Bottom + 2},
         {cell.Left, cell.Top - h + 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before DropDown, which works out the place from it.
        Editor()->WorkArea = c.work;
        Editor()->DropDown();
        const TRect r = ScreenRectOf(List()->Handle());
        EXPECT_EQ((TPoint{r.Left, r.Top}), c.at);
        // A list that does not fit is moved and keeps its full height; it is not shortened.
        EXPECT_EQ(r.Height(), h);
        EXPECT_GE(r.Left, c.work.Left);
        EXPECT_LE(r.Right, c.work.Right);
        Editor()->CloseUp(false);
    }
}

TEST_F(DropDownTest, TheListShowsWithoutTakingTheFocusAndHidesOnClose) {
    Open(etsPickList, L"Green");
    // The editor must have the focus beforehand, or the checks that dropping down and closing
    // leave it there would prove nothing.
    Editor()->SetFocus();
    Editor()->DropDown();
    EXPECT_TRUE(::IsWindowVisible(ListWindow()));
    EXPECT_EQ(::GetFocus(), EditWindow());
    // The control's parent is the editor, but its window hangs on the desktop. As a child window
    // of the editor it would be clipped to the cell.
    EXPECT_EQ(::GetParent(ListWindow()), ::GetDesktopWindow());
    Editor()->DropDown();  // down already: nothing
    // One request for two calls shows that the second DropDown returned before it asked the host
    // or refilled the list.
    EXPECT_EQ(Log.Count("GetPickList"), 1);
    Editor()->CloseUp(false);
    EXPECT_FALSE(::IsWindowVisible(ListWindow()));
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(::GetFocus(), EditWindow());
}

// ---- keys ------------------------------------------------------------------------------------------

TEST_F(DropDownTest, DropDownKeysThroughRealKeyMessages) {
    // Scripts of keys on a pick list of Red, Green, Blue, Dark Blue whose stored value is
    // Green, typed over with "typed" before. Characters are characters: & (38) and ( (40)
    // search the list, 13 and 27 alone close nothing; the key that closes the list types
    // nothing after.
    struct Step {
        char what;  // k: key, a: Alt+key, c: character alone
        // A virtual key or a character, depending on what: 38 is Up as a key but & as a character,
        // and 40 is Down or (. The scripts send both forms, so a handler that mixes them up would
        // browse where it should search.
        UINT code;
    };
    struct Case {
        const char* name;
        bool readOnly;
        std::vector<Step> steps;
        bool open;  // afterwards
        // Arrow keys write the browsed item into the edit, while a search by character moves the
        // selection and leaves the text. Escape gives back "typed", the text from before the drop,
        // and not the stored Green.
        String text;
        // The exact commits in order. With Green preselected at 1, Down goes to Blue at 2 and
        // Enter gives one "ValidateData Blue"; accepting without browsing hands over Green itself.
        std::vector<std::string> validated;
        // -1 is a real answer, nothing selected, so another number has to mean that the row does
        // not look.
        int selected = -2;  // -2: not checked
    } cases[] = {
        {"Alt+Down opens", false, {{'a', VK_DOWN}}, true, L"typed", {}, 1},
        {"Alt+Up opens", false, {{'a', VK_UP}}, true, L"typed", {}, 1},
        {"Alt+Down twice accepts", false, {{'a', VK_DOWN}, {'a', VK_DOWN}}, false, L"Green", {"ValidateData Green"}},
        {"Down on a closed list is the edit's", false, {{'k', VK_DOWN}}, false, L"typed", {}},
        {"Down browses at once", false, {{'a', VK_DOWN}, {'k', VK_DOWN}}, true, L"Blue", {}, 2},
        {"Up browses", false, {{'a', VK_DOWN}, {'k', VK_UP}}, true, L"Red", {}, 0},
        {"Enter accepts what was browsed", false, {{'a', VK_DOWN}, {'k', VK_DOWN}, {'k', VK_RETURN}}, false,
         L"Blue", {"ValidateData Blue"}},
        {"Escape cancels the browsing", false, {{'a', VK_DOWN}, {'k', VK_DOWN}, {'k', VK_DOWN}, {'k', VK_ESCAPE}},
         false, L"typed", {}},
        {"Alt+Enter goes to the list", false, {{'a', VK_DOWN}, {'a', VK_RETURN}}, true, L"typed", {}},
        {"F4 means nothing", false, {{'k', VK_F4}}, false, L"typed", {}},
        {"& and ( search", false, {{'a', VK_DOWN}, {'c', '&'}, {'c', '('}}, true, L"typed", {}, 1},
        {"13 and 27 typed alone", false, {{'a', VK_DOWN}, {'c', 13}, {'c', 27}}, true, L"typed", {}, 1},
        {"a letter searches", false, {{'a', VK_DOWN}, {'k', 'D'}}, true, L"typed", {}, 3},
        {"read-only browses", true, {{'a', VK_DOWN}, {'k', VK_DOWN}}, true, L"typed", {}, 2},
        {"read-only accepts nothing", true, {{'a', VK_DOWN}, {'k', VK_DOWN}, {'k', VK_RETURN}}, false, L"typed",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(etsPickList, L"Green", c.readOnly);
        Editor()->SetText(L"typed");
        Editor()->SetFocus();
        // Cleared after Open and SetText, so the entries compared below come from the scripted
        // keys alone.
        Log.Clear();
        for (const Step& s : c.steps) {
            if (s.what == 'c') Type(static_cast<wchar_t>(s.code));
            else Press(s.code, s.what == 'a');
        }
        EXPECT_EQ(Editor()->ListVisible(), c.open);
        // The window is asked as well as the editor's own flag, so the two cannot drift apart;
        // without a list window the result is false.
        EXPECT_EQ(ListWindow() && ::IsWindowVisible(ListWindow()), c.open);
        EXPECT_EQ(Editor()->Text(), c.text);
        std::vector<std::string> validated;
        for (const std::string& e : Log.Entries())
            if (e.rfind("ValidateData", 0) == 0) validated.push_back(e);
        // Comparing the whole vectors also catches a second commit of the same value, which a
        // search for the entry would miss.
        EXPECT_EQ(validated, c.validated);
        if (c.selected != -2) {
            EXPECT_EQ(List()->ItemIndex(), c.selected);
        }
        EXPECT_EQ(Log.Count("KeyPressParent #13") + Log.Count("KeyPressParent #27"), 0)
            << "no Enter or Escape reached the host as a character";
        // Some scripts leave the list down; the next row has to start with it closed.
        Editor()->CloseUp(false);
    }
}

TEST_F(DropDownTest, KeysOnAClosedListAreTheEditsAndTheHosts) {
    Open(etsPickList, L"Green");
    Editor()->SetFocus();
    Editor()->SetText(L"ab");
    // With text still selected the typed character would replace it; without a selection "ab"
    // becomes "abc".
    Editor()->Deselect();
    Log.Clear();
    Press(VK_UP);
    Type(L'c');
    Press(VK_RETURN);
    // 99 is the code of c and 13 that of Enter. Here Enter does reach the host as a character,
    // unlike the Enter that closes an open list.
    EXPECT_TRUE(Log.ContainsInOrder({"KeyDownParent Up", "KeyPressParent #99", "KeyDownParent Enter", "KeyPressParent #13"}));
    EXPECT_EQ(Editor()->Text(), L"abc");
    EXPECT_FALSE(Editor()->ListVisible());
}

TEST_F(DropDownTest, CheckListSpaceTogglesAndTheTextFollowsUnlessReadOnly) {
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        // The stored Red makes item 0 both checked and selected, which is where the Down below
        // starts from.
        Open(etsCheckList, L"Red", readOnly);
        Editor()->SetFocus();
        Press(VK_DOWN, true);
        ASSERT_TRUE(Editor()->ListVisible());
        Press(VK_DOWN);  // to Green (Red was preselected)
        Press(VK_SPACE);
        // Read-only does not stop the toggling: the check appears in the list in both rounds, and
        // only the text and the commit are held back.
        EXPECT_TRUE(CheckList()->Checked(1));
        EXPECT_TRUE(CheckList()->Checked(0));
        EXPECT_EQ(Editor()->Text(), readOnly ? L"Red" : L"Red,Green");
        Press(VK_ESCAPE);
        EXPECT_FALSE(Editor()->ListVisible());
        EXPECT_EQ(Editor()->Text(), L"Red") << "cancelled: the text as it was";
        EXPECT_EQ(Validations(), 0);

        // The second drop takes its checks from the stored Red again. Had Green stayed checked
        // from the cancelled round, this Space would clear it and the text would end as Red
        // instead of Red,Green.
        Press(VK_DOWN, true);
        Press(VK_DOWN);
        Press(VK_SPACE);
        Press(VK_RETURN);
        EXPECT_EQ(Editor()->Text(), readOnly ? L"Red" : L"Red,Green");
        // The toggle itself commits nothing; the single commit comes from Enter, and a read-only
        // editor skips it.
        EXPECT_EQ(Validations(), readOnly ? 0 : 1);
    }
}

// ---- the mouse ------------------------------------------------------------------------------------

TEST_F(DropDownTest, APressOnTheArrowDropsDownAndADragIntoTheListChooses) {
    // (where the dragged press is released) -> value committed
    struct Case {
        const char* name;
        bool inside;
        String text;
        int validated;
    } cases[] = {
        {"released on Dark Blue", true, L"Dark Blue", 1},
        {"released outside", false, L"typed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(etsPickList, L"Green");
        Editor()->SetText(L"typed");
        vtest::MouseDown(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y);
        ASSERT_TRUE(Editor()->ListVisible());
        EXPECT_TRUE(Editor()->Tracking());
        EXPECT_TRUE(Editor()->Pressed());
        // Into the list's last row: the list takes the drag over.
        const TRect row = List()->ItemRect(3);
        // The middle of Dark Blue's row, taken to the screen and from there to the editor. The
        // editor has the mouse captured, so the drag still reaches it in its own client
        // coordinates even when the pointer is over the list.
        TPoint inList = List()->ClientToScreen(TPoint{row.Left + 5, (row.Top + row.Bottom) / 2});
        const TPoint inEditor = Editor()->ScreenToClient(inList);
        vtest::MouseMove(Editor(), inEditor.X, inEditor.Y, MK_LBUTTON);
        // The editor gives up its press as the list takes over; if both went on tracking, the one
        // release could be handled twice.
        EXPECT_FALSE(Editor()->Tracking());
        EXPECT_FALSE(Editor()->Pressed());
        EXPECT_EQ(::GetCapture(), ListWindow()) << "the list tracks the drag now";
        // From here on the positions are the list's own, because it now holds the capture. The
        // outside point lies left of and above its client area.
        const TPoint at = c.inside ? List()->ScreenToClient(inList) : TPoint{-20, -20};
        vtest::MouseMove(List(), at.X, at.Y, MK_LBUTTON);
        vtest::MouseUp(List(), host::mbLeft, at.X, at.Y);
        EXPECT_FALSE(Editor()->ListVisible());
        EXPECT_EQ(Editor()->Text(), c.text);
        EXPECT_EQ(Validations(), c.validated) << "one choice, one commit";
        EXPECT_EQ(::GetCapture(), nullptr);
    }
}

TEST_F(DropDownTest, ReleasesInTheOpenPickListCommitOnce) {
    // (button, inside) -> text, commits
    struct Case {
        host::TMouseButton button;
        bool inside;
        String text;
        int validated;
    } cases[] = {
        {host::mbLeft, true, L"Blue", 1},
        {host::mbRight, true, L"Blue", 1},
        {host::mbLeft, false, L"typed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button == host::mbLeft ? "left" : "right") + (c.inside ? " inside" : " outside"));
        Open(etsPickList, L"Green");
        Editor()->SetText(L"typed");
        Editor()->DropDown();
        const TRect row = List()->ItemRect(2);
        // The outside point has an ordinary height and is off to the left alone, so a test of the
        // row by height only would wrongly accept it.
        const TPoint at = c.inside ? TPoint{row.Left + 5, (row.Top + row.Bottom) / 2} : TPoint{-5, 5};
        // Outside there is no press. Blue is selected directly instead, so that something could be
        // committed, and the unchanged text shows that the place of the release decides.
        if (c.inside) vtest::MouseDown(List(), c.button, at.X, at.Y);
        else List()->SetItemIndex(2);
        vtest::MouseUp(List(), c.button, at.X, at.Y);
        EXPECT_FALSE(Editor()->ListVisible());
        EXPECT_EQ(Editor()->Text(), c.text);
        EXPECT_EQ(Validations(), c.validated);
    }
}

TEST_F(DropDownTest, APressOnTheArrowOfAnOpenListAccepts) {
    Open(etsPickList, L"Green");
    Editor()->SetText(L"typed");
    Editor()->DropDown();
    // Differs from the preselected Green, so Red in the edit proves that the current selection was
    // taken and not the stored value.
    List()->SetItemIndex(0);
    vtest::MouseDown(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y);
    vtest::MouseUp(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->Text(), L"Red");
    EXPECT_EQ(Validations(), 1);
    EXPECT_FALSE(Editor()->Tracking()) << "a press that closes is not tracked";
}

// A list in which nothing is chosen gives nothing: the stored value is not among a pick
// list's items (or it has none), or no check of a check list was changed.
TEST_F(DropDownTest, AcceptingAListWithoutAChoiceHandsNothingOver) {
    // Purple matches no item, so nothing is selected or checked. In the last row Green is checked
    // from the stored value, but a check that was there from the start is not a change and gives
    // no commit.
    struct Case {
        TEditStyle Style;
        const wchar_t* Value;
    } cases[] = {{etsPickList, L"Purple"}, {etsCheckList, L"Purple"}, {etsCheckList, L"Green"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(StyleName(c.Style) + " " + vtest::Utf8(c.Value));
        Open(c.Style, c.Value);
        Editor()->DropDown();
        if (c.Style == etsPickList) {
            ASSERT_EQ(List()->ItemIndex(), -1);
        }
        // Drops the entries of opening and dropping down, so a failure prints just what the
        // accepting close did.
        Log.Clear();
        Editor()->CloseUp(true);
        EXPECT_FALSE(Editor()->ListVisible());
        EXPECT_EQ(Validations(), 0) << Log.Dump();
        // Purple stays although it is not in the list: accepting without a choice must not blank
        // the edit.
        EXPECT_EQ(Editor()->Text(), c.Value) << "the text stays";
    }
}

// ---- closing by other means --------------------------------------------------------------------

TEST_F(DropDownTest, LosingTheFocusClosesWithoutAccepting) {
    // The form passed to the constructor owns the edit and frees it, so the test does not delete
    // it.
    auto* other = new vtest::TTestEdit(Form());
    other->SetParent(Form());
    other->SetBounds(10, 200, 100, 24);
    for (TEditStyle style : {etsPickList, etsCheckList}) {
        SCOPED_TRACE(StyleName(style));
        Open(style, L"Green");
        Editor()->SetFocus();
        Press(VK_DOWN, true);
        // In the pick list this has already written Blue into the edit, so finding Green
        // afterwards shows that closing took the browsed text back. In the check list it moves the
        // selection only.
        Press(VK_DOWN);
        ASSERT_TRUE(Editor()->ListVisible());
        other->SetFocus();
        vtest::PumpMessages();
        EXPECT_FALSE(Editor()->ListVisible());
        EXPECT_FALSE(::IsWindowVisible(ListWindow()));
        EXPECT_EQ(Editor()->Text(), L"Green");
        EXPECT_EQ(Validations(), 0);
        // Closing the list and losing the focus together ask the host to hide the editor once, not
        // once for each.
        EXPECT_EQ(Log.Count("HideEditor"), 1);
    }
}

TEST_F(DropDownTest, CancelModeLeavesAnOpenListAlone) {
    for (TEditStyle style : {etsPickList, etsCheckList}) {
        SCOPED_TRACE(StyleName(style));
        Open(style, L"Green");
        Editor()->DropDown();
        // The casts give the three senders one common type, which the braced list needs. The host,
        // the editor and the list itself are treated alike.
        for (host::TObject* sender : {static_cast<host::TObject*>(Host()), static_cast<host::TObject*>(Editor()),
                                      static_cast<host::TObject*>(List())})
            Editor()->CancelMode(sender);
        EXPECT_TRUE(Editor()->ListVisible());
        EXPECT_EQ(Validations(), 0);
        Editor()->CloseUp(false);
    }
}

TEST_F(DropDownTest, TheWheelNeverChangesTheValue) {
    // More items than the eight rows shown, so the open list has somewhere to scroll.
    Host()->PickList = Captions(30);
    Open(etsPickList, L"Item 5");
    Editor()->SetFocus();
    const POINT centre{Cell.Left + 10, Cell.Top + 5};
    // The sign is turned round: three notches go out as one message with a delta of -360, which
    // scrolls towards the end of the list.
    auto wheel = [&](int notches) {
        // A copy, because the conversion to screen coordinates overwrites its point and the lambda
        // runs twice.
        POINT p = centre;
        ::ClientToScreen(Host()->Handle(), &p);
        ::SendMessageW(EditWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA * notches)),
                       MAKELPARAM(p.x, p.y));
        vtest::PumpMessages();
    };
    wheel(3);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->Text(), L"Item 5");
    EXPECT_EQ(Validations(), 0);
    EXPECT_EQ(Log.Count("GetPickList"), 0) << "nothing dropped down";

    Editor()->DropDown();
    const int top = List()->TopIndex();
    wheel(3);
    EXPECT_GT(List()->TopIndex(), top) << "an open list scrolls";
    // Scrolling moves the view and not the selection, so a later accept would still hand over Item
    // 5.
    EXPECT_EQ(List()->ItemIndex(), 5);
    EXPECT_EQ(Editor()->Text(), L"Item 5");
    EXPECT_EQ(Validations(), 0);
}

// ---- a list replaced in its own message ------------------------------------------------------

TEST_F(DropDownTest, AHostThatRefreshesWhileTheListCommitsCausesNoHarm) {
    Open(etsPickList, L"Green");
    // The host's commit refreshes the editor for another cell, as a host may that rebuilds
    // its rows when a value changes; the list that reported the choice goes then.
    int commits = 0;
    Editor()->OnValidateData = [&](varnel::TCustomInplaceEdit*, const String&, bool&) {
        ++commits;
        // The style is changed before the refresh, so the list that takes the old one's place is
        // of another class and cannot be mistaken for it.
        Host()->Style = etsCheckList;
        // Runs while the old list is still inside its own button-up message. Deleting that list
        // here would leave its message handler working on a dead object, so it has to outlive the
        // message.
        Editor()->UpdateContents();
    };
    Editor()->DropDown();
    // Registered on the old list before anything happens; after the commit List() already answers
    // with the new one.
    TFreeWatch watch(List());
    const TRect row = List()->ItemRect(2);
    const TPoint at{row.Left + 5, (row.Top + row.Bottom) / 2};
    // The window handle is kept for the same reason. The release below is sent straight to it, so
    // no list object is touched by the test after the message returns.
    HWND oldList = ListWindow();
    vtest::MouseDown(List(), host::mbLeft, at.X, at.Y);
    ::SendMessageW(oldList, WM_LBUTTONUP, 0, vtest::PointLParam(at.X, at.Y));
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(Editor()->EditStyle(), etsCheckList);
    EXPECT_NE(Editor()->DropList(), nullptr);
    // The old window disappears from the screen at once, although the object behind it may last
    // until the messages are pumped.
    EXPECT_FALSE(::IsWindowVisible(oldList));
    // The postponed freeing happens in this pump; before it, the watch may still report the list
    // as alive.
    vtest::PumpMessages();
    EXPECT_TRUE(watch.Freed) << "freed once its message was done";
    EXPECT_FALSE(::IsWindow(oldList));
}
