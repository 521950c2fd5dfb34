/*
 * Implements the components, nested objects and sample text that the streaming tests read and
 * write. The StaticClassInfo methods build the property tables through which the reader and the
 * writer reach getters, setters and handlers. RegisterTestClasses must run before a text that
 * names these classes is read. Node lists pass through ReadNodes and WriteNodes, which recurse
 * through the node's own table. LoadedLog and LiveThings are shared by the whole process: the
 * Loaded overrides append to the one, the constructor and destructor of TTestThing keep the other.
 */
#include "test_streaming_classes.h"

namespace streamtest {

// The lists give names without numbers, so their order has to follow the enumerations. As globals
// they may not be constructed yet while another file's static initialisers run, so the tables
// below must not be built from there.
const TEnumInfo ShapeNames{L"shCircle", L"shSquare", L"shTriangle"};
const TEnumInfo OptionNames{L"optFirst", L"optSecond", L"optThird", L"optFourth"};

// Pairs colour values with names in both directions. The table is static, so the lambdas reach it
// without a capture and can be called after this function has returned.
TIdentMapping TestColorIdents() {
    static const struct {
        const Char* Name;
        std::int64_t Value;
    } kColors[] = {{L"clBlack", 0}, {L"clRed", 0x0000FF}, {L"clWhite", 0xFFFFFF}};
    TIdentMapping m;
    // False means that the value has no name, and ident is left alone; the writer then falls back
    // to the number, as with 12345.
    m.ToIdent = [](std::int64_t v, String& ident) {
        for (const auto& c : kColors)
            if (c.Value == v) {
                ident = c.Name;
                return true;
            }
        return false;
    };
    m.FromIdent = [](const String& ident, std::int64_t& v) {
        for (const auto& c : kColors)
            if (SameText(c.Name, ident)) {
                v = c.Value;
                return true;
            }
        return false;
    };
    return m;
}

std::vector<String>& LoadedLog() {
    static std::vector<String> log;
    return log;
}

int& LiveThings() {
    static int live = 0;
    return live;
}

// ---- nested objects -----------------------------------------------------------------

const TClassInfo& TTestFont::StaticClassInfo() {
    // Built once, at the first call. The order of the Prop calls is the order in the text:
    // Font.Name, Font.Size, Font.Color.
    static const TClassInfo info = TClassBuilder<TTestFont, TPersistent>(L"TTestFont")
        .Prop(L"Name", &TTestFont::Name, &TTestFont::SetName)
        .Prop(L"Size", &TTestFont::Size, &TTestFont::SetSize)
        .Prop(L"Color", &TTestFont::Color, &TTestFont::SetColor, TestColorIdents())
        .Build();
    return info;
}

const TClassInfo& TTestNode::StaticClassInfo() {
    // Default(0) and Stored apply to the entry before them. A node with StateIndex 0 and no
    // children, like Child in the sample, gets neither line; without Stored it would be written
    // with an empty Items list.
    static const TClassInfo info = TClassBuilder<TTestNode, TPersistent>(L"TTestNode")
        .Prop(L"Text", &TTestNode::Text, &TTestNode::SetText)
        .Prop(L"StateIndex", &TTestNode::StateIndex, &TTestNode::SetStateIndex).Default(0)
        .Prop(L"Target", &TTestNode::Target, &TTestNode::SetTarget)
        .Custom(L"Items", [](TTestNode* n, const TValue& v, TReadContext& ctx) { ReadNodes(n->Children, v, ctx); },
                [](const TTestNode* n) { return WriteNodes(n->Children); })
        .Stored([](const TTestNode* n) { return !n->Children.empty(); })
        .Build();
    return info;
}

// Reads the items into a list of its own and swaps at the end, so an exception from a bad item
// leaves the caller's nodes as they were. The old nodes are destroyed with the local list.
// Children come in by recursion: ReadProperties reaches the Items entry, which calls this function
// for the node's own list.
void ReadNodes(std::vector<std::unique_ptr<TTestNode>>& nodes, const TValue& v, TReadContext& ctx) {
    if (v.Kind != TValue::vkCollection) ReadError(v, L"invalid value " + DescribeValue(v) + L" for a node list");
    std::vector<std::unique_ptr<TTestNode>> read;
    for (const auto& item : v.Collection) {
        auto node = std::make_unique<TTestNode>();
        ctx.ReadProperties(node.get(), item);
        read.push_back(std::move(node));
    }
    nodes.swap(read);
}

// An empty list gives an empty collection, not nothing, which is why a thing without nodes is
// written as "Nodes = <>".
TValue WriteNodes(const std::vector<std::unique_ptr<TTestNode>>& nodes) {
    TValue v = MakeCollection();
    for (const auto& n : nodes) v.Collection.push_back(WriteProperties(n.get()));
    return v;
}

// ---- components -----------------------------------------------------------------------

TTestThing::TTestThing(TComponent* owner) : TComponent(owner) { ++LiveThings(); }
TTestThing::~TTestThing() { --LiveThings(); }

// Stores a pointer that this object does not own. FreeNotification asks v to report its
// destruction, upon which Notification clears the link; without it FLink would dangle.
void TTestThing::SetLink(TTestThing* v) {
    if (v == FLink) return;
    FLink = v;
    if (v) v->FreeNotification(this);
}

void TTestThing::Notification(TComponent* c, TOperation op) {
    TComponent::Notification(c, op);
    if (op == opRemove && c == FLink) FLink = nullptr;
}

// The records are taken before the base is called, so they show the state in which the reader
// calls Loaded. The failing caption is checked first, so that component leaves no log entry.
void TTestThing::Loaded() {
    if (FCaption == L"fail in Loaded") throw EInvalidOperation(L"Loaded failed");
    LoadingAtLoaded = ComponentState().Contains(csLoading);
    LinkAtLoaded = FLink ? FLink->Name() : String();
    LoadedLog().push_back(Name());
    TComponent::Loaded();
}

const TClassInfo& TTestThing::StaticClassInfo() {
    // Protected() acts on the entries after it, so a new published property has to go above that
    // call. Font has no setter: the text sets its sub-properties and cannot replace the object.
    static const TClassInfo info = TClassBuilder<TTestThing, TComponent>(L"TTestThing")
        .Prop(L"Count", &TTestThing::Count, [](TTestThing* t, int v) {
            t->LoadingWhileSet = t->ComponentState().Contains(csLoading);
            t->SetCount(v);
        })
        .Prop(L"Flag", &TTestThing::Flag, &TTestThing::SetFlag)
        .Prop(L"Shape", &TTestThing::Shape, &TTestThing::SetShape, ShapeNames).Default(shCircle)
        .Prop(L"Options", &TTestThing::Options, &TTestThing::SetOptions, OptionNames)
        .Prop(L"Caption", &TTestThing::Caption, &TTestThing::SetCaption)
        .Prop(L"Key", &TTestThing::Key, &TTestThing::SetKey).Default(113)
        .Prop(L"Color", &TTestThing::Color, &TTestThing::SetColor, TestColorIdents())
        .Prop(L"Font", &TTestThing::Font)
        .Prop(L"Link", &TTestThing::Link, &TTestThing::SetLink)
        .Binary(L"Data",
                [](TTestThing* t, TStream& s) {
                    // The size of the stream is the number of bytes. An empty vector may have a
                    // null data pointer, hence the test, and the member is replaced once the read
                    // has succeeded.
                    std::vector<Byte> bytes(static_cast<size_t>(s.Size()));
                    if (!bytes.empty()) s.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
                    t->Data = std::move(bytes);
                },
                [](const TTestThing* t, TStream& s) {
                    if (!t->Data.empty()) s.WriteBuffer(t->Data.data(), static_cast<std::int64_t>(t->Data.size()));
                })
        .Custom(L"Nodes", [](TTestThing* t, const TValue& v, TReadContext& ctx) { ReadNodes(t->Nodes, v, ctx); },
                [](const TTestThing* t) { return WriteNodes(t->Nodes); })
        .Event(L"OnChange", &TTestThing::OnChange)
        .Event(L"OnValue", &TTestThing::OnValue)
        .Protected()
        .Prop(L"Hidden", &TTestThing::Hidden, &TTestThing::SetHidden)
        .Build();
    return info;
}

const TClassInfo& TTestDerived::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TTestDerived, TTestThing>(L"TTestDerived")
        .Republish(L"Hidden").Default(0)
        .Build();
    return info;
}

