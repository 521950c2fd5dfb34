#pragma once
// Form streams: the readable text form of a root component (a form) and the components
// nested in it, written and read through the published-property tables of TypInfo.h.
//
//     inherited Form1: TForm1
//       Caption = 'Tree'#13#10'view'
//       Font.Name = 'Tahoma'
//       TreeOptions = [totShowLines, totEditing]
//       ButtonChecked.Data = {
//         424D3600...}
//       Ratio = -1.25E-3
//       Database = Data1.Database1
//       OnClick = Form1Click
//       object Tree1: TVarnelView [0]
//         ...
//       end
//       inherited Ok: TButton
//         Caption = 'Done'
//       end
//       inline Filter1: TFilterFrame
//         inherited Edit1: TEdit
//           Text = ''
//         end
//       end
//     end
//
// An "object" block creates a component of its class (RegisterClass), owned by the root
// and nested in the enclosing block's component; an "inherited" block sets properties of
// the component of that name that the root (inside an "inline" block: the frame) already
// owns; an "inline" block creates a frame, whose "inherited" blocks reach the frame's own
// components. "[n]" after the class places the component at n among its siblings. A
// dotted reference resolves through the components and frames of the root or through a
// root read before; one into a root not read yet waits for it (FindReadRoot).
//
// Reading is all or nothing: the text is parsed completely first, then components are
// created or found, named, nested and ordered, then properties are set while csLoading is
// in their state, then Loaded runs on every component read, root first. Any failure
// destroys the components the read created, puts the properties, order and nesting of the
// root and of every component it owned back as they were and raises EReadError
// (EFormReadError with line and column for bad input). Needs no window.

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

// One block of a text form, as parsed or as the writer makes it.
struct TObjectText {
    enum TBlockKind : unsigned char { bkObject, bkInherited, bkInline };

    TBlockKind Kind = bkObject;
    String Name;        // empty for an unnamed component
    String ClassName;
    int Order = -1;     // the order index "[n]"; -1 when none
    std::vector<TPropValue> Props;
    std::vector<TObjectText> Children;
    int Line = 0, Column = 0;            // the keyword
    int NameLine = 0, NameColumn = 0;
    int ClassLine = 0, ClassColumn = 0;
    int OrderLine = 0, OrderColumn = 0;
};

// Parses a text form without touching any component; bad input raises EFormReadError.
// A byte-order mark before the first block is skipped. A text that begins with the
// signature of a binary form raises EReadError saying so.
HOST_API TObjectText ParseFormText(const String& text);
// The text of a form file's bytes. With a UTF-8 byte-order mark the text is UTF-8 (the mark
// is dropped); without one, the whole text is UTF-8 when it decodes as valid UTF-8, else it
// is the classic designers' 8-bit text in the ANSI code page (AnsiCodePage: 1252 where the
// system has none), read byte for byte. A binary form ("TPF0", alone or inside a 16- or
// 32-bit resource file) raises EReadError saying that it is one and that text forms are read.
HOST_API String FormFileText(const std::string& bytes);
// The text of one object block, with CR LF line ends.
HOST_API String FormTextToString(const TObjectText& form);
// One value as the writer writes it, continuation lines indented by indent + 2.
HOST_API String ValueToText(const TValue& value, int indent = 0);

// Root, its stored properties and the components it nests (GetChildren), as a text form.
// A component marked csAncestor, and inside a frame (csInline, an "inline" block) the
// frame's own components, are written as "inherited" blocks with all their stored
// properties; references are written relative to root (ReferenceName).
HOST_API TObjectText ComponentToObjectText(TComponent* root);
HOST_API String ComponentToText(TComponent* root);
HOST_API void WriteComponent(TStream& stream, TComponent* root);  // UTF-8

// Reads a text form into root (see above).
HOST_API void ReadComponentText(const String& text, TComponent* root);
// Reads the rest of the stream, from its position, as a form file (FormFileText).
HOST_API void ReadComponent(TStream& stream, TComponent* root);

// A root read before by name: a form or module read (not from inside another read) that
// is still alive, the one read last when several have the name; nullptr when none.
// References into a root of that name that waited for it are set when it is read.
HOST_API TComponent* FindReadRoot(const String& name);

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
