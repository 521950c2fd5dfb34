// Published tables of the graphics, image-list and tree units: fonts, bitmaps, image
// lists and tree nodes, colours and character sets by name. The classes have no table of
// their own; theirs are registered under their class names when the library loads, and
// ClassInfoOf finds them from there.
#include "host/ComCtrls.h"
#include "host/Graphics.h"
#include "host/ImgList.h"
#include "host/Streaming.h"

namespace host {

// ---- identifiers --------------------------------------------------------------------------

const TIdentMapping& ColorIdents() {
    // A function-local static is built on the first call, so the table builders below can take
    // this mapping during static initialisation, whatever order the units start in.
    static const TIdentMapping mapping{
        [](std::int64_t value, String& ident) {
            // The range test comes before the cast: 4294967296 gets no name here, instead of being
            // narrowed to a TColor that might have one.
            return value >= INT32_MIN && value <= INT32_MAX && ColorToIdent(static_cast<TColor>(value), ident);
        },
        [](const String& ident, std::int64_t& value) {
            // The colour lands in a local first, because the out parameter is 64 bits wide; value
            // stays untouched when the name is unknown.
            TColor c = 0;
            if (!IdentToColor(ident, c)) return false;
            value = c;
            return true;
        }};
    return mapping;
}

namespace {

// CharsetIdents scans this table in both directions, by Value and by Name, and the first match
// wins. A second row with an existing number would still be read by its name, but that name would
// never be given back for the number.
const struct {
    int Value;
    const Char* Name;
} kCharsets[] = {
    {ANSI_CHARSET, L"ANSI_CHARSET"},         {DEFAULT_CHARSET, L"DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, L"SYMBOL_CHARSET"},     {MAC_CHARSET, L"MAC_CHARSET"},
    {SHIFTJIS_CHARSET, L"SHIFTJIS_CHARSET"}, {HANGEUL_CHARSET, L"HANGEUL_CHARSET"},
    {JOHAB_CHARSET, L"JOHAB_CHARSET"},       {GB2312_CHARSET, L"GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, L"CHINESEBIG5_CHARSET"}, {GREEK_CHARSET, L"GREEK_CHARSET"},
    {TURKISH_CHARSET, L"TURKISH_CHARSET"},   {VIETNAMESE_CHARSET, L"VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, L"HEBREW_CHARSET"},     {ARABIC_CHARSET, L"ARABIC_CHARSET"},
    {BALTIC_CHARSET, L"BALTIC_CHARSET"},     {RUSSIAN_CHARSET, L"RUSSIAN_CHARSET"},
    {THAI_CHARSET, L"THAI_CHARSET"},         {EASTEUROPE_CHARSET, L"EASTEUROPE_CHARSET"},
    {OEM_CHARSET, L"OEM_CHARSET"},
};

}  // namespace

const TIdentMapping& CharsetIdents() {
    static const TIdentMapping mapping{
        [](std::int64_t value, String& ident) {
            for (const auto& c : kCharsets)
                if (c.Value == value) {
                    ident = c.Name;
                    return true;
                }
            // An unlisted number leaves ident as it was; the false result is the only sign that
            // there is no name.
            return false;
        },
        [](const String& ident, std::int64_t& value) {
            // SameText ignores case, so ansi_charset reads as ANSI_CHARSET.
            for (const auto& c : kCharsets)
                if (SameText(ident, c.Name)) {
                    value = c.Value;
                    return true;
                }
            return false;
        }};
    return mapping;
}

// ---- tree nodes -------------------------------------------------------------------------------

namespace {

// Appends one node per item under parent, or at the top level when parent is null. It recurses
// indirectly: reading an item's Items property calls back here with that node as the parent.
// Nothing is removed first; ReadTreeNodes and the Items reader of TTreeNode clear the old nodes
// themselves.
void ReadNodeList(TTreeNodes& nodes, TTreeNode* parent, const TValue& v, TReadContext& ctx) {
    if (v.Kind != TValue::vkCollection)
        ReadError(v, Format(L"invalid value %s for property 'Items'", {DescribeValue(v)}));
    for (const auto& item : v.Collection) {
        // The node is attached with an empty text before its properties are read, since its Items
        // reader needs an owner and a parent to add children to.
        TTreeNode* node = nodes.AddChild(parent, String());
        ctx.ReadProperties(node, item);  // children come through the node's own Items
    }
}

// Walks the siblings from first and writes each with its own properties, among them Items, which
// comes back here for the next level down. A null first gives an empty collection. The recursion
// stops at leaves, whose Items is not stored.
TValue WriteNodeList(const TTreeNode* first) {
    TValue v = MakeCollection();
    for (const TTreeNode* n = first; n; n = n->getNextSibling()) v.Collection.push_back(WriteProperties(n));
    return v;
}

// Keeps the tree from redrawing while its nodes are read, also when reading fails.
class TNodesUpdate {
public:
    explicit TNodesUpdate(TTreeNodes& nodes) : FNodes(nodes) { FNodes.BeginUpdate(); }
    ~TNodesUpdate() { FNodes.EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TNodesUpdate(const TNodesUpdate&) = delete;
    TNodesUpdate& operator=(const TNodesUpdate&) = delete;

private:
    TTreeNodes& FNodes;
};

const TEnumInfo kFontStyleNames{L"fsBold", L"fsItalic", L"fsUnderline", L"fsStrikeOut"};
const TEnumInfo kFontPitchNames{L"fpDefault", L"fpVariable", L"fpFixed"};

const TClassInfo& FontInfo() {
    static const TClassInfo info = TClassBuilder<TFont, TPersistent>(L"TFont")
        .Prop(L"Charset", &TFont::Charset, &TFont::SetCharset, CharsetIdents())
        .Prop(L"Color", &TFont::Color, &TFont::SetColor, ColorIdents())
        .Prop(L"Height", &TFont::Height, &TFont::SetHeight)
        .Prop(L"Name", &TFont::Name, &TFont::SetName)
        .Prop(L"Pitch", &TFont::Pitch, &TFont::SetPitch, kFontPitchNames).Default(fpDefault)
        .Prop(L"Size", &TFont::Size, &TFont::SetSize).Stored(false)  // Height carries it
        .Prop(L"Style", &TFont::Style, &TFont::SetStyle, kFontStyleNames)
        .Build();
    return info;
}

const TClassInfo& BitmapInfo() {
    // The pixels travel as one binary value named Data, in whatever form LoadFromStream and
    // SaveToStream agree on. The writer receives a const bitmap, hence the cast.
    static const TClassInfo info = TClassBuilder<TBitmap, TPersistent>(L"TBitmap")
        .Binary(L"Data", [](TBitmap* b, TStream& s) { b->LoadFromStream(&s); },
                [](const TBitmap* b, TStream& s) { const_cast<TBitmap*>(b)->SaveToStream(&s); })
        .Build();
    return info;
}

const TClassInfo& ImageListInfo() {
    static const TClassInfo info = TClassBuilder<TImageList, TComponent>(L"TImageList")
        .Prop(L"Height", &TImageList::Height, &TImageList::SetHeight).Default(16)
        .Prop(L"Width", &TImageList::Width, &TImageList::SetWidth).Default(16)
        .Event(L"OnChange", &TImageList::OnChange)
        .Build();
    return info;
}

const TClassInfo& TreeNodeInfo() {
    static const TClassInfo info = TClassBuilder<TTreeNode, TPersistent>(L"TTreeNode")
        .Prop(L"Text", &TTreeNode::Text, &TTreeNode::SetText)
        .Prop(L"ImageIndex", &TTreeNode::ImageIndex, &TTreeNode::SetImageIndex).Default(0)
        .Prop(L"SelectedIndex", &TTreeNode::SelectedIndex, &TTreeNode::SetSelectedIndex).Default(0)
        .Prop(L"StateIndex", &TTreeNode::StateIndex, &TTreeNode::SetStateIndex).Default(-1)
        .Custom(L"Items",
                [](TTreeNode* n, const TValue& v, TReadContext& ctx) {
                    // The list replaces the children instead of adding to them, so reading the
                    // same node twice does not double its subtree.
                    n->DeleteChildren();
                    ReadNodeList(*n->Owner(), n, v, ctx);
                },
                [](const TTreeNode* n) { return WriteNodeList(n->getFirstChild()); })
        .Stored([](const TTreeNode* n) { return n->Count() > 0; })
        // after Items: a node expands once its children are there
        .Prop(L"Expanded", &TTreeNode::Expanded, &TTreeNode::SetExpanded).Default(false)
        .Build();
    return info;
}

// Runs during static initialisation. Objects in one unit are initialised from top to bottom, so
// this must stay below kFontStyleNames and kFontPitchNames, which FontInfo uses when it is called
// here.
const bool kTablesRegistered = [] {
    RegisterClasses({&FontInfo(), &BitmapInfo(), &ImageListInfo(), &TreeNodeInfo()});
    return true;
}();

}  // namespace

void ReadTreeNodes(TTreeNodes& nodes, const TValue& value, TReadContext& ctx) {
    // Checked before Clear, although ReadNodeList checks again: a value of the wrong kind is
    // refused while the existing nodes are still in place.
    if (value.Kind != TValue::vkCollection)
        ReadError(value, Format(L"invalid value %s for property 'Items'", {DescribeValue(value)}));
    // Taken before Clear, so that removing the old nodes and adding the new ones fall into one
    // update.
    TNodesUpdate update(nodes);
    nodes.Clear();
    ReadNodeList(nodes, nullptr, value, ctx);
}

TValue WriteTreeNodes(const TTreeNodes& nodes) { return WriteNodeList(nodes.GetFirstNode()); }

}  // namespace host
