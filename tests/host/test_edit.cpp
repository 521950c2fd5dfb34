// TCustomEdit against the real EDIT window: text and OnChange, read-only state, length
// limit, border, selection, the password character on single- and multi-line windows,
// and the key and mouse events.
#include "host/Forms.h"
#include "host/StdCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace host;

namespace {

// Runs edit controls against the windows they create and checks what the control reports against
// what the Win32 calls return for the same handle. The fixture places the edits on one form that
// all its tests share and deletes them after each test, so the form is the state that carries
// over. Window creation and posted input take effect while the queue is pumped, so the checks come
// after a pump. The masking tests also compare captured pixels, which shows what is painted as
// well as what the window's style says.
void Pump() { Application->ProcessMessages(); }

LONG StyleOf(HWND w) { return GetWindowLongW(w, GWL_STYLE); }

// Client-area pixels of a window, read back from its DC after it painted.
std::vector<COLORREF> CaptureClient(HWND w) {
    // RDW_UPDATENOW makes the window paint before the call returns, so the pixels read below show
    // the current text and mask and not an earlier state.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r;
    GetClientRect(w, &r);
    std::vector<COLORREF> out;
    HDC dc = GetDC(w);
    // Pixels are stored row by row, so two captures are equal only if the client areas hold the
    // same number of pixels and each one matches.
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(w, dc);
    return out;
}

// An edit that is multi-line unless it masks, the way an in-place editor chooses its
// window style by the password character.
class MaskingEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;

protected:
    // The base class fills Params first and one style bit is added on top. The choice is made only
    // while a window is being created, so an existing window can change between the two kinds only
    // by being created again.
    void CreateParams(TCreateParams& Params) override {
        TCustomEdit::CreateParams(Params);
        Params.Style |= PasswordChar() != 0 ? ES_PASSWORD : ES_MULTILINE;
    }
};

// The form the edits lie on. It lives until the process ends: without a window manager,
// Wine waits two seconds for every shown top-level window that is hidden or destroyed.
TForm* TestForm() {
    // The lambda runs on the first call only; later calls return the same form, already shown.
    static TForm* form = [] {
        auto* f = new TForm(nullptr);
        f->SetBounds(40, 40, 420, 240);
        f->Show();
        Pump();
        return f;
    }();
    return form;
}

class CustomEditTest : public testing::Test {
protected:
    void SetUp() override { Form = TestForm(); }
    // Deletes from the end and asks for the count again on each pass. The loop ends because a
    // deleted control takes itself off its parent's list.
    void TearDown() override {
        while (Form->ControlCount() > 0) delete Form->Controls(Form->ControlCount() - 1);
        Pump();
    }

    // Form owns and parents the new edit, and the pump lets its window settle before the test uses
    // the handle. Edits are 24 pixels high, so tops of 10, 50 and 90 keep them from covering each
    // other in a capture.
    template <class T = TEdit>
    T* Make(int top = 10) {
        auto* e = new T(Form);
        e->SetBounds(10, top, 200, 24);
        e->SetParent(Form);
        Pump();
        return e;
    }

    // Types characters into a window as the keyboard would deliver them.
    static void Type(HWND w, const std::wstring& chars) {
        // WM_CHAR is posted directly, with no key-down before it, so each character arrives
        // exactly once and without keyboard translation.
        for (wchar_t c : chars) PostMessageW(w, WM_CHAR, c, 1);
        Pump();
    }

    // Borrowed from TestForm(); TearDown empties it but must not delete it.
    TForm* Form = nullptr;
};

