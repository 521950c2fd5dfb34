// Reading a parsed text form into a root component, all or nothing: object and inline
// blocks create components, inherited blocks find the components the root or a frame
// already owns, order indexes move components among their siblings, and then properties
// are set and Loaded runs. Whatever fails undoes all of it.
#include "StreamingInternal.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

namespace host {

using namespace streaming;

namespace {

// A name from the stream as messages show it: quoted, and short however long it is.
String Quoted(const String& name) { return DescribeValue(TValue::Ident(name)); }

bool IsFrame(const TComponent* c) { return c->ComponentState().Contains(csInline); }

// Hears of every component the read created that goes away by other means (a parent
// control destroying its children), so the undo never destroys one twice.
class TCreatedWatch final : public TComponent {
public:
    TCreatedWatch() : TComponent(nullptr) {}
    void Watch(TComponent* c) {
        FAlive.insert(c);
        c->FreeNotification(this);
    }
    bool Alive(TComponent* c) const { return FAlive.count(c) != 0; }

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == opRemove) FAlive.erase(c);
    }

private:
    std::unordered_set<TComponent*> FAlive;
};

// Reads nested inside other reads (a frame's constructor reading its own form) count
// deeper; only roots read at the top level are listed as roots read.
thread_local int tReadDepth = 0;

class TReadDepth {
public:
    TReadDepth() { ++tReadDepth; }
    ~TReadDepth() { --tReadDepth; }
    TReadDepth(const TReadDepth&) = delete;
    TReadDepth& operator=(const TReadDepth&) = delete;
    bool TopLevel() const { return tReadDepth == 1; }
};

class TFormReader final : public TReadContext {
public:
    explicit TFormReader(TComponent* root)
        : FRoot(root), FLookup(root), FHolder(root), FOldState(root->ComponentState()), FOldName(root->Name()) {}

    void Read(const TObjectText& form) {
        CheckRootClass(form);
        TReadDepth depth;
        try {
            FRoot->SetLoading();
            FRoot->SetReading(true);
            if (!form.Name.empty() && form.Name != FRoot->Name()) {
                FRenamed = true;
                Guard(form.NameLine, form.NameColumn, [&] { FRoot->SetName(form.Name); });
            }
            FBlocks.push_back({&form, FRoot, FRoot, false, true});
            PlaceChildren(form, FRoot, FRoot);

            for (const Block& b : FBlocks) ReadBlock(b);

            for (const Block& b : FBlocks)
                if (b.First) b.Component->SetReading(false);
            for (const Block& b : FBlocks)
                if (b.First) b.Component->Loaded();
        } catch (...) {
            Undo();
            throw;
        }
        if (FOldState.Contains(csReading)) FRoot->SetReading(true);
        FinishRead(FRoot, depth.TopLevel(), std::move(FWaiting), FReferencesSet);
    }

    TComponent* Root() const override { return FRoot; }

    TComponent* FindComponent(const String& name) const override {
        size_t dot = name.find(L'.');
        return FindAlongPath(FindFirst(name.substr(0, dot)), name, dot);
    }

    bool DeferReference(TPersistent* obj, const TPropInfo& prop, const TValue& value) override {
        size_t dot = value.Kind == TValue::vkIdent ? value.Text.find(L'.') : String::npos;
        if (dot == String::npos || FindFirst(value.Text.substr(0, dot))) return false;
        if (FItemDepth > 0)
            ReadError(value, Format(L"component %s not found: a reference into a root not read yet can wait "
                                    L"only on a property of a component",
                                    {DescribeValue(value)}));
        FWaiting.push_back({FHolder, obj, &prop, value});
        return true;
    }

    const TMethodInfo* FindMethod(const String& name) const override {
        const TClassInfo* info = ClassInfoOf(FRoot);
        return info ? info->FindMethod(name) : nullptr;
    }

