// TCheckListBox against the real LISTBOX window: the module's check-box measurement, the
// per-item records (made on first write, released exactly once), states and objects,
// toggles by mouse and space bar with OnClickCheck, the check strip and both check looks
// in pixels, the row height, states kept across a re-created window, index errors and
// the published properties.
#include "inplace/CheckListBox.h"

#include "FormFixture.h"
#include "Support.h"
#include "Surface.h"

#include "host/Forms.h"
#include "host/Packages.h"
#include "host/Streaming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace varnel;
using host::cbChecked;
using host::cbGrayed;
using host::cbUnchecked;
using host::String;
using host::TRect;

namespace {

// Opens the protected operations to the tests.
class TTestCheckList : public TCheckListBox {
public:
    using TCheckListBox::TCheckListBox;
    using TCheckListBox::DrawCheck;
    using TCheckListBox::ExtractWrapper;
    using TCheckListBox::HaveWrapper;
    using TCheckListBox::InvalidateCheck;
#if HOST_FLAVOUR >= 40
    using TCheckListBox::DeleteString;
    using TCheckListBox::GetItemData;
    using TCheckListBox::SetItemData;
#endif
    using TCheckListBox::ToggleClickCheck;
};

const char* StateName(TCheckBoxState s) {
    switch (s) {
    case cbUnchecked: return "unchecked";
    case cbChecked: return "checked";
    case cbGrayed: return "grayed";
    }
    return "?";
}

std::string StatesText(TCheckListBox* list) {
    std::string out;
    for (int i = 0; i < list->Items()->Count(); ++i) {
        if (i) out += ' ';
        out += StateName(list->GetState(i));
    }
    return out;
}

COLORREF Sys(int index) { return ::GetSysColor(index); }

// Objects to store with items; named so failures read well.
struct Thing : host::TObject {
    explicit Thing(std::string n) : Name(std::move(n)) {}
    std::string Name;
};

class CheckListTest : public vtest::FormFixture<TTestCheckList> {
protected:
    TTestCheckList* List() const { return Control(); }
    void Fill(std::initializer_list<const wchar_t*> captions) {
        for (const wchar_t* c : captions) List()->Items()->Add(c);
    }
    // A point inside item Index, dx pixels right of its left edge, on its middle row.
    host::TPoint At(int Index, int dx) {
        TRect r = List()->ItemRect(Index);
        return host::TPoint{r.Left + dx, (r.Top + r.Bottom) / 2};
    }
    void Press(host::TMouseButton button, host::TPoint p) {
        vtest::MouseDown(List(), button, p.X, p.Y);
        vtest::MouseUp(List(), button, p.X, p.Y);
    }
};

}  // namespace

// ---- the module's measurement -------------------------------------------------------------

TEST(CheckListModule, MeasuresTheSystemCheckBoxOnceAtFirstInitialisation) {
    // What the package measured when it was loaded is one cell of the system bitmap.
    HBITMAP bitmap = ::LoadBitmapW(nullptr, MAKEINTRESOURCEW(32759));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(::GetObjectW(bitmap, sizeof info, &info), 0);
    ::DeleteObject(bitmap);
    EXPECT_EQ(CheckBoxWidth, info.bmWidth / 4);
    EXPECT_EQ(CheckBoxHeight, info.bmHeight / 3);
    EXPECT_GT(CheckBoxWidth, 0);
    ASSERT_GE(InplaceModuleInitCount(), 1);

    // A further initialisation counts but does not measure again.
    const int count = InplaceModuleInitCount();
    const int width = CheckBoxWidth;
    const int height = CheckBoxHeight;
    CheckBoxWidth = -1;
    CheckBoxHeight = -1;
    InitializeInplaceModule();
    EXPECT_EQ(InplaceModuleInitCount(), count + 1);
    EXPECT_EQ(CheckBoxWidth, -1);
    EXPECT_EQ(CheckBoxHeight, -1);
    FinalizeInplaceModule();
    EXPECT_EQ(InplaceModuleInitCount(), count);
    CheckBoxWidth = width;
    CheckBoxHeight = height;

    TCheckListBox list(nullptr);
    EXPECT_EQ(list.GetCheckWidth(), CheckBoxWidth + 2);
}

// ---- records ---------------------------------------------------------------------------------

