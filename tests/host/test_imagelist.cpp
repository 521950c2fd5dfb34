// The image list: adding masked bitmaps, drawing enabled and disabled, bad indexes and
// the change links of its clients.
#include "host/ImgList.h"

#include <gtest/gtest.h>

#include <memory>

using namespace host;

namespace {

// The tests pass this same colour to AddMasked that Strip() uses as background. No square is drawn
// in it, so only background pixels become transparent.
constexpr TColor kMask = clFuchsia;

// A strip of two 16 x 16 images on the mask colour: image 0 a black square at (4..11, 4..11),
// image 1 a blue square at the same place.
std::unique_ptr<TBitmap> Strip() {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(32, 16);
    TCanvas* c = bmp->Canvas();
    c->Brush()->SetColor(kMask);
    c->FillRect(Rect(0, 0, 32, 16));
    c->Brush()->SetColor(clBlack);
    // Right and bottom edges are exclusive: 4 to 12 fills pixels 4..11.
    c->FillRect(Rect(4, 4, 12, 12));
    c->Brush()->SetColor(clBlue);
    // Image 1 starts at x = 16, so x = 20..27 in the strip is 4..11 within the image.
    c->FillRect(Rect(20, 4, 28, 12));
    return bmp;
}

std::unique_ptr<TBitmap> Target(TColor fill) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(40, 40);
    bmp->Canvas()->Brush()->SetColor(fill);
    bmp->Canvas()->FillRect(Rect(0, 0, 40, 40));
    return bmp;
}

}  // namespace

TEST(ImageList, AddMaskedSplitsTheStripAndLeavesTheBitmapAlone) {
    TImageList list(nullptr, 16, 16);
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Height(), 16);
    EXPECT_EQ(list.Count(), 0);
    auto strip = Strip();
    // The result is the index of the first image added. The strip is 32 / 16 = 2 images wide, so
    // the first call returns 0 and the second returns 2.
    EXPECT_EQ(list.AddMasked(strip.get(), kMask), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.AddMasked(strip.get(), kMask), 2);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_NE(list.Handle(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list.Handle()), 4);
    EXPECT_EQ(strip->Canvas()->Pixels(0, 0), kMask);  // not blackened by the common controls
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list.Handle(), &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
}

TEST(ImageList, DrawPaintsTheImageAndKeepsTheMaskedPixels) {
    TImageList list(nullptr, 16, 16);
    auto strip = Strip();
    list.AddMasked(strip.get(), kMask);
    auto target = Target(clWhite);
    list.Draw(target->Canvas(), 10, 10, 0);
    // This cell starts at y = 20 and overlaps rows 20..25 of image 0's cell. Its own square only
    // begins at y = 24, so the black rows 20 and 21 lie under masked pixels and must survive.
    list.Draw(target->Canvas(), 10, 20, 1, true);
    TCanvas* c = target->Canvas();
    EXPECT_EQ(c->Pixels(10 + 4, 10 + 4), clBlack);
    // Point (21, 21) is the last corner of the black square and also lies under image 1's masked
    // row 1, so it checks both draws.
    EXPECT_EQ(c->Pixels(10 + 11, 10 + 11), clBlack);
    EXPECT_EQ(c->Pixels(10 + 3, 10 + 3), clWhite);  // masked: the background stays
    EXPECT_EQ(c->Pixels(10 + 12, 10 + 5), clWhite);
    EXPECT_EQ(c->Pixels(10 + 5, 20 + 5), clBlue);
    // Indexes outside the list draw nothing.
    auto untouched = Target(clWhite);
    // With two images the valid indexes are 0 and 1, so 2 is the first one past the end.
    list.Draw(untouched->Canvas(), 0, 0, 2);
    list.Draw(untouched->Canvas(), 0, 0, -1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(untouched->Canvas()->Pixels(x, y), clWhite) << x << "," << y;
}

TEST(ImageList, DisabledDrawEngravesTheShapeInShadowAndHighlight) {
    TImageList list(nullptr, 16, 16);
    auto strip = Strip();
    list.AddMasked(strip.get(), kMask);
    auto target = Target(clSilver);
    list.Draw(target->Canvas(), 0, 0, 1, false);
    TCanvas* c = target->Canvas();
    // The button colours are system colours, so they are resolved to plain RGB before being
    // compared with pixels.
    const TColor shadow = ColorToRGB(clBtnShadow);
    const TColor highlight = ColorToRGB(clBtnHighlight);
    EXPECT_EQ(c->Pixels(4, 4), shadow);      // the shape
    EXPECT_EQ(c->Pixels(11, 11), shadow);
    // The shadow covers 4..11 and the highlight 5..12. Where they overlap, as at (11, 11), the
    // shadow wins, so the highlight is left only in row and column 12.
    EXPECT_EQ(c->Pixels(12, 12), highlight);  // the highlight shows one pixel down and right
    EXPECT_EQ(c->Pixels(12, 5), highlight);
    EXPECT_EQ(c->Pixels(3, 3), clSilver);     // outside the shape nothing changes
    EXPECT_EQ(c->Pixels(13, 13), clSilver);
}

TEST(ImageList, BadIndexesAndEmptyImagesAreErrors) {
    TImageList list(nullptr, 16, 16);
    auto strip = Strip();
    list.AddMasked(strip.get(), kMask);
    // EXPECT_THROW checks only the type, so the message with the bad index needs a try block.
    try {
        list.Delete(2);
        ADD_FAILURE() << "no EListError";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    EXPECT_THROW(list.Delete(-1), EListError);
    TBitmap empty;
    EXPECT_THROW(list.AddMasked(&empty, kMask), EInvalidOperation);
    EXPECT_THROW(list.AddMasked(nullptr, kMask), EInvalidOperation);
    list.Delete(0);
    // One image left after one valid Delete also shows that the failed calls above changed
    // nothing.
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImageList, ChangeLinksHearOfChangesAndOfTheListsEnd) {
    auto list = std::make_unique<TImageList>(nullptr, 16, 16);
    TChangeLink link;
    int changes = 0;
    link.OnChange = [&](TObject* sender) {
        // reset() nulls the pointer before destroying the list, so a notification sent during
        // destruction would fail this comparison.
        EXPECT_EQ(sender, list.get());
        ++changes;
    };
    list->RegisterChanges(&link);
    EXPECT_EQ(link.Sender(), list.get());
    auto strip = Strip();
    list->AddMasked(strip.get(), kMask);
    // Two images were added, but the call notifies once.
    EXPECT_EQ(changes, 1);
    list->SetWidth(24);  // a new size empties the list
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Width(), 24);
    // Setting the width it already has is no change, so the count stays at 2.
    list->SetWidth(24);
    EXPECT_EQ(changes, 2);
    // The link outlives the list here, so the list must clear the link's Sender as it goes.
    list.reset();
    EXPECT_EQ(link.Sender(), nullptr);
}
