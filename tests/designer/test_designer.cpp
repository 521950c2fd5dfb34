// The form designer used as a developer uses it: the palette, drops and gestures on the
// form, the inspector, form files, the history and the packages.

#include "DesignerFixture.h"

#include "inplace/VarnelEdit.h"
#include "inspector/PropertyInspector.h"
#include "treeview/VarnelView.h"

#include <commctrl.h>

#include <cstring>

namespace dtest {
namespace {

using namespace host;
using designer::THandleKind;

std::vector<std::string> ButtonClasses(designer::TComponentPalette* p) {
    std::vector<std::string> out;
    for (designer::TPaletteButton* b : p->Buttons()) out.push_back(vtest::Utf8(b->Class()->Name()));
    return out;
}

// The rectangle of a tree's item (its text only, or the whole row).
RECT ItemRect(HWND tree, HTREEITEM item, bool textOnly) {
    RECT r{};
    std::memcpy(&r, &item, sizeof item);  // the message reads the item from the rectangle
    ::SendMessageW(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r));
    return r;
}

// The button's picture area against the bitmap, pixel by pixel.
::testing::AssertionResult ShowsPicture(designer::TPaletteButton* button, TBitmap& picture) {
    const vtest::Capture shot = vtest::CaptureClient(button->Handle());
    gdi::MemoryDC dc;
    HBITMAP bitmap = picture.Handle();
    HGDIOBJ old = ::SelectObject(dc.Get(), bitmap);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const COLORREF want = ::GetPixel(dc.Get(), x, y);
            const int bx = x + designer::TPaletteButton::PictureOffset, by = y + designer::TPaletteButton::PictureOffset;
            if (shot.Pixel(bx, by) != want && wrong++ == 0)
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") " + vtest::ColorText(shot.Pixel(bx, by)) +
                        " instead of " + vtest::ColorText(want);
        }
    ::SelectObject(dc.Get(), old);
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ from the picture, first at " << first;
}

TEST_F(Designer, PaletteListsWhatThePackagesRegisteredWithTheirPictures) {
    designer::TComponentPalette* p = W->Palette();
    EXPECT_EQ(p->Pages(), (std::vector<String>{L"Standard", L"HALVORNE"}));
    ASSERT_TRUE(ClickPage(L"Standard"));
    EXPECT_EQ(ButtonClasses(p),
              (std::vector<std::string>{"TLabel", "TEdit", "TCheckBox", "TListBox", "TTreeView", "TPanel"}));
    // The host's classes bring no picture: each shows the drawn default of its class.
    for (designer::TPaletteButton* b : p->Buttons()) {
        TBitmap expected;
        designer::DrawDefaultPicture(expected, b->Class()->Name());
        EXPECT_TRUE(ShowsPicture(b, expected)) << vtest::Utf8(b->Class()->Name());
    }
    ASSERT_TRUE(ClickPage(L"HALVORNE"));
    EXPECT_EQ(ButtonClasses(p), (std::vector<std::string>{"TVarnelView"}));
    designer::TPaletteButton* view = p->FindButton(L"TVarnelView");
    ASSERT_NE(view, nullptr);
    // The package's own bitmap, as the package's module holds it.
    std::optional<TPaletteEntry> entry = FindPaletteEntry(L"TVarnelView");
    ASSERT_TRUE(entry && HasPalettePicture(*entry));
    TBitmap picture;
    LoadPalettePicture(*entry, picture);
    EXPECT_EQ(picture.Width(), 24);
    EXPECT_EQ(picture.Height(), 24);
    EXPECT_TRUE(ShowsPicture(view, picture));
    // The hint over a button names its class.
    vtest::MouseMove(view, 10, 10);
    ASSERT_NE(p->ToolTip(), nullptr);
    EXPECT_TRUE(p->ToolTip()->Visible());
    EXPECT_EQ(vtest::Utf8(p->ToolTip()->Text()), "TVarnelView");
    // A button pressed shows sunken and chooses its class; the arrow chooses none.
    vtest::Click(view, 8, 8);
    EXPECT_EQ(p->Chosen(), &varnel::TVarnelView::StaticClassInfo());
    EXPECT_EQ(D()->DropClass(), p->Chosen());
    vtest::Click(p->ArrowButton(), 8, 8);
    EXPECT_EQ(p->Chosen(), nullptr);
    EXPECT_EQ(D()->DropClass(), nullptr);
}

