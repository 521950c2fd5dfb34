// The component palette and run-time packages, with the test packages of tests/testpackage
// (TestPackage.dll with TTestWidget on page "TESTS", TestNoRegister.dll without Register).
#include "host/Graphics.h"
#include "host/Packages.h"
#include "host/Streaming.h"

#include <gtest/gtest.h>

using namespace host;

namespace {

// Takes the path of the running executable and cuts it after the last separator, so
// "C:\t\tests.exe" gives "C:\t\" and a file name can be appended directly. Without a separator,
// npos + 1 wraps to 0 and the whole path is kept.
String BinFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    String s = path;
    return s.substr(0, s.find_last_of(L"\\/") + 1);
}

// The round trip below compares the writer's output with this text character for character, so the
// CRLF line ends, the two-space indentation and the order of the properties are part of the
// expectation.
const String kWidgetForm = L"object Root: TComponent\r\n"
                           L"  object Widget1: TTestWidget\r\n"
                           L"    Caption = 'from the package'\r\n"
                           L"    Size = 12\r\n"
                           L"    Mood = wmBusy\r\n"
                           L"  end\r\n"
                           L"end\r\n";

}  // namespace

TEST(Packages, LoadFindStreamAndUnload) {
    HMODULE h = LoadPackage(BinFolder() + L"TestPackage.dll");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadPackage(BinFolder() + L"TestPackage.dll"), h) << "loading it again gives the same package";
    // One entry after two loads: the second call adds none.
    ASSERT_EQ(LoadedPackages().size(), 1u);
    EXPECT_EQ(LoadedPackages()[0].Description, L"Varnelpack test package");
    EXPECT_EQ(GetPackageDescription(h), L"Varnelpack test package");

    // On its page, with the picture of the registering module.
    auto pages = PalettePages();
    EXPECT_NE(std::find(pages.begin(), pages.end(), L"TESTS"), pages.end());
    // The page is asked for in lower case although it is listed as "TESTS"; the lookup ignores
    // case.
    auto entries = PaletteEntries(L"tests");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Class->Name(), L"TTestWidget");
    EXPECT_EQ(entries[0].Module, h);
    EXPECT_EQ(PalettePictureName(entries[0]), L"TTESTWIDGET");
    ASSERT_TRUE(HasPalettePicture(entries[0]));
    TBitmap picture;
    LoadPalettePicture(entries[0], picture);
    // Both sizes are asserted first because the samples below go up to column 19, the last one of
    // a 20-pixel row.
    ASSERT_EQ(picture.Width(), 20);
    ASSERT_EQ(picture.Height(), 20);
    const struct {
        int X, Y;
        TColor Color;
    } pixels[] = {{0, 0, clBlack}, {4, 4, clRed}, {10, 13, clBlue}, {10, 9, clSilver}, {19, 12, clBlack}};
    for (const auto& p : pixels)
        EXPECT_EQ(ColorToRGB(picture.Canvas()->Pixels(p.X, p.Y)), p.Color) << p.X << "," << p.Y;

    // Streamed through its published table.
    {
        // The root gets its name from the header line of the text; without it the comparison with
        // kWidgetForm would fail.
        TComponent root(nullptr);
        ReadComponentText(kWidgetForm, &root);
        ASSERT_EQ(root.ComponentCount(), 1);
        EXPECT_EQ(root.Components(0)->ClassName(), L"TTestWidget");
        EXPECT_EQ(ComponentToText(&root), kWidgetForm);
        TComponent copy(nullptr);
        ReadComponentText(ComponentToText(&root), &copy);
        EXPECT_EQ(ComponentToText(&copy), kWidgetForm);
    }  // its components go before the package does

    // The package was loaded twice above, yet this single call must take it out completely.
    UnloadPackage(h);
    EXPECT_TRUE(LoadedPackages().empty());
    EXPECT_EQ(FindClass(L"TTestWidget"), nullptr);
    EXPECT_FALSE(FindPaletteEntry(L"TTestWidget").has_value());
    pages = PalettePages();
    EXPECT_EQ(std::find(pages.begin(), pages.end(), L"TESTS"), pages.end());
    EXPECT_EQ(::GetModuleHandleW(L"TestPackage.dll"), nullptr) << "the DLL is unloaded";
    TComponent root(nullptr);
    // The text that was read above now fails, because its class left the registry with the
    // package.
    EXPECT_THROW(ReadComponentText(kWidgetForm, &root), EReadError);
    EXPECT_THROW(UnloadPackage(h), EPackageError);

    // And it loads again.
    h = LoadPackage(BinFolder() + L"TestPackage.dll");
    EXPECT_NE(FindClass(L"TTestWidget"), nullptr);
    // Leaves no package behind; the next test expects LoadedPackages to be empty.
    UnloadPackage(h);
}

TEST(Packages, MissingFileOrNoRegisterIsAClearError) {
    const struct {
        const Char* File;
        const Char* Message;
    } cases[] = {
        {L"NoSuchPackage.dll", L"Cannot load package"},
        {L"TestNoRegister.dll", L"is no package: it has no Register procedure"},
    };
    for (const auto& c : cases) {
        String path = BinFolder() + c.File;
        try {
            LoadPackage(path);
            ADD_FAILURE() << ToUtf8(c.File) << " loaded";
        } catch (const EPackageError& e) {
            EXPECT_NE(e.Message().find(c.Message), String::npos) << ToUtf8(e.Message());
            EXPECT_NE(e.Message().find(path), String::npos) << "names the file: " << ToUtf8(e.Message());
        }
        // The file without Register does exist, so a refused load could leave its module in the
        // process; the failing call has to release it.
        EXPECT_EQ(::GetModuleHandleW(c.File), nullptr) << ToUtf8(c.File) << " is not left loaded";
    }
    EXPECT_TRUE(LoadedPackages().empty());
}

TEST(Packages, ApplicationRegistersOnItsOwnModule) {
    // Static because the registry hands back this very address, as the FindClass check shows, so
    // the object must outlive the test.
    static const TClassInfo info(L"TAppThing", &TComponent::StaticClassInfo(), nullptr);
    RegisterComponents(L"Application", {&info});
    auto entry = FindPaletteEntry(L"tappthing");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Page, L"Application");
    EXPECT_EQ(entry->Module, ::GetModuleHandleW(nullptr)) << "the module that called RegisterComponents";
    EXPECT_EQ(FindClass(L"TAppThing"), &info) << "registered with the reader as well";
    EXPECT_FALSE(HasPalettePicture(*entry));
    TBitmap picture;
    EXPECT_THROW(LoadPalettePicture(*entry, picture), EResNotFound);
    // Registering again on another page moves it.
    RegisterComponents(L"Other", {&info});
    // A class sits on one page at a time: the first page loses its entry when the second one gets
    // it.
    EXPECT_TRUE(PaletteEntries(L"Application").empty());
    EXPECT_EQ(PaletteEntries(L"Other").size(), 1u);
}
