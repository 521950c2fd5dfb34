// The inspector over a collection (a parent row of one row per item, each a parent of the
// item's properties), Refresh after items come and go, and selected or shown objects that
// are no components (a font, a collection item) going away.
#include "InspectorFixture.h"

#include "host/Graphics.h"
#include "host/StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>

using namespace varnel;
using host::String;
using host::TPersistent;

namespace {

class TColumn : public host::TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    String ClassName() const override { return L"TColumn"; }
    static const host::TClassInfo& StaticClassInfo() {
        static const host::TClassInfo info = host::TClassBuilder<TColumn, TCollectionItem>(L"TColumn")
            .Prop(L"Caption", &TColumn::Caption, &TColumn::SetCaption)
            .Prop(L"Width", &TColumn::Width, &TColumn::SetWidth).Default(64)
            .Prop(L"Font", &TColumn::Font)
            .Build();
        return info;
    }
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
    String DisplayName() const override { return FCaption.empty() ? TCollectionItem::DisplayName() : FCaption; }
    String Caption() const { return FCaption; }
    void SetCaption(const String& v) { FCaption = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    host::TFont* Font() const { return FFont.get(); }

private:
    String FCaption;
    int FWidth = 64;
    std::unique_ptr<host::TFont> FFont = std::make_unique<host::TFont>();
};

class TGrid : public host::TComponent {
public:
    explicit TGrid(TComponent* owner) : TComponent(owner) {}
    String ClassName() const override { return L"TGrid"; }
    static const host::TClassInfo& StaticClassInfo() {
        static const host::TClassInfo info = host::TClassBuilder<TGrid, TComponent>(L"TGrid")
            .Prop(L"Columns", &TGrid::Columns)
            .Prop(L"Caption", &TGrid::Caption, &TGrid::SetCaption)
            .Build();
        return info;
    }
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
    host::TCollection* Columns() const { return FColumns.get(); }
    TColumn* Column(int i) const { return static_cast<TColumn*>(FColumns->Items(i)); }
    TColumn* AddColumn(const wchar_t* caption) {
        auto* c = static_cast<TColumn*>(FColumns->Add());
        c->SetCaption(caption);
        return c;
    }
    String Caption() const { return FCaption; }
    void SetCaption(const String& v) { FCaption = v; }

private:
    std::unique_ptr<host::TCollection> FColumns =
        std::make_unique<host::TCollection>(this, &host::TCollection::ItemOf<TColumn>);
    String FCaption = L"grid";
};

class InspectorItems : public inspectortest::InspectorFixture<TPropertyInspector> {
public:
    TPropertyInspector* CreateControl(host::TForm* form) override { return MakeInspector(form, 400); }
    void SetUp() override {
        InspectorFixture::SetUp();
        root = std::make_unique<host::TComponent>(nullptr);
        grid = new TGrid(root.get());
        grid->SetName(L"Grid1");
        grid->AddColumn(L"Name");
        grid->AddColumn(L"Size");
        grid->AddColumn(L"Date");
        Inspect(grid);
    }
    void TearDown() override {
        InspectorFixture::TearDown();
        root.reset();
    }
    // Every row the inspector has, walked depth first, painted: nothing may read a freed object.
    void PaintAll() {
        View()->Repaint();
        vtest::PumpMessages();
        for (TTreeNode* n = View()->Items()->GetFirstNode(); n; n = n->GetNext()) (void)View()->RowValue(n);
    }

    std::unique_ptr<host::TComponent> root;
    TGrid* grid = nullptr;
};

}  // namespace

