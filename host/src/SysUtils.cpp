#include "host/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwctype>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace host {

std::string ToUtf8(const String& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = static_cast<std::uint16_t>(s[i]);
        // A high surrogate is joined only with a low one right after it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i skips the second half. A lone
        // surrogate stays as it is and takes the three-byte form below.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
            std::uint32_t lo = static_cast<std::uint16_t>(s[i + 1]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

String FromUtf8(const std::string& s) {
    String out;
    out.reserve(s.size());
    size_t i = 0;
    // Yields the six payload bits of the byte k places on, or -1 if the input ends first or the
    // byte isn't a continuation, so a sequence cut short is never read past the end.
    auto cont = [&](size_t k) -> int {
        if (i + k >= s.size()) return -1;
        unsigned char b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // These defaults stand when no branch matches: a malformed byte becomes one U+FFFD and
        // only that byte is skipped, so decoding picks up again at the next one.
        std::uint32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 && cont(1) >= 0) {
            c = ((b & 0x1F) << 6) | cont(1);
            len = 2;
        } else if ((b & 0xF0) == 0xE0 && cont(1) >= 0 && cont(2) >= 0) {
            // E2 82 AC, for example, gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            c = ((b & 0x0F) << 12) | (cont(1) << 6) | cont(2);
            len = 3;
        } else if ((b & 0xF8) == 0xF0 && cont(1) >= 0 && cont(2) >= 0 && cont(3) >= 0) {
            c = ((b & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
            len = 4;
        }
        i += len;
        // Where Char is 16 bits wide, a code point past the BMP has to be split into a surrogate
        // pair; elsewhere it fits in one Char.
        if (c >= 0x10000 && c <= 0x10FFFF && sizeof(Char) == 2) {
            c -= 0x10000;
            out += static_cast<Char>(0xD800 + (c >> 10));
            out += static_cast<Char>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<Char>(c);
        }
    }
    return out;
}

bool IsValidUtf8(const std::string& s) {
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (b >= 0xC2 && b <= 0xDF) len = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;       // overlong
            else if (b == 0xED) hi = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;       // overlong
            else if (b == 0xF4) hi = 0x8F;  // past U+10FFFF
        } else {
            return false;  // a continuation byte, an overlong lead (C0, C1) or F5 to FF
        }
        if (n - i < len) return false;
        const unsigned char second = static_cast<unsigned char>(s[i + 1]);
        if (second < lo || second > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

namespace {

// The characters of 0x80 to 0x9F in code page 1252; the rest of its upper half is Latin-1.
constexpr Char kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToCp1252(Char c) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

unsigned AnsiCodePage() {
#if defined(_WIN32)
    const unsigned cp = GetACP();
    if (cp != 0 && cp != CP_UTF8) return cp;
#endif
    return 1252;
}

String FromAnsi(const std::string& s) {
    const unsigned cp = AnsiCodePage();
#if defined(_WIN32)
    if (cp != 1252 && !s.empty()) {
        if (s.size() > static_cast<size_t>(INT_MAX)) throw EConvertError(L"Text too long to convert");
        const int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
        String out(static_cast<size_t>(n), L'\0');
        if (n > 0) MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
        return out;
    }
#endif
    (void)cp;
    String out(s.size(), L'\0');
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        out[i] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<Char>(b);
    }
    return out;
}

std::string ToAnsi(const String& s) {
    const unsigned cp = AnsiCodePage();
#if defined(_WIN32)
    if (cp != 1252 && !s.empty()) {
        if (s.size() > static_cast<size_t>(INT_MAX)) throw EConvertError(L"Text too long to convert");
        const int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<size_t>(n), '\0');
        if (n > 0) WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
        return out;
    }
#endif
    (void)cp;
    std::string out(s.size(), '\0');
    for (size_t i = 0; i < s.size(); ++i) out[i] = ToCp1252(s[i]);
    return out;
}

// The UTF-8 copy is made from FMessage because the parameter has already been moved from; this
// needs FMessage to be declared before FUtf8.
Exception::Exception(String message) : FMessage(std::move(message)), FUtf8(ToUtf8(FMessage)) {}
Exception::~Exception() = default;

void Exception::SetMessage(String message) {
    FMessage = std::move(message);
    FUtf8 = ToUtf8(FMessage);
}

namespace {

// Widens body to width and never cuts a longer one. Left alignment pads with spaces whatever the
// fill, and zeros go between a minus sign and its digits: -5 at width 4 becomes -005.
String Pad(String body, int width, bool left, Char fill) {
    if (width > 0 && static_cast<int>(body.size()) < width) {
        String pad(width - body.size(), fill);
        if (left) return body + String(width - body.size(), L' ');
        if (fill == L'0' && !body.empty() && body[0] == L'-') return L"-" + pad + body.substr(1);
        return pad + body;
    }
    return body;
}

[[noreturn]] void BadFormat(const String& format) {
    throw EConvertError(L"Format '" + format + L"' invalid or incompatible with argument");
}

}  // namespace

// Arguments left over at the end are ignored, while a directive without one throws.
String Format(const String& format, std::initializer_list<FormatArg> args) {
    String out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        Char c = format[i];
        if (c != L'%') {
            out += c;
            continue;
        }
        if (++i >= format.size()) BadFormat(format);
        if (format[i] == L'%') {
            out += L'%';
            continue;
        }
        bool left = false;
        Char fill = L' ';
        // The flags are recognised in this order only, the minus before the zero.
        if (format[i] == L'-') { left = true; ++i; }
        if (i < format.size() && format[i] == L'0') { fill = L'0'; ++i; }
        // A precision of -1 means none was given, which differs from an explicit 0: "%.0s" yields
        // an empty string.
        int width = 0, precision = -1;
        while (i < format.size() && iswdigit(format[i])) width = width * 10 + (format[i++] - L'0');
        if (i < format.size() && format[i] == L'.') {
            precision = 0;
            ++i;
            while (i < format.size() && iswdigit(format[i])) precision = precision * 10 + (format[i++] - L'0');
        }
        if (i >= format.size() || next == args.end()) BadFormat(format);
        const auto& v = (next++)->Value();
        Char kind = format[i];
        String body;
        switch (kind) {
        case L'd': case L'u':
            if (auto p = std::get_if<std::int64_t>(&v)) body = IntToStr(*p);
            else if (auto q = std::get_if<std::uint64_t>(&v)) body = std::to_wstring(*q);
            else BadFormat(format);
            break;
        case L'x': case L'X': {
            std::uint64_t n;
            // A signed value is reduced to its low 32 bits, so -1 prints as FFFFFFFF; an unsigned
            // one keeps all 64.
            if (auto p = std::get_if<std::int64_t>(&v)) n = static_cast<std::uint32_t>(*p);
            else if (auto q = std::get_if<std::uint64_t>(&v)) n = *q;
            else BadFormat(format);
            body = IntToHex(n, 0);
            if (kind == L'x') body = LowerCase(body);
            break;
        }
        case L's':
            if (auto p = std::get_if<String>(&v)) body = precision >= 0 ? p->substr(0, precision) : *p;
            else BadFormat(format);
            break;
        case L'f': case L'g': case L'e': {
            double d;
            if (auto p = std::get_if<double>(&v)) d = *p;
            else if (auto q = std::get_if<std::int64_t>(&v)) d = static_cast<double>(*q);
            else BadFormat(format);
            char pattern[16];
            // Builds a narrow pattern for the C library, such as "%.3f". Without a precision, g
            // gets 15 digits and f and e get 2.
            std::snprintf(pattern, sizeof pattern, "%%.%d%c", precision < 0 ? (kind == L'g' ? 15 : 2) : precision,
                          static_cast<char>(kind));
            char buf[64];
            std::snprintf(buf, sizeof buf, pattern, d);
            body = FromUtf8(buf);
            break;
        }
        default:
            BadFormat(format);
        }
        out += Pad(body, width, left, fill);
    }
    return out;
}

String IntToStr(std::int64_t value) { return std::to_wstring(value); }

String IntToHex(std::uint64_t value, int digits) {
    static const Char hex[] = L"0123456789ABCDEF";
    String s;
    // The body runs once even for zero, which gives "0". The digits argument is a minimum: 255
    // with 4 gives 00FF.
    do {
        s.insert(s.begin(), hex[value & 15]);
        value >>= 4;
    } while (value);
    while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), L'0');
    return s;
}

