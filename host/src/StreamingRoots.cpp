// The roots read so far and the references that wait for a root not read yet. A form that
// names "Data1.Table1" before the module Data1 is read keeps that reference here; when a
// root of that name is read, the reference is set. Both lists hold their components only
// while they live: a watching component hears of every one destroyed. The lists are few
// entries long (one per form or module, one per reference into a root still to come), so
// they are searched in order.
#include "StreamingInternal.h"

#include <algorithm>
#include <set>

namespace host {

namespace streaming {

TComponent* FindAlongPath(TComponent* start, const String& path, size_t dot) {
    TComponent* c = start;
    while (c && dot != String::npos) {
        size_t next = path.find(L'.', dot + 1);
        c = c->FindComponent(path.substr(dot + 1, next == String::npos ? String::npos : next - dot - 1));
        dot = next;
    }
    return c;
}

namespace {

class TRootRegistry final : public TComponent {
public:
    TRootRegistry() : TComponent(nullptr) {}

    std::vector<TComponent*> Roots;  // the one read last at the end
    std::vector<TWaitingReference> Waiting;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op != opRemove) return;
        Roots.erase(std::remove(Roots.begin(), Roots.end(), c), Roots.end());
        Waiting.erase(std::remove_if(Waiting.begin(), Waiting.end(),
                                     [c](const TWaitingReference& w) { return w.Holder == c; }),
                      Waiting.end());
    }
};

TRootRegistry& Registry() {
    static TRootRegistry registry;
    return registry;
}

String FirstSegment(const String& path) { return path.substr(0, path.find(L'.')); }

// What a waiting reference's property asks while it is set after the fact: names resolve
// through the roots read.
class TLateContext final : public TReadContext {
public:
    explicit TLateContext(TComponent* root) : FRoot(root) {}
    TComponent* Root() const override { return FRoot; }
    TComponent* FindComponent(const String& name) const override {
        size_t dot = name.find(L'.');
        return FindAlongPath(FindReadRoot(name.substr(0, dot)), name, dot);
    }
    const TMethodInfo* FindMethod(const String&) const override { return nullptr; }
    void ReadProperties(TPersistent*, const std::vector<TPropValue>&) override {
        throw EInvalidOperation(L"No properties to read after the form was read");
    }

private:
    TComponent* FRoot;
};

}  // namespace

void FinishRead(TComponent* root, bool topLevel, std::vector<TWaitingReference> waiting,
                const std::vector<std::pair<const TPersistent*, const TPropInfo*>>& referencesSet) {
    TRootRegistry& registry = Registry();
    if (!registry.Waiting.empty() && !referencesSet.empty()) {
        // The value just read replaces whatever waited for the same property.
        std::set<std::pair<const TPersistent*, const TPropInfo*>> set(referencesSet.begin(), referencesSet.end());
        registry.Waiting.erase(std::remove_if(registry.Waiting.begin(), registry.Waiting.end(),
                                              [&](const TWaitingReference& w) { return set.count({w.Target, w.Prop}) != 0; }),
                               registry.Waiting.end());
    }
    for (TWaitingReference& w : waiting) {
        w.Holder->FreeNotification(&registry);
        registry.Waiting.push_back(std::move(w));
    }
    if (!topLevel || root->Name().empty()) return;
    registry.Roots.erase(std::remove(registry.Roots.begin(), registry.Roots.end(), root), registry.Roots.end());
    registry.Roots.push_back(root);
    root->FreeNotification(&registry);

    // One at a time, taken out before it is set: a setter may destroy components, and
    // with them references still waiting, which leave the list as they go.
    TLateContext ctx(root);
    for (;;) {
        auto it = std::find_if(registry.Waiting.begin(), registry.Waiting.end(), [&](const TWaitingReference& w) {
            return SameText(FirstSegment(w.Value.Text), root->Name()) && ctx.FindComponent(w.Value.Text);
        });
        if (it == registry.Waiting.end()) break;
        TWaitingReference w = std::move(*it);
        registry.Waiting.erase(it);
        try {
            w.Prop->SetValue(w.Target, w.Value, ctx);
        } catch (...) {
            // a component of the wrong class, or a setter that refused: the reference stays unset,
            // as the read that named it is long over and this read went well
        }
    }
}

}  // namespace streaming

TComponent* FindReadRoot(const String& name) {
    if (name.empty()) return nullptr;
    const auto& roots = streaming::Registry().Roots;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (SameText((*it)->Name(), name)) return *it;
    return nullptr;
}

}  // namespace host
