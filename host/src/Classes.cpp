/*
 * Implements the base classes of a component library: rectangles and shortcuts, objects that
 * report their destruction, an ownership tree of components, pointer and string lists, collections
 * and streams. Lifetime runs through the destructors: a dying component tells those linked to it,
 * destroys the components it owns and then leaves its owner, while a dying collection item takes
 * itself out of its collection. Lists and collections wrap compound changes in BeginUpdate and
 * EndUpdate, which must be paired, so that listeners hear of one change. Free watches share one
 * process-wide table under a mutex; the other classes take no lock of their own.
 */
#include "host/Classes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace host {

// ---- value types -----------------------------------------------------------

bool IntersectRect(TRect& dest, const TRect& a, const TRect& b) {
    // The new rectangle is built in full before dest is written, so dest may be the same variable
    // as a or b. For (0,0,10,10) and (5,5,20,20) the result is (5,5,10,10).
    dest = TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
    // Rectangles that don't meet give crossed edges: spans 0 to 10 and 20 to 30 yield Left 20 and
    // Right 10. Such a result is replaced by a default TRect, so callers don't see crossed edges.
    if (IsRectEmpty(dest)) {
        dest = TRect{};
        return false;
    }
    return true;
}

TRect UnionRect(const TRect& a, const TRect& b) {
    // An empty operand is left out rather than merged by its coordinates. Otherwise (0,0,0,0)
    // joined with (50,50,60,60) would stretch to (0,0,60,60).
    if (IsRectEmpty(a)) return b;
    if (IsRectEmpty(b)) return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

TShortCut ShortCut(Word key, TShiftState shift) {
    // The modifier flags are ORed into the same word as the key, so a key that already has bits in
    // the high byte can't be encoded and gives scNone.
    if ((key & 0xFF00) != 0) return scNone;
    TShortCut result = key;
    if (shift.Contains(ssShift)) result |= scShift;
    if (shift.Contains(ssCtrl)) result |= scCtrl;
    if (shift.Contains(ssAlt)) result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
    // Only the three modifier flags are masked off; other bits of the shortcut stay in key. The
    // shift set is rebuilt from empty, so what the caller had in it is lost.
    key = shortCut & ~(scShift | scCtrl | scAlt);
    shift = TShiftState{};
    if (shortCut & scShift) shift += ssShift;
    if (shortCut & scCtrl) shift += ssCtrl;
    if (shortCut & scAlt) shift += ssAlt;
}

// ---- objects -----------------------------------------------------------------

TObject::~TObject() = default;
String TObject::ClassName() const { return L"TObject"; }

// ---- free notices of persistent objects ------------------------------------------------

namespace {

// Who watches which object. Few objects are watched at a time (what an inspector shows),
// so an object that nobody watches pays one atomic read as it goes.
struct TFreeWatches {
    // Guards Map and each change of Count. It is not recursive, so no watcher may be called while
    // it is held.
    std::mutex Lock;
    // Maps an object to its watchers, one entry per pair, so an object with three watchers has
    // three entries. The pointers are not owned.
    std::unordered_multimap<const TPersistent*, TFreeWatcher*> Map;
    // Kept equal to the number of entries in Map. It is changed under Lock but read without it, as
    // the quick test whether the table needs a look at all.
    std::atomic<int> Count{0};
};

TFreeWatches& FreeWatches() {
    static TFreeWatches* watches = new TFreeWatches;  // outlives every static object's destructor
    return *watches;
}

}  // namespace

TPersistent::~TPersistent() {
    TFreeWatches& w = FreeWatches();
    // The count covers the whole table, so as long as any object is watched, the destruction of
    // every other TPersistent takes the lock and does one lookup.
    if (w.Count.load(std::memory_order_relaxed) == 0) return;
    // One watcher at a time, taken off first: a watcher may stop watching others (or go)
    // while it hears of this one.
    for (;;) {
        TFreeWatcher* watcher = nullptr;
        {
            // The lock covers only the lookup and the erase. PersistentFreed runs after it is
            // released, because a watcher that adds or removes watches there would otherwise lock
            // the same mutex twice.
            std::lock_guard<std::mutex> guard(w.Lock);
            auto it = w.Map.find(this);
            if (it == w.Map.end()) return;
            watcher = it->second;
            w.Map.erase(it);
            --w.Count;
        }
        try {
            // Derived destructors have already run by now, so the watcher may use the pointer to
            // recognise the object but not to reach its derived parts.
            watcher->PersistentFreed(this);
        } catch (...) {
            // a destructor goes on; the watcher's failure is its own
        }
    }
}

void TPersistent::AddFreeWatcher(TFreeWatcher* Watcher) const {
    if (!Watcher) return;
    TFreeWatches& w = FreeWatches();
    std::lock_guard<std::mutex> guard(w.Lock);
    // A pair that is already registered is left alone. One RemoveFreeWatcher therefore undoes any
    // number of AddFreeWatcher calls for the same pair.
    auto range = w.Map.equal_range(this);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == Watcher) return;
    w.Map.emplace(this, Watcher);
    ++w.Count;
}

