// Layout of a windowed control's children: alignment to the edges of the client area,
// anchors that keep a child's distances to its parent's edges, and the size constraints
// every size change of a control is clamped to (the window's own resizing included).

#include "ControlsInternal.h"

#include <algorithm>

namespace host {

namespace {

constexpr TAnchors kDefaultAnchors{akLeft, akTop};

// A child takes part in the alignment while it shows (or would show, being designed).
bool Participates(const TControl* c) {
    return c->Visible() ||
           (c->ComponentState().Contains(csDesigning) && !c->ControlStyle().Contains(csNoDesignVisible));
}

// Whether a goes before b among the children docked to Edge: nearer to that edge first.
bool Precedes(TAlign Edge, const TControl* a, const TControl* b) {
    switch (Edge) {
    case alTop: return a->Top() < b->Top();
    case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
    case alLeft: return a->Left() < b->Left();
    case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
    default: return false;  // alClient: z-order
    }
}

// One axis of an anchored control: its start and length for a parent that grew by Delta.
void Anchor(bool Near, bool Far, int Delta, int& Start, int& Length) {
    if (Near && Far) Length += Delta;
    else if (Far) Start += Delta;
    else if (!Near) Start += Delta / 2;  // neither edge: it keeps its place in the middle
}

}  // namespace

// ---- constraints -------------------------------------------------------------------------------

void TControl::ConstrainSize(int& AWidth, int& AHeight) const {
    const TSizeConstraints& c = *FConstraints;
    if (c.MaxWidth() > 0 && AWidth > c.MaxWidth()) AWidth = c.MaxWidth();
    if (c.MinWidth() > 0 && AWidth < c.MinWidth()) AWidth = c.MinWidth();
    if (c.MaxHeight() > 0 && AHeight > c.MaxHeight()) AHeight = c.MaxHeight();
    if (c.MinHeight() > 0 && AHeight < c.MinHeight()) AHeight = c.MinHeight();
}

void TControl::ConstraintsChanged() {
    TComponentWatch watch(this);
    SetBounds(FLeft, FTop, FWidth, FHeight);  // clamps to the new limits
    // Limits that were loosened let an aligned control take its share again.
    if (!watch.Gone() && FParent && FAlign != alNone) FParent->AlignControl(this);
}

void TWinControl::WMWindowPosChanging(TMessage& Message) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
    if (pos && !(pos->flags & SWP_NOSIZE)) {
        int w = pos->cx;
        int h = pos->cy;
        ConstrainSize(w, h);
        pos->cx = w;
        pos->cy = h;
    }
    TControl::Dispatch(Message);
}

void TWinControl::WMGetMinMaxInfo(TMessage& Message) {
    TControl::Dispatch(Message);
    auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
    if (!info) return;
    const TSizeConstraints& c = *Constraints();
    if (c.MinWidth() > 0) info->ptMinTrackSize.x = c.MinWidth();
    if (c.MinHeight() > 0) info->ptMinTrackSize.y = c.MinHeight();
    if (c.MaxWidth() > 0) info->ptMaxTrackSize.x = std::max(c.MaxWidth(), c.MinWidth());
    if (c.MaxHeight() > 0) info->ptMaxTrackSize.y = std::max(c.MaxHeight(), c.MinHeight());
    Message.Result = 0;
}

// ---- align and anchors: the child's side ---------------------------------------------------------

void TControl::SetAlign(TAlign value) {
    if (value == FAlign) return;
    const TAlign old = FAlign;
    FAlign = value;
    if (!FParent) return;
    // A control leaving the alignment is anchored from where the layout left it.
    if (value == alNone && old != alNone) FParent->RememberAnchors(this);
    FParent->AlignControl(this);
}

void TControl::SetAnchors(TAnchors value) {
    if (value == FAnchors) return;
    FAnchors = value;
    if (FParent) FParent->RememberAnchors(this);
}

// ---- align and anchors: the parent's side --------------------------------------------------------

void TWinControl::EnableAlign() {
    if (FAlignLevel == 0) return;
    if (--FAlignLevel == 0 && ControlState().Contains(csAlignmentNeeded)) AlignControl(nullptr);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    AlignControl(nullptr);
}

void TWinControl::AdjustClientRect(TRect&) const {}

// The parent has a size to lay out in once its window exists and it is not being read.
bool TWinControl::LayoutClientRect(TRect& Rect) const {
    if (!FHandle || ComponentState().Contains(csLoading)) return false;
    RECT r{};
    ::GetClientRect(FHandle, &r);
    Rect = host::Rect(0, 0, r.right, r.bottom);
    return true;
}

