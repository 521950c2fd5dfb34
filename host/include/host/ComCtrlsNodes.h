#pragma once
// The node structure behind the tree view's nodes: a parent, its children in order, the
// level, the index among the siblings, the siblings and the depth-first steps, kept
// without any window. The native tree view validates every item handle it receives with a
// linear search over all of its items, so asking it for the structure costs O(items) per
// step; this structure answers the same questions in O(1) (amortised) instead.
//
// Children live in a list of their parent's (one heap block; a leaf has none). Each child
// caches its index; the parent remembers up to
// which position the cached indexes are known to be right ("valid prefix"). Appending
// keeps every cached index right; inserting or removing in the middle shortens the valid
// prefix to the changed position, and the next query renumbers lazily from there up to the
// child asked for. A cached index is trusted only when the vector holds the child at that
// position, so a stale number is never returned.
//
// A root (level -1, no parent) holds the top-level nodes and is not a node itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <new>
#include <vector>

namespace host {

class TreeNodeCore {
public:
    TreeNodeCore() = default;
    TreeNodeCore(const TreeNodeCore&) = delete;
    TreeNodeCore& operator=(const TreeNodeCore&) = delete;
    ~TreeNodeCore() { FreeKids(FKids); }

    bool CoreIsRoot() const { return FLevel < 0; }
    bool CoreAttached() const { return FParent != nullptr; }
    // The parent core; for a top-level node this is the root, for a root nullptr.
    TreeNodeCore* CoreParent() const { return FParent; }
    // 0 for a top-level node; -1 for a root.
    int CoreLevel() const { return FLevel; }

    int CoreCount() const { return FKids ? FKids->Size : 0; }
    bool CoreHasChildren() const { return FKids != nullptr && FKids->Size > 0; }
    // Unchecked: 0 <= index < CoreCount().
    TreeNodeCore* CoreChild(int index) const { return FKids->Items()[index]; }
    TreeNodeCore* CoreFirstChild() const { return CoreHasChildren() ? FKids->Items()[0] : nullptr; }
    TreeNodeCore* CoreLastChild() const { return CoreHasChildren() ? FKids->Items()[FKids->Size - 1] : nullptr; }

    // Position among the parent's children; -1 when detached. Amortised O(1).
    int CoreIndex() const {
        const TreeNodeCore* p = FParent;
        if (!p) return -1;
        const int n = p->CoreCount();
        if (n == 0) return -1;
        TreeNodeCore* const* items = p->FKids->Items();
        if (FIndex >= 0 && FIndex < n && items[FIndex] == this) return FIndex;
        // Every child before the valid prefix's end is numbered right, so this child lies
        // at or after it: renumber from there up to this child.
        for (int j = p->FKids->IndexValid; j < n; ++j) {
            TreeNodeCore* c = items[j];
            c->FIndex = j;
            if (c == this) {
                p->FKids->IndexValid = j + 1;
                return j;
            }
        }
        return -1;  // not reached while the structure is consistent
    }

    TreeNodeCore* CoreNextSibling() const {
        if (!FParent) return nullptr;
        const int i = CoreIndex() + 1;
        return i < FParent->CoreCount() ? FParent->CoreChild(i) : nullptr;
    }
    TreeNodeCore* CorePrevSibling() const {
        if (!FParent) return nullptr;
        const int i = CoreIndex() - 1;
        return i >= 0 ? FParent->CoreChild(i) : nullptr;
    }

    // Depth-first order (a node, then its subtree, then its next sibling), within the
    // tree of this node's root. nullptr after the last node. Amortised O(1) per step over
    // a whole walk; one step climbs at most the node's depth.
    TreeNodeCore* CoreNext() const {
        if (CoreHasChildren()) return FKids->Items()[0];
        const TreeNodeCore* n = this;
        while (n->FParent) {
            if (TreeNodeCore* s = n->CoreNextSibling()) return s;
            n = n->FParent;
        }
        return nullptr;
    }
    // The node before this one in depth-first order: the deepest last descendant of the
    // previous sibling, or else the parent. nullptr before the first node.
    TreeNodeCore* CorePrev() const {
        if (!FParent) return nullptr;
        TreeNodeCore* s = CorePrevSibling();
        if (!s) return FParent->CoreIsRoot() ? nullptr : FParent;
        while (s->CoreHasChildren()) s = s->CoreLastChild();
        return s;
    }
    // The last node of this core's subtree in depth-first order (this one when it has no
    // children).
    TreeNodeCore* CoreDeepestLast() {
        TreeNodeCore* n = this;
        while (n->CoreHasChildren()) n = n->CoreLastChild();
        return n;
    }

