#pragma once
// The host library's own controls as a designer offers them: each a small class that
// publishes what a form sets on it, registered on the palette page "Standard".

#include "host/ComCtrls.h"
#include "host/StdCtrls.h"

namespace designer {

using host::String;

// A static text in the control's font and colour.
class TLabel : public host::TWinControl {
public:
    using host::TWinControl::TWinControl;
    String ClassName() const override { return L"TLabel"; }
    static const host::TClassInfo& StaticClassInfo();
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

protected:
    void CreateParams(host::TCreateParams& Params) override;
};

class TEdit : public host::TEdit {
public:
    using host::TEdit::TEdit;
    String ClassName() const override { return L"TEdit"; }
    static const host::TClassInfo& StaticClassInfo();
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

// A native check box whose check state is a property.
class TCheckBox : public host::TWinControl {
public:
    using host::TWinControl::TWinControl;
    String ClassName() const override { return L"TCheckBox"; }
    static const host::TClassInfo& StaticClassInfo();
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    bool Checked() const;
    void SetChecked(bool Value);

protected:
    void CreateParams(host::TCreateParams& Params) override;
    void CreateWnd() override;

private:
    bool FChecked = false;
};

class TListBox : public host::TListBox {
public:
    using host::TListBox::TListBox;
    String ClassName() const override { return L"TListBox"; }
    static const host::TClassInfo& StaticClassInfo();
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

class TTreeView : public host::TCustomTreeView {
public:
    using host::TCustomTreeView::TCustomTreeView;
    String ClassName() const override { return L"TTreeView"; }
    static const host::TClassInfo& StaticClassInfo();
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

// A container: a sunken or raised frame that takes other controls.
class TPanel : public host::TCustomControl {
public:
    explicit TPanel(host::TComponent* AOwner);
    String ClassName() const override { return L"TPanel"; }
    static const host::TClassInfo& StaticClassInfo();
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

protected:
    void Paint() override;
};

// Puts the classes above on the palette page "Standard" (and in the form reader's
// registry). Safe to call again.
void RegisterStandardPage();

}  // namespace designer
