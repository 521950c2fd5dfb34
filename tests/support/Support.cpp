// Shared helpers of the test suites (Support.h).

#include "Support.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

namespace vtest {

namespace {

// Every suite that links the helpers gets this environment: an exception that reaches
// the window procedures' barrier while no ExceptionCatcher is active fails the test
// (instead of opening a message box that nobody closes).
class HostEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test. ADD_FAILURE records the failure without throwing or
    // returning early, so the message that raised the exception is still finished normally.
    void SetUp() override {
        host::Application->OnException = [](host::TObject* Sender, const host::Exception& E) {
            ADD_FAILURE() << "exception reached the application: \"" << E.what() << "\" from "
                          << (Sender ? Utf8(Sender->ClassName()) : std::string("(nil)"));
        };
    }
    void TearDown() override { host::Application->OnException = nullptr; }
};

// The variable exists for its initializer: registration has to happen during static
// initialization, before RUN_ALL_TESTS starts. GoogleTest takes ownership of the environment, so
// there is no matching delete.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new HostEnvironment);

// Under Wine on a bare X server (no window manager) a top-level window that was
// activated is a "managed" X window, and hiding or destroying it waits two seconds for a
// window manager that never answers. Unmanaged windows are hidden at once and still get
// the activation and the focus. The X11 driver reads the setting when a process starts,
// so it is written for the test processes that follow (the prefix is the build's own).
[[maybe_unused]] const bool gUnmanagedWindows = [] {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // The key is touched only when ntdll exports the Wine marker; on Windows the registry stays as
    // it is.
    if (!ntdll || !::GetProcAddress(ntdll, "wine_get_version")) return false;  // not Wine
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // Zeroed so that the test below reads a defined value[0]. A missing value or one too long for
    // the buffer makes the query fail and leads to the write as well.
    wchar_t value[8] = {};
    DWORD size = sizeof value;
    // Writes just when the value does not already begin with N. The byte count covers the letter
    // and its terminator, 2 * 2 = 4 bytes, as REG_SZ requires.
    if (::RegQueryValueExW(key, L"Managed", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        value[0] != L'N')
        ::RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), 2 * sizeof(wchar_t));
    ::RegCloseKey(key);
    return true;
}();

// A null target means the window that has the focus at the moment of the call, so two calls can
// give different windows if a key moved the focus in between.
HWND Target(HWND target) { return target ? target : ::GetFocus(); }

// Keys whose messages carry the extended flag in lParam. The flag is what tells the separate arrow
// and editing keys from their numeric keypad twins, which share the same virtual key codes.
bool IsExtendedKey(UINT vk) {
    switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_NUMLOCK: case VK_DIVIDE:
    case VK_RCONTROL: case VK_RMENU: case VK_APPS:
        return true;
    default:
        return false;
    }
}

// Takes client coordinates. The real cursor is moved there first, so that code asking for the
// cursor position while it handles the message gets the same point as the message carries.
void SendMouse(host::TWinControl* control, UINT msg, int x, int y, WPARAM keys) {
    HWND h = control->Handle();
    POINT p{x, y};
    ::ClientToScreen(h, &p);
    ::SetCursorPos(p.x, p.y);
    // The platform may make a move message of its own for the new cursor position; the
    // message sent here stands for it.
    MSG pending;
    // The null window covers all windows of this thread, and PM_QS_INPUT limits the peek to input
    // messages. A move left in the queue would reach the control as a second, unexpected one.
    while (::PeekMessageW(&pending, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE | PM_QS_INPUT)) {
    }
    ::SendMessageW(h, msg, keys, PointLParam(x, y));
    // The message itself was handled synchronously by SendMessage; this delivers whatever its
    // handlers posted, before the test looks at the result.
    PumpMessages();
}

}  // namespace

// ---- tree views ---------------------------------------------------------------------------

void MakeEveryItem(host::TTreeNodes* nodes) {
    // The returned id is dropped: ItemId is called for its effect on the node. With no nodes the
    // loop does nothing.
    for (host::TTreeNode* n = nodes->GetFirstNode(); n; n = n->GetNext()) n->ItemId();
}

// ---- pump ---------------------------------------------------------------------------------

void PumpMessages() {
    // Bounded: a window that keeps posting to itself must not hang the suite.
    for (int round = 0; round < 1000; ++round) {
        host::Application->ProcessMessages();
        // GetQueueStatus reports both what is still queued and what arrived since it was last
        // asked. A nonzero answer therefore costs at most a further round, while zero means the
        // queue is really quiet.
        if (!::GetQueueStatus(QS_ALLINPUT)) return;
    }
}

