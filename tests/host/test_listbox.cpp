// TCustomListBox against the real LISTBOX window: Items bound to the native list, the
// item-data operations behind the items' objects, the items kept across a re-created
// window and while there is none, row heights, owner drawing, hit testing and errors.
#include "host/Forms.h"
#include "host/StdCtrls.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

using namespace host;

namespace {

// Handles the messages already waiting in the queue before going on, so checks made after a setter
// see the windows and paints that setter led to.
void Pump() { Application->ProcessMessages(); }

// The form the lists lie on. It lives until the process ends: without a window manager,
// Wine waits two seconds for every shown top-level window that is hidden or destroyed.
TForm* TestForm() {
    // The static is initialised by the first call alone; later calls get the same shown form back.
    // Since nothing deletes it, a control left on it would still be there in the next test, which
    // is why the fixture empties it in TearDown.
    static TForm* form = [] {
        auto* f = new TForm(nullptr);
        f->SetBounds(40, 40, 460, 400);
        f->Show();
        Pump();
        return f;
    }();
    return form;
}

// Asks the window with plain LB_ messages and does not go through Items, so a test can tell what
// the native list really holds from what the wrapper reports.
std::vector<std::wstring> NativeStrings(HWND w) {
    std::vector<std::wstring> out;
    int n = static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXTLEN does not count the terminating null but LB_GETTEXT writes one, hence the
        // extra character. For "one" the buffer has 4 characters, and the resize to the returned 3
        // drops the null again.
        std::wstring s(static_cast<size_t>(SendMessageW(w, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        s.resize(static_cast<size_t>(SendMessageW(w, LB_GETTEXT, i, reinterpret_cast<LPARAM>(s.data()))));
        out.push_back(s);
    }
    return out;
}

// Reads through TStrings and needs no window, so it also serves for lists whose items are held in
// the saved copy.
std::vector<std::wstring> ItemStrings(TStrings* items) {
    std::vector<std::wstring> out;
    for (int i = 0; i < items->Count(); ++i) out.push_back(items->Strings(i));
    return out;
}

TPoint Center(const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// Objects to store with items; named so failures read well.
struct Thing : TObject {
    // The name is what LoggingListBox writes to its log in place of an address that would differ
    // from run to run.
    explicit Thing(std::string n) : Name(std::move(n)) {}
    std::string Name;
};

#if HOST_FLAVOUR >= 40
// Logs every call of the item-data operations, the way a subclass sees them.
class LoggingListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;
    std::vector<std::string> Log;

protected:
    // Logs before calling the base, so entries stand in the order in which the operations were
    // entered.
    LPARAM GetItemData(int Index) override {
        Log.push_back("get " + std::to_string(Index));
        return TCustomListBox::GetItemData(Index);
    }
    void SetItemData(int Index, LPARAM AData) override {
        // The data slot carries an object pointer as a number and is cast straight to Thing. A
        // LoggingListBox may therefore be given Thing objects or null and no other TObject, or
        // reading Name would go wrong. SetObjects(1, &B) logs "set 1 B", a null object "set 1 0".
        auto* t = reinterpret_cast<Thing*>(AData);
        Log.push_back("set " + std::to_string(Index) + " " + (t ? t->Name : "0"));
        TCustomListBox::SetItemData(Index, AData);
    }
    void ResetContent() override {
        Log.push_back("reset");
        TCustomListBox::ResetContent();
    }
    void DeleteString(int Index) override {
        Log.push_back("delete " + std::to_string(Index));
        TCustomListBox::DeleteString(Index);
    }
};

// Keeps a record of its own in every item's data slot (the item's object beside a state),
// saves the states when its window goes and hands them to the items again as the new
// window gets their data back: the way a check list builds on the list box.
class RecordListBox : public TCustomListBox {
public:
    // What the native data slot points to in this class: Data is the value the slot would hold in
    // a plain list box, State the extra number kept beside it.
    struct Rec {
        LPARAM Data = 0;
        int State = 0;
    };
    using TCustomListBox::TCustomListBox;
    // The records have to be released here. Once this destructor has finished, virtual calls no
    // longer reach the overrides below, and FRecords, the list of what must be deleted, is gone.
    // Without a window there are no slots to walk; the records went when WM_DESTROY came.
    ~RecordListBox() override {
        Destroying();
        if (HandleAllocated())
            for (int i = 0; i < Items()->Count(); ++i) Release(i);
    }

    // Reading makes no record: an item without one reports 0, the same as a fresh record would.
    int State(int i) {
        Rec* r = Extract(i);
        return r ? r->State : 0;
    }
    // Goes through Wrapper, so an item that has no record yet gets one here.
    void SetState(int i, int s) { Wrapper(i)->State = s; }
    std::vector<int> States() {
        std::vector<int> out;
        for (int i = 0; i < Items()->Count(); ++i) out.push_back(State(i));
        return out;
    }
    // Number of records allocated and not yet deleted; the tests compare it with the item count to
    // notice leaked or lost records.
    size_t Live() const { return FRecords.size(); }

protected:
    // Unwraps the record, so callers of the operation get the item's object back and do not see
    // that the slot holds a Rec. An item without a record answers 0, which reads as a null object.
    LPARAM GetItemData(int Index) override {
        Rec* r = Extract(Index);
        return r ? r->Data : 0;
    }
    // Writes into the item's record and leaves the slot pointing to it. While saved states are
    // waiting, the next one goes to this item, which relies on the data coming back one call per
    // item in index order: with 1, 0, 2, 0 saved, item 0 takes 1, item 1 takes 0 and item 2 takes
    // 2.
    void SetItemData(int Index, LPARAM AData) override {
        Rec* r = Wrapper(Index);
        r->Data = AData;
        if (!FSaved.empty()) {
            r->State = FSaved.front();
            FSaved.pop_front();
        }
    }
    // Records are released before the base empties the list, because afterwards there are no slots
    // left through which to find them.
    void ResetContent() override {
        for (int i = 0; i < Items()->Count(); ++i) Release(i);
        TCustomListBox::ResetContent();
    }
    // The release comes first: after the base call this index belongs to the following item, or to
    // none.
    void DeleteString(int Index) override {
        Release(Index);
        TCustomListBox::DeleteString(Index);
    }
    // States are copied while the old window still has its items, since the records are reached
    // through its slots. The clear drops leftovers of an earlier pass, which would otherwise shift
    // the states to the wrong items.
    void DestroyWnd() override {
        FSaved.clear();
        for (int i = 0; i < Items()->Count(); ++i) FSaved.push_back(State(i));
        TCustomListBox::DestroyWnd();
    }
    // The items get their data, and with it their saved states, during the base call. Clearing
    // afterwards keeps a left-over state from being given to an item added later.
    void CreateWnd() override {
        TCustomListBox::CreateWnd();
        FSaved.clear();
    }
    // On WM_DESTROY the items can still be read, so the records are released before the base
    // passes the message on. By then DestroyWnd has saved the states, and reading the objects for
    // the saved items must also be over, as GetItemData answers 0 from here on.
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == WM_DESTROY)
            for (int i = 0; i < Items()->Count(); ++i) Release(i);
        TCustomListBox::Dispatch(Message);
    }

private:
    // Reads the slot with the base's GetItemData. The override calls Extract itself, so going
    // through it would recurse without end.
    Rec* Extract(int i) {
        LPARAM raw = TCustomListBox::GetItemData(i);
        // LB_ERR is the window's answer to an index it does not have; it is turned into the list
        // error here and not taken for a pointer.
        if (raw == LB_ERR) ListIndexError(i);
        auto* r = reinterpret_cast<Rec*>(raw);
        // A slot value counts as a record when it is found in FRecords. The lookup compares
        // addresses without following them, so a slot holding 0 or some other value gives null.
        return FRecords.count(r) ? r : nullptr;
    }
    // Returns the item's record, making one if needed. A new record starts with Data 0 and State 0
    // and replaces whatever the slot held. The slot is written with the base's SetItemData,
    // because the override would call Wrapper again.
    Rec* Wrapper(int i) {
        Rec* r = Extract(i);
        if (!r) {
            r = new Rec;
            FRecords.insert(r);
            TCustomListBox::SetItemData(i, reinterpret_cast<LPARAM>(r));
        }
        return r;
    }
    // Zeroing the slot matters as much as the delete: a later record could be allocated at the old
    // address, and the stale slot would then pass the FRecords test and share another item's
    // record. It also makes a second Release of the same item do nothing.
    void Release(int i) {
        if (Rec* r = Extract(i)) {
            FRecords.erase(r);
            delete r;
            TCustomListBox::SetItemData(i, 0);
        }
    }
    // Owns the records; the slots in the window merely point to them.
    std::set<Rec*> FRecords;
    // States waiting for their items, item 0 at the front. Filled by DestroyWnd, used up by
    // SetItemData and emptied after CreateWnd.
    std::deque<int> FSaved;
};
#endif

// Logs DrawItem calls; a Narrow > 0 moves the item rectangle's left edge before the
// base handling, as a list that draws a strip of its own in front of every item does.
class DrawingListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;
    // The arguments of one DrawItem call, copied so they can be compared after the painting is
    // over.
    struct Call {
        int Index;
        TRect Rect;
        TOwnerDrawState State;
    };
    std::vector<Call> Calls;
    // In pixels; 0 leaves the rectangle as the window sent it.
    int Narrow = 0;

protected:
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override {
        Calls.push_back(Call{Index, Rect, State});
        TCustomListBox::DrawItem(Index, Rect, State);
    }
    // The rectangle is changed in the message's own structure before the base sees it, so DrawItem
    // is called with the moved edge. With Narrow at 12 a row starting at 0 arrives with Left 12.
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == CN_DRAWITEM) Message.DrawItemStruct()->rcItem.left += Narrow;
        TCustomListBox::Dispatch(Message);
    }
};