TEST_F(Designer, DropResizeSetPropertiesSaveOpenThenUndoToEmptyAndRedo) {
    const String empty = FormText();
    TControl* c = DropByDrag(L"HALVORNE", L"TVarnelView", 16, 16, 216, 136);
    ASSERT_NE(c, nullptr);
    auto* view = dynamic_cast<varnel::TVarnelView*>(c);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Name(), L"VarnelView1");
    EXPECT_EQ(view->BoundsRect(), (TRect{16, 16, 216, 136}));
    EXPECT_EQ(view->Parent(), Form());
    EXPECT_TRUE(view->ComponentState().Contains(csDesigning));
    EXPECT_EQ(W->Inspector()->Selection(), (std::vector<TPersistent*>{view}));

    // The bottom-right handle, dragged by (+41, +22): the corner snaps to the grid of 8.
    HWND handle = D()->GrabHandle(designer::hkBottomRight);
    ASSERT_NE(handle, nullptr);
    RECT hr;
    ::GetWindowRect(handle, &hr);
    ::MapWindowPoints(nullptr, Form()->Handle(), reinterpret_cast<POINT*>(&hr), 2);
    EXPECT_EQ((hr.left + hr.right) / 2, 216);
    EXPECT_EQ((hr.top + hr.bottom) / 2, 136);
    ::SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, vtest::PointLParam(3, 3));
    vtest::MouseMove(Form(), 216 + 20, 136 + 10, MK_LBUTTON);
    vtest::MouseMove(Form(), 216 + 41, 136 + 22, MK_LBUTTON);
    vtest::MouseUp(Form(), mbLeft, 216 + 41, 136 + 22);
    EXPECT_EQ(view->BoundsRect(), (TRect{16, 16, 256, 160}));

    // The inspector on the dropped control.
    const std::string options = Prop(view, L"TreeOptions");
    ASSERT_TRUE(EditRow(L"WidthOutline", L"150"));
    EXPECT_EQ(view->WidthOutline(), 150);
    EXPECT_EQ(W->Inspector()->Selection(), (std::vector<TPersistent*>{view}));
    ASSERT_TRUE(EditRow(L"PropText", L"Setting"));
    EXPECT_EQ(view->PropText(), L"Setting");
    TTreeNode* member = W->Inspector()->FindRow(L"TreeOptions.totShowLines");
    ASSERT_NE(member, nullptr);
    W->Inspector()->SetSelected(member);
    vtest::PumpMessages();
    const bool hadLines = view->TreeOptions().Contains(varnel::totShowLines);
    vtest::PressKey(VK_INSERT);
    EXPECT_EQ(view->TreeOptions().Contains(varnel::totShowLines), !hadLines);
    const String designed = FormText();
    const std::string changedOptions = Prop(view, L"TreeOptions");
    EXPECT_NE(changedOptions, options);

    // Save, close (a new form: nothing unsaved, so no question), open.
    const String file = TempFile(L"form.dfm");
    W->NextFile = file;
    Menu(designer::cmSaveAs);
    EXPECT_TRUE(W->Reports.empty()) << vtest::Utf8(W->Reports.empty() ? String() : W->Reports[0]);
    EXPECT_FALSE(W->Modified());
    Menu(designer::cmNew);
    EXPECT_EQ(W->Asked, 0);
    EXPECT_EQ(Form()->ComponentCount(), 0);
    Menu(designer::cmOpen);
    ASSERT_TRUE(W->Reports.empty()) << vtest::Utf8(W->Reports[0]);
    EXPECT_EQ(vtest::Utf8(FormText()), vtest::Utf8(designed));
    auto* back = dynamic_cast<varnel::TVarnelView*>(Form()->FindComponent(L"VarnelView1"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->BoundsRect(), (TRect{16, 16, 256, 160}));
    EXPECT_EQ(back->WidthOutline(), 150);
    EXPECT_EQ(back->PropText(), L"Setting");
    EXPECT_EQ(Prop(back, L"TreeOptions"), changedOptions);
    EXPECT_TRUE(back->ComponentState().Contains(csDesigning));

    // Undo, step by step, back to the empty form; redo all the way forward again. The
    // steps: the drop, the resize, three properties, the new form, the opened one.
    const String opened = FormText();
    std::vector<String> states;
    while (W->History().CanUndo() && states.size() < 50) {
        Menu(designer::cmUndo);
        states.push_back(FormText());
    }
    const int steps = static_cast<int>(states.size());
    ASSERT_EQ(steps, 7);
    EXPECT_EQ(vtest::Utf8(states[0]), vtest::Utf8(empty));     // before the open: the new form
    EXPECT_EQ(vtest::Utf8(states[1]), vtest::Utf8(designed));  // before the new form
    EXPECT_EQ(vtest::Utf8(states[6]), vtest::Utf8(empty));     // before the drop
    EXPECT_EQ(Form()->ComponentCount(), 0);
    // Each step undid one change: no two states in a row are the same.
    for (int i = 1; i < steps; ++i) EXPECT_NE(states[i], states[i - 1]) << i;
    for (int i = 0; i < steps; ++i) Menu(designer::cmRedo);
    EXPECT_EQ(vtest::Utf8(FormText()), vtest::Utf8(opened));
    EXPECT_FALSE(W->History().CanRedo());
    ::DeleteFileW(file.c_str());
}

