/*
 * Exercises the ownership, naming and state flags of TComponent, the index checks of TList and the
 * reads of TMemoryStream. Logged and Holder write to a vector from their destructors, so that an
 * order of destruction can be compared as plain text. They hold that vector by reference, so each
 * test declares it before the components that use it.
 */
#include "host/Classes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;

namespace {

// A component that writes its name into a shared log when it dies.
class Logged : public TComponent {
public:
    Logged(TComponent* owner, String name, std::vector<String>& log) : TComponent(owner), FLog(log) {
        SetName(name);
    }
    // The TComponent part is still alive while this body runs, so Name() can be read.
    ~Logged() override { FLog.push_back(Name()); }

    std::vector<String> removed;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        // The name is copied rather than the pointer, which would dangle once the component is
        // gone.
        if (op == opRemove) removed.push_back(c->Name());
    }

private:
    std::vector<String>& FLog;
};

}  // namespace

TEST(Components, OwnerDestroysOwnedLastFirst) {
    std::vector<String> log;
    auto* root = new Logged(nullptr, L"Root", log);
    new Logged(root, L"A", log);
    auto* b = new Logged(root, L"B", log);
    new Logged(b, L"B1", log);
    new Logged(root, L"C", log);
    // B1 belongs to b, so the root counts only A, B and C.
    EXPECT_EQ(root->ComponentCount(), 3);
    EXPECT_EQ(root->FindComponent(L"b"), b);
    // The last one made goes first: C, then B, which takes B1 along before it is A's turn.
    delete root;
    // A component's own destructor body runs before the base destroys what it owns.
    EXPECT_EQ(log, (std::vector<String>{L"Root", L"C", L"B", L"B1", L"A"}));
}

TEST(Components, DestroyedComponentLeavesOwnerAndNotifies) {
    std::vector<String> log;
    Logged root(nullptr, L"Root", log);
    auto* a = new Logged(&root, L"A", log);
    auto* watcher = new Logged(&root, L"Watcher", log);
    Logged outsider(nullptr, L"Outsider", log);
    auto* watched = new Logged(nullptr, L"Watched", log);
    // Neither of the two owns the other, so the notice of removal depends on this registration.
    watched->FreeNotification(&outsider);
    delete a;
    EXPECT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(root.Components(0), watcher);
    delete watched;
    EXPECT_EQ(outsider.removed, (std::vector<String>{L"Watched"}));
}

namespace {

// A component holding another, registered with FreeNotification, for as long as it lives.
class Holder : public TComponent {
public:
    Holder(TComponent* owner, std::vector<String>& log) : TComponent(owner), FLog(log) {}
    // FHeld is dereferenced here, so it has to be null once the held component is gone.
    ~Holder() override { FLog.push_back(FHeld ? L"Holder still holds " + FHeld->Name() : String(L"Holder holds nothing")); }
    void Hold(TComponent* c) {
        FHeld = c;
        c->FreeNotification(this);
    }

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        // Removals of other components arrive here as well, hence the comparison.
        if (op == opRemove && c == FHeld) FHeld = nullptr;
    }

private:
    std::vector<String>& FLog;
    TComponent* FHeld = nullptr;
};

}  // namespace

// While an owner is destroyed, the removal of each component it owns is not passed on to
// the others (with n components that cost O(n^2)); a reference between two of them held
// with FreeNotification is still dropped when the held one goes first.
TEST(Components, ReferencesAmongSiblingsSurviveTheOwnersDestruction) {
    // Owned components die last first. Made first, the holder outlives the held one and must have
    // dropped its pointer; made second, it dies first and can still read the name.
    for (const bool holderMadeFirst : {true, false}) {
        SCOPED_TRACE(holderMadeFirst ? "the held component goes first" : "the holder goes first");
        std::vector<String> log;
        auto* root = new Logged(nullptr, L"Root", log);
        Holder* holder = holderMadeFirst ? new Holder(root, log) : nullptr;
        auto* held = new Logged(root, L"Held", log);
        if (!holder) holder = new Holder(root, log);
        holder->Hold(held);
        delete root;
        const std::vector<String> expected =
            holderMadeFirst ? std::vector<String>{L"Root", L"Held", L"Holder holds nothing"}
                            : std::vector<String>{L"Root", L"Holder still holds Held", L"Held"};
        EXPECT_EQ(log, expected);
    }
}

TEST(Components, NamesAreIdentifiersUniqueInTheirOwner) {
    std::vector<String> log;
    Logged root(nullptr, L"Root", log);
    auto* a = new Logged(&root, L"Edit1", log);
    Logged* b = new Logged(&root, L"Edit2", log);
    EXPECT_THROW(b->SetName(L"EDIT1"), EInvalidOperation);
    EXPECT_THROW(b->SetName(L"1abc"), EInvalidOperation);
    // A refused name leaves the old one in place.
    EXPECT_EQ(b->Name(), L"Edit2");
    // An empty name is accepted, and it frees "Edit1" for the other component.
    a->SetName(L"");
    b->SetName(L"Edit1");
    EXPECT_EQ(root.FindComponent(L"edit1"), b);
}

TEST(Components, DesigningFlagReachesOwnedComponents) {
    std::vector<String> log;
    Logged root(nullptr, L"Root", log);
    auto* a = new Logged(&root, L"A", log);
    root.SetDesigning(true);
    EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
    // A component made after the flag was set takes it over from its owner.
    auto* b = new Logged(&root, L"B", log);
    EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
    root.SetLoading();
    EXPECT_TRUE(root.ComponentState().Contains(csLoading));
    root.Loaded();
    EXPECT_FALSE(root.ComponentState().Contains(csLoading));
}

TEST(Lists, BadIndexRaisesWithTheIndex) {
    TList l;
    int x = 0;
    l.Add(&x);
    try {
        l.Items(7);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), L"List index out of bounds (7)");
    }
    // With one item in the list, position 2 lies past the end even for an insertion.
    EXPECT_THROW(l.Insert(2, &x), EListError);
    // Remove answers with the index the item had.
    EXPECT_EQ(l.Remove(&x), 0);
    EXPECT_EQ(l.Count(), 0);
}

TEST(Streams, MemoryStreamReadWriteSeek) {
    TMemoryStream m;
    const char data[] = "abcdef";
    m.WriteBuffer(data, 6);
    EXPECT_EQ(m.Size(), 6);
    // Writing left the position at 6. From 2, three bytes reach 5, so one byte remains and a
    // request for two raises instead of reading short.
    m.SetPosition(2);
    char buf[4] = {};
    m.ReadBuffer(buf, 3);
    EXPECT_EQ(std::string(buf, 3), "cde");
    EXPECT_THROW(m.ReadBuffer(buf, 2), EReadError);
}
