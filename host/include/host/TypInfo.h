#pragma once
// Published properties: one table per class, naming each property and event with its
// type, how to read and write it and whether it is stored. The form-stream writer and
// reader (Streaming.h) and the property inspector work from these tables alone.
//
// A class declares its table once, in its .cpp:
//
//     const TClassInfo& TMyControl::StaticClassInfo() {
//         static const TClassInfo info = TClassBuilder<TMyControl, TWinControl>(L"TMyControl")
//             .Prop(L"Count", &TMyControl::Count, &TMyControl::SetCount).Default(0)
//             .Prop(L"Style", &TMyControl::Style, &TMyControl::SetStyle, MyStyleNames)
//             .Event(L"OnChange", &TMyControl::OnChange)
//             .Republish({L"Align", L"Font"})
//             .Build();
//         return info;
//     }
//     const TClassInfo* TMyControl::ClassInfo() const { return &StaticClassInfo(); }
//
// The kind of a property follows from its getter's type: integers (any integral type),
// float and double, bool, enumerations and Set<> (both with a TEnumInfo of the member
// names), String, pointers to components (a reference by name) and pointers to other
// persistent objects (a nested object whose own properties are streamed as "Font.Name"). Binary data,
// custom data and events have their own builder calls. Needs no window.

#include "host/Classes.h"

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host {

class TClassInfo;
class TMethodInfo;
class TPropInfo;
struct TPropValue;

enum TTypeKind : unsigned char {
    tkInteger,      // integral types; optionally with identifiers for some values (colours)
    tkFloat,        // float and double
    tkEnumeration,  // enumerations and Booleans, by value name
    tkSet,          // Set<E, Bits>, by member names
    tkString,
    tkClass,        // a nested persistent object: its own published properties are streamed
    tkComponent,    // a component referenced by name
    tkBinary,       // bytes written and read by callbacks (bitmaps)
    tkCustom,       // a structured value written and read by callbacks (tree nodes)
    tkMethod        // an event, stored by the name of its handler
};

// The names of an enumeration's values in ordinal order. Lookups ignore case.
class HOST_API TEnumInfo {
public:
    TEnumInfo(std::initializer_list<const Char*> names);
    int Count() const { return static_cast<int>(FNames.size()); }
    const String& Name(int ordinal) const;  // empty for an ordinal out of range
    int Ordinal(const String& name) const;  // -1 when no value has that name

private:
    std::vector<String> FNames;
    std::unordered_map<String, int> FIndex;  // upper-case name -> ordinal
};

// False and True.
HOST_API const TEnumInfo& BooleanNames();

// Identifiers for some values of an integer property: colours by name where the
// platform names them, everything else as a number.
struct TIdentMapping {
    std::function<bool(std::int64_t value, String& ident)> ToIdent;
    std::function<bool(const String& ident, std::int64_t& value)> FromIdent;
};

// ---- values as a form stream holds them ----------------------------------------------

// A value of the text form, with the line and column where it stood (0 when made by a
// writer). Identifiers may be dotted paths (a reference into another root, "Data1.Table1");
// sets hold their members as identifiers in Items; lists hold values in Items;
// collections hold one property list per item. A floating-point value keeps the suffix it
// was written with: none (extended), s (single), c (currency), d (date, in days).
struct TValue {
    enum TKind : unsigned char { vkInteger, vkFloat, vkIdent, vkString, vkSet, vkBinary, vkList, vkCollection };
    enum TFloatType : unsigned char { ftExtended, ftSingle, ftCurrency, ftDate };

    TKind Kind = vkInteger;
    std::int64_t Int = 0;
    double Float = 0;
    TFloatType FloatType = ftExtended;
    String Text;                                       // identifier or string
    std::vector<TValue> Items;                         // set members, list elements
    std::vector<Byte> Bytes;                           // binary data
    std::vector<std::vector<TPropValue>> Collection;   // collection items
    int Line = 0;
    int Column = 0;

    // Defined below TPropValue: a value is made only where the collection's element type
    // is complete.
    static TValue Integer(std::int64_t v);
    static TValue Floating(double v, TFloatType type = ftExtended);
    static TValue Ident(String s);
    static TValue Str(String s);
    static TValue Binary(std::vector<Byte> bytes);
    static TValue List();
};

// One "Name = value" line; Name may be a dotted path into nested objects ("Font.Name").
struct TPropValue {
    String Name;
    TValue Value;
    int Line = 0;
    int Column = 0;
};

inline TValue TValue::Integer(std::int64_t v) {
    TValue r;
    r.Kind = vkInteger;
    r.Int = v;
    return r;
}
inline TValue TValue::Floating(double v, TFloatType type) {
    TValue r;
    r.Kind = vkFloat;
    r.Float = v;
    r.FloatType = type;
    return r;
}
inline TValue TValue::Ident(String s) {
    TValue r;
    r.Kind = vkIdent;
    r.Text = std::move(s);
    return r;
}
inline TValue TValue::Str(String s) {
    TValue r;
    r.Kind = vkString;
    r.Text = std::move(s);
    return r;
}
inline TValue TValue::Binary(std::vector<Byte> bytes) {
    TValue r;
    r.Kind = vkBinary;
    r.Bytes = std::move(bytes);
    return r;
}
inline TValue TValue::List() {
    TValue r;
    r.Kind = vkList;
    return r;
}

inline TValue MakeCollection() {
    TValue r;
    r.Kind = TValue::vkCollection;
    return r;
}

// Raises EReadError with "Line l, column c: message".
[[noreturn]] HOST_API void ReadError(int line, int column, const String& message);
[[noreturn]] inline void ReadError(const TValue& at, const String& message) {
    ReadError(at.Line, at.Column, message);
}
// A value as it appears in messages: 123, 'text', clRed, [a, b], {...}.
HOST_API String DescribeValue(const TValue& v);

// A value typed as text that a property refuses, or a setter that failed: the message
// names the property, the text and why ("Invalid value 'abc' for property Count: not an
// integer"). Nothing was written; the object keeps the value it had.
class HOST_API EPropertyError : public EConvertError {
public:
    EPropertyError(String property, String text, String reason);
    const String& Property() const noexcept { return FProperty; }
    const String& Text() const noexcept { return FText; }
    const String& Reason() const noexcept { return FReason; }

private:
    String FProperty;
    String FText;
    String FReason;
};

// What a property's reader may ask of the stream reader that calls it.
class HOST_API TReadContext {
public:
    virtual ~TReadContext();
    virtual TComponent* Root() const = 0;
    // The root (by its name) or a component the root owns; along a dotted path
    // ("Frame1.Edit1", "Data1.Table1") a component owned by one of those or by a root read
    // before (FindReadRoot); nullptr when none.
    virtual TComponent* FindComponent(const String& name) const = 0;
    // A reference that FindComponent does not find: true when its path starts with the
    // name of no component here and of no root read so far, so the reader keeps it and
    // sets prop of obj once such a root is read; false when it is simply not there.
    virtual bool DeferReference(TPersistent* obj, const TPropInfo& prop, const TValue& value);
    // A handler of the root's class table; nullptr when none.
    virtual const TMethodInfo* FindMethod(const String& name) const = 0;
    // Sets the listed properties on obj as the reader sets those of an object block
    // (nested paths, checks, errors with line and column). Collection readers use it.
    virtual void ReadProperties(TPersistent* obj, const std::vector<TPropValue>& props) = 0;
};

// The root a component's references and handlers belong to when its properties are set as
// text (TPropInfo::SetText): its top owner, short of the application that owns the forms;
// for a collection item, that of the component holding its collection; nullptr for an
// object that belongs to no component.
HOST_API TComponent* PropertyRoot(const TPersistent* obj);

// A collection as the streams hold it: the stored properties of each item in turn.
HOST_API TValue WriteCollection(const TCollection& collection);
// Replaces the items with those of v (a collection value), each read through ctx.
HOST_API void ReadCollection(TCollection& collection, const TValue& v, TReadContext& ctx);

// The writer's counterpart: obj's stored properties as the writer would write them.
HOST_API std::vector<TPropValue> WriteProperties(const TPersistent* obj);
// The name a reference to c is written with: while a root is written, relative to it
// ("Thing1", "Frame1.Edit1") or through the root c belongs to ("Data1.Table1"); else
// c's name.
HOST_API String ReferenceName(const TComponent* c);

// ---- properties --------------------------------------------------------------------------

class HOST_API TPropInfo {
public:
    TPropInfo(String name, TTypeKind kind);
    TPropInfo(const TPropInfo&) = default;
    TPropInfo& operator=(const TPropInfo&) = delete;
    virtual ~TPropInfo();

    const String& Name() const { return FName; }
    TTypeKind Kind() const { return FKind; }
    bool Published() const { return FPublished; }
    const TEnumInfo* EnumInfo() const { return FEnum.get(); }  // enumerations and sets
    bool HasDefault() const { return FHasDefault; }
    std::int64_t DefaultValue() const { return FDefault; }
    // Integers: the smallest and largest value the property's type holds.
    std::int64_t MinValue() const { return FMin; }
    std::int64_t MaxValue() const { return FMax; }
    // Integers: identifiers for some values (colours); nullptr when none.
    const TIdentMapping* Idents() const { return FIdents.get(); }

    // The property can be set (nested objects are set through their own properties).
    virtual bool Writable() const = 0;
    // The writer's rule: a property with a declared default is written only when its
    // value differs from it; every other property is always written, unless the table
    // says it is not stored or it has nothing to write (nil reference, unassigned event).
    bool IsStored(const TPersistent* obj) const;

    // Ordinal kinds (integers, enumerations, Booleans, sets as their bit image).
    virtual bool GetOrdinal(const TPersistent* obj, std::int64_t& value) const;
    // The value to write; nothing for a nil reference, an unassigned or unnamed event
    // and a nested object.
    virtual std::optional<TValue> GetValue(const TPersistent* obj) const = 0;
    // Sets a value read from a stream; a value that does not fit raises EReadError with
    // the value's line and column.
    virtual void SetValue(TPersistent* obj, const TValue& value, TReadContext& ctx) const = 0;
    // Nested objects: the object whose properties are streamed under this name.
    virtual TPersistent* NestedObject(const TPersistent* obj) const;
    // References: c is of a class the property can refer to.
    virtual bool Accepts(const TComponent* c) const;
    // Captures the current value; calling the result puts it back.
    virtual std::function<void()> Save(TPersistent* obj, TReadContext& ctx) const = 0;

    // ---- the value as text, as people read and type it (TypInfoText.cpp) ----
    // Numbers, identifiers (clRed, alClient, True), sets whole ("[akLeft, akTop]"), strings
    // as they are (no quotes), a referenced component's name, an event's handler name, a
    // nested object's class in parentheses ("(TFont)"); empty for a nil reference or an
    // unassigned event.
    String GetText(const TPersistent* obj) const;
    // Sets the value from text: an integer or one of the property's identifiers; a
    // floating-point number; a value name; set members, with or without brackets; any
    // string; a component of obj's root by name, a handler of the root's class by name
    // (empty, "nil" or "(none)" for none). A text the property refuses, a read-only
    // property and a setter that throws raise EPropertyError and leave the old value.
    void SetText(TPersistent* obj, const String& text) const;
    // Why text does not fit the property, without writing anything; empty when it fits.
    String CheckText(const TPersistent* obj, const String& text) const;
    // The value has its declared default (ordinal kinds with a default only).
    bool IsDefault(const TPersistent* obj) const;

    virtual std::shared_ptr<TPropInfo> Clone() const = 0;

protected:
    [[noreturn]] void BadValue(const TValue& v) const;

private:
    template <class, class> friend class TClassBuilder;

    String FName;
    TTypeKind FKind;
    bool FPublished = true;
    bool FHasDefault = false;
    bool FStoredFlag = true;
    std::int64_t FDefault = 0;
    std::int64_t FMin = 0;
    std::int64_t FMax = 0;
    std::shared_ptr<const TEnumInfo> FEnum;
    std::shared_ptr<const TIdentMapping> FIdents;
    std::function<bool(const TPersistent*)> FStored;

protected:
    void SetRange(std::int64_t lo, std::int64_t hi) {
        FMin = lo;
        FMax = hi;
    }
    void SetEnum(std::shared_ptr<const TEnumInfo> e) { FEnum = std::move(e); }
};

// ---- events and handlers ----------------------------------------------------------------

// The callable that the reader puts into an event: the handler's name travels with it,
// so the writer can write the event by that name again.
template <class Sig>
struct TMethodBinding;

template <class R, class... Args>
struct TMethodBinding<R(Args...)> {
    String Name;
    std::function<R(Args...)> Call;
    R operator()(Args... args) const { return Call(std::forward<Args>(args)...); }
};

// The name of the handler held by an event, when it was bound by name; else nullptr.
template <class Sig>
const String* HandlerName(const std::function<Sig>& event) {
    auto* b = event.template target<TMethodBinding<Sig>>();
    return b ? &b->Name : nullptr;
}

// A handler published by a root class (a form): a method that events are bound to by name.
class HOST_API TMethodInfo {
public:
    explicit TMethodInfo(String name);
    virtual ~TMethodInfo();
    const String& Name() const { return FName; }
    // A std::function of the method's own signature bound to root; empty when root is
    // not of the method's class.
    virtual std::any Bind(TObject* root) const = 0;

private:
    String FName;
};

namespace detail {

template <class T>
struct IsSet : std::false_type {};
template <class E, unsigned B>
struct IsSet<Set<E, B>> : std::true_type {
    using Enum = E;
    static constexpr unsigned Bits = B;
};

template <class T>
struct FunctionSig;
template <class Sig>
struct FunctionSig<std::function<Sig>> {
    using Type = Sig;
};

template <class>
inline constexpr bool AlwaysFalse = false;

template <class C>
C* Cast(TPersistent* obj) {
    C* c = dynamic_cast<C*>(obj);
    if (!c) throw EConvertError(L"Property table does not fit the object's class");
    return c;
}
template <class C>
const C* Cast(const TPersistent* obj) {
    const C* c = dynamic_cast<const C*>(obj);
    if (!c) throw EConvertError(L"Property table does not fit the object's class");
    return c;
}

template <class T>
constexpr TTypeKind KindOf() {
    if constexpr (std::is_same_v<T, bool>) return tkEnumeration;
    else if constexpr (std::is_enum_v<T>) return tkEnumeration;
    else if constexpr (IsSet<T>::value) return tkSet;
    else if constexpr (std::is_integral_v<T>) return tkInteger;
    else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return tkFloat;
    else if constexpr (std::is_same_v<T, String>) return tkString;
    else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TComponent, std::remove_cv_t<std::remove_pointer_t<T>>>)
        return tkComponent;
    else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TPersistent, std::remove_cv_t<std::remove_pointer_t<T>>>)
        return tkClass;
    else static_assert(AlwaysFalse<T>, "no property kind for this type");
}