// A list whose window is owner-drawn whatever its Style, with the row height set from
// the font when the window is made.
class FontHeightListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;

protected:
    // The base fills in the style first and the bit is then added to it; the other way round the
    // base could overwrite it.
    void CreateParams(TCreateParams& Params) override {
        TCustomListBox::CreateParams(Params);
        Params.Style |= LBS_OWNERDRAWFIXED;
    }
    // The height is sent after the base call because it needs a window to go to. It has to be
    // repeated for each new window, and being in CreateWnd it is.
    void CreateWnd() override {
        TCustomListBox::CreateWnd();
        SendMessageW(WindowHandle(), LB_SETITEMHEIGHT, 0, 17);
    }
};

class CustomListBoxTest : public testing::Test {
protected:
    void SetUp() override { Form = TestForm(); }
    // Deletes from the end until no control is left, relying on a deleted control taking itself
    // off the form. This runs before the fixture's members are destroyed, so lists on the form go
    // while A to D, which their items may point to, still exist.
    void TearDown() override {
        while (Form->ControlCount() > 0) delete Form->Controls(Form->ControlCount() - 1);
        Pump();
    }

    // Makes a list of type T owned by the form. The parent is set before the items are added, so
    // they go into a list that is already on the shown form, and the queue is emptied before the
    // caller gets it. Tests need not delete the result.
    template <class T = TListBox>
    T* Make(std::initializer_list<const wchar_t*> items = {}) {
        auto* l = new T(Form);
        l->SetBounds(10, 10, 200, 160);
        l->SetParent(Form);
        for (const wchar_t* s : items) l->Items()->Add(s);
        Pump();
        return l;
    }

