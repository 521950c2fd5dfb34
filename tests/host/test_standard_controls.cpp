// The host's published standard controls (label, edit, check box, list box, tree view,
// panel): each property set as text streams with its form and reads back the same, the
// classes are known to the reader by name, and what they do on their windows: the check
// box's click and state, the label's size and background, the panel's bevels.
#include "host/ComCtrls.h"
#include "host/ExtCtrls.h"
#include "host/Forms.h"
#include "host/StdCtrls.h"
#include "host/Streaming.h"

#include <gtest/gtest.h>

#include "Support.h"

#include <string>
#include <vector>

using namespace host;

namespace {

// A form whose handlers the streamed events bind to by name.
class TStdForm : public TForm {
public:
    using TForm::TForm;
    String ClassName() const override { return L"TStdForm"; }
    static const TClassInfo& StaticClassInfo() {
        // The names given here are what a streamed line such as OnClick = Clicked is looked up by,
        // so they must match the handler names used in kClasses.
        static const TClassInfo info = TClassBuilder<TStdForm, TForm>(L"TStdForm")
            .Method(L"Changed", &TStdForm::Changed)
            .Method(L"Clicked", &TStdForm::Clicked)
            .Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
    void Changed(TObject*) { ++Changes; }
    void Clicked(TObject*) { ++Clicks; }
    // Both counters have to be zero after a read: setting Checked or Text from a stream must not
    // raise the events bound in the same stream.
    int Changes = 0;
    int Clicks = 0;
};

// Text is used in both directions: SetText receives it and GetText must return it letter for
// letter, so it has to be written in the standard form, as in True or [akLeft, akBottom].
struct PropText {
    const wchar_t* Name;
    const wchar_t* Text;
};

// The properties are set in the order listed, on one control. The entry (TFont) is a marker: it is
// not passed to SetText, and the test changes the font through the Font object instead.
struct ClassCase {
    const wchar_t* Class;
    std::vector<PropText> Props;
};

// Every property a form sets on these classes in the designer, and their own ones.
const ClassCase kClasses[] = {
    {L"TLabel",
     {{L"Caption", L"Name:"}, {L"Alignment", L"taRightJustify"}, {L"AutoSize", L"False"}, {L"Transparent", L"True"},
      {L"Color", L"clYellow"}, {L"Font", L"(TFont)"}, {L"Enabled", L"False"}, {L"Anchors", L"[akLeft, akBottom]"},
      {L"ShowHint", L"True"}, {L"Visible", L"False"}, {L"OnClick", L"Clicked"}}},
    {L"TEdit",
     {{L"Text", L"typed"}, {L"MaxLength", L"12"}, {L"ReadOnly", L"True"}, {L"CharCase", L"ecUpperCase"},
      {L"BorderStyle", L"bsNone"}, {L"HideSelection", L"False"}, {L"Color", L"clAqua"},
      {L"TabStop", L"False"}, {L"OnChange", L"Changed"}, {L"OnEnter", L"Clicked"}, {L"OnExit", L"Clicked"}}},
    {L"TCheckBox",
     {{L"Caption", L"Remember"}, {L"Checked", L"True"}, {L"AllowGrayed", L"True"}, {L"Color", L"clLime"},
      {L"TabStop", L"False"}, {L"Enabled", L"False"}, {L"OnClick", L"Clicked"}}},
    {L"TListBox",
     {{L"Columns", L"2"}, {L"Sorted", L"True"}, {L"MultiSelect", L"True"}, {L"BorderStyle", L"bsNone"},
      {L"Style", L"lbOwnerDrawFixed"}, {L"ItemHeight", L"20"}, {L"IntegralHeight", L"True"}, {L"TabWidth", L"8"},
      {L"TabStop", L"False"}, {L"OnClick", L"Clicked"}}},
    {L"TTreeView",
     {{L"AutoExpand", L"True"}, {L"BorderStyle", L"bsNone"}, {L"HideSelection", L"False"}, {L"Indent", L"25"},
      {L"ReadOnly", L"True"}, {L"RowSelect", L"True"}, {L"ShowButtons", L"False"}, {L"ShowLines", L"False"},
      {L"ShowRoot", L"False"}, {L"SortType", L"stText"}, {L"ToolTips", L"False"}, {L"TabStop", L"False"},
      {L"OnClick", L"Clicked"}}},
    {L"TPanel",
     {{L"Caption", L"Options"}, {L"BevelOuter", L"bvLowered"}, {L"BevelInner", L"bvRaised"}, {L"BevelWidth", L"3"},
      {L"Alignment", L"taLeftJustify"}, {L"Color", L"clTeal"}, {L"OnClick", L"Clicked"}, {L"OnResize", L"Clicked"}}},
};

// Returns null for a class name the registry doesn't know and for a class that is no control; the
// caller asserts on it. The form owns what is created, so the control is not deleted here.
TControl* Make(const wchar_t* className, TForm* form) {
    const TClassInfo* info = FindClass(className);
    if (!info) return nullptr;
    auto* control = dynamic_cast<TControl*>(info->Create(form));
    if (!control) return nullptr;
    // Drops the leading T and adds a 1, so TLabel becomes Label1. The name is needed to find the
    // control again in the form that is read back.
    control->SetName(String(className).substr(1) + L"1");
    control->SetParent(form);
    return control;
}

::testing::AssertionResult PropertiesEqual(const TControl* read, const TControl* written, const ClassCase& c) {
    for (const PropText& p : c.Props) {
        // The entry found in the read control's class is used on both objects, so they must be of
        // the same class; the caller compares the class names first. Font reads as (TFont) on both
        // sides whatever its settings, which is why the caller compares the font name separately.
        const TPropInfo* info = ClassInfoOf(read)->FindProperty(p.Name);
        if (!info) return ::testing::AssertionFailure() << vtest::Utf8(p.Name) << " is missing after the read";
        if (info->GetText(read) != info->GetText(written))
            return ::testing::AssertionFailure() << vtest::Utf8(p.Name) << ": read back "
                                                 << vtest::Utf8(info->GetText(read)) << ", written "
                                                 << vtest::Utf8(info->GetText(written));
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(StandardControls, EveryPublishedPropertyStreamsAndReadsBack) {
    RegisterClass(TStdForm::StaticClassInfo());
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(vtest::Utf8(c.Class));
        // A new form for each class, so the text holds a single control and the search for
        // property lines can't hit those of another.
        TStdForm form(nullptr);
        form.SetName(L"Form1");
        TControl* control = Make(c.Class, &form);
        ASSERT_NE(control, nullptr) << "not known to the reader";
        EXPECT_EQ(control->ClassName(), c.Class);
        const TClassInfo* info = ClassInfoOf(control);
        for (const PropText& p : c.Props) {
            const TPropInfo* prop = info->FindProperty(p.Name);
            ASSERT_NE(prop, nullptr) << vtest::Utf8(p.Name);
            EXPECT_TRUE(prop->Published()) << vtest::Utf8(p.Name);
            // The font can't be set as text. Changing its name and size still gives the stream
            // something to carry, which the comparison of the whole text checks later.
            if (String(p.Text) == L"(TFont)") {
                control->Font()->SetName(L"Courier New");
                control->Font()->SetSize(13);
                continue;
            }
            ASSERT_NO_THROW(prop->SetText(control, p.Text)) << vtest::Utf8(p.Name);
            EXPECT_EQ(prop->GetText(control), p.Text) << vtest::Utf8(p.Name);
        }
        const String text = ComponentToText(&form);
        for (const PropText& p : c.Props)
            if (String(p.Text) != L"(TFont)") {
                // Four spaces are the indentation of a control's properties inside the form, where
                // the form's own have two, so a Caption or Color of the form doesn't match. Font
                // is left out because it is written as dotted lines such as Font.Name.
                EXPECT_NE(text.find(String(L"    ") + p.Name + L" = "), String::npos)
                    << vtest::Utf8(p.Name) << " is not written:\n"
                    << vtest::Utf8(text);
            }

        TStdForm back(nullptr);
        ASSERT_NO_THROW(ReadComponentText(text, &back)) << vtest::Utf8(text);
        auto* read = dynamic_cast<TControl*>(back.FindComponent(control->Name()));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ClassName(), c.Class);
        EXPECT_TRUE(PropertiesEqual(read, control, c));
        EXPECT_EQ(read->Font()->Name(), control->Font()->Name());
        // Comparing the whole text also covers what the table doesn't list, such as the bounds and
        // the parts of the font.
        EXPECT_EQ(ComponentToText(&back), text);
        // Reading runs no handler.
        EXPECT_EQ(back.Changes + back.Clicks, 0);
    }
}

TEST(StandardControls, ACheckBoxWritesCheckedOrGrayedAndTheLabelAndPanelTheirClassicDefaults) {
    TForm form(nullptr);
    auto* check = new TCheckBox(&form);
    auto* label = new TLabel(&form);
    auto* panel = new TPanel(&form);
    // Gives the written Checked and State properties as name=value, each followed by a space, so
    // an empty result means that neither was written and two entries would show as a surplus one.
    auto written = [](const TPersistent* obj) {
        String names;
        for (const TPropValue& v : WriteProperties(obj))
            if (v.Name == L"Checked" || v.Name == L"State") names += v.Name + L"=" + ValueToText(v.Value) + L" ";
        return vtest::Utf8(names);
    };
    EXPECT_EQ(written(check), "");
    check->SetChecked(true);
    EXPECT_EQ(written(check), "Checked=True ");
    // Checked and State describe one value. Grayed can't be told by a Boolean, so State is written
    // in place of Checked and not beside it.
    check->SetState(cbGrayed);
    EXPECT_EQ(written(check), "State=cbGrayed ");
    EXPECT_TRUE(label->AutoSize());
    EXPECT_EQ(label->Alignment(), taLeftJustify);
    EXPECT_EQ(panel->BevelOuter(), bvRaised);
    EXPECT_EQ(panel->Alignment(), taCenter);
    EXPECT_TRUE(panel->ControlStyle().Contains(csAcceptsControls));
    EXPECT_FALSE(label->ControlStyle().Contains(csAcceptsControls));
}

// An auto-sized label fits its text at once, made in code or read from a form, before it
// has a window: as large as the caption paints in its font (measured here on the label's
// own window once it has one), the edge its alignment holds kept, the same size after the
// window is made, and the same form text written before and after.
TEST(StandardControls, AnAutoSizedLabelFitsItsTextBeforeItHasAWindow) {
    struct Case {
        const wchar_t* Caption;
        const wchar_t* FontName;  // nullptr: the default font
        int FontSize;
        bool Bold;
        TAlignment Alignment;
    } cases[] = {
        {L"Name:", nullptr, 8, false, taLeftJustify},
        {L"A much longer caption", L"Courier New", 13, false, taRightJustify},
        {L"Centred", L"Times New Roman", 20, true, taCenter},
        {L"", nullptr, 8, false, taLeftJustify},  // no width, a line's height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vtest::Utf8(c.Caption) + " in " + (c.FontName ? vtest::Utf8(c.FontName) : "the default font"));
        TForm form(nullptr);
        form.SetName(L"Form1");
        auto* label = new TLabel(&form);
        label->SetName(L"Label1");
        label->SetParent(&form);
        // Set before the bounds, because the alignment decides which edge of the 300 pixels asked
        // for stays where it is when the label shrinks to its text.
        label->SetAlignment(c.Alignment);
        if (c.FontName) label->Font()->SetName(c.FontName);
        label->Font()->SetSize(c.FontSize);
        if (c.Bold) label->Font()->SetStyle(TFontStyles{fsBold});
        label->SetCaption(c.Caption);
        // The bounds asked for place the edge the alignment holds; the size is the text's.
        label->SetBounds(100, 10, 300, 60);
        // The bounds and text taken next have to come from the label's own measuring, which they
        // would not if some earlier step had made the window. The call to Handle further down is
        // what creates it.
        ASSERT_FALSE(label->HandleAllocated());
        const TRect before = label->BoundsRect();
        const String text = ComponentToText(&form);

        // What the caption measures as painted on the label's own window.
        HWND w = label->Handle();
        HDC dc = ::GetDC(w);
        // The font has to be in the device context before measuring, and the former one is
        // selected again before the context is released.
        HGDIOBJ old = ::SelectObject(dc, label->Font()->Handle());
        // An empty string has no height to measure, so a space stands in for it. Its width is then
        // dropped: the expected label is 0 wide and one line high.
        const String measured = *c.Caption ? String(c.Caption) : String(L" ");
        RECT r{0, 0, 0, 0};
        ::DrawTextW(dc, measured.c_str(), static_cast<int>(measured.size()), &r, DT_SINGLELINE | DT_CALCRECT);
        ::SelectObject(dc, old);
        ::ReleaseDC(w, dc);
        const int width = *c.Caption ? r.right : 0;
        // The bounds asked for run from 100 to 400. A text 180 wide sits at 100 when
        // left-justified and at 400 - 180 = 220 when right-justified. Centred, a width of 101
        // gives 100 + 199 / 2 = 199, as the integer division drops the half pixel.
        const int left = c.Alignment == taLeftJustify ? 100 : c.Alignment == taRightJustify ? 400 - width : 100 + (300 - width) / 2;
        EXPECT_EQ(before, (TRect{left, 10, left + width, 10 + r.bottom})) << "without a window";
        EXPECT_EQ(label->BoundsRect(), before) << "with its window";
        EXPECT_EQ(ComponentToText(&form), text) << "written again with its window";

        // A form whose label was stored with another size reads back fitted to its text.
        String stale = text;
        // Puts 250 in place of the fitted width and height in the text, so the read meets a stored
        // size that doesn't belong to the caption.
        for (const auto& [name, value] : {std::pair{String(L"    Width = "), before.Width()}, std::pair{String(L"    Height = "), before.Height()}}) {
            // The line end is part of the search, so a width of 18 doesn't match the start of 180,
            // and the four spaces keep it off the form's own Width and Height.
            const String line = name + std::to_wstring(value) + L"\r\n";
            const size_t at = stale.find(line);
            ASSERT_NE(at, String::npos) << vtest::Utf8(line) << " in\n" << vtest::Utf8(text);
            stale.replace(at, line.size(), name + L"250\r\n");
        }
        TForm back(nullptr);
        ASSERT_NO_THROW(ReadComponentText(stale, &back));
        auto* read = dynamic_cast<TLabel*>(back.FindComponent(L"Label1"));
        ASSERT_NE(read, nullptr);
        ASSERT_FALSE(read->HandleAllocated());
        EXPECT_EQ(read->Width(), before.Width()) << "read";
        EXPECT_EQ(read->Height(), before.Height()) << "read";
        const String again = ComponentToText(&back);
        // Makes the window after the text was taken. Equal text afterwards means that creating it
        // did not move or resize the label.
        read->HandleNeeded();
        EXPECT_EQ(ComponentToText(&back), again) << "written again with its window";
    }
}

// An integral-height list shows whole rows: the height it reports is its frame and whole
// rows before its window exists as well, so the window keeps it and a form written before
// or after the window reads back as written.
TEST(StandardControls, AnIntegralHeightListIsAsTallBeforeAndAfterItsWindow) {
    struct Case {
        TListBoxStyle Style;
        TBorderStyle Border;
        int ItemHeight;
        int FontSize;
        // With a single border and rows of 20, 84 is a frame of 4 and four rows, so it stays. 97
        // leaves part of a row and has to change. 18 is less than one row and is kept, as is the
        // height of the variable style, where rows may differ.
        int Asked;
        bool Rounded;  // whether the height asked for changes
    } cases[] = {
        {lbOwnerDrawFixed, bsNone, 20, 8, 97, true},
        {lbOwnerDrawFixed, bsSingle, 20, 8, 97, true},
        {lbOwnerDrawFixed, bsSingle, 20, 8, 84, false},  // already whole rows
        {lbOwnerDrawFixed, bsSingle, 20, 8, 18, false},  // no taller than one row
        {lbStandard, bsSingle, 16, 8, 97, true},
        {lbStandard, bsNone, 16, 14, 100, true},
        {lbOwnerDrawVariable, bsSingle, 20, 8, 97, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(c.Style) << " border " << int(c.Border) << " font "
                                        << c.FontSize << " height " << c.Asked);
        TForm form(nullptr);
        form.SetName(L"Form1");
        auto* list = new TListBox(&form);
        list->SetName(L"ListBox1");
        list->SetParent(&form);
        list->SetStyle(c.Style);
        list->SetBorderStyle(c.Border);
        list->SetItemHeight(c.ItemHeight);
        list->Font()->SetSize(c.FontSize);
        list->SetIntegralHeight(true);
        // Set last, after the style, border, item height and font, so that the rounding meets all
        // of them in their final state.
        list->SetHeight(c.Asked);
        ASSERT_FALSE(list->HandleAllocated());
        const int before = list->Height();
        // Compares two truth values: the height must have changed in just those cases that expect
        // it.
        EXPECT_EQ(before != c.Asked, c.Rounded) << "height " << before;
        const String text = ComponentToText(&form);

        // Creates the window. From here on the reported height, the real window and the text
        // written must all agree with what was found without it.
        HWND w = list->Handle();
        EXPECT_EQ(list->Height(), before) << "with its window";
        RECT window, client;
        ::GetWindowRect(w, &window);
        ::GetClientRect(w, &client);
        EXPECT_EQ(window.bottom - window.top, before) << "the window's height";
        // Asked of the window itself, because in the standard style the row height need not be the
        // ItemHeight that was set.
        const int row = static_cast<int>(::SendMessageW(w, LB_GETITEMHEIGHT, 0, 0));
        // The client area excludes the border, so whole rows leave no remainder there. The cases
        // that keep their height are passed over, since a height of 18 or rows of varying height
        // need not divide evenly.
        if (c.Rounded) {
            EXPECT_EQ(client.bottom % row, 0) << "client " << client.bottom << ", rows of " << row;
        }
        EXPECT_EQ(ComponentToText(&form), text) << "written again with its window";

        TForm back(nullptr);
        ASSERT_NO_THROW(ReadComponentText(text, &back));
        auto* read = dynamic_cast<TListBox*>(back.FindComponent(L"ListBox1"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Height(), before) << "read";
        read->HandleNeeded();
        EXPECT_EQ(read->Height(), before) << "read, with its window";
        EXPECT_EQ(ComponentToText(&back), text);
    }
}

namespace {

// The form the windowed tests put their controls on; it lives until the process ends
// (Wine waits for every hidden or destroyed top-level window without a window manager).
TForm* ShownForm() {
    // Created and shown on the first call and handed out again by later ones. Since it outlives
    // the tests, each has to take its own control off it at the end.
    static TForm* form = [] {
        auto* f = new TForm(nullptr);
        f->SetBounds(60, 60, 360, 240);
        // The transparent label test expects this very green behind its label, so the two must be
        // changed together.
        f->SetColor(RGB(0, 128, 0));
        f->Show();
        vtest::PumpMessages();
        return f;
    }();
    return form;
}

// Repaints the window and its children at once before reading, so a property just set shows
// without waiting for a paint message. The coordinates are those of the client area.
COLORREF PixelOf(HWND w, int x, int y) {
    ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = ::GetDC(w);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(w, dc);
    return c;
}

}  // namespace

TEST(StandardControls, AClickOnTheCheckBoxTogglesItsStateAndRaisesOnClick) {
    auto* check = new TCheckBox(ShownForm());
    // The form stays after the test, so this pointer destroys the check box at the end; otherwise
    // it would remain there under the controls of later tests.
    std::unique_ptr<TCheckBox> owned(check);
    check->SetParent(ShownForm());
    check->SetBounds(10, 10, 120, 20);
    check->SetCaption(L"Remember");
    std::vector<std::string> events;
    // Records the state as the handler sees it, which shows that the state changes before OnClick
    // runs.
    check->OnClick = [&](TObject*) { events.push_back(check->Checked() ? "checked" : "not checked"); };
    HWND w = check->Handle();

    // The steps build on each other. Without AllowGrayed a click swaps checked and unchecked; with
    // it the round is checked, grayed, unchecked. After is the control's own state, Shown what its
    // window reports.
    struct Step {
        bool AllowGrayed;
        TCheckBoxState After;
        LRESULT Shown;
    } steps[] = {
        {false, cbChecked, BST_CHECKED},
        {false, cbUnchecked, BST_UNCHECKED},
        {true, cbChecked, BST_CHECKED},
        {true, cbGrayed, BST_INDETERMINATE},
        {true, cbUnchecked, BST_UNCHECKED},
    };
    size_t clicks = 0;
    for (const Step& s : steps) {
        check->SetAllowGrayed(s.AllowGrayed);
        vtest::Click(check, 8, 10);
        ++clicks;
        EXPECT_EQ(check->State(), s.After) << "click " << clicks;
        EXPECT_EQ(::SendMessageW(w, BM_GETCHECK, 0, 0), s.Shown) << "click " << clicks;
        EXPECT_EQ(events.size(), clicks);
    }
    EXPECT_EQ(events[0], "checked");
    EXPECT_EQ(events[1], "not checked");

    // The space key is a click as well.
    ::SetFocus(w);
    // The steps ended unchecked, so the key press has to lead to checked, with or without the
    // grayed state allowed.
    vtest::PressKey(VK_SPACE, w);
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(events.size(), clicks + 1);

    // Code that changes the state clicks too; the same state again does not.
    check->SetChecked(false);
    // Five clicks, one key press and the first of these two calls make seven events; this second
    // call changes nothing and adds none.
    check->SetChecked(false);
    EXPECT_EQ(events.size(), clicks + 2);
    EXPECT_EQ(::SendMessageW(w, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // The state survives a new window.
    check->SetState(cbGrayed);
    check->RecreateWnd();
    // Handle is asked for again because w belonged to the window that was just replaced.
    EXPECT_EQ(::SendMessageW(check->Handle(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
}

TEST(StandardControls, TheLabelFitsItsTextAndKeepsTheEdgeItIsAlignedTo) {
    auto* label = new TLabel(ShownForm());
    std::unique_ptr<TLabel> owned(label);
    label->SetParent(ShownForm());
    label->SetBounds(100, 20, 200, 40);
    label->SetCaption(L"Short");
    label->HandleNeeded();
    // Kept to compare with later: the same caption has to give the same width again after a longer
    // one and under another alignment.
    const int shortWidth = label->Width();
    EXPECT_GT(shortWidth, 0);
    EXPECT_LT(shortWidth, 200);
    EXPECT_LT(label->Height(), 40);
    label->SetCaption(L"A much longer caption");
    EXPECT_GT(label->Width(), shortWidth);
    EXPECT_EQ(label->Left(), 100);

    label->SetAlignment(taRightJustify);
    // Taken after the switch to right-justified, so it is this edge, and no longer the left one at
    // 100, that the next caption has to keep.
    const int right = label->Left() + label->Width();
    label->SetCaption(L"Short");
    EXPECT_EQ(label->Width(), shortWidth);
    EXPECT_EQ(label->Left() + label->Width(), right);

    // A bigger font, a taller label.
    const int height = label->Height();
    label->Font()->SetSize(label->Font()->Size() * 2);
    EXPECT_GT(label->Height(), height);

    // Without AutoSize the bounds are the ones set.
    label->SetAutoSize(false);
    label->SetBounds(10, 60, 150, 30);
    label->SetCaption(L"Any length of text at all");
    // A TRect holds edges, not sizes: 10 + 150 = 160 and 60 + 30 = 90.
    EXPECT_EQ(label->BoundsRect(), (TRect{10, 60, 160, 90}));
}

TEST(StandardControls, ATransparentLabelShowsItsParentsBackground) {
    auto* label = new TLabel(ShownForm());
    std::unique_ptr<TLabel> owned(label);
    label->SetParent(ShownForm());
    // This label has no caption and would shrink to no width, leaving no pixel at (2, 2) to look
    // at.
    label->SetAutoSize(false);
    label->SetBounds(20, 120, 80, 20);
    label->SetColor(RGB(0, 0, 255));
    vtest::PumpMessages();
    EXPECT_EQ(PixelOf(label->Handle(), 2, 2), RGB(0, 0, 255));
    label->SetTransparent(true);
    vtest::PumpMessages();
    EXPECT_EQ(PixelOf(label->Handle(), 2, 2), RGB(0, 128, 0));
}

TEST(StandardControls, ThePanelPaintsItsBevels) {
    auto* panel = new TPanel(ShownForm());
    std::unique_ptr<TPanel> owned(panel);
    panel->SetParent(ShownForm());
    panel->SetBounds(150, 120, 120, 60);
    panel->SetColor(RGB(200, 0, 0));
    // Asked from the system at run time, as the button colours depend on the user's settings. The
    // face is set to a red of the test's own, to tell it from both.
    const COLORREF light = static_cast<COLORREF>(ColorToRGB(clBtnHighlight));
    const COLORREF dark = static_cast<COLORREF>(ColorToRGB(clBtnShadow));
    const COLORREF face = RGB(200, 0, 0);
    struct Case {
        TBevelCut Outer;
        int Width;
        COLORREF TopLeft, BottomRight, Inside;  // at the edge, and Width pixels in
    } cases[] = {
        {bvRaised, 1, light, dark, face},
        {bvLowered, 1, dark, light, face},
        {bvNone, 1, face, face, face},
        {bvSpace, 2, face, face, face},
        {bvRaised, 3, light, dark, face},
    };
    for (const Case& c : cases) {
        panel->SetBevelOuter(c.Outer);
        panel->SetBevelWidth(c.Width);
        vtest::PumpMessages();
        HWND w = panel->Handle();
        SCOPED_TRACE(testing::Message() << "bevel " << int(c.Outer) << " width " << c.Width);
        EXPECT_EQ(PixelOf(w, 0, 30), c.TopLeft);
        // The last pixel of the bevel, which for a width of 1 is the same as the first. At width 3
        // pixels 0 and 2 are bevel, and pixel 3 is the first inside.
        EXPECT_EQ(PixelOf(w, c.Width - 1, 30), c.TopLeft);
        // The panel is 120 wide, so 119 is its last column. Row 30 is half way down, clear of the
        // corners where the light and dark edges meet.
        EXPECT_EQ(PixelOf(w, 119, 30), c.BottomRight);
        EXPECT_EQ(PixelOf(w, c.Width, 30), c.Inside);
    }
}