// Calls a getter on obj; getters that are not const member functions are called as well.
template <class C, class G>
decltype(auto) CallGet(const G& g, const C* obj) {
    if constexpr (std::is_invocable_v<const G&, const C*>) return std::invoke(g, obj);
    else return std::invoke(g, const_cast<C*>(obj));
}
template <class C, class G>
using GetterResult = std::conditional_t<std::is_invocable_v<const G&, const C*>,
                                        std::invoke_result<const G&, const C*>,
                                        std::invoke_result<const G&, C*>>;

template <class T>
std::int64_t ToOrdinal(const T& v) {
    if constexpr (IsSet<T>::value) return static_cast<std::int64_t>(v.BitsValue());
    else if constexpr (std::is_enum_v<T>) return static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(v));
    else return static_cast<std::int64_t>(v);
}

template <class T>
T FromOrdinal(std::int64_t v) {
    if constexpr (IsSet<T>::value) return T::FromBits(static_cast<typename T::Storage>(v));
    else if constexpr (std::is_same_v<T, bool>) return v != 0;
    else if constexpr (std::is_enum_v<T>) return static_cast<T>(static_cast<std::underlying_type_t<T>>(v));
    else return static_cast<T>(v);
}

// Shared checks of the ordinal kinds, out of line in the library.
HOST_API std::int64_t ReadInteger(const TPropInfo& p, const TValue& v);   // range of p, identifiers
HOST_API std::int64_t ReadEnum(const TPropInfo& p, const TValue& v);      // a value name
HOST_API std::int64_t ReadSet(const TPropInfo& p, const TValue& v, unsigned bits);
HOST_API TValue WriteOrdinal(const TPropInfo& p, std::int64_t v, const TIdentMapping* idents);
// A floating-point or integer value for p; single: in the range of a float.
HOST_API double ReadFloat(const TPropInfo& p, const TValue& v, bool single);

