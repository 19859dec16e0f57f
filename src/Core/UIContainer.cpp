// CContainerUI: child list, placement, lookup, painting and scrolling (see
// UIContainer.h).
#include "UICommon.h"

#include "UIAttributeValue.h"
#include "UIContainer.h"

#include "UIManager.h"
#include "UIRender.h"
#include "UIScrollBar.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace ProbeUI {

namespace {

bool Meets(const RECT& a, const RECT& b) {
    RECT tmp;
    return ::IntersectRect(&tmp, &a, &b) != FALSE;
}

// The child of the box (one of children) that holds the manager's focus or
// is above the control that does; none when the focus is elsewhere.
CControlUI* FocusHolder(const CControlUI* box, CManagerUI* manager, const CUIPtrArray& children) {
    CControlUI* holder = manager != nullptr ? manager->GetFocus() : nullptr;
    while (holder != nullptr && holder->GetParent() != box) holder = holder->GetParent();
    return holder != nullptr && children.Find(holder) >= 0 ? holder : nullptr;
}

// A focused control taken out hands the focus on as a hidden one does, from
// the place it left in the box (before: the child now before that place,
// none when it was the first). The handlers that run may delete the box
// (false) or the child (gone).
bool LetFocusGo(CControlUI* box, CManagerUI* manager, CControlUI* child, CControlUI* before,
                bool& gone) {
    CUILifeWatch self(box->GetLifeToken());
    CUIWatchedPtr<CControlUI> watched(child);
    manager->LoseFocusOut(child, box, before);
    gone = !watched;
    return !self.Dead();
}

}  // namespace

CContainerUI::CContainerUI()
    : m_inset{0, 0, 0, 0},
      m_childPadding(0),
      m_autoDestroy(true),
      m_delayedDestroy(true),
      m_mouseChildEnabled(true),
      m_scrollUpdating(false),
      m_verticalScrollBar(nullptr),
      m_horizontalScrollBar(nullptr) {}

CContainerUI::~CContainerUI() {
    // Owned children go at once: the container they would be re-laid in is
    // going away. The list is emptied first so a child's destructor that
    // calls back into this container finds no stale entries.
    m_delayedDestroy = false;
    if (m_autoDestroy) {
        CUIPtrArray children(m_items);
        m_items.Empty();
        for (int i = 0; i < children.GetSize(); ++i)
            delete static_cast<CControlUI*>(children.GetAt(i));
    }
    m_items.Empty();
    delete m_verticalScrollBar;
    m_verticalScrollBar = nullptr;
    delete m_horizontalScrollBar;
    m_horizontalScrollBar = nullptr;
}

const char* CContainerUI::GetClassName() const {
    return "ContainerUI";
}

void* CContainerUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "IContainer") == 0)
        return static_cast<IContainerUI*>(this);
    if (name != nullptr && strcmp(name, "Container") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

// ---------------------------------------------------------------- children

CControlUI* CContainerUI::GetItemAt(int index) const {
    return ChildAt(index);
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    return m_items.Find(control);
}

bool CContainerUI::SetItemIndex(CControlUI* control, int newIndex) {
    const int index = GetItemIndex(control);
    if (index < 0)
        return false;
    // Refused before the child leaves its place, so a bad index never loses it.
    if (newIndex < 0 || newIndex > m_items.GetSize() - 1)
        return false;
    RequestLayout();
    m_items.Remove(index);
    return m_items.InsertAt(newIndex, control);
}

int CContainerUI::GetCount() const {
    return m_items.GetSize();
}

bool CContainerUI::Add(CControlUI* control) {
    // This class's own insertion: an override of AddAt must not run twice
    // for a subclass whose Add builds on this one.
    return CContainerUI::AddAt(control, m_items.GetSize());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // Checked before binding: a refused control is left untouched. One that
    // waits for the clean-up would be deleted while this list holds it.
    if (control == nullptr || index < 0 || index > m_items.GetSize() ||
        CManagerUI::IsAwaitingCleanup(control))
        return false;
    if (m_manager != nullptr)
        m_manager->BindControls(control, this);
    // A control that comes from a hidden container shows here, and one put
    // into a hidden container hides; the layout that places it is asked
    // for either way (hidden, it waits until this container shows).
    if (!IsVisible() || !control->IsVisible())
        control->SetInternalVisible(IsVisible());
    RequestLayout();
    // Binding ran the child's Init, which may have changed the list.
    if (index > m_items.GetSize())
        index = m_items.GetSize();
    return m_items.InsertAt(index, control);
}

bool CContainerUI::Remove(CControlUI* control) {
    if (control == nullptr)
        return false;
    const int index = GetItemIndex(control);
    if (index < 0)
        return false;
    RequestLayout();
    const bool removed = m_items.Remove(index);
    bool gone = false;
    if (m_manager != nullptr && CManagerUI::IsInside(m_manager->GetFocus(), control) &&
        (!LetFocusGo(this, m_manager, control, index > 0 ? ChildAt(index - 1) : nullptr, gone) ||
         gone))
        return removed;
    if (m_autoDestroy)
        DisposeChild(control);
    else if (m_manager != nullptr)
        m_manager->TakeOut(control);
    return removed;
}

bool CContainerUI::RemoveAt(int index) {
    CControlUI* control = static_cast<IContainerUI*>(this)->GetItemAt(index);
    if (control == nullptr)
        return false;
    return CContainerUI::Remove(control);
}

void CContainerUI::RemoveAll() {
    CUIPtrArray children(m_items);
    m_items.Empty();
    if (CControlUI* holder = FocusHolder(this, m_manager, children)) {
        bool gone = false;
        if (!LetFocusGo(this, m_manager, holder, nullptr, gone))
            return;
        if (gone)
            children.Remove(children.Find(holder));
    }
    if (m_autoDestroy) {
        for (int i = 0; i < children.GetSize(); ++i)
            DisposeChild(static_cast<CControlUI*>(children.GetAt(i)));
    } else if (!TakeOutKept(children)) {
        return;
    }
    RequestLayout();
}

int CContainerUI::RemoveChildren(const std::vector<CControlUI*>& doomed) {
    std::unordered_set<CControlUI*> wanted(doomed.begin(), doomed.end());
    CUIPtrArray kept(m_items.GetSize());
    CControlUI* holder = FocusHolder(this, m_manager, m_items);
    CControlUI* beforeHolder = nullptr;
    bool holderGoes = false;
    int first = -1;
    for (int i = 0; i < m_items.GetSize(); ++i) {
        CControlUI* child = ChildAt(i);
        // Erased when found: what is left in the set was never a child.
        if (wanted.erase(child) != 0) {
            if (first < 0)
                first = i;
            if (child == holder) {
                holderGoes = true;
                if (!kept.IsEmpty())
                    beforeHolder = static_cast<CControlUI*>(kept.GetAt(kept.GetSize() - 1));
            }
            continue;
        }
        kept.Add(child);
    }
    if (first < 0)
        return -1;
    RequestLayout();
    m_items = kept;
    if (holderGoes) {
        bool gone = false;
        if (!LetFocusGo(this, m_manager, holder, beforeHolder, gone))
            return first;
        // Gone already: neither disposed of nor taken out below.
        if (gone)
            wanted.insert(holder);
    }
    if (m_autoDestroy) {
        // Only those taken out go back into the set, so each goes once.
        for (CControlUI* control : doomed) {
            if (wanted.insert(control).second)
                DisposeChild(control);
        }
    } else {
        CUIPtrArray takenOut;
        for (CControlUI* control : doomed) {
            if (wanted.insert(control).second)
                takenOut.Add(control);
        }
        TakeOutKept(takenOut);
    }
    return first;
}

bool CContainerUI::TakeOutKept(const CUIPtrArray& children) {
    if (m_manager == nullptr)
        return true;
    // Taking the focus away calls out, and a handler may delete this container.
    CUILifeWatch self(m_life);
    for (int i = 0; i < children.GetSize() && !self.Dead(); ++i)
        m_manager->TakeOut(static_cast<CControlUI*>(children.GetAt(i)));
    return !self.Dead();
}

void CContainerUI::DisposeChild(CControlUI* control) {
    if (m_delayedDestroy && m_manager != nullptr)
        m_manager->AddDelayedCleanup(control);
    else
        delete control;
}

// ------------------------------------------------------ settings and flags

RECT CContainerUI::GetInset() const {
    return m_inset;
}

void CContainerUI::SetInset(RECT inset) {
    m_inset = inset;
    RequestLayout();
}

int CContainerUI::GetChildPadding() const {
    return m_childPadding;
}

void CContainerUI::SetChildPadding(int padding) {
    m_childPadding = padding;
    RequestLayout();
}

bool CContainerUI::IsAutoDestroy() const {
    return m_autoDestroy;
}

void CContainerUI::SetAutoDestroy(bool on) {
    m_autoDestroy = on;
}

bool CContainerUI::IsDelayedDestroy() const {
    return m_delayedDestroy;
}

void CContainerUI::SetDelayedDestroy(bool on) {
    m_delayedDestroy = on;
}

bool CContainerUI::IsMouseChildEnabled() const {
    return m_mouseChildEnabled;
}

void CContainerUI::SetMouseChildEnabled(bool on) {
    m_mouseChildEnabled = on;
}

void CContainerUI::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    // Losing the focus runs "killfocus" handlers, here and in every child
    // hidden below: any of them may delete this container.
    CUILifeWatch self(m_life);
    CControlUI::SetVisible(visible);
    if (!self.Dead())
        PassVisibilityOn();
}

