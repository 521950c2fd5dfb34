// Reading a parsed text form into a root component, all or nothing.
#include "host/Streaming.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

namespace host {

namespace {

// A name from the stream as messages show it: quoted, and short however long it is.
String Quoted(const String& name) { return DescribeValue(TValue::Ident(name)); }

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

class TFormReader final : public TReadContext {
public:
    explicit TFormReader(TComponent* root) : FRoot(root), FOldState(root->ComponentState()), FOldName(root->Name()) {}

    void Read(const TObjectText& form) {
        CheckRootClass(form);
        try {
            FRoot->SetLoading();
            FRoot->SetReading(true);
            if (!form.Name.empty() && form.Name != FRoot->Name()) {
                FRenamed = true;
                Guard(form.NameLine, form.NameColumn, [&] { FRoot->SetName(form.Name); });
            }
            FBlocks.push_back({&form, FRoot});
            CreateChildren(form, FRoot);

            FSaving = true;  // the root's values are put back if the read fails
            ReadProperties(FRoot, form.Props);
            FSaving = false;
            for (size_t i = 1; i < FBlocks.size(); ++i) ReadProperties(FBlocks[i].Component, FBlocks[i].Text->Props);

            for (const Block& b : FBlocks) b.Component->SetReading(false);
            for (const Block& b : FBlocks) b.Component->Loaded();
        } catch (...) {
            Undo();
            throw;
        }
        if (FOldState.Contains(csReading)) FRoot->SetReading(true);
    }

    TComponent* Root() const override { return FRoot; }

    TComponent* FindComponent(const String& name) const override {
        if (name.empty()) return nullptr;
        if (SameText(name, FRoot->Name())) return FRoot;
        auto it = FNames.find(UpperCase(name));
        if (it != FNames.end() && FWatch.Alive(it->second)) return it->second;
        return FRoot->FindComponent(name);
    }

    const TMethodInfo* FindMethod(const String& name) const override {
        const TClassInfo* info = ClassInfoOf(FRoot);
        return info ? info->FindMethod(name) : nullptr;
    }

    void ReadProperties(TPersistent* obj, const std::vector<TPropValue>& props) override {
        for (const TPropValue& pv : props) ReadProperty(obj, pv);
    }

private:
    struct Block {
        const TObjectText* Text;
        TComponent* Component;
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

    void CheckRootClass(const TObjectText& form) const {
        const TClassInfo* info = ClassInfoOf(FRoot);
        if (SameText(form.ClassName, FRoot->ClassName()) || (info && info->InheritsFrom(form.ClassName))) return;
        ReadError(form.ClassLine, form.ClassColumn,
                  Format(L"class %s does not match the root's class %s", {Quoted(form.ClassName), FRoot->ClassName()}));
    }

    void CreateChildren(const TObjectText& parentText, TComponent* parent) {
        for (const TObjectText& t : parentText.Children) {
            const TClassInfo* info = FindClass(t.ClassName);
            if (!info) ReadError(t.ClassLine, t.ClassColumn, Format(L"unknown class %s", {Quoted(t.ClassName)}));
            if (!info->CanCreate())
                ReadError(t.ClassLine, t.ClassColumn, Format(L"class %s cannot be created", {Quoted(t.ClassName)}));
            TComponent* c = nullptr;
            Guard(t.ClassLine, t.ClassColumn, [&] { c = info->Create(FRoot); });
            if (!c) ReadError(t.ClassLine, t.ClassColumn, Format(L"class %s cannot be created", {Quoted(t.ClassName)}));
            FCreated.push_back(c);
            FWatch.Watch(c);
            c->SetLoading();
            c->SetReading(true);
            if (!t.Name.empty()) {
                Guard(t.NameLine, t.NameColumn, [&] { c->SetName(t.Name); });
                FNames[UpperCase(t.Name)] = c;
            }
            if (parent) Guard(t.Line, t.Column, [&] { c->SetParentComponent(parent); });
            FBlocks.push_back({&t, c});
            CreateChildren(t, c);
        }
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
        if (FSaving && FSaved.insert({target, p}).second) {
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
    }

    // Puts the root back as it was and destroys what the read created, last first.
    void Undo() noexcept {
        FSaving = false;
        for (auto it = FUndo.rbegin(); it != FUndo.rend(); ++it) {
            try {
                (*it)();
            } catch (...) {
                // the value was accepted before the read; nothing better to do than go on
            }
        }
        if (FRenamed) {
            try {
                FRoot->SetName(FOldName);
            } catch (...) {
            }
        }
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
            if (FWatch.Alive(*it)) delete *it;
        if (!FOldState.Contains(csLoading)) FRoot->CancelLoading();
        else FRoot->SetLoading();
        FRoot->SetReading(FOldState.Contains(csReading));
    }

    TComponent* FRoot;
    TComponentState FOldState;
    String FOldName;
    bool FRenamed = false;
    bool FSaving = false;
    TCreatedWatch FWatch;
    std::vector<TComponent*> FCreated;
    std::vector<Block> FBlocks;  // the root first, then every created component in stream order
    std::unordered_map<String, TComponent*> FNames;
    std::set<std::pair<const void*, const void*>> FSaved;
    std::vector<std::function<void()>> FUndo;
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
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    ReadComponentText(FromUtf8(bytes), root);
}

}  // namespace host
