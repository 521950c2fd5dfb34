// A package with one component class, for the package tests: loaded by file name, its
// class found on the palette page "TESTS" with its picture, streamed, unloaded.
#include "host/Packages.h"
#include "host/Streaming.h"

using namespace host;

namespace {

enum TWidgetMood : unsigned char { wmCalm, wmBusy, wmAngry };
// Holds names only, so each one is tied to its TWidgetMood value by position: wmBusy is 1 and
// stands second. Reorder or extend both lists together.
const TEnumInfo MoodNames{L"wmCalm", L"wmBusy", L"wmAngry"};

class TTestWidget : public TComponent {
public:
    explicit TTestWidget(TComponent* owner) : TComponent(owner) {}
    String ClassName() const override { return L"TTestWidget"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    const String& Caption() const { return FCaption; }
    void SetCaption(const String& v) { FCaption = v; }
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    TWidgetMood Mood() const { return FMood; }
    void SetMood(TWidgetMood v) { FMood = v; }
    // A public field, since Event takes a pointer to the member itself where Prop takes a getter
    // and a setter.
    TNotifyEvent OnPing;

private:
    String FCaption;
    // Must equal the Default(10) declared in StaticClassInfo, so that a new widget starts at its
    // declared default.
    int FSize = 10;
    TWidgetMood FMood = wmCalm;
};

// Built on the first call and shared by later ones. The object lives in this DLL, so references to
// it die when the DLL is unloaded.
const TClassInfo& TTestWidget::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TTestWidget, TComponent>(L"TTestWidget")
        .Prop(L"Caption", &TTestWidget::Caption, &TTestWidget::SetCaption)
        .Prop(L"Size", &TTestWidget::Size, &TTestWidget::SetSize).Default(10)
        .Prop(L"Mood", &TTestWidget::Mood, &TTestWidget::SetMood, MoodNames)
        .Event(L"OnPing", &TTestWidget::OnPing)
        .Build();
    return info;
}

}  // namespace

extern "C" __declspec(dllexport) void Register() { RegisterComponents(L"TESTS", {&TTestWidget::StaticClassInfo()}); }
