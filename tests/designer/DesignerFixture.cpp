// The designer's fixture: the window, its packages and the gestures of the tests.

#include "DesignerFixture.h"

#include "inplace/VarnelEdit.h"
#include "inspector/PropertyInspector.h"

#include <cstdio>

namespace dtest {

using namespace host;

void Designer::SetUp() {
    vtest::MoveCursorAway();
    static const bool loaded = [] {
        designer::RegisterStandardPage();
        return designer::LoadPackages({designer::DefaultPackageName()}).empty();
    }();
    ASSERT_TRUE(loaded) << "the package did not load";
    W = new TTestDesignerWindow(nullptr);
    ASSERT_TRUE(vtest::ShowAndActivate(W)) << "the designer could not be activated";
    vtest::PumpMessages();
}

void Designer::TearDown() {
    delete W;
    W = nullptr;
    vtest::PumpMessages();
}

::testing::AssertionResult Designer::ClickPage(const String& Page) {
    const std::vector<String> pages = W->Palette()->Pages();
    int index = -1;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] == Page) index = static_cast<int>(i);
    if (index < 0) return ::testing::AssertionFailure() << "no page " << vtest::Utf8(Page);
    const RECT r = W->Palette()->TabRect(index);
    const LPARAM at = vtest::PointLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(W->Palette()->TabsHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(W->Palette()->TabsHandle(), WM_LBUTTONUP, 0, at);
    vtest::PumpMessages();
    if (W->Palette()->PageIndex() != index)
        return ::testing::AssertionFailure() << "the click on the tab showed page " << W->Palette()->PageIndex()
                                             << ", not " << index;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Designer::ChooseClass(const String& Page, const String& ClassName) {
    if (auto r = ClickPage(Page); !r) return r;
    designer::TPaletteButton* b = W->Palette()->FindButton(ClassName);
    if (!b) return ::testing::AssertionFailure() << "no button " << vtest::Utf8(ClassName);
    vtest::Click(b, 8, 8);
    if (!W->Palette()->Chosen() || W->Palette()->Chosen()->Name() != ClassName)
        return ::testing::AssertionFailure() << "the click did not choose " << vtest::Utf8(ClassName);
    return ::testing::AssertionSuccess();
}

void Designer::Drag(TWinControl* At, int X0, int Y0, int X1, int Y1, WPARAM Keys) {
    vtest::MouseDown(At, mbLeft, X0, Y0, Keys);
    // The form holds the mouse while the button is down: the rest arrives there.
    POINT p[2] = {{(X0 + X1) / 2, (Y0 + Y1) / 2}, {X1, Y1}};
    ::MapWindowPoints(At->Handle(), Form()->Handle(), p, 2);
    vtest::MouseMove(Form(), p[0].x, p[0].y, MK_LBUTTON | Keys);
    vtest::MouseMove(Form(), p[1].x, p[1].y, MK_LBUTTON | Keys);
    vtest::MouseUp(Form(), mbLeft, p[1].x, p[1].y, Keys);
}

TControl* Designer::DropByDrag(const String& Page, const String& ClassName, int X0, int Y0, int X1, int Y1) {
    EXPECT_TRUE(ChooseClass(Page, ClassName));
    Drag(Form(), X0, Y0, X1, Y1);
    return D()->Selection().size() == 1 ? D()->Selection()[0] : nullptr;
}

::testing::AssertionResult Designer::EditRow(const String& Path, const std::wstring& Text) {
    varnel::TPropertyInspector* inspector = W->Inspector();
    inspector->SetFocus();
    TTreeNode* n = inspector->FindRow(Path);
    if (!n)
        return ::testing::AssertionFailure() << "no row " << vtest::Utf8(Path) << " among "
                                             << inspector->Items()->Count() << " rows of "
                                             << inspector->Selection().size() << " objects, filter '"
                                             << vtest::Utf8(inspector->Filter()) << "'";
    inspector->SetSelected(n);
    vtest::PumpMessages();
    vtest::PressKey(VK_F2);
    if (!inspector->InplaceEditor() || !inspector->InplaceEditor()->Visible())
        return ::testing::AssertionFailure() << "the editor of " << vtest::Utf8(Path) << " did not open";
    vtest::TypeText(Text);
    vtest::PressKey(VK_RETURN);
    vtest::PumpMessages();
    return ::testing::AssertionSuccess();
}

void Designer::Menu(int Command) {
    ::PostMessageW(W->Handle(), WM_COMMAND, static_cast<WPARAM>(Command), 0);
    vtest::PumpMessages();
}

std::string Designer::Prop(TPersistent* Object, const String& Name) const {
    const TClassInfo* info = ClassInfoOf(Object);
    const TPropInfo* p = info ? info->FindProperty(Name) : nullptr;
    return p ? vtest::Utf8(p->GetText(Object)) : std::string("(no property ") + vtest::Utf8(Name) + ")";
}

String Designer::TempFile(const String& Name) const {
    wchar_t dir[MAX_PATH];
    ::GetTempPathW(MAX_PATH, dir);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return String(dir) + FromUtf8(test ? test->name() : "designer") + L"-" + Name;
}

void Designer::WriteBytes(const String& File, const std::string& Bytes) const {
    HANDLE h = ::CreateFileW(File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(h, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr);
    ::CloseHandle(h);
    ASSERT_EQ(written, Bytes.size());
}

}  // namespace dtest
