// TCustomTreeView: construction and destruction, the published declarations, the window
// (its parameters, filling a new window with the nodes, keeping the window state across
// RecreateWnd), the message table, selection and the top row, the properties that map to
// window styles, sorting and full expansion.
#include "ComCtrlsInternal.h"
#include "host/Forms.h"
#include "host/Streaming.h"
#include "host/SysUtils.h"
#include "host/TypInfo.h"

#include <utility>

namespace host {

using namespace treeview_detail;

namespace {

void EnsureTreeClass() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TREEVIEW_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}

}  // namespace

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TWinControl(AOwner),
      FTreeNodes(std::make_unique<TTreeNodes>(this)),
#if HOST_FLAVOUR >= 40
      FCanvas(std::make_unique<TControlCanvas>()),
#endif
      FImageChangeLink(std::make_unique<TChangeLink>()) {
    EnsureTreeClass();
    SetBounds(Left(), Top(), 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
#if HOST_FLAVOUR >= 40
    FCanvas->SetControl(this);
#endif
    FImageChangeLink->OnChange = [this](TObject* Sender) { ImageListChange(Sender); };
}

TCustomTreeView::~TCustomTreeView() {
    Destroying();
    // Nothing may leave a destructor: a window that cannot be destroyed is reported.
    try {
        if (WindowHandle()) DestroyHandle();
    } catch (...) {
        if (Application) Application->HandleException(this);
    }
    FTreeNodes->DestroyAll();
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(this);
        FImages = nullptr;
    }
#if HOST_FLAVOUR >= 40
    FCanvas->SetControl(nullptr);
#endif
}

String TCustomTreeView::ClassName() const { return L"TCustomTreeView"; }