TEST_F(Designer, DroppedControlsTakeNoInputAtDesignTime) {
    // A tree view with a collapsed parent row.
    TControl* tc = DropByDrag(L"Standard", L"TTreeView", 8, 8, 168, 128);
    auto* tree = dynamic_cast<TCustomTreeView*>(tc);
    ASSERT_NE(tree, nullptr);
    TTreeNode* parent = tree->Items()->AddChild(nullptr, L"Parent");
    tree->Items()->AddChild(parent, L"Child");
    vtest::MakeEveryItem(tree->Items());
    D()->ClearSelection();
    vtest::PumpMessages();
    const RECT row = ItemRect(tree->Handle(), parent->ItemId(), true);
    ASSERT_GT(row.bottom, row.top);
    const POINT button = vtest::TreeButtonOnRow(tree->Handle(), POINT{row.left + 2, (row.top + row.bottom) / 2});
    vtest::Click(tree, button.x, button.y);
    vtest::DoubleClick(tree, row.left + 4, (row.top + row.bottom) / 2);
    vtest::PressKey(VK_ADD, tree->Handle());
    vtest::PressKey(VK_F2, tree->Handle());
    EXPECT_FALSE(parent->Expanded());
    EXPECT_EQ(::SendMessageW(tree->Handle(), TVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{tree}));
    EXPECT_EQ(::GetFocus(), Form()->Handle());

    // A TVarnelView with a row whose value is editable: its editor never opens.
    auto* view = dynamic_cast<varnel::TVarnelView*>(DropByDrag(L"HALVORNE", L"TVarnelView", 184, 8, 384, 128));
    ASSERT_NE(view, nullptr);
    view->OnGetNodeData = [](TTreeNode*, String& data, bool&, int&) { data = L"value"; };
    TTreeNode* node = view->Items()->AddChild(nullptr, L"Row");
    view->Items()->AddChild(node, L"Inner");
    vtest::MakeEveryItem(view->Items());
    D()->ClearSelection();
    vtest::PumpMessages();
    const RECT vr = ItemRect(view->Handle(), node->ItemId(), false);
    ASSERT_GT(vr.bottom, vr.top);
    const int valueX = view->ClientWidth() - 20, rowY = (vr.top + vr.bottom) / 2;
    vtest::Click(view, valueX, rowY);
    vtest::DoubleClick(view, valueX, rowY);
    vtest::DoubleClick(view, 30, rowY);
    vtest::PressKey(VK_F2, view->Handle());
    vtest::PressKey(VK_RETURN, view->Handle());
    EXPECT_TRUE(view->InplaceEditor() == nullptr || !view->InplaceEditor()->Visible());
    EXPECT_FALSE(node->Expanded());
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{view}));
}