    TForm* Form = nullptr;
    // Stored in the lists by address, so they must outlive them; the lists do not take ownership.
    Thing A{"A"}, B{"B"}, C{"C"}, D{"D"};
};

// With neither owner nor parent the list has no window, so defaults and setters must work from the
// fields. The last check makes sure that none of these calls created a window on the way.
TEST_F(CustomListBoxTest, DefaultsAndSettersWithoutAWindow) {
    TListBox l(nullptr);
    EXPECT_EQ(l.Width(), 121);
    EXPECT_EQ(l.Height(), 97);
    EXPECT_TRUE(l.TabStop());
    EXPECT_FALSE(l.ParentColor());
    EXPECT_EQ(l.Style(), lbStandard);
    EXPECT_EQ(l.BorderStyle(), bsSingle);
    EXPECT_EQ(l.ItemHeight(), 16);
    EXPECT_EQ(l.Columns(), 0);
    EXPECT_EQ(l.TabWidth(), 0);
    EXPECT_FALSE(l.IntegralHeight());
    EXPECT_FALSE(l.Sorted());
    EXPECT_FALSE(l.MultiSelect());
    EXPECT_TRUE(l.ExtendedSelect());
#if HOST_FLAVOUR >= 40
    EXPECT_EQ(l.ImeMode(), imDontCare);
    EXPECT_EQ(l.ImeName(), L"");
#endif
    EXPECT_EQ(l.ItemIndex(), -1);
    l.SetColumns(2);
    l.SetTabWidth(8);
#if HOST_FLAVOUR >= 40
    l.SetImeMode(imClose);
    l.SetImeName(L"ime");
#endif
    l.SetItemHeight(0);  // ignored
    EXPECT_EQ(l.ItemHeight(), 16);
    EXPECT_EQ(l.Columns(), 2);
    EXPECT_EQ(l.TabWidth(), 8);
#if HOST_FLAVOUR >= 40
    EXPECT_EQ(l.ImeMode(), imClose);
    EXPECT_EQ(l.ImeName(), L"ime");
#endif
    EXPECT_FALSE(l.HandleAllocated());
}