// A property of value type T read by getter G and written by setter S (S may be nullptr_t).
template <class C, class T, class G, class S>
class TValueProp final : public TPropInfo {
public:
    TValueProp(String name, G g, S s) : TPropInfo(std::move(name), KindOf<T>()), FGet(g), FSet(s) {
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            std::int64_t hi = sizeof(T) < 8 || std::is_signed_v<T> ? static_cast<std::int64_t>(std::numeric_limits<T>::max())
                                                                   : std::numeric_limits<std::int64_t>::max();
            SetRange(static_cast<std::int64_t>(std::numeric_limits<T>::min()), hi);
        }
    }

    bool Writable() const override { return !std::is_same_v<S, std::nullptr_t>; }

    T Get(const TPersistent* obj) const { return static_cast<T>(CallGet<C>(FGet, Cast<C>(obj))); }
    void Set(TPersistent* obj, const T& v) const {
        if constexpr (!std::is_same_v<S, std::nullptr_t>) std::invoke(FSet, Cast<C>(obj), v);
    }

    bool GetOrdinal(const TPersistent* obj, std::int64_t& value) const override {
        if constexpr (std::is_same_v<T, String> || std::is_floating_point_v<T>) return false;
        else {
            value = ToOrdinal(Get(obj));
            return true;
        }
    }

    std::optional<TValue> GetValue(const TPersistent* obj) const override {
        if constexpr (std::is_same_v<T, String>) return TValue::Str(Get(obj));
        else if constexpr (std::is_same_v<T, float>) return TValue::Floating(Get(obj), TValue::ftSingle);
        else if constexpr (std::is_same_v<T, double>) return TValue::Floating(Get(obj));
        else return WriteOrdinal(*this, ToOrdinal(Get(obj)), Idents());
    }

    void SetValue(TPersistent* obj, const TValue& v, TReadContext&) const override {
        if (!Writable()) ReadError(v, Format(L"property '%s' is read-only", {Name()}));
        if constexpr (std::is_same_v<T, String>) {
            if (v.Kind != TValue::vkString) BadValue(v);
            Set(obj, v.Text);
        } else if constexpr (std::is_floating_point_v<T>) {
            Set(obj, static_cast<T>(ReadFloat(*this, v, std::is_same_v<T, float>)));
        } else if constexpr (IsSet<T>::value) {
            Set(obj, FromOrdinal<T>(ReadSet(*this, v, IsSet<T>::Bits)));
        } else if constexpr (std::is_enum_v<T> || std::is_same_v<T, bool>) {
            Set(obj, FromOrdinal<T>(ReadEnum(*this, v)));
        } else {
            Set(obj, FromOrdinal<T>(ReadInteger(*this, v)));
        }
    }

    std::function<void()> Save(TPersistent* obj, TReadContext&) const override {
        T old = Get(obj);
        return [this, obj, old] { Set(obj, old); };
    }

    std::shared_ptr<TPropInfo> Clone() const override { return std::make_shared<TValueProp>(*this); }

