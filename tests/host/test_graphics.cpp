// Colours, fonts, pens, brushes, the canvas and bitmaps of the host library.
#include "Surface.h"
#include "host/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace host;

namespace {

// The value is printed as the COLORREF integer, whose low byte is red, so the text reads blue,
// green, red: RGB(0xC0, 0x80, 0x40) prints as 4080C0. Six digits suffice because the top byte of
// such a colour is 0.
std::string Hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", v);
    return buf;
}

using vtest::Surface;

// These are the plain COLORREF values that a Surface pixel is compared with; the cl constants are
// handed to the library. kGreen has half intensity, 128, and not 255.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

// Counts the change notifications of a graphics object.
struct ChangeCounter {
    // The handler captures this, so the counter must stay where it was built and be alive whenever
    // the watched object changes. It also takes the single OnChange slot, replacing a handler set
    // before.
    int Count = 0;
    explicit ChangeCounter(TGraphicsObject& o) {
        o.OnChange = [this](TObject*) { ++Count; };
    }
};

}  // namespace

// ---- GDI owners ----------------------------------------------------------------------

namespace {

// A hidden window to take contexts of.
class ScratchWindow {
public:
    // STATIC is a system window class, so no class has to be registered. WS_VISIBLE is left out,
    // which keeps the 40 by 30 popup off the screen.
    ScratchWindow() : FHandle(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr)) {}
    // A copy would destroy the same window a second time.
    ScratchWindow(const ScratchWindow&) = delete;
    ScratchWindow& operator=(const ScratchWindow&) = delete;
    ~ScratchWindow() { DestroyWindow(FHandle); }
    HWND Get() const { return FHandle; }

private:
    HWND FHandle;
};

// Objects of no owner of the library, selected into a context by a drawing step that
// forgets to select the context's own back.
struct Foreign {
    // These are raw handles, so GdiObjectCount does not include them. There is no destructor
    // either: a test has to call Free once no context holds them.
    HBRUSH Brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN Pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    HFONT Font = CreateFontW(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    // The objects that SelectObject returns are dropped on purpose. After this call only someone
    // who recorded the context's own objects earlier can put them back.
    void SelectInto(HDC dc) const {
        SelectObject(dc, Brush);
        SelectObject(dc, Pen);
        SelectObject(dc, Font);
    }
    // Deleted for real: no context holds any of them any more.
    ::testing::AssertionResult Free() const {
        // The result of DeleteObject is not enough to go by, since a selected object may be
        // refused or only marked for deletion. A type of 0 shows that the handle is really gone,
        // and so that no context held it.
        for (HGDIOBJ o : {static_cast<HGDIOBJ>(Brush), static_cast<HGDIOBJ>(Pen), static_cast<HGDIOBJ>(Font)}) {
            DeleteObject(o);
            if (GetObjectType(o) != 0) return ::testing::AssertionFailure() << "an object is still selected somewhere";
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

// Each kind of owner goes through the same two rounds: one where the drawing step cleans up after
// itself, and one where it leaves three foreign objects selected.
TEST(GdiOwners, AContextGoesBackWithItsOwnObjectsAndAForeignOneIsAFault) {
    ScratchWindow window;
    ASSERT_NE(window.Get(), nullptr);
    // Run takes the drawing step as a callback so that the context is created before it and given
    // back after it, all within one call. When Run returns, the owner's destructor has finished
    // and the counters can be read.
    struct Owner {
        const char* Name;
        // Takes a context, hands it to use, and gives it back at the end.
        std::function<void(const std::function<void(HDC)>& use)> Run;
    };
    // The entries capture the window by reference and create nothing until Run is called. The
    // PaintDC entry invalidates the window first so that there is an area to paint, and the
    // adopting entry passes in a context it got itself from GetDCEx.
    const Owner owners[] = {
        {"WindowDC", [&](auto& use) { gdi::WindowDC dc(window.Get()); use(dc.Get()); }},
        {"WindowDC::Whole", [&](auto& use) { const gdi::WindowDC dc = gdi::WindowDC::Whole(window.Get()); use(dc.Get()); }},
        {"WindowDC adopting", [&](auto& use) { gdi::WindowDC dc(window.Get(), GetDCEx(window.Get(), nullptr, DCX_CACHE)); use(dc.Get()); }},
        {"ScreenDC", [&](auto& use) { gdi::ScreenDC dc; use(dc.Get()); }},
        {"MemoryDC", [&](auto& use) { gdi::MemoryDC dc; use(dc.Get()); }},
        {"PaintDC", [&](auto& use) { InvalidateRect(window.Get(), nullptr, TRUE); gdi::PaintDC dc(window.Get()); use(dc.Get()); }},
    };
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.Name);
        // Both counters are read anew for each owner, because the round of the previous owner has
        // already added a fault.
        const int count = GdiObjectCount();
        const int faults = GdiSelectionFaults();
        Foreign foreign;
        // A step that restores what it selects is no fault.
        owner.Run([&](HDC dc) {
            // ASSERT_NE returns from this lambda only. The owner still gives its context back and
            // the test goes on with the checks below.
            ASSERT_NE(dc, nullptr);
            EXPECT_EQ(GdiObjectCount(), count + 1) << "the context is counted";
            // The three selections end with the lambda, before the owner lets its context go, so
            // the context is back to its own objects in time. The expected count of one more
            // covers the context alone, not the foreign objects.
            gdi::Selection brush(dc, foreign.Brush), pen(dc, foreign.Pen), font(dc, foreign.Font);
        });
        EXPECT_EQ(GdiSelectionFaults(), faults);
        // One that leaves its objects in is: the owner selects the context's own back.
        owner.Run([&](HDC dc) { foreign.SelectInto(dc); });
        // Brush, pen and font were all left in, yet the count rises by one: a fault is counted per
        // context, not per object.
        EXPECT_EQ(GdiSelectionFaults(), faults + 1);
        // This can succeed only if the owner took the foreign objects out again, so it checks the
        // repair itself and not just the fault counter.
        EXPECT_TRUE(foreign.Free());
        EXPECT_EQ(GdiObjectCount(), count);
    }
}

// ContextObjects is used directly here, without an owner around it, so that the restored objects
// can be compared with the ones recorded at the start.
TEST(GdiOwners, ContextObjectsRestoreWhatWasReplaced) {
    gdi::MemoryDC dc;
    const HGDIOBJ ownBitmap = GetCurrentObject(dc.Get(), OBJ_BITMAP);
    const HGDIOBJ ownBrush = GetCurrentObject(dc.Get(), OBJ_BRUSH);
    // This must be built while the context still holds its own objects, since those are what
    // Restore puts back later.
    const gdi::ContextObjects own(dc.Get());
    const int faults = GdiSelectionFaults();
    // Restoring an untouched context must leave the fault counter alone. The same object is used
    // again further down, so Restore can be called more than once.
    own.Restore(dc.Get());
    EXPECT_EQ(GdiSelectionFaults(), faults) << "nothing was replaced";

    Foreign foreign;
    gdi::Bitmap picture(CreateCompatibleBitmap(dc.Get(), 4, 4));
    foreign.SelectInto(dc.Get());
    // With the bitmap, four objects are now foreign: brush, pen, font and picture. The single
    // fault expected below covers all four.
    SelectObject(dc.Get(), picture.Get());
    // This also has to happen before picture goes out of scope, because deleting a bitmap that is
    // still selected would count as another fault.
    own.Restore(dc.Get());
    EXPECT_EQ(GdiSelectionFaults(), faults + 1) << "one fault per context given back, however many objects";
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), ownBitmap);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), ownBrush);
    EXPECT_TRUE(foreign.Free());
}

TEST(GdiOwners, AnObjectDeletedWhileSelectedIsAFault) {
    gdi::MemoryDC dc;
    const int faults = GdiSelectionFaults();
    const HGDIOBJ own = GetCurrentObject(dc.Get(), OBJ_BRUSH);
    // The raw handle is kept outside the block so that the brush can still be examined and deleted
    // after its owner is gone.
    HBRUSH held = nullptr;
    {
        gdi::Brush brush(CreateSolidBrush(RGB(9, 8, 7)));
        held = brush.Get();
        // The brush is left selected when the block ends, so the destructor of gdi::Brush meets an
        // object in use and counts the fault.
        SelectObject(dc.Get(), held);
    }
    EXPECT_EQ(GdiSelectionFaults(), faults + 1);
    EXPECT_NE(GetObjectType(held), 0u) << "the context keeps it alive";
    // The context's own brush has to go back in first. While held is selected, the deletion on the
    // next line could not complete.
    SelectObject(dc.Get(), own);
    DeleteObject(held);  // Windows refused the first deletion; Wine deleted it on release
    EXPECT_EQ(GetObjectType(held), 0u);

    // Deleting what no context holds, and the stock objects that hollow brushes and null
    // pens turn into, is no fault.
    { gdi::Brush brush(CreateSolidBrush(RGB(9, 8, 7))); }
    {
        // Zero is the expected number of faults for these two objects even though GDI hands out
        // shared stock handles for them, which are not really freed.
        LOGBRUSH hollow{BS_HOLLOW, 0, 0};
        gdi::Brush brush(CreateBrushIndirect(&hollow));
        gdi::Pen pen(CreatePen(PS_NULL, 1, 0));
    }
    // The figure is still the one fault from the first block, so the deletions since then have
    // added nothing.
    EXPECT_EQ(GdiSelectionFaults(), faults + 1);
}

