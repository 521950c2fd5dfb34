// The suites run on version 6 of the common controls, as applications with the manifest do
// (the demo, the example): every test executable carries the application manifest, so what
// the suites check of painting and behaviour holds for that version. Here: the manifest was
// read and the native controls come from the redirected library, not the system folder's.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring Folder(const wchar_t* path) {
    std::wstring s(path);
    const auto slash = s.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : s.substr(0, slash);
}

TEST(CommonControls, TheSuitesRunOnVersion6) {
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    EXPECT_TRUE(::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                           L"comctl32.dll", &data))
        << "the test executable carries no manifest asking for the common controls 6";

    const HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    wchar_t loaded[MAX_PATH] = {};
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(comctl, loaded, MAX_PATH), 0u);
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_NE(_wcsicmp(Folder(loaded).c_str(), system), 0)
        << "the common controls were loaded from the system folder: version 5";
}

}  // namespace