private:
    G FGet;
    S FSet;
};

// A component referenced by name; T is a pointer to a component class.
template <class C, class T, class G, class S>
class TRefProp final : public TPropInfo {
public:
    TRefProp(String name, G g, S s) : TPropInfo(std::move(name), tkComponent), FGet(g), FSet(s) {}
    bool Writable() const override { return !std::is_same_v<S, std::nullptr_t>; }

    std::optional<TValue> GetValue(const TPersistent* obj) const override {
        T c = CallGet<C>(FGet, Cast<C>(obj));
        if (!c || c->Name().empty()) return std::nullopt;
        return TValue::Ident(ReferenceName(c));
    }
    void SetValue(TPersistent* obj, const TValue& v, TReadContext& ctx) const override {
        if (!Writable()) ReadError(v, Format(L"property '%s' is read-only", {Name()}));
        if (v.Kind != TValue::vkIdent) BadValue(v);
        T target = nullptr;
        if (!SameText(v.Text, L"nil")) {
            TComponent* found = ctx.FindComponent(v.Text);
            if (!found && ctx.DeferReference(obj, *this, v)) return;
            if (!found) ReadError(v, Format(L"component %s not found", {DescribeValue(v)}));
            target = dynamic_cast<T>(found);
            if (!target)
                ReadError(v, Format(L"component %s (%s) does not fit property '%s'",
                                    {DescribeValue(v), found->ClassName(), Name()}));
        }
        Set(obj, target);
    }
    bool Accepts(const TComponent* c) const override {
        return dynamic_cast<T>(const_cast<TComponent*>(c)) != nullptr;
    }
    std::function<void()> Save(TPersistent* obj, TReadContext&) const override {
        T old = CallGet<C>(FGet, Cast<C>(obj));
        return [this, obj, old] { Set(obj, old); };
    }
    std::shared_ptr<TPropInfo> Clone() const override { return std::make_shared<TRefProp>(*this); }

private:
    void Set(TPersistent* obj, T v) const {
        if constexpr (!std::is_same_v<S, std::nullptr_t>) std::invoke(FSet, Cast<C>(obj), v);
    }
    G FGet;
    S FSet;
};