TEST_F(CustomEditTest, DefaultsAndWindowStyle) {
    TEdit* e = Make();
    ASSERT_TRUE(e->HandleAllocated());
    EXPECT_EQ(e->BorderStyle(), bsSingle);
    EXPECT_EQ(e->MaxLength(), 0);
    EXPECT_FALSE(e->ReadOnly());
    EXPECT_EQ(e->PasswordChar(), 0);
    EXPECT_TRUE(e->TabStop());
    EXPECT_FALSE(e->ParentColor());
    LONG style = StyleOf(e->WindowHandle());
    EXPECT_TRUE(style & ES_AUTOHSCROLL);
    EXPECT_FALSE(style & ES_MULTILINE);
    EXPECT_TRUE(GetWindowLongW(e->WindowHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    wchar_t cls[64];
    GetClassNameW(e->WindowHandle(), cls, 64);
    EXPECT_STRNE(cls, L"EDIT") << "the edit runs in a class of its own, built on EDIT";
#if HOST_FLAVOUR >= 40
    // Compiled only for flavours from 40 up, so the rest of the test must not depend on it.
    e->SetDoubleBuffered(false);
    EXPECT_FALSE(e->DoubleBuffered());
#endif
}

TEST_F(CustomEditTest, TextLivesInTheWindowAndChangeFiresOnce) {
    TEdit* e = Make();
    int changes = 0;
    // Counting by reference lets each step below check the running total, so both a missing and a
    // doubled notification fail.
    e->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, e);
        ++changes;
    };
    e->SetText(L"alpha");
    EXPECT_EQ(changes, 1);
    wchar_t buf[32];
    GetWindowTextW(e->WindowHandle(), buf, 32);
    EXPECT_STREQ(buf, L"alpha");
    EXPECT_EQ(e->Text(), L"alpha");

    e->SetText(L"alpha");  // unchanged: nothing
    EXPECT_EQ(changes, 1);

    // The caret is still at the start after SetText, so the character lands in front and the text
    // becomes "!alpha".
    Type(e->WindowHandle(), L"!");
    EXPECT_EQ(changes, 2) << "typing reports EN_CHANGE through CN_COMMAND";
    EXPECT_EQ(e->Text(), L"!alpha");
    EXPECT_TRUE(e->Modified());
    e->SetModified(false);
    EXPECT_FALSE(e->Modified());
}

TEST_F(CustomEditTest, ChangeFiresForMultiLineAndWindowlessText) {
    // The multi-line edit sends no EN_CHANGE for WM_SETTEXT; a window-less edit has
    // nobody to send it. Both still report the change exactly once.
    auto* multi = Make<MaskingEdit>();
    // If the window were single-line, the rest would pass without testing the multi-line path, so
    // the kind is asserted first.
    ASSERT_TRUE(StyleOf(multi->WindowHandle()) & ES_MULTILINE);
    int changes = 0;
    multi->OnChange = [&](TObject*) { ++changes; };
    multi->SetText(L"one");
    EXPECT_EQ(changes, 1);
    Type(multi->WindowHandle(), L"x");
    EXPECT_EQ(changes, 2);

    // With no owner and no parent this edit never gets a window, so its text has to be held by the
    // control itself.
    TEdit loose(nullptr);
    int looseChanges = 0;
    loose.OnChange = [&](TObject*) { ++looseChanges; };
    loose.SetText(L"two");
    EXPECT_FALSE(loose.HandleAllocated());
    EXPECT_EQ(looseChanges, 1);
    EXPECT_EQ(loose.Text(), L"two");
}

TEST_F(CustomEditTest, CreatingTheWindowIsNoChange) {
    auto* e = new TEdit(Form);
    int changes = 0;
    // Set before OnChange is assigned, so the counter sees only what window creation causes.
    e->SetText(L"preset");
    e->OnChange = [&](TObject*) { ++changes; };
    e->SetBounds(10, 10, 200, 24);
    e->SetParent(Form);
    Pump();
    ASSERT_TRUE(e->HandleAllocated());
    EXPECT_EQ(e->Text(), L"preset");
    // The new window starts out empty and has to be given the text again; that must not count as a
    // change, so the counter stays at 0 through both creations.
    e->RecreateWnd();
    Pump();
    EXPECT_EQ(e->Text(), L"preset");
    EXPECT_EQ(changes, 0);
}

TEST_F(CustomEditTest, ReadOnlyAndMaxLengthApplyToTheExistingWindow) {
    TEdit* e = Make();
    // Kept for the whole test, so the final comparison shows that both properties were applied to
    // this very window.
    HWND w = e->WindowHandle();
    e->SetReadOnly(true);
    EXPECT_TRUE(StyleOf(w) & ES_READONLY);
    Type(w, L"abc");
    EXPECT_EQ(e->Text(), L"");
    e->SetReadOnly(false);
    EXPECT_FALSE(StyleOf(w) & ES_READONLY);

    e->SetMaxLength(3);
    EXPECT_EQ(SendMessageW(w, EM_GETLIMITTEXT, 0, 0), 3);
    // With a limit of 3 the window takes a, b and c and refuses d, e and f.
    Type(w, L"abcdef");
    EXPECT_EQ(e->Text(), L"abc");
    EXPECT_EQ(e->WindowHandle(), w) << "neither needs a new window";
}

