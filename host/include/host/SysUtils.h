#pragma once
// Strings, the exception hierarchy, a small Format helper and a scope-exit helper.
// Needs no window: builds natively as well as for Windows.

#include "host/Config.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>

namespace host {

using String = std::wstring;
using Char = wchar_t;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using Cardinal = std::uint32_t;

// UTF-8 <-> UTF-16 without the platform, so the windowless units stay portable.
HOST_API std::string ToUtf8(const String& s);
HOST_API String FromUtf8(const std::string& s);
// True when s is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF.
HOST_API bool IsValidUtf8(const std::string& s);

// The system's ANSI code page (GetACP), or 1252 (Western European) where the system has
// none or where it is UTF-8 itself, as on Linux. Text of the classic 8-bit kind is read in it.
HOST_API unsigned AnsiCodePage();
// 8-bit text in AnsiCodePage() <-> UTF-16. In a single-byte code page every byte is one
// character and the text comes back byte for byte; 1252 maps its five unassigned bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the control characters of the same numbers, as the
// platform does. In a multi-byte code page a byte that starts no character is lost to the
// platform's default character. A character the code page lacks is written as '?'.
HOST_API String FromAnsi(const std::string& s);
HOST_API std::string ToAnsi(const String& s);

// Base of every exception the host library and the package raise. The message
// is kept as a String; what() gives it in UTF-8.
class HOST_API Exception : public std::exception {
public:
    explicit Exception(String message);
    ~Exception() override;

    const String& Message() const noexcept { return FMessage; }
    void SetMessage(String message);
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    String FMessage;
    std::string FUtf8;
};

#define HOST_DECLARE_EXCEPTION(Name, Base)             \
    class HOST_API Name : public Base {                \
    public:                                            \
        using Base::Base;                              \
    }

HOST_DECLARE_EXCEPTION(EListError, Exception);        // bad index into a list
HOST_DECLARE_EXCEPTION(EOutOfResources, Exception);   // a window or GDI object could not be made
HOST_DECLARE_EXCEPTION(EInvalidOperation, Exception); // operation not allowed in the current state
HOST_DECLARE_EXCEPTION(EResNotFound, Exception);      // a named resource is missing
HOST_DECLARE_EXCEPTION(EConvertError, Exception);     // a value cannot be converted or assigned
HOST_DECLARE_EXCEPTION(EStreamError, Exception);      // stream and file errors
HOST_DECLARE_EXCEPTION(EReadError, EStreamError);     // a form stream cannot be read
HOST_DECLARE_EXCEPTION(EPackageError, Exception);     // a package cannot be loaded

// One argument of Format: an integer, an unsigned, a floating value or a string.
class HOST_API FormatArg {
public:
    FormatArg(int v) : FValue(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : FValue(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : FValue(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : FValue(static_cast<std::uint64_t>(v)) {}
    FormatArg(unsigned long v) : FValue(static_cast<std::uint64_t>(v)) {}
    FormatArg(unsigned long long v) : FValue(static_cast<std::uint64_t>(v)) {}
    FormatArg(double v) : FValue(v) {}
    FormatArg(const Char* v) : FValue(String(v ? v : L"")) {}
    FormatArg(String v) : FValue(std::move(v)) {}

    const std::variant<std::int64_t, std::uint64_t, double, String>& Value() const { return FValue; }

private:
    std::variant<std::int64_t, std::uint64_t, double, String> FValue;
};

// Format-style formatting: %d %u %x %X %s %f %g %e %%, with optional '-', width
// and precision ("%5d", "%-10s", "%.2f", "%08x"). A specifier whose argument is
// missing or of the wrong kind raises EConvertError.
HOST_API String Format(const String& format, std::initializer_list<FormatArg> args);

HOST_API String IntToStr(std::int64_t value);
HOST_API String IntToHex(std::uint64_t value, int digits);
// Raises EConvertError with "'%s' is not a valid integer value" when the text is no integer.
HOST_API int StrToInt(const String& text);
HOST_API bool TryStrToInt(const String& text, int& value);
HOST_API String UpperCase(const String& s);
HOST_API String LowerCase(const String& s);
// Ordinal comparison ignoring the case of ASCII letters only (identifiers, names).
HOST_API int CompareText(const String& a, const String& b);
HOST_API bool SameText(const String& a, const String& b);
// Comparison ignoring case in the user's locale, as the platform compares strings for
// people (string lists, list boxes): every letter's case counts, not only ASCII.
HOST_API int AnsiCompareText(const String& a, const String& b);
HOST_API bool AnsiSameText(const String& a, const String& b);
HOST_API String Trim(const String& s);

// Runs an action when the scope ends, also when an exception passes, unless dismissed:
//   ScopeExit unlock([&] { canvas->Unlock(); });
// The action must not throw: it runs from a destructor.
template <typename F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F action) : FAction(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (FActive) FAction();
    }
    void Dismiss() noexcept { FActive = false; }

private:
    F FAction;
    bool FActive = true;
};

}  // namespace host
