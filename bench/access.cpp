// What accessibility costs: a toggle that propagates over 10,000 check nodes of a control
// with a window, before any client asked for its accessible object and after one did
// (with a WinEvent hook of the process listening, so every changed node raises an event
// and gets a child id); and a client reading the children of trees of 10,000 and 100,000
// nodes (the enumeration and one state per child), to show that ids and their lookups
// stay O(1) per child.
//
// Prints
//   bench access.toggle_no_client <ns> ns/node       toggle, no client asked yet
//   bench access.toggle_client <ns> ns/node          toggle, a client listening
//   bench access.client_vs_no_client <ratio> x
//   bench access.read_10k <ns> ns/child              enumeration and accState of every child
//   bench access.read_100k <ns> ns/child
//   bench access.read_growth <ratio> x               per child at 100,000 over 10,000 (flat: about 1)
#include "CheckTrees.h"

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <cstdio>
#include <vector>

using namespace host;
using namespace varnel;

namespace {

constexpr int kRepetitions = 5;

using bench::Median;
using bench::NowNs;
using bench::Pump;

// A control on the form whose tree holds n unchecked check nodes with fan-out 10; children
// take their parent's state, so a toggle of the root writes every node.
TVarnelView* MakeTree(TForm* form, int n) {
    TVarnelView* view = bench::CheckView(form);
    bench::FillFanOut(view->Items(), n, L"node");
    Pump();
    return view;
}

double ToggleNsPerNode(TVarnelView* view, int n) {
    std::vector<double> times;
    TTreeNode* root = view->Items()->GetFirstNode();
    for (int r = 0; r < kRepetitions; ++r) {
        const double t0 = NowNs();
        view->Toggle(root);
        times.push_back((NowNs() - t0) / n);
        Pump();  // the events reach the hook, the repaint happens
    }
    return Median(times);
}

IAccessible* Client(TVarnelView* view) {
    IAccessible* acc = nullptr;
    AccessibleObjectFromWindow(view->Handle(), OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&acc));
    return acc;
}

double ReadNsPerChild(TForm* form, int n) {
    TVarnelView* view = MakeTree(form, n);
    IAccessible* acc = Client(view);
    std::vector<VARIANT> children(static_cast<std::size_t>(n));
    std::vector<double> times;
    for (int r = 0; r < kRepetitions; ++r) {
        const double t0 = NowNs();
        LONG got = 0;
        AccessibleChildren(acc, 0, n, children.data(), &got);
        for (LONG i = 0; i < got; ++i) {
            VARIANT state;
            VariantInit(&state);
            acc->get_accState(children[static_cast<std::size_t>(i)], &state);
        }
        times.push_back((NowNs() - t0) / n);
    }
    acc->Release();
    delete view;
    return Median(times);
}

void CALLBACK Listen(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TForm* form = bench::ShowForm();

    constexpr int kToggled = 10000;
    TVarnelView* view = MakeTree(form, kToggled);
    const double quiet = ToggleNsPerNode(view, kToggled);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Listen, GetCurrentProcessId(), 0,
                                         WINEVENT_OUTOFCONTEXT);
    IAccessible* acc = Client(view);
    const double heard = ToggleNsPerNode(view, kToggled);
    acc->Release();
    UnhookWinEvent(hook);
    delete view;
    std::printf("bench access.toggle_no_client %.1f ns/node\n", quiet);
    std::printf("bench access.toggle_client %.1f ns/node\n", heard);
    std::printf("bench access.client_vs_no_client %.2f x\n", heard / quiet);

    const double read10k = ReadNsPerChild(form, 10000);
    const double read100k = ReadNsPerChild(form, 100000);
    std::printf("bench access.read_10k %.1f ns/child\n", read10k);
    std::printf("bench access.read_100k %.1f ns/child\n", read100k);
    std::printf("bench access.read_growth %.2f x\n", read100k / read10k);
    std::fflush(stdout);
    ExitProcess(0);
}
