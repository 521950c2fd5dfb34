// What the UI Automation provider costs: a client reading every row's name, value and
// toggle state through the provider, at 10,000 and at 100,000 rows (flat, so each row is
// shown), to show that it stays the same per row; and a toggle that propagates over
// 10,000 shown rows, before any client asked for the provider and after one reached every
// row and listens (the platform's own raising functions; where the platform says nobody
// listens, as Wine 8 does, its answer is taken as yes and the events are only counted).
//
// The provider is read directly on the control's thread (taken as the window hands it to
// the platform), so the figures are the provider's, not the platform's client's marshalling.
//
// Prints
//   bench automation.read_10k <ns> ns/row         name, value and toggle state, next row
//   bench automation.read_100k <ns> ns/row
//   bench automation.read_growth <ratio> x        per row at 100,000 over 10,000 (flat: about 1)
//   bench automation.toggle_no_client <ns> ns/row toggle, no client asked yet
//   bench automation.toggle_client <ns> ns/row    toggle, a client has every row and listens
//   bench automation.client_vs_no_client <ratio> x
#include "host/Forms.h"
#include "package/UiaPlatform.h"
#include "treeview/VarnelView.h"

#include "CheckTrees.h"

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <cstdio>
#include <vector>

using namespace host;
using namespace varnel;

namespace {

constexpr int kRepetitions = 5;

using bench::Median;
using bench::NowNs;
using bench::Pump;

// The root the window hands to the platform, kept (one reference) for the bench's reads.
IRawElementProviderSimple* Root = nullptr;
decltype(uia::TApi::ReturnRawElementProvider) PlatformReturn = nullptr;

LRESULT WINAPI KeepRoot(HWND window, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple* provider) {
    if (Root) Root->Release();
    Root = provider;
    Root->AddRef();
    return PlatformReturn(window, wParam, lParam, provider);
}

IRawElementProviderFragment* AskRoot(TVarnelView* view) {
    SendMessageW(view->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(uia::kRootObjectId));
    IRawElementProviderFragment* root = nullptr;
    if (Root) Root->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&root));
    return root;
}

BOOL WINAPI SomeoneListens() { return TRUE; }

// The platform's raising functions, counted; called where the platform listens (Wine 8
// has no structure events: its function aborts the process).
uia::TApi Real;
bool Forward = false;
long Raised = 0;
HRESULT WINAPI CountEvent(IRawElementProviderSimple* p, EVENTID id) {
    ++Raised;
    return Forward ? Real.RaiseAutomationEvent(p, id) : S_OK;
}
HRESULT WINAPI CountProperty(IRawElementProviderSimple* p, PROPERTYID id, VARIANT before, VARIANT now) {
    ++Raised;
    return Forward ? Real.RaiseAutomationPropertyChangedEvent(p, id, before, now) : S_OK;
}
HRESULT WINAPI CountStructure(IRawElementProviderSimple* p, int change, int* id, int count) {
    ++Raised;
    return Forward ? Real.RaiseStructureChangedEvent(p, change, id, count) : S_OK;
}

// A control on the form with n check rows under one root (every row shown), or n top rows.
TVarnelView* MakeTree(TForm* form, int n, bool flat) {
    TVarnelView* view = bench::CheckView(form);
    view->OnGetNodeData = [](TTreeNode*, String& data, bool&, int&) { data = L"value"; };
    view->Items()->BeginUpdate();
    TTreeNode* root = flat ? nullptr : view->Items()->Add(nullptr, L"root");
    if (root) root->SetStateIndex(1);
    for (int made = flat ? 0 : 1; made < n; ++made)
        (root ? view->Items()->AddChild(root, L"row") : view->Items()->Add(nullptr, L"row"))->SetStateIndex(1);
    view->Items()->EndUpdate();
    if (root) root->Expand(false);
    Pump();
    return view;
}