TEST_F(Designer, ClickShiftClickRubberBandNudgeAndDelete) {
    TControl* a = DropByDrag(L"Standard", L"TEdit", 16, 16, 112, 40);
    TControl* b = DropByDrag(L"Standard", L"TEdit", 16, 64, 112, 88);
    TControl* c = DropByDrag(L"Standard", L"TLabel", 160, 160, 240, 184);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->Name(), L"Edit1");
    EXPECT_EQ(b->Name(), L"Edit2");
    EXPECT_EQ(c->Name(), L"Label1");
    EXPECT_EQ(c->Caption(), L"Label1");

    auto* aw = dynamic_cast<TWinControl*>(a);
    auto* bw = dynamic_cast<TWinControl*>(b);
    vtest::Click(aw, 5, 5);
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{a}));
    vtest::Click(bw, 5, 5);
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{b}));
    vtest::MouseDown(aw, mbLeft, 5, 5, MK_SHIFT);
    vtest::MouseUp(aw, mbLeft, 5, 5, MK_SHIFT);
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{b, a}));
    EXPECT_EQ(W->Inspector()->Selection().size(), 2u);
    // A click on the form clears it; a band over the two edits selects both, not the label.
    vtest::Click(Form(), 300, 250);
    EXPECT_TRUE(D()->Selection().empty());
    EXPECT_EQ(W->Inspector()->Selection(), (std::vector<TPersistent*>{Form()}));
    Drag(Form(), 4, 4, 130, 100);
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{a, b}));

    // Keys on the form: a pixel, or the grid with Shift; a drag moves by the grid.
    struct Case {
        UINT Key;
        bool Shift;
        int DX, DY;
    } cases[] = {{VK_RIGHT, false, 1, 0}, {VK_DOWN, false, 0, 1}, {VK_LEFT, true, -8, 0}, {VK_UP, true, 0, -8}};
    for (const Case& k : cases) {
        const TRect before = a->BoundsRect(), beforeB = b->BoundsRect();
        {
            std::unique_ptr<vtest::KeyState> shift;
            if (k.Shift) shift = std::make_unique<vtest::KeyState>(std::initializer_list<UINT>{VK_SHIFT});
            vtest::PressKey(k.Key, Form()->Handle());
        }
        EXPECT_EQ(a->Left() - before.Left, k.DX) << k.Key;
        EXPECT_EQ(a->Top() - before.Top, k.DY) << k.Key;
        EXPECT_EQ(b->Left() - beforeB.Left, k.DX) << k.Key;
        EXPECT_EQ(b->Top() - beforeB.Top, k.DY) << k.Key;
    }
    // Now at (9, 9): a drag of (+30, +13) puts the first on the grid, the other beside it.
    Drag(aw, 5, 5, 35, 18);
    EXPECT_EQ(a->BoundsRect().Left, 40);
    EXPECT_EQ(a->BoundsRect().Top, 24);
    EXPECT_EQ(b->BoundsRect().Left, 40);
    EXPECT_EQ(b->BoundsRect().Top, 72);

    vtest::PressKey(VK_DELETE, Form()->Handle());
    EXPECT_EQ(Form()->FindComponent(L"Edit1"), nullptr);
    EXPECT_EQ(Form()->FindComponent(L"Edit2"), nullptr);
    EXPECT_EQ(Form()->FindComponent(L"Label1"), c);
    EXPECT_TRUE(D()->Selection().empty());
    // A freed name is the first one a new drop takes again.
    TControl* again = DropByDrag(L"Standard", L"TEdit", 16, 16, 112, 40);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Name(), L"Edit1");
    // Delete that reaches the selected control's own window removes it all the same.
    vtest::PressKey(VK_DELETE, dynamic_cast<TWinControl*>(again)->Handle());
    vtest::PumpMessages();
    EXPECT_EQ(Form()->FindComponent(L"Edit1"), nullptr);
    EXPECT_TRUE(D()->Selection().empty());
}