    // Collection readers come here for the properties of their items.
    void ReadProperties(TPersistent* obj, const std::vector<TPropValue>& props) override {
        ++FItemDepth;
        try {
            for (const TPropValue& pv : props) ReadProperty(obj, pv);
        } catch (...) {
            --FItemDepth;
            throw;
        }
        --FItemDepth;
    }

private:
    struct Block {
        const TObjectText* Text;
        TComponent* Component;
        TComponent* Lookup;  // the root, or inside an inline block the frame
        bool Created;        // by this read, else found by an inherited block (or the root)
        bool First;          // the component's first block (inherited blocks may repeat one)
    };

    // The state of a component found by an inherited block, put back by the undo.
    struct Found {
        TComponent* Component;
        TComponentState State;
    };

    // Runs f; a failure other than a positioned read error becomes one at line, column.
    template <class F>
    static void Guard(int line, int column, F&& f) {
        try {
            f();
        } catch (const EFormReadError&) {
            throw;
        } catch (const Exception& e) {
            ReadError(line, column, e.Message());
        } catch (const std::exception& e) {
            ReadError(line, column, FromUtf8(e.what()));
        }
    }

    static bool IsOfClass(const TComponent* c, const String& className) {
        const TClassInfo* info = ClassInfoOf(c);
        return SameText(className, c->ClassName()) || (info && info->InheritsFrom(className));
    }

    void CheckRootClass(const TObjectText& form) const {
        if (IsOfClass(FRoot, form.ClassName)) return;
        ReadError(form.ClassLine, form.ClassColumn,
                  Format(L"class %s does not match the root's class %s", {Quoted(form.ClassName), FRoot->ClassName()}));
    }

    // The first segment of a name: within a frame its own components first, then the root,
    // the components created by this read, those the root owns, and the roots read before.
    TComponent* FindFirst(const String& name) const {
        if (name.empty()) return nullptr;
        if (FLookup != FRoot) {
            if (SameText(name, FLookup->Name())) return FLookup;
            if (TComponent* c = FLookup->FindComponent(name)) return c;
        }
        if (SameText(name, FRoot->Name())) return FRoot;
        auto it = FNames.find(UpperCase(name));
        if (it != FNames.end() && FWatch.Alive(it->second)) return it->second;
        if (TComponent* c = FRoot->FindComponent(name)) return c;
        return FindReadRoot(name);
    }

    // Creates, finds, nests and orders the components of parentText's blocks; context is
    // where inherited blocks find theirs: the root, or the innermost frame.
    void PlaceChildren(const TObjectText& parentText, TComponent* parent, TComponent* context) {
        for (const TObjectText& t : parentText.Children) {
            bool created = t.Kind != TObjectText::bkInherited;
            TComponent* c = created ? Create(t, parent) : FindInherited(t, context);
            // An inherited block may name a component that an earlier block found or created.
            bool first = created || (!FWatch.Alive(c) && FFoundSet.insert(c).second);
            if (!created && first) {
                FFound.push_back({c, c->ComponentState()});
                c->SetLoading();
                c->SetReading(true);
                c->SetAncestor(true);
                if (parent && c->HasParent() && c->GetParentComponent() && c->GetParentComponent() != parent)
                    Reparent(t, c, parent);
            }
            if (t.Order >= 0) Order(t, c, created);
            FBlocks.push_back({&t, c, context, created || FWatch.Alive(c), first});
            PlaceChildren(t, c, c != FRoot && IsFrame(c) ? c : context);
        }
    }

    TComponent* Create(const TObjectText& t, TComponent* parent) {
        const TClassInfo* info = FindClass(t.ClassName);
        if (!info) ReadError(t.ClassLine, t.ClassColumn, Format(L"unknown class %s", {Quoted(t.ClassName)}));
        if (!info->CanCreate())
            ReadError(t.ClassLine, t.ClassColumn, Format(L"class %s cannot be created", {Quoted(t.ClassName)}));
        TComponent* c = nullptr;
        try {
            c = info->Create(FRoot);
        } catch (const Exception& e) {
            // also a frame's own form that failed to read: its positions are not this text's
            ReadError(t.ClassLine, t.ClassColumn, Format(L"class %s cannot be created: %s", {Quoted(t.ClassName), e.Message()}));
        } catch (const std::exception& e) {
            ReadError(t.ClassLine, t.ClassColumn,
                      Format(L"class %s cannot be created: %s", {Quoted(t.ClassName), FromUtf8(e.what())}));
        }
        if (!c) ReadError(t.ClassLine, t.ClassColumn, Format(L"class %s cannot be created", {Quoted(t.ClassName)}));
        FWatch.Watch(c);
        FStructureUndo.push_back([this, c] {
            if (FWatch.Alive(c)) delete c;
        });
        c->SetLoading();
        c->SetReading(true);
        if (t.Kind == TObjectText::bkInline) c->SetInline(true);
        if (!t.Name.empty()) {
            Guard(t.NameLine, t.NameColumn, [&] { c->SetName(t.Name); });
            FNames[UpperCase(t.Name)] = c;
        }
        if (parent) Guard(t.Line, t.Column, [&] { c->SetParentComponent(parent); });
        return c;
    }