// Guards run in reverse order of their construction. In the first block c is dismissed, then b and
// a run, which gives "ba".
TEST(ScopeExit, RunsAtTheEndOfItsScopeUnlessDismissed) {
    std::string log;
    {
        ScopeExit a([&] { log += "a"; });
        ScopeExit b([&] { log += "b"; });
        ScopeExit c([&] { log += "c"; });
        c.Dismiss();
    }
    EXPECT_EQ(log, "ba");
    // Unwinding destroys d before the handler is entered, so its letter is added although the
    // block ends by an exception: "ba" becomes "bad".
    try {
        ScopeExit d([&] { log += "d"; });
        throw Exception(L"passing");
    } catch (const Exception&) {
    }
    EXPECT_EQ(log, "bad");
}

// ---- colours -------------------------------------------------------------------------

static_assert(clWindow == static_cast<TColor>(0x80000005u));
// A system colour is 0x80000000 plus its GetSysColor index: COLOR_BTNFACE is 15, hence 0x8000000F.
// The numbers are pinned here because other code and stored data can depend on the exact values.
static_assert(clBtnFace == static_cast<TColor>(0x8000000Fu));
static_assert(clBtnShadow == static_cast<TColor>(0x80000010u));
static_assert(clInfoBk == static_cast<TColor>(0x80000018u));
// clNone and clDefault lack the high bit of the system colours, and both lie above 0xFFFFFF, so
// neither can be mistaken for a plain RGB value.
static_assert(clGray == 0x808080 && clSilver == 0xC0C0C0 && clNone == 0x1FFFFFFF && clDefault == 0x20000000);

// The table pairs each constant with its Windows index. The expected colours are read from the
// running system and not written down, so the test holds under any colour scheme.
TEST(Color, SystemColorsResolveThroughGetSysColor) {
    const struct { TColor Color; int Index; } cases[] = {
        {clScrollBar, COLOR_SCROLLBAR}, {clBackground, COLOR_BACKGROUND},
        {clActiveCaption, COLOR_ACTIVECAPTION}, {clInactiveCaption, COLOR_INACTIVECAPTION},
        {clMenu, COLOR_MENU}, {clWindow, COLOR_WINDOW}, {clWindowFrame, COLOR_WINDOWFRAME},
        {clMenuText, COLOR_MENUTEXT}, {clWindowText, COLOR_WINDOWTEXT}, {clCaptionText, COLOR_CAPTIONTEXT},
        {clActiveBorder, COLOR_ACTIVEBORDER}, {clInactiveBorder, COLOR_INACTIVEBORDER},
        {clAppWorkSpace, COLOR_APPWORKSPACE}, {clHighlight, COLOR_HIGHLIGHT},
        {clHighlightText, COLOR_HIGHLIGHTTEXT}, {clBtnFace, COLOR_BTNFACE}, {clBtnShadow, COLOR_BTNSHADOW},
        {clGrayText, COLOR_GRAYTEXT}, {clBtnText, COLOR_BTNTEXT},
        {clInactiveCaptionText, COLOR_INACTIVECAPTIONTEXT}, {clBtnHighlight, COLOR_BTNHIGHLIGHT},
        {cl3DDkShadow, COLOR_3DDKSHADOW}, {cl3DLight, COLOR_3DLIGHT}, {clInfoText, COLOR_INFOTEXT},
        {clInfoBk, COLOR_INFOBK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(ColorToString(c.Color)));
        // SystemColor builds the constant from the index; ColorToRGB below goes the other way,
        // from the constant to the colour in use.
        EXPECT_EQ(c.Color, SystemColor(c.Index));
        EXPECT_EQ(static_cast<COLORREF>(ColorToRGB(c.Color)), GetSysColor(c.Index));
    }
    // A plain colour has to pass through unchanged, as there is nothing to look up.
    for (TColor plain : {clBlack, clRed, clSilver, clWhite, static_cast<TColor>(0x123456)})
        EXPECT_EQ(ColorToRGB(plain), plain);
}

TEST(Color, IdentsMapBothWays) {
    int names = 0;
    // Every listed name is turned into a colour and back. This demands one name per value: a
    // second name for an existing colour would come back as the first one and fail.
    GetColorValues([&](const String& name) {
        ++names;
        TColor c = 0;
        // A failed ASSERT here ends the callback for this name only; the remaining names are still
        // checked.
        ASSERT_TRUE(IdentToColor(name, c)) << ToUtf8(name);
        String back;
        ASSERT_TRUE(ColorToIdent(c, back)) << ToUtf8(name);
        EXPECT_EQ(back, name);
    });
    // The total is 43, and the 25 is the number of system colours in the table of the test above.
    // Listing another colour name means changing this sum.
    EXPECT_EQ(names, 16 + 25 + 2);

    TColor c = 0;
    // The lookup ignores case, so the upper-case spelling finds the same colour.
    EXPECT_TRUE(IdentToColor(L"CLSILVER", c));
    EXPECT_EQ(c, clSilver);
    EXPECT_TRUE(IdentToColor(L"clBtnFace", c));
    EXPECT_EQ(c, clBtnFace);
    EXPECT_FALSE(IdentToColor(L"clNoSuchColour", c));
    String ident;
    // A colour without a name is reported by the return value and not by an exception;
    // ColorToString then falls back to a number.
    EXPECT_FALSE(ColorToIdent(0x123456, ident));

    EXPECT_EQ(ColorToString(clWindow), L"clWindow");
    // The fallback is a dollar sign and eight hexadecimal digits, leading zeros included, and
    // StringToColor reads the same form back.
    EXPECT_EQ(ColorToString(0x123456), L"$00123456");
    EXPECT_EQ(StringToColor(L"$00123456"), 0x123456);
    EXPECT_EQ(StringToColor(L"clInfoBk"), clInfoBk);
    // Decimal text is accepted too. 255 is 0x0000FF, and since red is the low byte, that is clRed.
    EXPECT_EQ(StringToColor(L"255"), clRed);
    EXPECT_THROW(StringToColor(L"notacolour"), EConvertError);
}

// ---- fonts, pens, brushes ----------------------------------------------------------------

TEST(Font, DefaultsToGuiFontFaceAtEightPoints) {
    TFont f;
    LOGFONTW lf{};
    // The expected face name comes from the stock GUI font of the running system, because it
    // differs between Windows versions and Wine.
    ASSERT_NE(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), 0);
    EXPECT_EQ(f.Name(), String(lf.lfFaceName));
    EXPECT_EQ(f.Size(), 8);
    // A negative height asks GDI for the character height without the internal leading. At 96
    // pixels per inch, 8 points give 8 * 96 / 72 = 10.67, which MulDiv rounds to 11, so the height
    // is -11.
    EXPECT_EQ(f.Height(), -MulDiv(8, TFont::PixelsPerInch(), 72));
    EXPECT_EQ(f.Color(), clWindowText);
    EXPECT_TRUE(f.Style().Empty());
    EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(f.Pitch(), fpDefault);
    // Reading attributes must not create a GDI font; that waits until Handle is called.
    EXPECT_FALSE(f.HandleAllocated());
}

TEST(Font, ChangeNotifiedOncePerRealChange) {
    TFont f;
    ChangeCounter changes(f);
    // The steps run in order on one font, so each starts from what the earlier ones left. "same
    // height" passes in the height that the new size of 12 produced, and the last step goes back
    // to defaults. Moving or adding a step can change what counts as "same" further on.
    const struct {
        const char* What;
        std::function<void()> Do;
        int Expected;
    } steps[] = {
        {"same name", [&] { f.SetName(f.Name()); }, 0},
        {"empty name", [&] { f.SetName(L""); }, 0},
        {"new name", [&] { f.SetName(L"Courier New"); }, 1},
        {"same size", [&] { f.SetSize(8); }, 0},
        {"new size", [&] { f.SetSize(12); }, 1},
        {"same height", [&] { f.SetHeight(f.Height()); }, 0},
        {"new height", [&] { f.SetHeight(-20); }, 1},
        {"same colour", [&] { f.SetColor(clWindowText); }, 0},
        {"new colour", [&] { f.SetColor(clRed); }, 1},
        {"same style", [&] { f.SetStyle(TFontStyles{}); }, 0},
        {"new style", [&] { f.SetStyle(TFontStyles{fsBold, fsItalic}); }, 1},
        {"same charset", [&] { f.SetCharset(DEFAULT_CHARSET); }, 0},
        {"new charset", [&] { f.SetCharset(ANSI_CHARSET); }, 1},
        {"same pitch", [&] { f.SetPitch(fpDefault); }, 0},
        {"new pitch", [&] { f.SetPitch(fpFixed); }, 1},
        {"assign equal", [&] { TFont g; g.Assign(&f); f.Assign(&g); }, 0},
        {"assign different", [&] { TFont g; f.Assign(&g); }, 1},
    };
    for (const auto& s : steps) {
        // Resetting the counter makes each expectation the number of notifications of that one
        // step. It stays a single one even where Assign changes many attributes together.
        changes.Count = 0;
        s.Do();
        EXPECT_EQ(changes.Count, s.Expected) << s.What;
    }
}