TEST_F(Designer, ADragIsOneStepOfTheHistoryWhateverRunsMeanwhile) {
    auto* edit = dynamic_cast<TWinControl*>(DropByDrag(L"Standard", L"TEdit", 16, 16, 112, 40));
    ASSERT_NE(edit, nullptr);
    const TRect start = edit->BoundsRect();
    const int steps = W->History().UndoCount();
    // The application checkpoints whenever its queue runs empty, in the middle of a drag too.
    vtest::MouseDown(edit, mbLeft, 5, 5);
    POINT p{5, 5};
    ::MapWindowPoints(edit->Handle(), Form()->Handle(), &p, 1);
    for (int i = 1; i <= 4; ++i) {
        vtest::MouseMove(Form(), p.x + 16 * i, p.y + 8 * i, MK_LBUTTON);
        W->Checkpoint();
    }
    vtest::MouseUp(Form(), mbLeft, p.x + 64, p.y + 32);
    W->Checkpoint();
    EXPECT_EQ(edit->BoundsRect(), (TRect{start.Left + 64, start.Top + 32, start.Right + 64, start.Bottom + 32}));
    EXPECT_EQ(W->History().UndoCount(), steps + 1);
    Menu(designer::cmUndo);
    auto* back = dynamic_cast<TControl*>(Form()->FindComponent(L"Edit1"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->BoundsRect(), start);
}

TEST_F(Designer, NamesAreUniqueAndContainersTakeTheirChildren) {
    TControl* v1 = DropByDrag(L"HALVORNE", L"TVarnelView", 8, 8, 108, 68);
    TControl* v2 = DropByDrag(L"HALVORNE", L"TVarnelView", 8, 80, 108, 140);
    ASSERT_TRUE(v1 && v2);
    EXPECT_EQ(v1->Name(), L"VarnelView1");
    EXPECT_EQ(v2->Name(), L"VarnelView2");
    // A click without dragging drops the class's own size at the grid point.
    ASSERT_TRUE(ChooseClass(L"Standard", L"TPanel"));
    vtest::Click(Form(), 163, 13);
    ASSERT_EQ(D()->Selection().size(), 1u);
    auto* panel = dynamic_cast<TWinControl*>(D()->Selection()[0]);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Name(), L"Panel1");
    EXPECT_EQ(panel->BoundsRect(), (TRect{160, 16, 160 + 185, 16 + 41}));
    panel->SetBounds(160, 16, 240, 160);
    // Dropped inside the panel: the panel is its parent, its place is in the panel.
    ASSERT_TRUE(ChooseClass(L"Standard", L"TCheckBox"));
    Drag(panel, 16, 16, 112, 40);
    ASSERT_EQ(D()->Selection().size(), 1u);
    TControl* check = D()->Selection()[0];
    EXPECT_EQ(check->Parent(), panel);
    EXPECT_EQ(check->BoundsRect(), (TRect{16, 16, 112, 40}));
    EXPECT_NE(FormText().find(L"    object CheckBox1: TCheckBox"), String::npos) << vtest::Utf8(FormText());
    // The tree above the inspector shows the nesting.
    TTreeNode* root = W->ComponentTree()->Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Text(), L"Form1: TForm");
    std::vector<std::string> rows;
    for (TTreeNode* n = root; n; n = n->GetNext()) rows.push_back(std::string(n->Level() * 2, ' ') + vtest::Utf8(n->Text()));
    EXPECT_EQ(rows, (std::vector<std::string>{"Form1: TForm", "  VarnelView1: TVarnelView", "  VarnelView2: TVarnelView",
                                              "  Panel1: TPanel", "    CheckBox1: TCheckBox"}));
    // A click on a row of the tree selects its component.
    W->ComponentTree()->SetSelected(root->GetNext());
    vtest::PumpMessages();
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{v1}));
    // Escape selects the parent, then nothing.
    D()->SetSelection({check});
    vtest::PressKey(VK_ESCAPE, Form()->Handle());
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{panel}));
    vtest::PressKey(VK_ESCAPE, Form()->Handle());
    EXPECT_TRUE(D()->Selection().empty());
    // Deleting the panel takes its child along, and Ctrl+Z brings both back.
    D()->SetSelection({panel});
    vtest::PressKey(VK_DELETE, Form()->Handle());
    EXPECT_EQ(Form()->FindComponent(L"CheckBox1"), nullptr);
    {
        vtest::KeyState ctrl({VK_CONTROL});
        vtest::PressKey('Z', Form()->Handle());
    }
    auto* panelBack = dynamic_cast<TWinControl*>(Form()->FindComponent(L"Panel1"));
    ASSERT_NE(panelBack, nullptr);
    auto* checkBack = dynamic_cast<TControl*>(Form()->FindComponent(L"CheckBox1"));
    ASSERT_NE(checkBack, nullptr);
    EXPECT_EQ(checkBack->Parent(), panelBack);
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{panelBack}));
}