// Every row: its name, value and toggle state, then on to the next; the rows read.
int ReadAll(IRawElementProviderFragment* root) {
    int rows = 0;
    IRawElementProviderFragment* row = nullptr;
    root->Navigate(NavigateDirection_FirstChild, &row);
    while (row) {
        IRawElementProviderSimple* simple = nullptr;
        row->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
        for (PROPERTYID id : {UIA_NamePropertyId, UIA_ValueValuePropertyId, UIA_ToggleToggleStatePropertyId}) {
            VARIANT v;
            VariantInit(&v);
            simple->GetPropertyValue(id, &v);
            VariantClear(&v);
        }
        simple->Release();
        IRawElementProviderFragment* next = nullptr;
        row->Navigate(NavigateDirection_NextSibling, &next);
        row->Release();
        row = next;
        ++rows;
    }
    return rows;
}

double ReadNsPerRow(TForm* form, int n) {
    TVarnelView* view = MakeTree(form, n, true);
    IRawElementProviderFragment* root = AskRoot(view);
    std::vector<double> times;
    int rows = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        const double t0 = NowNs();
        rows = ReadAll(root);
        times.push_back((NowNs() - t0) / n);
    }
    if (rows != n) std::printf("read %d rows of %d\n", rows, n);
    root->Release();
    delete view;
    return Median(times);
}

double ToggleNsPerRow(TVarnelView* view, int n) {
    std::vector<double> times;
    TTreeNode* root = view->Items()->GetFirstNode();
    for (int r = 0; r < kRepetitions; ++r) {
        const double t0 = NowNs();
        view->Toggle(root);
        Pump();  // the burst's end, the repaint
        times.push_back((NowNs() - t0) / n);
    }
    return Median(times);
}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    uia::TApi& api = uia::Platform();
    if (!api.Usable()) {
        std::printf("no UI Automation on this system\n");
        ExitProcess(0);
    }
    PlatformReturn = api.ReturnRawElementProvider;
    api.ReturnRawElementProvider = &KeepRoot;
    TForm* form = bench::ShowForm();

    const double read10k = ReadNsPerRow(form, 10000);
    const double read100k = ReadNsPerRow(form, 100000);
    std::printf("bench automation.read_10k %.1f ns/row\n", read10k);
    std::printf("bench automation.read_100k %.1f ns/row\n", read100k);
    std::printf("bench automation.read_growth %.2f x\n", read100k / read10k);

    constexpr int kToggled = 10000;
    TVarnelView* view = MakeTree(form, kToggled, false);
    const double quiet = ToggleNsPerRow(view, kToggled);
    IRawElementProviderFragment* root = AskRoot(view);
    IRawElementProviderFragment* top = nullptr;
    root->Navigate(NavigateDirection_FirstChild, &top);
    const int reached = top ? ReadAll(top) + 1 : 0;  // the root row's children: every row
    // Where the platform says no client listens (Wine 8 does), the bench says one does,
    // so the provider does all of its work for the events (the platform is not called).
    const bool listening = api.Listening();
    Real = api;
    Forward = listening;
    api.ClientsAreListening = &SomeoneListens;
    api.RaiseAutomationEvent = &CountEvent;
    api.RaiseAutomationPropertyChangedEvent = &CountProperty;
    api.RaiseStructureChangedEvent = &CountStructure;
    const double heard = ToggleNsPerRow(view, kToggled);
    if (top) top->Release();
    root->Release();
    delete view;
    std::printf("client reached %d rows; the platform says clients listen: %s; %.0f events a toggle\n", reached,
                listening ? "yes" : "no (taken as yes, events counted only)", static_cast<double>(Raised) / kRepetitions);
    std::printf("bench automation.toggle_no_client %.1f ns/row\n", quiet);
    std::printf("bench automation.toggle_client %.1f ns/row\n", heard);
    std::printf("bench automation.client_vs_no_client %.2f x\n", heard / quiet);
    std::fflush(stdout);
    ExitProcess(0);
}