TEST_F(InspectorItems, CollectionIsAParentOfItemRowsEachAParentOfItsProperties) {
    EXPECT_EQ(Rows(L""), (std::vector<std::string>{"Caption = grid", "Columns = (3 items)", "Name = Grid1", "Tag = 0"}));
    EXPECT_EQ(Rows(L"Columns"), (std::vector<std::string>{"[0] = Name", "[1] = Size", "[2] = Date"}));
    EXPECT_EQ(Rows(L"Columns.[1]"), (std::vector<std::string>{"Caption = Size", "Font = (TFont)", "Width = 64"}));
    EXPECT_TRUE(View()->FindRow(L"Columns.[1].Font.Size")) << "an item's nested objects nest further";
    // Item rows read only; their properties edit the item.
    bool readOnly = false;
    View()->AIsReadOnlyNode(View()->FindRow(L"Columns.[1]"), readOnly);
    EXPECT_TRUE(readOnly);
    View()->SetSelected(View()->FindRow(L"Columns.[1].Width"));
    vtest::PumpMessages();
    vtest::PressKey(VK_F2);
    ASSERT_TRUE(EditorShown());
    vtest::TypeText(L"90");
    vtest::PressKey(VK_RETURN);
    vtest::PumpMessages();
    EXPECT_EQ(grid->Column(1)->Width(), 90);
    EXPECT_TRUE(View()->IsNonDefault(View()->FindRow(L"Columns.[1].Width")));
    grid->Column(1)->SetCaption(L"Bytes");
    EXPECT_EQ(vtest::Utf8(View()->RowValue(View()->FindRow(L"Columns.[1]"))), "Bytes") << "read at paint";
}