TEST_F(Designer, EveryControlKindIsWrittenAndReadBackIdentically) {
    struct Kind {
        const wchar_t* Page;
        const wchar_t* Class;
    } kinds[] = {{L"Standard", L"TLabel"},    {L"Standard", L"TEdit"},     {L"Standard", L"TCheckBox"},
                 {L"Standard", L"TListBox"},  {L"Standard", L"TTreeView"}, {L"Standard", L"TPanel"},
                 {L"HALVORNE", L"TVarnelView"}};
    int y = 8;
    for (const Kind& k : kinds) {
        EXPECT_NE(DropByDrag(k.Page, k.Class, 8, y, 200, y + 32), nullptr) << vtest::Utf8(k.Class);
        y += 40;
    }
    ASSERT_TRUE(EditRow(L"BackgroundColor", L"clYellow"));
    const String written = FormText();
    const String file = TempFile(L"kinds.dfm");
    ASSERT_TRUE(W->SaveFormAs(file));
    ASSERT_TRUE(W->NewForm());
    ASSERT_TRUE(W->OpenForm(file));
    EXPECT_EQ(vtest::Utf8(FormText()), vtest::Utf8(written));
    EXPECT_EQ(Form()->ComponentCount(), 7);
    for (const Kind& k : kinds) {
        bool found = false;
        for (int i = 0; i < Form()->ComponentCount(); ++i) found |= Form()->Components(i)->ClassName() == k.Class;
        EXPECT_TRUE(found) << vtest::Utf8(k.Class);
    }
    ::DeleteFileW(file.c_str());
}

TEST_F(Designer, AFormThatFailsToReadSaysWhereAndLeavesTheFormAsItWas) {
    ASSERT_NE(DropByDrag(L"HALVORNE", L"TVarnelView", 8, 8, 208, 128), nullptr);
    const String before = FormText();
    const int undo = W->History().UndoCount();
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Says;
    } cases[] = {
        {"syntax", "object Form1: TForm\r\n  Caption = 'x\r\nend\r\n", "Line 2"},
        {"unknown class", "object Form1: TForm\r\n  object Thing1: TNoSuchThing\r\n  end\r\nend\r\n", "TNoSuchThing"},
        {"unknown property",
         "object Form1: TForm\r\n  object VarnelView1: TVarnelView\r\n    Colr = 5\r\n  end\r\nend\r\n", "Colr"},
        {"bad value",
         "object Form1: TForm\r\n  object VarnelView1: TVarnelView\r\n    WidthOutline = 'wide'\r\n  end\r\nend\r\n",
         "WidthOutline"},
        {"binary", std::string("TPF0\x05TForm\x05" "Form1\0\0", 19), "binary"},
        {"cut off", "object Form1: TForm\r\n  object VarnelView1: TVarnelView\r\n", "Line"},
    };
    for (const Case& k : cases) {
        const String file = TempFile(L"damaged.dfm");
        WriteBytes(file, k.Bytes);
        W->Reports.clear();
        EXPECT_FALSE(W->OpenForm(file)) << k.Name;
        EXPECT_EQ(vtest::Utf8(FormText()), vtest::Utf8(before)) << k.Name;
        ASSERT_EQ(W->Reports.size(), 1u) << k.Name;
        EXPECT_NE(vtest::Utf8(W->Reports[0]).find(k.Says), std::string::npos) << k.Name << ": " << vtest::Utf8(W->Reports[0]);
        EXPECT_EQ(W->History().UndoCount(), undo) << k.Name;
        ::DeleteFileW(file.c_str());
    }
    // The form still works as before: a control of it can be selected and moved.
    auto* view = dynamic_cast<TWinControl*>(Form()->FindComponent(L"VarnelView1"));
    ASSERT_NE(view, nullptr);
    vtest::Click(view, 10, 10);
    EXPECT_EQ(D()->Selection(), (std::vector<TControl*>{view}));
}