void TPersistent::RemoveFreeWatcher(TFreeWatcher* Watcher) const {
    TFreeWatches& w = FreeWatches();
    if (w.Count.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard<std::mutex> guard(w.Lock);
    auto range = w.Map.equal_range(this);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == Watcher) {
            w.Map.erase(it);
            --w.Count;
            return;
        }
}

TFreeWatcher::~TFreeWatcher() {
    TFreeWatches& w = FreeWatches();
    if (w.Count.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard<std::mutex> guard(w.Lock);
    // The table is keyed by the watched object, so finding all entries of one watcher means
    // walking the whole of it. Without this, a later ~TPersistent would call a watcher that no
    // longer exists.
    for (auto it = w.Map.begin(); it != w.Map.end();) {
        if (it->second == this) {
            it = w.Map.erase(it);
            --w.Count;
        } else {
            ++it;
        }
    }
}

String TPersistent::ClassName() const { return L"TPersistent"; }

void TPersistent::Assign(TPersistent* Source) {
    if (Source) {
        // The source gets the first say through AssignTo, which lets a class know how to copy
        // itself into foreign types. Classes that accept a source override Assign and come here
        // only for sources they don't recognise, as TStrings and TCollection do.
        Source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

// Reaching this default means neither side knows the other. The error is raised on Dest, so the
// message names both classes, such as "Cannot assign a TList to a TStringList".
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    String from = Source ? Source->ClassName() : String(L"nil");
    throw EConvertError(Format(L"Cannot assign a %s to a %s", {from, ClassName()}));
}

// ---- components -----------------------------------------------------------------

bool IsIdentLetter(Char c) {
    if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_') return true;
    // From here on acceptance is the default: a character passes unless a test or the table below
    // rules it out. U+3042 passes, while U+3001 falls in the range 0x3000 to 0x303F and fails; the
    // gap between 0xFF20 and 0xFF3B lets the full-width capitals through.
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0xC0) return u == 0xAA || u == 0xB5 || u == 0xBA;  // the Latin-1 letters below U+00C0
    if (u == 0xD7 || u == 0xF7) return false;                   // multiplication and division signs
    const struct {
        std::uint32_t First, Last;
    } kNoLetters[] = {
        {0x2000, 0x2BFF},  // spaces, punctuation, symbols, arrows, mathematical operators, shapes
        {0x3000, 0x303F},  // ideographic space and punctuation
        {0xE000, 0xF8FF},  // private use
        {0xFE10, 0xFE1F}, {0xFE30, 0xFE6F},  // vertical and small punctuation
        {0xFEFF, 0xFEFF},  // byte-order mark
        {0xFF00, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65},  // full-width signs
        {0xFFF0, 0xFFFF},  // specials
    };
    for (const auto& r : kNoLetters)
        if (u >= r.First && u <= r.Last) return false;
    return true;
}

bool IsValidIdent(const String& ident) {
    // Digits are refused in first place only, so "Button1" is valid and "1Button" is not. The
    // empty test must come first, as ident[0] is read right after it.
    if (ident.empty() || !IsIdentLetter(ident[0])) return false;
    return std::all_of(ident.begin(), ident.end(), [](Char c) { return IsIdentLetter(c) || (c >= L'0' && c <= L'9'); });
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // The flag must be set before anything else: it stops Notification from passing removals on to
    // owned components that are about to be destroyed themselves.
    Destroying();
    // Code that watches this component across a call learns that it went.
    for (TComponentWatch* w = FWatches; w; w = w->FOuter) w->FComponent = nullptr;
    FWatches = nullptr;
    // Tell everyone holding a reference to this component; each drops it.
    while (!FFreeNotifies.empty()) {
        TComponent* c = FFreeNotifies.back();
        // Both halves of the link are cut before c is told. The handler then finds no link back to
        // this component, and the loop ends because the list has shrunk before each call.
        FFreeNotifies.pop_back();
        auto& theirs = c->FFreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        c->Notification(this, opRemove);
    }
    DestroyComponents();
    // By now the owned components are gone. An owner that is destroying its components has already
    // cleared FOwner, so this runs only for a component destroyed on its own.
    if (FOwner) FOwner->RemoveComponent(this);
}

String TComponent::ClassName() const { return L"TComponent"; }

// Watches form a chain through FOuter with the newest at the head, held in FWatches. No memory is
// allocated, so the constructor can be noexcept.
TComponentWatch::TComponentWatch(TComponent* c) noexcept : FComponent(c), FOuter(c ? c->FWatches : nullptr) {
    if (c) c->FWatches = this;
}

TComponentWatch::~TComponentWatch() {
    // The head is simply set back to the next outer watch, so watches on one component must end in
    // the reverse order of their making, as local variables do. If the component went first,
    // FComponent is null and there is nothing to unlink.
    if (FComponent) FComponent->FWatches = FOuter;
}

void TComponent::Destroying() { FComponentState += csDestroying; }

void TComponent::DestroyComponents() {
    // Last created first, as the owner's list shrinks with each destruction.
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        // The component is taken off the list and its FOwner cleared before the delete, so its
        // destructor doesn't call RemoveComponent on this list. Its siblings get no removal notice
        // through the owner; components linked by FreeNotification still do.
        FComponents.pop_back();
        c->FOwner = nullptr;
        delete c;
    }
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) ListIndexError(index);
    return FComponents[index];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& v = FOwner->FComponents;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(const String& name) const {
    // Several components may be unnamed, so an empty name identifies none of them.
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::ValidateRename(TComponent* AComponent, const String& newName) const {
    if (newName.empty()) return;
    TComponent* other = FindComponent(newName);
    // The lookup ignores case and may find the component itself. Allowing that lets "button1" be
    // renamed to "Button1", while a sibling with either spelling is refused.
    if (other && other != AComponent)
        throw EInvalidOperation(Format(L"A component named %s already exists", {newName}));
}

void TComponent::SetName(const String& name) {
    if (FName == name) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EInvalidOperation(Format(L"'%s' is not a valid component name", {name}));
    // All checks come before the assignment, so a refused name leaves the old one in place. An
    // empty name passes them and makes the component unnamed.
    if (FOwner) FOwner->ValidateRename(this, name);
    FName = name;
}

void TComponent::SetDesigning(bool value, bool setChildren) {
    if (value) FComponentState += csDesigning;
    else FComponentState -= csDesigning;
    if (setChildren)
        for (TComponent* c : FComponents) c->SetDesigning(value, true);
}

void TComponent::SetLoading() { FComponentState += csLoading; }

void TComponent::Loaded() { FComponentState -= csLoading; }

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    // A component has one owner at a time, so the former owner lets go first and sends its own
    // removal notices while it still holds the component.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    // Checked before the list is touched, so a name clash throws without adding the component
    // here. During construction the name is still empty and the check passes at once.
    ValidateRename(AComponent, AComponent->FName);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    // Sent after the component has joined, so it is among those told. When the call comes from the
    // TComponent constructor, the derived part of AComponent is not built yet, and handlers must
    // not rely on it.
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    // Sent while the component is still in the list with FOwner set, so handlers can still see
    // where it belonged.
    Notification(AComponent, opRemove);
    // From the back: components mostly go in the reverse order of their making (an owner
    // destroys the last made first), so each removal costs O(1), not a shift of the rest.
    const auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
    // A reverse iterator's base() lies one element behind the one it refers to, hence the extra
    // step. In {A, B, C}, with it at B, it.base() is C and std::next(it).base() is B.
    if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
    AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        // The link is kept on both sides, so whichever component goes first can tell the other.
        // The nested call registers this one there; its own nested call finds the entry already
        // present and the recursion ends.
        AComponent->FreeNotification(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (it == FFreeNotifies.end()) return;
    // Erased before the call to the other side, which calls back here, finds nothing and stops.
    FFreeNotifies.erase(it);
    AComponent->RemoveFreeNotification(this);
}

// A component being destroyed passes nothing on to the components it owns: they go as
// well, and a reference that one of them must drop before (it may use it in its own end)
// is registered with FreeNotification, which tells it directly. Passing every removal to
// every sibling made destroying a form of n controls cost O(n^2).
void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // This runs even when this component is itself being destroyed, so a removed component does
    // not stay in its free-notification list.
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    if (FComponentState.Contains(csDestroying)) return;
    for (TComponent* c : FComponents) c->Notification(AComponent, Operation);
}