TEST(Font, HandleFollowsAttributes) {
    TFont f;
    // The first call creates the GDI font, and later calls return the same handle until an
    // attribute that is part of it changes.
    HFONT h1 = f.Handle();
    EXPECT_EQ(f.Handle(), h1) << "the handle is kept while nothing changes";
    // GDI keeps the text colour in the device context and not in the font, so a new colour leaves
    // the handle valid.
    f.SetColor(clRed);
    EXPECT_EQ(f.Handle(), h1) << "the colour is not part of the handle";

    f.SetStyle(TFontStyles{fsBold, fsUnderline});
    f.SetHeight(-17);
    LOGFONTW lf{};
    // The attributes are read back from GDI itself. This shows that the handle was rebuilt after
    // both changes and not merely that the getters return what was set.
    ASSERT_NE(GetObjectW(f.Handle(), sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfHeight, -17);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfUnderline);
    EXPECT_FALSE(lf.lfItalic);
    EXPECT_EQ(String(lf.lfFaceName), f.Name());

    // Adopting a logical font takes over its attributes and the handle itself.
    LOGFONTW other{};
    other.lfHeight = -23;
    other.lfWeight = FW_BOLD;
    other.lfItalic = TRUE;
    other.lfCharSet = ANSI_CHARSET;
    other.lfPitchAndFamily = FIXED_PITCH;
    std::wcscpy(other.lfFaceName, L"Courier New");
    // The font is created outside the library and belongs to f after SetHandle, so the test does
    // not delete it.
    HFONT adopted = CreateFontIndirectW(&other);
    ASSERT_NE(adopted, nullptr);
    ChangeCounter changes(f);
    f.SetHandle(adopted);
    // Name, height, style, character set and pitch all change here, but they are announced as one
    // change.
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(f.Handle(), adopted);
    EXPECT_EQ(f.Name(), L"Courier New");
    EXPECT_EQ(f.Height(), -23);
    EXPECT_EQ(f.Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(f.Charset(), ANSI_CHARSET);
    EXPECT_EQ(f.Pitch(), fpFixed);
    // A LOGFONT has no colour, so the red set earlier in the test survives the adoption.
    EXPECT_EQ(f.Color(), clRed);
}

TEST(Pen, ChangeNotifiedOncePerRealChange) {
    TPen p;
    EXPECT_EQ(p.Color(), clBlack);
    EXPECT_EQ(p.Width(), 1);
    EXPECT_EQ(p.Style(), psSolid);
    EXPECT_EQ(p.Mode(), pmCopy);
    ChangeCounter changes(p);
    // The steps share one pen and build on each other. A negative width is ignored without a
    // notification: after width 3, SetWidth(-1) leaves the pen as it was.
    const struct {
        const char* What;
        std::function<void()> Do;
        int Expected;
    } steps[] = {
        {"same colour", [&] { p.SetColor(clBlack); }, 0},
        {"new colour", [&] { p.SetColor(clGray); }, 1},
        {"same width", [&] { p.SetWidth(1); }, 0},
        {"new width", [&] { p.SetWidth(3); }, 1},
        {"negative width", [&] { p.SetWidth(-1); }, 0},
        {"same style", [&] { p.SetStyle(psSolid); }, 0},
        {"new style", [&] { p.SetStyle(psDot); }, 1},
        {"same mode", [&] { p.SetMode(pmCopy); }, 0},
        {"new mode", [&] { p.SetMode(pmNot); }, 1},
        {"assign equal", [&] { TPen q; q.Assign(&p); p.Assign(&q); }, 0},
        {"assign different", [&] { TPen q; p.Assign(&q); }, 1},
    };
    for (const auto& s : steps) {
        changes.Count = 0;
        s.Do();
        EXPECT_EQ(changes.Count, s.Expected) << s.What;
    }
    // The last step assigned a default pen, so mode and style are back at their first values. That
    // shows that Assign copies the mode as well, although it is not part of the GDI pen.
    EXPECT_EQ(p.Mode(), pmCopy);
    EXPECT_EQ(p.Style(), psSolid);
}

// The table spells out each pair because the two enumerations need not be in the same order.
// CanvasDraw.PenModesCombinePenAndScreen checks what the operations do to pixels.
TEST(Pen, ModesMapToRasterOperations) {
    const struct { TPenMode Mode; int Rop; } cases[] = {
        {pmBlack, R2_BLACK}, {pmWhite, R2_WHITE}, {pmNop, R2_NOP}, {pmNot, R2_NOT},
        {pmCopy, R2_COPYPEN}, {pmNotCopy, R2_NOTCOPYPEN}, {pmMergePenNot, R2_MERGEPENNOT},
        {pmMaskPenNot, R2_MASKPENNOT}, {pmMergeNotPen, R2_MERGENOTPEN}, {pmMaskNotPen, R2_MASKNOTPEN},
        {pmMerge, R2_MERGEPEN}, {pmNotMerge, R2_NOTMERGEPEN}, {pmMask, R2_MASKPEN},
        {pmNotMask, R2_NOTMASKPEN}, {pmXor, R2_XORPEN}, {pmNotXor, R2_NOTXORPEN},
    };
    for (const auto& c : cases) EXPECT_EQ(PenModeToROP2(c.Mode), c.Rop) << "mode " << int(c.Mode);
}

TEST(Brush, ChangeNotifiedOncePerRealChange) {
    TBrush b;
    EXPECT_EQ(b.Color(), clWhite);
    EXPECT_EQ(b.Style(), bsSolid);
    ChangeCounter changes(b);
    // These steps follow the pattern of the pen and font tests: each works on the state left by
    // the one before, and setting an equal value must stay silent.
    const struct {
        const char* What;
        std::function<void()> Do;
        int Expected;
    } steps[] = {
        {"same colour", [&] { b.SetColor(clWhite); }, 0},
        {"new colour", [&] { b.SetColor(clBtnFace); }, 1},
        {"same style", [&] { b.SetStyle(bsSolid); }, 0},
        {"new style", [&] { b.SetStyle(bsCross); }, 1},
        {"assign equal", [&] { TBrush c; c.Assign(&b); b.Assign(&c); }, 0},
        {"assign different", [&] { TBrush c; b.Assign(&c); }, 1},
    };
    for (const auto& s : steps) {
        changes.Count = 0;
        s.Do();
        EXPECT_EQ(changes.Count, s.Expected) << s.What;
    }
}

TEST(Brush, HandleFollowsColourAndStyle) {
    TBrush b;
    // A system colour is chosen so that the next check shows it resolved: GDI gets the real RGB
    // value, never the constant with the high bit set.
    b.SetColor(clBtnFace);
    LOGBRUSH lb{};
    ASSERT_NE(GetObjectW(b.Handle(), sizeof lb, &lb), 0);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
    // Each style change must produce another kind of GDI brush, so the handle is asked for again
    // after it and not kept from before.
    b.SetStyle(bsDiagCross);
    ASSERT_NE(GetObjectW(b.Handle(), sizeof lb, &lb), 0);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_DIAGCROSS));
    b.SetStyle(bsClear);
    ASSERT_NE(GetObjectW(b.Handle(), sizeof lb, &lb), 0);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HOLLOW));
}

// ---- canvas: context and selected objects ------------------------------------------------------