TEST_F(Designer, AnsiAndUtf8FormsOpen) {
    struct Case {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"ANSI", "object Form1: TForm\r\n  Caption = 'Gr\xFC\xDF" "e'\r\nend\r\n"},
        {"UTF-8", "object Form1: TForm\r\n  Caption = 'Gr\xC3\xBC\xC3\x9F" "e'\r\nend\r\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFobject Form1: TForm\r\n  Caption = 'Gr\xC3\xBC\xC3\x9F" "e'\r\nend\r\n"},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(W->NewForm());
        const String file = TempFile(L"text.dfm");
        WriteBytes(file, k.Bytes);
        EXPECT_TRUE(W->OpenForm(file)) << k.Name << ": " << (W->Reports.empty() ? "" : vtest::Utf8(W->Reports.back()));
        EXPECT_EQ(Form()->Caption(), L"Gr\u00FC\u00DFe") << k.Name;
        ::DeleteFileW(file.c_str());
    }
}

TEST_F(Designer, ClosingWithUnsavedChangesAsks) {
    struct Case {
        const char* Name;
        bool Change;
        int Answer;
        bool FileChosen;
        bool MayClose;
        bool Saved;
    } cases[] = {
        {"unchanged", false, IDCANCEL, true, true, false},
        {"cancel", true, IDCANCEL, true, false, false},
        {"no", true, IDNO, true, true, false},
        {"yes", true, IDYES, true, true, true},
        {"yes, then the file dialog cancelled", true, IDYES, false, false, false},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(W->NewForm());
        // A new untitled form: "yes" asks for the file name.
        const String file = TempFile(L"closing.dfm");
        ::DeleteFileW(file.c_str());
        if (k.Change) {
            ASSERT_NE(DropByDrag(L"Standard", L"TLabel", 8, 8, 80, 24), nullptr) << k.Name;
        }
        W->Asked = 0;
        W->SaveAnswer = k.Answer;
        W->FileChosen = k.FileChosen;
        W->NextFile = file;
        EXPECT_EQ(W->CanCloseForm(), k.MayClose) << k.Name;
        EXPECT_EQ(W->Asked, k.Change ? 1 : 0) << k.Name;
        EXPECT_EQ(::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES, k.Saved) << k.Name;
        EXPECT_EQ(W->Modified(), k.Change && !k.Saved) << k.Name;
        W->SaveAnswer = IDNO;
        W->FileChosen = true;
        ::DeleteFileW(file.c_str());
    }
    // Closing the window asks the same question.
    ASSERT_NE(DropByDrag(L"Standard", L"TLabel", 8, 8, 80, 24), nullptr);
    W->Asked = 0;
    W->SaveAnswer = IDCANCEL;
    EXPECT_FALSE(W->CloseQuery());
    EXPECT_EQ(W->Asked, 1);
}

TEST_F(Designer, UnloadingAPackageWhoseComponentsAreOnTheFormIsRefused) {
    ASSERT_NE(DropByDrag(L"HALVORNE", L"TVarnelView", 8, 8, 208, 128), nullptr);
    HMODULE package = nullptr;
    for (const TPackageInfo& p : LoadedPackages())
        if (p.FileName == designer::DefaultPackageName()) package = p.Handle;
    ASSERT_NE(package, nullptr);
    const String before = FormText();
    EXPECT_FALSE(W->UnloadPackage(package));
    ASSERT_EQ(W->Reports.size(), 1u);
    EXPECT_NE(vtest::Utf8(W->Reports[0]).find("VarnelView1 (TVarnelView)"), std::string::npos) << vtest::Utf8(W->Reports[0]);
    EXPECT_EQ(FormText(), before);
    EXPECT_NE(FindClass(L"TVarnelView"), nullptr);
    EXPECT_EQ(W->Palette()->Pages(), (std::vector<String>{L"Standard", L"HALVORNE"}));

    // Without them it goes: its page leaves the palette, its class the reader's registry.
    vtest::PressKey(VK_DELETE, Form()->Handle());
    ASSERT_EQ(Form()->ComponentCount(), 0);
    EXPECT_TRUE(W->UnloadPackage(package));
    EXPECT_EQ(W->Palette()->Pages(), (std::vector<String>{L"Standard"}));
    EXPECT_EQ(FindClass(L"TVarnelView"), nullptr);
    // No undo can bring back a component of a class that went.
    EXPECT_FALSE(W->History().CanUndo());
    // And it comes back.
    EXPECT_TRUE(W->InstallPackage(designer::DefaultPackageName()));
    EXPECT_EQ(W->Palette()->Pages(), (std::vector<String>{L"Standard", L"HALVORNE"}));
    EXPECT_NE(DropByDrag(L"HALVORNE", L"TVarnelView", 8, 8, 208, 128), nullptr);
}