// A nested persistent object (a font): streamed through its own published properties.
template <class C, class G>
class TObjectProp final : public TPropInfo {
public:
    TObjectProp(String name, G g) : TPropInfo(std::move(name), tkClass), FGet(g) {}
    bool Writable() const override { return false; }
    // A collection is written and read whole, as the list of its items; any other object
    // through its own properties ("Font.Name").
    std::optional<TValue> GetValue(const TPersistent* obj) const override {
        if (auto* c = dynamic_cast<const TCollection*>(NestedObject(obj))) return WriteCollection(*c);
        return std::nullopt;
    }
    void SetValue(TPersistent* obj, const TValue& v, TReadContext& ctx) const override {
        auto* c = dynamic_cast<TCollection*>(NestedObject(obj));
        if (!c || v.Kind != TValue::vkCollection) BadValue(v);
        ReadCollection(*c, v, ctx);
    }
    TPersistent* NestedObject(const TPersistent* obj) const override {
        return const_cast<TPersistent*>(static_cast<const TPersistent*>(CallGet<C>(FGet, Cast<C>(obj))));
    }
    std::function<void()> Save(TPersistent* obj, TReadContext& ctx) const override {
        auto* c = dynamic_cast<TCollection*>(NestedObject(obj));
        if (!c) return [] {};
        TValue old = WriteCollection(*c);
        return [c, old, &ctx] { ReadCollection(*c, old, ctx); };
    }
    std::shared_ptr<TPropInfo> Clone() const override { return std::make_shared<TObjectProp>(*this); }

private:
    G FGet;
};

template <class C>
class TBinaryProp final : public TPropInfo {
public:
    using TReadProc = std::function<void(C*, TStream&)>;
    using TWriteProc = std::function<void(const C*, TStream&)>;
    TBinaryProp(String name, TReadProc r, TWriteProc w)
        : TPropInfo(std::move(name), tkBinary), FRead(std::move(r)), FWrite(std::move(w)) {}
    bool Writable() const override { return static_cast<bool>(FRead); }