TEST(Canvas, RestoresTheContextsObjectsWhenLettingGo) {
    Surface s(8, 8, kWhite);
    // The objects a context starts with are recorded here, and every later check compares with
    // them. They have to be read before the canvas touches the context.
    const HGDIOBJ font = GetCurrentObject(s.DC(), OBJ_FONT);
    const HGDIOBJ pen = GetCurrentObject(s.DC(), OBJ_PEN);
    const HGDIOBJ brush = GetCurrentObject(s.DC(), OBJ_BRUSH);
    auto expectOriginals = [&](const char* when) {
        EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_FONT), font) << when;
        EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_PEN), pen) << when;
        EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_BRUSH), brush) << when;
    };
    {
        TCanvas c;
        EXPECT_FALSE(c.HandleAllocated());
        c.SetHandle(s.DC());
        EXPECT_TRUE(c.HandleAllocated());
        expectOriginals("setting the handle selects nothing yet");
        // Handle selects all three objects at once, because the caller may draw with any of them.
        // The drawing methods select only what they need.
        EXPECT_EQ(c.Handle(), s.DC());
        EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_FONT), c.Font()->Handle());
        EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_PEN), c.Pen()->Handle());
        EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_BRUSH), c.Brush()->Handle());
        c.SetHandle(nullptr);
        EXPECT_FALSE(c.HandleAllocated());
        expectOriginals("after SetHandle(0)");

        // Moving to another context lets go of the first one.
        Surface other(4, 4, kWhite);
        c.SetHandle(s.DC());
        c.Rectangle(0, 0, 2, 2);
        // The rectangle above left a pen and a brush selected in the first context, so this move
        // has something to undo there.
        c.SetHandle(other.DC());
        expectOriginals("after moving to another context");
        // Measuring text needs the font, so it makes the canvas select one in the new context
        // without painting anything.
        c.TextWidth(L"x");
        EXPECT_EQ(GetCurrentObject(other.DC(), OBJ_FONT), c.Font()->Handle());
        // The canvas has to leave other before the block ends: other was declared after c and is
        // destroyed first, and c would still be attached to its context.
        c.SetHandle(s.DC());
        // This selects the brush again, so that the destructor of the canvas is what has to
        // restore the context, with no SetHandle(nullptr) before it.
        c.FillRect(Rect(0, 0, 1, 1));
    }
    expectOriginals("after the canvas is gone");
}

TEST(Canvas, SelectsLazilyAndAgainAfterAChange) {
    Surface s(8, 8, kWhite);
    const HGDIOBJ pen = GetCurrentObject(s.DC(), OBJ_PEN);
    const HGDIOBJ brush = GetCurrentObject(s.DC(), OBJ_BRUSH);
    const HGDIOBJ font = GetCurrentObject(s.DC(), OBJ_FONT);
    TCanvas c;
    c.SetHandle(s.DC());

    c.FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_BRUSH), c.Brush()->Handle());
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_PEN), pen) << "FillRect needs no pen";
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_FONT), font) << "FillRect needs no font";

    c.MoveTo(0, 0);
    c.LineTo(3, 0);
    // The handle is kept only to find out below whether it still exists after the change.
    HGDIOBJ oldPen = GetCurrentObject(s.DC(), OBJ_PEN);
    EXPECT_EQ(oldPen, c.Pen()->Handle());
    // The change reaches the canvas through the pen, with no call on the canvas itself. The old
    // pen has to be deselected before it is deleted, as GDI does not free a selected object
    // properly.
    c.Pen()->SetColor(clRed);
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_PEN), pen) << "a changed pen is let go at once";
    EXPECT_EQ(GetObjectType(oldPen), 0u) << "and its old handle deleted";
    // The line goes on from (3, 0), where the previous one stopped, so it runs down column 3 and
    // covers (3, 1).
    c.LineTo(3, 3);
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_PEN), c.Pen()->Handle());
    EXPECT_EQ(s.Pixel(3, 1), kRed);

    HGDIOBJ oldBrush = GetCurrentObject(s.DC(), OBJ_BRUSH);
    c.Brush()->SetColor(clBlue);
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_BRUSH), brush);
    EXPECT_EQ(GetObjectType(oldBrush), 0u);
    c.FillRect(Rect(5, 5, 6, 6));
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_BRUSH), c.Brush()->Handle());
    EXPECT_EQ(s.Pixel(5, 5), kBlue);

    // A mode change keeps the pen handle but must reach the context.
    c.Pen()->SetMode(pmNot);
    c.MoveTo(0, 7);
    c.LineTo(2, 7);
    EXPECT_EQ(GetROP2(s.DC()), R2_NOT);
    // The mode inverts the screen and ignores the pen colour, so a white pixel turns black
    // although the pen is red.
    EXPECT_EQ(s.Pixel(0, 7), kBlack);

    c.TextWidth(L"W");
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_FONT), c.Font()->Handle());
    c.Font()->SetSize(14);
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_FONT), font);
    // Refresh lets go of pen and brush without detaching the canvas from the context; the next
    // drawing would select them again.
    c.Refresh();
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(s.DC(), OBJ_BRUSH), brush);
    c.SetHandle(nullptr);
}

namespace {
// A canvas that takes its context only when drawing needs one.
class OnDemandCanvas : public TCanvas {
public:
    // The context is only borrowed: the caller keeps ownership and has to keep it valid as long as
    // the canvas uses it.
    explicit OnDemandCanvas(HDC dc) : FDC(dc) {}
    int Created = 0;

protected:
    // The base canvas calls this when it needs a context and has none. The override must call
    // SetHandle; once that is done, the canvas keeps the context and does not ask again.
    void CreateHandle() override {
        ++Created;
        SetHandle(FDC);
    }

private:
    HDC FDC;
};
}  // namespace

TEST(Canvas, AsksCreateHandleForAContext) {
    TCanvas plain;
    try {
        // The plain canvas has neither a context nor an override to supply one, so drawing ends in
        // the exception. The try block is there to check its message too.
        plain.FillRect(Rect(0, 0, 1, 1));
        FAIL() << "drawing without a context must raise";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), L"Canvas does not allow drawing");
    }
    EXPECT_THROW(plain.Handle(), EInvalidOperation);

    Surface s(4, 4, kWhite);
    OnDemandCanvas c(s.DC());
    EXPECT_EQ(c.Created, 0);
    // Changing the brush needs no context, so the first request comes with the drawing. Two
    // drawings follow, and Created still ends at 1.
    c.Brush()->SetColor(clRed);
    c.FillRect(Rect(0, 0, 4, 4));
    c.FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(c.Created, 1);
    EXPECT_EQ(s.Pixel(3, 3), kRed);
    c.SetHandle(nullptr);
}

TEST(Canvas, FontBrushAndPenAssignmentCopies) {
    TCanvas c;
    TFont f;
    f.SetName(L"Courier New");
    f.SetColor(clBlue);
    c.SetFont(&f);
    // The canvas keeps its own font object and copies the attributes in, so f can change or go
    // away afterwards without affecting the canvas.
    EXPECT_NE(c.Font(), &f);
    EXPECT_EQ(c.Font()->Name(), L"Courier New");
    EXPECT_EQ(c.Font()->Color(), clBlue);
    TPen p;
    p.SetStyle(psDash);
    c.SetPen(&p);
    EXPECT_EQ(c.Pen()->Style(), psDash);
    TBrush b;
    b.SetStyle(bsClear);
    c.SetBrush(&b);
    EXPECT_EQ(c.Brush()->Style(), bsClear);
}

TEST(Canvas, ChangingAndChangeEventsFrameEveryDrawing) {
    Surface s(4, 4, kWhite);
    TCanvas c;
    c.SetHandle(s.DC());
    // The string records the order as well as the number of events: a pair "<>" means that one
    // call was announced before it painted and reported after it. FillRect, LineTo and SetPixels
    // give the three pairs.
    std::string events;
    c.OnChanging = [&](TObject*) { events += '<'; };
    c.OnChange = [&](TObject*) { events += '>'; };
    c.FillRect(Rect(0, 0, 1, 1));
    c.LineTo(2, 2);
    c.TextWidth(L"x");  // measuring draws nothing
    c.SetPixels(0, 0, clRed);
    EXPECT_EQ(events, "<><><>");
    c.SetHandle(nullptr);
}

// ---- canvas locks -----------------------------------------------------------------------