void TTestForm::ThingChange(TObject* Sender) {
    auto* c = dynamic_cast<TComponent*>(Sender);
    Calls.push_back(L"ThingChange " + (c ? c->Name() : String()));
}

void TTestForm::ThingValue(TObject*, int& Value) {
    Calls.push_back(L"ThingValue");
    Value = 42;
}

void TTestForm::Loaded() {
    LoadedLog().push_back(L"root " + Name());
    TComponent::Loaded();
}

const TClassInfo& TTestForm::StaticClassInfo() {
    // Method lists the handlers under the names that event lines use, so OnCreate = ThingChange
    // finds its function here.
    static const TClassInfo info = TClassBuilder<TTestForm, TComponent>(L"TTestForm")
        .Prop(L"Caption", &TTestForm::Caption, &TTestForm::SetCaption)
        .Prop(L"Font", &TTestForm::Font)
        .Prop(L"Link", &TTestForm::Link, &TTestForm::SetLink)
        .Custom(L"Nodes", [](TTestForm* f, const TValue& v, TReadContext& ctx) { ReadNodes(f->Nodes, v, ctx); },
                [](const TTestForm* f) { return WriteNodes(f->Nodes); })
        .Event(L"OnCreate", &TTestForm::OnCreate)
        .Method(L"ThingChange", &TTestForm::ThingChange)
        .Method(L"ThingValue", &TTestForm::ThingValue)
        .Build();
    return info;
}