    std::optional<TValue> GetValue(const TPersistent* obj) const override {
        TMemoryStream ms;
        FWrite(Cast<C>(obj), ms);
        return TValue::Binary(ms.Bytes());
    }
    void SetValue(TPersistent* obj, const TValue& v, TReadContext&) const override {
        if (!Writable()) ReadError(v, Format(L"property '%s' is read-only", {Name()}));
        if (v.Kind != TValue::vkBinary) BadValue(v);
        TMemoryStream ms;
        if (!v.Bytes.empty()) ms.WriteBuffer(v.Bytes.data(), static_cast<std::int64_t>(v.Bytes.size()));
        ms.SetPosition(0);
        FRead(Cast<C>(obj), ms);
    }
    std::function<void()> Save(TPersistent* obj, TReadContext&) const override {
        auto old = std::make_shared<TMemoryStream>();
        FWrite(Cast<C>(obj), *old);
        return [this, obj, old] {
            old->SetPosition(0);
            FRead(Cast<C>(obj), *old);
        };
    }
    std::shared_ptr<TPropInfo> Clone() const override { return std::make_shared<TBinaryProp>(*this); }

private:
    TReadProc FRead;
    TWriteProc FWrite;
};

template <class C>
class TCustomProp final : public TPropInfo {
public:
    using TReadProc = std::function<void(C*, const TValue&, TReadContext&)>;
    using TWriteProc = std::function<TValue(const C*)>;
    TCustomProp(String name, TReadProc r, TWriteProc w)
        : TPropInfo(std::move(name), tkCustom), FRead(std::move(r)), FWrite(std::move(w)) {}
    bool Writable() const override { return static_cast<bool>(FRead); }

    std::optional<TValue> GetValue(const TPersistent* obj) const override { return FWrite(Cast<C>(obj)); }
    void SetValue(TPersistent* obj, const TValue& v, TReadContext& ctx) const override {
        if (!Writable()) ReadError(v, Format(L"property '%s' is read-only", {Name()}));
        FRead(Cast<C>(obj), v, ctx);
    }
    std::function<void()> Save(TPersistent* obj, TReadContext& ctx) const override {
        TValue old = FWrite(Cast<C>(obj));
        return [this, obj, old, &ctx] { FRead(Cast<C>(obj), old, ctx); };
    }
    std::shared_ptr<TPropInfo> Clone() const override { return std::make_shared<TCustomProp>(*this); }

private:
    TReadProc FRead;
    TWriteProc FWrite;
};

// An event: a public std::function member, M is a pointer to it.
template <class C, class M>
class TEventProp final : public TPropInfo {
public:
    using TEvent = std::remove_cv_t<std::remove_reference_t<std::invoke_result_t<M, C&>>>;
    using Sig = typename FunctionSig<TEvent>::Type;

    TEventProp(String name, M m) : TPropInfo(std::move(name), tkMethod), FMember(m) {}
    bool Writable() const override { return true; }

    std::optional<TValue> GetValue(const TPersistent* obj) const override {
        const TEvent& e = std::invoke(FMember, *Cast<C>(obj));
        const String* name = e ? HandlerName(e) : nullptr;
        if (!name) return std::nullopt;
        return TValue::Ident(*name);
    }
    void SetValue(TPersistent* obj, const TValue& v, TReadContext& ctx) const override {
        if (v.Kind != TValue::vkIdent) BadValue(v);
        TEvent& e = std::invoke(FMember, *Cast<C>(obj));
        if (SameText(v.Text, L"nil")) {
            e = nullptr;
            return;
        }
        const TMethodInfo* m = ctx.FindMethod(v.Text);
        if (!m) ReadError(v, Format(L"event handler %s not found", {DescribeValue(v)}));
        std::any bound = m->Bind(ctx.Root());
        auto* f = std::any_cast<std::function<Sig>>(&bound);
        if (!f) ReadError(v, Format(L"event handler %s does not fit event '%s'", {DescribeValue(v), Name()}));
        e = std::move(*f);
    }
    std::function<void()> Save(TPersistent* obj, TReadContext&) const override {
        TEvent old = std::invoke(FMember, *Cast<C>(obj));
        return [this, obj, old] { std::invoke(FMember, *Cast<C>(obj)) = old; };
    }
    std::shared_ptr<TPropInfo> Clone() const override { return std::make_shared<TEventProp>(*this); }

private:
    M FMember;
};

