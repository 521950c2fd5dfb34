#pragma once
// The designer's main window with the packages a user starts it with (the "Standard"
// page and Varnelpack), shown and active; questions to the user are answered from the
// fixture, reports recorded.

#include "DesignerWindow.h"
#include "PackageList.h"
#include "Support.h"

#include "host/Packages.h"
#include "host/Streaming.h"
#include "host/TypInfo.h"

#include <string>
#include <vector>

namespace dtest {

using host::String;

class TTestDesignerWindow : public designer::TDesignerWindow {
public:
    using designer::TDesignerWindow::TDesignerWindow;
    String NextFile;           // what the file dialog answers
    bool FileChosen = true;    // false: the dialog is cancelled
    int SaveAnswer = IDNO;     // what "Save the changes?" answers
    int Asked = 0;
    std::vector<String> Reports;

protected:
    bool AskFileName(bool, String& File) override {
        if (!FileChosen) return false;
        File = NextFile;
        return true;
    }
    int AskSaveChanges() override {
        ++Asked;
        return SaveAnswer;
    }
    void Report(const String& Text) override { Reports.push_back(Text); }
};

class Designer : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TTestDesignerWindow* W = nullptr;
    designer::TFormDesigner* D() const { return W->Designer(); }
    host::TForm* Form() const { return W->DesignedForm(); }
    String FormText() const { return host::ComponentToText(Form()); }

    // The palette's tab of the page, clicked.
    ::testing::AssertionResult ClickPage(const String& Page);
    // The page's tab, then the class's button, clicked.
    ::testing::AssertionResult ChooseClass(const String& Page, const String& ClassName);
    // A press at (X0, Y0) on At (the form or a control of it), a drag to (X1, Y1) (At's
    // client coordinates as well), a release.
    void Drag(host::TWinControl* At, int X0, int Y0, int X1, int Y1, WPARAM Keys = 0);
    // Chooses the class and drags its rectangle out on the form; the control made.
    host::TControl* DropByDrag(const String& Page, const String& ClassName, int X0, int Y0, int X1, int Y1);
    // Selects the inspector's row, opens the editor with F2, types the text and enters it.
    ::testing::AssertionResult EditRow(const String& Path, const std::wstring& Text);
    // A menu command, as the menu posts it.
    void Menu(int Command);
    // A property of a component as text.
    std::string Prop(host::TPersistent* Object, const String& Name) const;
    // A temporary file name of the test's own.
    String TempFile(const String& Name) const;
    void WriteBytes(const String& File, const std::string& Bytes) const;
};

}  // namespace dtest
