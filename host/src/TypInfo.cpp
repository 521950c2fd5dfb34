/*
 * Holds the run-time tables that describe classes, their properties and handlers, and converts
 * property values to and from the TValue form used by the streams. A class table takes its own
 * entries through Add, Republish and AddMethod, and Finish then merges them with the parent's
 * list, so a parent must be finished before its descendants. Tables link to each other and to the
 * registry by bare address, and so must stay where they are once another table or the registry
 * refers to them. Names are compared without regard to case throughout, mostly by using the
 * upper-case form as the key. The Read functions check a value against the property's limits and
 * report a misfit through ReadError, while WriteOrdinal goes the other way.
 */
#include "host/TypInfo.h"

#include "host/Streaming.h"

#include <algorithm>
#include <cmath>

namespace host {

// ---- enumerations ---------------------------------------------------------------------

TEnumInfo::TEnumInfo(std::initializer_list<const Char*> names) {
    FNames.reserve(names.size());
    for (const Char* n : names) {
        // The size before the name is appended is its ordinal: for {"False", "True"} the index
        // gets FALSE = 0 and TRUE = 1. If a name comes twice, emplace keeps the first ordinal.
        FIndex.emplace(UpperCase(n), static_cast<int>(FNames.size()));
        FNames.emplace_back(n);
    }
}

const String& TEnumInfo::Name(int ordinal) const {
    // The result is a reference, so an ordinal outside the list needs an empty string that
    // outlives the call.
    static const String empty;
    if (ordinal < 0 || ordinal >= Count()) return empty;
    return FNames[static_cast<size_t>(ordinal)];
}

int TEnumInfo::Ordinal(const String& name) const {
    auto it = FIndex.find(UpperCase(name));
    // -1 marks an unknown name; the readers below test for a negative ordinal.
    return it == FIndex.end() ? -1 : it->second;
}

const TEnumInfo& BooleanNames() {
    static const TEnumInfo names{L"False", L"True"};
    return names;
}

// ---- errors -----------------------------------------------------------------------------

EFormReadError::EFormReadError(int line, int column, const String& message)
    : EReadError(Format(L"Line %d, column %d: %s", {line, column, message})), FLine(line), FColumn(column) {}

void ReadError(int line, int column, const String& message) { throw EFormReadError(line, column, message); }

TReadContext::~TReadContext() = default;

// A context that does not override this, such as the one for values set as text, puts no reference
// off for later.
bool TReadContext::DeferReference(TPersistent*, const TPropInfo&, const TValue&) { return false; }

// ---- properties ---------------------------------------------------------------------------

TPropInfo::TPropInfo(String name, TTypeKind kind) : FName(std::move(name)), FKind(kind) {}
TPropInfo::~TPropInfo() = default;

// Decides whether a writer should put the property out. The stored flag and the stored function
// can each veto it before the value itself is looked at.
bool TPropInfo::IsStored(const TPersistent* obj) const {
    if (!FStoredFlag) return false;
    if (FStored && !FStored(obj)) return false;
    // A read-only property could not be set again on loading. A nested object is the exception,
    // because its own properties can be filled without replacing the object.
    if (!Writable() && FKind != tkClass) return false;
    if (FHasDefault) {
        std::int64_t v = 0;
        // The default counts only if the property has an ordinal value; where GetOrdinal answers
        // false, the property is stored whatever it holds.
        if (GetOrdinal(obj, v) && v == FDefault) return false;
    }
    return true;
}

// These three are the answers of a property that is neither ordinal, nested object nor component
// reference; kinds that are override the one that concerns them.
bool TPropInfo::GetOrdinal(const TPersistent*, std::int64_t&) const { return false; }
TPersistent* TPropInfo::NestedObject(const TPersistent*) const { return nullptr; }
bool TPropInfo::Accepts(const TComponent*) const { return false; }

void TPropInfo::BadValue(const TValue& v) const {
    ReadError(v, Format(L"invalid value %s for property '%s'", {DescribeValue(v), FName}));
}

namespace detail {

// Takes a number or, if the property has an identifier mapping, one of its identifiers. Both end
// up in value and go through the same range check, so an identifier gets no exemption from
// MinValue and MaxValue.
std::int64_t ReadInteger(const TPropInfo& p, const TValue& v) {
    std::int64_t value = 0;
    if (v.Kind == TValue::vkInteger) {
        value = v.Int;
    } else if (v.Kind == TValue::vkIdent && p.Idents() && p.Idents()->FromIdent &&
               p.Idents()->FromIdent(v.Text, value)) {
        // an identifier of the property's type (clRed)
    } else {
        ReadError(v, Format(L"invalid value %s for property '%s'", {DescribeValue(v), p.Name()}));
    }
    if (value < p.MinValue() || value > p.MaxValue())
        ReadError(v, Format(L"value %s out of range for property '%s'", {DescribeValue(v), p.Name()}));
    return value;
}

std::int64_t ReadEnum(const TPropInfo& p, const TValue& v) {
    int ord = -1;
    // Only an identifier is accepted, not a bare number. A missing name table leaves ord at -1 and
    // so ends in the same error as an unknown name.
    if (v.Kind == TValue::vkIdent && p.EnumInfo()) ord = p.EnumInfo()->Ordinal(v.Text);
    if (ord < 0) ReadError(v, Format(L"invalid value %s for property '%s'", {DescribeValue(v), p.Name()}));
    return ord;
}

// Builds a bit mask from the member names, with each member's ordinal as its bit number: members
// with ordinals 0 and 2 give 1 | 4 = 5. An empty set gives 0, and a repeated member changes
// nothing.
std::int64_t ReadSet(const TPropInfo& p, const TValue& v, unsigned bits) {
    if (v.Kind != TValue::vkSet || !p.EnumInfo())
        ReadError(v, Format(L"invalid value %s for property '%s'", {DescribeValue(v), p.Name()}));
    std::uint64_t result = 0;
    for (const TValue& m : v.Items) {
        int ord = m.Kind == TValue::vkIdent ? p.EnumInfo()->Ordinal(m.Text) : -1;
        // bits is the number of members the property's set can hold. The check has to come before
        // the shift, which is undefined for a negative count or one of 64 and more.
        if (ord < 0 || static_cast<unsigned>(ord) >= bits)
            ReadError(m, Format(L"unknown set member %s for property '%s'", {DescribeValue(m), p.Name()}));
        // The 64-bit one matters: a plain int would overflow for ordinals from 31 up.
        result |= std::uint64_t(1) << ord;
    }
    return static_cast<std::int64_t>(result);
}

double ReadFloat(const TPropInfo& p, const TValue& v, bool single) {
    double value = 0;
    if (v.Kind == TValue::vkFloat) value = v.Float;
    else if (v.Kind == TValue::vkInteger) value = static_cast<double>(v.Int);
    else ReadError(v, Format(L"invalid value %s for property '%s'", {DescribeValue(v), p.Name()}));
    // Only finite values are held against the range of a float. Infinity exceeds that maximum too
    // but has a float form, so it passes, as NaN does.
    if (single && std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        ReadError(v, Format(L"value %s out of range for property '%s'", {DescribeValue(v), p.Name()}));
    return value;
}

TValue WriteOrdinal(const TPropInfo& p, std::int64_t v, const TIdentMapping* idents) {
    switch (p.Kind()) {
    case tkEnumeration: {
        // The conditional yields a temporary copy, which the const reference keeps alive to the
        // end of the block.
        const String& name = p.EnumInfo() ? p.EnumInfo()->Name(static_cast<int>(v)) : String();
        // The cast to int above can wrap: 4294967296 would become 0 and pick up the first name.
        // Testing the full 64-bit value rejects that, and the number is written instead.
        if (v >= 0 && v <= std::numeric_limits<int>::max() && !name.empty()) return TValue::Ident(name);
        return TValue::Integer(v);
    }
    case tkSet: {
        TValue s;
        s.Kind = TValue::vkSet;
        // Unsigned, so that bit 63 can be tested like the others. The loop goes from low to high,
        // so 5 gives the members with ordinals 0 and 2, in that order.
        auto bits = static_cast<std::uint64_t>(v);
        for (int i = 0; i < 64; ++i)
            if (bits & (std::uint64_t(1) << i)) {
                const String& name = p.EnumInfo() ? p.EnumInfo()->Name(i) : String();
                s.Items.push_back(TValue::Ident(name.empty() ? IntToStr(i) : name));
            }
        return s;
    }
    default: {
        String ident;
        // An identifier is preferred where the mapping knows one for the value; otherwise the
        // plain number is written.
        if (idents && idents->ToIdent && idents->ToIdent(v, ident)) return TValue::Ident(ident);
        return TValue::Integer(v);
    }
    }
}

}  // namespace detail

// ---- handlers ------------------------------------------------------------------------------

TMethodInfo::TMethodInfo(String name) : FName(std::move(name)) {}
TMethodInfo::~TMethodInfo() = default;

// ---- classes ---------------------------------------------------------------------------------

TClassInfo::TClassInfo(String name, const TClassInfo* parent, TFactory factory)
    : FName(std::move(name)), FParent(parent), FFactory(factory) {
    // Gives the new table its parent's published list at once. Entries added afterwards show up
    // there only when Finish runs again.
    Finish();
}

// The indexes point at entries held through smart pointers, so they stay valid after a move.
// Addresses of the table itself do not: move it only before a descendant or the registry has taken
// one.
TClassInfo::TClassInfo(TClassInfo&&) noexcept = default;
TClassInfo::~TClassInfo() = default;

// A class counts as inheriting from itself. Tables are compared by address, which works because
// there is one static table per class; a null argument gives false.
bool TClassInfo::InheritsFrom(const TClassInfo* other) const {
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (c == other) return true;
    return false;
}

bool TClassInfo::InheritsFrom(const String& className) const {
    for (const TClassInfo* c = this; c; c = c->FParent)
        if (SameText(c->FName, className)) return true;
    return false;
}

// Finds published properties only, inherited ones included, in the merged index that Finish
// builds.
const TPropInfo* TClassInfo::FindProperty(const String& name) const {
    auto it = FPublishedIndex.find(UpperCase(name));
    return it == FPublishedIndex.end() ? nullptr : it->second;
}

// Unlike FindProperty, this also finds entries that are not published. It walks from the class up
// to its ancestors, so the nearest declaration wins.
const TPropInfo* TClassInfo::FindDeclared(const String& name) const {
    String key = UpperCase(name);
    for (const TClassInfo* c = this; c; c = c->FParent) {
        auto it = c->FOwnIndex.find(key);
        if (it != c->FOwnIndex.end()) return it->second;
    }
    return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(const String& name) const {
    String key = UpperCase(name);
    for (const TClassInfo* c = this; c; c = c->FParent) {
        auto it = c->FMethodIndex.find(key);
        if (it != c->FMethodIndex.end()) return it->second;
    }
    return nullptr;
}

TComponent* TClassInfo::Create(TComponent* owner) const {
    // Classes without a factory, such as TPersistent, have a table but cannot be created by name.
    if (!FFactory) throw EInvalidOperation(Format(L"Cannot create an instance of %s", {FName}));
    return FFactory(owner);
}

void TClassInfo::Add(std::shared_ptr<TPropInfo> p) {
    // The key is taken before p is moved into FOwn. The index holds only the bare pointer, which
    // stays valid because FOwn shares ownership of the entry.
    String key = UpperCase(p->Name());
    if (FOwnIndex.count(key))
        throw EInvalidOperation(Format(L"%s declares property '%s' twice", {FName, p->Name()}));
    FOwnIndex.emplace(std::move(key), p.get());
    FOwn.push_back(std::move(p));
}

void TClassInfo::Republish(const String& name) {
    // The search starts at the parent, so the class's own entries are not considered, and it
    // covers unpublished declarations, which FindProperty would miss.
    const TPropInfo* base = FParent ? FParent->FindDeclared(name) : nullptr;
    if (!base) throw EInvalidOperation(Format(L"%s publishes unknown property '%s' again", {FName, name}));
    // The clone gives this class an entry of its own and leaves the ancestor's in place. Add
    // throws if the class already declares that name.
    Add(base->Clone());
}

void TClassInfo::AddMethod(std::unique_ptr<TMethodInfo> m) {
    String key = UpperCase(m->Name());
    if (FMethodIndex.count(key))
        throw EInvalidOperation(Format(L"%s declares handler '%s' twice", {FName, m->Name()}));
    FMethodIndex.emplace(std::move(key), m.get());
    FMethods.push_back(std::move(m));
}

// Rebuilds the published list from the parent's list and the class's own entries, so it can be run
// again after more have been added. With a parent list of Name, Tag and own entries Tag, Caption,
// the result is Name, Tag (the class's own entry), Caption: inherited order is kept and new names
// follow in order of declaration.
void TClassInfo::Finish() {
    FPublished = FParent ? FParent->FPublished : std::vector<const TPropInfo*>{};
    FPublishedIndex.clear();
    std::unordered_map<String, size_t> position;
    for (size_t i = 0; i < FPublished.size(); ++i) position.emplace(UpperCase(FPublished[i]->Name()), i);
    for (const auto& p : FOwn) {
        if (!p->Published()) continue;
        String key = UpperCase(p->Name());
        auto it = position.find(key);
        if (it != position.end()) {
            FPublished[it->second] = p.get();  // published again: same place, this class's entry
        } else {
            position.emplace(std::move(key), FPublished.size());
            FPublished.push_back(p.get());
        }
    }
    // Filled last, when replaced entries are already in the list, so that lookups by name reach
    // this class's version.
    for (const TPropInfo* p : FPublished) FPublishedIndex.emplace(UpperCase(p->Name()), p);
}

// ---- registry ----------------------------------------------------------------------------------

namespace {

std::unordered_map<String, const TClassInfo*>& Registry() {
    // A local static is built on first use, so classes can register from other static initialisers
    // whatever their order.
    static std::unordered_map<String, const TClassInfo*> classes;
    return classes;
}

}  // namespace

void RegisterClass(const TClassInfo& info) {
    auto& reg = Registry();
    String key = UpperCase(info.Name());
    auto it = reg.find(key);
    if (it != reg.end()) {
        // Registering the same table twice is harmless. A different table under the same name,
        // even in other case, is refused.
        if (it->second == &info) return;
        throw EInvalidOperation(Format(L"A class named %s is already registered", {info.Name()}));
    }
    // Only the address is kept, so the table must live until it is unregistered.
    reg.emplace(std::move(key), &info);
}

void RegisterClasses(std::initializer_list<const TClassInfo*> classes) {
    for (const TClassInfo* c : classes)
        if (c) RegisterClass(*c);
}

void UnregisterClass(const TClassInfo& info) {
    auto& reg = Registry();
    auto it = reg.find(UpperCase(info.Name()));
    // The address is compared too, so a table cannot remove another one registered under its name.
    if (it != reg.end() && it->second == &info) reg.erase(it);
}

const TClassInfo* FindClass(const String& name) {
    auto& reg = Registry();
    auto it = reg.find(UpperCase(name));
    return it == reg.end() ? nullptr : it->second;
}

std::vector<const TClassInfo*> RegisteredClasses() {
    std::vector<const TClassInfo*> out;
    for (const auto& [key, info] : Registry()) out.push_back(info);
    // The map has no defined order; sorting by name gives callers the same list every time.
    std::sort(out.begin(), out.end(), [](const TClassInfo* a, const TClassInfo* b) {
        return CompareText(a->Name(), b->Name()) < 0;
    });
    return out;
}

// A class that does not override ClassInfo answers with an ancestor's table. The mismatch with
// ClassName reveals this, and the registry is asked for the exact class; if it has none, the
// ancestor's table is the best answer left.
const TClassInfo* ClassInfoOf(const TPersistent* obj) {
    if (!obj) return nullptr;
    const TClassInfo* info = obj->ClassInfo();
    String name = obj->ClassName();
    if (info && SameText(info->Name(), name)) return info;
    if (const TClassInfo* registered = FindClass(name)) return registered;
    return info;
}

// ---- the tables of the base classes ---------------------------------------------------------------

const TClassInfo& TPersistent::StaticClassInfo() {
    // The root of the tables: no parent ends the walks up the ancestors, and no factory makes
    // Create throw.
    static const TClassInfo info(L"TPersistent", nullptr, nullptr);
    return info;
}

const TClassInfo* TPersistent::ClassInfo() const { return &StaticClassInfo(); }

const TClassInfo& TCollectionItem::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TCollectionItem, TPersistent>(L"TCollectionItem").Build();
    return info;
}
const TClassInfo* TCollectionItem::ClassInfo() const { return &StaticClassInfo(); }

const TClassInfo& TCollection::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TCollection, TPersistent>(L"TCollection").Build();
    return info;
}
const TClassInfo* TCollection::ClassInfo() const { return &StaticClassInfo(); }

// ---- collections in the streams ----------------------------------------------------------------

TValue WriteCollection(const TCollection& collection) {
    TValue v = MakeCollection();
    for (int i = 0; i < collection.Count(); ++i) v.Collection.push_back(WriteProperties(collection.Items(i)));
    return v;
}

void ReadCollection(TCollection& collection, const TValue& v, TReadContext& ctx) {
    // The kind is checked before the collection is touched, since Clear below discards the present
    // items.
    if (v.Kind != TValue::vkCollection) ReadError(v, Format(L"invalid value %s for a collection", {DescribeValue(v)}));
    struct Update {
        TCollection& C;
        explicit Update(TCollection& c) : C(c) { C.BeginUpdate(); }
        // EndUpdate in the destructor keeps the calls paired when reading an item throws.
        ~Update() { C.EndUpdate(); }
    } update(collection);
    collection.Clear();
    // Items are added in stream order, each one before its properties are read into it.
    for (const auto& item : v.Collection) ctx.ReadProperties(collection.Add(), item);
}

const TClassInfo& TComponent::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TComponent, TPersistent>(L"TComponent")
        .Prop(L"Name", &TComponent::Name, &TComponent::SetName).Stored(false)  // in the object's header
        .Prop(L"Tag", &TComponent::Tag, &TComponent::SetTag).Default(0)
        .Build();
    return info;
}