template <class C, class R, class... Args>
class TMethodOf final : public TMethodInfo {
public:
    using TMethod = R (C::*)(Args...);
    TMethodOf(String name, TMethod m) : TMethodInfo(std::move(name)), FMethod(m) {}
    std::any Bind(TObject* root) const override {
        C* self = dynamic_cast<C*>(root);
        if (!self) return {};
        TMethod m = FMethod;
        std::function<R(Args...)> f = TMethodBinding<R(Args...)>{
            Name(), [self, m](Args... args) -> R { return (self->*m)(std::forward<Args>(args)...); }};
        return std::any(std::move(f));
    }

private:
    TMethod FMethod;
};

}  // namespace detail

// ---- classes -------------------------------------------------------------------------------

class HOST_API TClassInfo {
public:
    using TFactory = TComponent* (*)(TComponent* owner);

    TClassInfo(String name, const TClassInfo* parent, TFactory factory);
    TClassInfo(TClassInfo&&) noexcept;
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;
    ~TClassInfo();

    const String& Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    bool InheritsFrom(const TClassInfo* other) const;
    bool InheritsFrom(const String& className) const;  // this class or a base, ignoring case

    // Published properties and events, the base's first, in declaration order.
    const std::vector<const TPropInfo*>& Properties() const { return FPublished; }
    const TPropInfo* FindProperty(const String& name) const;  // published only, ignoring case
    // Declared by this class or a base, published or not (what a class may publish again).
    const TPropInfo* FindDeclared(const String& name) const;
    // A handler of this class or a base, ignoring case.
    const TMethodInfo* FindMethod(const String& name) const;

    bool CanCreate() const { return FFactory != nullptr; }
    // A new instance owned by owner; EInvalidOperation when the class is abstract or no component.
    TComponent* Create(TComponent* owner) const;

private:
    template <class, class> friend class TClassBuilder;
    void Add(std::shared_ptr<TPropInfo> p);
    void Republish(const String& name);
    void AddMethod(std::unique_ptr<TMethodInfo> m);
    void Finish();

    String FName;
    const TClassInfo* FParent;
    TFactory FFactory;
    std::vector<std::shared_ptr<TPropInfo>> FOwn;              // declared here, in order
    std::vector<const TPropInfo*> FPublished;                  // inherited and own published
    std::unordered_map<String, const TPropInfo*> FPublishedIndex;  // upper-case name
    std::unordered_map<String, const TPropInfo*> FOwnIndex;
    std::vector<std::unique_ptr<TMethodInfo>> FMethods;
    std::unordered_map<String, const TMethodInfo*> FMethodIndex;
};

// The table that describes obj: its ClassInfo, or, when its class has none of its own but
// a table under its class name is registered (RegisterClass), that one.
HOST_API const TClassInfo* ClassInfoOf(const TPersistent* obj);

// The reader's class registry: classes it can create by name.
HOST_API void RegisterClass(const TClassInfo& info);  // EInvalidOperation for another class of the same name
HOST_API void RegisterClasses(std::initializer_list<const TClassInfo*> classes);
HOST_API void UnregisterClass(const TClassInfo& info);
HOST_API const TClassInfo* FindClass(const String& name);  // ignoring case; nullptr when unknown
HOST_API std::vector<const TClassInfo*> RegisteredClasses();

// Builds the table of class C, whose base class is Base (its table is the parent).
// Calls add entries; Default, NoDefault, Stored and Idents change the entry added last;
// Protected and Published switch whether the entries that follow are published.
template <class C, class Base>
class TClassBuilder {
public:
    explicit TClassBuilder(String name) : FInfo(std::move(name), &Base::StaticClassInfo(), Factory()) {}

