#pragma once
// The node structure behind the tree view's nodes: a parent, its children in order, the
// level, the index among the siblings, the siblings and the depth-first steps, kept
// without any window. The native tree view validates every item handle it receives with a
// linear search over all of its items, so asking it for the structure costs O(items) per
// step; this structure answers the same questions in O(1) (amortised) instead.
//
// Children live in a vector. Each child caches its index; the parent remembers up to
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
#include <new>
#include <vector>

namespace host {

class TreeNodeCore {
public:
    TreeNodeCore() = default;
    TreeNodeCore(const TreeNodeCore&) = delete;
    TreeNodeCore& operator=(const TreeNodeCore&) = delete;
    ~TreeNodeCore() = default;

    bool CoreIsRoot() const { return FLevel < 0; }
    bool CoreAttached() const { return FParent != nullptr; }
    // The parent core; for a top-level node this is the root, for a root nullptr.
    TreeNodeCore* CoreParent() const { return FParent; }
    // 0 for a top-level node; -1 for a root.
    int CoreLevel() const { return FLevel; }

    int CoreCount() const { return static_cast<int>(FChildren.size()); }
    bool CoreHasChildren() const { return !FChildren.empty(); }
    // Unchecked: 0 <= index < CoreCount().
    TreeNodeCore* CoreChild(int index) const { return FChildren[static_cast<std::size_t>(index)]; }
    TreeNodeCore* CoreFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
    TreeNodeCore* CoreLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }

    // Position among the parent's children; -1 when detached. Amortised O(1).
    int CoreIndex() const {
        const TreeNodeCore* p = FParent;
        if (!p) return -1;
        const int n = p->CoreCount();
        if (FIndex >= 0 && FIndex < n && p->FChildren[static_cast<std::size_t>(FIndex)] == this)
            return FIndex;
        // Every child before the valid prefix's end is numbered right, so this child lies
        // at or after it: renumber from there up to this child.
        for (int j = p->FIndexValid; j < n; ++j) {
            TreeNodeCore* c = p->FChildren[static_cast<std::size_t>(j)];
            c->FIndex = j;
            if (c == this) {
                p->FIndexValid = j + 1;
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
        if (!FChildren.empty()) return FChildren.front();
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
        while (!s->FChildren.empty()) s = s->FChildren.back();
        return s;
    }
    // The last node of this core's subtree in depth-first order (this one when it has no
    // children).
    TreeNodeCore* CoreDeepestLast() {
        TreeNodeCore* n = this;
        while (!n->FChildren.empty()) n = n->FChildren.back();
        return n;
    }

    bool CoreHasAncestor(const TreeNodeCore* ancestor) const {
        for (const TreeNodeCore* p = FParent; p; p = p->FParent)
            if (p == ancestor) return true;
        return false;
    }

    // Inserts a detached child at position index (0 <= index <= CoreCount()).
    void CoreInsertChild(int index, TreeNodeCore* child) {
        const std::size_t at = static_cast<std::size_t>(index);
        FChildren.insert(FChildren.begin() + static_cast<std::ptrdiff_t>(at), child);
        child->FParent = this;
        child->SetLevelBelow(FLevel);
        if (FIndexValid >= index) {
            // The new child is numbered right away. Appending keeps every number right;
            // inserting in the middle shifts the children after it, whose numbers are
            // then renewed lazily.
            child->FIndex = index;
            FIndexValid = index + 1;
        }
    }
    void CoreAppendChild(TreeNodeCore* child) { CoreInsertChild(CoreCount(), child); }

    // Takes this node (with its subtree) out of its parent's children.
    void CoreDetach() {
        TreeNodeCore* p = FParent;
        if (!p) return;
        const int i = CoreIndex();
        p->FChildren.erase(p->FChildren.begin() + i);
        if (p->FIndexValid > i) p->FIndexValid = i;
        FParent = nullptr;
        FIndex = -1;
    }

    // Drops every child link of this core without touching the children themselves
    // (used when the owner frees a whole subtree).
    void CoreForgetChildren() {
        FChildren.clear();
        FIndexValid = 0;
    }

    // Reorders the children with a strict weak order; equal children keep their order.
    // A comparison that throws leaves the order as it was (the sort works on a copy).
    template <typename Less>
    void CoreSortChildren(Less less) {
        std::vector<TreeNodeCore*> sorted = FChildren;
        std::stable_sort(sorted.begin(), sorted.end(), less);
        FChildren.swap(sorted);
        FIndexValid = 0;
    }

    void CoreReserveChildren(std::size_t n) { FChildren.reserve(n); }

protected:
    // A node that is not a root: level 0 until it is inserted somewhere.
    struct NodeTag {};
    explicit TreeNodeCore(NodeTag) : FLevel(0) {}

private:
    void SetLevelBelow(int parentLevel) {
        const int level = parentLevel + 1;
        if (FLevel == level) return;
        FLevel = level;
        for (TreeNodeCore* c : FChildren) c->SetLevelBelow(level);
    }

    TreeNodeCore* FParent = nullptr;
    std::vector<TreeNodeCore*> FChildren;
    mutable int FIndex = -1;
    mutable int FIndexValid = 0;  // children [0, FIndexValid) carry their right index
    int FLevel = -1;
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
