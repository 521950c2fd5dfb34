// The parser of the text form: a tokenizer over the characters and a recursive descent over
// blocks, properties and values, which touches no component. Every refusal is an
// EFormReadError with the line and column where the text went wrong.
#include "StreamingInternal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace host {

using namespace streaming;

namespace {

// ---- tokenizer --------------------------------------------------------------------------------------

enum class Tok : unsigned char { End, Ident, Integer, Float, Str, Binary, Symbol, BadNumber };

// Kind decides which fields hold anything: Int for Integer, Float and FloatType for Float, Bytes
// for Binary, Text for the rest except End. Line and Column are those of the first character, so a
// message points at where the token begins.
struct Token {
    Tok Kind = Tok::End;
    String Text;   // identifier, decoded string, symbol; for a bad number the message
    String Raw;    // the source text, for messages
    std::int64_t Int = 0;
    double Float = 0;
    TValue::TFloatType FloatType = TValue::ftExtended;
    std::vector<Byte> Bytes;
    bool HexRun = false;  // a long run of hex digits only, as a line of binary data is
    int Line = 1;
    int Column = 1;
};

// ASCII digits only. ScanNumber narrows what it accepted to char for from_chars, so a wider digit
// must not pass here.
bool IsDigit(Char c) { return c >= L'0' && c <= L'9'; }
bool IsIdentChar(Char c) { return IsIdentLetter(c) || IsDigit(c); }
// Gives -1 for anything but a hex digit; callers test the sign.
int HexValue(Char c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// A line of binary data holds up to 64 hex digits; shorter runs are more likely numbers
// or names that went wrong.
constexpr size_t kMinHexRun = 16;

// The range is half open and from must not lie beyond to, since the subtraction is unsigned. A '$'
// or '.' anywhere in it makes the answer false.
bool IsHexRun(const String& s, size_t from, size_t to) {
    if (to - from < kMinHexRun) return false;
    for (size_t i = from; i < to; ++i)
        if (HexValue(s[i]) < 0) return false;
    return true;
}

const Char* const kLostBinaryBlock = L"binary data outside a property: the line 'Name = {' that opens it is missing";

// Hands out one token for each call of Next. The position, line and column are its whole state, so
// saving those three is enough to go back. It refers to the text without copying it, so the text
// must outlive it.
class Lexer {
public:
    explicit Lexer(const String& text) : FText(text) {
        // The mark is stepped over without Advance, so the first real character still counts as
        // column 1.
        if (!FText.empty() && FText[0] == L'\xFEFF') FPos = 1;  // a byte-order mark
    }

    Token Next() {
        SkipBlanks();
        Token t;
        // Taken after the blanks and before scanning, which moves FLine and FColumn on.
        t.Line = FLine;
        t.Column = FColumn;
        if (AtEnd()) {
            t.Kind = Tok::End;
            return t;
        }
        size_t start = FPos;
        Char c = Cur();
        if (IsIdentLetter(c)) {
            while (!AtEnd() && IsIdentChar(Cur())) Advance();
            t.Kind = Tok::Ident;
            t.Text = FText.substr(start, FPos - start);
            // Binary data whose line begins with a letter, such as AB12CD34EF567890, arrives here
            // as an identifier; the flag lets the parser tell it from a name.
            t.HexRun = IsHexRun(FText, start, FPos);
        } else if (IsDigit(c) || c == L'$' || (c == L'-' && (IsDigit(Peek(1)) || Peek(1) == L'$'))) {
            ScanNumber(t);
        } else if (c == L'-' && IsWord(1, L"INF")) {
            // Four characters: the minus and INF. Without the minus, INF stays an identifier, and
            // Parser::Value turns it into a number.
            for (int i = 0; i < 4; ++i) Advance();
            t.Kind = Tok::Float;
            t.Float = -HUGE_VAL;
        } else if (c == L'\'' || c == L'#') {
            ScanString(t);
        } else if (c == L'{') {
            ScanBinary(t);
        } else if (std::wcschr(L"=:.,[]()<>+}", c) && c != 0) {
            // wcschr also finds the terminating NUL, so the test for 0 above keeps a NUL character
            // from passing as a symbol; it is refused as unexpected instead.
            Advance();
            t.Kind = Tok::Symbol;
            t.Text = String(1, c);
        } else {
            Fail(t, Format(L"unexpected character %s", {CharText(c)}));
        }
        // Cut to 48 characters first, so a large binary block is not copied whole just to be
        // shortened.
        t.Raw = Shorten(FText.substr(start, std::min<size_t>(FPos - start, 48)));
        return t;
    }

    // The position, to look ahead and come back.
    struct State {
        size_t Pos;
        int Line, Column;
    };
    State Save() const { return {FPos, FLine, FColumn}; }
    void Restore(const State& s) {
        FPos = s.Pos;
        FLine = s.Line;
        FColumn = s.Column;
    }

private:
    bool AtEnd() const { return FPos >= FText.size(); }
    // Needs AtEnd to be false. Peek is the one that may look past the end, where it gives 0, which
    // is neither a digit nor a sign.
    Char Cur() const { return FText[FPos]; }
    Char Peek(size_t k) const { return FPos + k < FText.size() ? FText[FPos + k] : Char(0); }

    // The word at k characters ahead, ignoring case, with no identifier character after it.
    bool IsWord(size_t k, const Char* word) const {
        size_t n = std::wcslen(word);
        for (size_t i = 0; i < n; ++i) {
            Char c = Peek(k + i);
            // Only the text is raised to capitals, so word itself has to be given in capitals.
            if (c >= L'a' && c <= L'z') c = static_cast<Char>(c - L'a' + L'A');
            if (c != word[i]) return false;
        }
        // Keeps -INFO from being read as -INF with an O left over.
        return !IsIdentChar(Peek(k + n));
    }

    void Advance() {
        Char c = FText[FPos++];
        if (c == L'\n' || (c == L'\r' && (AtEnd() || Cur() != L'\n'))) {
            ++FLine;
            FColumn = 1;
        } else if (c != L'\r') {
            ++FColumn;
        }
    }

    // Control characters from 1 to 31 count as blanks along with the space. NUL does not, so it
    // reaches Next or ScanBinary and is refused there.
    void SkipBlanks() {
        while (!AtEnd() && Cur() >= 1 && Cur() <= L' ') Advance();
    }

    static String CharText(Char c) {
        if (IsPrintableAscii(c)) return L"'" + String(1, c) + L"'";
        return L"#" + IntToStr(static_cast<std::int64_t>(static_cast<std::uint32_t>(c)));
    }

    // Fail points at the start of the token, FailHere at the character reached, which in a long
    // binary block can be many lines further on.
    [[noreturn]] void Fail(const Token& at, const String& message) const { ReadError(at.Line, at.Column, message); }
    [[noreturn]] void FailHere(const String& message) const { ReadError(FLine, FColumn, message); }

    void SkipDigits() {
        while (!AtEnd() && IsDigit(Cur())) Advance();
    }

    // A number that does not read: the parser raises the message where it needs a value,
    // or explains a run of hex digits where a property should begin.
    void BadNumber(Token& t, size_t start, const Char* what) {
        while (!AtEnd() && (IsIdentChar(Cur()) || Cur() == L'.')) Advance();
        // The sign is left out of the hex test. For 12AB34CD56EF7890 the scan stops at A, the loop
        // above takes the rest, and the 16 digits are flagged as a hex run.
        size_t digits = FText[start] == L'-' ? start + 1 : start;
        t.Kind = Tok::BadNumber;
        t.HexRun = IsHexRun(FText, digits, FPos);
        t.Text = String(what) + L" " + Quote(start);
    }

    // Integers in decimal or hex ($FF), with a sign; floating-point values with a point,
    // an exponent or a type suffix (1.5, -2E-3, 1.7E308, 34700d, 0.25s, 12.5c).
    void ScanNumber(Token& t) {
        size_t start = FPos;
        bool negative = false;
        if (Cur() == L'-') {
            negative = true;
            Advance();
        }
        if (Cur() == L'$') {
            Advance();
            std::uint64_t value = 0;
            bool overflow = false;
            int digits = 0;
            while (!AtEnd() && HexValue(Cur()) >= 0) {
                // The next shift drops the top four bits, so a digit set there means the value no
                // longer fits. Leading zeros are harmless, and the loop goes on so that the
                // message can quote the whole number.
                if (value >> 60) overflow = true;
                value = (value << 4) | static_cast<std::uint64_t>(HexValue(Cur()));
                ++digits;
                Advance();
            }
            // Refuses a bare $ and anything glued to the digits, such as $1.5 or $FFG.
            if (digits == 0 || (!AtEnd() && (IsIdentChar(Cur()) || Cur() == L'.' || Cur() == L'$')))
                return BadNumber(t, start, L"invalid number");
            if (overflow) return BadNumber(t, start, L"number out of range");
            t.Kind = Tok::Integer;
            // The 64 bits are taken as they stand: $FFFFFFFFFFFFFFFF gives -1, and so does -$1.
            // The negation is done unsigned, where it cannot overflow.
            t.Int = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);  // images wrap
            return;
        }
        SkipDigits();
        bool isFloat = false;
        if (!AtEnd() && Cur() == L'.') {
            // No digit has to follow the point, so 1. is a floating-point value too.
            isFloat = true;
            Advance();
            SkipDigits();
        }
        if (!AtEnd() && (Cur() == L'E' || Cur() == L'e') &&
            (IsDigit(Peek(1)) || ((Peek(1) == L'+' || Peek(1) == L'-') && IsDigit(Peek(2))))) {
            // Reached only when a digit follows the E or its sign. In 2E or 2E+ the E is not
            // consumed, and the check for trailing characters below refuses the number.
            isFloat = true;
            Advance();
            if (Cur() == L'+' || Cur() == L'-') Advance();
            SkipDigits();
        }
        // Marks the end of the digits before a suffix is taken, because from_chars must not see
        // the suffix: 1.5s is converted from "1.5".
        const size_t end = FPos;
        TValue::TFloatType type = TValue::ftExtended;
        // A suffix counts only as the last character of the word: 5s is a single, 5st an invalid
        // number.
        if (!AtEnd() && !IsIdentChar(Peek(1))) {
            switch (Cur()) {
            case L's': case L'S': type = TValue::ftSingle; break;
            case L'c': case L'C': type = TValue::ftCurrency; break;
            case L'd': case L'D': type = TValue::ftDate; break;
            default: break;
            }
            if (type != TValue::ftExtended) {
                isFloat = true;
                Advance();
            }
        }
        if (!AtEnd() && (IsIdentChar(Cur()) || Cur() == L'.' || Cur() == L'$'))
            return BadNumber(t, start, L"invalid number");
        // A line of binary data may consist of decimal digits alone and scan as a valid number, so
        // the flag is set here as well. ParseObject looks at it where a property should begin.
        t.HexRun = IsHexRun(FText, negative ? start + 1 : start, FPos);
        std::string ascii;
        // Nothing is lost in the cast: the range holds only digits, a point, an E and signs.
        for (size_t i = start; i < end; ++i) ascii += static_cast<char>(FText[i]);
        const char* first = ascii.data();
        const char* last = first + ascii.size();
        if (isFloat) {
            double value = 0;
            std::errc ec{};
            if (type == TValue::ftSingle) {
                // Read straight into a float, so the value is rounded once and one beyond the
                // range of a single is refused: 1E39s fails although a double could hold it.
                float single = 0;
                ec = std::from_chars(first, last, single).ec;
                value = single;
            } else {
                ec = std::from_chars(first, last, value).ec;
            }
            // A currency is a 64-bit count of ten-thousandths.
            if (ec == std::errc{} && type == TValue::ftCurrency && std::abs(value) > 922337203685477.5807) ec = std::errc::result_out_of_range;
            // from_chars reports underflow as out of range too, so 1E-400 is refused like 1E400.
            // The currency limit brings 1E15c here.
            if (ec != std::errc{}) return BadNumber(t, start, L"number out of range");
            t.Kind = Tok::Float;
            t.Float = value;
            t.FloatType = type;
            return;
        }
        std::int64_t value = 0;
        // The sign is converted together with the digits, so -9223372036854775808 reads while
        // 9223372036854775808 is out of range.
        if (std::from_chars(first, last, value).ec != std::errc{}) return BadNumber(t, start, L"number out of range");
        t.Kind = Tok::Integer;
        t.Int = value;
    }

    // Quotes up to the current position, so the scan must already have passed the whole token.
    String Quote(size_t start) const { return L"'" + Shorten(FText.substr(start, FPos - start)) + L"'"; }

    // Quoted pieces and character codes that touch form one token: 'a'#13#10'b' is a string of
    // four characters. A blank between them ends it.
    void ScanString(Token& t) {
        t.Kind = Tok::Str;
        while (!AtEnd() && (Cur() == L'\'' || Cur() == L'#')) {
            if (Cur() == L'\'') {
                Advance();
                for (;;) {
                    // A string cannot run over a line end. The message points at the opening of
                    // the token, not at the line end where the scan stopped.
                    if (AtEnd() || Cur() == L'\r' || Cur() == L'\n') Fail(t, L"unterminated string");
                    if (Cur() == L'\'') {
                        // Of a doubled quote the first is skipped and the second appended below,
                        // so 'a''b' gives a'b. A single one ends the piece.
                        if (Peek(1) != L'\'') break;
                        Advance();
                    }
                    t.Text += Cur();
                    Advance();
                }
                Advance();  // closing quote
            } else {
                // The place of this #, so that a bad code deep in a long string is reported where
                // it stands.
                int line = FLine, column = FColumn;
                Advance();
                std::uint32_t code = 0;
                int digits = 0;
                bool hex = !AtEnd() && Cur() == L'$';
                if (hex) Advance();
                while (!AtEnd() && (hex ? HexValue(Cur()) >= 0 : IsDigit(Cur()))) {
                    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(hex ? HexValue(Cur()) : Cur() - L'0');
                    // Tested after each digit, which also keeps code from overflowing however many
                    // digits follow. #65535 passes, #65536 does not.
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
        // The first digit of a pair waiting for its second, or -1 when none waits. Blanks may fall
        // anywhere, even inside a pair: {0A 1 B} gives the bytes 0A and 1B.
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
    // FTok is the current token, read but not yet used, and each parsing method begins and ends
    // with that being so. The first token is read here, so constructing a Parser can already raise
    // a read error.
    explicit Parser(const String& text) : FLexer(text) { FTok = FLexer.Next(); }

    TObjectText Form() {
        TObjectText form;
        if (!IsBlockStart()) Fail(L"'object', 'inherited' or 'inline' expected");
        ParseObject(form, 1);
        if (FTok.Kind != Tok::End) Fail(L"end of the stream expected");
        return form;
    }

private:
    // Overwrites FTok, so whatever is needed from the current token has to be taken out first.
    void Move() { FTok = FLexer.Next(); }

    // The token after the current one, read ahead without moving.
    Token PeekNext() {
        // The token is scanned again by the next Move. An error in it is raised here already, with
        // its own position.
        Lexer::State s = FLexer.Save();
        Token next = FLexer.Next();
        FLexer.Restore(s);
        return next;
    }

    // Keywords are ordinary identifiers compared without regard to case; a quoted 'end' is a
    // string and never matches.
    bool IsKeyword(const Char* word) const { return FTok.Kind == Tok::Ident && SameText(FTok.Text, word); }
    bool IsSymbol(Char c) const { return FTok.Kind == Tok::Symbol && FTok.Text[0] == c; }
    static bool IsSymbol(const Token& t, Char c) { return t.Kind == Tok::Symbol && t.Text[0] == c; }

    // "object", "inherited" or "inline" opening a block, not a property of that name.
    bool IsBlockStart() {
        if (!IsKeyword(L"object") && !IsKeyword(L"inherited") && !IsKeyword(L"inline")) return false;
        Token next = PeekNext();
        // "inline = 1" and "object.Name = x" are properties, "object Edit1: TEdit" is a block.
        return !IsSymbol(next, L'=') && !IsSymbol(next, L'.');
    }

    [[noreturn]] void Fail(const String& expected) const {
        // At the end there is no source text to quote, and a bad number brings a message more
        // exact than what was expected, so both come before the general form.
        if (FTok.Kind == Tok::End) ReadError(FTok.Line, FTok.Column, L"unexpected end of the stream; " + expected);
        if (FTok.Kind == Tok::BadNumber) ReadError(FTok.Line, FTok.Column, FTok.Text);
        ReadError(FTok.Line, FTok.Column, Format(L"%s but '%s' found", {expected, FTok.Raw}));
    }

    void CheckDepth(int depth) const {
        // Bounds the recursion, which would otherwise exhaust the stack on deeply nested text.
        // Blocks, values, list elements and collection items all count: with the root at 1, a list
        // in one of its properties is at 2 and its elements at 3.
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
        // The caller has already checked for a block start, so whatever is neither of the two
        // tested words is "object".
        o.Kind = IsKeyword(L"inherited") ? TObjectText::bkInherited
                 : IsKeyword(L"inline")  ? TObjectText::bkInline
                                         : TObjectText::bkObject;
        Move();
        // Only the token after it tells whether the first word is a name or a class, so its
        // position is kept: "object Edit1: TEdit" has a name, "object TEdit" a class alone.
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
        if (IsSymbol(L'[')) {
            Move();
            o.OrderLine = FTok.Line;
            o.OrderColumn = FTok.Column;
            if (FTok.Kind != Tok::Integer) Fail(L"order index expected");
            // The reader takes a negative Order as none given, so a negative index must be refused
            // here and not passed on. The upper bound makes the cast to int exact.
            if (FTok.Int < 0 || FTok.Int > INT32_MAX)
                ReadError(FTok.Line, FTok.Column, Format(L"order index %s out of range", {FTok.Raw}));
            o.Order = static_cast<int>(FTok.Int);
            Move();
            Expect(L']');
        }
        for (;;) {
            // Closes the block whatever follows; unlike the words that open blocks, it is not
            // checked for a '=' or '.' after it.
            if (IsKeyword(L"end")) {
                Move();
                return;
            }
            if (IsBlockStart()) {
                o.Children.emplace_back();
                // The reference to the new child stays valid during the recursion, which adds only
                // to the child's own lists.
                ParseObject(o.Children.back(), depth + 1);
            } else if (FTok.Kind == Tok::Ident) {
                if (FTok.HexRun) {
                    // A long name can happen to be all hex digits. A '=' or '.' after it shows
                    // that it is a property after all.
                    Token next = PeekNext();
                    if (!IsSymbol(next, L'=') && !IsSymbol(next, L'.')) ReadError(FTok.Line, FTok.Column, kLostBinaryBlock);
                }
                o.Props.push_back(Property(depth + 1));
            } else if (FTok.HexRun || IsSymbol(L'}')) {
                // Here the hex run is a number or a bad number; a stray '}' is the end of a block
                // whose opening line is lost.
                ReadError(FTok.Line, FTok.Column, kLostBinaryBlock);
            } else {
                Fail(L"property, 'object', 'inherited', 'inline' or 'end' expected");
            }
        }
    }

    TPropValue Property(int depth) {
        TPropValue p;
        p.Line = FTok.Line;
        p.Column = FTok.Column;
        // The segments are joined with points and without the blanks around them;
        // TFormReader::ReadProperty splits the name again to walk the nested objects.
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
        // Every token except a symbol is settled inside the switch; symbols go on to the brackets
        // tested below.
        switch (FTok.Kind) {
        case Tok::Integer:
            v.Kind = TValue::vkInteger;
            v.Int = FTok.Int;
            Move();
            return v;
        case Tok::Float:
            v.Kind = TValue::vkFloat;
            v.Float = FTok.Float;
            v.FloatType = FTok.FloatType;
            Move();
            return v;
        case Tok::Ident:
            // With its value missing, "Caption =" would otherwise take the "end" on the next line
            // as the value, and the error would show up far from its cause.
            if (IsKeyword(L"object") || IsKeyword(L"inherited") || IsKeyword(L"inline") || IsKeyword(L"end") ||
                IsKeyword(L"item"))
                Fail(L"value expected");
            if (IsKeyword(L"NAN") || IsKeyword(L"INF")) {  // the writer's words for what no digits write
                v.Kind = TValue::vkFloat;
                v.Float = IsKeyword(L"INF") ? HUGE_VAL : std::nan("");
                Move();
                return v;
            }
            // The word is kept as it is, whether it names a constant or a component; nothing is
            // looked up while parsing.
            v.Kind = TValue::vkIdent;
            v.Text = FTok.Text;
            Move();
            while (IsSymbol(L'.')) {  // a reference along a path: Frame1.Edit1, Data1.Table1
                Move();
                v.Text += L'.';
                v.Text += Ident(L"component name expected");
            }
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
        case Tok::BadNumber:
            Fail(L"value expected");
        }
        if (IsSymbol(L'[')) {
            v.Kind = TValue::vkSet;
            Move();
            // The empty set [] is allowed, but each comma needs a member after it, so [a,] is
            // refused.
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
            // Elements follow one another with no comma between them. The loop needs no test for
            // the end of the text, since Value refuses it.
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
                // An item without properties never reaches the check in Value, so the depth is
                // checked here too.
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

TObjectText ParseFormText(const String& text) {
    // Bytes of a binary form read as text: nothing here could ever parse, so say what it is.
    const size_t start = !text.empty() && text[0] == L'\xFEFF' ? 1 : 0;
    // Without this test TPF0 would scan as an identifier, and the message would only ask for a
    // block. A shorter text simply compares unequal, and start is 1 only when there is a character
    // to skip.
    if (text.compare(start, 4, L"TPF0") == 0) RefuseBinaryForm(false);
    return Parser(text).Form();
}

}  // namespace host