#if HOST_FLAVOUR >= 40
TEST_F(CheckListTest, RecordsAreMadeOnFirstWriteOnlyAndReleasedExactlyOnce) {
    const int baseline = TCheckListBoxDataWrapper::LiveCount();
    TTestCheckList* list = List();
    Fill({L"zero", L"one", L"two", L"three", L"four"});

    // Reads make nothing, and an item without a record reads unchecked with data 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->GetState(i), cbUnchecked);
        EXPECT_FALSE(list->GetChecked(i));
        EXPECT_EQ(list->Items()->Objects(i), nullptr);
        EXPECT_FALSE(list->HaveWrapper(i));
    }
    EXPECT_EQ(list->WrapperCount(), 0u);
    // Writing what an item already reads makes no record either.
    list->SetChecked(0, false);
    list->SetState(0, cbUnchecked);
    EXPECT_EQ(list->WrapperCount(), 0u);

    // One record per item written to, whatever was written.
    Thing thing("thing");
    list->SetState(1, cbGrayed);
    list->SetChecked(2, true);
    list->Items()->SetObjects(3, &thing);
    list->SetState(1, cbChecked);  // the same item again
    EXPECT_EQ(list->WrapperCount(), 3u);
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 3);
    EXPECT_TRUE(list->HaveWrapper(3));
    EXPECT_EQ(list->Items()->Objects(3), &thing);
    EXPECT_EQ(list->GetState(3), cbUnchecked);

    // Deleting releases the item's record; the items below move up with their states.
    list->Items()->Delete(1);
    EXPECT_EQ(list->WrapperCount(), 2u);
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 2);
    EXPECT_EQ(StatesText(list), "unchecked checked unchecked unchecked");
    EXPECT_EQ(list->Items()->Objects(2), &thing);
    // Deleting an item without a record releases nothing.
    list->Items()->Delete(3);
    EXPECT_EQ(list->WrapperCount(), 2u);

    // Clearing releases them all.
    list->Items()->Clear();
    EXPECT_EQ(list->WrapperCount(), 0u);
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline);
}

TEST_F(CheckListTest, TheWindowsRecordsGoWithItAndComeBackWithTheStates) {
    const int baseline = TCheckListBoxDataWrapper::LiveCount();
    TTestCheckList* list = List();
    Fill({L"a", L"b", L"c"});
    list->SetState(0, cbGrayed);
    list->SetChecked(2, true);
    ASSERT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 2);

    // Taken off the form, the list has no window: its records are released with it ...
    list->SetParent(nullptr);
    EXPECT_FALSE(list->HandleAllocated());
    EXPECT_EQ(list->WrapperCount(), 0u);
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline);
    // ... and the next window gives every item a record with its saved state.
    list->SetParent(Form());
    EXPECT_EQ(StatesText(list), "grayed unchecked checked");
    EXPECT_EQ(list->WrapperCount(), 3u);
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 3);

    // Written while there is no window, a state reaches the next window, and the item
    // keeps its object.
    Thing thing("thing");
    list->Items()->SetObjects(1, &thing);
    list->SetParent(nullptr);
    list->SetState(1, cbChecked);
    list->SetParent(Form());
    EXPECT_EQ(StatesText(list), "grayed checked checked");
    EXPECT_EQ(list->Items()->Objects(1), &thing);
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 3);
}
#else
// The 3.x list box has no item-data operations to override: the record sits in the item's
// data slot, so the object of an item in Items is the record itself.
TEST_F(CheckListTest, TheRecordIsTheItemsObjectAndGoesWithTheItem) {
    const int baseline = TCheckListBoxDataWrapper::LiveCount();
    TTestCheckList* list = List();
    Fill({L"zero", L"one", L"two", L"three"});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->Items()->Objects(i), nullptr) << "reads make no record";
    list->SetChecked(0, false);
    EXPECT_EQ(list->WrapperCount(), 0u);

    list->SetState(1, cbGrayed);
    list->SetChecked(2, true);
    ASSERT_EQ(list->WrapperCount(), 2u);
    for (int i : {1, 2}) {
        auto* record = dynamic_cast<TCheckListBoxDataWrapper*>(list->Items()->Objects(i));
        ASSERT_NE(record, nullptr) << "item " << i;
        EXPECT_EQ(record, list->ExtractWrapper(i));
        EXPECT_EQ(record->FState, list->GetState(i));
        EXPECT_EQ(::SendMessageW(list->Handle(), LB_GETITEMDATA, static_cast<WPARAM>(i), 0),
                  reinterpret_cast<LRESULT>(record));
    }

    // The states and records go with their items across new windows, the records as
    // they are.
    auto* grayed = list->Items()->Objects(1);
    for (const char* what : {"RecreateWnd", "no parent"}) {
        if (std::string(what) == "RecreateWnd") list->RecreateWnd();
        else {
            list->SetParent(nullptr);
            EXPECT_FALSE(list->HandleAllocated());
            EXPECT_EQ(StatesText(list), "unchecked grayed checked unchecked") << "without a window";
            list->SetParent(Form());
        }
        vtest::PumpMessages();
        EXPECT_EQ(StatesText(list), "unchecked grayed checked unchecked") << what;
        EXPECT_EQ(list->Items()->Objects(1), grayed) << what;
        EXPECT_EQ(list->WrapperCount(), 2u) << what;
        EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 2) << what;
    }

    // Deleting an item releases its record; the items below move up with their states.
    list->Items()->Delete(1);
    EXPECT_EQ(StatesText(list), "unchecked checked unchecked");
    EXPECT_EQ(list->WrapperCount(), 1u);
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 1);
    list->Items()->Clear();
    EXPECT_EQ(list->WrapperCount(), 0u);
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline);
}
#endif

