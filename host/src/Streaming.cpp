// The text form: formatting of values, the writer, and the tokenizer and parser of the
// reader. The part of the reader that creates components is in StreamingReader.cpp.
#include "host/Streaming.h"

#include <algorithm>
#include <cstring>

namespace host {

// ---- formatting ------------------------------------------------------------------------------

namespace {

const Char* const kHexDigits = L"0123456789ABCDEF";
constexpr size_t kBytesPerLine = 32;

void Newline(String& out, int indent) {
    out += L"\r\n";
    out.append(static_cast<size_t>(std::max(indent, 0)), L' ');
}

bool IsPrintableAscii(Char c) { return c >= 32 && c <= 126; }

// 'text' with quotes doubled; control and non-ASCII characters as #code between the pieces.
String QuoteString(const String& s) {
    if (s.empty()) return L"''";
    String out;
    bool inQuote = false;
    for (Char c : s) {
        if (IsPrintableAscii(c)) {
            if (!inQuote) out += L'\'';
            inQuote = true;
            if (c == L'\'') out += L'\'';
            out += c;
        } else {
            if (inQuote) out += L'\'';
            inQuote = false;
            out += L'#';
            out += IntToStr(static_cast<std::int64_t>(static_cast<std::uint32_t>(c)));
        }
    }
    if (inQuote) out += L'\'';
    return out;
}

void AppendValue(String& out, const TValue& v, int indent);

void AppendProps(String& out, const std::vector<TPropValue>& props, int indent) {
    for (const TPropValue& p : props) {
        Newline(out, indent);
        out += p.Name;
        out += L" = ";
        AppendValue(out, p.Value, indent);
    }
}

void AppendValue(String& out, const TValue& v, int indent) {
    switch (v.Kind) {
    case TValue::vkInteger: out += IntToStr(v.Int); break;
    case TValue::vkIdent: out += v.Text; break;
    case TValue::vkString: out += QuoteString(v.Text); break;
    case TValue::vkSet:
        out += L'[';
        for (size_t i = 0; i < v.Items.size(); ++i) {
            if (i) out += L", ";
            out += v.Items[i].Text;
        }
        out += L']';
        break;
    case TValue::vkBinary:
        out += L'{';
        for (size_t i = 0; i < v.Bytes.size(); ++i) {
            if (i % kBytesPerLine == 0) Newline(out, indent + 2);
            out += kHexDigits[v.Bytes[i] >> 4];
            out += kHexDigits[v.Bytes[i] & 15];
        }
        out += L'}';
        break;
    case TValue::vkList:
        out += L'(';
        for (const TValue& item : v.Items) {
            Newline(out, indent + 2);
            AppendValue(out, item, indent + 2);
        }
        out += L')';
        break;
    case TValue::vkCollection:
        out += L'<';
        for (const auto& item : v.Collection) {
            Newline(out, indent + 2);
            out += L"item";
            AppendProps(out, item, indent + 4);
            Newline(out, indent + 2);
            out += L"end";
        }
        out += L'>';
        break;
    }
}

void AppendObject(String& out, const TObjectText& o, int indent) {
    out.append(static_cast<size_t>(indent), L' ');
    out += L"object ";
    if (!o.Name.empty()) {
        out += o.Name;
        out += L": ";
    }
    out += o.ClassName;
    AppendProps(out, o.Props, indent + 2);
    out += L"\r\n";
    for (const TObjectText& child : o.Children) AppendObject(out, child, indent + 2);
    out.append(static_cast<size_t>(indent), L' ');
    out += L"end\r\n";
}

// A piece of source or value text fit for a message: one line, printable, short.
String Shorten(const String& s) {
    constexpr size_t kMax = 40;
    String out;
    for (Char c : s) {
        if (out.size() >= kMax) {
            out += L"...";
            break;
        }
        if (c == L'\r' || c == L'\n' || c == L'\t') {
            if (out.empty() || out.back() != L' ') out += L' ';
        } else if (IsPrintableAscii(c) || static_cast<std::uint32_t>(c) > 160) {
            out += c;
        } else {
            out += L'#' + IntToStr(static_cast<std::int64_t>(static_cast<std::uint32_t>(c)));
        }
    }
    return out;
}

}  // namespace

String ValueToText(const TValue& value, int indent) {
    String out;
    AppendValue(out, value, indent);
    return out;
}

String DescribeValue(const TValue& v) {
    if (v.Kind == TValue::vkBinary) return L"{...}";
    if (v.Kind == TValue::vkIdent || v.Kind == TValue::vkString) {
        String text = v.Kind == TValue::vkString ? QuoteString(v.Text) : v.Text;
        return v.Kind == TValue::vkIdent ? L"'" + Shorten(text) + L"'" : Shorten(text);
    }
    return Shorten(ValueToText(v));
}

String FormTextToString(const TObjectText& form) {
    String out;
    AppendObject(out, form, 0);
    return out;
}

// ---- writer --------------------------------------------------------------------------------------

namespace {

constexpr int kMaxObjectDepth = 8;  // nested objects within one component (Font inside a control)

void CollectProps(const TPersistent* obj, const String& prefix, int depth, std::vector<TPropValue>& out) {
    const TClassInfo* info = ClassInfoOf(obj);
    if (!info) return;
    for (const TPropInfo* p : info->Properties()) {
        if (!p->IsStored(obj)) continue;
        if (p->Kind() == tkClass) {
            const TPersistent* nested = p->NestedObject(obj);
            if (nested && nested != obj && depth < kMaxObjectDepth)
                CollectProps(nested, prefix + p->Name() + L".", depth + 1, out);
            continue;
        }
        std::optional<TValue> v = p->GetValue(obj);
        if (!v) continue;
        TPropValue pv;
        pv.Name = prefix + p->Name();
        pv.Value = std::move(*v);
        out.push_back(std::move(pv));
    }
}

TObjectText ObjectOf(TComponent* c, TComponent* root) {
    TObjectText t;
    t.Name = c->Name();
    t.ClassName = c->ClassName();
    t.Props = WriteProperties(c);
    c->GetChildren([&](TComponent* child) {
        if (child && child != c) t.Children.push_back(ObjectOf(child, root));
    }, root);
    return t;
}

}  // namespace

std::vector<TPropValue> WriteProperties(const TPersistent* obj) {
    std::vector<TPropValue> out;
    if (obj) CollectProps(obj, String(), 0, out);
    return out;
}

TObjectText ComponentToObjectText(TComponent* root) {
    if (!root) throw EInvalidOperation(L"No component to write");
    return ObjectOf(root, root);
}

String ComponentToText(TComponent* root) { return FormTextToString(ComponentToObjectText(root)); }

void WriteComponent(TStream& stream, TComponent* root) {
    std::string bytes = ToUtf8(ComponentToText(root));
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// ---- tokenizer --------------------------------------------------------------------------------------

namespace {

enum class Tok : unsigned char { End, Ident, Integer, Str, Binary, Symbol };

struct Token {
    Tok Kind = Tok::End;
    String Text;   // identifier, decoded string or symbol
    String Raw;    // the source text, for messages
    std::int64_t Int = 0;
    std::vector<Byte> Bytes;
    int Line = 1;
    int Column = 1;
};

bool IsAlpha(Char c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; }
bool IsDigit(Char c) { return c >= L'0' && c <= L'9'; }
int HexValue(Char c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

class Lexer {
public:
    explicit Lexer(const String& text) : FText(text) {}

    Token Next() {
        SkipBlanks();
        Token t;
        t.Line = FLine;
        t.Column = FColumn;
        if (AtEnd()) {
            t.Kind = Tok::End;
            return t;
        }
        size_t start = FPos;
        Char c = Cur();
        if (IsAlpha(c)) {
            while (!AtEnd() && (IsAlpha(Cur()) || IsDigit(Cur()))) Advance();
            t.Kind = Tok::Ident;
            t.Text = FText.substr(start, FPos - start);
        } else if (IsDigit(c) || c == L'$' || (c == L'-' && (IsDigit(Peek(1)) || Peek(1) == L'$'))) {
            ScanNumber(t);
        } else if (c == L'\'' || c == L'#') {
            ScanString(t);
        } else if (c == L'{') {
            ScanBinary(t);
        } else if (std::wcschr(L"=:.,[]()<>+", c) && c != 0) {
            Advance();
            t.Kind = Tok::Symbol;
            t.Text = String(1, c);
        } else {
            Fail(t, Format(L"unexpected character %s", {CharText(c)}));
        }
        t.Raw = Shorten(FText.substr(start, std::min<size_t>(FPos - start, 48)));
        return t;
    }

private:
    bool AtEnd() const { return FPos >= FText.size(); }
    Char Cur() const { return FText[FPos]; }
    Char Peek(size_t k) const { return FPos + k < FText.size() ? FText[FPos + k] : Char(0); }

    void Advance() {
        Char c = FText[FPos++];
        if (c == L'\n' || (c == L'\r' && (AtEnd() || Cur() != L'\n'))) {
            ++FLine;
            FColumn = 1;
        } else if (c != L'\r') {
            ++FColumn;
        }
    }

    void SkipBlanks() {
        while (!AtEnd() && Cur() >= 1 && Cur() <= L' ') Advance();
    }

    static String CharText(Char c) {
        if (IsPrintableAscii(c)) return L"'" + String(1, c) + L"'";
        return L"#" + IntToStr(static_cast<std::int64_t>(static_cast<std::uint32_t>(c)));
    }

    [[noreturn]] void Fail(const Token& at, const String& message) const { ReadError(at.Line, at.Column, message); }
    [[noreturn]] void FailHere(const String& message) const { ReadError(FLine, FColumn, message); }

    void ScanNumber(Token& t) {
        size_t start = FPos;
        bool negative = false;
        if (Cur() == L'-') {
            negative = true;
            Advance();
        }
        std::uint64_t value = 0;
        bool overflow = false;
        if (Cur() == L'$') {
            Advance();
            int digits = 0;
            while (!AtEnd() && HexValue(Cur()) >= 0) {
                if (value >> 60) overflow = true;
                value = (value << 4) | static_cast<std::uint64_t>(HexValue(Cur()));
                ++digits;
                Advance();
            }
            if (digits == 0) Fail(t, L"invalid number " + Quote(start));
        } else {
            while (!AtEnd() && IsDigit(Cur())) {
                std::uint64_t d = static_cast<std::uint64_t>(Cur() - L'0');
                if (value > (UINT64_MAX - d) / 10) overflow = true;
                else value = value * 10 + d;
                Advance();
            }
            // the integer part of a negative decimal may reach 2^63
            if (value > (negative ? std::uint64_t(1) << 63 : static_cast<std::uint64_t>(INT64_MAX))) overflow = true;
        }
        if (!AtEnd() && (IsAlpha(Cur()) || IsDigit(Cur()) || Cur() == L'.' || Cur() == L'$')) {
            while (!AtEnd() && (IsAlpha(Cur()) || IsDigit(Cur()) || Cur() == L'.')) Advance();
            Fail(t, L"invalid number " + Quote(start));
        }
        if (overflow) Fail(t, L"number out of range " + Quote(start));
        std::int64_t v = static_cast<std::int64_t>(value);  // hex images wrap, decimals are in range
        t.Kind = Tok::Integer;
        t.Int = negative ? static_cast<std::int64_t>(0 - value) : v;
    }

    String Quote(size_t start) const { return L"'" + Shorten(FText.substr(start, FPos - start)) + L"'"; }

    void ScanString(Token& t) {
        t.Kind = Tok::Str;
        while (!AtEnd() && (Cur() == L'\'' || Cur() == L'#')) {
            if (Cur() == L'\'') {
                Advance();
                for (;;) {
                    if (AtEnd() || Cur() == L'\r' || Cur() == L'\n') Fail(t, L"unterminated string");
                    if (Cur() == L'\'') {
                        if (Peek(1) != L'\'') break;
                        Advance();
                    }
                    t.Text += Cur();
                    Advance();
                }
                Advance();  // closing quote
            } else {
                int line = FLine, column = FColumn;
                Advance();
                std::uint32_t code = 0;
                int digits = 0;
                bool hex = !AtEnd() && Cur() == L'$';
                if (hex) Advance();
                while (!AtEnd() && (hex ? HexValue(Cur()) >= 0 : IsDigit(Cur()))) {
                    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(hex ? HexValue(Cur()) : Cur() - L'0');
                    if (code > 0xFFFF) ReadError(line, column, L"invalid character code");
                    ++digits;
                    Advance();
                }
                if (digits == 0) ReadError(line, column, L"invalid character code");
                t.Text += static_cast<Char>(code);
            }
        }
    }

    void ScanBinary(Token& t) {
        t.Kind = Tok::Binary;
        Advance();  // {
        int high = -1;
        for (;;) {
            SkipBlanks();
            if (AtEnd()) FailHere(L"unexpected end of the stream in binary data");
            Char c = Cur();
            if (c == L'}') {
                if (high >= 0) FailHere(L"odd number of hex digits in binary data");
                Advance();
                return;
            }
            int h = HexValue(c);
            if (h < 0) FailHere(Format(L"invalid character %s in binary data", {CharText(c)}));
            if (high < 0) {
                high = h;
            } else {
                t.Bytes.push_back(static_cast<Byte>((high << 4) | h));
                high = -1;
            }
            Advance();
        }
    }

    const String& FText;
    size_t FPos = 0;
    int FLine = 1;
    int FColumn = 1;
};

// ---- parser ---------------------------------------------------------------------------------------

class Parser {
public:
    explicit Parser(const String& text) : FLexer(text) { FTok = FLexer.Next(); }

    TObjectText Form() {
        TObjectText form;
        ParseObject(form, 1);
        if (FTok.Kind != Tok::End) Fail(L"end of the stream expected");
        return form;
    }

private:
    void Move() { FTok = FLexer.Next(); }

    bool IsKeyword(const Char* word) const { return FTok.Kind == Tok::Ident && SameText(FTok.Text, word); }
    bool IsSymbol(Char c) const { return FTok.Kind == Tok::Symbol && FTok.Text[0] == c; }

    [[noreturn]] void Fail(const String& expected) const {
        if (FTok.Kind == Tok::End) ReadError(FTok.Line, FTok.Column, L"unexpected end of the stream; " + expected);
        ReadError(FTok.Line, FTok.Column, Format(L"%s but '%s' found", {expected, FTok.Raw}));
    }

    void CheckDepth(int depth) const {
        if (depth > MaxFormNesting) ReadError(FTok.Line, FTok.Column, L"blocks nested too deeply");
    }

    String Ident(const Char* what) {
        if (FTok.Kind != Tok::Ident) Fail(what);
        String s = FTok.Text;
        Move();
        return s;
    }

    void Expect(Char symbol) {
        if (!IsSymbol(symbol)) Fail(Format(L"'%s' expected", {String(1, symbol)}));
        Move();
    }

    void ParseObject(TObjectText& o, int depth) {
        CheckDepth(depth);
        o.Line = FTok.Line;
        o.Column = FTok.Column;
        if (!IsKeyword(L"object")) Fail(L"'object' expected");
        Move();
        int line = FTok.Line, column = FTok.Column;
        String first = Ident(L"component name or class name expected");
        if (IsSymbol(L':')) {
            Move();
            o.Name = std::move(first);
            o.NameLine = line;
            o.NameColumn = column;
            o.ClassLine = FTok.Line;
            o.ClassColumn = FTok.Column;
            o.ClassName = Ident(L"class name expected");
        } else {
            o.ClassName = std::move(first);
            o.ClassLine = line;
            o.ClassColumn = column;
        }
        for (;;) {
            if (IsKeyword(L"end")) {
                Move();
                return;
            }
            if (IsKeyword(L"object")) {
                o.Children.emplace_back();
                ParseObject(o.Children.back(), depth + 1);
            } else if (FTok.Kind == Tok::Ident) {
                o.Props.push_back(Property(depth + 1));
            } else {
                Fail(L"property, 'object' or 'end' expected");
            }
        }
    }

    TPropValue Property(int depth) {
        TPropValue p;
        p.Line = FTok.Line;
        p.Column = FTok.Column;
        p.Name = Ident(L"property name expected");
        while (IsSymbol(L'.')) {
            Move();
            p.Name += L'.';
            p.Name += Ident(L"property name expected");
        }
        Expect(L'=');
        p.Value = Value(depth);
        return p;
    }

    TValue Value(int depth) {
        CheckDepth(depth);
        TValue v;
        v.Line = FTok.Line;
        v.Column = FTok.Column;
        switch (FTok.Kind) {
        case Tok::Integer:
            v.Kind = TValue::vkInteger;
            v.Int = FTok.Int;
            Move();
            return v;
        case Tok::Ident:
            if (IsKeyword(L"object") || IsKeyword(L"end") || IsKeyword(L"item")) Fail(L"value expected");
            v.Kind = TValue::vkIdent;
            v.Text = FTok.Text;
            Move();
            return v;
        case Tok::Str:
            v.Kind = TValue::vkString;
            v.Text = FTok.Text;
            Move();
            while (IsSymbol(L'+')) {  // long strings continue on the next line
                Move();
                if (FTok.Kind != Tok::Str) Fail(L"string expected");
                v.Text += FTok.Text;
                Move();
            }
            return v;
        case Tok::Binary:
            v.Kind = TValue::vkBinary;
            v.Bytes = std::move(FTok.Bytes);
            Move();
            return v;
        case Tok::Symbol:
            break;
        case Tok::End:
            Fail(L"value expected");
        }
        if (IsSymbol(L'[')) {
            v.Kind = TValue::vkSet;
            Move();
            if (!IsSymbol(L']')) {
                for (;;) {
                    TValue m;
                    m.Line = FTok.Line;
                    m.Column = FTok.Column;
                    m.Kind = TValue::vkIdent;
                    m.Text = Ident(L"set member expected");
                    v.Items.push_back(std::move(m));
                    if (!IsSymbol(L',')) break;
                    Move();
                }
            }
            Expect(L']');
            return v;
        }
        if (IsSymbol(L'(')) {
            v.Kind = TValue::vkList;
            Move();
            while (!IsSymbol(L')')) v.Items.push_back(Value(depth + 1));
            Move();
            return v;
        }
        if (IsSymbol(L'<')) {
            v.Kind = TValue::vkCollection;
            Move();
            while (!IsSymbol(L'>')) {
                if (!IsKeyword(L"item")) Fail(L"'item' or '>' expected");
                Move();
                CheckDepth(depth + 1);
                v.Collection.emplace_back();
                while (!IsKeyword(L"end")) {
                    if (FTok.Kind != Tok::Ident) Fail(L"property or 'end' expected");
                    v.Collection.back().push_back(Property(depth + 1));
                }
                Move();
            }
            Move();
            return v;
        }
        Fail(L"value expected");
    }

    Lexer FLexer;
    Token FTok;
};

}  // namespace

TObjectText ParseFormText(const String& text) { return Parser(text).Form(); }

}  // namespace host
