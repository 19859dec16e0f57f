// CBoxLayoutUI, CVerticalLayoutUI, CHorizontalLayoutUI (see UIBoxLayout.h).
// The stacking itself is UIBoxLayout of the layout arithmetic; the separator
// steps are UISeparatorRect and UISeparatorDrag.
#include "UICommon.h"

#include "UIBoxLayout.h"

#include "UILayoutMath.h"
#include "UIManager.h"
#include "UIRender.h"
#include "UIScrollBar.h"

#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

// The ghost band: black at alpha 0xAA.
const DWORD kGhostBandColor = 0xAA000000;

}  // namespace

// The orientation is fixed for the control's life. A separator size of 0 means no band exists, so
// presses and cursor events pass to the container until "sepheight" or "sepwidth" is set. Ghost
// mode is the default.
CBoxLayoutUI::CBoxLayoutUI(bool vertical)
    : m_vertical(vertical),
      m_sepSize(0),
      m_buttonState(0),
      m_lastMousePos{0, 0},
      m_newPos{0, 0, 0, 0},
      m_immMode(false) {}

// Only a ghost-mode drag registers this control for post-paint, so a live-mode drag needs no
// removal here.
CBoxLayoutUI::~CBoxLayoutUI() {
    // Deleted during a ghost drag: the manager must not paint it afterwards.
    if (IsDragging() && !m_immMode && m_manager != nullptr)
        m_manager->RemovePostPaintControl(this);
}

UINT CBoxLayoutUI::GetControlFlags() const {
    // Any nonzero separator size counts, so a negative size (band on the top or left edge) asks
    // for cursor events too.
    return IsEnabled() && m_sepSize != 0 ? static_cast<UINT>(UIFlagSetCursor) : 0u;
}

void CBoxLayoutUI::SetSepImmMode(bool immediately) {
    // Leaving ghost mode during a drag unregisters the post-paint band. Entering ghost mode during
    // a drag registers nothing, so no ghost band is drawn until the next press.
    if (m_immMode == immediately)
        return;
    if (IsDragging() && !m_immMode && m_manager != nullptr)
        m_manager->RemovePostPaintControl(this);
    m_immMode = immediately;
}

bool CBoxLayoutUI::IsSepImmMode() const {
    return m_immMode;
}

RECT CBoxLayoutUI::GetSeparatorRect(bool dragged) const {
    // Asking for the dragged band when no drag is in progress falls back to the item rectangle, so
    // callers need not check IsDragging first.
    const RECT& rc = dragged && IsDragging() ? m_newPos : m_itemRect;
    return UISeparatorRect(rc, m_sepSize, m_vertical);
}

void CBoxLayoutUI::SetAttribute(const char* name, const char* value) {
    // A null name or value goes to the container unread. Any "sepimm" value other than the exact
    // text "true" turns live mode off.
    if (name != nullptr && value != nullptr && strcmp(name, "sepimm") == 0)
        SetSepImmMode(strcmp(value, "true") == 0);
    else
        CContainerUI::SetAttribute(name, value);
}

void CBoxLayoutUI::SetPos(RECT rc) {
    // OnSize handlers may delete this control.
    CUILifeWatch self(m_life);
    CControlUI::SetPos(rc);
    if (self.Dead())
        return;
    const RECT work = GetInnerRect();
    // With no children the bars get zero ranges. The vertical layout measures against the inner
    // rectangle and the horizontal one against the inset rectangle.
    if (m_items.GetSize() == 0) {
        UpdateScrollBars(m_vertical ? work : GetInsetRect(), 0, 0);
        return;
    }
    const bool vbar = IsBarShown(m_verticalScrollBar);
    const bool hbar = IsBarShown(m_horizontalScrollBar);
    TUIBoxLayoutInput in;
    in.vertical = m_vertical;
    in.work = work;
    // The horizontal bar's range widens the room to the whole scrollable width. For example, a
    // work width of 300 with a range of 200 gives the children 500.
    in.available = SIZE{work.right - work.left, work.bottom - work.top};
    if (hbar)
        in.available.cx += m_horizontalScrollBar->GetScrollRange();
    // Scrolling moves the origin back by the bar position. For example, work.left 10 with scroll
    // position 50 gives an origin of -40.
    in.origin.x = work.left - (hbar ? m_horizontalScrollBar->GetScrollPos() : 0);
    // The horizontal layout does not follow the vertical bar.
    in.origin.y = work.top - (m_vertical && vbar ? m_verticalScrollBar->GetScrollPos() : 0);
    in.childPadding = m_childPadding;

    CChildMeasure measure(this);
    const TUIBoxLayoutResult result = UIBoxLayout(in, DescribeChildren(), &measure);
    // When placing the children fails, the scroll bars are left as they were.
    if (!PlaceChildren(result.rects))
        return;
    // The horizontal bar ranges over what the children need at the least:
    // the stretched ones took the width the bar itself added, which would
    // otherwise keep it open for ever.
    if (m_vertical)
        UpdateScrollBars(work, result.across, result.needed);
    else
        UpdateScrollBars(work, result.least, 0);
}

