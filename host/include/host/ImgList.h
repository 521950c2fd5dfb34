#pragma once
// Image lists: a row of equally sized images with masks, kept in a common-controls image
// list, drawn onto a canvas enabled or in a disabled (embossed) look.

#include "host/Classes.h"
#include "host/Config.h"
#include "host/Graphics.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace host {

class TCustomImageList;

// A client's link to an image list: the list calls OnChange whenever its images change,
// and clears Sender when it is destroyed. The client registers the link with
// RegisterChanges and takes it away with UnRegisterChanges (its destructor does that).
class HOST_API TChangeLink : public TObject {
public:
    ~TChangeLink() override;
    String ClassName() const override;

    TCustomImageList* Sender() const { return FSender; }
    void SetSender(TCustomImageList* value) { FSender = value; }
    virtual void Change();

    TNotifyEvent OnChange;

private:
    TCustomImageList* FSender = nullptr;
};

class HOST_API TCustomImageList : public TComponent {
public:
    // A list of 16 x 16 images.
    explicit TCustomImageList(TComponent* AOwner);
    // A list of images of the given size (both at least 1).
    TCustomImageList(TComponent* AOwner, int AWidth, int AHeight);
    ~TCustomImageList() override;
    String ClassName() const override;

    // Adds the images of a bitmap (its width divided into images of Width()); the pixels of
    // MaskColor become transparent. The bitmap itself is not changed. Returns the index of
    // the first image added; raises EInvalidOperation when the images cannot be added.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    // Adds images with a monochrome mask bitmap (nullptr: no transparent pixels).
    int Add(TBitmap* Image, TBitmap* Mask);
    // Raises EListError "List index out of bounds (%d)" for an index outside 0..Count-1.
    void Delete(int Index);
    void Clear();

    int Count() const;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Changing the size empties the list.
    void SetWidth(int value);
    void SetHeight(int value);

    // The common-controls image list; made on first use.
    HIMAGELIST Handle() const;
    bool HandleAllocated() const { return FHandle != nullptr; }

    // Draws image Index at (X, Y), transparently; Enabled false draws the shape of the
    // image embossed in the button highlight and shadow colours. An index outside
    // 0..Count-1 draws nothing.
    void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);

    void RegisterChanges(TChangeLink* Value);
    void UnRegisterChanges(TChangeLink* Value);

    TNotifyEvent OnChange;

protected:
    // Tells the change links and OnChange.
    virtual void Change();

private:
    struct HandleDeleter {
        void operator()(HIMAGELIST h) const noexcept;
    };
    void CreateImageList() const;
    void DrawDisabled(HDC dc, int X, int Y, int Index);

    int FWidth = 16;
    int FHeight = 16;
    mutable std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, HandleDeleter> FHandle;
    std::vector<TChangeLink*> FClients;
};

class HOST_API TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
    String ClassName() const override;
};

}  // namespace host
