#pragma once
// Form streams: the readable text form of a root component (a form) and the components
// nested in it, written and read through the published-property tables of TypInfo.h.
//
//     object Form1: TForm1
//       Caption = 'Tree'#13#10'view'
//       Font.Name = 'Tahoma'
//       TreeOptions = [totShowLines, totEditing]
//       ButtonChecked.Data = {
//         424D3600...}
//       OnClick = Form1Click
//       object Tree1: TVarnelView
//         ...
//       end
//     end
//
// Reading is all or nothing: the text is parsed completely first, then components are
// created by class name (RegisterClass), named and nested, then properties are set while
// csLoading is in their state, then Loaded runs on every component read, root first. Any
// failure destroys the components the read created, puts the root's properties back as
// they were and raises EReadError (EFormReadError with line and column for bad input).
// Needs no window.

#include "host/TypInfo.h"

#include <vector>

namespace host {

// The stream-reading error for bad input: the message reads
// "Line 3, column 14: unknown property 'Colr'".
class HOST_API EFormReadError : public EReadError {
public:
    EFormReadError(int line, int column, const String& message);
    int Line() const noexcept { return FLine; }
    int Column() const noexcept { return FColumn; }

private:
    int FLine;
    int FColumn;
};

// Blocks nest at most this deep (objects, lists, collections together).
constexpr int MaxFormNesting = 64;

// One object block of a text form, as parsed or as the writer makes it.
struct TObjectText {
    String Name;        // empty for an unnamed component
    String ClassName;
    std::vector<TPropValue> Props;
    std::vector<TObjectText> Children;
    int Line = 0, Column = 0;            // the "object" keyword
    int NameLine = 0, NameColumn = 0;
    int ClassLine = 0, ClassColumn = 0;
};

// Parses a text form without touching any component; bad input raises EFormReadError.
HOST_API TObjectText ParseFormText(const String& text);
// The text of one object block, with CR LF line ends.
HOST_API String FormTextToString(const TObjectText& form);
// One value as the writer writes it, continuation lines indented by indent + 2.
HOST_API String ValueToText(const TValue& value, int indent = 0);

// Root, its stored properties and the components it nests (GetChildren), as a text form.
HOST_API TObjectText ComponentToObjectText(TComponent* root);
HOST_API String ComponentToText(TComponent* root);
HOST_API void WriteComponent(TStream& stream, TComponent* root);  // UTF-8

// Reads a text form into root (see above).
HOST_API void ReadComponentText(const String& text, TComponent* root);
HOST_API void ReadComponent(TStream& stream, TComponent* root);  // UTF-8, from the stream's position

// ---- entries for the graphics, image-list and tree units ---------------------------------
// Defined with the Windows units (StreamingGraphics.cpp). The tables of TFont (Charset,
// Color, Height, Name, Pitch, Style), TBitmap (Data: the BMP file as binary data),
// TImageList (Width, Height) and TTreeNode (Text, ImageIndex, SelectedIndex, StateIndex,
// Items, Expanded) are registered by class name when the library loads, so a control's
// table only names them: .Prop(L"Font", &TControl::Font, &TControl::SetFont).

class TTreeNodes;

// Colours by name where the platform names them (clRed, clBtnFace), else as numbers:
//     .Prop(L"Color", &TControl::Color, &TControl::SetColor, ColorIdents())
HOST_API const TIdentMapping& ColorIdents();
// Font character sets by their constant names (DEFAULT_CHARSET), else as numbers.
HOST_API const TIdentMapping& CharsetIdents();

// A tree's nodes as a collection, one item per node with its children under Items:
//     .Custom(L"Items", [](TCustomTreeView* t, const TValue& v, TReadContext& c) { ReadTreeNodes(*t->Items(), v, c); },
//                       [](const TCustomTreeView* t) { return WriteTreeNodes(*t->Items()); })
// Reading replaces every node the tree had.
HOST_API void ReadTreeNodes(TTreeNodes& nodes, const TValue& value, TReadContext& ctx);
HOST_API TValue WriteTreeNodes(const TTreeNodes& nodes);

}  // namespace host
