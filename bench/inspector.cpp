// The inspector over an object of 200 published properties, of every kind in turn
// (integer, float, string, enumeration, Boolean, set, colour, font, string list,
// component reference, event):
//
//   bench inspector.select_200_props <ms> ms   SetSelection of such an object and the
//                                             painting of the first page (median)
//   bench inspector.plain_200_rows <ms> ms     the same rows filled by hand into a plain
//                                             TVarnelView (cleared, 200 captions added in
//                                             name order, each value the property's text
//                                             when it paints) and the first page painted
//   bench inspector.switch_vs_plain <ratio> x  switching the selection between two such
//                                             objects against the plain fill: at most 1.5
#include "BenchUtil.h"

#include "inspector/PropertyInspector.h"

#include "host/Forms.h"
#include "host/Streaming.h"
#include "host/TypInfo.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace host;
using bench::Median;
using bench::NowMs;
using bench::PaintMs;
using bench::Pump;
using varnel::TPropertyInspector;
using varnel::TVarnelView;

namespace {

constexpr int kProps = 200;
constexpr int kKinds = 11;
// Rounded up, since 200 is not a multiple of 11: (200 + 10) / 11 = 19. Kinds 0 and 1 use all 19
// slots, the other nine use 18, and their last slot has no property.
constexpr int kPerKind = (kProps + kKinds - 1) / kKinds;
constexpr int kRepetitions = 21;

enum TMood : unsigned char { mdCalm, mdBusy, mdGone };
enum TPart : unsigned char { ptHead, ptBody, ptTail, ptLeg };
using TParts = Set<TPart, 8>;
// The names stand in the order of the enumerators, so a change to either list needs the same
// change in the other.
const TEnumInfo MoodNames{L"mdCalm", L"mdBusy", L"mdGone"};
const TEnumInfo PartNames{L"ptHead", L"ptBody", L"ptTail", L"ptLeg"};

// 200 published properties over arrays, the kinds taking turns.
class TBig : public TComponent {
public:
    using TComponent::TComponent;
    String ClassName() const override { return L"TBig"; }
    static const TClassInfo& StaticClassInfo() {
        // Built once, on the first call, and shared by both objects. The node data of the plain
        // tree points at its properties, so they have to outlive the tree.
        static const TClassInfo info = [] {
            TClassBuilder<TBig, TComponent> b(L"TBig");
            for (int k = 0; k < kProps; ++k) {
                // The remainder picks the kind and the quotient the array slot: k = 25 gives kind
                // 3 and slot 2, hence Mood002.
                const int i = k / kKinds;
                // Fixed width keeps text order and number order the same: slot 7 gives 1007, cut
                // to "007".
                const String n = std::to_wstring(1000 + i).substr(1);
                switch (k % kKinds) {
                // The accessors run long after the loop has ended, so each captures its slot by
                // value.
                case 0: b.Prop(L"Number" + n, [i](const TBig* o) { return o->Ints[i]; }, [i](TBig* o, int v) { o->Ints[i] = v; }); break;
                case 1: b.Prop(L"Ratio" + n, [i](const TBig* o) { return o->Floats[i]; }, [i](TBig* o, double v) { o->Floats[i] = v; }); break;
                case 2: b.Prop(L"Text" + n, [i](const TBig* o) { return o->Texts[i]; }, [i](TBig* o, const String& v) { o->Texts[i] = v; }); break;
                case 3: b.Prop(L"Mood" + n, [i](const TBig* o) { return o->Moods[i]; }, [i](TBig* o, TMood v) { o->Moods[i] = v; }, MoodNames).Default(mdCalm); break;
                case 4: b.Prop(L"Switch" + n, [i](const TBig* o) { return o->Bools[i]; }, [i](TBig* o, bool v) { o->Bools[i] = v; }).Default(false); break;
                case 5: b.Prop(L"Parts" + n, [i](const TBig* o) { return o->Parts[i]; }, [i](TBig* o, TParts v) { o->Parts[i] = v; }, PartNames).Default(TParts{}); break;
                case 6: b.Prop(L"Color" + n, [i](const TBig* o) { return o->Colors[i]; }, [i](TBig* o, TColor v) { o->Colors[i] = v; }, ColorIdents()).Default(clWindow); break;
                // Getter only: the object keeps ownership and hands out a bare pointer, null until
                // main has filled the slot. Lines below works the same way.
                case 7: b.Prop(L"Font" + n, [i](const TBig* o) { return o->Fonts[i].get(); }); break;
                case 8: b.Prop(L"Lines" + n, [i](const TBig* o) { return o->Lines[i].get(); }); break;
                case 9: b.Prop(L"Link" + n, [i](const TBig* o) { return o->Links[i]; }, [i](TBig* o, TComponent* v) { o->Links[i] = v; }); break;
                // The generic parameter lets one accessor serve const and non-const objects,
                // returning a reference of matching constness.
                case 10: b.Event(L"OnEvent" + n, [i](auto& o) -> auto& { return o.Events[i]; }); break;
                }
            }
            return b.Build();
        }();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    int Ints[kPerKind] = {};
    double Floats[kPerKind] = {};
    String Texts[kPerKind];
    TMood Moods[kPerKind] = {};
    bool Bools[kPerKind] = {};
    TParts Parts[kPerKind];
    // No initialiser here; main sets every entry in both objects before the first selection.
    TColor Colors[kPerKind];
    std::unique_ptr<TFont> Fonts[kPerKind];
    std::unique_ptr<TStringList> Lines[kPerKind];
    // Not owned: main points the links of BigA at BigB, which belongs to root.
    TComponent* Links[kPerKind] = {};
    TNotifyEvent Events[kPerKind];
};

}  // namespace

int main() {
    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 860, 520);
    form->Show();
    Pump();