// Pumps before each regular check of pred, so a timeout of 0 still handles the waiting messages
// once. pred may be called many times and should have no side effects that matter.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        PumpMessages();
        if (pred()) return true;
        // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
        // current count of 0x10 give 0x20, which is 32 ms. The wait below is capped at 20 ms so
        // that conditions changing without a message are noticed too; with 50 ms allowed and 45
        // gone it is 5 ms.
        const DWORD elapsed = ::GetTickCount() - start;
        // The cast needs a timeoutMs that is not negative, since -1 would turn into a wait of
        // weeks. The last call of pred catches a condition that came true just before the
        // deadline.
        if (elapsed >= static_cast<DWORD>(timeoutMs)) return pred();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(20, timeoutMs - elapsed), QS_ALLINPUT);
    }
}

// ---- text ---------------------------------------------------------------------------------

std::string Utf8(const host::String& s) { return host::ToUtf8(s); }

std::string MessageName(UINT msg) {
    using namespace host;
    struct Name {
        UINT Msg;
        const char* Text;
    };
    // Names as they appear in MessageSpy's log entries. Expected logs in tests compare against
    // these strings, so changing one changes what those tests must expect.
    static const Name names[] = {
        {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"}, {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_ENABLE, "WM_ENABLE"}, {WM_SETTEXT, "WM_SETTEXT"}, {WM_GETTEXT, "WM_GETTEXT"},
        {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_SETFONT, "WM_SETFONT"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"}, {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_NOTIFY, "WM_NOTIFY"}, {WM_NCCREATE, "WM_NCCREATE"}, {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCCALCSIZE, "WM_NCCALCSIZE"}, {WM_NCHITTEST, "WM_NCHITTEST"}, {WM_NCPAINT, "WM_NCPAINT"},
        {WM_GETDLGCODE, "WM_GETDLGCODE"}, {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
        {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"},
        {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"}, {WM_SYSCHAR, "WM_SYSCHAR"},
        {WM_COMMAND, "WM_COMMAND"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_TIMER, "WM_TIMER"},
        {WM_HSCROLL, "WM_HSCROLL"}, {WM_VSCROLL, "WM_VSCROLL"}, {WM_CTLCOLOREDIT, "WM_CTLCOLOREDIT"},
        {WM_CTLCOLORLISTBOX, "WM_CTLCOLORLISTBOX"}, {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
        {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_MBUTTONUP, "WM_MBUTTONUP"}, {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
        {WM_DRAWITEM, "WM_DRAWITEM"}, {WM_MEASUREITEM, "WM_MEASUREITEM"}, {WM_CANCELMODE, "WM_CANCELMODE"},
        {WM_CONTEXTMENU, "WM_CONTEXTMENU"}, {WM_MOUSELEAVE, "WM_MOUSELEAVE"}, {WM_NCMOUSELEAVE, "WM_NCMOUSELEAVE"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
        {CM_ACTIVATE, "CM_ACTIVATE"}, {CM_DEACTIVATE, "CM_DEACTIVATE"}, {CM_CANCELMODE, "CM_CANCELMODE"},
        {CM_DIALOGKEY, "CM_DIALOGKEY"}, {CM_DIALOGCHAR, "CM_DIALOGCHAR"}, {CM_FOCUSCHANGED, "CM_FOCUSCHANGED"},
        {CM_PARENTFONTCHANGED, "CM_PARENTFONTCHANGED"}, {CM_PARENTCOLORCHANGED, "CM_PARENTCOLORCHANGED"},
        {CM_VISIBLECHANGED, "CM_VISIBLECHANGED"}, {CM_ENABLEDCHANGED, "CM_ENABLEDCHANGED"},
        {CM_COLORCHANGED, "CM_COLORCHANGED"}, {CM_FONTCHANGED, "CM_FONTCHANGED"},
        {CM_CURSORCHANGED, "CM_CURSORCHANGED"}, {CM_CTL3DCHANGED, "CM_CTL3DCHANGED"},
        {CM_PARENTCTL3DCHANGED, "CM_PARENTCTL3DCHANGED"}, {CM_TEXTCHANGED, "CM_TEXTCHANGED"},
        {CM_MOUSEENTER, "CM_MOUSEENTER"}, {CM_MOUSELEAVE, "CM_MOUSELEAVE"},
        {CM_SHOWINGCHANGED, "CM_SHOWINGCHANGED"}, {CM_ENTER, "CM_ENTER"}, {CM_EXIT, "CM_EXIT"},
        {CM_WANTSPECIALKEY, "CM_WANTSPECIALKEY"}, {CM_RELEASE, "CM_RELEASE"}, {CM_CHILDKEY, "CM_CHILDKEY"},
        {CM_RECREATEWND, "CM_RECREATEWND"}, {CM_INVALIDATE, "CM_INVALIDATE"},
        {CN_COMMAND, "CN_COMMAND"}, {CN_NOTIFY, "CN_NOTIFY"}, {CN_DRAWITEM, "CN_DRAWITEM"},
        {CN_MEASUREITEM, "CN_MEASUREITEM"}, {CN_KEYDOWN, "CN_KEYDOWN"}, {CN_KEYUP, "CN_KEYUP"},
        {CN_CHAR, "CN_CHAR"}, {CN_SYSKEYDOWN, "CN_SYSKEYDOWN"}, {CN_SYSCHAR, "CN_SYSCHAR"},
        {CN_CTLCOLOREDIT, "CN_CTLCOLOREDIT"}, {CN_CTLCOLORLISTBOX, "CN_CTLCOLORLISTBOX"},
        {CN_CTLCOLORSTATIC, "CN_CTLCOLORSTATIC"}, {CN_HSCROLL, "CN_HSCROLL"}, {CN_VSCROLL, "CN_VSCROLL"},
    };
    // A linear search in which the first match wins. A message outside the table gets a
    // hexadecimal name instead, for example 0x0401 becomes "msg 0x0401".
    for (const Name& n : names)
        if (n.Msg == msg) return n.Text;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "msg 0x%04X", msg);
    return buffer;
}

// ---- input ---------------------------------------------------------------------------------

LPARAM KeyLParam(UINT vk, bool up, bool alt) {
    const UINT scan = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) & 0xFF;
    // The low word is the repeat count, 1 for a single press; the scan code goes into bits 16 to
    // 23, hence the mask to one byte above.
    std::uint32_t lp = 1u | (scan << 16);
    if (IsExtendedKey(vk)) lp |= 1u << 24;
    // Bit 29 is the context code, set while Alt is held. It belongs with the WM_SYSKEY messages
    // that PostKeyPress sends for alt.
    if (alt) lp |= 1u << 29;
    // Bit 30 says the key was down before and bit 31 that it is being released; a key-up message
    // has both set.
    if (up) lp |= (1u << 30) | (1u << 31);
    return static_cast<LPARAM>(lp);
}

void MouseMove(host::TWinControl* control, int x, int y, WPARAM keys) { SendMouse(control, WM_MOUSEMOVE, x, y, keys); }

void MouseDown(host::TWinControl* control, host::TMouseButton button, int x, int y, WPARAM keys) {
    // Both tables are indexed by the enum value, so they rely on its order being left, right,
    // middle, starting at 0.
    static const UINT msgs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const WPARAM bits[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    // The button's own bit is added because Windows reports the state after the event, when the
    // button is already down. MouseUp leaves it out for the same reason; the caller passes only
    // further keys or buttons.
    SendMouse(control, msgs[button], x, y, keys | bits[button]);
}

void MouseUp(host::TWinControl* control, host::TMouseButton button, int x, int y, WPARAM keys) {
    static const UINT msgs[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    SendMouse(control, msgs[button], x, y, keys);
}

void Click(host::TWinControl* control, int x, int y) {
    MouseDown(control, host::mbLeft, x, y);
    MouseUp(control, host::mbLeft, x, y);
}

// The release is posted before the press is sent. The native tree view runs a loop of its own
// inside WM_LBUTTONDOWN, waiting for a release or a drag; with no release queued, SendMessage
// would not come back. The press is still handled first, since a sent message bypasses the queue.
void ClickTree(HWND tree, int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(tree, &p);
    ::SetCursorPos(p.x, p.y);
    ::PostMessageW(tree, WM_LBUTTONUP, 0, PointLParam(x, y));
    ::SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, PointLParam(x, y));
    PumpMessages();
}

// Walks from the left edge towards row.x, one pixel at a time, asking the tree what lies there.
// The given point serves as the right limit and supplies the height.
POINT TreeButtonOnRow(HWND tree, POINT row) {
    for (int x = 0; x < row.x; ++x) {
        TVHITTESTINFO hit{};
        hit.pt = POINT{x, row.y};
        ::SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        // The first hit is the button's left edge; two pixels further lies inside it. A first hit
        // at x = 23 returns 25.
        if (hit.flags & TVHT_ONITEMBUTTON) return POINT{x + 2, row.y};
    }
    // A non-fatal failure: the caller goes on with its own point, and the test is already marked
    // as failed.
    ADD_FAILURE() << "no button on the row";
    return row;
}

// Follows the order Windows uses, down, up, double-click, up: the double-click message takes the
// place of the second press. Sending it directly makes the result independent of the system's
// double-click time.
void DoubleClick(host::TWinControl* control, int x, int y) {
    Click(control, x, y);
    SendMouse(control, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    MouseUp(control, host::mbLeft, x, y);
}

// Two pixels in from the bottom right corner, (1918, 1078) on a 1920 by 1080 screen. The pump lets
// the messages caused by the jump arrive now rather than during the test.
void MoveCursorAway() {
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 2, ::GetSystemMetrics(SM_CYSCREEN) - 2);
    PumpMessages();
}

// Posted, not sent, so that the key passes through the application's message loop, where work done
// before dispatch also sees it. The mouse helpers go straight to the window procedure instead.
void KeyDown(UINT vk, HWND target) {
    ::PostMessageW(Target(target), WM_KEYDOWN, vk, KeyLParam(vk, false));
    PumpMessages();
}

void KeyUp(UINT vk, HWND target) {
    ::PostMessageW(Target(target), WM_KEYUP, vk, KeyLParam(vk, true));
    PumpMessages();
}

void PressKey(UINT vk, HWND target) {
    // Resolved once, so that press and release go to the same window even if the press moves the
    // focus. If the press destroyed that window, the release goes to whichever window has the
    // focus by then.
    HWND h = Target(target);
    KeyDown(vk, h);
    KeyUp(vk, ::IsWindow(h) ? h : nullptr);
}

void TypeChar(wchar_t ch, HWND target) {
    // The low byte is the virtual key; the shift state in the high byte is dropped. It merely
    // supplies the scan code for lParam: the character is delivered as WM_CHAR alone, without
    // key-down or key-up, even if the keyboard layout has no key for it.
    const UINT vk = LOBYTE(::VkKeyScanW(ch));
    ::PostMessageW(Target(target), WM_CHAR, ch, KeyLParam(vk, false));
    PumpMessages();
}

// Unlike PressKey, queues press and release together before pumping. If handling the press starts
// a loop of its own, such as a menu's, the release is already there for it. Without a focused
// window nothing is posted.
void PostKeyPress(UINT vk, bool alt) {
    const HWND target = ::GetFocus();
    if (!target) return;
    ::PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, KeyLParam(vk, false, alt));
    ::PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, KeyLParam(vk, true, alt));
    PumpMessages();
}

void TypeText(const std::wstring& text, HWND target) {
    // Each character is fully handled before the next is posted. With a null target the focus is
    // looked up anew each time, so the text follows a focus change.
    for (wchar_t ch : text) TypeChar(ch, target);
}

// Changes the calling thread's key table, which GetKeyState reads; GetAsyncKeyState does not see
// it.
KeyState::KeyState(std::initializer_list<UINT> keys) {
    ::GetKeyboardState(FSaved);
    BYTE state[256];
    std::copy(std::begin(FSaved), std::end(FSaved), state);
    for (UINT vk : keys) {
        // The high bit means "down". Or-ing it in keeps the low bit, the toggle state of keys such
        // as Caps Lock, and the mask keeps the index inside the 256 entries.
        state[vk & 0xFF] |= 0x80;
        // The generic modifier follows its left-hand key and the other way round.
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) state[VK_SHIFT] |= 0x80;
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) state[VK_CONTROL] |= 0x80;
        if (vk == VK_LMENU || vk == VK_RMENU) state[VK_MENU] |= 0x80;
    }
    ::SetKeyboardState(state);
}

// Puts the whole table back, not just the keys set above, so nested objects must be destroyed in
// reverse order of creation.
KeyState::~KeyState() { ::SetKeyboardState(FSaved); }

// ---- recording ---------------------------------------------------------------------------------

::testing::AssertionResult EventLog::Equals(const std::vector<std::string>& expected) const {
    if (FEntries == expected) return ::testing::AssertionSuccess();
    // Starts at the length of the heading "expected", which keeps the width - 8 below from going
    // under zero.
    std::size_t width = 8;
    for (const auto& e : expected) width = std::max(width, e.size());
    std::ostringstream out;
    out << "event log differs (rows marked > differ)\n";
    out << "     " << std::string("expected") << std::string(width - 8, ' ') << " | actual\n";
    // Runs to the end of the longer list, so missing and surplus entries both show up. Expecting
    // A, B with only A logged marks row 1, with B against (none).
    const std::size_t rows = std::max(expected.size(), FEntries.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string e = i < expected.size() ? expected[i] : "(none)";
        const std::string a = i < FEntries.size() ? FEntries[i] : "(none)";
        out << (e == a ? "  " : "> ");
        out.width(2);
        out << i << " " << e << std::string(width - std::min(width, e.size()), ' ') << " | " << a << "\n";
    }
    return ::testing::AssertionFailure() << out.str();
}

::testing::AssertionResult EventLog::ContainsInOrder(const std::vector<std::string>& expected) const {
    // Counts the expected entries found so far. Other entries may lie between them: a log of A, X,
    // B, C satisfies A, C. A name expected twice must be logged twice, and an empty list succeeds.
    std::size_t at = 0;
    for (const auto& entry : FEntries)
        if (at < expected.size() && entry == expected[at]) ++at;
    if (at == expected.size()) return ::testing::AssertionSuccess();
    // Here at is below the size, so expected[at] exists: it is the first entry that could not be
    // matched after its predecessors.
    return ::testing::AssertionFailure() << "entry \"" << expected[at] << "\" (#" << at
                                         << " of the expected order) not found in order; log:\n"
                                         << Dump();
}

int EventLog::Count(const std::string& entry) const {
    return static_cast<int>(std::count(FEntries.begin(), FEntries.end(), entry));
}

std::string EventLog::Dump() const {
    std::ostringstream out;
    for (std::size_t i = 0; i < FEntries.size(); ++i) out << "  " << i << " " << FEntries[i] << "\n";
    return out.str();
}

MessageSpy::MessageSpy(host::TControl* control, EventLog& log, std::vector<UINT> filter, std::string prefix)
    : FControl(control), FPrevious(control->WindowProc) {
    // A local copy for the lambda to capture, so the handler does not need the spy object itself.
    // It does hold the control's address and a reference to the log, and the log must outlive the
    // spy.
    host::TWndMethod previous = FPrevious;
    control->WindowProc = [control, &log, filter = std::move(filter), prefix = std::move(prefix),
                           previous](host::TMessage& m) {
        // An empty filter records every message. The entry is added before the message is passed
        // on, so messages triggered while it is handled appear after it in the log.
        if (filter.empty() || std::find(filter.begin(), filter.end(), m.Msg) != filter.end())
            log.Add(prefix + MessageName(m.Msg));
        if (previous) previous(m);
        else control->WndProc(m);
    };
}

// The control must still exist here. Spies on the same control have to go in reverse order, or a
// removed one would be put back.
MessageSpy::~MessageSpy() { FControl->WindowProc = FPrevious; }

// ---- exceptions ----------------------------------------------------------------------------------

ExceptionCatcher::ExceptionCatcher() : FPrevious(host::Application->OnException) {
    // Replaces the handler in force, usually the one HostEnvironment installed, so that exceptions
    // are collected instead of failing the test. The lambda holds this, so the catcher must stay
    // at its address while installed.
    host::Application->OnException = [this](host::TObject* Sender, const host::Exception& E) {
        FCaught.push_back(Caught{Sender, E.what()});
    };
}

ExceptionCatcher::~ExceptionCatcher() { host::Application->OnException = FPrevious; }

// ---- pixels -------------------------------------------------------------------------------------

COLORREF Capture::Pixel(int x, int y) const {
    // RGB leaves the top byte zero, so this value cannot equal a real pixel colour, and a point
    // outside does not pass for a match.
    if (!Contains(x, y)) return 0xFFFFFFFF;
    const std::uint32_t v = FBits[static_cast<std::size_t>(y) * FWidth + x];
    // The bitmap keeps red in the high byte and COLORREF keeps it in the low one, so the order is
    // reversed: 0x00FF8000 becomes RGB(255, 128, 0), stored as 0x000080FF.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Right and bottom are exclusive, and the area is clipped to the capture: left -5 and right 200 on
// a width of 100 scan columns 0 to 99. An empty or inverted area counts 0.
int Capture::CountColor(COLORREF c, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(FHeight, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(FWidth, right); ++x)
            if (Pixel(x, y) == c) ++n;
    return n;
}

bool Capture::Save(const std::wstring& path) const {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = FWidth;
    // A negative height marks the rows as stored top-down, which is how CaptureFrom filled them; a
    // positive one would show the picture upside down.
    info.biHeight = -FHeight;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    // Four bytes a pixel keep each row a multiple of four bytes, so the format needs no row
    // padding and the pixels can be written in one go.
    const DWORD bytes = static_cast<DWORD>(FBits.size() * 4);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + bytes;
    // Stops at the first write that fails. The file is closed either way, and a failed write
    // leaves an incomplete file behind.
    const bool ok = std::fwrite(&file, sizeof file, 1, f) == 1 && std::fwrite(&info, sizeof info, 1, f) == 1 &&
                    std::fwrite(FBits.data(), 1, bytes, f) == bytes;
    std::fclose(f);
    return ok;
}

namespace {

// Pending painting is finished first, then the window's pixels are copied through a memory bitmap
// into the Capture. After the rectangle is fetched, r.right and r.bottom are the width and height
// in both cases: a window at (100, 100, 500, 400) becomes (0, 0, 400, 300).
Capture CaptureFrom(HWND window, bool whole) {
    ::UpdateWindow(window);
    PumpMessages();
    RECT r{};
    if (whole) {
        ::GetWindowRect(window, &r);
        ::OffsetRect(&r, -r.left, -r.top);
    } else {
        ::GetClientRect(window, &r);
    }
    Capture capture(r.right, r.bottom);
    // Left before any device context is taken, so there is nothing to release, and no zero-sized
    // bitmap is requested.
    if (capture.Empty()) return capture;
    HDC source = whole ? ::GetWindowDC(window) : ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r.right;
    info.bmiHeader.biHeight = -r.bottom;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The former bitmap is kept because the DIB must be selected out of the context again before
    // it can be deleted.
    HGDIOBJ old = ::SelectObject(memory, dib);
    ::BitBlt(memory, 0, 0, r.right, r.bottom, source, 0, 0, SRCCOPY);
    ::GdiFlush();
    // GDI may batch its drawing, hence the flush before the bits are read directly. They belong to
    // the DIB, so the copy has to come before DeleteObject.
    std::copy_n(static_cast<const std::uint32_t*>(bits), static_cast<std::size_t>(r.right) * r.bottom, capture.Data());
    ::SelectObject(memory, old);
    ::DeleteObject(dib);
    ::DeleteDC(memory);
    ::ReleaseDC(window, source);
    return capture;
}

}  // namespace

Capture CaptureClient(HWND window) { return CaptureFrom(window, false); }
// Here (0, 0) is the corner of the frame, while in CaptureClient it is the corner of the client
// area; coordinates cannot be exchanged between the two.
Capture CaptureWindow(HWND window) { return CaptureFrom(window, true); }

std::string ColorText(COLORREF c) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "RGB(%u,%u,%u)", unsigned(GetRValue(c)), unsigned(GetGValue(c)),
                  unsigned(GetBValue(c)));
    return buffer;
}

::testing::AssertionResult PixelIs(const Capture& capture, int x, int y, COLORREF expected) {
    const COLORREF actual = capture.Pixel(x, y);
    if (actual == expected) return ::testing::AssertionSuccess();
    // A point outside is reported as such, because the marker colour from Pixel would otherwise
    // print as a misleading white.
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                         << (capture.Contains(x, y) ? ColorText(actual) : std::string("outside"))
                                         << ", expected " << ColorText(expected);
}

// ---- forms ----------------------------------------------------------------------------------------

bool ShowAndActivate(host::TCustomForm* form) {
    form->Show();
    // Read after Show and captured by value, so all rounds test the same window.
    HWND h = form->Handle();
    // Under Wine on a bare X server (no window manager) activation can lag behind the
    // request; ask again until the form is the foreground window and holds the focus.
    return PumpUntil(
        [h] {
            if (::GetForegroundWindow() != h || ::GetActiveWindow() != h) {
                ::SetForegroundWindow(h);
                ::SetActiveWindow(h);
            }
            HWND focus = ::GetFocus();
            // Sets the focus only if no window of this thread has it, so a child control that the
            // form already focused keeps it.
            if (!focus) ::SetFocus(h);
            // Asked again after the requests above, since they may take effect at once or not at
            // all. Focus on the form or on any window inside it will do; after 3 seconds without
            // success the result is false.
            return ::GetForegroundWindow() == h && ::GetActiveWindow() == h && ::GetFocus() &&
                   (::GetFocus() == h || ::IsChild(h, ::GetFocus()));
        },
        3000);
}

}  // namespace vtest