// ---- floating point, frames and inherited forms -----------------------------------------------

const TClassInfo& TTestGauge::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TTestGauge, TComponent>(L"TTestGauge")
        .Prop(L"Ratio", &TTestGauge::Ratio, &TTestGauge::SetRatio)
        .Prop(L"Level", &TTestGauge::Level, &TTestGauge::SetLevel)
        .Custom(L"Points",
                [](TTestGauge* g, const TValue& v, TReadContext&) {
                    if (v.Kind != TValue::vkList) ReadError(v, L"invalid value " + DescribeValue(v) + L" for a list of points");
                    // Collected in a local list, so a bad item leaves the old points in place; the
                    // error is raised at the item, not at the list.
                    std::vector<double> points;
                    for (const TValue& item : v.Items) {
                        if (item.Kind != TValue::vkFloat) ReadError(item, L"a point is a floating-point value");
                        points.push_back(item.Float);
                    }
                    g->Points = std::move(points);
                },
                [](const TTestGauge* g) {
                    TValue v = TValue::List();
                    for (double p : g->Points) v.Items.push_back(TValue::Floating(p));
                    return v;
                })
        .Stored([](const TTestGauge* g) { return !g->Points.empty(); })
        .Build();
    return info;
}

// The frame creates and owns its two components, so they exist before a text is read. Their names
// let a text refer to them.
TTestFrame::TTestFrame(TComponent* owner) : TComponent(owner), Edit1(new TTestThing(this)), Edit2(new TTestThing(this)) {
    Edit1->SetName(L"Edit1");
    Edit2->SetName(L"Edit2");
    Edit1->SetAncestor(true);
    Edit2->SetAncestor(true);
}

const TClassInfo& TTestFrame::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TTestFrame, TComponent>(L"TTestFrame").Build();
    return info;
}