void CContainerUI::SetInternalVisible(bool visible) {
    CUILifeWatch self(m_life);
    CControlUI::SetInternalVisible(visible);
    if (!self.Dead())
        PassVisibilityOn();
}

void CContainerUI::PassVisibilityOn() {
    WalkChildren([this](CControlUI* child, int) {
        child->SetInternalVisible(IsVisible());
        return true;
    });
}

void CContainerUI::SetMouseEnabled(bool enabled) {
    if (m_verticalScrollBar != nullptr)
        m_verticalScrollBar->SetMouseEnabled(enabled);
    if (m_horizontalScrollBar != nullptr)
        m_horizontalScrollBar->SetMouseEnabled(enabled);
    CControlUI::SetMouseEnabled(enabled);
}

void CContainerUI::SetManager(CManagerUI* manager, CControlUI* parent, bool init) {
    // Binding runs the children's Init and its handlers.
    const bool alive = WalkChildren([this, manager, init](CControlUI* child, int) {
        child->SetManager(manager, this, init);
        return true;
    });
    if (!alive)
        return;
    if (m_verticalScrollBar != nullptr)
        m_verticalScrollBar->SetManager(manager, this, init);
    if (m_horizontalScrollBar != nullptr)
        m_horizontalScrollBar->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::SetAttribute(const char* name, const char* value) {
    if (name == nullptr || value == nullptr)
        return;
    if (strcmp(name, "inset") == 0) {
        SetInset(UIAttr::Rect(value));
    } else if (strcmp(name, "mousechild") == 0) {
        SetMouseChildEnabled(strcmp(value, "true") == 0);
    } else if (strcmp(name, "vscrollbar") == 0) {
        EnableScrollBar(strcmp(value, "true") == 0, m_horizontalScrollBar != nullptr);
    } else if (strcmp(name, "vscrollbarstyle") == 0) {
        EnableScrollBar(true, m_horizontalScrollBar != nullptr);
        if (m_verticalScrollBar != nullptr)
            m_verticalScrollBar->ApplyAttributeList(value);
    } else if (strcmp(name, "hscrollbar") == 0) {
        EnableScrollBar(m_verticalScrollBar != nullptr, strcmp(value, "true") == 0);
    } else if (strcmp(name, "hscrollbarstyle") == 0) {
        EnableScrollBar(m_verticalScrollBar != nullptr, true);
        if (m_horizontalScrollBar != nullptr)
            m_horizontalScrollBar->ApplyAttributeList(value);
    } else if (strcmp(name, "childpadding") == 0) {
        SetChildPadding(atoi(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

// ---------------------------------------------------------------- placement

bool CContainerUI::IsBarShown(const CScrollBarUI* bar) {
    return bar != nullptr && bar->IsVisible();
}

RECT CContainerUI::GetInsetRect() const {
    return RECT{m_itemRect.left + m_inset.left, m_itemRect.top + m_inset.top,
                m_itemRect.right - m_inset.right, m_itemRect.bottom - m_inset.bottom};
}

RECT CContainerUI::GetInnerRect() const {
    RECT rc = GetInsetRect();
    if (IsBarShown(m_verticalScrollBar))
        rc.right -= m_verticalScrollBar->GetFixedWidth();
    if (IsBarShown(m_horizontalScrollBar))
        rc.bottom -= m_horizontalScrollBar->GetFixedHeight();
    return rc;
}

std::vector<TUILayoutItem> CContainerUI::DescribeChildren() const {
    std::vector<TUILayoutItem> items(m_items.GetSize());
    for (int i = 0; i < m_items.GetSize(); ++i) {
        const CControlUI* child = ChildAt(i);
        TUILayoutItem& item = items[i];
        item.visible = child->IsVisible();
        // The layout passes a hidden child by: nothing more of it is read
        // (a folded tree keeps thousands of them).
        if (!item.visible)
            continue;
        item.isFloat = child->IsFloat();
        item.padding = child->GetPadding();
        item.fixedWidth = child->GetFixedWidth();
        item.fixedHeight = child->GetFixedHeight();
        item.minWidth = child->GetMinWidth();
        item.minHeight = child->GetMinHeight();
        item.maxWidth = child->GetMaxWidth();
        item.maxHeight = child->GetMaxHeight();
    }
    return items;
}

CControlUI* CContainerUI::ChildAt(int index) const {
    if (index < 0 || index >= m_items.GetSize())
        return nullptr;
    return static_cast<CControlUI*>(m_items.GetAt(index));
}

SIZE CContainerUI::CChildMeasure::Measure(int index, SIZE available) {
    CControlUI* child = m_owner->ChildAt(index);
    if (child == nullptr)
        return SIZE{0, 0};
    return child->MeasureSize(available);
}

bool CContainerUI::PlaceChildren(const std::vector<RECT>& rects) {
    // The skip. A child is passed by only when it would stand where it
    // stands and nothing inside it, at any depth, waits for a layout. It
    // is sound because every change that can move or resize something (a
    // child shown, hidden, added, removed or moved, a size wish, padding,
    // inset, a float position, a wanted size that follows text, a text
    // style or a font, a font of the manager (CManagerUI::FontsChanged),
    // a size set on a scroll bar, a scroll of a container that does not
    // show, whose children it could not move) asks for a layout through
    // RequestLayout or RequestParentPlacement, setter and skin attribute
    // alike, and that request marks the control and every ancestor up to the
    // root, hidden or not (m_layoutBelow). A mark goes only where what it
    // covers was laid out: SetPos of a control that shows, and the layout
    // pass's search where nothing that shows below it waits. A layout of a
    // control that does not show does not count as done, whoever runs it
    // (a sort, a handler's SetPos, a bar shown or hidden): its children
    // read hidden and take no room, so SetPos leaves the control marked,
    // and the layout that places it when it shows lays it out anew.
    // Hidden children are laid out by nobody, so they keep their marks,
    // and hand them up again when they show (HandMarkUpWhenShown).
    //
    // The rectangles line up with the list as it is now; the children's
    // OnSize handlers may change it, so each child takes the rectangle of
    // the place it had here (a change of the list asks for a new layout
    // anyway). The walk visits the children in this order, so the search
    // for each one's place goes on from the last one's.
    const CUIPtrArray laidOut(m_items);
    int place = 0;
    return WalkChildren([this, &rects, &laidOut, &place](CControlUI* child, int i) {
        while (place < laidOut.GetSize() && laidOut.GetAt(place) != child) ++place;
        if (place >= static_cast<int>(rects.size()))
            return false;
        if (!child->IsVisible())
            return true;
        if (child->IsFloat())
            PlaceFloatChild(i);
        else if (m_placingAll || !child->IsPlacedAt(rects[place]))
            child->SetPos(rects[place]);
        return true;
    });
}

void CContainerUI::SetPos(RECT rc) {
    // OnSize handlers may delete this control.
    CUILifeWatch self(m_life);
    CControlUI::SetPos(rc);
    if (self.Dead())
        return;
    if (m_items.GetSize() == 0)
        return;
    // Children lie on top of one another over the inner rectangle.
    std::vector<RECT> rects(m_items.GetSize(), GetInsetRect());
    PlaceChildren(rects);
}

void CContainerUI::PlaceFloatChild(int index) {
    CControlUI* child = ChildAt(index);
    if (child == nullptr || !child->IsVisible() || !child->IsFloat())
        return;
    TUIFloatPlacement fp;
    fp.fixedXY = child->GetFixedXY();
    fp.width = child->GetFixedWidth();
    fp.height = child->GetFixedHeight();
    const TUIRelativePos rel = child->GetRelativePos();
    fp.relative = child->IsRelativePos();
    fp.parentSize = rel.parentSize;
    fp.move = rel.move;
    fp.zoom = rel.zoom;
    const RECT rc = UIFloatChildRect(m_itemRect, fp);
    if (fp.relative) {
        child->SetRelativeParentSize(
            SIZE{m_itemRect.right - m_itemRect.left, m_itemRect.bottom - m_itemRect.top});
    }
    child->SetPos(rc);
}

// ------------------------------------------------------------------ lookup

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC proc, void* data, UINT flags) {
    // Nothing inside waits for a layout: the layout pass need not look.
    const bool pendingOnly = (flags & FindLayoutPending) != 0;
    if (pendingOnly && !m_layoutBelow)
        return nullptr;
    if ((flags & FindVisible) != 0 && !IsVisible())
        return nullptr;
    if ((flags & FindEnabled) != 0 && !IsEnabled())
        return nullptr;
    const bool hitTest = (flags & FindHitTest) != 0;
    if (hitTest) {
        if (data == nullptr || !::PtInRect(&m_itemRect, *static_cast<const POINT*>(data)))
            return nullptr;
        if (!m_mouseChildEnabled) {
            CControlUI* found = nullptr;
            if (m_verticalScrollBar != nullptr)
                found = m_verticalScrollBar->FindControl(proc, data, flags);
            if (found == nullptr && m_horizontalScrollBar != nullptr)
                found = m_horizontalScrollBar->FindControl(proc, data, flags);
            if (found != nullptr)
                return found;
            return CControlUI::FindControl(proc, data, flags);
        }
    }

    CControlUI* found = nullptr;
    if (m_verticalScrollBar != nullptr)
        found = m_verticalScrollBar->FindControl(proc, data, flags);
    if (found == nullptr && m_horizontalScrollBar != nullptr)
        found = m_horizontalScrollBar->FindControl(proc, data, flags);
    if (found != nullptr)
        return found;

    // The mark is this container's and its children's: offering itself
    // alone must not clear it.
    const UINT selfFlags = flags & ~static_cast<UINT>(FindLayoutPending);
    const bool meFirst = (flags & FindMeFirst) != 0;
    if (meFirst) {
        found = CControlUI::FindControl(proc, data, selfFlags);
        if (found != nullptr)
            return found;
    }

    const RECT inner = GetInnerRect();
    const bool topFirst = (flags & FindTopFirst) != 0;
    CControlUI* accepted = nullptr;
    const bool alive = WalkChildren(
        [&](CControlUI* child, int) {
            found = child->FindControl(proc, data, flags);
            if (found != nullptr && (!hitTest || found->IsFloat() ||
                                     ::PtInRect(&inner, *static_cast<const POINT*>(data))))
                accepted = found;
            return accepted == nullptr;
        },
        topFirst);
    // A callback that deleted this container took the children with it.
    if (!alive)
        return nullptr;
    if (accepted != nullptr)
        return accepted;
    if (!meFirst)
        found = CControlUI::FindControl(proc, data, selfFlags);
    else
        found = nullptr;
    // Looked everywhere that shows and found nothing waiting.
    if (found == nullptr && pendingOnly)
        m_layoutBelow = false;
    return found;
}

int CContainerUI::FindSelectableItem(int index, bool forward) const {
    const int count = m_items.GetSize();
    if (count == 0)
        return -1;
    if (index < 0)
        index = 0;
    if (index > count - 1)
        index = count - 1;
    const int step = forward ? 1 : -1;
    for (int i = index; i >= 0 && i < count; i += step) {
        CControlUI* child = ChildAt(i);
        if (child->GetInterface("ListItem") != nullptr && child->IsVisible() && child->IsEnabled())
            return i;
    }
    return forward ? -1 : FindSelectableItem(0, true);
}

CControlUI* CContainerUI::FindDescendant(const char* name) {
    if (m_manager == nullptr || name == nullptr)
        return nullptr;
    return m_manager->FindChildByName(this, name);
}

bool CContainerUI::SetDescendantText(const char* name, const char* text) {
    CControlUI* control = FindDescendant(name);
    if (control == nullptr)
        return false;
    control->SetText(text);
    return true;
}

CUIString CContainerUI::GetDescendantText(const char* name) {
    CControlUI* control = FindDescendant(name);
    return control != nullptr ? control->GetText() : CUIString();
}

bool CContainerUI::SetDescendantFixedHeight(const char* name, int cy) {
    CControlUI* control = FindDescendant(name);
    if (control == nullptr)
        return false;
    control->SetFixedHeight(cy);
    return true;
}

int CContainerUI::GetDescendantFixedHeight(const char* name) {
    CControlUI* control = FindDescendant(name);
    return control != nullptr ? control->GetFixedHeight() : -1;
}

bool CContainerUI::SetDescendantFixedWidth(const char* name, int cx) {
    CControlUI* control = FindDescendant(name);
    if (control == nullptr)
        return false;
    control->SetFixedWidth(cx);
    return true;
}

int CContainerUI::GetDescendantFixedWidth(const char* name) {
    CControlUI* control = FindDescendant(name);
    return control != nullptr ? control->GetFixedWidth() : -1;
}

bool CContainerUI::SetDescendantUserData(const char* name, const char* text) {
    CControlUI* control = FindDescendant(name);
    if (control == nullptr)
        return false;
    control->SetUserData(text);
    return true;
}

CUIString CContainerUI::GetDescendantUserData(const char* name) {
    CControlUI* control = FindDescendant(name);
    return control != nullptr ? CUIString(control->GetUserData()) : CUIString();
}

// ------------------------------------------------------------------ events

void CContainerUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent(event, m_parent))
        return;
    if (event.kind == EventSetFocus) {
        m_focused = true;
        return;
    }
    if (event.kind == EventKillFocus) {
        m_focused = false;
        return;
    }
    const bool vertical = m_verticalScrollBar != nullptr && m_verticalScrollBar->IsVisible() &&
                          m_verticalScrollBar->IsEnabled();
    const bool horizontal = !vertical && m_horizontalScrollBar != nullptr &&
                            m_horizontalScrollBar->IsVisible() &&
                            m_horizontalScrollBar->IsEnabled();
    if (vertical || horizontal) {
        // Keys, then the two wheel directions (0 away from the user, 1 toward).
        typedef void (CContainerUI::*ScrollStep)();
        static const struct {
            int kind;
            unsigned code;
            ScrollStep vertical;
            ScrollStep horizontal;
        } kSteps[] = {
            {EventKeyDown, VK_PRIOR, &CContainerUI::ScrollPageUp, &CContainerUI::ScrollPageLeft},
            {EventKeyDown, VK_NEXT, &CContainerUI::ScrollPageDown, &CContainerUI::ScrollPageRight},
            {EventKeyDown, VK_HOME, &CContainerUI::ScrollToTop, &CContainerUI::ScrollToLeft},
            {EventKeyDown, VK_END, &CContainerUI::ScrollToBottom, &CContainerUI::ScrollToRight},
            {EventKeyDown, VK_UP, &CContainerUI::ScrollLineUp, &CContainerUI::ScrollLineLeft},
            {EventKeyDown, VK_DOWN, &CContainerUI::ScrollLineDown, &CContainerUI::ScrollLineRight},
            {EventScrollWheel, 0, &CContainerUI::ScrollLineUp, &CContainerUI::ScrollLineLeft},
            {EventScrollWheel, 1, &CContainerUI::ScrollLineDown, &CContainerUI::ScrollLineRight},
        };
        const unsigned code = event.kind == EventKeyDown
                                  ? static_cast<unsigned char>(event.key)
                                  : static_cast<unsigned>(LOWORD(event.wParam));
        for (const auto& step : kSteps) {
            if (step.kind == event.kind && step.code == code) {
                // Through the virtual table: a list forwards these to its body.
                (this->*(vertical ? step.vertical : step.horizontal))();
                return;
            }
        }
    }
    CControlUI::HandleEvent(event);
}

// ---------------------------------------------------------------- scrolling

SIZE CContainerUI::GetScrollPos() const {
    SIZE pos = {0, 0};
    if (IsBarShown(m_verticalScrollBar))
        pos.cy = m_verticalScrollBar->GetScrollPos();
    if (IsBarShown(m_horizontalScrollBar))
        pos.cx = m_horizontalScrollBar->GetScrollPos();
    return pos;
}

SIZE CContainerUI::GetScrollRange() const {
    SIZE range = {0, 0};
    if (IsBarShown(m_verticalScrollBar))
        range.cy = m_verticalScrollBar->GetScrollRange();
    if (IsBarShown(m_horizontalScrollBar))
        range.cx = m_horizontalScrollBar->GetScrollRange();
    return range;
}

void CContainerUI::SetScrollPos(SIZE pos) {
    int dx = 0;
    int dy = 0;
    if (IsBarShown(m_verticalScrollBar)) {
        const int old = m_verticalScrollBar->GetScrollPos();
        m_verticalScrollBar->SetScrollPos(pos.cy);
        dy = m_verticalScrollBar->GetScrollPos() - old;
    }
    if (IsBarShown(m_horizontalScrollBar)) {
        const int old = m_horizontalScrollBar->GetScrollPos();
        m_horizontalScrollBar->SetScrollPos(pos.cx);
        dx = m_horizontalScrollBar->GetScrollPos() - old;
    }
    if (dx == 0 && dy == 0)
        return;
    // Hidden, the children show nowhere and are not moved: the layout that
    // places this container when it shows again lays them out at the new
    // position (the rule at PlaceChildren).
    if (!IsVisible()) {
        RequestLayout();
        return;
    }
    const bool alive = WalkChildren([dx, dy](CControlUI* child, int) {
        if (child->IsVisible() && !child->IsFloat()) {
            RECT rc = child->GetPos();
            ::OffsetRect(&rc, -dx, -dy);
            child->SetPos(rc);
        }
        return true;
    });
    if (alive)
        Invalidate();
}

int CContainerUI::ScrollLineStep() {
    if (m_manager == nullptr)
        return 8;
    const TUIFont* font = m_manager->GetDefaultFontRecord();
    return (font != nullptr ? font->metrics.tmHeight : 0) + 8;
}

int CContainerUI::ScrollPageHeight() const {
    int page = m_itemRect.bottom - m_itemRect.top - m_inset.top - m_inset.bottom;
    if (IsBarShown(m_horizontalScrollBar))
        page -= m_horizontalScrollBar->GetFixedHeight();
    return page;
}

int CContainerUI::ScrollPageWidth() const {
    int page = m_itemRect.right - m_itemRect.left - m_inset.left - m_inset.right;
    if (IsBarShown(m_verticalScrollBar))
        page -= m_verticalScrollBar->GetFixedWidth();
    return page;
}

void CContainerUI::ScrollBy(int dx, int dy) {
    SIZE pos = GetScrollPos();
    pos.cx += dx;
    pos.cy += dy;
    SetScrollPos(pos);
}

void CContainerUI::ScrollLineUp() {
    ScrollBy(0, -ScrollLineStep());
}

void CContainerUI::ScrollLineDown() {
    ScrollBy(0, ScrollLineStep());
}

void CContainerUI::ScrollPageUp() {
    ScrollBy(0, -ScrollPageHeight());
}

void CContainerUI::ScrollPageDown() {
    ScrollBy(0, ScrollPageHeight());
}

void CContainerUI::ScrollToTop() {
    SIZE pos = GetScrollPos();
    pos.cy = 0;
    SetScrollPos(pos);
}

void CContainerUI::ScrollToBottom() {
    SIZE pos = GetScrollPos();
    pos.cy = GetScrollRange().cy;
    SetScrollPos(pos);
}

void CContainerUI::ScrollLineLeft() {
    ScrollBy(-8, 0);
}

void CContainerUI::ScrollLineRight() {
    ScrollBy(8, 0);
}

void CContainerUI::ScrollPageLeft() {
    ScrollBy(-ScrollPageWidth(), 0);
}

void CContainerUI::ScrollPageRight() {
    ScrollBy(ScrollPageWidth(), 0);
}

void CContainerUI::ScrollToLeft() {
    SIZE pos = GetScrollPos();
    pos.cx = 0;
    SetScrollPos(pos);
}

void CContainerUI::ScrollToRight() {
    SIZE pos = GetScrollPos();
    pos.cx = GetScrollRange().cx;
    SetScrollPos(pos);
}

namespace {

// How far a view from viewLo to viewHi moves to show lo..hi.
int ShowingShift(int lo, int hi, int viewLo, int viewHi) {
    if (lo < viewLo || hi - lo > viewHi - viewLo)
        return lo - viewLo;
    if (hi > viewHi)
        return hi - viewHi;
    return 0;
}

}  // namespace

RECT CContainerUI::ScrollToShow(const RECT& rc) {
    CUILifeWatch self(m_life);
    RECT moved = rc;
    // Only the bars this container owns: a list's bars belong to its body,
    // which is asked as the container it is.
    const bool vertical = IsBarShown(m_verticalScrollBar);
    const bool horizontal = IsBarShown(m_horizontalScrollBar);
    if (vertical || horizontal) {
        const RECT view = GetInnerRect();
        const SIZE before = GetScrollPos();
        SIZE pos = before;
        if (vertical)
            pos.cy += ShowingShift(rc.top, rc.bottom, view.top, view.bottom);
        if (horizontal)
            pos.cx += ShowingShift(rc.left, rc.right, view.left, view.right);
        // Moving the children runs their OnSize handlers.
        SetScrollPos(pos);
        if (self.Dead())
            return rc;
        const SIZE after = GetScrollPos();
        ::OffsetRect(&moved, before.cx - after.cx, before.cy - after.cy);
    }
    const RECT view = GetInnerRect();
    RECT shown;
    return ::IntersectRect(&shown, &moved, &view) ? shown : moved;
}

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal) {
    if (vertical && m_verticalScrollBar == nullptr) {
        CScrollBarUI* bar = new CScrollBarUI;
        bar->SetOwner(this);
        // Its parent from the start, as SetManager makes it later: a size
        // set on the bar asks this container for the layout that places it.
        bar->SetManager(m_manager, this, false);
        m_verticalScrollBar = bar;
        if (m_manager != nullptr) {
            const char* list = m_manager->GetDefaultAttributeList("VScrollBar");
            if (list != nullptr)
                bar->ApplyAttributeList(list);
        }
    } else if (!vertical && m_verticalScrollBar != nullptr) {
        delete m_verticalScrollBar;
        m_verticalScrollBar = nullptr;
    }
    if (horizontal && m_horizontalScrollBar == nullptr) {
        CScrollBarUI* bar = new CScrollBarUI;
        bar->SetHorizontal(true);
        bar->SetOwner(this);
        bar->SetManager(m_manager, this, false);
        m_horizontalScrollBar = bar;
        if (m_manager != nullptr) {
            const char* list = m_manager->GetDefaultAttributeList("HScrollBar");
            if (list != nullptr)
                bar->ApplyAttributeList(list);
        }
    } else if (!horizontal && m_horizontalScrollBar != nullptr) {
        delete m_horizontalScrollBar;
        m_horizontalScrollBar = nullptr;
    }
    RequestLayout();
}

CScrollBarUI* CContainerUI::GetVerticalScrollBar() const {
    return m_verticalScrollBar;
}

CScrollBarUI* CContainerUI::GetHorizontalScrollBar() const {
    return m_horizontalScrollBar;
}

void CContainerUI::UpdateScrollBars(RECT rc, int cxRequired, int cyRequired) {
    // The horizontal bar first: showing or hiding it changes the height the
    // vertical one compares with, and a bar that re-runs the layout leaves
    // the rest to that nested pass.
    if (m_horizontalScrollBar != nullptr) {
        const RECT place = {rc.left, rc.bottom, rc.right,
                            rc.bottom + m_horizontalScrollBar->GetFixedHeight()};
        if (UpdateScrollBar(m_horizontalScrollBar, cxRequired - (rc.right - rc.left), place))
            return;
    }
    if (m_verticalScrollBar != nullptr) {
        const RECT place = {rc.right, rc.top, rc.right + m_verticalScrollBar->GetFixedWidth(),
                            rc.bottom};
        UpdateScrollBar(m_verticalScrollBar, cyRequired - (rc.bottom - rc.top), place);
    }
}

bool CContainerUI::UpdateScrollBar(CScrollBarUI* bar, int overflow, const RECT& place) {
    if (overflow > 0 && !bar->IsVisible()) {
        bar->SetVisible(true);
        bar->SetScrollRange(overflow);
        bar->SetScrollPos(0);
        // Lay out again, now leaving room for the bar; the nested pass must
        // not hide it again (no show and hide see-saw).
        const bool was = m_scrollUpdating;
        m_scrollUpdating = true;
        LayOutAgain();
        m_scrollUpdating = was;
        return true;
    }
    if (!bar->IsVisible())
        return false;
    if (overflow <= 0 && !m_scrollUpdating) {
        bar->SetVisible(false);
        bar->SetScrollPos(0);
        bar->SetScrollRange(0);
        LayOutAgain();
        return true;
    }
    bar->SetPos(place);
    if (bar->GetScrollRange() == overflow)
        return false;
    const int oldPos = bar->GetScrollPos();
    bar->SetScrollRange(abs(overflow));
    if (bar->GetScrollRange() == 0) {
        bar->SetVisible(false);
        bar->SetScrollPos(0);
    }
    // A clamped position moves the children; a new horizontal range changes
    // the width the layouts give them: either way they are laid out again.
    if (oldPos <= bar->GetScrollPos() && bar != m_horizontalScrollBar)
        return false;
    LayOutAgain();
    return true;
}

void CContainerUI::LayOutAgain() {
    // The pass again as the one that ran: one that passed by the children
    // keeping their places (a row that came or went) still may.
    if (m_placingAll)
        m_placementStale = true;
    else
        m_layoutRequested = true;
    SetPos(m_itemRect);
}

// ---------------------------------------------------------------- painting

bool CContainerUI::GetChildClip(const CControlUI* child, RECT& clip) const {
    if (m_items.Find(const_cast<CControlUI*>(child)) < 0)
        return false;
    clip = child->IsFloat() ? m_itemRect : GetInnerRect();
    return true;
}

void CContainerUI::Paint(HDC hdc, const RECT& rcPaint) {
    RECT area;
    if (!::IntersectRect(&area, &rcPaint, &m_itemRect))
        return;
    CUIClip clip;
    CUIClip::CreateClip(hdc, area, clip);
    CControlUI::Paint(hdc, rcPaint);

    if (m_items.GetSize() > 0) {
        const RECT inner = GetInnerRect();
        RECT childArea;
        if (!::IntersectRect(&childArea, &rcPaint, &inner)) {
            // Only float children can show over the inset and the bars.
            for (int i = 0; i < m_items.GetSize(); ++i) {
                CControlUI* child = ChildAt(i);
                if (child->IsVisible() && child->IsFloat() && Meets(child->GetPos(), rcPaint) &&
                    Meets(child->GetPos(), m_itemRect))
                    child->Paint(hdc, rcPaint);
            }
        } else {
            CUIClip childClip;
            CUIClip::CreateClip(hdc, childArea, childClip);
            for (int i = 0; i < m_items.GetSize(); ++i) {
                CControlUI* child = ChildAt(i);
                if (!child->IsVisible() || !Meets(child->GetPos(), rcPaint))
                    continue;
                if (child->IsFloat()) {
                    if (!Meets(child->GetPos(), m_itemRect))
                        continue;
                    CUIClip::SuspendClip(hdc, childClip);
                    child->Paint(hdc, rcPaint);
                    CUIClip::ResumeClip(hdc, childClip);
                } else if (Meets(child->GetPos(), inner)) {
                    child->Paint(hdc, rcPaint);
                }
            }
        }
    }

    if (IsBarShown(m_verticalScrollBar) && Meets(m_verticalScrollBar->GetPos(), rcPaint))
        m_verticalScrollBar->Paint(hdc, rcPaint);
    if (IsBarShown(m_horizontalScrollBar) && Meets(m_horizontalScrollBar->GetPos(), rcPaint))
        m_horizontalScrollBar->Paint(hdc, rcPaint);
}

}  // namespace ProbeUI