TEST_F(CustomListBoxTest, WindowStyleFollowsTheProperties) {
    TListBox* l = Make({L"a\tb"});
    struct Case {
        const char* What;
        std::function<void()> Set;
        // Bits that must be present; others in the window's style are not looked at.
        LONG Bits;
    };
    // The cases run in order on one list, and each leaves its property set for the next.
    // "multiple" turns ExtendedSelect off first, since with it on a multi-select list gets
    // LBS_EXTENDEDSEL and not LBS_MULTIPLESEL.
    const std::vector<Case> cases{
        // (WS_VSCROLL and WS_HSCROLL come and go with the scroll bars they stand for.)
        {"standard", [] {}, LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT},
        {"owner-draw fixed", [&] { l->SetStyle(lbOwnerDrawFixed); }, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS},
        {"owner-draw variable", [&] { l->SetStyle(lbOwnerDrawVariable); }, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS},
        {"sorted", [&] { l->SetSorted(true); }, LBS_SORT},
        {"multiple", [&] { l->SetExtendedSelect(false); l->SetMultiSelect(true); }, LBS_MULTIPLESEL},
        {"columns", [&] { l->SetColumns(3); }, LBS_MULTICOLUMN},
        {"tabs", [&] { l->SetTabWidth(12); }, LBS_USETABSTOPS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Set();
        Pump();
        ASSERT_TRUE(l->HandleAllocated());
        // Comparing with the whole mask demands that each bit of it is set; a plain truth test
        // would pass with one of them. The handle is fetched anew because a setter may have
        // re-created the window.
        EXPECT_EQ(GetWindowLongW(l->WindowHandle(), GWL_STYLE) & c.Bits, c.Bits);
        EXPECT_EQ(ItemStrings(l->Items()), (std::vector<std::wstring>{L"a\tb"}));
    }
    l->SetBorderStyle(bsNone);
    Pump();
    EXPECT_FALSE(GetWindowLongW(l->WindowHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

// ---- Items ------------------------------------------------------------------------------------

TEST_F(CustomListBoxTest, ItemsAreTheNativeList) {
    TListBox* l = Make();
    TStrings* items = l->Items();
    HWND w = l->WindowHandle();
    ASSERT_TRUE(w);
    EXPECT_EQ(items->Add(L"one"), 0);
    EXPECT_EQ(items->Add(L"three"), 1);
    // Insert takes any index from 0 to Count. This one moves "three" from 1 to 2, and the next
    // one, at 3, equals the count and appends.
    items->Insert(1, L"two");
    items->Insert(3, L"four");  // at the end
    EXPECT_EQ(NativeStrings(w), (std::vector<std::wstring>{L"one", L"two", L"three", L"four"}));
    EXPECT_EQ(items->Count(), 4);
    items->SetStrings(2, L"THREE");
    items->Delete(0);
    EXPECT_EQ(NativeStrings(w), (std::vector<std::wstring>{L"two", L"THREE", L"four"}));
    EXPECT_EQ(items->IndexOf(L"three"), 1) << "ignoring case";
    EXPECT_EQ(items->IndexOf(L"thr"), -1) << "whole strings only";
    // Each string is followed by a line break, the last one too.
    EXPECT_EQ(items->Text(), L"two\r\nTHREE\r\nfour\r\n");
    items->Clear();
    EXPECT_EQ(SendMessageW(w, LB_GETCOUNT, 0, 0), 0);

    TStringList source;
    source.AddObject(L"x", &A);
    source.AddObject(L"y", &B);
    // The contents are copied into the existing list: the items pointer fetched before this call
    // stays in use and shows x and y, each with its object.
    l->SetItems(&source);
    EXPECT_EQ(ItemStrings(items), (std::vector<std::wstring>{L"x", L"y"}));
    EXPECT_EQ(items->Objects(1), &B);
    // In the plain list box the slot holds the object's address itself, with nothing wrapped
    // around it.
    EXPECT_EQ(reinterpret_cast<TObject*>(SendMessageW(w, LB_GETITEMDATA, 1, 0)), &B);
}

#if HOST_FLAVOUR >= 40
TEST_F(CustomListBoxTest, ObjectsTravelThroughTheItemDataOperations) {
    auto* l = Make<LoggingListBox>({L"a", L"b", L"c"});
    TStrings* items = l->Items();
    struct Step {
        const char* What;
        std::function<void()> Run;
        std::vector<std::string> Calls;
    };
    // The steps build on each other: three items are there at first, so "d" lands at 3. Clear must
    // come through as one reset and not as a row of deletes.
    const std::vector<Step> steps{
        {"SetObjects", [&] { items->SetObjects(1, &B); }, {"set 1 B"}},
        {"Objects", [&] { EXPECT_EQ(items->Objects(1), &B); }, {"get 1"}},
        {"AddObject", [&] { items->AddObject(L"d", &D); }, {"set 3 D"}},
        {"Delete", [&] { items->Delete(0); }, {"delete 0"}},
        {"Clear", [&] { items->Clear(); }, {"reset"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        l->Log.clear();
        s.Run();
        // The whole log is compared, so an additional call fails the step just as a missing one
        // does.
        EXPECT_EQ(l->Log, s.Calls);
    }
}

#else
// The 3.x list box has no item-data operations to override: an item's object is its data
// slot, in the window, in the saved copy while there is none, and across a new window.
TEST_F(CustomListBoxTest, ObjectsAreTheItemsDataSlots) {
    TListBox* l = Make({L"a", L"b", L"c"});
    TStrings* items = l->Items();
    items->SetObjects(1, &B);
    items->AddObject(L"d", &D);
    HWND w = l->WindowHandle();
    EXPECT_EQ(SendMessageW(w, LB_GETITEMDATA, 1, 0), reinterpret_cast<LRESULT>(&B));
    EXPECT_EQ(SendMessageW(w, LB_GETITEMDATA, 3, 0), reinterpret_cast<LRESULT>(&D));
    // Written behind the back of Items, so the next check shows that Objects reads the slot and no
    // copy of it.
    SendMessageW(w, LB_SETITEMDATA, 0, reinterpret_cast<LPARAM>(&A));
    EXPECT_EQ(items->Objects(0), &A);

    l->RecreateWnd();
    Pump();
    ASSERT_NE(l->WindowHandle(), w);
    EXPECT_EQ(items->Objects(0), &A);
    EXPECT_EQ(items->Objects(1), &B);
    EXPECT_EQ(items->Objects(2), nullptr);
    EXPECT_EQ(items->Objects(3), &D);

    l->SetParent(nullptr);  // no window: the saved copy
    EXPECT_FALSE(l->HandleAllocated());
    // The saved copy now has the objects A, B, C, D. Deleting item 0 leaves B, C, D, so slot 1 of
    // the new window must hold C.
    items->SetObjects(2, &C);
    items->Delete(0);
    l->SetParent(Form);
    Pump();
    EXPECT_EQ(SendMessageW(l->WindowHandle(), LB_GETITEMDATA, 1, 0), reinterpret_cast<LRESULT>(&C));
    EXPECT_EQ(items->Objects(0), &B);
    EXPECT_EQ(items->Objects(2), &D);
}
#endif

// Runs the same cases on a list with a window and on one without, as the two keep their items in
// different places but must raise the same error with the same text.
TEST_F(CustomListBoxTest, OutOfRangeIndexesRaiseListError) {
    TListBox* windowed = Make({L"a", L"b", L"c"});
    TListBox windowless(nullptr);
    for (const wchar_t* s : {L"a", L"b", L"c"}) windowless.Items()->Add(s);
    ASSERT_FALSE(windowless.HandleAllocated());

    struct Case {
        const char* What;
        std::function<void(TCustomListBox*)> Run;
        const wchar_t* Message;
    };
    // With three items, Insert at 3 would still be allowed as appending, so 4 is the first index
    // past the range. Exchange has one good index and must name the bad one.
    const std::vector<Case> cases{
        {"Strings(3)", [](TCustomListBox* l) { l->Items()->Strings(3); }, L"List index out of bounds (3)"},
        {"Strings(-1)", [](TCustomListBox* l) { l->Items()->Strings(-1); }, L"List index out of bounds (-1)"},
        {"Objects(5)", [](TCustomListBox* l) { l->Items()->Objects(5); }, L"List index out of bounds (5)"},
        {"SetObjects(3)", [](TCustomListBox* l) { l->Items()->SetObjects(3, nullptr); }, L"List index out of bounds (3)"},
        {"SetStrings(4)", [](TCustomListBox* l) { l->Items()->SetStrings(4, L"x"); }, L"List index out of bounds (4)"},
        {"Delete(3)", [](TCustomListBox* l) { l->Items()->Delete(3); }, L"List index out of bounds (3)"},
        {"Insert(4)", [](TCustomListBox* l) { l->Items()->Insert(4, L"x"); }, L"List index out of bounds (4)"},
        {"Insert(-1)", [](TCustomListBox* l) { l->Items()->Insert(-1, L"x"); }, L"List index out of bounds (-1)"},
        {"Exchange(0, 7)", [](TCustomListBox* l) { l->Items()->Exchange(0, 7); }, L"List index out of bounds (7)"},
        {"Selected(3)", [](TCustomListBox* l) { l->Selected(3); }, L"List index out of bounds (3)"},
    };
    for (TCustomListBox* l : {static_cast<TCustomListBox*>(windowed), static_cast<TCustomListBox*>(&windowless)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (l == windowed ? " with a window" : " without a window"));
            try {
                c.Run(l);
                // Reached when nothing was thrown. It records a failure without leaving the test,
                // so the remaining cases still run.
                ADD_FAILURE() << "no exception";
            } catch (const EListError& e) {
                EXPECT_EQ(e.Message(), c.Message);
            }
            // A refused call must leave the items as they were, so the next case starts from the
            // same three strings.
            EXPECT_EQ(ItemStrings(l->Items()), (std::vector<std::wstring>{L"a", L"b", L"c"}));
        }
    }
}

#if HOST_FLAVOUR >= 40
TEST_F(CustomListBoxTest, RecreatedWindowGetsItemsDataAndSelectionBack) {
    auto* l = Make<LoggingListBox>();
    for (int i = 0; i < 40; ++i) l->Items()->Add(L"item " + std::to_wstring(i));
    l->Items()->SetObjects(0, &A);
    l->Items()->SetObjects(2, &C);
    l->SetItemIndex(25);
    // Set after the selection, because selecting an item can scroll it into view and would move
    // the top row again.
    l->SetTopIndex(20);
    l->Log.clear();

    l->RecreateWnd();
    Pump();
    HWND w = l->WindowHandle();
    ASSERT_TRUE(w);
    ASSERT_EQ(l->Items()->Count(), 40);
    EXPECT_EQ(l->Items()->Strings(39), L"item 39");
    EXPECT_EQ(l->Items()->Objects(0), &A);
    EXPECT_EQ(l->Items()->Objects(1), nullptr);
    EXPECT_EQ(l->Items()->Objects(2), &C);
    EXPECT_EQ(l->ItemIndex(), 25);
    EXPECT_EQ(l->TopIndex(), 20);
    // The old window's data was read through GetItemData, the new one's written through
    // SetItemData, item by item and for every item.
    ASSERT_GE(l->Log.size(), 80u);
    // Entries 0 to 39 are the reads from the old window, and entry 40 + i is the write for item i.
    // The Objects calls above add further reads behind them, hence a minimum size and not an exact
    // one.
    EXPECT_EQ(l->Log[0], "get 0");
    EXPECT_EQ(l->Log[39], "get 39");
    EXPECT_EQ(l->Log[40], "set 0 A");
    EXPECT_EQ(l->Log[41], "set 1 0");
    EXPECT_EQ(l->Log[42], "set 2 C");
    EXPECT_EQ(l->Log[79], "set 39 0");
}

TEST_F(CustomListBoxTest, RecordsOfASubclassKeepObjectsAndStates) {
    auto* l = Make<RecordListBox>();
    TStrings* items = l->Items();
    items->AddObject(L"red", &A);
    items->AddObject(L"green", &B);
    items->Add(L"blue");
    items->AddObject(L"grey", &D);
    l->SetState(0, 1);
    // "blue" was added without an object, but setting its state gives it a record in any case.
    // With the three from AddObject that makes the four live records expected below.
    l->SetState(2, 2);
    EXPECT_EQ(items->Objects(0), &A) << "the object sits in the record, the record in the slot";
    EXPECT_NE(reinterpret_cast<TObject*>(SendMessageW(l->WindowHandle(), LB_GETITEMDATA, 0, 0)), &A);
    EXPECT_EQ(l->Live(), 4u);

    l->SetStyle(lbOwnerDrawFixed);  // re-creates the window
    Pump();
    EXPECT_EQ(l->States(), (std::vector<int>{1, 0, 2, 0}));
    EXPECT_EQ(items->Objects(0), &A);
    EXPECT_EQ(items->Objects(1), &B);
    EXPECT_EQ(items->Objects(2), nullptr);
    EXPECT_EQ(items->Objects(3), &D);
    EXPECT_EQ(l->Live(), 4u) << "the old window's records went with it";

    items->SetStrings(2, L"BLUE");  // the item keeps its record
    EXPECT_EQ(l->States(), (std::vector<int>{1, 0, 2, 0}));
    items->Exchange(0, 2);  // records move with their strings
    EXPECT_EQ(ItemStrings(items), (std::vector<std::wstring>{L"BLUE", L"green", L"red", L"grey"}));
    // The 2 of "blue" and the 1 of "red" change places with their strings, while items 1 and 3
    // keep their 0.
    EXPECT_EQ(l->States(), (std::vector<int>{2, 0, 1, 0}));
    EXPECT_EQ(items->Objects(2), &A);

    try {
        l->State(4);  // the window answers LB_ERR for an index past the end
        ADD_FAILURE() << "no exception";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), L"List index out of bounds (4)");
    }

    items->Delete(0);
    // "BLUE" and its 2 are gone, and the rest move up by one, so the 1 of "red" is now at index 1.
    EXPECT_EQ(l->States(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(l->Live(), 3u);
    items->Clear();
    EXPECT_EQ(l->Live(), 0u);
}

TEST_F(CustomListBoxTest, ItemsWithoutAWindow) {
    // The form is its owner but not its parent, so the list has no window yet.
    auto* l = new LoggingListBox(Form);
    TStrings* items = l->Items();
    items->AddObject(L"b", &B);
    items->Insert(0, L"a");
    items->AddObject(L"c", &C);
    // The list goes from b to a, b to a, b, c, and this takes c off again. What remains is a and
    // b, with B at index 1.
    items->Delete(2);
    l->SetItemIndex(1);
    EXPECT_FALSE(l->HandleAllocated());
    EXPECT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Objects(1), &B);
    EXPECT_EQ(l->ItemIndex(), 1);
    EXPECT_TRUE(l->Log.empty()) << "no item-data operation without a window";

    l->SetBounds(10, 10, 200, 160);
    l->SetParent(Form);
    Pump();
    HWND w = l->WindowHandle();
    ASSERT_TRUE(w);
    EXPECT_EQ(NativeStrings(w), (std::vector<std::wstring>{L"a", L"b"}));
    // The new window gets one write per item, also for "a", whose object is null.
    EXPECT_EQ(l->Log, (std::vector<std::string>{"set 0 0", "set 1 B"}));
    EXPECT_EQ(SendMessageW(w, LB_GETCURSEL, 0, 0), 1);

    // Taken off its parent, the list keeps its items until it has a window again.
    l->SetParent(nullptr);
    EXPECT_FALSE(l->HandleAllocated());
    EXPECT_EQ(ItemStrings(items), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(items->Objects(1), &B);
    l->SetParent(Form);
    Pump();
    EXPECT_EQ(NativeStrings(l->WindowHandle()), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(items->Objects(1), &B);
}

#endif

TEST_F(CustomListBoxTest, SortedListsWithAndWithoutAWindow) {
    TListBox loose(nullptr);
    TListBox* windowed = Make();
    for (TListBox* l : {&loose, windowed}) {
        // Built before SetSorted is called, so the text tells the state the list came in with.
        SCOPED_TRACE(l->HandleAllocated() ? "with a window" : "without a window");
        l->SetSorted(true);
        // Add answers the place the string was sorted to: "pear" is alone at 0, "Apple" goes in
        // front of it at 0, and "plum" comes last at 2.
        EXPECT_EQ(l->Items()->AddObject(L"pear", &B), 0);
        EXPECT_EQ(l->Items()->AddObject(L"Apple", &A), 0);
        EXPECT_EQ(l->Items()->Add(L"plum"), 2);
        EXPECT_EQ(ItemStrings(l->Items()), (std::vector<std::wstring>{L"Apple", L"pear", L"plum"}));
    }
    // Sorting an existing window re-creates it; the objects follow their strings.
    TListBox* later = Make({L"b", L"c", L"a"});
    later->Items()->SetObjects(0, &B);
    later->Items()->SetObjects(2, &A);
    later->SetSorted(true);
    Pump();
    EXPECT_TRUE(GetWindowLongW(later->WindowHandle(), GWL_STYLE) & LBS_SORT);
    // The objects were set at 0 for "b" and at 2 for "a". After sorting, A is expected at 0 and B
    // at 1, so each has moved with its string.
    EXPECT_EQ(ItemStrings(later->Items()), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(later->Items()->Objects(0), &A);
    EXPECT_EQ(later->Items()->Objects(1), &B);
}

// ---- the native search ---------------------------------------------------------------------

TEST_F(CustomListBoxTest, SelectStringIsAPrefixSearchIgnoringCase) {
    // Owner-drawn lists are tried as well because their items are still strings to the window, and
    // the search has to work on them in the same way.
    for (TListBoxStyle style : {lbStandard, lbOwnerDrawFixed}) {
        SCOPED_TRACE(static_cast<int>(style));
        TListBox* l = Make({L"Apple", L"banana", L"Blueberry", L"cherry", L"blue"});
        l->SetStyle(style);
        Pump();
        HWND w = l->WindowHandle();
        struct Case {
            const wchar_t* Search;
            LRESULT Expected;
        };
        // The first item with the prefix wins: "b" stops at "banana" (1), and "blue" stops at
        // "Blueberry" (2) although the exact "blue" stands at 4. "apple" comes last and leaves
        // item 0 selected for the failed search below.
        for (Case c : {Case{L"b", 1}, Case{L"BL", 2}, Case{L"blue", 2}, Case{L"CH", 3}, Case{L"apple", 0}}) {
            SCOPED_TRACE(testing::Message() << "search " << ToUtf8(c.Search));
            EXPECT_EQ(SendMessageW(w, LB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(c.Search)), c.Expected);
            EXPECT_EQ(l->ItemIndex(), c.Expected);
        }
        EXPECT_EQ(SendMessageW(w, LB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(L"x")), LB_ERR);
        EXPECT_EQ(l->ItemIndex(), 0) << "a failed search keeps the selection";
        delete l;
    }
}

// ---- row heights ------------------------------------------------------------------------------

TEST_F(CustomListBoxTest, ItemHeightIsTheWindowsRowHeight) {
    TListBox* standard = Make({L"a"});
    standard->SetItemHeight(11);
    // Kept so that the height after RecreateWnd can be compared with it: setting ItemHeight to 11
    // must not take effect in the new window either.
    const LRESULT native = SendMessageW(standard->WindowHandle(), LB_GETITEMHEIGHT, 0, 0);
    EXPECT_EQ(standard->ItemHeight(), native) << "a standard list's rows follow its font";
    EXPECT_NE(native, 11);
    standard->RecreateWnd();
    Pump();
    EXPECT_EQ(standard->ItemHeight(), native);

    TListBox* fixed = Make({L"a", L"b"});
    fixed->SetStyle(lbOwnerDrawFixed);
    fixed->SetItemHeight(20);
    Pump();
    HWND w = fixed->WindowHandle();
    EXPECT_EQ(SendMessageW(w, LB_GETITEMHEIGHT, 0, 0), 20);
    EXPECT_EQ(fixed->ItemHeight(), 20);
    fixed->SetItemHeight(24);
    EXPECT_EQ(fixed->WindowHandle(), w) << "a fixed height changes in place";
    EXPECT_EQ(fixed->ItemRect(1).Height(), 24);
    fixed->RecreateWnd();
    Pump();
    EXPECT_EQ(SendMessageW(fixed->WindowHandle(), LB_GETITEMHEIGHT, 0, 0), 24);
    EXPECT_EQ(fixed->ItemHeight(), 24);

    // The window's own height wins over the property, also in a re-created window.
    auto* font = Make<FontHeightListBox>({L"a"});
    // The property says 11 while CreateWnd sent 17, so the two sources can be told apart in the
    // checks.
    font->SetItemHeight(11);
    EXPECT_EQ(font->ItemHeight(), 17);
    font->RecreateWnd();
    Pump();
    EXPECT_EQ(font->ItemHeight(), 17);
    EXPECT_EQ(font->ItemRect(0).Height(), 17);
}

TEST_F(CustomListBoxTest, VariableRowsAreMeasuredItemByItem) {
    TListBox* l = Make();
    l->SetStyle(lbOwnerDrawVariable);
    std::vector<int> measured;
    // Assigned before the items are added, since a row of this style is measured when its item
    // goes in.
    l->OnMeasureItem = [&](TWinControl* control, int index, int& height) {
        EXPECT_EQ(control, l);
        EXPECT_EQ(height, l->ItemHeight()) << "arrives as ItemHeight";
        measured.push_back(index);
        height = 10 + 3 * index;
    };
    for (const wchar_t* s : {L"a", L"b", L"c"}) l->Items()->Add(s);
    // One measurement per item, in the order of adding; the heights given out are 10, 13 and 16.
    EXPECT_EQ(measured, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l->ItemRect(i).Height(), 10 + 3 * i) << "item " << i;
}

TEST_F(CustomListBoxTest, IntegralHeightShowsWholeRows) {
    struct Case {
        bool Integral;
        // The style bit is the opposite of the property: it is set when rows may be cut off.
        bool NoIntegralStyle;
    };
    for (Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.Integral);
        TListBox* l = Make({L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"});
        // Without a border the client area is as high as the control, which the last check of the
        // loop relies on.
        l->SetBorderStyle(bsNone);
        l->SetStyle(lbOwnerDrawFixed);
        l->SetItemHeight(20);
        l->SetIntegralHeight(c.Integral);
        // 95 is four rows of 20 and 15 left over, so the two settings must end with different
        // client heights.
        l->SetHeight(95);
        Pump();
        HWND w = l->WindowHandle();
        EXPECT_EQ((GetWindowLongW(w, GWL_STYLE) & LBS_NOINTEGRALHEIGHT) != 0, c.NoIntegralStyle);
        RECT client;
        GetClientRect(w, &client);
        if (c.Integral) {
            EXPECT_EQ(client.bottom % 20, 0) << "client height " << client.bottom;
        } else {
            EXPECT_EQ(client.bottom, 95);
        }
        EXPECT_EQ(l->Height(), l->ClientHeight());
        delete l;
    }
}

// ---- owner drawing ----------------------------------------------------------------------------

TEST_F(CustomListBoxTest, OwnerDrawnItemsReachDrawItemAndOnDrawItem) {
    auto* l = Make<DrawingListBox>({L"zero", L"one", L"two"});
    l->SetStyle(lbOwnerDrawFixed);
    l->SetItemHeight(18);
    l->SetItemIndex(1);
    Pump();
    // Drops the calls of earlier paints, which may have run with another style, height or
    // selection.
    l->Calls.clear();
    // RDW_UPDATENOW has the window painted before the call returns, so the log can be read at once
    // without a Pump.
    RedrawWindow(l->WindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // A row may be drawn more than once in a pass, so three calls are the least and not the exact
    // number.
    ASSERT_GE(l->Calls.size(), 3u);
    for (const auto& call : l->Calls) {
        SCOPED_TRACE(call.Index);
        EXPECT_EQ(call.Rect, l->ItemRect(call.Index));
        EXPECT_EQ(call.State.Contains(odSelected), call.Index == 1);
    }

    std::vector<int> events;
    l->OnDrawItem = [&](TWinControl* control, int index, const TRect& rect, TOwnerDrawState) {
        EXPECT_EQ(control, l);
        EXPECT_EQ(rect, l->ItemRect(index));
        EXPECT_TRUE(l->Canvas()->HandleAllocated()) << "the canvas is on the item's DC";
        events.push_back(index);
    };
    RedrawWindow(l->WindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GE(events.size(), 3u);
}

TEST_F(CustomListBoxTest, DefaultItemDrawingFillsTheRectangleItGets) {
    auto* l = Make<DrawingListBox>({L"", L""});  // no text: only the fills
    l->SetBorderStyle(bsNone);
    l->SetStyle(lbOwnerDrawFixed);
    l->SetItemHeight(20);
    l->Narrow = 12;
    l->SetItemIndex(1);
    Pump();
    HWND w = l->WindowHandle();
    // RDW_ERASE is needed for the strip in front of the rows: the item drawing no longer covers
    // it, so its colour has to come from erasing the background.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    HDC dc = GetDC(w);
    // The selected row is filled in the highlight colour from the narrowed left edge on;
    // the strip in front of it is left as the background erased it.
    const int y = 30;
    // Rows are 20 high, so y = 30 lies in the middle of the selected row 1 and y = 10 in row 0.
    // With the edge at 12, x = 5 and 11 are in the strip and 13 is inside the fill.
    EXPECT_EQ(GetPixel(dc, 5, y), window);
    EXPECT_EQ(GetPixel(dc, 11, y), window);
    EXPECT_EQ(GetPixel(dc, 13, y), highlight);
    EXPECT_EQ(GetPixel(dc, 150, y), highlight);
    EXPECT_EQ(GetPixel(dc, 150, 10), window) << "the unselected row";
    ReleaseDC(w, dc);
    for (const auto& call : l->Calls) EXPECT_EQ(call.Rect.Left, 12);
}

// ---- geometry ------------------------------------------------------------------------------

TEST_F(CustomListBoxTest, ItemAtPosFindsExistingItemsOnly) {
    TListBox* l = Make({L"a", L"b", L"c", L"d", L"e"});
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l->ItemAtPos(Center(l->ItemRect(i)), true), i);
        // The top left corner belongs to the row itself and not to the one above.
        EXPECT_EQ(l->ItemAtPos(TPoint{l->ItemRect(i).Left, l->ItemRect(i).Top}, true), i);
    }
    const TPoint below{20, l->ItemRect(4).Bottom + 2};
    EXPECT_EQ(l->ItemAtPos(below, true), -1);
    // With false, a point below the last row gives the item count, the place where a new item
    // would go.
    EXPECT_EQ(l->ItemAtPos(below, false), 5);
    // Coordinates run from 0 to the client size less one, so a point at ClientWidth or
    // ClientHeight is already outside. There the flag makes no difference and the answer is -1.
    for (TPoint outside : {TPoint{-1, 5}, TPoint{5, -1}, TPoint{l->ClientWidth(), 5}, TPoint{5, l->ClientHeight()}}) {
        EXPECT_EQ(l->ItemAtPos(outside, true), -1);
        EXPECT_EQ(l->ItemAtPos(outside, false), -1);
    }

    // Scrolled: the rows in view are the ones from the top item on.
    for (int i = 5; i < 60; ++i) l->Items()->Add(L"more");
    // There are 60 items by now, enough for row 30 to be scrolled to the top, where a point at y =
    // 1 must find it.
    l->SetTopIndex(30);
    EXPECT_EQ(l->ItemAtPos(TPoint{20, 1}, true), 30);
    EXPECT_EQ(l->ItemRect(30).Top, 0);
}

TEST_F(CustomListBoxTest, ItemRectBeyondTheItems) {
    TListBox* empty = Make();
    const int h = empty->ItemHeight();
    // Index 0 of an empty list equals the count, so it gets the place of a first item: the full
    // client width and one row high.
    EXPECT_EQ(empty->ItemRect(0), (TRect{0, 0, empty->ClientWidth(), h}));
    delete empty;

    TListBox* l = Make({L"a", L"b"});
    const TRect last = l->ItemRect(1);
    // The rectangle for index Count is the last row moved down by its own height: with rows 16
    // high, item 1 spans 16 to 32 and this one 32 to 48. Anything further, or negative, gives an
    // empty rectangle.
    EXPECT_EQ(l->ItemRect(2), OffsetRect(last, 0, last.Height())) << "where a new last item goes";
    EXPECT_EQ(l->ItemRect(3), TRect{});
    EXPECT_EQ(l->ItemRect(-1), TRect{});
}

TEST_F(CustomListBoxTest, ClientSizeSetters) {
    TListBox* l = Make({L"a"});
    // Sets the inner size; the control's own width has to grow by the border on top of it.
    l->SetClientWidth(150);
    l->SetClientHeight(90);
    RECT client;
    GetClientRect(l->WindowHandle(), &client);
    EXPECT_EQ(client.right, 150);
    EXPECT_EQ(client.bottom, 90);
    EXPECT_EQ(l->ClientWidth(), 150);
    EXPECT_EQ(l->ClientHeight(), 90);
    EXPECT_GT(l->Width(), 150) << "the border lies outside";
}

// ---- selection and clicks -------------------------------------------------------------------

TEST_F(CustomListBoxTest, ClicksSelectAndFireOnce) {
    TListBox* l = Make({L"a", L"b", L"c"});
    int clicks = 0;
    int doubles = 0;
    l->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, l);
        ++clicks;
    };
    l->OnDblClick = [&](TObject*) { ++doubles; };
    HWND w = l->WindowHandle();
    const TPoint p = Center(l->ItemRect(2));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
    // The button has to be released as well, because the list box follows the mouse from the press
    // until then. Press and release together must count as one click.
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
    Pump();
    EXPECT_EQ(l->ItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
    Pump();
    EXPECT_EQ(doubles, 1);

    l->SetItemIndex(0);  // from code: no click
    // Still 1 from the first click, so neither the double click above nor the change from code has
    // fired OnClick.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(SendMessageW(w, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(CustomListBoxTest, MultiSelection) {
    TListBox* l = Make({L"a", L"b", L"c", L"d"});
    l->SetMultiSelect(true);
    Pump();
    // ExtendedSelect is on by default, so MultiSelect alone leads to the extended style.
    EXPECT_TRUE(GetWindowLongW(l->WindowHandle(), GWL_STYLE) & LBS_EXTENDEDSEL);
    l->SetSelected(1, true);
    l->SetSelected(3, true);
    EXPECT_EQ(l->SelCount(), 2);
    EXPECT_TRUE(l->Selected(1));
    EXPECT_FALSE(l->Selected(2));
    // Takes item 1 out and leaves item 3 selected, hence the count of 1.
    l->SetSelected(1, false);
    EXPECT_EQ(l->SelCount(), 1);
}

TEST_F(CustomListBoxTest, CanvasMeasuresOutsidePainting) {
    TListBox* l = Make({L"a"});
    ASSERT_NE(l->Canvas(), nullptr);
    l->Canvas()->Font()->Assign(l->Font());
    EXPECT_GT(l->Canvas()->TextHeight(L"Wg"), 0);
    // Compares two widths with each other, as the actual numbers depend on the font in use.
    EXPECT_GT(l->Canvas()->TextWidth(L"WWWW"), l->Canvas()->TextWidth(L"W"));
}

static_assert(cbUnchecked == 0 && cbChecked == 1 && cbGrayed == 2);
// The set's bits must match the native ODS_ flags, so that an item state can go between the two
// without a translation table. Adding or reordering an enumerator then fails at compile time:
// selected and focused must give 0x11, checked and combo box edit 0x1008.
static_assert(TOwnerDrawState{odSelected, odFocused}.BitsValue() == (ODS_SELECTED | ODS_FOCUS));
static_assert(TOwnerDrawState{odChecked, odComboBoxEdit}.BitsValue() == (ODS_CHECKED | ODS_COMBOBOXEDIT));

}  // namespace