    TComponent* FindInherited(const TObjectText& t, TComponent* context) const {
        if (t.Name.empty())
            ReadError(t.ClassLine, t.ClassColumn, L"an inherited block needs the name of the component it applies to");
        TComponent* c = context->FindComponent(t.Name);
        if (!c) {
            String owner = context == FRoot ? String(L"the root") : L"frame " + Quoted(context->Name());
            ReadError(t.NameLine, t.NameColumn,
                      Format(L"no component %s to inherit: %s owns none of that name", {Quoted(t.Name), owner}));
        }
        if (!IsOfClass(c, t.ClassName))
            ReadError(t.ClassLine, t.ClassColumn,
                      Format(L"class %s does not match the class %s of component %s", {Quoted(t.ClassName), c->ClassName(), Quoted(t.Name)}));
        return c;
    }

    // A component found by an inherited block, nested in another block than it is now.
    void Reparent(const TObjectText& t, TComponent* c, TComponent* parent) {
        TComponent* old = c->GetParentComponent();
        int place = old->ChildOrder(c);
        FStructureUndo.push_back([c, old, place] {
            if (c->GetParentComponent() != old) c->SetParentComponent(old);
            if (place >= 0) old->SetChildOrder(c, place);
        });
        Guard(t.Line, t.Column, [&] { c->SetParentComponent(parent); });
    }

    // Siblings are the child controls of the same parent, or for components without a
    // parent those of the same owner.
    void Order(const TObjectText& t, TComponent* c, bool created) {
        TComponent* parent = c->HasParent() ? c->GetParentComponent() : c->Owner();
        int old = -1;
        if (parent) Guard(t.OrderLine, t.OrderColumn, [&] { old = parent->SetChildOrder(c, t.Order); });
        if (old < 0)
            ReadError(t.OrderLine, t.OrderColumn,
                      parent ? Format(L"order index %d out of range among the siblings of %s", {t.Order, Quoted(t.Name)})
                             : Format(L"order index for %s, which has no parent", {Quoted(t.Name)}));
        if (!created) FStructureUndo.push_back([parent, c, old] { parent->SetChildOrder(c, old); });  // created ones just go
    }

    void ReadBlock(const Block& b) {
        FLookup = b.Lookup;
        FHolder = b.Component;
        FSaving = !b.Created;  // values of components that were there are put back if the read fails
        for (const TPropValue& pv : b.Text->Props) ReadProperty(b.Component, pv);
        FSaving = false;
        FLookup = FRoot;
    }

    [[noreturn]] static void UnknownProperty(const TPropValue& pv) {
        ReadError(pv.Line, pv.Column, Format(L"unknown property %s", {Quoted(pv.Name)}));
    }

