// Painting of one row in two columns, from left to right: the selection background, the
// lines-and-buttons cell, the state-glyph cell, the node image, the caption clipped to the
// outline column, the value in the value column, the grid edges and the column split.
#include "treeview/VarnelView.h"

#include "treeview/CanvasUtils.h"

#include <windows.h>

namespace varnel {

using host::TCanvas;
using host::TRect;

namespace {

constexpr UINT kTextFormat = DT_VCENTER | DT_END_ELLIPSIS;  // no DT_SINGLELINE: starts at the top

RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

// The column test of a cell: nothing is drawn with a negative outline width, or with a
// positive one that the cell's right edge passes. Width 0 draws always.
bool CellFits(int widthOutline, int cellRight) { return widthOutline == 0 || (widthOutline > 0 && cellRight <= widthOutline); }

// The value as masked: one "*" for every character (a surrogate pair is one character).
void Mask(String& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const bool trail = c >= 0xDC00 && c <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
        if (!trail) ++count;
    }
    text.assign(count, L'*');
}

}  // namespace

void TVarnelView::DrawItem(host::TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State,
                           bool& DefaultDraw) {
    if (!Node) return;
    DefaultDraw = false;
    TCanvas* canvas = Canvas();
    // The row's whole line: from the notification while the pipeline paints, else from
    // the native control.
    const TRect row = Node == FPaintNode ? TRect{FPaintRect.left, FPaintRect.top, FPaintRect.right, FPaintRect.bottom}
                                         : Node->DisplayRect(false);
    TRect R = row;
    // Lengths at the control's DPI (the properties hold them at 96 DPI).
    const int indent = IndentAtDpi();
    const int outline = WidthOutlineAtDpi();
    const int margin = ScaleValue(2);
    const bool selected = State.Contains(cdsSelected);

    // The lines-and-buttons cell at R: the node's connecting lines, its expand/collapse
    // glyph and the lines of the ancestors that have a following sibling.
    auto linesAndButtons = [&](const TRect& R) {
        const TRect G{R.Left, R.Top + 1, R.Left + (R.Bottom - R.Top), R.Bottom};
        if (!CellFits(outline, G.Right)) return;
        try {
            const bool lines = FTreeOptions.Contains(totShowLines);
            int X = indent / 2 + G.Left;
            const int Ymid = (G.Bottom - G.Top) / 2 + G.Top;
            if (lines) {
                // Each pixel becomes pen OR NOT screen. LineTo leaves the end point out,
                // so a node's column line and the next row's meet without overlapping
                // (an ancestor's line shares the rows' boundary pixel, which the second
                // stroke turns back).
                canvas->Pen()->SetColor(host::clGray);
                canvas->Pen()->SetMode(host::pmMergePenNot);
                canvas->MoveTo(X, Ymid);
                canvas->LineTo(G.Left + indent, Ymid);
                canvas->MoveTo(X, Ymid);
                canvas->LineTo(X, G.Top - 1);
                // Down to the next row when the next visible row is a sibling. The node
                // is visible, so its next visible node is its first child (a level
                // deeper), its next sibling, or the next sibling of an ancestor (a level
                // higher): the level equals its own exactly when it has a next sibling.
                // Asked of the node structure, without a message to the native control.
                if (Node->getNextSibling()) {
                    canvas->MoveTo(X, Ymid);
                    canvas->LineTo(X, G.Bottom + 1);
                }
            }
            if (FTreeOptions.Contains(totShowButtons)) {
                TBitmap* glyph = nullptr;
                if (Node->HasChildren())
                    // as the nodes know it: no message to the native control per row
                    glyph = GlyphAtDpi(Node->KnownExpanded() ? gExpanded : gCollapsed);
                else if (!FTreeOptions.Contains(totNopaintNoChilds))
                    glyph = GlyphAtDpi(gNonChild);
                if (glyph)
                    canvas->Draw((indent - glyph->Width()) / 2 + G.Left,
                                 (G.Bottom - G.Top - glyph->Height()) / 2 + G.Top, glyph);
            }
            // Not while the column-split line is being dragged: it is drawn inverted over
            // the rows and the ancestor lines would break it.
            if (lines && !FLineVisible) {
                for (TTreeNode* ancestor = Node->Parent(); ancestor; ancestor = ancestor->Parent()) {
                    X -= indent;
                    if (ancestor->getNextSibling()) {
                        canvas->MoveTo(X, G.Top - 1);
                        canvas->LineTo(X, G.Bottom + 1);
                    }
                }
            }
        } catch (...) {
            throw EVarnelError(L"Error Draw Item");
        }
    };

    // The state-glyph cell at R: the glyph of states 1 to 5 at the cell's left edge,
    // centred vertically.
    auto stateGlyph = [&](const TRect& R) {
        if (!CellFits(outline, R.Left + (R.Bottom - R.Top))) return;
        TBitmap* glyph = nullptr;
        switch (Node->StateIndex()) {
        case NodeState::Unchecked: glyph = GlyphAtDpi(gUnChecked); break;
        case NodeState::Checked: glyph = GlyphAtDpi(gChecked); break;
        case NodeState::Grayed: glyph = GlyphAtDpi(gGrayed); break;
        case NodeState::OptionSet: glyph = GlyphAtDpi(gOptioned); break;
        case NodeState::OptionClear: glyph = GlyphAtDpi(gUnOptioned); break;
        default: break;
        }
        if (glyph) canvas->Draw(R.Left, (R.Bottom - R.Top - glyph->Height()) / 2 + R.Top, glyph);
    };

    // 1-2: the background. A selected row is filled (twice); an unselected one keeps
    // the background of the cycle's start, and its texts are drawn transparently.
    if (selected) {
        canvas->Brush()->SetColor(FSelectedBackgroundColor);
        canvas->Brush()->SetStyle(host::bsSolid);
        // The inverse of the colour, or black or white where that would not read.
        canvas->Font()->SetColor(SelectedTextColor(FSelectedBackgroundColor));
        canvas->FillRect(R);
    } else {
        canvas->Brush()->SetColor(FBackgroundColor);
        canvas->Brush()->SetStyle(host::bsClear);
    }
    canvas->FillRect(R);

    // 3: the lines-and-buttons cell after the level indent.
    if (FTreeOptions.Contains(totShowLines) || FTreeOptions.Contains(totShowButtons)) {
        R.Left += Node->Level() * indent;
        linesAndButtons(R);
        R.Left += indent;
    }
    // 4: the state cell; states outside 1 to 5 reserve it empty.
    if (FTreeOptions.Contains(totShowLogic) && Node->StateIndex() != NodeState::None) {
        stateGlyph(R);
        R.Left += indent;
    }
    // 5: the node's image, top-aligned.
    if (FTreeOptions.Contains(totDrawImages) && Node->ImageIndex() != -1 && Images()) {
        DrawImagelistPic(Node->ImageIndex(), host::TPoint{R.Left, R.Top});
        R.Left += Images()->Width();
    }
    // 6: the caption, clipped to the outline column.
    {
        RECT rc = ToRECT(outline != 0 ? TRect{R.Left, R.Top, outline, R.Bottom} : R);
        host::TreeCaption::Scratch scratch;
        ::DrawTextW(canvas->Handle(), Node->TextChars(scratch), -1, &rc, kTextFormat);
    }
    // 7: the value from the application.
    {
        String value;
        bool PwdChar = false;
        int MaxLength = 0;  // what comes back is not used
        host::TComponentWatch watch(this);  // the application's handler may destroy the control
        GetEditText(Node, value, PwdChar, MaxLength);
        if (watch.Gone()) return;
        if (PwdChar) Mask(value);
        RECT rc{outline + margin, R.Top, R.Right - margin, R.Bottom};
        if (OnGetValueStyle) {
            const host::TFontStyles style = canvas->Font()->Style();
            host::TFontStyles valueStyle = style;
            OnGetValueStyle(Node, valueStyle);
            if (watch.Gone()) return;
            if (valueStyle != style) canvas->Font()->SetStyle(valueStyle);
            ::DrawTextW(canvas->Handle(), value.c_str(), static_cast<int>(value.size()), &rc, kTextFormat);
            if (valueStyle != style) canvas->Font()->SetStyle(style);
        } else {
            ::DrawTextW(canvas->Handle(), value.c_str(), static_cast<int>(value.size()), &rc, kTextFormat);
        }
    }
    // 8: the grid edges around the whole row.
    if (FTreeOptions.Contains(totDrawGrid)) {
        R = row;
        RECT rc = ToRECT(R);
        if (selected)
            ::DrawEdge(canvas->Handle(), &rc, BDR_SUNKENOUTER, BF_RECT);
        else
            ::DrawEdge(canvas->Handle(), &rc, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
    }
    // 9: the column split.
    DrawSplit(Sender, R);
    // The focus, while the control has it and no row is selected (a selected row shows
    // it with the selection colour): a focus rectangle just inside the row's edges.
    if (Node == FFocusCue) {
        RECT rc = ToRECT(row);
        ::InflateRect(&rc, -1, -1);
        ::DrawFocusRect(canvas->Handle(), &rc);
    }
}

// A white line at WidthOutline and a gray one left of it, from the top of the client
// area down to the row's bottom edge; drawn for every row, also with WidthOutline 0.
void TVarnelView::DrawSplit(host::TCustomTreeView*, const TRect& R) {
    TCanvas* canvas = Canvas();
    const int outline = WidthOutlineAtDpi();
    canvas->Pen()->SetMode(host::pmCopy);
    canvas->Pen()->SetStyle(host::psSolid);
    canvas->Pen()->SetColor(host::clWhite);
    canvas->MoveTo(outline, 0);
    canvas->LineTo(outline, R.Bottom);
    canvas->Pen()->SetColor(host::clGray);
    canvas->MoveTo(outline - 1, 0);
    canvas->LineTo(outline - 1, R.Bottom);
}

}  // namespace varnel