TEST(CanvasLock, CountsAndTryLockFromAnotherThreadFailsAtOnce) {
    TCanvas c;
    EXPECT_EQ(c.LockCount(), 0);
    c.Lock();
    c.Lock();  // re-entrant for the holder
    EXPECT_EQ(c.LockCount(), 2);
    // TryLock is stricter than Lock: it fails even for the thread that already holds the canvas,
    // while Lock just raises the count.
    EXPECT_FALSE(c.TryLock()) << "TryLock fails while anyone holds the canvas";

    bool otherGot = true;
    // The join makes the thread finish before otherGot is read, so the plain bool needs no
    // synchronisation. If TryLock waited instead of failing, the test would hang here.
    std::thread([&] { otherGot = c.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    EXPECT_EQ(c.LockCount(), 2);

    // Every Lock needs its own Unlock; the canvas is free for others only when the count is back
    // at 0.
    c.Unlock();
    c.Unlock();
    EXPECT_EQ(c.LockCount(), 0);

    int countInThread = -1;
    // With the canvas free, another thread can take it. It unlocks before it ends, since a lock
    // belongs to the thread that took it.
    std::thread([&] {
        otherGot = c.TryLock();
        countInThread = c.LockCount();
        if (otherGot) c.Unlock();
    }).join();
    EXPECT_TRUE(otherGot);
    EXPECT_EQ(countInThread, 1);
    EXPECT_EQ(c.LockCount(), 0);
    EXPECT_TRUE(c.TryLock());
    c.Unlock();
}

// ---- canvas drawing ------------------------------------------------------------------------

class CanvasDraw : public ::testing::Test {
protected:
    // S is declared before C, so the surface exists when its context is handed over and outlives
    // the canvas at the end.
    CanvasDraw() : S(12, 8, kWhite) { C.SetHandle(S.DC()); }
    // The canvas lets go of the context here, while both members still exist.
    ~CanvasDraw() override { C.SetHandle(nullptr); }

    Surface S;
    TCanvas C;
};

TEST_F(CanvasDraw, FillRectAndFrameRectStayInsideTheRectangle) {
    C.Brush()->SetColor(clRed);
    C.FillRect(Rect(1, 1, 4, 3));
    // Row takes the line and then a range of columns whose end is left out, and gives one letter
    // per pixel as listed in the key. Rect(1, 1, 4, 3) likewise covers columns 1 to 3 and rows 1
    // and 2.
    EXPECT_EQ(S.Row(0, 0, 6, {{kWhite, '.'}, {kRed, 'R'}}), "......");
    EXPECT_EQ(S.Row(1, 0, 6, {{kWhite, '.'}, {kRed, 'R'}}), ".RRR..");
    EXPECT_EQ(S.Row(2, 0, 6, {{kWhite, '.'}, {kRed, 'R'}}), ".RRR..");
    EXPECT_EQ(S.Row(3, 0, 6, {{kWhite, '.'}, {kRed, 'R'}}), "......");

    S.Fill(kWhite);
    C.Brush()->SetColor(clBlue);
    // The frame is one pixel wide and painted with the brush; the pen plays no part. Its last row
    // and column are 4, one less than the edges of the rectangle.
    C.FrameRect(Rect(1, 1, 5, 5));
    const std::initializer_list<Surface::Key> key = {{kWhite, '.'}, {kBlue, 'B'}};
    EXPECT_EQ(S.Row(1, 0, 6, key), ".BBBB.");
    EXPECT_EQ(S.Row(2, 0, 6, key), ".B..B.");
    EXPECT_EQ(S.Row(4, 0, 6, key), ".BBBB.");
    EXPECT_EQ(S.Row(5, 0, 6, key), "......");

    S.Fill(kWhite);
    C.Brush()->SetStyle(bsClear);
    C.FillRect(Rect(0, 0, 12, 8));
    EXPECT_EQ(S.Count(Rect(0, 0, 12, 8), [](COLORREF c) { return c != kWhite; }), 0)
        << "a clear brush fills nothing";
}

TEST_F(CanvasDraw, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    C.Pen()->SetColor(clBlack);
    C.Brush()->SetColor(clRed);
    // The outline lies inside the rectangle, on columns 1 to 5 and rows 1 to 4. That leaves 3 by 2
    // pixels for the brush.
    C.Rectangle(1, 1, 6, 5);
    const std::initializer_list<Surface::Key> key = {{kWhite, '.'}, {kBlack, 'X'}, {kRed, 'R'}};
    EXPECT_EQ(S.Row(0, 0, 8, key), "........");
    EXPECT_EQ(S.Row(1, 0, 8, key), ".XXXXX..");
    EXPECT_EQ(S.Row(2, 0, 8, key), ".XRRRX..");
    EXPECT_EQ(S.Row(3, 0, 8, key), ".XRRRX..");
    EXPECT_EQ(S.Row(4, 0, 8, key), ".XXXXX..");
    EXPECT_EQ(S.Row(5, 0, 8, key), "........");

    S.Fill(kWhite);
    C.Brush()->SetStyle(bsClear);
    C.Rectangle(Rect(0, 0, 4, 3));
    EXPECT_EQ(S.Row(1, 0, 5, key), "X..X.") << "a clear brush leaves the inside";
}

TEST_F(CanvasDraw, LineToLeavesOutItsEndPoint) {
    C.Pen()->SetColor(clGreen);
    C.MoveTo(1, 2);
    // The line covers columns 1 to 5, five pixels. The end point (6, 2) stays unpainted but
    // becomes the pen position.
    C.LineTo(6, 2);
    EXPECT_EQ(S.Row(2, 0, 8, {{kWhite, '.'}, {kGreen, 'G'}}), ".GGGGG..");
    EXPECT_EQ(C.PenPos(), Point(6, 2));
    // The next line starts at that position and paints the corner, so joined lines have neither a
    // gap nor a pixel drawn twice. It covers rows 2 to 5 and again leaves out its end.
    C.LineTo(6, 6);
    EXPECT_EQ(S.Column(6, 2, 8, {{kWhite, '.'}, {kGreen, 'G'}}), "GGGG..");

    S.Fill(kWhite);
    const TPoint pts[] = {{0, 0}, {3, 0}, {3, 3}};
    // Only the last point of the whole polyline is left out. The corner (3, 0) is painted as the
    // start of the second segment, while (3, 3) stays white.
    C.Polyline(pts);
    EXPECT_EQ(S.Row(0, 0, 5, {{kWhite, '.'}, {kGreen, 'G'}}), "GGGG.");
    EXPECT_EQ(S.Column(3, 0, 5, {{kWhite, '.'}, {kGreen, 'G'}}), "GGG..");
}

TEST_F(CanvasDraw, PenModesCombinePenAndScreen) {
    const COLORREF pen = RGB(0xC0, 0x80, 0x40);
    const COLORREF screen = RGB(0x30, 0x60, 0x90);
    // The mask M is needed because ~ also sets the top byte, which a colour does not use. For
    // example, ~P & M is 0xBF7F3F for a pen of 0x4080C0.
    const std::uint32_t P = pen, D = screen, M = 0xFFFFFF;
    const struct {
        TPenMode Mode;
        std::uint32_t Expected;
    } cases[] = {
        {pmBlack, 0}, {pmWhite, M}, {pmNop, D}, {pmNot, ~D & M}, {pmCopy, P}, {pmNotCopy, ~P & M},
        {pmMergePenNot, (P | ~D) & M}, {pmMaskPenNot, P & ~D & M}, {pmMergeNotPen, (~P | D) & M},
        {pmMaskNotPen, ~P & D & M}, {pmMerge, P | D}, {pmNotMerge, ~(P | D) & M}, {pmMask, P & D},
        {pmNotMask, ~(P & D) & M}, {pmXor, P ^ D}, {pmNotXor, ~(P ^ D) & M},
    };
    C.Pen()->SetColor(static_cast<TColor>(pen));
    for (const auto& c : cases) {
        // The screen colour is restored for every mode, since most of them compute the result from
        // what is already there.
        S.Fill(screen);
        C.Pen()->SetMode(c.Mode);
        C.MoveTo(0, 0);
        C.LineTo(4, 0);
        EXPECT_EQ(Hex(S.Pixel(2, 0)), Hex(c.Expected)) << "pen mode " << int(c.Mode);
        EXPECT_EQ(Hex(S.Pixel(4, 0)), Hex(D)) << "end point, pen mode " << int(c.Mode);
    }
}

TEST_F(CanvasDraw, DottedPenPatternAndItsGaps) {
    // A dotted cosmetic pen draws three pixels and leaves three; the gaps take the
    // brush colour unless the brush is clear.
    const struct {
        TBrushStyle Brush;
        const char* Expected;
    } cases[] = {
        {bsClear, "XXX...XXX..."},
        {bsSolid, "XXXRRRXXXRRR"},
    };
    C.Pen()->SetStyle(psDot);
    C.Pen()->SetColor(clBlack);
    C.Brush()->SetColor(clRed);
    for (const auto& c : cases) {
        S.Fill(kWhite);
        // The brush style decides whether the gaps of the pen are painted, so changing it must
        // reach the context even though only a line is drawn. The line of 12 pixels shows the
        // pattern of six exactly twice.
        C.Brush()->SetStyle(c.Brush);
        C.MoveTo(0, 1);
        C.LineTo(12, 1);
        EXPECT_EQ(S.Row(1, 0, 12, {{kWhite, '.'}, {kBlack, 'X'}, {kRed, 'R'}}), c.Expected)
            << "brush style " << int(c.Brush);
    }
}

TEST_F(CanvasDraw, PixelsReadAndWriteResolvedColours) {
    C.SetPixels(3, 2, clRed);
    EXPECT_EQ(S.Pixel(3, 2), kRed);
    EXPECT_EQ(C.Pixels(3, 2), clRed);
    // The system colour is resolved before it reaches the context, so the pixel holds the actual
    // button colour and reading it back cannot give clBtnFace.
    C.SetPixels(4, 2, clBtnFace);
    EXPECT_EQ(S.Pixel(4, 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(C.Pixels(0, 0), clWhite);
    EXPECT_EQ(C.ClipRect(), Rect(0, 0, 12, 8));
}

TEST_F(CanvasDraw, TextWidthAgreesWithTheFontsExtent) {
    C.Font()->SetName(L"Tahoma");
    C.Font()->SetSize(10);
    C.Font()->SetStyle(TFontStyles{fsBold});
    gdi::MemoryDC dc;
    // A font may be selected into two contexts at once, so the canvas font can be measured
    // independently here. The font must not change while this selection lasts, because a change
    // deletes the handle.
    gdi::Selection selected(dc.Get(), C.Font()->Handle());
    // The empty text is included so that the canvas agrees with GDI there too, whatever extent GDI
    // reports for it.
    for (const wchar_t* text : {L"", L"W", L"Hello, world", L"iiiii"}) {
        SIZE sz{};
        GetTextExtentPoint32W(dc.Get(), text, static_cast<int>(std::wcslen(text)), &sz);
        EXPECT_EQ(C.TextWidth(text), sz.cx) << ToUtf8(text);
        EXPECT_EQ(C.TextHeight(text), sz.cy) << ToUtf8(text);
        EXPECT_EQ(C.TextExtent(text), (TSize{sz.cx, sz.cy}));
    }
    EXPECT_GT(C.TextWidth(L"WWWW"), C.TextWidth(L"WW"));
}

TEST_F(CanvasDraw, TextRectClipsAndFillsWithTheBrush) {
    C.Font()->SetColor(clBlack);
    C.Font()->SetHeight(-14);
    C.Brush()->SetColor(clRed);
    const TRect r = Rect(2, 1, 8, 6);
    // Despite its name, this tests whether a pixel is still white, that is, whether the background
    // shows.
    auto inside = [&](COLORREF c) { return c == kWhite; };
    // The text starts at y = 0, one row above the rectangle, and is much wider than it, so
    // clipping is needed at the top as well as on the right.
    C.TextRect(r, 2, 0, L"WWWWWWWW");
    // The number of painted pixels on the whole surface equals the number inside r. This can only
    // hold if none lies outside.
    EXPECT_EQ(S.Count(Rect(0, 0, 12, 8), [](COLORREF c) { return c != kWhite; }),
              S.Count(r, [](COLORREF c) { return c != kWhite; }))
        << "nothing is painted outside the rectangle";
    EXPECT_EQ(S.Count(r, inside), 0) << "the opaque rectangle covers the background";
    EXPECT_GT(S.Count(r, [](COLORREF c) { return c == kRed; }), 0) << "brush colour behind the text";
    EXPECT_GT(S.Count(r, [](COLORREF c) { return c != kRed; }), 0) << "and some text";

    S.Fill(kWhite);
    C.Brush()->SetStyle(bsClear);
    C.TextRect(r, 2, 0, L"WWWWWWWW");
    EXPECT_EQ(S.Count(Rect(0, 0, 12, 8), [](COLORREF c) { return c == kRed; }), 0)
        << "a clear brush paints no background";
    EXPECT_GT(S.Count(r, [](COLORREF c) { return c != kWhite; }), 0);
    EXPECT_EQ(S.Count(Rect(8, 0, 12, 8), [](COLORREF c) { return c != kWhite; }), 0);
}

TEST_F(CanvasDraw, TextOutUsesBrushAsBackgroundAndMovesThePen) {
    C.Font()->SetColor(clBlack);
    C.Brush()->SetColor(clRed);
    C.TextOut(1, 1, L"ii");
    const int w = C.TextWidth(L"ii"), h = C.TextHeight(L"ii");
    // The pen ends up right behind the text but at the same height, so a further text can go on
    // from there.
    EXPECT_EQ(C.PenPos(), Point(1 + w, 1));
    // The text cell can be larger than the surface of 12 by 8, so its edges are cut to the surface
    // before the pixels are counted.
    const TRect cell = Rect(1, 1, std::min(1 + w, 12), std::min(1 + h, 8));
    EXPECT_EQ(S.Count(cell, [](COLORREF c) { return c == kWhite; }), 0);
    EXPECT_EQ(S.Pixel(0, 0), kWhite);
}

namespace {
// A bitmap of the given size filled with one colour, with one marked pixel.
void MakePicture(TBitmap& b, int w, int h, TColor fill, TPoint mark, TColor markColor) {
    // The size comes first, since there is no picture to draw on while it is 0 by 0. The mark is
    // set last because the fill would cover it.
    b.SetSize(w, h);
    b.Canvas()->Brush()->SetColor(fill);
    b.Canvas()->FillRect(Rect(0, 0, w, h));
    b.Canvas()->SetPixels(mark.X, mark.Y, markColor);
}
}  // namespace

TEST_F(CanvasDraw, DrawCopiesTheBitmapWithTheCopyMode) {
    TBitmap b;
    MakePicture(b, 3, 2, clRed, Point(2, 1), clBlue);
    // The bitmap covers columns 4 to 6 and rows 3 and 4, so its mark at (2, 1) lands on (6, 4).
    // The rows printed below start at column 3.
    C.Draw(4, 3, &b);
    const std::initializer_list<Surface::Key> key = {{kWhite, '.'}, {kRed, 'R'}, {kBlue, 'B'}, {kBlack, 'X'},
                                                    {RGB(0, 255, 255), 'C'}, {RGB(255, 255, 0), 'Y'}};
    EXPECT_EQ(S.Row(2, 3, 8, key), ".....");
    EXPECT_EQ(S.Row(3, 3, 8, key), ".RRR.");
    EXPECT_EQ(S.Row(4, 3, 8, key), ".RRB.");
    EXPECT_EQ(S.Row(5, 3, 8, key), ".....");

    // This mode copies the inverted source: red (255, 0, 0) becomes cyan and blue (0, 0, 255)
    // becomes yellow.
    C.SetCopyMode(cmNotSrcCopy);
    C.Draw(0, 0, &b);
    EXPECT_EQ(S.Row(0, 0, 4, key), "CCC.");
    EXPECT_EQ(S.Row(1, 0, 4, key), "CCY.");

    TBitmap empty;
    C.Draw(0, 0, &empty);  // nothing to draw
    C.Draw(0, 0, nullptr);
}

TEST_F(CanvasDraw, TransparentBitmapKeepsTheBackgroundUnderItsKeyColour) {
    TBitmap b;
    MakePicture(b, 3, 3, clSilver, Point(1, 1), clBlue);
    // The top-left pixel gets a colour of its own, so the test would notice if the key were taken
    // from that corner.
    b.Canvas()->SetPixels(0, 0, clRed);
    b.SetTransparent(true);  // key: the bottom-left pixel, silver
    EXPECT_EQ(b.TransparentColor(), clSilver);
    S.Fill(kGreen);
    C.Draw(1, 1, &b);
    const std::initializer_list<Surface::Key> key = {{kGreen, 'g'}, {kRed, 'R'}, {kBlue, 'B'}};
    // The bitmap starts at column 1. Its red corner shows, and the two silver pixels beside it
    // leave the green surface visible.
    EXPECT_EQ(S.Row(1, 0, 5, key), "gRggg");
    EXPECT_EQ(S.Row(2, 0, 5, key), "ggBgg");
    EXPECT_EQ(S.Row(3, 0, 5, key), "ggggg");
}

TEST_F(CanvasDraw, StretchDrawAndCopyRectScale) {
    TBitmap b;
    MakePicture(b, 2, 2, clRed, Point(1, 1), clBlue);
    // Each source pixel becomes a block of 2 by 2, so the blue mark at (1, 1) fills columns 2 and
    // 3 of rows 2 and 3.
    C.StretchDraw(Rect(0, 0, 4, 4), &b);
    const std::initializer_list<Surface::Key> key = {{kWhite, '.'}, {kRed, 'R'}, {kBlue, 'B'}};
    EXPECT_EQ(S.Row(0, 0, 5, key), "RRRR.");
    EXPECT_EQ(S.Row(1, 0, 5, key), "RRRR.");
    EXPECT_EQ(S.Row(2, 0, 5, key), "RRBB.");
    EXPECT_EQ(S.Row(3, 0, 5, key), "RRBB.");
    EXPECT_EQ(S.Row(4, 0, 5, key), ".....");

    C.CopyRect(Rect(6, 0, 8, 2), b.Canvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(S.Row(0, 6, 9, key), "RR.");
    EXPECT_EQ(S.Row(1, 6, 9, key), "RB.");
}

// ---- bitmaps --------------------------------------------------------------------------------

namespace {
// The pixels come row by row from the top, so (x, y) is at index y * width + x. Reading through
// the canvas makes bitmaps of different formats comparable.
std::vector<TColor> PixelsOf(TBitmap& b) {
    std::vector<TColor> v;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) v.push_back(b.Canvas()->Pixels(x, y));
    return v;
}

std::vector<Byte> Saved(TBitmap& b) {
    TMemoryStream m;
    b.SaveToStream(&m);
    return m.Bytes();
}

// A 4-bit bitmap file, 3 x 2, with the standard 16 colours; the rows bottom-up.
std::vector<Byte> FourBitFile(std::initializer_list<Byte> rowsBottomUp) {
    // An RGBQUAD stores blue, green, red and a reserved byte, so entry 9, {0, 0, 255, 0}, is red.
    // Entry 8 is silver and entry 15 white.
    const RGBQUAD vga[16] = {{0, 0, 0, 0}, {0, 0, 128, 0}, {0, 128, 0, 0}, {0, 128, 128, 0},
                             {128, 0, 0, 0}, {128, 0, 128, 0}, {128, 128, 0, 0}, {128, 128, 128, 0},
                             {192, 192, 192, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {0, 255, 255, 0},
                             {255, 0, 0, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = 3;
    // A positive height means that the rows are stored bottom-up. Three pixels of 4 bits take 12
    // bits, and each row is padded to 4 bytes, so callers pass 8 bytes for the two rows.
    ih.biHeight = 2;
    ih.biPlanes = 1;
    ih.biBitCount = 4;
    ih.biCompression = BI_RGB;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    // The pixels start after 14 bytes of file header, 40 of info header and 64 of colour table, at
    // 118. With 8 bytes of rows the file has 126 bytes.
    fh.bfOffBits = sizeof fh + sizeof ih + sizeof vga;
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + rowsBottomUp.size());
    std::vector<Byte> out(fh.bfSize);
    std::memcpy(out.data(), &fh, sizeof fh);
    std::memcpy(out.data() + sizeof fh, &ih, sizeof ih);
    std::memcpy(out.data() + sizeof fh + sizeof ih, vga, sizeof vga);
    std::copy(rowsBottomUp.begin(), rowsBottomUp.end(), out.begin() + fh.bfOffBits);
    return out;
}

void LoadBytes(TBitmap& b, const std::vector<Byte>& bytes) {
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing leaves the position at the end, and loading starts at the current position, so it
    // must go back to 0.
    m.SetPosition(0);
    b.LoadFromStream(&m);
}
}  // namespace

TEST(Bitmap, StartsEmptyAndResizesKeepingThePicture) {
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Handle(), nullptr);
    EXPECT_EQ(b.PixelFormat(), pfDevice);
    // One dimension alone makes no picture, but the width is remembered and takes effect once the
    // height is set.
    b.SetWidth(4);
    EXPECT_TRUE(b.Empty()) << "no picture while the height is 0";
    b.SetHeight(3);
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(PixelsOf(b), std::vector<TColor>(12, clWhite)) << "a new picture is white";
    b.Canvas()->SetPixels(0, 0, clRed);
    // Growing keeps the old picture at the top left and fills the added row and column with white.
    b.SetSize(5, 4);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 4);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(b.Canvas()->Pixels(4, 3), clWhite);
    BITMAP bm{};
    ASSERT_NE(GetObjectW(b.Handle(), sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 4);
    b.SetSize(0, 0);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, ChangeNotifiedOnModification) {
    TBitmap b;
    ChangeCounter changes(b);
    b.SetSize(2, 2);
    EXPECT_EQ(changes.Count, 1);
    b.SetSize(2, 2);
    EXPECT_EQ(changes.Count, 1) << "same size";
    b.Canvas()->FillRect(Rect(0, 0, 1, 1));
    b.Canvas()->SetPixels(1, 1, clRed);
    EXPECT_EQ(changes.Count, 3) << "every drawing on the canvas";
    TBitmap other;
    // Unlike a font or pen, a bitmap reports an Assign even when the picture it receives looks the
    // same, so the count goes from 3 to 4.
    other.Assign(&b);
    b.Assign(&other);
    EXPECT_EQ(changes.Count, 4);
    b.SetPixelFormat(pf24bit);
    EXPECT_EQ(changes.Count, 5);
}

TEST(Bitmap, AssignMakesAnIndependentCopy) {
    TBitmap a;
    MakePicture(a, 4, 3, clRed, Point(3, 2), clBlue);
    // The format is changed after the picture is drawn, so an existing picture is converted. The
    // pixels to compare with are read only after that.
    a.SetPixelFormat(pf24bit);
    TBitmap b;
    b.Assign(&a);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    EXPECT_NE(b.Handle(), a.Handle());
    const std::vector<TColor> before = PixelsOf(a);
    EXPECT_EQ(PixelsOf(b), before);

    // The copy is checked in both directions: first the source is drawn on and resized, then the
    // copy is drawn on.
    a.Canvas()->SetPixels(0, 0, clLime);
    a.SetSize(6, 6);
    EXPECT_EQ(PixelsOf(b), before) << "later changes of the source do not reach the copy";
    b.Canvas()->SetPixels(1, 1, clYellow);
    EXPECT_EQ(a.Canvas()->Pixels(1, 1), clRed);

    // Assigning null empties the bitmap, whereas an object of an unsuitable type raises an
    // exception.
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());
    TFont f;
    EXPECT_THROW(b.Assign(&f), EConvertError);
}

TEST(Bitmap, HandleIsFreeForOtherContexts) {
    TBitmap b;
    MakePicture(b, 2, 2, clRed, Point(0, 0), clBlue);
    // GDI lets a bitmap be selected into only one context at a time. Handle therefore has to take
    // it out of the canvas's own context first, or the selection below would fail.
    HBITMAP h = b.Handle();
    {
        gdi::MemoryDC dc;
        gdi::Selection selected(dc.Get(), h);
        EXPECT_TRUE(selected.Selected()) << "the canvas let go of the bitmap";
        EXPECT_EQ(GetPixel(dc.Get(), 0, 0), kBlue);
    }
    // The block above has ended, so the other context has let go and the canvas can select the
    // bitmap again.
    b.Canvas()->SetPixels(1, 1, clBlue);  // the canvas takes it back
    EXPECT_EQ(b.Canvas()->Pixels(1, 1), clBlue);
}

TEST(Bitmap, AdoptsAHandle) {
    TBitmap b;
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 3, 2);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(ddb, nullptr);
    {
        // The picture is painted with plain GDI calls, and the block ends the selection before the
        // bitmap is handed over.
        gdi::MemoryDC dc;
        gdi::Selection selected(dc.Get(), ddb);
        RECT r{0, 0, 3, 2};
        FillRect(dc.Get(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetPixel(dc.Get(), 2, 1, kRed);
    }
    // The count is taken after the bitmap was created, so the increase below comes from the
    // adoption: a raw handle is not counted until the library owns it.
    const int before = GdiObjectCount();
    b.SetHandle(ddb);
    EXPECT_EQ(GdiObjectCount(), before + 1);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clBlack);
    EXPECT_EQ(b.Canvas()->Pixels(2, 1), clRed);

    // Ownership goes back to the caller, so the bitmap must survive, the library's count must fall
    // to where it was, and the test has to delete the handle itself.
    HBITMAP mine = b.ReleaseHandle();
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(GdiObjectCount(), before);
    EXPECT_EQ(GetObjectType(mine), static_cast<DWORD>(OBJ_BITMAP));
    DeleteObject(mine);
}

TEST(Bitmap, StreamRoundTripKeepsFormatAndPixels) {
    for (TPixelFormat format : {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE("pixel format " + std::to_string(int(format)));
        TBitmap a;
        a.SetPixelFormat(format);
        // With a width of 5, a 24-bit row takes 15 bytes and is padded to 16, so an error in the
        // row length would shift the pixels of the next row.
        MakePicture(a, 5, 3, clWhite, Point(4, 0), clBlack);  // odd width: padded rows
        a.Canvas()->SetPixels(0, 2, clBlack);
        // A 1-bit bitmap has only two colours, already used by black and white, so red is tried in
        // the other formats only.
        if (format != pf1bit) a.Canvas()->SetPixels(2, 1, clRed);

        const std::vector<Byte> bytes = Saved(a);
        // The two headers take 14 + 40 = 54 bytes. The check ends the test before the copies below
        // could read past a shorter file.
        ASSERT_GE(bytes.size(), 54u);
        BITMAPFILEHEADER fh;
        BITMAPINFOHEADER ih;
        std::memcpy(&fh, bytes.data(), sizeof fh);
        std::memcpy(&ih, bytes.data() + sizeof fh, sizeof ih);
        EXPECT_EQ(fh.bfType, 0x4D42);
        EXPECT_EQ(fh.bfSize, bytes.size());
        EXPECT_EQ(ih.biWidth, 5);
        EXPECT_EQ(ih.biHeight, 3);

        TBitmap b;
        LoadBytes(b, bytes);
        // A device bitmap has no file format of its own and is stored with 32 bits per pixel, so
        // that is what loading gives back.
        EXPECT_EQ(b.PixelFormat(), format == pfDevice ? pf32bit : format);
        EXPECT_EQ(b.Width(), 5);
        EXPECT_EQ(b.Height(), 3);
        EXPECT_EQ(PixelsOf(b), PixelsOf(a));
        EXPECT_EQ(Saved(b), bytes) << "saving the loaded copy gives the same file";
    }
}

TEST(Bitmap, LoadKeepsAFourBitPaletteAndStopsAtTheFilesEnd) {
    // Bottom row: black, silver, white; top row: red, silver, silver (4-bit indexes).
    const std::vector<Byte> file = FourBitFile({0x08, 0xF0, 0, 0, 0x98, 0x80, 0, 0});
    TMemoryStream m;
    m.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    // The extra bytes show whether loading reads too far: the position must be 126, the size of
    // the bitmap file, and not 129.
    const Byte trailer[3] = {1, 2, 3};
    m.WriteBuffer(trailer, 3);
    m.SetPosition(0);

    TBitmap b;
    b.LoadFromStream(&m);
    EXPECT_EQ(m.Position(), static_cast<std::int64_t>(file.size())) << "reads exactly the bitmap";
    EXPECT_EQ(b.PixelFormat(), pf4bit);
    // The list starts with the top row, which the file stores last: bytes 0x98 0x80 hold the
    // indexes 9, 8, 8, that is red, silver, silver.
    EXPECT_EQ(PixelsOf(b), (std::vector<TColor>{clRed, clSilver, clSilver, clBlack, clSilver, clWhite}));

    const std::vector<Byte> saved = Saved(b);
    BITMAPINFOHEADER ih;
    std::memcpy(&ih, saved.data() + sizeof(BITMAPFILEHEADER), sizeof ih);
    EXPECT_EQ(ih.biBitCount, 4);
    // This stops the test if the sizes differ, because the comparison below assumes that both
    // ranges are equally long.
    ASSERT_EQ(saved.size(), file.size());
    // The comparison starts at byte 54, right after the headers, and covers the 64 bytes of
    // colours and the 8 bytes of rows.
    const std::size_t tableAt = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    EXPECT_TRUE(std::equal(saved.begin() + tableAt, saved.end(), file.begin() + tableAt))
        << "same colour table and bits";
}

TEST(Bitmap, LoadRejectsBrokenData) {
    const std::vector<Byte> good = FourBitFile({0x08, 0xF0, 0, 0, 0x98, 0x80, 0, 0});
    // Each case edits a fresh copy of the valid file, so it differs from it in the named respect
    // alone.
    auto with = [&](std::function<void(std::vector<Byte>&)> edit) {
        std::vector<Byte> v = good;
        edit(v);
        return v;
    };
    // The info header follows the 14 bytes of the file header. The pointer is valid only until the
    // vector is resized.
    auto header = [](std::vector<Byte>& v) { return reinterpret_cast<BITMAPINFOHEADER*>(v.data() + 14); };
    // In "truncated bits" byte 2, the low byte of the file size, is set to 126 - 3 = 123, so the
    // header agrees with the data and only the pixels are short. Without that, the case would
    // repeat "file size past the end", which claims 255 bytes. The huge picture asks for 2^40
    // pixels, more than 32-bit arithmetic can hold.
    const struct {
        const char* What;
        std::vector<Byte> Bytes;
    } cases[] = {
        {"no BM", with([](auto& v) { v[0] = 'X'; })},
        {"truncated bits", with([](auto& v) { v.resize(v.size() - 3); v[2] = static_cast<Byte>(v.size()); })},
        {"file size past the end", with([](auto& v) { v[2] = 0xFF; })},
        {"short file", std::vector<Byte>(good.begin(), good.begin() + 10)},
        {"zero width", with([&](auto& v) { header(v)->biWidth = 0; })},
        {"3 bits per pixel", with([&](auto& v) { header(v)->biBitCount = 3; })},
        {"huge picture", with([&](auto& v) { header(v)->biWidth = 1 << 20; header(v)->biHeight = 1 << 20; })},
        {"colour table past the end", with([&](auto& v) { header(v)->biClrUsed = 100000; })},
        {"bad header size", with([&](auto& v) { header(v)->biSize = 1000; })},
    };
    for (const auto& c : cases) {
        TBitmap b;
        // The old size differs from the 3 by 2 of the file, so a load that changed the bitmap
        // before finding the error would show.
        b.SetSize(7, 7);
        EXPECT_THROW(LoadBytes(b, c.Bytes), EInvalidGraphic) << c.What;
        EXPECT_EQ(b.Width(), 7) << c.What << ": a failed load leaves the bitmap as it was";
    }
}

TEST(Bitmap, EmptyBitmapStreamsNothing) {
    TBitmap empty;
    EXPECT_TRUE(Saved(empty).empty());
    TBitmap b;
    b.SetSize(3, 3);
    TMemoryStream m;
    // An empty stream is the saved form of an empty bitmap, so loading it clears b and raises
    // nothing. The 10 bytes of the "short file" case above are an error instead.
    b.LoadFromStream(&m);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, MissingResourceRaisesResNotFound) {
    TBitmap b;
    // The message must name the resource that was asked for, so the exception is caught here and
    // not just expected.
    try {
        b.LoadFromResourceName(GetModuleHandleW(nullptr), L"NO_SUCH_BITMAP");
        FAIL() << "EResNotFound expected";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), L"Resource NO_SUCH_BITMAP not found");
    }
    EXPECT_THROW(b.LoadFromResourceID(GetModuleHandleW(nullptr), 31999), EResNotFound);
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, LoadsABitmapResource) {
    // The system's check-box bitmap (OBM_CHECKBOXES) is a bitmap resource of user32.
    constexpr int kObmCheckBoxes = 32759;
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    // Whether this resource exists depends on the system, so the test is skipped and not failed
    // where it is missing.
    if (!FindResourceW(user32, MAKEINTRESOURCEW(kObmCheckBoxes), reinterpret_cast<LPCWSTR>(RT_BITMAP)))
        GTEST_SKIP() << "user32 keeps no check-box bitmap resource here";
    // GDI loads the same bitmap by its own route, which gives the expected size without fixing
    // numbers that vary between systems.
    HBITMAP system = LoadBitmapW(nullptr, MAKEINTRESOURCEW(kObmCheckBoxes));
    ASSERT_NE(system, nullptr);
    BITMAP bm{};
    GetObjectW(system, sizeof bm, &bm);
    DeleteObject(system);

    TBitmap b;
    b.LoadFromResourceID(user32, kObmCheckBoxes);
    EXPECT_EQ(b.Width(), bm.bmWidth);
    EXPECT_EQ(b.Height(), bm.bmHeight);
}

// ---- leaks ------------------------------------------------------------------------------------

TEST(GraphicsLeak, CanvasBitmapAndFontLifeCyclesFreeEverything) {
    // Both counters are compared with their values at the start, because earlier tests in the same
    // process may have raised them, the fault counter above all.
    const int before = GdiObjectCount();
    const int faults = GdiSelectionFaults();
    // The raw handles are kept outside the block so that GDI can be asked about them once their
    // owners are gone.
    HFONT fontHandle = nullptr;
    HBITMAP bitmapHandle = nullptr;
    {
        Surface s(16, 16, kWhite);
        TCanvas c;
        c.SetHandle(s.DC());
        c.Font()->SetSize(12);
        c.TextOut(0, 0, L"Leak");
        // The handle is taken before the style changes, so it belongs to a font that is replaced
        // while the canvas is in use and not at its end.
        fontHandle = c.Font()->Handle();
        c.Font()->SetStyle(TFontStyles{fsItalic});
        c.Pen()->SetStyle(psDot);
        c.LineTo(5, 5);
        c.Brush()->SetStyle(bsCross);
        c.Rectangle(0, 0, 6, 6);

        TBitmap b;
        MakePicture(b, 8, 8, clRed, Point(1, 1), clBlue);
        b.Canvas()->Font()->Assign(c.Font());
        b.Canvas()->TextOut(0, 0, L"x");
        b.SetTransparent(true);
        c.Draw(2, 2, &b);
        TBitmap copy;
        copy.Assign(&b);
        TMemoryStream m;
        copy.SaveToStream(&m);
        m.SetPosition(0);
        TBitmap loaded;
        loaded.LoadFromStream(&m);
        // Converting and resizing each replace the GDI bitmap behind loaded, so the ones left
        // behind must be freed as well. The handle is read after both steps and is the final one.
        loaded.SetPixelFormat(pf4bit);
        loaded.SetSize(4, 12);
        bitmapHandle = loaded.Handle();
        c.StretchDraw(Rect(0, 0, 3, 3), &loaded);
        // This makes sure that the counter really moved; otherwise the comparison after the block
        // could hold without proving anything.
        EXPECT_GT(GdiObjectCount(), before);
        c.SetHandle(nullptr);
    }
    EXPECT_EQ(GdiObjectCount(), before);
    EXPECT_EQ(GdiSelectionFaults(), faults) << "an object was deleted while selected, or a context went back with one";
    EXPECT_EQ(GetObjectType(fontHandle), 0u) << "the font handle was deleted";
    EXPECT_EQ(GetObjectType(bitmapHandle), 0u) << "the bitmap was deleted";
}