// Refresh after items come and go: rows for the items there are now, none stale, the
// expanded rows and what is being typed kept on the same object's rows.
TEST_F(InspectorItems, RefreshAfterItemsComeAndGoKeepsRowsAndThePendingEdit) {
    const struct {
        const char* Name;
        const wchar_t* TypedOn;  // the row typed into before the change
        std::function<void(TGrid*)> Change;
        std::vector<std::string> Items;   // the item rows after Refresh
        const wchar_t* TypedOnAfter;      // where the typed text is after it (nullptr: gone)
    } cases[] = {
        {"added", L"Caption", [](TGrid* g) { g->AddColumn(L"Kind"); },
         {"[0] = Name", "[1] = Size", "[2] = Date", "[3] = Kind"}, L"Caption"},
        {"the one before deleted", L"Columns.[2].Caption", [](TGrid* g) { g->Columns()->Delete(0); },
         {"[0] = Size", "[1] = Date"}, L"Columns.[1].Caption"},
        {"inserted before", L"Columns.[0].Width", [](TGrid* g) { g->Columns()->Insert(0); },
         {"[0] = TColumn", "[1] = Name", "[2] = Size", "[3] = Date"}, L"Columns.[1].Width"},
        {"its own item deleted", L"Columns.[1].Caption", [](TGrid* g) { g->Columns()->Delete(1); },
         {"[0] = Name", "[1] = Date"}, nullptr},
        {"all cleared", L"Caption", [](TGrid* g) { g->Columns()->Clear(); }, {}, L"Caption"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        View()->SetSelection(nullptr);
        grid->Columns()->Clear();
        for (const wchar_t* caption : {L"Name", L"Size", L"Date"}) grid->AddColumn(caption);
        View()->SetSelection(grid);
        View()->FindRow(L"Columns")->Expand(false);
        View()->FindRow(L"Columns.[0]")->Expand(false);
        View()->FindRow(L"Columns.[2]")->Expand(false);
        ASSERT_TRUE(Type(c.TypedOn, L"77"));
        const String typed = Editor()->Text();
        c.Change(grid);
        PaintAll();  // between the change and Refresh: nothing stale is read
        View()->Refresh();
        PaintAll();
        if (!c.Items.empty()) {
            EXPECT_TRUE(View()->FindRow(L"Columns")->Expanded());
        }
        EXPECT_EQ(Rows(L"Columns"), c.Items);
        // No row of a freed item, no row twice.
        int itemRows = 0;
        for (TTreeNode* n = View()->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Parent() && n->Parent()->Text() == L"Columns") ++itemRows;
        EXPECT_EQ(itemRows, static_cast<int>(c.Items.size()));
        if (!c.TypedOnAfter) {
            EXPECT_FALSE(EditorShown() && Editor()->Text() == typed) << "the edit of a deleted item goes with it";
            vtest::PressKey(VK_ESCAPE);
            vtest::PumpMessages();
            for (int i = 0; i < grid->Columns()->Count(); ++i) EXPECT_NE(grid->Column(i)->Caption(), typed);
            continue;
        }
        ASSERT_TRUE(EditorShown());
        EXPECT_EQ(View()->EditNode(), View()->FindRow(c.TypedOnAfter));
        EXPECT_EQ(Editor()->Text(), typed);
        EXPECT_EQ(::GetFocus(), Editor()->Handle());
        vtest::PressKey(VK_RETURN);
        vtest::PumpMessages();
        EXPECT_EQ(View()->RowValue(View()->FindRow(c.TypedOnAfter)), typed) << "committed to the row's object";
        vtest::PressKey(VK_ESCAPE);
        vtest::PumpMessages();
    }
}

// An item deleted without Refresh: its rows go dead at once and the rows are made again
// once the deletion is over.
TEST_F(InspectorItems, DeletedItemTakesItsRowsWithItWithoutRefresh) {
    View()->FindRow(L"Columns.[1].Font")->Expand(false);
    ASSERT_TRUE(Type(L"Columns.[1].Font.Size", L"14"));
    grid->Columns()->Delete(1);
    EXPECT_EQ(View()->EditNode() ? View()->RowValue(View()->EditNode()) : L"", L"");
    PaintAll();
    vtest::PressKey(VK_RETURN);  // reaches nothing that is gone
    ASSERT_TRUE(vtest::PumpUntil([&] {
        TTreeNode* columns = View()->FindRow(L"Columns");
        return columns && columns->Expanded() && columns->Count() == 2;
    })) << "made again, still expanded";
    EXPECT_EQ(Rows(L"Columns"), (std::vector<std::string>{"[0] = Name", "[1] = Date"}));
    EXPECT_EQ(grid->Column(1)->Font()->Size(), host::TFont().Size()) << "the typed size went nowhere";
}

// Selected objects that are no components leave the selection when they go.
TEST_F(InspectorItems, FreedObjectsThatAreNoComponentsLeaveTheSelection) {
    const struct {
        const char* Name;
        std::function<TPersistent*(TGrid*)> Select;
        std::function<void(TGrid*, TPersistent*)> Free;
    } cases[] = {
        {"an item deleted", [](TGrid* g) { return g->Column(0); }, [](TGrid* g, TPersistent*) { g->Columns()->Delete(0); }},
        {"an item freed", [](TGrid* g) { return g->Column(2); }, [](TGrid*, TPersistent* o) { delete o; }},
        {"a collection cleared", [](TGrid* g) { return g->Column(1); }, [](TGrid* g, TPersistent*) { g->Columns()->Clear(); }},
        {"a font freed", [](TGrid*) { return new host::TFont; }, [](TGrid*, TPersistent* o) { delete o; }},
        {"an item's font, its grid freed", [](TGrid* g) { return g->Column(0)->Font(); },
         [](TGrid* g, TPersistent*) { delete g; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!grid) {
            grid = new TGrid(root.get());
            grid->SetName(L"Grid1");
        }
        while (grid->Columns()->Count() < 3) grid->AddColumn(L"again");
        TPersistent* selected = c.Select(grid);
        View()->SetSelection(selected);
        ASSERT_EQ(View()->Selection(), (std::vector<TPersistent*>{selected}));
        ASSERT_GT(View()->Items()->Count(), 0);
        ASSERT_TRUE(Type(View()->Items()->GetFirstNode()->Text().c_str(), L"1"));
        c.Free(grid, selected);
        if (std::string(c.Name).find("grid freed") != std::string::npos) grid = nullptr;
        EXPECT_TRUE(View()->Selection().empty());
        EXPECT_EQ(View()->Items()->Count(), 0);
        EXPECT_EQ(View()->EditNode(), nullptr);
        PaintAll();
        vtest::PressKey(VK_RETURN);
        vtest::PumpMessages();
    }
}