// ---- lists ----------------------------------------------------------------------

void ListIndexError(int index) { throw EListError(Format(L"List index out of bounds (%d)", {index})); }

TList::~TList() = default;
String TList::ClassName() const { return L"TList"; }

void TList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
}

void* TList::Items(int index) const {
    CheckIndex(index);
    return FItems[index];
}

void TList::SetItems(int index, void* item) {
    CheckIndex(index);
    FItems[index] = item;
}

// The list stores bare pointers and does not own them: Delete, Remove and Clear drop entries
// without freeing what they point to.
int TList::Add(void* item) {
    FItems.push_back(item);
    return Count() - 1;
}

void TList::Insert(int index, void* item) {
    // An index equal to Count is allowed here and appends, unlike in CheckIndex, which accepts
    // existing entries only.
    if (index < 0 || index > Count()) ListIndexError(index);
    FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index) {
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

int TList::Remove(void* item) {
    int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
}

int TList::IndexOf(void* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Clear() { FItems.clear(); }

// ---- string lists -------------------------------------------------------------------

String TStrings::ClassName() const { return L"TStrings"; }

void TStrings::Error(const String& message, int data) const { throw EListError(Format(message, {data})); }

void TStrings::Put(int index, const String& s) {
    // Fetched first, because Delete drops the object along with the string. This generic version
    // replaces by delete and insert; a class that can overwrite in place, such as TStringList,
    // overrides it.
    TObject* o = GetObject(index);
    // Stands before the try: if an OnChanging handler throws, the count was not raised yet and no
    // EndUpdate may follow. After that, both ways out call EndUpdate, so the count stays balanced.
    BeginUpdate();
    try {
        Delete(index);
        InsertObject(index, s, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Defaults for a list that keeps no objects: reads give null and writes are dropped, so the
// generic methods below work for such lists too.
TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}
void TStrings::SetUpdateState(bool) {}

int TStrings::Add(const String& s) {
    int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const String& s, TObject* o) {
    int index = Add(s);
    // On a sorted TStringList with dupIgnore, Add may return the index of a string already there.
    // Its object is then replaced by o.
    PutObject(index, o);
    return index;
}

void TStrings::InsertObject(int index, const String& s, TObject* o) {
    Insert(index, s);
    PutObject(index, o);
}

void TStrings::Exchange(int a, int b) {
    BeginUpdate();
    try {
        // Entry a is saved before it is overwritten. Put keeps the object of the slot it writes
        // to, so the objects have to be moved separately.
        String sa = Strings(a);
        TObject* oa = Objects(a);
        Put(a, Strings(b));
        PutObject(a, Objects(b));
        Put(b, sa);
        PutObject(b, oa);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Move(int from, int to) {
    if (from == to) return;
    BeginUpdate();
    try {
        String s = Strings(from);
        TObject* o = Objects(from);
        Delete(from);
        // The target index counts in the list after the removal, which makes it the final
        // position. Moving 0 to 2 in {A, B, C, D} leaves {B, C, D}, then gives {B, C, A, D}.
        InsertObject(to, s, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::AddStrings(TStrings* strings) {
    if (!strings) return;
    BeginUpdate();
    try {
        for (int i = 0; i < strings->Count(); ++i) AddObject(strings->Strings(i), strings->Objects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::IndexOf(const String& s) const {
    // The match ignores case, whereas Equals compares strings exactly. Of several matches the
    // first one is returned.
    for (int i = 0, n = Count(); i < n; ++i)
        if (AnsiSameText(Get(i), s)) return i;
    return -1;
}

int TStrings::IndexOfObject(TObject* o) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (GetObject(i) == o) return i;
    return -1;
}

bool TStrings::Equals(const TStrings* other) const {
    if (!other || other->Count() != Count()) return false;
    for (int i = 0, n = Count(); i < n; ++i)
        if (Get(i) != other->Get(i)) return false;
    return true;
}

void TStrings::Assign(TPersistent* Source) {
    if (auto src = dynamic_cast<TStrings*>(Source)) {
        // Assigning a list to itself must stop here, because Clear would empty the source before
        // it is copied.
        if (src == this) return;
        BeginUpdate();
        try {
            Clear();
            AddStrings(src);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

String TStrings::Text() const {
    String out;
    for (int i = 0, n = Count(); i < n; ++i) {
        out += Get(i);
        // The last line gets a line break as well: {"a", "b"} becomes "a\r\nb\r\n". SetText adds
        // nothing after a final break, so reading this back gives two strings, not three.
        out += L"\r\n";
    }
    return out;
}

void TStrings::SetText(const String& text) {
    BeginUpdate();
    try {
        Clear();
        size_t i = 0;
        while (i < text.size()) {
            size_t start = i;
            while (i < text.size() && text[i] != L'\r' && text[i] != L'\n') ++i;
            Add(text.substr(start, i - start));
            // CR, LF and CR LF each count as one break, so "a\r\n\r\nb" gives "a", "" and "b". The
            // order matters: LF followed by CR counts as two breaks.
            if (i < text.size() && text[i] == L'\r') ++i;
            if (i < text.size() && text[i] == L'\n') ++i;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

namespace {

// Blanks and control characters separate and surround names in comma text.
bool IsBlankOrControl(Char c) { return c >= 1 && c <= L' '; }

bool NeedsQuotes(const String& s) {
    return std::any_of(s.begin(), s.end(), [](Char c) { return c <= L' ' || c == L',' || c == L'"'; });
}

String Quoted(const String& s) {
    String out = L"\"";
    for (Char c : s) {
        // A quote inside the string is doubled, which SetCommaText turns back into one: a"b is
        // written as "a""b".
        if (c == L'"') out += L'"';
        out += c;
    }
    out += L'"';
    return out;
}

}  // namespace

String TStrings::CommaText() const {
    int n = Count();
    String out;
    for (int i = 0; i < n; ++i) {
        if (i) out += L',';
        String s = Get(i);
        // An empty string is nothing between commas, except last, where older readers
        // drop what a trailing comma names: there it is quoted.
        if (s.empty() && i == n - 1) out += L"\"\"";
        else out += NeedsQuotes(s) ? Quoted(s) : s;
    }
    return out;
}

void TStrings::SetCommaText(const String& text) {
    BeginUpdate();
    try {
        Clear();
        // A NUL character ends the text, as in the platform's character-pointer scan.
        const size_t end = std::min(text.size(), text.find(L'\0'));
        size_t p = 0;
        while (p < end && IsBlankOrControl(text[p])) ++p;
        while (p < end) {
            String name;
            if (text[p] == L'"') {
                ++p;
                while (p < end) {
                    if (text[p] == L'"') {
                        // Two quotes in a row stand for one literal quote; a single one closes the
                        // name. If no closing quote comes, the name runs to the end of the text,
                        // blanks and commas included.
                        if (p + 1 < end && text[p + 1] == L'"') {
                            name += L'"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    name += text[p++];
                }
            } else {
                // Blanks were skipped before each pass, so p stands on a name or a comma. On a
                // comma the name is empty, which is how "a,,b" yields an empty string in the
                // middle.
                size_t start = p;
                while (p < end && text[p] > L' ' && text[p] != L',') ++p;
                name = text.substr(start, p - start);
            }
            Add(name);
            while (p < end && IsBlankOrControl(text[p])) ++p;
            // A comma is optional between names: "a b" gives two strings, just as "a,b" does. The
            // blanks around a comma are skipped with it.
            if (p < end && text[p] == L',') {
                do ++p;
                while (p < end && IsBlankOrControl(text[p]));
                // A comma names the string after it, also the empty one at the end.
                if (p == end) Add(String());
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// The update state changes while the count is 0, so the list's own change events
// fire once around the whole update.
void TStrings::BeginUpdate() {
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // A surplus EndUpdate is ignored. A negative count would make a later BeginUpdate miss its
    // zero test and upset the pairing.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
}

String TStringList::ClassName() const { return L"TStringList"; }

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) Error(L"List index out of bounds (%d)", index);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating) Changing();
    else Changed();
}

String TStringList::Get(int index) const {
    CheckIndex(index);
    return FList[index].Text;
}

void TStringList::Put(int index, const String& s) {
    // A new text could break the sort order that Find depends on, so a sorted list refuses both
    // Put and Insert; Add picks the position itself.
    if (FSorted) throw EListError(L"Operation not allowed on sorted string list");
    CheckIndex(index);
    Changing();
    FList[index].Text = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return FList[index].Object;
}

void TStringList::PutObject(int index, TObject* o) {
    CheckIndex(index);
    Changing();
    FList[index].Object = o;
    Changed();
}

int TStringList::Add(const String& s) {
    int index = Count();
    if (FSorted) {
        // Find sets index to the insertion point, or to the match. With dupAccept a match doesn't
        // stop the insertion, and the new string goes in front of its equals.
        if (Find(s, index)) {
            if (FDuplicates == dupIgnore) return index;
            if (FDuplicates == dupError) throw EListError(L"String list does not allow duplicates");
        }
    }
    // InsertItem is called directly, since Insert throws on a sorted list.
    InsertItem(index, s);
    return index;
}

void TStringList::Insert(int index, const String& s) {
    if (FSorted) throw EListError(L"Operation not allowed on sorted string list");
    if (index < 0 || index > Count()) Error(L"List index out of bounds (%d)", index);
    InsertItem(index, s);
}

void TStringList::InsertItem(int index, const String& s) {
    Changing();
    FList.insert(FList.begin() + index, Item{s, nullptr});
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    FList.erase(FList.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list changes nothing, so it fires no events.
    if (FList.empty()) return;
    Changing();
    FList.clear();
    Changed();
}

void TStringList::Exchange(int a, int b) {
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    // The swap moves text and object together, without the deletes and inserts of the inherited
    // version.
    std::swap(FList[a], FList[b]);
    Changed();
}

int TStringList::IndexOf(const String& s) const {
    // Binary search holds only for sorted entries; otherwise the inherited linear scan is used.
    // Both ignore case.
    if (!FSorted) return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(const String& s, int& index) const {
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = AnsiCompareText(FList[mid].Text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // With dupAccept the search goes on to the left after a match, so it ends on the first
            // of several equals: in {a, b, b, c}, "b" gives 1. In the other modes setting lo to
            // mid ends the loop at once on the match.
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (FDuplicates != dupAccept) lo = mid;
            }
        }
    }
    // Without a match, lo is where the string belongs: "bb" in {a, b, c} gives 2.
    index = lo;
    return found;
}

void TStringList::Sort() {
    Changing();
    // A stable sort keeps entries whose texts compare equal, such as ones differing only in case,
    // in their former order.
    std::stable_sort(FList.begin(), FList.end(),
                     [](const Item& a, const Item& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
    Changed();
}

void TStringList::SetSorted(bool value) {
    if (FSorted == value) return;
    // Existing entries are sorted before the flag is set, so Find meets ordered entries from the
    // first use. Turning the flag off leaves the order as it is.
    if (value) Sort();
    FSorted = value;
}

// ---- collections ---------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() {
    // This is what takes a deleted item off the list; Delete and Clear of the collection only
    // delete the item and rely on it.
    if (FCollection) FCollection->RemoveItem(this);
}

String TCollectionItem::ClassName() const { return L"TCollectionItem"; }
TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::SetCollection(TCollection* Value) {
    if (Value == FCollection) return;
    // RemoveItem sets FCollection to null and InsertItem sets it to the new collection, so it
    // needs no assignment here. The item also gets a new ID from the collection it joins.
    if (FCollection) FCollection->RemoveItem(this);
    if (Value) Value->InsertItem(this, Value->Count());
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    const auto& items = FCollection->FItems;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
    const int current = Index();
    // An item without a collection reports -1 and has no position to change.
    if (current < 0 || Value == current) return;
    auto& items = FCollection->FItems;
    if (Value < 0 || Value >= static_cast<int>(items.size())) ListIndexError(Value);
    items.erase(items.begin() + current);
    // Value is the position after the item was taken out: moving A to 2 in {A, B, C} gives {B, C,
    // A}. That is why Value must be below the size, not equal to it.
    items.insert(items.begin() + Value, this);
    FCollection->Changed(nullptr);
}

String TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::Changed(bool AllItems) {
    if (FCollection) FCollection->Changed(AllItems ? nullptr : this);
}

TCollection::TCollection(TPersistent* AOwner, TItemFactory ItemFactory) : FOwner(AOwner), FItemFactory(ItemFactory) {
    if (!FItemFactory) throw EInvalidOperation(L"A collection needs the class of its items");
}

TCollection::~TCollection() {
    ++FUpdateCount;  // no change reaches an owner that may be half destroyed
    OnChange = nullptr;
    Clear();
}

String TCollection::ClassName() const { return L"TCollection"; }

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return FItems[static_cast<size_t>(Index)];
}

TCollectionItem* TCollection::Add() { return Insert(Count()); }

TCollectionItem* TCollection::Insert(int Index) {
    if (Index < 0 || Index > Count()) ListIndexError(Index);
    TCollectionItem* item = FItemFactory(this);  // joins at the end
    // The factory has already added the item, so Count is one higher than at the range check.
    // Inserting at 1 into three items makes four, and the item moves from 3 to 1; an append skips
    // the move.
    if (Index != Count() - 1) item->SetIndex(Index);
    return item;
}

void TCollection::Delete(int Index) { delete Items(Index); }

void TCollection::Clear() {
    if (FItems.empty()) return;
    // Each deleted item reports a change through RemoveItem. The bracket merges them into a single
    // Update when the last one is gone.
    BeginUpdate();
    try {
        while (!FItems.empty()) delete FItems.back();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (TCollectionItem* item : FItems)
        if (item->FID == ID) return item;
    return nullptr;
}

void TCollection::Assign(TPersistent* Source) {
    auto* from = dynamic_cast<TCollection*>(Source);
    if (!from) {
        TPersistent::Assign(Source);
        return;
    }
    if (from == this) return;
    BeginUpdate();
    try {
        Clear();
        // Each item is created by this collection's own factory and filled by its own Assign, so
        // the two collections share no items.
        for (TCollectionItem* item : from->FItems) Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && FChangedInUpdate) {
        // Reset before Update, so changes made by a handler are recorded afresh. Without any
        // change since the first BeginUpdate, EndUpdate stays silent.
        FChangedInUpdate = false;
        Update(nullptr);
    }
}

void TCollection::Update(TCollectionItem*) {
    if (OnChange) OnChange(this);
}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed(TCollectionItem* Item) {
    // Changes during an update are only remembered, not which item they touched; EndUpdate then
    // reports null, meaning the whole collection.
    if (FUpdateCount > 0) FChangedInUpdate = true;
    else Update(Item);
}

void TCollection::InsertItem(TCollectionItem* Item, int Index) {
    FItems.insert(FItems.begin() + Index, Item);
    Item->FCollection = this;
    // IDs count up and are not given out again after a deletion, so an ID keeps naming the same
    // item while indexes shift.
    Item->FID = FNextID++;
    Notify(Item, cnAdded);
    Changed(nullptr);
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    // From the back: Clear and the destructor take the last item first.
    auto it = std::find(FItems.rbegin(), FItems.rend(), Item);
    if (it == FItems.rend()) return;
    // Notified while the item is still listed. When an item is being deleted, its derived
    // destructor has already run, so only its TCollectionItem part may be used here.
    Notify(Item, cnDeleting);
    // Searched again because code run by Notify may have changed the list and made the first
    // iterator invalid. As base() lies one past the found element, 1 is subtracted.
    FItems.erase(std::find(FItems.rbegin(), FItems.rend(), Item).base() - 1);
    Item->FCollection = nullptr;
    Changed(nullptr);
}

// ---- streams -------------------------------------------------------------------------

String TStream::ClassName() const { return L"TStream"; }

std::int64_t TStream::Size() {
    std::int64_t pos = Seek(0, soCurrent);
    std::int64_t size = Seek(0, soEnd);
    // Measuring moves the position to the end, so it is put back here; a stream must support
    // seeking for Size to work.
    Seek(pos, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // All or nothing for the caller: a short read throws. Bytes read up to then have still been
    // taken from the stream.
    if (count != 0 && Read(buffer, count) != count) throw EReadError(L"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EStreamError(L"Stream write error");
}

std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
    // A count of 0 means the whole source from its start, whatever its position. Any other count
    // copies from the current position.
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    std::int64_t done = 0;
    Byte buf[8192];
    while (done < count) {
        // The last block is cut to what remains: 20000 bytes go as 8192, 8192 and 3616. Asking for
        // more than the source holds makes ReadBuffer throw after the earlier blocks were written.
        std::int64_t n = std::min<std::int64_t>(sizeof buf, count - done);
        source->ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        done += n;
    }
    return done;
}

String TMemoryStream::ClassName() const { return L"TMemoryStream"; }

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    std::int64_t avail = static_cast<std::int64_t>(FData.size()) - FPos;
    // The position may lie past the end, which makes avail negative: position 120 in 100 bytes
    // gives -20. The lower bound of 0 turns that, and a negative count, into an empty read.
    std::int64_t n = std::max<std::int64_t>(0, std::min(count, avail));
    if (n > 0) std::memcpy(buffer, FData.data() + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    // Writing overwrites in place and grows the data only as needed. With 10 bytes and position
    // 15, writing 4 grows it to 19, and resize fills the gap from 10 to 14.
    if (FPos + count > static_cast<std::int64_t>(FData.size())) FData.resize(static_cast<size_t>(FPos + count));
    std::memcpy(FData.data() + FPos, buffer, static_cast<size_t>(count));
    FPos += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : static_cast<std::int64_t>(FData.size());
    // Positions before the start are raised to 0, but there is no upper limit: a seek past the end
    // is kept, and the next Write extends the data up to it.
    FPos = std::max<std::int64_t>(0, base + offset);
    return FPos;
}

void TMemoryStream::SetSize(std::int64_t size) {
    FData.resize(static_cast<size_t>(std::max<std::int64_t>(0, size)));
    FPos = std::min<std::int64_t>(FPos, size);
}

void TMemoryStream::Clear() {
    FData.clear();
    FPos = 0;
}

}  // namespace host