    bool CoreHasAncestor(const TreeNodeCore* ancestor) const {
        for (const TreeNodeCore* p = FParent; p; p = p->FParent)
            if (p == ancestor) return true;
        return false;
    }

    // Inserts a detached child at position index (0 <= index <= CoreCount()). Only the
    // list's growth can fail, before anything changed.
    void CoreInsertChild(int index, TreeNodeCore* child) {
        const int n = CoreCount();
        if (!FKids || n == FKids->Capacity) Regrow(n < 2 ? 4 : n * 2);
        TreeNodeCore** items = FKids->Items();
        std::copy_backward(items + index, items + n, items + n + 1);
        items[index] = child;
        ++FKids->Size;
        child->FParent = this;
        child->SetLevelBelow(FLevel);
        if (FKids->IndexValid >= index) {
            // The new child is numbered right away. Appending keeps every number right;
            // inserting in the middle shifts the children after it, whose numbers are
            // then renewed lazily.
            child->FIndex = index;
            FKids->IndexValid = index + 1;
        }
    }
    void CoreAppendChild(TreeNodeCore* child) { CoreInsertChild(CoreCount(), child); }

    // Takes this node (with its subtree) out of its parent's children. The parent's list
    // goes with its last child.
    void CoreDetach() {
        TreeNodeCore* p = FParent;
        if (!p) return;
        const int i = CoreIndex();
        Kids* kids = p->FKids;
        TreeNodeCore** items = kids->Items();
        std::copy(items + i + 1, items + kids->Size, items + i);
        if (--kids->Size == 0) {
            FreeKids(kids);
            p->FKids = nullptr;
        } else if (kids->IndexValid > i) {
            kids->IndexValid = i;
        }
        FParent = nullptr;
        FIndex = -1;
    }

    // Drops every child link of this core without touching the children themselves
    // (used when the owner frees a whole subtree).
    void CoreForgetChildren() {
        FreeKids(FKids);
        FKids = nullptr;
    }

    // Reorders the children with a strict weak order; equal children keep their order.
    // A comparison that throws leaves the order as it was (the sort works on a copy).
    // Whether any child moved.
    template <typename Less>
    bool CoreSortChildren(Less less) {
        const int n = CoreCount();
        if (n < 2) return false;
        std::vector<TreeNodeCore*> sorted(FKids->Items(), FKids->Items() + n);
        std::stable_sort(sorted.begin(), sorted.end(), less);
        if (std::equal(sorted.begin(), sorted.end(), FKids->Items())) return false;
        std::copy(sorted.begin(), sorted.end(), FKids->Items());
        FKids->IndexValid = 0;
        return true;
    }

    void CoreReserveChildren(std::size_t n) {
        if (n > static_cast<std::size_t>(FKids ? FKids->Capacity : 0)) Regrow(static_cast<int>(n));
    }

protected:
    // A node that is not a root: level 0 until it is inserted somewhere.
    struct NodeTag {};
    explicit TreeNodeCore(NodeTag) : FLevel(0) {}

private:
    // The children of a parent: their number, the room for them, the end of the prefix
    // whose cached indexes are right, then the pointers. A leaf holds no list at all (a
    // null pointer), so a node pays for one only while it has children.
    struct alignas(alignof(TreeNodeCore*)) Kids {
        int Size;
        int Capacity;
        int IndexValid;  // children [0, IndexValid) carry their right index
        TreeNodeCore** Items() { return reinterpret_cast<TreeNodeCore**>(this + 1); }
    };
    static void FreeKids(Kids* kids) noexcept {
        if (kids) ::operator delete(static_cast<void*>(kids));
    }
    void Regrow(int capacity) {
        void* raw = ::operator new(sizeof(Kids) + sizeof(TreeNodeCore*) * static_cast<std::size_t>(capacity));
        Kids* kids = new (raw) Kids{CoreCount(), capacity, FKids ? FKids->IndexValid : 0};
        if (FKids) std::copy(FKids->Items(), FKids->Items() + FKids->Size, kids->Items());
        FreeKids(FKids);
        FKids = kids;
    }
    void SetLevelBelow(int parentLevel) {
        const int level = parentLevel + 1;
        if (FLevel == level) return;
        FLevel = level;
        for (int i = 0; i < CoreCount(); ++i) FKids->Items()[i]->SetLevelBelow(level);
    }

