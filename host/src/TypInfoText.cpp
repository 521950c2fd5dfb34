// A published property's value as text, as people read and type it: GetText, and
// SetText with its checks, whose errors name the property, the text and why. Code that
// sets properties by hand (an inspector, a script) works from these two calls; the form
// reader keeps its own, which knows lines and columns. Needs no window.
#include "host/Streaming.h"
#include "host/TypInfo.h"

#include <charconv>
#include <cmath>
#include <cwctype>
#include <limits>
#include <string>

namespace host {

// The base is built first, with an empty message, because the message needs the members. It must
// read those and not the parameters, which have been moved from. Text over 60 characters is cut in
// the message only; FText keeps all of it.
EPropertyError::EPropertyError(String property, String text, String reason)
    : EConvertError(L""), FProperty(std::move(property)), FText(std::move(text)), FReason(std::move(reason)) {
    String shown = FText.size() > 60 ? FText.substr(0, 60) + L"..." : FText;
    SetMessage(Format(L"Invalid value '%s' for property %s: %s", {shown, FProperty, FReason}));
}

namespace {

}  // namespace

// Finds the component whose names a reference in the text may use, or null if obj leads to no
// component. For a button owned by a form that the application owns, the climb stops at the form.
TComponent* PropertyRoot(const TPersistent* obj) {
    // An item of a collection belongs to the root of the component that holds the collection.
    for (int depth = 0; obj && !dynamic_cast<const TComponent*>(obj) && depth < 16; ++depth) obj = obj->GetOwner();
    auto* c = dynamic_cast<TComponent*>(const_cast<TPersistent*>(obj));
    if (!c) return nullptr;
    while (c->Owner() && c->Owner()->Owner()) c = c->Owner();
    // The loop stops one step below the topmost owner. That owner is the root itself unless it is
    // the application object, which is passed over.
    if (c->Owner() && c->Owner()->ClassName() != L"TApplication") c = c->Owner();
    return c;
}

namespace {

// The reader's questions, answered for a value set by hand.
class TTextContext final : public TReadContext {
public:
    explicit TTextContext(TComponent* root) : FRoot(root) {}
    TComponent* Root() const override { return FRoot; }
    TComponent* FindComponent(const String& name) const override {
        if (!FRoot) return nullptr;
        // The root is compared by its own name first, so that a property can also refer to the
        // root itself.
        if (SameText(FRoot->Name(), name)) return FRoot;
        return FRoot->FindComponent(name);
    }
    const TMethodInfo* FindMethod(const String& name) const override {
        // With no root, ClassInfoOf gives null and no handler is found.
        const TClassInfo* info = ClassInfoOf(FRoot);
        return info ? info->FindMethod(name) : nullptr;
    }
    void ReadProperties(TPersistent*, const std::vector<TPropValue>&) override {
        throw EConvertError(L"A value set as text has no nested properties");
    }

private:
    TComponent* FRoot;
};

// The spellings that clear a reference. Parse trims component and handler names first, so text of
// blanks alone counts as empty.
bool IsNone(const String& t) { return t.empty() || SameText(t, L"nil") || SameText(t, L"(none)"); }

// Reads an optional sign, then decimal digits or hexadecimal ones after $ or 0x: "-$10" gives -16.
// The entire text must be used up, and value is left alone on failure.
bool ParseInteger(const String& t, std::int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == L'-' || t[i] == L'+')) negative = t[i++] == L'-';
    int base = 10;
    if (i < t.size() && t[i] == L'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == L'0' && (t[i + 1] == L'x' || t[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    // Catches empty text as well as a sign or prefix with no digits after it.
    if (i >= t.size()) return false;
    std::uint64_t magnitude = 0;
    for (; i < t.size(); ++i) {
        int digit = -1;
        Char c = t[i];
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        if (digit < 0) return false;
        // Tests for overflow before it can happen. The largest 64-bit value ends in 5: after
        // 1844674407370955161 a further 5 still fits, while for a 6 the quotient drops to
        // 1844674407370955160 and the text is refused.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(digit)) / static_cast<unsigned>(base))
            return false;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > limit + 1) return false;
        // The lowest 64-bit integer has no positive counterpart, so its magnitude, one above the
        // limit, cannot be converted and then negated like the others.
        value = magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > limit) return false;
        value = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

bool ParseFloat(const String& t, double& value) {
    std::string narrow;
    for (Char c : t) {
        if (c > 127) return false;
        // Either a comma or a point may mark the decimals, whatever the system's locale: "1,5" is
        // 1.5. Thousands separators are not supported; "1,234.5" turns into "1.234.5" and fails
        // because not all of it is used.
        narrow += static_cast<char>(c == L',' ? '.' : c);
    }
    const char* first = narrow.data();
    // std::from_chars accepts a minus sign but not a plus, so the plus is skipped here.
    if (!narrow.empty() && narrow[0] == '+') ++first;
    auto [end, ec] = std::from_chars(first, narrow.data() + narrow.size(), value);
    return ec == std::errc() && end == narrow.data() + narrow.size() && end != first;
}

// The names of an enumeration, for a message; long lists are not spelled out.
String NamesOf(const TEnumInfo& names) {
    // An empty result tells the callers to word their message without a list.
    if (names.Count() > 12) return String();
    String out;
    for (int i = 0; i < names.Count(); ++i) {
        if (i) out += L", ";
        out += names.Name(i);
    }
    return out;
}

String OneOf(const TEnumInfo* names) {
    String list = names ? NamesOf(*names) : String();
    return list.empty() ? String(L"no value has that name") : L"not one of " + list;
}

// Turns text into the value SetValue takes for p; the reason text does not fit, or empty.
String Parse(const TPropInfo& p, const String& raw, TTextContext& ctx, TValue& out) {
    // Blanks are part of a string's value; for other kinds they are only typing around it.
    String t = p.Kind() == tkString ? raw : Trim(raw);
    switch (p.Kind()) {
    case tkString: out = TValue::Str(t); return {};
    case tkInteger: {
        std::int64_t v = 0;
        // Identifiers are tried before numbers. Both then meet the range check below, and the
        // value is passed on as a plain integer.
        if (p.Idents() && p.Idents()->FromIdent && p.Idents()->FromIdent(t, v)) {
        } else if (!ParseInteger(t, v)) {
            return p.Idents() ? L"not an integer nor a known identifier" : L"not an integer";
        }
        if (v < p.MinValue() || v > p.MaxValue())
            return Format(L"out of range (%s to %s)", {IntToStr(p.MinValue()), IntToStr(p.MaxValue())});
        out = TValue::Integer(v);
        return {};
    }
    case tkFloat: {
        double v = 0;
        if (!ParseFloat(t, v)) return L"not a number";
        out = TValue::Floating(v);
        return {};
    }
    case tkEnumeration: {
        if (!p.EnumInfo() || p.EnumInfo()->Ordinal(t) < 0) return OneOf(p.EnumInfo());
        // Going through the ordinal replaces the typed spelling with the declared one: "true"
        // becomes "True".
        out = TValue::Ident(p.EnumInfo()->Name(p.EnumInfo()->Ordinal(t)));
        return {};
    }
    case tkSet: {
        // The brackets are optional but must come in pairs. A lone "[" fails the check for the
        // closing one, so the length below cannot fall under zero.
        if (!t.empty() && t.front() == L'[') {
            if (t.back() != L']') return L"a set ends with ']'";
            t = t.substr(1, t.size() - 2);
        }
        out = TValue();
        out.Kind = TValue::vkSet;
        size_t start = 0;
        // For "a, b" the first comma is at 1 and start becomes 2; no further comma is found, so
        // the end, 4, is used and start becomes 5, which ends the loop. Empty text takes one turn
        // and gives an empty set.
        while (start <= t.size()) {
            size_t comma = t.find(L',', start);
            if (comma == String::npos) comma = t.size();
            String member = Trim(t.substr(start, comma - start));
            start = comma + 1;
            // Skips the gaps left by doubled or trailing commas.
            if (member.empty()) continue;
            if (!p.EnumInfo() || p.EnumInfo()->Ordinal(member) < 0)
                return L"no member named " + member + (p.EnumInfo() && !NamesOf(*p.EnumInfo()).empty()
                                                           ? L" (members: " + NamesOf(*p.EnumInfo()) + L")"
                                                           : String());
            out.Items.push_back(TValue::Ident(member));
        }
        return {};
    }
    case tkComponent: {
        // Set beforehand, so that text meaning no component returns with nil as a valid value.
        out = TValue::Ident(L"nil");
        if (IsNone(t)) return {};
        TComponent* found = ctx.FindComponent(t);
        if (!found) return L"no component of that name";
        // The name exists, but the component's class may still be wrong for this property.
        if (!p.Accepts(found)) return L"a " + found->ClassName() + L" does not fit the property";
        out = TValue::Ident(t);
        return {};
    }
    case tkMethod: {
        out = TValue::Ident(L"nil");
        if (IsNone(t)) return {};
        // Looks through the root's class and its ancestors; only the name is checked here.
        if (!ctx.FindMethod(t)) return L"no handler of that name";
        out = TValue::Ident(t);
        return {};
    }
    case tkClass: return L"a nested object: set its own properties";
    case tkBinary:
    case tkCustom: break;
    }
    return L"cannot be set as text";
}

// A reader's message without the "Line l, column c: " a value set by hand has no use for.
String ReasonOf(const Exception& e) {
    if (dynamic_cast<const EFormReadError*>(&e)) {
        // The first ": " ends the position prefix that EFormReadError puts in front, so later
        // colons in the message survive.
        size_t colon = e.Message().find(L": ");
        if (colon != String::npos) return e.Message().substr(colon + 2);
    }
    return e.Message();
}

String FloatToText(double v, TValue::TFloatType type) {
    if (std::isnan(v)) return L"NAN";
    if (std::isinf(v)) return v < 0 ? L"-INF" : L"INF";
    char digits[64];
    // Without a precision, std::to_chars writes the shortest text that reads back as the same
    // value. A single has to be narrowed first: 0.1 held as a float would otherwise show as
    // 0.10000000149011612.
    auto r = type == TValue::ftSingle ? std::to_chars(digits, digits + sizeof digits, static_cast<float>(v))
                                      : std::to_chars(digits, digits + sizeof digits, v);
    return String(digits, r.ptr);
}

}  // namespace

