// The dialogs behind the inspector's ellipsis buttons: the system's colour and font
// dialogs, and a small multi-line editor for string lists (a dialog made from an
// in-memory template, so the library needs no resource of its own).
#include "inspector/PropertyInspector.h"

#include "host/Graphics.h"

#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <vector>

namespace varnel {

namespace {

HWND OwnerWindow(host::TWinControl* control) { return control->HandleAllocated() ? control->Handle() : nullptr; }

// ---- the string-list editor ----

constexpr int kEditId = 100;

struct TLinesDialog {
    String Caption;
    String Text;
};

INT_PTR CALLBACK LinesDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* data = reinterpret_cast<TLinesDialog*>(lParam);
        ::SetWindowTextW(dialog, data->Caption.c_str());
        ::SetDlgItemTextW(dialog, kEditId, data->Text.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* data = reinterpret_cast<TLinesDialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
            HWND edit = ::GetDlgItem(dialog, kEditId);
            std::vector<wchar_t> buffer(static_cast<size_t>(::GetWindowTextLengthW(edit)) + 1);
            ::GetWindowTextW(edit, buffer.data(), static_cast<int>(buffer.size()));
            data->Text = buffer.data();
            ::EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

// A dialog template in memory: the header, then per item its header, class, text and
// extra count, each item aligned to a DWORD.
class TTemplate {
public:
    explicit TTemplate(short cx, short cy) {
        DLGTEMPLATE t{};
        t.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        t.cx = cx;
        t.cy = cy;
        Append(&t, sizeof t);
        Word(0);  // no menu
        Word(0);  // the standard class
        Word(0);  // the caption is set at WM_INITDIALOG
        Word(8);
        Text(L"MS Shell Dlg");
        FCountAt = offsetof(DLGTEMPLATE, cdit);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const wchar_t* text) {
        while (FBytes.size() % 4) FBytes.push_back(0);
        DLGITEMTEMPLATE i{};
        i.style = style | WS_CHILD | WS_VISIBLE;
        i.x = x;
        i.y = y;
        i.cx = cx;
        i.cy = cy;
        i.id = id;
        Append(&i, sizeof i);
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
        WORD count = 0;
        std::memcpy(&count, FBytes.data() + FCountAt, sizeof count);
        ++count;
        std::memcpy(FBytes.data() + FCountAt, &count, sizeof count);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(FBytes.data()); }

private:
    void Append(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        FBytes.insert(FBytes.end(), b, b + n);
    }
    void Word(WORD w) { Append(&w, sizeof w); }
    void Text(const wchar_t* s) { Append(s, (std::wcslen(s) + 1) * sizeof(wchar_t)); }

    std::vector<unsigned char> FBytes;
    size_t FCountAt = 0;
};

}  // namespace

bool TPropertyInspector::ExecuteColorDialog(host::TColor& Color) {
    static COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = OwnerWindow(this);
    cc.rgbResult = static_cast<COLORREF>(host::ColorToRGB(Color));
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!::ChooseColorW(&cc)) return false;
    Color = static_cast<host::TColor>(cc.rgbResult);
    return true;
}

bool TPropertyInspector::ExecuteFontDialog(host::TFont& Font) {
    // The dialog starts from the font's own properties.
    LOGFONTW lf{};
    lf.lfHeight = Font.Height();
    lf.lfWeight = Font.Style().Contains(host::fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = Font.Style().Contains(host::fsItalic);
    lf.lfUnderline = Font.Style().Contains(host::fsUnderline);
    lf.lfStrikeOut = Font.Style().Contains(host::fsStrikeOut);
    lf.lfCharSet = static_cast<BYTE>(Font.Charset());
    Font.Name().copy(lf.lfFaceName, LF_FACESIZE - 1);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = OwnerWindow(this);
    cf.lpLogFont = &lf;
    cf.rgbColors = static_cast<COLORREF>(host::ColorToRGB(Font.Color()));
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    if (!::ChooseFontW(&cf)) return false;
    Font.SetName(lf.lfFaceName);
    Font.SetHeight(lf.lfHeight);
    host::TFontStyles style;
    if (lf.lfWeight >= FW_BOLD) style += host::fsBold;
    if (lf.lfItalic) style += host::fsItalic;
    if (lf.lfUnderline) style += host::fsUnderline;
    if (lf.lfStrikeOut) style += host::fsStrikeOut;
    Font.SetStyle(style);
    Font.SetCharset(static_cast<host::TFontCharset>(lf.lfCharSet));
    Font.SetColor(static_cast<host::TColor>(cf.rgbColors));
    return true;
}

bool TPropertyInspector::ExecuteStringsDialog(const String& Caption, host::TStrings& Lines) {
    TTemplate t(240, 160);
    t.Item(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
               WS_TABSTOP,
           6, 6, 228, 126, kEditId, 0x0081, L"");
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 124, 138, 52, 16, IDOK, 0x0080, L"OK");
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 182, 138, 52, 16, IDCANCEL, 0x0080, L"Cancel");
    TLinesDialog data{Caption, Lines.Text()};
    const INT_PTR result = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.Get(), OwnerWindow(this),
                                                     LinesDialogProc, reinterpret_cast<LPARAM>(&data));
    if (result != IDOK) return false;
    Lines.SetText(data.Text);
    return true;
}

}  // namespace varnel