    // A value, reference or nested-object property; the kind follows from the getter's type.
    template <class G, class S>
    TClassBuilder& Prop(String name, G getter, S setter) {
        using T = ValueType<G>;
        static_assert(!(std::is_enum_v<T> || detail::IsSet<T>::value),
                      "enumerations and sets need the names of their values (a TEnumInfo)");
        return AddProp<T>(std::move(name), getter, setter);
    }
    // An enumeration or set property with the names of its values.
    template <class G, class S>
    TClassBuilder& Prop(String name, G getter, S setter, const TEnumInfo& names) {
        using T = ValueType<G>;
        static_assert(std::is_enum_v<T> || detail::IsSet<T>::value, "names only for enumerations and sets");
        AddProp<T>(std::move(name), getter, setter);
        FLast->SetEnum(std::make_shared<TEnumInfo>(names));
        return *this;
    }
    // An integer property with identifiers for some of its values (colours).
    template <class G, class S>
    TClassBuilder& Prop(String name, G getter, S setter, TIdentMapping idents) {
        using T = ValueType<G>;
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "identifiers only for integers");
        AddProp<T>(std::move(name), getter, setter);
        FLast->FIdents = std::make_shared<TIdentMapping>(std::move(idents));
        return *this;
    }
    // A read-only property, or a nested object (set through its own properties).
    template <class G>
    TClassBuilder& Prop(String name, G getter) {
        return Prop(std::move(name), getter, nullptr);
    }

    TClassBuilder& Binary(String name, typename detail::TBinaryProp<C>::TReadProc read,
                          typename detail::TBinaryProp<C>::TWriteProc write) {
        return Add(std::make_shared<detail::TBinaryProp<C>>(std::move(name), std::move(read), std::move(write)));
    }
    TClassBuilder& Custom(String name, typename detail::TCustomProp<C>::TReadProc read,
                          typename detail::TCustomProp<C>::TWriteProc write) {
        return Add(std::make_shared<detail::TCustomProp<C>>(std::move(name), std::move(read), std::move(write)));
    }
    // An event held in a public std::function member.
    template <class M>
    TClassBuilder& Event(String name, M member) {
        return Add(std::make_shared<detail::TEventProp<C, M>>(std::move(name), member));
    }
    // A handler that streamed events of the components in a form of this class bind to.
    template <class R, class... Args, class X>
    TClassBuilder& Method(String name, R (X::*method)(Args...)) {
        static_assert(std::is_base_of_v<X, C>, "a method of the class or one of its bases");
        using M = R (C::*)(Args...);
        FInfo.AddMethod(std::make_unique<detail::TMethodOf<C, R, Args...>>(std::move(name), static_cast<M>(method)));
        return *this;
    }

    // Publishes again a property that a base class declares.
    TClassBuilder& Republish(const String& name) {
        FInfo.Republish(name);
        FLast = FInfo.FOwn.back();
        FLast->FPublished = FPublishing;
        return *this;
    }
    TClassBuilder& Republish(std::initializer_list<const Char*> names) {
        for (const Char* n : names) Republish(String(n));
        return *this;
    }

    template <class V>
    TClassBuilder& Default(const V& value) {
        RequireOrdinal();
        FLast->FHasDefault = true;
        FLast->FDefault = detail::ToOrdinal(value);
        return *this;
    }
    TClassBuilder& NoDefault() {
        RequireLast();
        FLast->FHasDefault = false;
        return *this;
    }
    TClassBuilder& Stored(bool stored) {
        RequireLast();
        FLast->FStoredFlag = stored;
        return *this;
    }
    // Stored only when pred answers true for the object (a member function or a callable).
    template <class P>
    TClassBuilder& Stored(P pred) {
        RequireLast();
        FLast->FStored = [pred](const TPersistent* obj) -> bool {
            return std::invoke(pred, detail::Cast<C>(obj));
        };
        return *this;
    }

    TClassBuilder& Protected() {
        FPublishing = false;
        return *this;
    }
    TClassBuilder& Published() {
        FPublishing = true;
        return *this;
    }

    TClassInfo Build() {
        FInfo.Finish();
        return std::move(FInfo);
    }

private:
    template <class G>
    using ValueType = std::remove_cv_t<std::remove_reference_t<typename detail::GetterResult<C, G>::type>>;

    static TClassInfo::TFactory Factory() {
        if constexpr (std::is_base_of_v<TComponent, C> && !std::is_abstract_v<C> &&
                      std::is_constructible_v<C, TComponent*>)
            return [](TComponent* owner) -> TComponent* { return new C(owner); };
        else return nullptr;
    }

    template <class T, class G, class S>
    TClassBuilder& AddProp(String name, G getter, S setter) {
        constexpr TTypeKind kind = detail::KindOf<T>();
        if constexpr (kind == tkClass) {
            return Add(std::make_shared<detail::TObjectProp<C, G>>(std::move(name), getter));
        } else if constexpr (kind == tkComponent) {
            return Add(std::make_shared<detail::TRefProp<C, T, G, S>>(std::move(name), getter, setter));
        } else {
            Add(std::make_shared<detail::TValueProp<C, T, G, S>>(std::move(name), getter, setter));
            if constexpr (std::is_same_v<T, bool>) FLast->SetEnum(std::shared_ptr<const TEnumInfo>(&BooleanNames(), [](const TEnumInfo*) {}));
            return *this;
        }
    }

    TClassBuilder& Add(std::shared_ptr<TPropInfo> p) {
        p->FPublished = FPublishing;
        FLast = p;
        FInfo.Add(std::move(p));
        return *this;
    }
    void RequireLast() const {
        if (!FLast) throw EInvalidOperation(L"No property to modify in " + FInfo.Name());
    }
    void RequireOrdinal() const {
        RequireLast();
        TTypeKind k = FLast->Kind();
        if (k != tkInteger && k != tkEnumeration && k != tkSet)
            throw EInvalidOperation(Format(L"Property '%s' of %s cannot have a default", {FLast->Name(), FInfo.Name()}));
    }

    TClassInfo FInfo;
    std::shared_ptr<TPropInfo> FLast;
    bool FPublishing = true;
};

}  // namespace host