TTestDialog::TTestDialog(TComponent* owner)
    : TTestForm(owner), Ok(new TTestThing(this)), Cancel(new TTestThing(this)), Search(new TTestFrame(this)) {
    Ok->SetName(L"Ok");
    Cancel->SetName(L"Cancel");
    Search->SetName(L"Search");
    // The casts give the braced list one element type; the pointers are of different classes and
    // it could not be deduced otherwise.
    for (TComponent* c : {static_cast<TComponent*>(Ok), static_cast<TComponent*>(Cancel), static_cast<TComponent*>(Search)})
        c->SetAncestor(true);
    Search->SetInline(true);
}

const TClassInfo& TTestDialog::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TTestDialog, TTestForm>(L"TTestDialog").Build();
    return info;
}

// Goes one level deep: a new TTestDialog gives "Ok Cancel Search", without the Edit1 and Edit2
// that the frame owns.
String OwnedNames(const TComponent* c) {
    String names;
    for (int i = 0; i < c->ComponentCount(); ++i) names += (i ? L" " : L"") + c->Components(i)->Name();
    return names;
}

// The static's initialiser runs once, so later calls register nothing. TTestFont and TTestNode are
// left out because no object header names them; ReadNodes creates the nodes itself.
void RegisterTestClasses() {
    static const bool done = [] {
        RegisterClasses({&TTestThing::StaticClassInfo(), &TTestDerived::StaticClassInfo(),
                         &TTestForm::StaticClassInfo(), &TTestGauge::StaticClassInfo(),
                         &TTestFrame::StaticClassInfo(), &TTestDialog::StaticClassInfo()});
        return true;
    }();
    (void)done;
}

// Link = Thing2 stands before Thing2 exists, so it needs late resolution. Thing2 has no Shape or
// Key line, since both hold their defaults, while Data = {} and Nodes = <> are written although
// empty.
String SampleForm() {
    return L"object Form1: TTestForm\r\n"
           L"  Caption = 'Sample'\r\n"
           L"  Font.Name = 'Arial'\r\n"
           L"  Font.Size = 10\r\n"
           L"  Font.Color = clWhite\r\n"
           L"  Link = Thing2\r\n"
           L"  Nodes = <>\r\n"
           L"  OnCreate = ThingChange\r\n"
           L"  object Thing1: TTestThing\r\n"
           L"    Count = -12\r\n"
           L"    Flag = True\r\n"
           L"    Shape = shTriangle\r\n"
           L"    Options = [optSecond, optFourth]\r\n"
           L"    Caption = 'Two'#13#10'lines, ''quoted'' and '#252'ber'\r\n"
           L"    Key = 16497\r\n"
           L"    Color = clRed\r\n"
           L"    Font.Name = 'Courier'\r\n"
           L"    Font.Size = 8\r\n"
           L"    Font.Color = 12345\r\n"
           L"    Link = Thing2\r\n"
           L"    Data = {\r\n"
           L"      0001FF7F80}\r\n"
           L"    Nodes = <\r\n"
           L"      item\r\n"
           L"        Text = 'Root'\r\n"
           L"        StateIndex = 2\r\n"
           L"        Items = <\r\n"
           L"          item\r\n"
           L"            Text = 'Child'\r\n"
           L"          end>\r\n"
           L"      end>\r\n"
           L"    OnChange = ThingChange\r\n"
           L"    OnValue = ThingValue\r\n"
           L"  end\r\n"
           L"  object Thing2: TTestDerived\r\n"
           L"    Count = 0\r\n"
           L"    Flag = False\r\n"
           L"    Options = []\r\n"
           L"    Caption = ''\r\n"
           L"    Color = clBlack\r\n"
           L"    Font.Name = 'Tahoma'\r\n"
           L"    Font.Size = 8\r\n"
           L"    Font.Color = clBlack\r\n"
           L"    Data = {}\r\n"
           L"    Nodes = <>\r\n"
           L"    Hidden = 3\r\n"
           L"  end\r\n"
           L"end\r\n";
}

}  // namespace streamtest