// Gives the value as text for display. Nested objects, binary data, lists and collections get only
// a short description in parentheses, which is not text that SetText could turn back into them.
String TPropInfo::GetText(const TPersistent* obj) const {
    if (FKind == tkClass) {
        const TPersistent* nested = NestedObject(obj);
        return nested ? L"(" + nested->ClassName() + L")" : String();
    }
    std::optional<TValue> v = GetValue(obj);
    if (!v) return {};
    switch (v->Kind) {
    case TValue::vkString:
    case TValue::vkIdent: return v->Text;
    case TValue::vkFloat: return FloatToText(v->Float, v->FloatType);
    case TValue::vkInteger:
    case TValue::vkSet: return ValueToText(*v);
    case TValue::vkBinary: return L"(data)";
    case TValue::vkList:
    case TValue::vkCollection: return L"(" + IntToStr(static_cast<std::int64_t>(v->Kind == TValue::vkList ? v->Items.size() : v->Collection.size())) + L" items)";
    }
    return {};
}

// Runs the same checks as SetText without changing the object and returns the reason for a
// refusal, or an empty string. The setter is not called, so SetText may still fail on text that
// passes here.
String TPropInfo::CheckText(const TPersistent* obj, const String& text) const {
    if (!Writable()) return L"the property is read-only";
    TTextContext ctx(PropertyRoot(obj));
    TValue value;
    return Parse(*this, text, ctx, value);
}