// Leaves value untouched whenever it returns false.
bool TryStrToInt(const String& text, int& value) {
    String t = Trim(text);
    if (t.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (t[0] == L'-' || t[0] == L'+') { neg = t[0] == L'-'; ++i; }
    if (i >= t.size()) return false;
    std::int64_t n = 0;
    if (t[i] == L'$' || (t[i] == L'0' && i + 1 < t.size() && (t[i + 1] == L'x' || t[i + 1] == L'X'))) {
        i += t[i] == L'$' ? 1 : 2;
        if (i >= t.size()) return false;
        for (; i < t.size(); ++i) {
            Char c = t[i];
            int d = iswdigit(c) ? c - L'0' : (c >= L'a' && c <= L'f') ? c - L'a' + 10
                  : (c >= L'A' && c <= L'F') ? c - L'A' + 10 : -1;
            if (d < 0) return false;
            n = n * 16 + d;
            // Checking after each digit keeps n far from overflowing, however long the text.
            if (n > 0xFFFFFFFFLL) return false;
        }
        // Hex covers the full 32-bit pattern, so $FFFFFFFF comes out as -1.
        value = static_cast<int>(static_cast<std::uint32_t>(neg ? -n : n));
        return true;
    }
    for (; i < t.size(); ++i) {
        if (!iswdigit(t[i])) return false;
        n = n * 10 + (t[i] - L'0');
        // One more than the largest int is let through here so that -2147483648 parses; without
        // the minus sign the check after the loop rejects it.
        if (n > 2147483648LL) return false;
    }
    if (neg) n = -n;
    if (n > 2147483647LL) return false;
    value = static_cast<int>(n);
    return true;
}

int StrToInt(const String& text) {
    int v;
    if (!TryStrToInt(text, v)) throw EConvertError(Format(L"'%s' is not a valid integer value", {text}));
    return v;
}

String UpperCase(const String& s) {
    String r(s);
    for (auto& c : r) c = static_cast<Char>(towupper(c));
    return r;
}

String LowerCase(const String& s) {
    String r(s);
    for (auto& c : r) c = static_cast<Char>(towlower(c));
    return r;
}

// Folds a to z only and compares everything else by code unit, so the order doesn't depend on the
// locale. When one string is a prefix of the other, the shorter sorts first.
int CompareText(const String& a, const String& b) {
    auto up = [](Char c) { return (c >= L'a' && c <= L'z') ? static_cast<Char>(c - 32) : c; };
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        Char x = up(a[i]), y = up(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const String& a, const String& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int AnsiCompareText(const String& a, const String& b) {
#if defined(_WIN32)
    int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                           static_cast<int>(b.size()));
    // CompareStringW reports less, equal and greater as 1, 2 and 3; subtracting CSTR_EQUAL turns
    // these into -1, 0 and 1.
    return r - CSTR_EQUAL;
#else
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Going up and then down merges letters that share one capital, such as the two small
        // Greek sigmas where the locale maps them.
        wint_t x = towlower(towupper(a[i])), y = towlower(towupper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
#endif
}

// Has no length shortcut like SameText, since a linguistic comparison can find strings of
// different lengths equal.
bool AnsiSameText(const String& a, const String& b) { return AnsiCompareText(a, b) == 0; }

// Strips control characters such as tabs and line breaks along with spaces. For text of nothing
// else, b reaches e and the result is empty.
String Trim(const String& s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= L' ') ++b;
    while (e > b && s[e - 1] <= L' ') --e;
    return s.substr(b, e - b);
}

}  // namespace host
