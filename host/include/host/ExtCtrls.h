#pragma once
// Extra controls: TPanel, a container that paints its own bevelled frame and caption.

#include "host/StdCtrls.h"

namespace host {

// The kind of a panel's bevel: none, sunk into the surface, raised from it, or a blank
// band of the bevel's width.
enum TBevelCut : unsigned char { bvNone, bvLowered, bvRaised, bvSpace };

// A container for other controls: an outer and an inner bevel BevelWidth pixels each,
// the caption centred (or aligned) in what they leave, on the panel's colour. Aligned
// children share the area inside the bevels.
class HOST_API TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);  // at least 1
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);

    void Dispatch(TMessage& Message) override;

protected:
    void AdjustClientRect(TRect& Rect) const override;
    void Paint() override;

private:
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    int FBevelWidth = 1;
    TAlignment FAlignment = taCenter;
};

}  // namespace host
