// The package's bitmap resources: sizes, format and the marks the pictures must show.

#include "host/Graphics.h"
#include "package/Config.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace host;

namespace {

// Bitmaps are looked up in the package module, first as raw resource headers for size and depth,
// then loaded and turned into text so that single pixels compare as characters and a failure can
// print the whole picture. GetModuleHandleW finds only a module already loaded in the process and
// takes no reference, so nothing here frees it. A null handle would make the resource calls search
// the executable instead, which is why the first test asserts the module before any lookup.
HMODULE PackageModule() { return GetModuleHandleW(VARNEL_PACKAGE_FILE); }

// The resource's own header: the pictures are stored with 4 bits per pixel.
const BITMAPINFOHEADER* ResourceHeader(const wchar_t* name) {
    // Type 2 is RT_BITMAP. Such a resource starts directly with its info header, without a file
    // header, so the locked pointer can be cast as it is.
    HRSRC res = FindResourceW(PackageModule(), name, MAKEINTRESOURCEW(2));
    if (!res) return nullptr;
    // The pointer leads into the module's own memory: it is not freed and holds while the module
    // stays loaded.
    return static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(PackageModule(), res)));
}

// The picture as text, one character per pixel, with the legend of the pixel maps.
std::string Picture(TBitmap& b) {
    std::string out;
    for (int y = 0; y < b.Height(); ++y) {
        for (int x = 0; x < b.Width(); ++x) {
            // A COLORREF keeps red in its low byte, so 0x0000FF below is red, not blue.
            switch (ColorToRGB(b.Canvas()->Pixels(x, y)) & 0xFFFFFF) {
            case 0x000000: out += '#'; break;
            case 0xC0C0C0: out += '.'; break;
            case 0x808080: out += 'g'; break;
            case 0xFFFFFF: out += 'w'; break;
            case 0x0000FF: out += 'r'; break;
            default: out += '?'; break;
            }
        }
        out += '\n';
    }
    return out;
}

// Each row takes width + 1 characters because of its newline: at width 12, pixel (5, 1) is index 1
// * 13 + 5 = 18. Nothing checks the range, so width must be that of the picture.
char At(const std::string& picture, int width, int x, int y) { return picture[y * (width + 1) + x]; }

}  // namespace

TEST(Resources, GlyphsAreFourBitPicturesOfTheirSize) {
    struct Case {
        const wchar_t* name;
        int size;
    } cases[] = {{L"BUTTONCHECKED", 12},    {L"BUTTONUNCHECKED", 12}, {L"BUTTONGRAYED", 12},
                 {L"BUTTONOPTIONED", 12},   {L"BUTTONUNOPTIONED", 12}, {L"BUTTONCOLLAPSED", 12},
                 {L"BUTTONEXPANDED", 12},   {L"BUTTONNONCHILD", 12},   {L"TVARNELVIEW", 24}};
    ASSERT_NE(PackageModule(), nullptr);
    for (const auto& c : cases) {
        const BITMAPINFOHEADER* h = ResourceHeader(c.name);
        ASSERT_NE(h, nullptr) << ToUtf8(c.name);
        EXPECT_EQ(h->biWidth, c.size) << ToUtf8(c.name);
        EXPECT_EQ(h->biHeight, c.size) << ToUtf8(c.name);
        EXPECT_EQ(h->biBitCount, 4) << ToUtf8(c.name);
        EXPECT_EQ(h->biCompression, static_cast<DWORD>(BI_RGB)) << ToUtf8(c.name);
        TBitmap b;
        b.LoadFromResourceName(PackageModule(), c.name);
        std::string pic = Picture(b);
        EXPECT_EQ(pic.find('?'), std::string::npos) << ToUtf8(c.name) << ": colour outside the palette\n" << pic;
        EXPECT_EQ(At(pic, c.size, c.size - 1, c.size - 1), '.') << ToUtf8(c.name) << ": silver background\n" << pic;
    }
}

TEST(Resources, MarksStandWhereTheyBelong) {
    TBitmap nonChild;
    nonChild.LoadFromResourceName(PackageModule(), L"BUTTONNONCHILD");
    std::string pic = Picture(nonChild);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // Columns and rows 4 to 6 make a 3 by 3 red square; a stray pixel anywhere else fails
            // too.
            bool inSquare = x >= 4 && x <= 6 && y >= 4 && y <= 6;
            EXPECT_EQ(At(pic, 12, x, y), inSquare ? 'r' : '.') << "(" << x << "," << y << ")\n" << pic;
        }

    TBitmap optioned;
    optioned.LoadFromResourceName(PackageModule(), L"BUTTONOPTIONED");
    pic = Picture(optioned);
    int dot = 0;
    for (int y = 4; y <= 8; ++y)
        for (int x = 4; x <= 8; ++x) dot += At(pic, 12, x, y) == '#';
    // All 5 * 5 pixels must be black; pixels around the block are not looked at.
    EXPECT_EQ(dot, 25) << pic;

    TBitmap checked, unchecked;
    checked.LoadFromResourceName(PackageModule(), L"BUTTONCHECKED");
    unchecked.LoadFromResourceName(PackageModule(), L"BUTTONUNCHECKED");
    std::string c = Picture(checked), u = Picture(unchecked);
    // sunken frame: gray outer and black inner line at top and left
    EXPECT_EQ(At(c, 12, 5, 0), 'g');
    EXPECT_EQ(At(c, 12, 0, 5), 'g');
    EXPECT_EQ(At(c, 12, 5, 1), '#');
    EXPECT_EQ(At(c, 12, 1, 5), '#');
    EXPECT_EQ(At(u, 12, 5, 5), 'w') << u;
    EXPECT_NE(c, u);

    TBitmap palette;
    palette.LoadFromResourceName(PackageModule(), L"TVARNELVIEW");
    pic = Picture(palette);
    EXPECT_EQ(At(pic, 24, 0, 0), 'r') << pic;  // red mark at the top left
    // Any colour but silver passes in these sampled rows.
    for (int y : {0, 5, 20, 23}) EXPECT_NE(At(pic, 24, 16, y), '.') << "split line at x 16, row " << y << "\n" << pic;
}