    TreeNodeCore* FParent = nullptr;
    Kids* FKids = nullptr;
    mutable int FIndex = -1;
    int FLevel = -1;
};

// A node's caption in 16 bytes: up to 15 characters below U+0100 held in place, a byte
// each (most captions are short names and numbers), any other text in a block of its own
// on the heap. Saves a node the string object and, for short captions, the heap block
// that a wide string of more than seven characters needs.
class TreeCaption {
public:
    static constexpr std::size_t kInline = 15;
    // Room for a short caption widened, with its terminator.
    using Scratch = wchar_t[kInline + 1];

    TreeCaption() = default;
    TreeCaption(const TreeCaption&) = delete;
    TreeCaption& operator=(const TreeCaption&) = delete;
    ~TreeCaption() {
        if (IsLong()) ::operator delete(static_cast<void*>(LongBlock()));
    }

    std::size_t Size() const { return IsLong() ? LongBlock()->Size : FBytes[kInline]; }
    bool Empty() const { return Size() == 0; }

    // The caption, null-terminated: the heap block's own characters, or the short caption
    // widened into scratch.
    const wchar_t* Chars(Scratch& scratch) const {
        if (IsLong()) return LongBlock()->Chars();
        const std::size_t n = FBytes[kInline];
        for (std::size_t i = 0; i < n; ++i) scratch[i] = static_cast<wchar_t>(FBytes[i]);
        scratch[n] = 0;
        return scratch;
    }

    std::wstring Str() const {
        if (IsLong()) return std::wstring(LongBlock()->Chars(), LongBlock()->Size);
        return std::wstring(FBytes, FBytes + FBytes[kInline]);
    }

    bool Equals(const wchar_t* s, std::size_t n) const {
        if (IsLong()) return LongBlock()->Size == n && std::equal(s, s + n, LongBlock()->Chars());
        if (FBytes[kInline] != n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (static_cast<wchar_t>(FBytes[i]) != s[i]) return false;
        return true;
    }

    // Only the heap block can fail, before the caption changed.
    void Assign(const wchar_t* s, std::size_t n) {
        const bool fits = n <= kInline && std::all_of(s, s + n, [](wchar_t c) {
                              return static_cast<std::uint32_t>(c) < 0x100u;
                          });
        Long* block = nullptr;
        if (!fits) {
            block = static_cast<Long*>(::operator new(sizeof(Long) + (n + 1) * sizeof(wchar_t)));
            block->Size = n;
            std::copy(s, s + n, block->Chars());
            block->Chars()[n] = 0;
        }
        if (IsLong()) ::operator delete(static_cast<void*>(LongBlock()));
        if (block) {
            std::memcpy(FBytes, &block, sizeof block);
            FBytes[kInline] = kLong;
            return;
        }
        for (std::size_t i = 0; i < n; ++i) FBytes[i] = static_cast<unsigned char>(s[i]);
        FBytes[kInline] = static_cast<unsigned char>(n);
    }

private:
    static constexpr unsigned char kLong = 0xFF;
    struct Long {  // its characters follow it, aligned as its size is
        std::size_t Size;
        wchar_t* Chars() { return reinterpret_cast<wchar_t*>(this + 1); }
    };
    bool IsLong() const { return FBytes[kInline] == kLong; }
    Long* LongBlock() const {
        Long* block;
        std::memcpy(&block, FBytes, sizeof block);
        return block;
    }

    alignas(void*) unsigned char FBytes[kInline + 1] = {};  // the last byte: the length, or kLong
};

// A map from the native item handles to their nodes: open addressing with linear probing
// over a power-of-two table, so a lookup is O(1) and an insert allocates only when the
// table grows. Handles are opaque non-null pointers; a handle that was never inserted (or
// was erased) finds nothing. The table is filled up to four fifths (tombstones counting):
// handles come mostly in ascending order and land in separate slots, and a fuller table
// keeps a slot's cost per node small (a table twice the size would cost a huge tree as
// much as a tenth of its native items' memory).
template <typename Value>
class ItemHandleMap {
public:
    using Key = const void*;

    std::size_t Size() const { return FCount; }

    Value* Find(Key key) const {
        if (!key || FSlots.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & FMask) {
            const Slot& s = FSlots[i];
            if (s.K == key) return s.Val;
            if (s.K == nullptr) return nullptr;
        }
    }