void TPropInfo::SetText(TPersistent* obj, const String& text) const {
    if (!Writable()) throw EPropertyError(FName, text, L"the property is read-only");
    TTextContext ctx(PropertyRoot(obj));
    TValue value;
    String reason = Parse(*this, text, ctx, value);
    if (!reason.empty()) throw EPropertyError(FName, text, reason);
    // The present value has to be saved before SetValue runs. This stands outside the try block,
    // so an error in saving reaches the caller as it is, with nothing changed yet.
    std::function<void()> restore = Save(obj, ctx);
    try {
        SetValue(obj, value, ctx);
    } catch (const Exception& e) {
        // The setter refused: what it may have changed before it threw is put back.
        try {
            // An error while restoring is swallowed, so that the caller learns why the setter
            // refused and not what went wrong afterwards.
            restore();
        } catch (...) {
        }
        throw EPropertyError(FName, text, ReasonOf(e));
    } catch (const std::exception& e) {
        try {
            restore();
        } catch (...) {
        }
        throw EPropertyError(FName, text, FromUtf8(e.what()));
    }
}

// Compares the value with the default alone. Unlike IsStored, it ignores the stored flag, the
// stored function and whether the property is writable; without a default or an ordinal value the
// answer is false.
bool TPropInfo::IsDefault(const TPersistent* obj) const {
    std::int64_t v = 0;
    return FHasDefault && GetOrdinal(obj, v) && v == FDefault;
}

}  // namespace host