TEST(CheckListRecords, DestroyingTheListBoxReleasesItsRecords) {
    const int baseline = TCheckListBoxDataWrapper::LiveCount();
    host::TForm form(nullptr);
    auto* list = new TCheckListBox(&form);
    list->SetParent(&form);
    for (int i = 0; i < 4; ++i) list->Items()->Add(L"item " + std::to_wstring(i));
    list->SetChecked(1, true);
    list->SetState(3, cbGrayed);
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 2);
    delete list;
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline);
}

TEST(CheckListRecords, StatesWrittenBeforeThereIsAWindowReachTheWindow) {
    const int baseline = TCheckListBoxDataWrapper::LiveCount();
    host::TForm form(nullptr);
    auto* list = new TCheckListBox(&form);  // no parent yet: the items are kept without a window
    list->Items()->Add(L"a");
    list->Items()->Add(L"b");
    list->SetState(1, cbGrayed);
    EXPECT_EQ(list->GetState(1), cbGrayed);
    EXPECT_FALSE(list->HandleAllocated());
    list->SetParent(&form);
    list->HandleNeeded();
    EXPECT_EQ(StatesText(list), "unchecked grayed");
#if HOST_FLAVOUR >= 40
    // The record made without a window moved into the window's item; item a got its own.
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 2);
#else
    // The record made without a window moved into the window's item as it was.
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline + 1);
#endif
    delete list;
    EXPECT_EQ(TCheckListBoxDataWrapper::LiveCount(), baseline);
}

#if HOST_FLAVOUR >= 40
TEST_F(CheckListTest, StatesAndObjectsFollowTheirItemsAcrossARecreatedWindow) {
    TTestCheckList* list = List();
    Thing one("one"), three("three");
    Fill({L"c", L"a", L"d", L"b"});
    list->SetState(0, cbChecked);
    list->SetState(1, cbGrayed);
    list->Items()->SetObjects(1, &one);
    list->Items()->SetObjects(3, &three);
    list->SetChecked(3, true);
    list->SetItemIndex(2);

    struct Step {
        const char* What;
        std::function<void()> Do;
        const char* States;
    };
    const Step steps[] = {
        {"RecreateWnd", [&] { list->RecreateWnd(); }, "checked grayed unchecked checked"},
        {"style change", [&] { list->SetStyle(host::lbOwnerDrawFixed); }, "checked grayed unchecked checked"},
        {"sorted (the window sorts the items with their slots)", [&] { list->SetSorted(true); },
         "grayed checked checked unchecked"},
    };
    for (const Step& step : steps) {
        HWND before = list->Handle();
        step.Do();
        vtest::PumpMessages();
        EXPECT_NE(list->Handle(), before) << step.What << ": a new window";
        EXPECT_EQ(StatesText(list), step.States) << step.What;
        EXPECT_EQ(list->Items()->Count(), 4) << step.What;
        EXPECT_EQ(static_cast<size_t>(list->Items()->Count()), list->WrapperCount()) << step.What;
    }
    // Sorted: a b c d, with the objects of a and b.
    EXPECT_EQ(list->Items()->Strings(0), L"a");
    EXPECT_EQ(list->Items()->Objects(0), &one);
    EXPECT_EQ(list->Items()->Objects(1), &three);
    EXPECT_EQ(list->Items()->Objects(2), nullptr);
}

#endif

// ---- errors ---------------------------------------------------------------------------------

TEST_F(CheckListTest, EveryRecordLookupRaisesListErrorOutsideTheList) {
    TTestCheckList* list = List();
    Fill({L"a", L"b"});
    const std::vector<std::pair<const char*, std::function<void(int)>>> operations = {
        {"GetChecked", [&](int i) { list->GetChecked(i); }},
        {"SetChecked", [&](int i) { list->SetChecked(i, true); }},
        {"GetState", [&](int i) { list->GetState(i); }},
        {"SetState", [&](int i) { list->SetState(i, cbGrayed); }},
#if HOST_FLAVOUR >= 40
        {"GetItemData", [&](int i) { list->GetItemData(i); }},
        {"SetItemData", [&](int i) { list->SetItemData(i, 5); }},
        {"DeleteString", [&](int i) { list->DeleteString(i); }},
#endif
    };
    for (const auto& [name, call] : operations) {
        for (int index : {2, -1}) {
            try {
                call(index);
                ADD_FAILURE() << name << "(" << index << ") raised nothing";
            } catch (const host::EListError& e) {
                EXPECT_EQ(e.Message(), L"List index out of bounds (" + std::to_wstring(index) + L")") << name;
            }
        }
    }
    EXPECT_EQ(list->WrapperCount(), 0u);
#if HOST_FLAVOUR >= 40
    EXPECT_EQ(list->Items()->Count(), 2);
    // A toggle checks the range itself.
    list->ToggleClickCheck(2);
    list->ToggleClickCheck(-1);
    EXPECT_EQ(StatesText(list), "unchecked unchecked");
#endif
}