const TClassInfo& TCustomTreeView::StaticClassInfo() {
    static const TEnumInfo sortTypes{L"stNone", L"stData", L"stText", L"stBoth"};
    static const TEnumInfo borderStyles{L"bsNone", L"bsSingle", L"bsSizeable", L"bsDialog", L"bsToolWindow",
                                        L"bsSizeToolWin"};
    static const TClassInfo info =
        TClassBuilder<TCustomTreeView, TWinControl>(L"TCustomTreeView")
            .Protected()
            .Prop(L"AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand).Default(false)
            .Prop(L"BorderStyle", &TCustomTreeView::BorderStyle, &TCustomTreeView::SetBorderStyle, borderStyles)
            .Default(bsSingle)
            .Prop(L"ChangeDelay", &TCustomTreeView::ChangeDelay, &TCustomTreeView::SetChangeDelay).Default(0)
            .Prop(L"HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(true)
            .Prop(L"Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages)
            .Prop(L"Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent).Default(19)
            .Custom(L"Items",
                    [](TCustomTreeView* t, const TValue& v, TReadContext& c) { ReadTreeNodes(*t->Items(), v, c); },
                    [](const TCustomTreeView* t) { return WriteTreeNodes(*t->Items()); })
            .Stored([](const TCustomTreeView* t) { return t->Items()->Count() > 0; })
            .Prop(L"ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(false)
            .Prop(L"RowSelect", &TCustomTreeView::RowSelect, &TCustomTreeView::SetRowSelect).Default(false)
            .Prop(L"ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(true)
            .Prop(L"ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(true)
            .Prop(L"ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(true)
            .Prop(L"SortType", &TCustomTreeView::SortType, &TCustomTreeView::SetSortType, sortTypes).Default(stNone)
            .Prop(L"ToolTips", &TCustomTreeView::ToolTips, &TCustomTreeView::SetToolTips).Default(true)
            .Event(L"OnChange", &TCustomTreeView::OnChange)
            .Event(L"OnChanging", &TCustomTreeView::OnChanging)
            .Event(L"OnCollapsed", &TCustomTreeView::OnCollapsed)
            .Event(L"OnCollapsing", &TCustomTreeView::OnCollapsing)
            .Event(L"OnCompare", &TCustomTreeView::OnCompare)
#if HOST_FLAVOUR >= 40
            .Event(L"OnCustomDraw", &TCustomTreeView::OnCustomDraw)
            .Event(L"OnCustomDrawItem", &TCustomTreeView::OnCustomDrawItem)
#endif
            .Event(L"OnDeletion", &TCustomTreeView::OnDeletion)
            .Event(L"OnEdited", &TCustomTreeView::OnEdited)
            .Event(L"OnEditing", &TCustomTreeView::OnEditing)
            .Event(L"OnExpanded", &TCustomTreeView::OnExpanded)
            .Event(L"OnExpanding", &TCustomTreeView::OnExpanding)
            .Event(L"OnGetImageIndex", &TCustomTreeView::OnGetImageIndex)
            .Event(L"OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex)
            .Build();
    return info;
}

String TTreeView::ClassName() const { return L"TTreeView"; }

const TClassInfo& TTreeView::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TTreeView, TCustomTreeView>(L"TTreeView")
            .Republish({L"Align", L"Anchors", L"AutoExpand", L"BorderStyle", L"ChangeDelay", L"Color",
                        L"Constraints", L"Ctl3D", L"DragCursor", L"DragMode", L"Enabled", L"Font", L"HideSelection",
                        L"Images", L"Indent", L"Items", L"ParentColor", L"ParentCtl3D", L"ParentFont",
                        L"ParentShowHint", L"PopupMenu", L"ReadOnly", L"RowSelect", L"ShowButtons", L"ShowHint",
                        L"ShowLines", L"ShowRoot", L"SortType", L"TabOrder", L"ToolTips", L"Visible",
                        L"OnChange", L"OnChanging", L"OnClick", L"OnCollapsed", L"OnCollapsing", L"OnCompare",
                        L"OnDblClick", L"OnDeletion", L"OnDragDrop", L"OnDragOver", L"OnEdited", L"OnEditing",
                        L"OnEndDrag", L"OnEnter", L"OnExit", L"OnExpanded", L"OnExpanding", L"OnGetImageIndex",
                        L"OnGetSelectedIndex", L"OnKeyDown", L"OnKeyPress", L"OnKeyUp", L"OnMouseDown",
                        L"OnMouseMove", L"OnMouseUp", L"OnStartDrag"})
#if HOST_FLAVOUR >= 40
            .Republish({L"OnCustomDraw", L"OnCustomDrawItem"})
#endif
            .Republish(L"TabStop")
            .Default(true)  // a tree view starts as a tab stop
            .Build();
    return info;
}

const TClassInfo* TTreeView::ClassInfo() const { return &StaticClassInfo(); }

const TClassInfo* TCustomTreeView::ClassInfo() const { return &StaticClassInfo(); }

void TCustomTreeView::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, WC_TREEVIEWW);
    Params.Style |= TVS_DISABLEDRAGDROP;
    if (FShowLines) Params.Style |= TVS_HASLINES;
    if (FShowRoot) Params.Style |= TVS_LINESATROOT;
    if (FShowButtons) Params.Style |= TVS_HASBUTTONS;
    if (!FReadOnly) Params.Style |= TVS_EDITLABELS;
    if (!FHideSelection) Params.Style |= TVS_SHOWSELALWAYS;
    if (FAutoExpand) Params.Style |= TVS_SINGLEEXPAND;
    if (FRowSelect) Params.Style |= TVS_FULLROWSELECT;
    if (!FToolTips) Params.Style |= TVS_NOTOOLTIPS;
    ApplyBorderStyle(Params, FBorderStyle);
    Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TCustomTreeView::CreateWnd() {
    TWinControl::CreateWnd();
    ApplyIndent();
    ApplyImages();
    TTreeNodes::Busy busy(FTreeNodes.get());
    FRestoring = true;
    try {
        if (FTreeNodes->Count() > 0) {
            FTreeNodes->Native(WM_SETREDRAW, FALSE, 0);
            FTreeNodes->InsertAllItems();
            // Redrawing goes on first: Wine's control does not take the top row while it is
            // off (its rows are laid out when it comes on again).
            if (FTreeNodes->UpdateCount() == 0) FTreeNodes->Native(WM_SETREDRAW, TRUE, 0);
            if (FSavedSelected && FSavedSelected->NativeItem())
                FTreeNodes->Native(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(FSavedSelected->FItemId));
            if (FSavedTop && FSavedTop->NativeItem())
                FTreeNodes->Native(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(FSavedTop->FItemId));
        } else if (FTreeNodes->UpdateCount() > 0) {
            FTreeNodes->Native(WM_SETREDRAW, FALSE, 0);
        }
    } catch (...) {
        FRestoring = false;
        throw;
    }
    FRestoring = false;
    FSavedSelected = nullptr;
    FSavedTop = nullptr;
}

void TCustomTreeView::DestroyWnd() {
    // The window's state is kept by WMDestroy, which runs however the window goes.
    TWinControl::DestroyWnd();
}

void TCustomTreeView::SaveWindowState() {
    if (!WindowHandle() || ComponentState().Contains(csDestroying)) return;
    FSavedSelected = Selected();
    FSavedTop = TopItem();
    // The expansion is kept in the nodes: set by them and reported by TVN_ITEMEXPANDED.
}

// The window's end deletes its items natively, recursively: the deep parts of the tree go
// first, without events (the nodes stay). A retired window, whose own code may still be
// running, has them deleted just before it is destroyed.
void TCustomTreeView::WMDestroy(TMessage& Message) {
    SaveWindowState();
    if (Retiring()) {
        for (HTREEITEM item : FTreeNodes->AllDeepParts())
            SendBeforeDestroy(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    } else {
        const bool restoring = std::exchange(FRestoring, true);
        ScopeExit restore([this, restoring] { FRestoring = restoring; });
        FTreeNodes->DeleteAllDeepParts();
    }
    FTreeNodes->ForgetAllItems();
    TWinControl::Dispatch(Message);
}

void TCustomTreeView::WndProc(TMessage& Message) {
    if (!FTreeNodes) {
        TWinControl::WndProc(Message);
        return;
    }
    TTreeNodes::Busy busy(FTreeNodes.get());
    TWinControl::WndProc(Message);
}

void TCustomTreeView::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_NOTIFY:
        CNNotify(Message);
        break;
    case WM_TIMER:
        WMTimer(Message);
        break;
    case WM_PAINT:
        FNodesInvalidated = false;  // this paint shows every change made so far
        TWinControl::Dispatch(Message);
        break;
    case WM_DESTROY:
        WMDestroy(Message);
        break;
    case CM_CTL3DCHANGED:
        // The border is part of the window's style: a bordered tree takes the new look
        // (sunken edge or single line) by making its window again.
        TWinControl::Dispatch(Message);
        if (FBorderStyle == bsSingle && HandleAllocated()) RecreateWnd();
        break;
    default:
        TWinControl::Dispatch(Message);
    }
}

void TCustomTreeView::InvalidateForNodes() {
    if (FNodesInvalidated || !HandleAllocated()) return;
    FNodesInvalidated = true;
    Invalidate();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        ApplyImages();
    }
}

void TCustomTreeView::WMTimer(TMessage& Message) {
    if (Message.WParam != kChangeTimer) {
        TWinControl::Dispatch(Message);
        return;
    }
    KillTimer(WindowHandle(), kChangeTimer);
    FChangeTimerOn = false;
    Change(Selected());
}

TTreeNode* TCustomTreeView::Selected() const {
    if (!WindowHandle()) return FSavedSelected;
    return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(FTreeNodes->Native(TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* value) {
    if (value && (value->FOwner != FTreeNodes.get() || value->FDeleting)) return;
    if (!WindowHandle()) {
        FSavedSelected = value;
        return;
    }
    FTreeNodes->Native(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(value ? value->NativeItem() : nullptr));
}

// The platform's own collapse moves the selection out of the rows it hides, to the
// collapsed node. Where rows are hidden otherwise (a collapse while there is no window,
// the expanded state of an item set directly) the selection follows the same way, so it
// never rests on a hidden row: the native type-ahead search, for one, never ends when it
// starts from a hidden row and no caption matches.
void TCustomTreeView::SelectionOutOf(TTreeNode* Node, bool Quiet) {
    // A node without children hides no row; asking the native control for its selection
    // costs Wine's control a search over all of its items while nothing is selected.
    if (!Node->CoreHasChildren()) return;
    if (!WindowHandle()) {
        if (FSavedSelected && FSavedSelected != Node && FSavedSelected->HasAsParent(Node)) FSavedSelected = Node;
        return;
    }
    TTreeNode* selected = Selected();
    if (!selected || selected == Node || !selected->HasAsParent(Node) || !Node->FItemId) return;
    const bool quiet = FQuietSelect;
    FQuietSelect = quiet || Quiet;
    TComponentWatch watch(this);
    FTreeNodes->Native(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Node->FItemId));
    if (!watch.Gone()) FQuietSelect = quiet;
}

// The native parent chain of the selected item, which may be an item whose node went
// already (its native deletion waiting for the end of a message): a walk of messages, for
// the rare collapse that the host sets on an item directly.
bool TCustomTreeView::CaretOutOf(TTreeNode* Node) {
    if (!WindowHandle() || !Node->FItemId) return true;
    auto below = [this, Node] {
        auto item = reinterpret_cast<HTREEITEM>(FTreeNodes->Native(TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (!item || item == Node->FItemId) return false;
        while ((item = reinterpret_cast<HTREEITEM>(
                    FTreeNodes->Native(TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)))))
            if (item == Node->FItemId) return true;
        return false;
    };
    if (!below()) return true;
    TComponentWatch watch(this);
    FTreeNodes->Native(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Node->FItemId));
    return watch.Gone() || Node->FDeleting || !below();
}

TTreeNode* TCustomTreeView::TopItem() const {
    if (!WindowHandle()) return FSavedTop ? FSavedTop : FTreeNodes->GetFirstNode();
    FTreeNodes->Layout();
    return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(FTreeNodes->Native(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

void TCustomTreeView::SetTopItem(TTreeNode* value) {
    if (!value || value->FOwner != FTreeNodes.get() || value->FDeleting) return;
    if (!WindowHandle()) {
        FSavedTop = value;
        return;
    }
    FTreeNodes->Native(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(value->NativeItem()));
}

int TCustomTreeView::Indent() const {
    if (WindowHandle()) return static_cast<int>(FTreeNodes->Native(TVM_GETINDENT, 0, 0));
    return FIndent;
}

void TCustomTreeView::SetIndent(int value) {
    if (value == Indent()) return;
    FIndent = value;
    ApplyIndent();
}

void TCustomTreeView::ApplyIndent() {
    if (WindowHandle()) FTreeNodes->Native(TVM_SETINDENT, static_cast<WPARAM>(FIndent), 0);
}

void TCustomTreeView::SetImages(TCustomImageList* value) {
    if (value == FImages) return;
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(this);
    }
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        FImages->FreeNotification(this);
    }
    ApplyImages();
}

void TCustomTreeView::ApplyImages() {
    if (!WindowHandle()) return;
    FTreeNodes->Native(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
}

void TCustomTreeView::ImageListChange(TObject*) {
    ApplyImages();
    Invalidate();
}

void TCustomTreeView::SetStyleBit(DWORD bit, bool on) {
    HWND h = WindowHandle();
    if (!h) return;
    const auto style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
    const DWORD wanted = on ? (style | bit) : (style & ~bit);
    if (wanted != style) SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(wanted));
}

void TCustomTreeView::SetHideSelection(bool value) {
    if (value == FHideSelection) return;
    FHideSelection = value;
    SetStyleBit(TVS_SHOWSELALWAYS, !value);
}

void TCustomTreeView::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    SetStyleBit(TVS_EDITLABELS, !value);
}

void TCustomTreeView::SetAutoExpand(bool value) {
    if (value == FAutoExpand) return;
    FAutoExpand = value;
    SetStyleBit(TVS_SINGLEEXPAND, value);
}

void TCustomTreeView::SetShowLines(bool value) {
    if (value == FShowLines) return;
    FShowLines = value;
    SetStyleBit(TVS_HASLINES, value);
}

void TCustomTreeView::SetShowButtons(bool value) {
    if (value == FShowButtons) return;
    FShowButtons = value;
    SetStyleBit(TVS_HASBUTTONS, value);
}

void TCustomTreeView::SetShowRoot(bool value) {
    if (value == FShowRoot) return;
    FShowRoot = value;
    SetStyleBit(TVS_LINESATROOT, value);
}

void TCustomTreeView::SetRowSelect(bool value) {
    if (value == FRowSelect) return;
    FRowSelect = value;
    SetStyleBit(TVS_FULLROWSELECT, value);
}

void TCustomTreeView::SetToolTips(bool value) {
    if (value == FToolTips) return;
    FToolTips = value;
    if (WindowHandle()) RecreateWnd();  // the tool tip window is made with the control
}

void TCustomTreeView::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    if (WindowHandle()) RecreateWnd();
}

void TCustomTreeView::SetSortType(TSortType value) {
    if (value == FSortType) return;
    FSortType = value;
    if (value != stNone) AlphaSort(true);
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) {
    if (!WindowHandle()) return nullptr;
    FTreeNodes->Layout();
    TVHITTESTINFO hit{};
    hit.pt = POINT{X, Y};
    FTreeNodes->Native(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    return hit.hItem ? FTreeNodes->GetNode(hit.hItem) : nullptr;
}

void TCustomTreeView::AlphaSort(bool Recurse) {
    FTreeNodes->SortChildren(&FTreeNodes->FRoot, [this](TTreeNode* a, TTreeNode* b) { return CompareNodes(a, b, 0); },
                             Recurse);
}

void TCustomTreeView::CustomSort(const TTVCompare& SortProc, int Data, bool Recurse) {
    if (!SortProc) {
        AlphaSort(Recurse);
        return;
    }
    FTreeNodes->SortChildren(&FTreeNodes->FRoot,
                             [&SortProc, Data](TTreeNode* a, TTreeNode* b) { return SortProc(a, b, Data); }, Recurse);
}

// One walk over all the top-level subtrees, inside one update bracket (TTreeNode::Expand).
void TCustomTreeView::FullExpand() { TTreeNode::ExpandWalk(FTreeNodes.get(), TopLevelNodes(), true); }

void TCustomTreeView::FullCollapse() { TTreeNode::ExpandWalk(FTreeNodes.get(), TopLevelNodes(), false); }

std::vector<TTreeNode*> TCustomTreeView::TopLevelNodes() const {
    std::vector<TTreeNode*> nodes;
    nodes.reserve(static_cast<std::size_t>(FTreeNodes->TopCount()));
    for (TTreeNode* n = FTreeNodes->GetFirstNode(); n; n = n->getNextSibling()) nodes.push_back(n);
    return nodes;
}

}  // namespace host