    void ReadProperty(TPersistent* obj, const TPropValue& pv) {
        // Walk the dotted path through nested objects ("Font.Name").
        TPersistent* target = obj;
        size_t start = 0;
        const TPropInfo* p = nullptr;
        for (;;) {
            size_t dot = pv.Name.find(L'.', start);
            String segment = pv.Name.substr(start, dot == String::npos ? String::npos : dot - start);
            const TClassInfo* info = ClassInfoOf(target);
            p = info ? info->FindProperty(segment) : nullptr;
            if (!p) UnknownProperty(pv);
            if (dot == String::npos) break;
            if (p->Kind() != tkClass) UnknownProperty(pv);
            TPersistent* nested = nullptr;
            Guard(pv.Line, pv.Column, [&] { nested = p->NestedObject(target); });
            if (!nested)
                ReadError(pv.Line, pv.Column, Format(L"property %s holds no object", {Quoted(pv.Name.substr(0, dot))}));
            target = nested;
            start = dot + 1;
        }
        // Items of a collection are put back with the collection, never one by one: a later
        // value of the same collection may have destroyed them.
        if (FSaving && FItemDepth == 0 && FSaved.insert({target, p}).second) {
            Guard(pv.Line, pv.Column, [&] { FUndo.push_back(p->Save(target, *this)); });
        }
        try {
            p->SetValue(target, pv.Value, *this);
        } catch (const EFormReadError&) {
            throw;
        } catch (const Exception& e) {
            ReadError(pv.Value.Line, pv.Value.Column,
                      Format(L"cannot set property %s to %s: %s", {Quoted(pv.Name), DescribeValue(pv.Value), e.Message()}));
        } catch (const std::exception& e) {
            ReadError(pv.Value.Line, pv.Value.Column,
                      Format(L"cannot set property %s to %s: %s", {Quoted(pv.Name), DescribeValue(pv.Value), FromUtf8(e.what())}));
        }
        if (p->Kind() == tkComponent && FItemDepth == 0) FReferencesSet.push_back({target, p});
    }

    // Puts back what was there as it was and destroys what the read created, last first.
    void Undo() noexcept {
        FSaving = false;
        for (auto it = FUndo.rbegin(); it != FUndo.rend(); ++it) {
            try {
                (*it)();
            } catch (...) {
                // the value was accepted before the read; nothing better to do than go on
            }
        }
        // Before any frame created goes, with the components of it that blocks found.
        for (const Found& f : FFound) {
            if (!f.State.Contains(csLoading)) f.Component->CancelLoading();
            f.Component->SetReading(f.State.Contains(csReading));
            f.Component->SetAncestor(f.State.Contains(csAncestor));
        }
        // Creations, moves and new parents are undone in turn, last first, so each move finds
        // its list as it was made and no component found goes with a new parent destroyed.
        for (auto it = FStructureUndo.rbegin(); it != FStructureUndo.rend(); ++it) {
            try {
                (*it)();
            } catch (...) {
            }
        }
        if (FRenamed) {
            try {
                FRoot->SetName(FOldName);
            } catch (...) {
            }
        }
        if (!FOldState.Contains(csLoading)) FRoot->CancelLoading();
        else FRoot->SetLoading();
        FRoot->SetReading(FOldState.Contains(csReading));
    }

    TComponent* FRoot;
    TComponent* FLookup;  // where the block being read finds names first
    TComponent* FHolder;  // the component of the block being read
    TComponentState FOldState;
    String FOldName;
    bool FRenamed = false;
    bool FSaving = false;
    int FItemDepth = 0;
    TCreatedWatch FWatch;
    std::vector<Found> FFound;
    std::unordered_set<TComponent*> FFoundSet;
    std::vector<std::function<void()>> FStructureUndo;  // components created, moves and new parents
    std::vector<Block> FBlocks;  // the root first, then every block in stream order
    std::unordered_map<String, TComponent*> FNames;
    std::set<std::pair<const void*, const void*>> FSaved;
    std::vector<std::function<void()>> FUndo;
    std::vector<TWaitingReference> FWaiting;
    std::vector<std::pair<const TPersistent*, const TPropInfo*>> FReferencesSet;
};

}  // namespace

void ReadComponentText(const String& text, TComponent* root) {
    if (!root) throw EInvalidOperation(L"No component to read into");
    TObjectText form = ParseFormText(text);  // touches nothing
    TFormReader(root).Read(form);
}

void ReadComponent(TStream& stream, TComponent* root) {
    std::int64_t size = stream.Size() - stream.Position();
    std::string bytes(static_cast<size_t>(std::max<std::int64_t>(size, 0)), '\0');
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    ReadComponentText(FormFileText(bytes), root);
}

}  // namespace host
