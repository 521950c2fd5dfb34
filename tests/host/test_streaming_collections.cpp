// Collections: the list of items, its update bracket and item places, and a collection
// property in the form streams (written as its items' properties, read by replacing the
// items, put back whole when a read fails). Windowless; also run natively under the
// sanitizers (tests/native).
#include "host/Streaming.h"

#include <gtest/gtest.h>

#include <memory>

using namespace host;

namespace {

// Exercises a collection of items on its own and as a property that the form streams write and
// read. Grids owned by a form each hold a collection of columns; the tests change the items
// directly, then carry them as text into a second form or back into the same one. The later tests
// set an item's property as text and watch persistent objects being freed. The counter here
// follows column construction and destruction, so comparing it with the expected number of items
// shows leaks and early frees alike.
int gLiveColumns = 0;

// An item with a string, a number with a default and a component reference. Of its setters only
// SetCaption calls Changed, so the change counts below come from captions, never from Width or
// Partner.
class TColumn : public TCollectionItem {
public:
    explicit TColumn(TCollection* c) : TCollectionItem(c) { ++gLiveColumns; }
    ~TColumn() override { --gLiveColumns; }
    String ClassName() const override { return L"TColumn"; }
    static const TClassInfo& StaticClassInfo() {
        // The default of 64 has to equal FWidth's initial value. A width of 64 is left out of the
        // text, and on reading the column keeps what its constructor gave it; with two different
        // numbers it would come back changed.
        static const TClassInfo info = TClassBuilder<TColumn, TCollectionItem>(L"TColumn")
            .Prop(L"Caption", &TColumn::Caption, &TColumn::SetCaption)
            .Prop(L"Width", &TColumn::Width, &TColumn::SetWidth).Default(64)
            .Prop(L"Partner", &TColumn::Partner, &TColumn::SetPartner)
            .Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
    String DisplayName() const override { return FCaption.empty() ? TCollectionItem::DisplayName() : FCaption; }
    // Writes the fields directly, so neither the check in SetCaption nor Changed runs. Partner is
    // not copied. A source that is no TColumn, null included, goes to the base class.
    void Assign(TPersistent* Source) override {
        auto* c = dynamic_cast<TColumn*>(Source);
        if (!c) return TCollectionItem::Assign(Source);
        FCaption = c->FCaption;
        FWidth = c->FWidth;
    }

    String Caption() const { return FCaption; }
    void SetCaption(const String& v) {
        // Throws before FCaption is touched, so a refused value keeps the old caption and reports
        // no change. FailedReadPutsTheItemsBack uses this to stop a read at its second item.
        if (v == L"refused") throw EInvalidOperation(L"not that one");
        FCaption = v;
        Changed(false);
    }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    TComponent* Partner() const { return FPartner; }
    void SetPartner(TComponent* v) { FPartner = v; }

private:
    String FCaption;
    int FWidth = 64;
    TComponent* FPartner = nullptr;
};

class TGrid : public TComponent {
public:
    explicit TGrid(TComponent* owner) : TComponent(owner) {}
    String ClassName() const override { return L"TGrid"; }
    static const TClassInfo& StaticClassInfo() {
        // Columns has a getter and no setter: a read works on the collection the grid already
        // owns.
        static const TClassInfo info = TClassBuilder<TGrid, TComponent>(L"TGrid")
            .Prop(L"Columns", &TGrid::Columns)
            .Prop(L"Caption", &TGrid::Caption, &TGrid::SetCaption)
            .Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
    TCollection* Columns() const { return FColumns.get(); }
    String Caption() const { return FCaption; }
    void SetCaption(const String& v) { FCaption = v; }

private:
    // The factory makes the items TColumn objects, which the static_casts in the tests rely on.
    // Passing this makes the grid the collection's owner, a link in the path from an item up to
    // its form.
    std::unique_ptr<TCollection> FColumns = std::make_unique<TCollection>(this, &TCollection::ItemOf<TColumn>);
    String FCaption;
};

class TGridForm : public TComponent {
public:
    TGridForm() : TComponent(nullptr) { SetName(L"Form1"); }
    String ClassName() const override { return L"TGridForm"; }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassBuilder<TGridForm, TComponent>(L"TGridForm").Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

TColumn* Column(TGrid* g, int i) { return static_cast<TColumn*>(g->Columns()->Items(i)); }

// The cast is unchecked, so pass only collections whose items are TColumn.
std::vector<String> Captions(const TCollection* c) {
    std::vector<String> out;
    for (int i = 0; i < c->Count(); ++i) out.push_back(static_cast<TColumn*>(c->Items(i))->Caption());
    return out;
}

class Collections : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader creates components from the class names in the text, so both classes are
        // registered before any test reads. TColumn is not listed because the collection makes its
        // own items.
        RegisterClasses({&TGrid::StaticClassInfo(), &TGridForm::StaticClassInfo()});
        // The form owns both grids and frees them, so the tests never delete these pointers.
        grid = new TGrid(&form);
        grid->SetName(L"Grid1");
        other = new TGrid(&form);
        other->SetName(L"Grid2");
    }
    TGridForm form;
    TGrid* grid = nullptr;
    TGrid* other = nullptr;
};

}  // namespace

TEST_F(Collections, ItemsKeepTheirPlacesIdsAndOwner) {
    TCollection* c = grid->Columns();
    int changes = 0;
    c->OnChange = [&](TObject*) { ++changes; };
    for (const wchar_t* caption : {L"a", L"b", L"c"}) static_cast<TColumn*>(c->Add())->SetCaption(caption);
    // Three Add calls and three SetCaption calls report once each: 3 + 3 = 6.
    EXPECT_EQ(changes, 6) << "each addition and each caption";
    static_cast<TColumn*>(c->Insert(1))->SetCaption(L"x");
    EXPECT_EQ(Captions(c), (std::vector<String>{L"a", L"x", L"b", L"c"}));
    EXPECT_EQ(c->Items(1)->Index(), 1);
    // The first three items took IDs 0, 1 and 2, so this one gets 3 although it stands at index 1.
    EXPECT_EQ(c->Items(1)->ID(), 3) << "IDs count on and stay with their item";
    EXPECT_EQ(c->FindItemID(3), c->Items(1));
    c->Items(3)->SetIndex(0);
    EXPECT_EQ(Captions(c), (std::vector<String>{L"c", L"a", L"x", L"b"}));
    // With four items the valid places are 0 to 3.
    EXPECT_THROW(c->Items(0)->SetIndex(4), EListError);
    EXPECT_THROW(c->Items(4), EListError);
    EXPECT_THROW(c->Insert(5), EListError);
    EXPECT_EQ(c->Items(0)->DisplayName(), L"c");
    EXPECT_EQ(c->Items(0)->GetOwner(), c);
    EXPECT_EQ(c->GetOwner(), grid);
    // An item freed by itself leaves its collection; Delete frees it.
    delete c->Items(1);
    // With a gone the list is c, x, b, so this frees c.
    c->Delete(0);
    EXPECT_EQ(Captions(c), (std::vector<String>{L"x", L"b"}));
    EXPECT_EQ(gLiveColumns, 2);
    // Moving an item to another collection.
    c->Items(0)->SetCollection(other->Columns());
    EXPECT_EQ(Captions(other->Columns()), (std::vector<String>{L"x"}));
    EXPECT_EQ(Captions(c), (std::vector<String>{L"b"}));
    // Inside the bracket the changes reach OnChange once.
    changes = 0;
    c->BeginUpdate();
    c->Add();
    c->Add();
    c->Clear();
    EXPECT_EQ(changes, 0);
    c->EndUpdate();
    EXPECT_EQ(changes, 1);
    // Clear freed b and the two items just added; the one left is x, now in the other grid.
    EXPECT_EQ(gLiveColumns, 1);
    // Assign copies the items through the item class's Assign.
    c->Assign(other->Columns());
    EXPECT_EQ(Captions(c), (std::vector<String>{L"x"}));
    EXPECT_NE(c->Items(0), other->Columns()->Items(0));
    EXPECT_THROW(c->Assign(grid), EConvertError);
}

TEST_F(Collections, DestroyingTheOwnerFreesEveryItem) {
    auto* g = new TGrid(nullptr);
    for (int i = 0; i < 5; ++i) g->Columns()->Add();
    // The count starts from zero because the fixture's own two grids are still empty.
    EXPECT_EQ(gLiveColumns, 5);
    delete g;
    EXPECT_EQ(gLiveColumns, 0);
}

TEST_F(Collections, WrittenAsItemBlocksAndReadBackWhole) {
    static_cast<TColumn*>(grid->Columns()->Add())->SetCaption(L"Name");
    TColumn* size = static_cast<TColumn*>(grid->Columns()->Add());
    size->SetCaption(L"Size");
    size->SetWidth(90);
    // Grid2 is the later of the two grids, so the reader can meet this reference before its target
    // exists.
    size->SetPartner(other);
    const String text = ComponentToText(&form);
    // The first item shows neither Width nor Partner: 64 is the default, and a nil reference is
    // not written.
    EXPECT_NE(text.find(L"    Columns = <\r\n      item\r\n        Caption = 'Name'\r\n      end\r\n      item\r\n"
                        L"        Caption = 'Size'\r\n        Width = 90\r\n        Partner = Grid2\r\n      end>"),
              String::npos)
        << ToUtf8(text);
    EXPECT_NE(text.find(L"object Grid2: TGrid\r\n    Columns = <>"), String::npos) << "an empty collection is written too";

    TGridForm copy;
    ReadComponentText(text, &copy);
    auto* read = dynamic_cast<TGrid*>(copy.FindComponent(L"Grid1"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Captions(read->Columns()), (std::vector<String>{L"Name", L"Size"}));
    EXPECT_EQ(Column(read, 0)->Width(), 64);
    EXPECT_EQ(Column(read, 1)->Width(), 90);
    EXPECT_EQ(Column(read, 1)->Partner(), copy.FindComponent(L"Grid2")) << "references inside items are resolved";
    EXPECT_EQ(ComponentToText(&copy), text);

    // Reading into a grid that has items replaces them.
    ReadComponentText(L"object Form1: TGridForm\r\n  inherited Grid1: TGrid\r\n    Columns = <item Caption = 'only' end>"
                      L"\r\n  end\r\nend\r\n",
                      &form);
    EXPECT_EQ(Captions(grid->Columns()), (std::vector<String>{L"only"}));
    // Two columns in the copy and one in the grid make 3; had the replaced pair survived, it would
    // be 5.
    EXPECT_EQ(gLiveColumns, 3);
}

TEST_F(Collections, FailedReadPutsTheItemsBack) {
    static_cast<TColumn*>(grid->Columns()->Add())->SetCaption(L"old");
    const int live = gLiveColumns;
    // The first two cases fail at their second item, after a good one was read, so the new item
    // must go and the old one return. The third fails on the value itself.
    const struct {
        const char* Why;
        const wchar_t* Value;
        const wchar_t* Says;  // what the message names
    } cases[] = {
        {"a setter refuses", L"<item Caption = 'new' end item Caption = 'refused' end>", L"not that one"},
        {"an unknown property", L"<item Caption = 'new' end item Missing = 1 end>", L"Missing"},
        {"no collection", L"12", L"Columns"},
    };
    for (const auto& c : cases) {
        const String text = L"object Form1: TGridForm\r\n  inherited Grid1: TGrid\r\n    Columns = " + String(c.Value) +
                            L"\r\n  end\r\nend\r\n";
        try {
            ReadComponentText(text, &form);
            ADD_FAILURE() << c.Why << ": no error";
        } catch (const EFormReadError& e) {
            // The setter's EInvalidOperation has to arrive as an EFormReadError that still carries
            // its text; another type would escape this catch.
            EXPECT_NE(e.Message().find(c.Says), String::npos) << c.Why << ": " << ToUtf8(e.Message());
        }
        EXPECT_EQ(Captions(grid->Columns()), (std::vector<String>{L"old"})) << c.Why;
        EXPECT_EQ(gLiveColumns, live) << c.Why;
    }
}

TEST_F(Collections, ItemPropertiesAsTextBelongToTheHoldersRoot) {
    auto* col = static_cast<TColumn*>(grid->Columns()->Add());
    const TPropInfo* partner = TColumn::StaticClassInfo().FindProperty(L"Partner");
    ASSERT_NE(partner, nullptr);
    // The root is found by way of the item's collection and its grid, up to the form; names such
    // as Grid2 are looked up there.
    EXPECT_EQ(PropertyRoot(col), &form);
    partner->SetText(col, L"Grid2");
    EXPECT_EQ(col->Partner(), other);
    EXPECT_EQ(partner->GetText(col), L"Grid2");
    EXPECT_THROW(partner->SetText(col, L"Nowhere"), EPropertyError);
    // The failed lookup must leave the earlier reference in place.
    EXPECT_EQ(col->Partner(), other);
    // An item of no collection has no root.
    TColumn loose(nullptr);
    EXPECT_EQ(PropertyRoot(&loose), nullptr);
}

namespace {

// Freed holds addresses for comparison only; the objects are gone by the time a test looks at
// them.
struct TRecorder : TFreeWatcher {
    std::vector<const TPersistent*> Freed;
    std::function<void(TPersistent*)> Also;
    void PersistentFreed(TPersistent* o) override {
        Freed.push_back(o);
        if (Also) Also(o);
    }
};

}  // namespace

// Any persistent object tells its watchers when it goes: a collection item, a string list.
TEST_F(Collections, FreeWatchersHearOfAnyPersistentObject) {
    TRecorder first, second;
    TCollectionItem* item = grid->Columns()->Add();
    auto* lines = new TStringList;
    item->AddFreeWatcher(&first);
    item->AddFreeWatcher(&first);  // once is enough
    item->AddFreeWatcher(&second);
    lines->AddFreeWatcher(&first);
    lines->AddFreeWatcher(&second);
    lines->RemoveFreeWatcher(&second);
    grid->Columns()->Delete(0);
    EXPECT_EQ(first.Freed, (std::vector<const TPersistent*>{item}));
    EXPECT_EQ(second.Freed, (std::vector<const TPersistent*>{item}));
    delete lines;
    EXPECT_EQ(first.Freed, (std::vector<const TPersistent*>{item, lines}));
    EXPECT_EQ(second.Freed.size(), 1u) << "a watcher that stopped hears nothing";
    // A watcher that goes first is never called; one may stop another while it hears.
    auto* gone = new TRecorder;
    auto* watched = new TStringList;
    watched->AddFreeWatcher(gone);
    // Deleted while still registered: it has to drop off the watched object's list, or the delete
    // below would call a dead watcher.
    delete gone;
    TRecorder one, two;  // whichever hears first stops the other
    one.Also = [&](TPersistent* o) { o->RemoveFreeWatcher(&two); };
    two.Also = [&](TPersistent* o) { o->RemoveFreeWatcher(&one); };
    watched->AddFreeWatcher(&one);
    watched->AddFreeWatcher(&two);
    delete watched;
    // If one hears first it removes two, giving 1 + 0; the other order gives 0 + 1. Checking the
    // sum leaves the calling order open.
    EXPECT_EQ(one.Freed.size() + two.Freed.size(), 1u);
}