const TClassInfo* TComponent::ClassInfo() const { return &StaticClassInfo(); }

// Reports children only when asked with itself as the root: the owned components that have no
// parent component. The loop tests the size anew on each turn, so components that Proc appends are
// visited as well.
void TComponent::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    if (Root != this) return;
    for (size_t i = 0; i < FComponents.size(); ++i)
        if (!FComponents[i]->HasParent()) Proc(FComponents[i]);
}

// The place among the siblings without a parent component, not the index in the owned list. If the
// list is A, P, B and P has a parent, B is at place 1.
int TComponent::ChildOrder(const TComponent* Child) const {
    if (!Child || Child->FOwner != this || Child->HasParent()) return -1;
    int place = 0;
    for (const TComponent* c : FComponents) {
        if (c == Child) return place;
        if (!c->HasParent()) ++place;
    }
    return -1;
}

// Moves Child to place Order among its siblings and returns its former place, or -1 if nothing was
// done. For A, P, B, C with P parented, places are 0, 2, 3; moving C to 0 gives C, A, B for those
// slots, so the list becomes C, P, A, B and the result is 2.
int TComponent::SetChildOrder(TComponent* Child, int Order) {
    if (!Child || Child->FOwner != this || Child->HasParent() || Order < 0) return -1;
    // The siblings sit among components with a parent component in the owned list; they
    // change places among themselves, the others keep their indexes.
    std::vector<size_t> places;
    std::vector<TComponent*> siblings;
    for (size_t i = 0; i < FComponents.size(); ++i)
        if (!FComponents[i]->HasParent()) {
            places.push_back(i);
            siblings.push_back(FComponents[i]);
        }
    if (static_cast<size_t>(Order) >= siblings.size()) return -1;
    const auto at = std::find(siblings.begin(), siblings.end(), Child);
    const int old = static_cast<int>(at - siblings.begin());
    siblings.erase(at);
    // Child is already taken out, so Order is its final place, and the highest one allowed means
    // the end of the list.
    siblings.insert(siblings.begin() + Order, Child);
    for (size_t k = 0; k < places.size(); ++k) FComponents[places[k]] = siblings[k];
    return old;
}

}  // namespace host
