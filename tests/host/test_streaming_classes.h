#pragma once
// Components with one published property of every kind, for the form-stream tests and
// the fuzz run. Windowless: also built natively with the sanitizers.

#include "host/Streaming.h"

#include <memory>
#include <vector>

namespace streamtest {

using namespace host;

enum TShape : unsigned char { shCircle, shSquare, shTriangle };
enum TOption : unsigned char { optFirst, optSecond, optThird, optFourth };
using TOptions = Set<TOption, 16>;

extern const TEnumInfo ShapeNames;
extern const TEnumInfo OptionNames;
// clBlack 0, clRed $0000FF, clWhite $FFFFFF by name; other values as numbers.
TIdentMapping TestColorIdents();

// Every Loaded call and every instance alive, for order and leak checks.
std::vector<String>& LoadedLog();
int& LiveThings();

// A nested object, as a font is.
class TTestFont : public TPersistent {
public:
    String ClassName() const override { return L"TTestFont"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    const String& Name() const { return FName; }
    void SetName(const String& v) { FName = v; }
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    std::int32_t Color() const { return FColor; }
    void SetColor(std::int32_t v) { FColor = v; }

private:
    String FName = L"Tahoma";
    int FSize = 8;
    std::int32_t FColor = 0;
};

// A node with children, as a tree view's items are; streamed as a collection.
class TTestNode : public TPersistent {
public:
    String ClassName() const override { return L"TTestNode"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    const String& Text() const { return FText; }
    void SetText(const String& v) { FText = v; }
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int v) { FStateIndex = v; }
    // A reference held by an item: not written while nil.
    TComponent* Target() const { return FTarget; }
    void SetTarget(TComponent* v) { FTarget = v; }
    std::vector<std::unique_ptr<TTestNode>> Children;

private:
    String FText;
    int FStateIndex = 0;
    TComponent* FTarget = nullptr;
};

// Reads and writes a node list as a collection of items (Text, StateIndex, Items).
void ReadNodes(std::vector<std::unique_ptr<TTestNode>>& nodes, const TValue& v, TReadContext& ctx);
TValue WriteNodes(const std::vector<std::unique_ptr<TTestNode>>& nodes);

class TTestThing : public TComponent {
public:
    explicit TTestThing(TComponent* owner);
    ~TTestThing() override;
    String ClassName() const override { return L"TTestThing"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    int Count() const { return FCount; }
    void SetCount(int v) { FCount = v; }
    bool Flag() const { return FFlag; }
    void SetFlag(bool v) { FFlag = v; }
    TShape Shape() const { return FShape; }
    void SetShape(TShape v) { FShape = v; }
    TOptions Options() const { return FOptions; }
    void SetOptions(TOptions v) { FOptions = v; }
    String Caption() const { return FCaption; }
    void SetCaption(const String& v) { FCaption = v; }
    TShortCut Key() const { return FKey; }
    void SetKey(TShortCut v) { FKey = v; }
    std::int32_t Color() const { return FColor; }
    void SetColor(std::int32_t v) { FColor = v; }
    TTestFont* Font() const { return FFont.get(); }
    TTestThing* Link() const { return FLink; }
    void SetLink(TTestThing* v);
    std::vector<Byte> Data;
    std::vector<std::unique_ptr<TTestNode>> Nodes;
    int Hidden() const { return FHidden; }
    void SetHidden(int v) { FHidden = v; }

    TNotifyEvent OnChange;
    std::function<void(TObject* Sender, int& Value)> OnValue;

    // What Loaded saw: the state and the values at that moment.
    bool LoadingWhileSet = false;
    bool LoadingAtLoaded = false;
    String LinkAtLoaded;

    void Loaded() override;

protected:
    void Notification(TComponent* c, TOperation op) override;

private:
    int FCount = 0;
    bool FFlag = false;
    TShape FShape = shCircle;
    TOptions FOptions{optFirst};
    String FCaption;
    TShortCut FKey = 113;
    std::int32_t FColor = 0;
    std::unique_ptr<TTestFont> FFont = std::make_unique<TTestFont>();
    TTestThing* FLink = nullptr;
    int FHidden = 0;
};

// Publishes the base's protected Hidden again, with a default of its own.
class TTestDerived : public TTestThing {
public:
    using TTestThing::TTestThing;
    String ClassName() const override { return L"TTestDerived"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

// The root: a form with its own properties and the handlers its components bind to.
class TTestForm : public TComponent {
public:
    explicit TTestForm(TComponent* owner = nullptr) : TComponent(owner) {}
    String ClassName() const override { return L"TTestForm"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    String Caption() const { return FCaption; }
    void SetCaption(const String& v) { FCaption = v; }
    TTestFont* Font() const { return FFont.get(); }
    TTestThing* Link() const { return FLink; }
    void SetLink(TTestThing* v) {
        FLink = v;
        if (v) v->FreeNotification(this);
    }
    std::vector<std::unique_ptr<TTestNode>> Nodes;
    TNotifyEvent OnCreate;

    void ThingChange(TObject* Sender);
    void ThingValue(TObject* Sender, int& Value);
    std::vector<String> Calls;

    void Loaded() override;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == opRemove && c == FLink) FLink = nullptr;
    }

private:
    String FCaption;
    std::unique_ptr<TTestFont> FFont = std::make_unique<TTestFont>();
    TTestThing* FLink = nullptr;
};

// Floating-point properties: a double, a float, and a list of numbers.
class TTestGauge : public TComponent {
public:
    using TComponent::TComponent;
    String ClassName() const override { return L"TTestGauge"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    float Level() const { return FLevel; }
    void SetLevel(float v) { FLevel = v; }
    std::vector<double> Points;

private:
    double FRatio = 0;
    float FLevel = 0;
};

// A frame: its class makes components of its own (marked csAncestor), which the blocks
// of an inline block reach by inherited blocks.
class TTestFrame : public TComponent {
public:
    explicit TTestFrame(TComponent* owner);
    String ClassName() const override { return L"TTestFrame"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    TTestThing* Edit1;
    TTestThing* Edit2;
};

// A form class with components of its own, as a form inheriting from another has: Ok,
// Cancel and the frame Search, all marked csAncestor.
class TTestDialog : public TTestForm {
public:
    explicit TTestDialog(TComponent* owner = nullptr);
    String ClassName() const override { return L"TTestDialog"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    TTestThing* Ok;
    TTestThing* Cancel;
    TTestFrame* Search;
};

// The names of the components c owns, in order, separated by blanks.
String OwnedNames(const TComponent* c);

// Registers the test classes with the reader once.
void RegisterTestClasses();

// A form text that sets every kind of property, for round trips and as the fuzz seed.
String SampleForm();

}  // namespace streamtest