TEST_F(Designer, APackageInstalledLaterAddsItsPageAndLeavesWithIt) {
    // The test package registers TTestWidget on "TESTS" with a picture of its own.
    ASSERT_TRUE(W->InstallPackage(L"TestPackage.dll")) << (W->Reports.empty() ? "" : vtest::Utf8(W->Reports[0]));
    EXPECT_EQ(W->Palette()->Pages(), (std::vector<String>{L"Standard", L"HALVORNE", L"TESTS"}));
    ASSERT_TRUE(ClickPage(L"TESTS"));
    EXPECT_EQ(ButtonClasses(W->Palette()), (std::vector<std::string>{"TTestWidget"}));
    std::optional<TPaletteEntry> entry = FindPaletteEntry(L"TTestWidget");
    ASSERT_TRUE(entry && HasPalettePicture(*entry));
    TBitmap picture;
    LoadPalettePicture(*entry, picture);
    EXPECT_TRUE(ShowsPicture(W->Palette()->FindButton(L"TTestWidget"), picture));
    // It is no control: a drop says so and leaves the form as it was.
    const String before = FormText();
    ASSERT_TRUE(ChooseClass(L"TESTS", L"TTestWidget"));
    std::vector<std::string> errors;
    Application->OnException = [&errors](TObject*, const Exception& e) { errors.push_back(e.what()); };
    vtest::Click(Form(), 40, 40);
    Application->OnException = nullptr;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("TTestWidget is no control"), std::string::npos) << errors[0];
    EXPECT_EQ(FormText(), before);
    EXPECT_EQ(Form()->ComponentCount(), 0);
    // The Component menu lists it; unloading it through the menu takes its page away.
    const std::vector<TPackageInfo> packages = LoadedPackages();
    int index = -1;
    for (size_t i = 0; i < packages.size(); ++i)
        if (packages[i].FileName == L"TestPackage.dll") index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    Menu(designer::cmUnloadFirst + index);
    EXPECT_TRUE(W->Reports.empty()) << vtest::Utf8(W->Reports[0]);
    EXPECT_EQ(W->Palette()->Pages(), (std::vector<String>{L"Standard", L"HALVORNE"}));
    EXPECT_EQ(FindClass(L"TTestWidget"), nullptr);
    // A file that is no package is refused with the loader's message.
    EXPECT_FALSE(W->InstallPackage(L"TestNoRegister.dll"));
    ASSERT_EQ(W->Reports.size(), 1u);
    EXPECT_NE(vtest::Utf8(W->Reports[0]).find("no package"), std::string::npos) << vtest::Utf8(W->Reports[0]);
}

TEST(DesignerStart, PackagesComeFromTheCommandLineElseTheSettings) {
    struct Case {
        const char* Name;
        const wchar_t* Text;
        std::vector<String> Packages;
    } cases[] = {
        {"one", L"package=Varnelpack.dll\r\n", {L"Varnelpack.dll"}},
        {"several, spaced, any case", L"; packages\n  Package = a.dll \nPACKAGE=b.dll\n", {L"a.dll", L"b.dll"}},
        {"comments and other keys", L"# none\ngrid=8\n;package=c.dll\n", {}},
        {"empty value", L"package=\r\npackage=d.dll", {L"d.dll"}},
    };
    for (const Case& k : cases) EXPECT_EQ(designer::PackagesOfSettings(k.Text), k.Packages) << k.Name;

    const designer::TStartOptions o =
        designer::ParseStartOptions({L"--package", L"x.dll", L"form.dfm", L"--package", L"y.dll", L"--picture", L"p.png"});
    EXPECT_EQ(o.Packages, (std::vector<String>{L"x.dll", L"y.dll"}));
    EXPECT_EQ(o.OpenFile, L"form.dfm");
    EXPECT_EQ(o.Picture, L"p.png");
    EXPECT_EQ(designer::PackagesToLoad(o), o.Packages);
    // Without --package and without a settings file: the package built with the designer.
    designer::TStartOptions none;
    none.SettingsFile = L"C:\\no\\such\\designer.ini";
    EXPECT_EQ(designer::PackagesToLoad(none), (std::vector<String>{designer::DefaultPackageName()}));
}

}  // namespace
}  // namespace dtest