TEST_F(CustomEditTest, BorderStyleRecreatesAndKeepsTextAndModified) {
    TEdit* e = Make();
    e->SetText(L"kept");
    // Set by hand after SetText, so the flag is known to be true before the first recreation.
    e->SetModified(true);
    struct Case {
        TBorderStyle Style;
        bool ClientEdge;
    };
    // bsSingle is the default, so starting with bsNone makes both passes a real change of border.
    for (Case c : {Case{bsNone, false}, Case{bsSingle, true}}) {
        SCOPED_TRACE(static_cast<int>(c.Style));
        e->SetBorderStyle(c.Style);
        Pump();
        ASSERT_TRUE(e->HandleAllocated());
        EXPECT_EQ((GetWindowLongW(e->WindowHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, c.ClientEdge);
        EXPECT_EQ(e->Text(), L"kept");
        EXPECT_TRUE(e->Modified());
    }
}

TEST_F(CustomEditTest, Selection) {
    TEdit* e = Make();
    e->SetText(L"hello world");
    // In "hello world" the second word starts at index 6 and is 5 characters long.
    e->SetSelStart(6);
    e->SetSelLength(5);
    EXPECT_EQ(e->SelStart(), 6);
    EXPECT_EQ(e->SelLength(), 5);
    EXPECT_EQ(e->SelText(), L"world");
    // The replacement also has 5 characters, and the caret ends up behind it with nothing
    // selected: 6 + 5 = 11.
    e->SetSelText(L"there");
    EXPECT_EQ(e->Text(), L"hello there");
    EXPECT_EQ(e->SelLength(), 0);
    EXPECT_EQ(e->SelStart(), 11);
    e->SelectAll();
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_EQ(e->SelLength(), 11);
    e->ClearSelection();
    EXPECT_EQ(e->Text(), L"");
    EXPECT_TRUE(e->CanUndo());
    // Brings back the text that ClearSelection deleted, so the deletion must have gone through the
    // window's undo buffer.
    e->Undo();
    EXPECT_EQ(e->Text(), L"hello there");

    // Without a window there is no selection to ask for, so the getters answer zero and an empty
    // string.
    TEdit loose(nullptr);
    EXPECT_EQ(loose.SelStart(), 0);
    EXPECT_EQ(loose.SelLength(), 0);
    EXPECT_EQ(loose.SelText(), L"");
}

TEST_F(CustomEditTest, MaskingASingleLineWindowKeepsIt) {
    TEdit* e = Make();
    // A plain edit of the same size that really contains six stars serves as the reference picture
    // for the masked one.
    TEdit* stars = Make(50);
    e->SetText(L"secret");
    stars->SetText(L"******");
    HWND w = e->WindowHandle();
    // Taken before masking, for two uses: the masked picture must differ from it, and the unmasked
    // one must match it again.
    auto plain = CaptureClient(w);

    e->SetPasswordChar(L'*');
    EXPECT_EQ(e->WindowHandle(), w);
    EXPECT_EQ(SendMessageW(w, EM_GETPASSWORDCHAR, 0, 0), L'*');
    EXPECT_TRUE(StyleOf(w) & ES_PASSWORD);
    EXPECT_EQ(e->Text(), L"secret");
    auto masked = CaptureClient(w);
    EXPECT_NE(masked, plain);
    EXPECT_EQ(masked, CaptureClient(stars->WindowHandle())) << "the secret paints as six stars";

    e->SetPasswordChar(0);
    EXPECT_FALSE(StyleOf(w) & ES_PASSWORD);
    EXPECT_EQ(CaptureClient(w), plain);
}

TEST_F(CustomEditTest, MaskingAMultiLineWindowSwitchesItsKind) {
    // Made before any value is known, so unmasked and multi-line; the platform's
    // multi-line edit ignores the password character, so the window must change.
    auto* e = Make<MaskingEdit>();
    // Both compared edits lose their border, so their client areas have the same size.
    e->SetBorderStyle(bsNone);
    TEdit* stars = Make(50);
    stars->SetBorderStyle(bsNone);
    stars->SetText(L"******");
    e->SetText(L"secret");
    // Focused on purpose: the window is about to be replaced, and the focus has to move to the new
    // one.
    e->SetFocus();
    Pump();
    ASSERT_TRUE(StyleOf(e->WindowHandle()) & ES_MULTILINE);
    ASSERT_EQ(GetFocus(), e->WindowHandle());

    e->SetPasswordChar(L'*');
    Pump();
    ASSERT_TRUE(e->HandleAllocated());
    // Read again after the switch, because the handle from before belongs to the replaced window.
    HWND w = e->WindowHandle();
    EXPECT_FALSE(StyleOf(w) & ES_MULTILINE);
    EXPECT_TRUE(StyleOf(w) & ES_PASSWORD);
    EXPECT_EQ(SendMessageW(w, EM_GETPASSWORDCHAR, 0, 0), L'*');
    EXPECT_EQ(e->Text(), L"secret");
    EXPECT_EQ(GetFocus(), w) << "the focus stays with the edit";
    TEdit* other = Make(90);  // takes the focus, and with it the caret, off the compared edits
    other->SetFocus();
    Pump();
    ASSERT_EQ(GetFocus(), other->WindowHandle());
    EXPECT_EQ(CaptureClient(w), CaptureClient(stars->WindowHandle())) << "masked on screen";

    e->SetPasswordChar(0);
    Pump();
    w = e->WindowHandle();
    EXPECT_TRUE(StyleOf(w) & ES_MULTILINE);
    EXPECT_FALSE(StyleOf(w) & ES_PASSWORD);
    EXPECT_EQ(e->Text(), L"secret");
    EXPECT_NE(CaptureClient(w), CaptureClient(stars->WindowHandle()));
}

TEST_F(CustomEditTest, MaskSetBeforeTheWindowExists) {
    auto* e = new MaskingEdit(Form);
    // No window exists until SetParent, so CreateParams already finds '#' and chooses the
    // single-line kind at once.
    e->SetPasswordChar(L'#');
    e->SetText(L"pin");
    e->SetBounds(10, 10, 200, 24);
    e->SetParent(Form);
    Pump();
    HWND w = e->WindowHandle();
    ASSERT_TRUE(w);
    EXPECT_FALSE(StyleOf(w) & ES_MULTILINE);
    EXPECT_EQ(SendMessageW(w, EM_GETPASSWORDCHAR, 0, 0), L'#');
    EXPECT_EQ(e->Text(), L"pin");
}

TEST_F(CustomEditTest, KeyAndMouseEventsReachTheDynamicMethods) {
    TEdit* e = Make();
    std::vector<std::string> log;
    e->OnKeyDown = [&](TObject*, Word& key, TShiftState) { log.push_back("down " + std::to_string(key)); };
    e->OnKeyPress = [&](TObject*, Char& key) {
        // Logged before the key is cleared, so "press q" appears in the log although the text ends
        // up as just "a".
        log.push_back("press " + std::string(1, static_cast<char>(key)));
        if (key == L'q') key = 0;  // swallowed: never reaches the window
    };
    e->OnKeyUp = [&](TObject*, Word& key, TShiftState) { log.push_back("up " + std::to_string(key)); };
    e->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        log.push_back("mdown " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    e->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        log.push_back("mup " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    e->SetFocus();
    Pump();
    HWND w = e->WindowHandle();
    // F5 has no character, so the message loop's translation adds none.
    PostMessageW(w, WM_KEYDOWN, VK_F5, 0x003F0001);
    PostMessageW(w, WM_CHAR, L'a', 0x001E0001);
    PostMessageW(w, WM_KEYUP, VK_F5, 0xC03F0001);
    PostMessageW(w, WM_CHAR, L'q', 0x00100001);
    Pump();
    // Sent, not posted, so the handlers run before the call returns. MAKELPARAM puts x in the low
    // word and y in the high word, which gives "5,6" in the log.
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(7, 8));
    Pump();
    // VK_F5 is 116. The four posted messages come out in the order they were posted, followed by
    // the two mouse messages.
    const std::vector<std::string> expected{"down 116", "press a", "up 116", "press q", "mdown 0 5,6", "mup 0 7,8"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(e->Text(), L"a");
}

}  // namespace
