#pragma once
// Small controls the suites build their cases on.

#include "Support.h"

#include <algorithm>
#include <functional>
#include <string>

namespace vtest {

// A self-painting control (DefWindowProc underneath) that records the messages in
// Watch as "<Tag> <message name>" and paints its client area with Fill.
class TRecordingControl : public host::TCustomControl {
public:
    explicit TRecordingControl(host::TComponent* AOwner) : host::TCustomControl(AOwner) {}
    host::String ClassName() const override { return L"TRecordingControl"; }

    EventLog* Log = nullptr;
    std::string Tag = "ctl";
    std::vector<UINT> Watch;
    // Answers of the control's own (when set, consulted before the inherited handling).
    LRESULT DlgCode = -1;          // WM_GETDLGCODE result, -1: inherited
    std::vector<UINT> SpecialKeys; // CM_WANTSPECIALKEY answers 1 for these keys
    std::vector<UINT> DialogKeys;  // CM_DIALOGKEY answers 1 for these keys (like a default button)
    host::TColor Fill = host::clNone;

    void Dispatch(host::TMessage& m) override {
        if (Log && std::find(Watch.begin(), Watch.end(), m.Msg) != Watch.end())
            Log->Add(Tag + " " + MessageName(m.Msg));
        switch (m.Msg) {
        case WM_GETDLGCODE:
            if (DlgCode >= 0) {
                m.Result = DlgCode;
                return;
            }
            break;
        case host::CM_WANTSPECIALKEY:
            host::TCustomControl::Dispatch(m);
            if (std::find(SpecialKeys.begin(), SpecialKeys.end(), m.CharCode()) != SpecialKeys.end()) m.Result = 1;
            return;
        case host::CM_DIALOGKEY:
            if (std::find(DialogKeys.begin(), DialogKeys.end(), m.CharCode()) != DialogKeys.end()) {
                m.Result = 1;
                return;
            }
            break;
        default: break;
        }
        host::TCustomControl::Dispatch(m);
    }

protected:
    void Paint() override {
        if (Fill == host::clNone) return;
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(ClientRect());
    }
};

// A control built on the system EDIT class (superclassed), with a single border.
class TTestEdit : public host::TWinControl {
public:
    explicit TTestEdit(host::TComponent* AOwner) : host::TWinControl(AOwner) {
        SetTabStop(true);
        SetParentColor(false);
        SetColor(host::clWindow);
        SetControlStyle(ControlStyle() - host::csCaptureMouse);
    }
    host::String ClassName() const override { return L"TTestEdit"; }

    EventLog* Log = nullptr;

    void Dispatch(host::TMessage& m) override {
        if (Log && m.Msg == host::CN_COMMAND) Log->Add("CN_COMMAND " + std::to_string(m.NotifyCode()));
        host::TWinControl::Dispatch(m);
    }

protected:
    void CreateParams(host::TCreateParams& Params) override {
        host::TWinControl::CreateParams(Params);
        CreateSubClass(Params, L"EDIT");
        Params.Style |= ES_AUTOHSCROLL;
        ApplyBorderStyle(Params, host::bsSingle);
    }
};

}  // namespace vtest