    // key must be non-null and not in the map yet.
    void Insert(Key key, Value* value) {
        if (Full(FCount + FTombstones + 1, FSlots.size())) Grow();
        std::size_t i = Home(key);
        while (FSlots[i].K != nullptr && FSlots[i].K != Tombstone()) i = (i + 1) & FMask;
        if (FSlots[i].K == Tombstone()) --FTombstones;
        FSlots[i] = Slot{key, value};
        ++FCount;
    }

    bool Erase(Key key) {
        if (!key || FSlots.empty()) return false;
        for (std::size_t i = Home(key);; i = (i + 1) & FMask) {
            Slot& s = FSlots[i];
            if (s.K == key) {
                s = Slot{Tombstone(), nullptr};
                --FCount;
                ++FTombstones;
                return true;
            }
            if (s.K == nullptr) return false;
        }
    }

    void Clear() {
        FSlots.clear();
        FMask = 0;
        FCount = 0;
        FTombstones = 0;
    }

    void Reserve(std::size_t n) {
        if (Full(n + 1, FSlots.size())) Rehash(n);
    }

private:
    struct Slot {
        Key K = nullptr;
        Value* Val = nullptr;
    };
    // A key value no handle can have: the address of a static object of this class.
    static Key Tombstone() {
        static const char mark = 0;
        return &mark;
    }
    std::size_t Home(Key key) const {
        // Handles are heap addresses handed out mostly in ascending order; dropping the
        // alignment bits keeps neighbours in neighbouring slots (few cache misses while a
        // tree is filled), and the high bits folded in spread what lies a table apart.
        const auto v = reinterpret_cast<std::uintptr_t>(key) >> 4;
        return static_cast<std::size_t>(v ^ (v >> 20)) & FMask;
    }
    static bool Full(std::size_t used, std::size_t slots) { return used * 5 > slots * 4; }
    // A quarter more room than the entries take (a table full of tombstones is only cleaned).
    void Grow() { Rehash(FCount + FCount / 4 + 8); }
    void Rehash(std::size_t atLeast) {
        if (atLeast < FCount) atLeast = FCount;
        std::size_t cap = 16;
        while (Full(atLeast + 1, cap)) cap *= 2;
        std::vector<Slot> old;
        old.swap(FSlots);
        FSlots.assign(cap, Slot{});
        FMask = cap - 1;
        FCount = 0;
        FTombstones = 0;
        for (const Slot& s : old)
            if (s.K != nullptr && s.K != Tombstone()) Insert(s.K, s.Val);
    }

    std::vector<Slot> FSlots;
    std::size_t FMask = 0;
    std::size_t FCount = 0;
    std::size_t FTombstones = 0;
};

// Memory for objects of one size, taken from blocks of Count objects and handed back to
// a free list: one allocation per block instead of one per object. Blocks are returned to
// the heap only by Release (all objects must be gone) or with the pool.
template <std::size_t Size, std::size_t Align, std::size_t Count = 256>
class FixedPool {
public:
    FixedPool() = default;
    FixedPool(const FixedPool&) = delete;
    FixedPool& operator=(const FixedPool&) = delete;
    // Objects still in the pool when it goes are given up with it.
    ~FixedPool() {
        FInUse = 0;
        Release();
    }

    void* Allocate() {
        if (!FFree) Grow();
        Slot* s = FFree;
        FFree = s->Next;
        ++FInUse;
        return s;
    }
    void Free(void* p) noexcept {
        if (!p) return;
        Slot* s = static_cast<Slot*>(p);
        s->Next = FFree;
        FFree = s;
        --FInUse;
    }
    std::size_t InUse() const { return FInUse; }
    std::size_t Blocks() const { return FBlocks.size(); }
    // Gives every block back; only while no object lives in the pool.
    void Release() noexcept {
        if (FInUse != 0) return;
        for (Slot* b : FBlocks) ::operator delete[](static_cast<void*>(b), std::align_val_t(alignof(Slot)));
        FBlocks.clear();
        FFree = nullptr;
    }

private:
    union alignas(Align > alignof(void*) ? Align : alignof(void*)) Slot {
        Slot* Next;
        unsigned char Bytes[Size];
    };
    void Grow() {
        auto* block = static_cast<Slot*>(::operator new[](sizeof(Slot) * Count, std::align_val_t(alignof(Slot))));
        FBlocks.push_back(block);
        for (std::size_t i = Count; i-- > 0;) {
            block[i].Next = FFree;
            FFree = &block[i];
        }
    }

    Slot* FFree = nullptr;
    std::vector<Slot*> FBlocks;
    std::size_t FInUse = 0;
};

}  // namespace host