void CBoxLayoutUI::HandleEvent(TUIEvent& event) {
    // Without a separator this layout adds nothing to event handling.
    if (m_sepSize == 0) {
        CContainerUI::HandleEvent(event);
        return;
    }
    const POINT pt = event.mousePos;
    switch (event.kind) {
        case EventButtonDown: {
            const RECT band = GetSeparatorRect(false);
            // The press must land on the band at the current item rectangle. A miss falls through
            // to the container.
            if (!IsEnabledInTree() || !::PtInRect(&band, pt))
                break;
            m_buttonState |= UIStateCaptured;
            m_lastMousePos = pt;
            // The drag starts from the current rectangle, so each move adjusts the size the layout
            // has now.
            m_newPos = m_itemRect;
            if (!m_immMode && m_manager != nullptr)
                m_manager->AddPostPaintControl(this);
            return;
        }
        case EventButtonUp:
            if (!IsDragging())
                break;
            m_buttonState &= ~UIStateCaptured;
            // Release commits the dragged rectangle. The parent's layout then picks up the fixed
            // length DragTo stored.
            m_itemRect = m_newPos;
            if (!m_immMode && m_manager != nullptr)
                m_manager->RemovePostPaintControl(this);
            RequestParentLayout();
            return;
        case EventMouseMove:
            if (!IsDragging())
                break;
            DragTo(pt);
            return;
        case EventSetCursor: {
            const RECT band = GetSeparatorRect(false);
            if (!IsEnabledInTree() || !::PtInRect(&band, pt))
                break;
            ::SetCursor(::LoadCursorA(nullptr, m_vertical ? IDC_SIZENS : IDC_SIZEWE));
            return;
        }
        default:
            break;
    }
    CContainerUI::HandleEvent(event);
}

void CBoxLayoutUI::DragTo(POINT pt) {
    // Only the coordinate along the stack matters. The previous pointer position is replaced
    // before the check, so a rejected move still becomes the reference for the next one.
    const int pointer = m_vertical ? pt.y : pt.x;
    const int last = m_vertical ? m_lastMousePos.y : m_lastMousePos.x;
    m_lastMousePos = pt;
    RECT next;
    // The drag is kept within the layout's own minimum and maximum length along the stack. A false
    // answer leaves the rectangle and the stored length unchanged.
    if (!UISeparatorDrag(m_newPos, m_sepSize, m_vertical, pointer, last,
                         m_vertical ? GetMinHeight() : GetMinWidth(),
                         m_vertical ? GetMaxHeight() : GetMaxWidth(), next))
        return;
    // The old band is taken before m_newPos changes, so the invalidation also clears where the
    // ghost was drawn.
    const RECT oldBand = GetSeparatorRect(true);
    m_newPos = next;
    // The wish is stored without a layout request: in ghost mode the layout
    // keeps its size until the release.
    if (m_vertical)
        m_fixedHeight = next.bottom - next.top;
    else
        m_fixedWidth = next.right - next.left;
    if (m_immMode) {
        m_itemRect = m_newPos;
        RequestParentLayout();
        return;
    }
    if (m_manager != nullptr) {
        // The dirty area joins the previous ghost band, the new ghost band and the resting band,
        // so a partial repaint leaves no stale band behind.
        CUIRect dirty(oldBand);
        dirty.Join(GetSeparatorRect(true));
        dirty.Join(GetSeparatorRect(false));
        m_manager->Invalidate(dirty);
    }
}

void CBoxLayoutUI::PaintOverlay(HDC hdc, const RECT& rcPaint) {
    (void)rcPaint;
    // Live mode resizes the layout itself, so only ghost mode draws a band. It draws over the
    // whole band rather than clipping to rcPaint.
    if (IsDragging() && !m_immMode)
        CUIRender::DrawColor(hdc, GetSeparatorRect(true), kGhostBandColor);
}

// ------------------------------------------------------------------ vertical

CVerticalLayoutUI::CVerticalLayoutUI() : CBoxLayoutUI(true) {}

CVerticalLayoutUI::~CVerticalLayoutUI() {}

const char* CVerticalLayoutUI::GetClassName() const {
    return "VerticalLayoutUI";
}

// A "VerticalLayout" query answers this object. Every other name goes straight to CContainerUI.
void* CVerticalLayoutUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "VerticalLayout") == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetAttribute(const char* name, const char* value) {
    // A non-numeric "sepheight" reads as 0 through atoi, which removes the separator.
    if (name != nullptr && value != nullptr && strcmp(name, "sepheight") == 0)
        SetSepHeight(atoi(value));
    else
        CBoxLayoutUI::SetAttribute(name, value);
}

void CVerticalLayoutUI::SetSepHeight(int height) {
    m_sepSize = height;
}

int CVerticalLayoutUI::GetSepHeight() const {
    return m_sepSize;
}

// ---------------------------------------------------------------- horizontal

CHorizontalLayoutUI::CHorizontalLayoutUI() : CBoxLayoutUI(false) {}

CHorizontalLayoutUI::~CHorizontalLayoutUI() {}

const char* CHorizontalLayoutUI::GetClassName() const {
    return "HorizontalLayoutUI";
}

void* CHorizontalLayoutUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "HorizontalLayout") == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetAttribute(const char* name, const char* value) {
    // As with "sepheight", atoi makes non-numeric text 0, and a negative width places the band on
    // the left edge.
    if (name != nullptr && value != nullptr && strcmp(name, "sepwidth") == 0)
        SetSepWidth(atoi(value));
    else
        CBoxLayoutUI::SetAttribute(name, value);
}

void CHorizontalLayoutUI::SetSepWidth(int width) {
    m_sepSize = width;
}

int CHorizontalLayoutUI::GetSepWidth() const {
    return m_sepSize;
}

}  // namespace ProbeUI