    TComponent root(nullptr);
    auto& a = *new TBig(&root);
    auto& b = *new TBig(&root);
    a.SetName(L"BigA");
    b.SetName(L"BigB");
    // The two objects get different values in nearly every kind, so a switch of selection has new
    // texts to show. Filling runs over all 19 slots, including those without a property.
    for (int i = 0; i < kPerKind; ++i) {
        a.Ints[i] = i;
        b.Ints[i] = -i;
        a.Texts[i] = L"first " + std::to_wstring(i);
        b.Texts[i] = L"second " + std::to_wstring(i);
        b.Bools[i] = true;
        a.Floats[i] = i / 4.0;
        b.Floats[i] = -i / 8.0;
        a.Moods[i] = static_cast<TMood>(i % 3);
        b.Parts[i] = TParts{ptBody, ptLeg};
        a.Colors[i] = i % 2 ? clRed : clWindow;
        // Only the low byte changes: slot 18 gives 0x102042.
        b.Colors[i] = static_cast<TColor>(0x102030 + i);
        for (TBig* o : {&a, &b}) {
            o->Fonts[i] = std::make_unique<TFont>();
            o->Lines[i] = std::make_unique<TStringList>();
        }
        b.Lines[i]->SetText(L"one\r\ntwo\r\n");
        a.Links[i] = &b;
    }

    auto* inspector = new TPropertyInspector(form);
    inspector->SetParent(form);
    inspector->SetBounds(8, 8, 410, 480);
    inspector->SetWidthOutline(180);
    inspector->HandleNeeded();

    // The plain control: the rows by hand, each value the property's text as it paints.
    auto* plain = new TVarnelView(form);
    plain->SetParent(form);
    // Same size and outline width as the inspector, and beside it, so both paint a page of equal
    // area and neither covers the other.
    plain->SetBounds(428, 8, 410, 480);
    plain->SetWidthOutline(180);
    plain->HandleNeeded();
    std::vector<const TPropInfo*> sorted(TBig::StaticClassInfo().Properties().begin(),
                                         TBig::StaticClassInfo().Properties().end());
    // Sorted once, outside the timing; the plain fill therefore pays nothing for ordering.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TPropInfo* x, const TPropInfo* y) { return CompareText(x->Name(), y->Name()) < 0; });
    TBig* shown = &a;
    int plainValues = 0, inspectorValues = 0;
    // Reads the object through the captured variable, so the handler follows whatever fillPlain
    // showed last. The cast relies on every node of this tree carrying a TPropInfo.
    plain->OnGetNodeData = [&](TTreeNode* n, String& data, bool&, int&) {
        ++plainValues;
        data = static_cast<const TPropInfo*>(n->Data())->GetText(shown);
    };
    auto fillPlain = [&](TBig* o) {
        // Set before the rows change, so a value asked for during the fill already comes from the
        // new object.
        shown = o;
        TTreeNodes* items = plain->Items();
        items->BeginUpdate();
        items->Clear();
        for (const TPropInfo* p : sorted) items->AddChildObject(nullptr, p->Name(), const_cast<TPropInfo*>(p));
        items->EndUpdate();
    };
    // The inspector's own handler is copied first, because the counting wrapper replaces it and
    // must still call it to get the values. Calling through the member instead would recurse.
    auto inspectorOnGetNodeData = inspector->OnGetNodeData;
    inspector->OnGetNodeData = [&](TTreeNode* n, String& d, bool& p, int& m) {
        ++inspectorValues;
        inspectorOnGetNodeData(n, d, p, m);
    };

    std::vector<double> select, manual;
    TBig* objects[2] = {&a, &b};
    // Once each to settle, then alternating.
    inspector->SetSelection(&a);
    PaintMs(inspector->Handle());
    fillPlain(&a);
    PaintMs(plain->Handle());
    for (int r = 0; r < kRepetitions; ++r) {
        // Pass 0 takes BigB, pass 1 BigA, and so on, so every timed SetSelection is a real change
        // of object.
        TBig* o = objects[(r + 1) % 2];
        // Reset in each pass, so the counts printed at the end belong to the last one, pass 20,
        // which shows BigB.
        inspectorValues = plainValues = 0;
        double t0 = NowMs();
        inspector->SetSelection(o);
        // Painting stays inside the interval because values are fetched as rows paint; the
        // selection alone would leave that cost out.
        PaintMs(inspector->Handle());
        select.push_back(NowMs() - t0);
        t0 = NowMs();
        fillPlain(o);
        PaintMs(plain->Handle());
        manual.push_back(NowMs() - t0);
        // Handles left-over messages outside both intervals.
        Pump();
    }
    const double sm = Median(select), pm = Median(manual);
    std::printf("info inspector.rows inspector %d, plain %d; values painted inspector %d, plain %d\n",
                inspector->Items()->Count(), plain->Items()->Count(), inspectorValues, plainValues);
    std::printf("bench inspector.select_200_props %.3f ms\n", sm);
    std::printf("bench inspector.plain_200_rows %.3f ms\n", pm);
    // A ratio of the two medians, not a median of ratios. It is only printed: the exit code is 0
    // whatever it is.
    std::printf("bench inspector.switch_vs_plain %.2f x\n", sm / pm);
    // ExitProcess does not go through the C runtime's exit, so buffered output is written out
    // first. It also skips the destructors of main's locals, and the component trees are never
    // taken down.
    std::fflush(stdout);
    ExitProcess(0);
}