void TWinControl::RememberAnchors(TControl* Child) const {
    Child->FAnchorBounds = Child->BoundsRect();
    TRect client;
    Child->FAnchorPending = !LayoutClientRect(client);
    if (!Child->FAnchorPending) Child->FAnchorParentSize = Point(client.Right, client.Bottom);
}

void TWinControl::ChildBoundsChanged(TControl* Child) {
    if (FAligning > 0) return;  // the layout's own move
    if (Child->Align() != alNone) AlignControl(Child);
    else if (Child->Anchors() != kDefaultAnchors) RememberAnchors(Child);
}

void TWinControl::AlignControl(TControl* AControl) {
    TRect client;
    if (FAlignLevel > 0 || !LayoutClientRect(client)) {
        SetControlState(ControlState() + csAlignmentNeeded);
        return;
    }
    SetControlState(ControlState() - csAlignmentNeeded);
    bool any = false;
    for (TControl* c : FControls) any = any || c->Align() != alNone || c->Anchors() != kDefaultAnchors;
    if (!any) return;
    struct Aligning {
        int& Level;
        explicit Aligning(int& level) : Level(level) { ++Level; }
        ~Aligning() { --Level; }
        Aligning(const Aligning&) = delete;
        Aligning& operator=(const Aligning&) = delete;
    } aligning(FAligning);
    AlignControls(AControl, client);
}

void TWinControl::AlignControls(TControl* AControl, const TRect& Client) {
    TComponentWatch watch(this);  // children's OnResize runs inside
    TRect rest = Client;
    AdjustClientRect(rest);
    for (TAlign edge : {alTop, alBottom, alLeft, alRight, alClient}) {
        AlignEdge(edge, AControl, rest);
        if (watch.Gone()) return;
    }
    AnchorControls(Client);
}

void TWinControl::AlignEdge(TAlign Edge, TControl* AControl, TRect& Rest) {
    // The children docked to Edge, nearest first; the control that asked wins ties.
    std::vector<TControl*> list;
    if (AControl && AControl->Parent() == this && AControl->Align() == Edge && Participates(AControl))
        list.push_back(AControl);
    for (TControl* c : FControls) {
        if (c == AControl || c->Align() != Edge || !Participates(c)) continue;
        auto at = std::find_if(list.begin(), list.end(), [&](TControl* o) { return Precedes(Edge, c, o); });
        list.insert(at, c);
    }
    for (TControl* c : list) {
        if (c->Parent() != this) continue;  // a handler moved it meanwhile
        int w = c->Width();
        int h = c->Height();
        const int restWidth = std::max(0, Rest.Width());
        const int restHeight = std::max(0, Rest.Height());
        if (Edge == alTop || Edge == alBottom || Edge == alClient) w = restWidth;
        if (Edge == alLeft || Edge == alRight || Edge == alClient) h = restHeight;
        c->ConstrainSize(w, h);
        int x = Rest.Left;
        int y = Rest.Top;
        switch (Edge) {
        case alTop: Rest.Top += h; break;
        case alBottom: y = Rest.Bottom - h; Rest.Bottom -= h; break;
        case alLeft: Rest.Left += w; break;
        case alRight: x = Rest.Right - w; Rest.Right -= w; break;
        default: break;
        }
        c->SetBounds(x, y, w, h);
    }
}

void TWinControl::AnchorControls(const TRect& Client) {
    const TPoint size = Point(Client.Right, Client.Bottom);
    // Copied: a handler of a child's OnResize may add or remove children.
    const std::vector<TControl*> children = FControls;
    for (TControl* c : children) {
        if (c->Parent() != this || c->Align() != alNone) continue;
        const TAnchors a = c->Anchors();
        if (a == kDefaultAnchors) continue;
        if (c->FAnchorPending) {  // placed before this control had its size: measured from now
            RememberAnchors(c);
            continue;
        }
        const TRect& b = c->FAnchorBounds;
        int x = b.Left, w = b.Width(), y = b.Top, h = b.Height();
        Anchor(a.Contains(akLeft), a.Contains(akRight), size.X - c->FAnchorParentSize.X, x, w);
        Anchor(a.Contains(akTop), a.Contains(akBottom), size.Y - c->FAnchorParentSize.Y, y, h);
        c->SetBounds(x, y, std::max(0, w), std::max(0, h));
    }
}

}  // namespace host