// ---- toggles ---------------------------------------------------------------------------------

TEST_F(CheckListTest, ClicksOnTheStripCycleTheStatesAndReportEachToggleOnce) {
    TTestCheckList* list = List();
    Fill({L"first", L"second"});
    int clicks = 0;
    list->OnClickCheck = [&](host::TObject* sender) {
        EXPECT_EQ(sender, list);
        ++clicks;
    };
    struct Case {
        bool AllowGrayed;
        TCheckBoxState Start;
        std::vector<TCheckBoxState> Cycle;
    };
    const Case cases[] = {
        {false, cbUnchecked, {cbChecked, cbUnchecked, cbChecked}},
        {false, cbGrayed, {cbChecked, cbUnchecked}},  // grayed by the application
        {true, cbUnchecked, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
        {true, cbChecked, {cbUnchecked, cbGrayed}},
    };
    for (const Case& c : cases) {
        list->SetAllowGrayed(c.AllowGrayed);
        list->SetState(1, c.Start);
        list->SetState(0, cbUnchecked);
        clicks = 0;  // the application's writes fire nothing
        for (size_t n = 0; n < c.Cycle.size(); ++n) {
            Press(host::mbLeft, At(1, 3));
            EXPECT_EQ(list->GetState(1), c.Cycle[n])
                << "AllowGrayed " << c.AllowGrayed << ", from " << StateName(c.Start) << ", click " << n + 1;
        }
        EXPECT_EQ(clicks, static_cast<int>(c.Cycle.size()));
        EXPECT_EQ(list->GetState(0), cbUnchecked);
    }
}

TEST_F(CheckListTest, OnlyPressesOnTheStripToggleWhateverTheButton) {
    TTestCheckList* list = List();
    Fill({L"first", L"second"});
    const int w = list->GetCheckWidth();
    struct Case {
        host::TMouseButton Button;
        int Dx;
        bool Toggles;
    };
    const Case cases[] = {
        {host::mbLeft, 0, true},       {host::mbLeft, w - 1, true}, {host::mbLeft, w, false},
        {host::mbLeft, w + 20, false}, {host::mbRight, 1, true},    {host::mbRight, w, false},
        {host::mbMiddle, w - 1, true},
    };
    for (const Case& c : cases) {
        list->SetState(0, cbUnchecked);
        int clicks = 0;
        list->OnClickCheck = [&](host::TObject*) { ++clicks; };
        Press(c.Button, At(0, c.Dx));
        EXPECT_EQ(list->GetState(0), c.Toggles ? cbChecked : cbUnchecked)
            << "button " << int(c.Button) << " at x " << c.Dx;
        EXPECT_EQ(clicks, c.Toggles ? 1 : 0);
        EXPECT_EQ(list->GetState(1), cbUnchecked);
    }
    // Below the last item nothing toggles.
    TRect last = list->ItemRect(1);
    int clicks = 0;
    list->OnClickCheck = [&](host::TObject*) { ++clicks; };
    Press(host::mbLeft, host::TPoint{2, last.Bottom + 3});
    EXPECT_EQ(clicks, 0);
}

TEST_F(CheckListTest, TheSpaceBarTogglesTheCurrentItemUnlessOnKeyPressTakesIt) {
    TTestCheckList* list = List();
    Fill({L"first", L"second"});
    list->SetFocus();
    vtest::PumpMessages();
    ASSERT_EQ(::GetFocus(), list->Handle());
    int clicks = 0;
    list->OnClickCheck = [&](host::TObject*) { ++clicks; };

    // No current item: silent. (The character alone: Wine's list box makes the first
    // item current on the key-down of a space.)
    ASSERT_EQ(list->ItemIndex(), -1);
    vtest::TypeChar(L' ');
    EXPECT_EQ(StatesText(list), "unchecked unchecked");
    EXPECT_EQ(clicks, 0);

    list->SetItemIndex(1);
    vtest::PressKey(VK_SPACE);
    EXPECT_EQ(StatesText(list), "unchecked checked");
    EXPECT_EQ(clicks, 1);

    // A handler that clears the key keeps the item as it is.
    list->OnKeyPress = [](host::TObject*, host::Char& key) {
        if (key == L' ') key = 0;
    };
    vtest::PressKey(VK_SPACE);
    EXPECT_EQ(StatesText(list), "unchecked checked");
    EXPECT_EQ(clicks, 1);
    // One that turns another key into a space toggles.
    list->OnKeyPress = [](host::TObject*, host::Char& key) {
        if (key == L'x') key = L' ';
    };
    vtest::TypeChar(L'x');
    EXPECT_EQ(StatesText(list), "unchecked unchecked");
    EXPECT_EQ(clicks, 2);
}

// ---- painting -------------------------------------------------------------------------------

namespace {

// The box of DrawCheck inside strip r.
RECT BoxIn(const TRect& r) {
    RECT box;
    box.left = r.Left + (r.Width() - CheckBoxWidth) / 2;
    box.top = r.Top + (r.Height() - CheckBoxHeight) / 2;
    box.right = box.left + CheckBoxWidth;
    box.bottom = box.top + CheckBoxHeight;
    return box;
}

UINT FlagsOf(TCheckBoxState s) {
    return s == cbChecked ? DFCS_BUTTONCHECK | DFCS_CHECKED
           : s == cbGrayed ? DFCS_BUTTON3STATE | DFCS_CHECKED
                           : DFCS_BUTTONCHECK;
}

// The system's own 3-D check box at box, on a surface of the given background.
struct Reference {
    vtest::Surface Surface;
    Reference(int w, int h, COLORREF background, RECT box, TCheckBoxState state) : Surface(w, h, background) {
        ::DrawFrameControl(Surface.DC(), &box, DFC_BUTTON, FlagsOf(state));
    }
};

using PixelAt = std::function<COLORREF(int x, int y)>;

// Compares the check box drawn at box (read through actual) with the look it must have:
// the 3-D look is the system's frame control; the flat look keeps its face and mark
// (two pixels in from the box's edge), has a one-pixel button-shadow frame one pixel in,
// and leaves the outermost ring as the background was.
::testing::AssertionResult CheckLooksRight(const PixelAt& actual, RECT box, bool flat, TCheckBoxState state,
                                           COLORREF background) {
    Reference ref(box.right + 2, box.bottom + 2, background, box, state);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const int ring = std::min({x - int(box.left), y - int(box.top), int(box.right) - 1 - x, int(box.bottom) - 1 - y});
            COLORREF expected = ref.Surface.Pixel(x, y);
            if (flat && ring == 0) expected = background;
            if (flat && ring == 1) expected = shadow;
            if (actual(x, y) != expected)
                return ::testing::AssertionFailure()
                       << (flat ? "flat" : "3-D") << " " << StateName(state) << " box: pixel (" << x << ", " << y
                       << ") in ring " << ring << " is " << vtest::ColorText(actual(x, y)) << ", expected "
                       << vtest::ColorText(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(CheckListDrawing, BothLooksOfEveryStateOnABareContext) {
    TTestCheckList list(nullptr);
    const COLORREF background = RGB(0x20, 0x90, 0x40);
    const TRect strip{3, 2, 3 + list.GetCheckWidth(), 2 + 19};
    const RECT box = BoxIn(strip);
    for (bool flat : {true, false}) {
        list.SetFlat(flat);
        for (TCheckBoxState state : {cbUnchecked, cbChecked, cbGrayed}) {
            vtest::Surface surface(40, 30, background);  // a context with no clipping region
            list.Canvas()->SetHandle(surface.DC());
            list.Canvas()->Brush()->SetColor(host::clRed);
            list.Canvas()->Pen()->SetColor(host::clBlue);
            list.DrawCheck(strip, state);
            EXPECT_TRUE(CheckLooksRight([&](int x, int y) { return surface.Pixel(x, y); }, box, flat, state, background));
            // Brush and pen are as they were, and nothing stays clipped: the canvas still
            // paints over the whole context.
            EXPECT_EQ(list.Canvas()->Brush()->Color(), host::clRed);
            EXPECT_EQ(list.Canvas()->Brush()->Style(), host::bsSolid);
            EXPECT_EQ(list.Canvas()->Pen()->Color(), host::clBlue);
            list.Canvas()->FillRect(TRect{0, 0, 40, 30});
            EXPECT_EQ(surface.Count(RGB(255, 0, 0)), 40 * 30) << (flat ? "flat" : "3-D");
            list.Canvas()->SetHandle(nullptr);
        }
    }
    // Grayed and checked are told apart by their look.
    Reference checked(30, 30, background, box, cbChecked);
    Reference grayed(30, 30, background, box, cbGrayed);
    int differ = 0;
    for (int y = box.top + 2; y < box.bottom - 2; ++y)
        for (int x = box.left + 2; x < box.right - 2; ++x) differ += checked.Surface.Pixel(x, y) != grayed.Surface.Pixel(x, y);
    EXPECT_GT(differ, 0);
}

TEST_F(CheckListTest, EveryItemShowsItsCheckInTheStripLeftOfTheTextPart) {
    TTestCheckList* list = List();
    Fill({L"unchecked", L"checked", L"grayed"});
    list->SetState(1, cbChecked);
    list->SetState(2, cbGrayed);
    list->SetItemIndex(0);  // the text part of a selected item is filled with the highlight
    const int w = list->GetCheckWidth();
    const COLORREF background = Sys(COLOR_WINDOW);
    for (bool flat : {true, false}) {
        list->SetFlat(flat);
        vtest::PumpMessages();
        vtest::Capture shot = vtest::CaptureClient(list->Handle());
        for (int i = 0; i < 3; ++i) {
            TRect r = list->ItemRect(i);
            TRect strip{r.Left, r.Top, r.Left + w, r.Bottom};
            EXPECT_TRUE(CheckLooksRight([&](int x, int y) { return shot.Pixel(x, y); }, BoxIn(strip), flat,
                                        list->GetState(i), background))
                << "item " << i;
        }
        // The strip's background is left as it is, and the highlight begins right of it.
        TRect r = list->ItemRect(0);
        const int y = r.Top + 1;
        EXPECT_TRUE(vtest::PixelIs(shot, w - 1, y, background));
        EXPECT_TRUE(vtest::PixelIs(shot, w + 1, y, Sys(COLOR_HIGHLIGHT)));
        EXPECT_TRUE(vtest::PixelIs(shot, r.Right - 2, y, Sys(COLOR_HIGHLIGHT)));
    }
}

// In a list of two columns the 4.0 strip lies in front of the item's own text part; the
// 3.x strip lies at the client area's left edge whatever the column.
TEST_F(CheckListTest, TheStripOfAnItemInTheSecondColumn) {
    TTestCheckList* list = List();
    list->SetColumns(2);
    for (int i = 0; i < 40; ++i) list->Items()->Add(L"item " + std::to_wstring(i));
    vtest::PumpMessages();
    int second = -1;
    for (int i = 0; i < 40 && second < 0; ++i)
        if (list->ItemRect(i).Left > 0) second = i;
    ASSERT_GT(second, 0) << "no item in the second column";
    const TRect r = list->ItemRect(second);
    const TRect first = list->ItemRect(0);  // the top of the second column: the first row
    ASSERT_EQ(first.Top, r.Top);
    // Both items of the row checked: whichever is drawn last, the strip at x 0 shows a check.
    list->SetState(0, cbChecked);
    list->SetState(second, cbChecked);
    vtest::PumpMessages();
    const int w = list->GetCheckWidth();
    vtest::Capture shot = vtest::CaptureClient(list->Handle());
    auto pixel = [&](int x, int y) { return shot.Pixel(x, y); };
    const RECT own = BoxIn(TRect{r.Left, r.Top, r.Left + w, r.Bottom});
    const RECT atZero = BoxIn(TRect{0, r.Top, w, r.Bottom});
    EXPECT_TRUE(CheckLooksRight(pixel, atZero, true, cbChecked, Sys(COLOR_WINDOW)));
    if (HOST_FLAVOUR >= 40) {
        EXPECT_TRUE(CheckLooksRight(pixel, own, true, cbChecked, Sys(COLOR_WINDOW)));
    } else {
        for (int y = own.top; y < own.bottom; ++y)
            for (int x = own.left; x < own.right; ++x)
                ASSERT_TRUE(vtest::PixelIs(shot, x, y, Sys(COLOR_WINDOW))) << "nothing drawn in front of the item";
    }
}

TEST_F(CheckListTest, AChangedStateRepaintsItsStripAtOnceAndAnUnchangedOneNothing) {
    TTestCheckList* list = List();
    Fill({L"a", L"b"});
    vtest::PumpMessages();
    vtest::EventLog log;
    vtest::MessageSpy spy(list, log, {host::CN_DRAWITEM});
    list->SetChecked(1, true);  // repainted before it returns
    EXPECT_GE(log.Count("CN_DRAWITEM"), 1);
    vtest::Capture shot = vtest::CaptureClient(list->Handle());
    TRect r = list->ItemRect(1);
    EXPECT_TRUE(CheckLooksRight([&](int x, int y) { return shot.Pixel(x, y); },
                                BoxIn(TRect{r.Left, r.Top, r.Left + list->GetCheckWidth(), r.Bottom}), true, cbChecked,
                                Sys(COLOR_WINDOW)));
    vtest::PumpMessages();
    log.Clear();
    list->SetChecked(1, true);
    list->SetState(1, cbChecked);
    list->SetState(0, cbUnchecked);
    RECT update;
    EXPECT_FALSE(::GetUpdateRect(list->Handle(), &update, FALSE));
    vtest::PumpMessages();
    EXPECT_EQ(log.Count("CN_DRAWITEM"), 0) << log.Dump();
}

TEST_F(CheckListTest, AStandardListDrawsItsItemsByDefaultEvenWithOnDrawItem) {
    TTestCheckList* list = List();
    Fill({L"a", L"b"});
    list->SetItemIndex(0);
    std::vector<TRect> drawn;
    list->OnDrawItem = [&](host::TWinControl*, int, const TRect& rect, host::TOwnerDrawState) { drawn.push_back(rect); };
    list->Invalidate();
    vtest::PumpMessages();
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(list->OnDrawItem) << "the handler is assigned again";
    vtest::Capture shot = vtest::CaptureClient(list->Handle());
    EXPECT_TRUE(vtest::PixelIs(shot, list->GetCheckWidth() + 1, list->ItemRect(0).Top + 1, Sys(COLOR_HIGHLIGHT)));

    // An owner-drawn list hands its items to the handler, in the rectangle right of the strip.
    list->SetStyle(host::lbOwnerDrawFixed);
    list->Invalidate();
    vtest::PumpMessages();
    ASSERT_FALSE(drawn.empty());
    for (const TRect& r : drawn) EXPECT_EQ(r.Left, list->GetCheckWidth());
}

TEST_F(CheckListTest, AStandardListsRowsAreTheTextHeightOfItsFont) {
    TTestCheckList* list = List();
    Fill({L"a"});
    auto textHeight = [&] {
        host::TBitmap scratch;
        scratch.SetSize(4, 4);
        scratch.Canvas()->SetFont(list->Font());
        return scratch.Canvas()->TextHeight(L"Wg");
    };
    EXPECT_EQ(list->ItemHeight(), textHeight());
    for (int size : {20, 7}) {
        list->Font()->SetSize(size);
        EXPECT_EQ(list->ItemHeight(), textHeight()) << "size " << size;
    }
    // The owner-draw styles keep their own row height.
    list->SetItemHeight(23);
    list->SetStyle(host::lbOwnerDrawFixed);
    EXPECT_EQ(list->ItemHeight(), 23);
    list->Font()->SetSize(30);
    EXPECT_EQ(list->ItemHeight(), 23);
}

// ---- published properties -------------------------------------------------------------------

TEST(CheckListStreaming, PublishedPropertiesWriteAndReadBack) {
    host::RegisterClass(TCheckListBox::StaticClassInfo());
    host::TForm form(nullptr);
    form.SetName(L"Form1");
    auto* list = new TCheckListBox(&form);
    list->SetName(L"Checks1");
    list->SetParent(&form);

    String text = host::ComponentToText(&form);
    EXPECT_EQ(text.find(L"AllowGrayed"), String::npos) << vtest::Utf8(text);  // at their defaults
    EXPECT_EQ(text.find(L"Flat"), String::npos);
    EXPECT_EQ(text.find(L"Items.Strings"), String::npos);

    list->SetAllowGrayed(true);
    list->SetFlat(false);
    list->Items()->Add(L"Red");
    list->Items()->Add(L"Dark 'Blue'");
    list->SetStyle(host::lbOwnerDrawFixed);
    list->SetItemHeight(21);
    list->SetColumns(2);
    list->SetSorted(true);
    list->SetTabWidth(8);
    // ImeName and BorderStyle are published only on the 4.0 host: the 3.x lists leave them
    // out of the stream.
#if HOST_FLAVOUR >= 40
    list->SetImeName(L"ime");
#endif
    list->SetBorderStyle(host::bsNone);
    text = host::ComponentToText(&form);
    for (const wchar_t* line : {L"AllowGrayed = True", L"Flat = False", L"Items.Strings = (", L"Style = lbOwnerDrawFixed",
                                L"ItemHeight = 21", L"Columns = 2", L"Sorted = True"})
        EXPECT_NE(text.find(line), String::npos) << vtest::Utf8(line) << "\n" << vtest::Utf8(text);
    EXPECT_EQ(text.find(L"BorderStyle = bsNone") != String::npos, HOST_FLAVOUR >= 40) << vtest::Utf8(text);

    host::TForm copy(nullptr);
    host::ReadComponentText(text, &copy);
    auto* back = dynamic_cast<TCheckListBox*>(copy.FindComponent(L"Checks1"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->AllowGrayed());
    EXPECT_FALSE(back->Flat());
    ASSERT_EQ(back->Items()->Count(), 2);
    EXPECT_EQ(back->Items()->Strings(0), L"Dark 'Blue'");
    EXPECT_EQ(back->Items()->Strings(1), L"Red");
    EXPECT_EQ(back->Style(), host::lbOwnerDrawFixed);
    EXPECT_EQ(back->ItemHeight(), 21);
    EXPECT_EQ(back->Columns(), 2);
    EXPECT_TRUE(back->Sorted());
    EXPECT_EQ(back->TabWidth(), 8);
#if HOST_FLAVOUR >= 40
    EXPECT_EQ(back->ImeName(), L"ime");
#endif
    EXPECT_EQ(back->BorderStyle(), HOST_FLAVOUR >= 40 ? host::bsNone : host::bsSingle);
    EXPECT_EQ(host::ComponentToText(&copy), text);
    host::UnregisterClass(TCheckListBox::StaticClassInfo());
}

TEST(CheckListStreaming, PublishesTheListOfItsClassLibraryAndStaysOffThePalette) {
    const host::TClassInfo& info = TCheckListBox::StaticClassInfo();
    // The thirteen that only the 4.0 class library's list box has.
    const std::vector<const wchar_t*> only40{L"Anchors",  L"BiDiMode",       L"Constraints", L"BorderStyle", L"DragKind",
                                             L"DragMode", L"ImeMode",        L"ImeName",     L"ParentBiDiMode",
                                             L"OnEndDock", L"OnEndDrag",     L"OnStartDock", L"OnStartDrag"};
    const std::vector<const wchar_t*> common{
        L"AllowGrayed", L"Flat", L"OnClickCheck", L"Align", L"Color", L"Columns", L"Ctl3D", L"DragCursor", L"Enabled",
        L"Font", L"IntegralHeight", L"ItemHeight", L"Items", L"ParentColor", L"ParentCtl3D", L"ParentFont",
        L"ParentShowHint", L"PopupMenu", L"ShowHint", L"Sorted", L"Style", L"TabOrder", L"TabStop", L"TabWidth",
        L"Visible", L"OnClick", L"OnDblClick", L"OnDragDrop", L"OnDragOver", L"OnDrawItem", L"OnEnter", L"OnExit",
        L"OnKeyDown", L"OnKeyPress", L"OnKeyUp", L"OnMeasureItem", L"OnMouseDown", L"OnMouseMove", L"OnMouseUp"};
    EXPECT_EQ(only40.size(), 13u);
    EXPECT_EQ(common.size(), 39u);
    for (const wchar_t* name : common) EXPECT_NE(info.FindProperty(name), nullptr) << vtest::Utf8(name);
    for (const wchar_t* name : only40)
        EXPECT_EQ(info.FindProperty(name) != nullptr, HOST_FLAVOUR >= 40) << vtest::Utf8(name);
    for (const wchar_t* name : {L"MultiSelect", L"ExtendedSelect", L"Text", L"OnResize"})
        EXPECT_EQ(info.FindProperty(name), nullptr) << vtest::Utf8(name);
    const host::TPropInfo* flat = info.FindProperty(L"Flat");
    EXPECT_TRUE(flat->HasDefault());
    EXPECT_EQ(flat->DefaultValue(), 1);

    ASSERT_NE(host::LoadPackage(VARNEL_PACKAGE_FILE), nullptr);
    EXPECT_FALSE(host::FindPaletteEntry(L"TCheckListBox").has_value());
}

// ---- right to left ----------------------------------------------------------------------------

namespace {

// A Middle East system for one scope: right-to-left modes take effect.
struct MiddleEastLocale {
    bool Saved = host::SysLocale.MiddleEast;
    MiddleEastLocale() { host::SysLocale.MiddleEast = true; }
    ~MiddleEastLocale() { host::SysLocale.MiddleEast = Saved; }
};

}  // namespace

#if HOST_FLAVOUR >= 40
TEST_F(CheckListTest, RightToLeftTheStripIsAtTheRightEdgeForDrawingAndPresses) {
    MiddleEastLocale locale;
    TTestCheckList* list = List();
    list->SetBiDiMode(host::bdRightToLeft);
    list->RecreateWnd();
    Fill({L"a", L"b"});
    list->SetState(1, cbGrayed);
    list->SetItemIndex(0);
    const int w = list->GetCheckWidth();
    vtest::PumpMessages();

    vtest::Capture shot = vtest::CaptureClient(list->Handle());
    const TRect r0 = list->ItemRect(0);
    for (int i = 0; i < 2; ++i) {
        TRect r = list->ItemRect(i);
        EXPECT_TRUE(CheckLooksRight([&](int x, int y) { return shot.Pixel(x, y); },
                                    BoxIn(TRect{r.Right - w, r.Top, r.Right, r.Bottom}), true, list->GetState(i),
                                    Sys(COLOR_WINDOW)))
            << "item " << i;
    }
    EXPECT_TRUE(vtest::PixelIs(shot, r0.Right - w - 2, r0.Top + 1, Sys(COLOR_HIGHLIGHT)));
    EXPECT_TRUE(vtest::PixelIs(shot, r0.Right - w, r0.Top + 1, Sys(COLOR_WINDOW)));

    // A press toggles strictly inside the strip: its left edge itself does not.
    struct Case {
        int X;
        bool Toggles;
    };
    for (const Case& c : {Case{r0.Right - w, false}, Case{r0.Right - w + 1, true}, Case{r0.Right - 1, true},
                          Case{2, false}}) {
        list->SetState(0, cbUnchecked);
        Press(host::mbLeft, host::TPoint{c.X, (r0.Top + r0.Bottom) / 2});
        EXPECT_EQ(list->GetState(0), c.Toggles ? cbChecked : cbUnchecked) << "x " << c.X;
    }
}
#endif
