// CScrollBarUI (see UIScrollBar.h). Buttons and thumb are placed by the layout
// arithmetic (UIScrollBarLayout); this file keeps their states and turns
// presses, drags and timer ticks into scroll steps.
#include "UICommon.h"

#include "UIScrollBar.h"

#include "UIContainer.h"
#include "UILayoutMath.h"
#include "UIManager.h"
#include "UIRect.h"
#include "UIRender.h"

#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

// A held button or track press repeats from this tick on.
const int kRepeatAfterTicks = 6;
// Timer period in milliseconds; with kRepeatAfterTicks at 6, line and track repeats start about 6
// × 50 = 300 ms after the press.
const UINT kRepeatElapse = 50;
// The frame drawn for a button or thumb without images.
const DWORD kPlainFrameColor = 0xFF85E4FF;

// Attribute names of the image table, by piece and by state.
const char* const kPartNames[] = {"button1", "button2", "thumb", "rail", "bk"};
// SetAttribute casts the index into each table to Part and ImageState, so the order of these names
// decides which image slot an attribute fills.
const char* const kStateNames[] = {"normal", "hot", "pushed", "disabled"};

}  // namespace

CScrollBarUI::CScrollBarUI()
    : m_horizontal(false),
      m_range(100),
      m_scrollPos(0),
      m_lineSize(8),
      m_owner(nullptr),
      m_lastMousePos{0, 0},
      m_lastScrollPos(0),
      m_lastScrollOffset(0),
      m_scrollRepeatDelay(0),
      m_showButton1(true),
      m_button1Rect{0, 0, 0, 0},
      m_button1State(0),
      m_showButton2(true),
      m_button2Rect{0, 0, 0, 0},
      m_button2State(0),
      m_thumbRect{0, 0, 0, 0},
      m_thumbState(0),
      m_thumbTravel(0) {
    // Width 16 is the thickness of the default vertical bar, read back by Thickness().
    m_fixedWidth = 16;
}

CScrollBarUI::~CScrollBarUI() {}

const char* CScrollBarUI::GetClassName() const {
    return "ScrollBarUI";
}

void* CScrollBarUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "ScrollBar") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

CContainerUI* CScrollBarUI::GetOwner() const {
    return m_owner;
}

void CScrollBarUI::SetOwner(CContainerUI* owner) {
    m_owner = owner;
}

bool CScrollBarUI::IsHorizontal() const {
    return m_horizontal;
}

void CScrollBarUI::SetHorizontal(bool horizontal) {
    if (m_horizontal == horizontal)
        return;
    m_horizontal = horizontal;
    // The 16-pixel thickness moves to the new axis unless a size is already fixed there: a default
    // vertical bar (width 16, height 0) becomes width 0, height 16.
    if (m_horizontal) {
        if (m_fixedHeight == 0) {
            m_fixedWidth = 0;
            m_fixedHeight = 16;
        }
    } else if (m_fixedWidth == 0) {
        m_fixedWidth = 16;
        m_fixedHeight = 0;
    }
    // An owned bar asks its owner to lay out again; a free bar asks its parent.
    if (m_owner != nullptr)
        m_owner->RequestLayout();
    else
        RequestParentLayout();
}

int CScrollBarUI::GetScrollRange() const {
    return m_range;
}

void CScrollBarUI::SetScrollRange(int range) {
    if (m_range == range)
        return;
    // A negative range becomes 0, and the position is pulled down into the new range before SetPos
    // rebuilds the parts.
    m_range = range < 0 ? 0 : range;
    if (m_scrollPos > m_range)
        m_scrollPos = m_range;
    // Passing the current m_itemRect keeps the bar's box and only recomputes buttons, thumb and
    // travel.
    SetPos(m_itemRect);
}

int CScrollBarUI::GetScrollPos() const {
    return m_scrollPos;
}

void CScrollBarUI::SetScrollPos(int pos) {
    if (m_scrollPos == pos)
        return;
    // Clamped to [0, range]: with range 100, 130 becomes 100 and -5 becomes 0.
    m_scrollPos = pos < 0 ? 0 : (pos > m_range ? m_range : pos);
    SetPos(m_itemRect);
}

int CScrollBarUI::GetLineSize() const {
    return m_lineSize;
}

void CScrollBarUI::SetLineSize(int size) {
    // No layout is needed; the step is read only when an unowned bar scrolls by a line.
    m_lineSize = size;
}

bool CScrollBarUI::GetShowButton1() const {
    return m_showButton1;
}

void CScrollBarUI::SetShowButton1(bool show) {
    m_showButton1 = show;
    SetPos(m_itemRect);
}

bool CScrollBarUI::GetShowButton2() const {
    return m_showButton2;
}

void CScrollBarUI::SetShowButton2(bool show) {
    m_showButton2 = show;
    SetPos(m_itemRect);
}

// Only the two flags change; no layout or repaint is requested here.
void CScrollBarUI::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    m_focused = false;
}

// Zero drops the hot, pushed and captured bits of all three pieces together.
void CScrollBarUI::ResetWhenDisabled() {
    m_button1State = 0;
    m_button2State = 0;
    m_thumbState = 0;
    // A press in progress would otherwise go on repeating as a track press
    // until the button is released.
    if (m_manager != nullptr)
        m_manager->KillTimer(this, UIScrollBarTimerId);
}

// Focus goes to the owning box, so the bar itself does not keep it.
void CScrollBarUI::SetFocus() {
    if (m_owner != nullptr)
        m_owner->SetFocus();
    else
        CControlUI::SetFocus();
}

int CScrollBarUI::Thickness() const {
    return m_horizontal ? m_fixedHeight : m_fixedWidth;
}

// The base SetPos runs first because the layout below reads the m_itemRect it stores.
void CScrollBarUI::SetPos(RECT rc) {
    CControlUI::SetPos(rc);
    TUIScrollBarInput in;
    in.rect = m_itemRect;
    in.thickness = Thickness();
    in.horizontal = m_horizontal;
    in.showButton1 = m_showButton1;
    in.showButton2 = m_showButton2;
    in.range = m_range;
    in.pos = m_scrollPos;
    const TUIScrollBarParts parts = UIScrollBarLayout(in);
    m_button1Rect = parts.button1;
    m_button2Rect = parts.button2;
    m_thumbRect = parts.thumb;
    // m_thumbTravel is how far the thumb can move: a 200-pixel track with a 50-pixel thumb gives
    // 150.
    const int thumbLength =
        m_horizontal ? m_thumbRect.right - m_thumbRect.left : m_thumbRect.bottom - m_thumbRect.top;
    m_thumbTravel = parts.track - thumbLength;
}

// ------------------------------------------------------------------ events

void CScrollBarUI::LineUp() {
    // An unowned bar moves its own position by m_lineSize; an owned bar leaves the step to its
    // owner.
    if (m_owner == nullptr)
        SetScrollPos(m_scrollPos - m_lineSize);
    else if (m_horizontal)
        m_owner->ScrollLineLeft();
    else
        m_owner->ScrollLineUp();
}

void CScrollBarUI::LineDown() {
    if (m_owner == nullptr)
        SetScrollPos(m_scrollPos + m_lineSize);
    else if (m_horizontal)
        m_owner->ScrollLineRight();
    else
        m_owner->ScrollLineDown();
}

void CScrollBarUI::PageUp() {
    // A page is the bar's own length along its axis, e.g. 120 for a 120-pixel-high vertical bar.
    if (m_owner == nullptr)
        SetScrollPos(m_scrollPos - (m_horizontal ? GetWidth() : GetHeight()));
    else if (m_horizontal)
        m_owner->ScrollPageLeft();
    else
        m_owner->ScrollPageUp();
}

void CScrollBarUI::PageDown() {
    if (m_owner == nullptr)
        SetScrollPos(m_scrollPos + (m_horizontal ? GetWidth() : GetHeight()));
    else if (m_horizontal)
        m_owner->ScrollPageRight();
    else
        m_owner->ScrollPageDown();
}

void CScrollBarUI::NotifyScroll() {
    // Owned bars send no notification from here.
    if (m_manager != nullptr && m_owner == nullptr)
        m_manager->SendNotify(this, "scroll");
}

void CScrollBarUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent(event, m_owner))
        return;
    const POINT pt = event.mousePos;
    // Coordinate along the bar.
    const int along = m_horizontal ? pt.x : pt.y;
    // Read before the switch, so the timer branch compares the pointer with the thumb as it stood
    // when the tick arrived.
    const int thumbStart = m_horizontal ? m_thumbRect.left : m_thumbRect.top;
    const int thumbEnd = m_horizontal ? m_thumbRect.right : m_thumbRect.bottom;

    switch (event.kind) {
        // Swallowed here, so these never reach the owner.
        case EventSetFocus:
        case EventKillFocus:
        case EventContextMenu:
            return;
        case EventButtonDown:
        case EventDblClick:
            // An owned bar is disabled with its box, whose flag it does not
            // share: arrows, thumb and track all go by the tree.
            if (!IsEnabledInTree())
                return;
            // A new press restarts the drag offset and the tick count; the timer runs for every
            // press, including a thumb press, whose drag is applied on ticks.
            m_lastScrollOffset = 0;
            m_scrollRepeatDelay = 0;
            if (m_manager != nullptr)
                m_manager->SetTimer(this, UIScrollBarTimerId, kRepeatElapse);
            // The first hit wins: button1, button2, thumb, then the track side given by comparing
            // along with the thumb's start.
            if (::PtInRect(&m_button1Rect, pt)) {
                m_button1State |= UIStatePushed;
                LineUp();
            } else if (::PtInRect(&m_button2Rect, pt)) {
                m_button2State |= UIStatePushed;
                LineDown();
            } else if (::PtInRect(&m_thumbRect, pt)) {
                // Keeping the pointer and position at the press lets each move measure from the
                // press rather than from the previous move.
                m_thumbState |= UIStateCaptured | UIStatePushed;
                m_lastMousePos = pt;
                m_lastScrollPos = m_scrollPos;
            } else if (along < thumbStart) {
                PageUp();
            } else {
                PageDown();
            }
            // Sent for a thumb press too, although the position has not changed yet.
            NotifyScroll();
            return;
        case EventButtonUp:
            // Any release stops the timer; the first piece found pressed, in the order thumb,
            // button1, button2, is released.
            m_lastScrollOffset = 0;
            m_scrollRepeatDelay = 0;
            if (m_manager != nullptr)
                m_manager->KillTimer(this, UIScrollBarTimerId);
            if ((m_thumbState & UIStateCaptured) != 0) {
                m_thumbState &= ~(UIStateCaptured | UIStatePushed);
                Invalidate();
            } else if ((m_button1State & UIStatePushed) != 0) {
                m_button1State &= ~UIStatePushed;
                Invalidate();
            } else if ((m_button2State & UIStatePushed) != 0) {
                m_button2State &= ~UIStatePushed;
                Invalidate();
            }
            return;
        case EventMouseMove:
            if ((m_thumbState & UIStateCaptured) != 0) {
                // The offset is only stored here and applied on the next tick; when the thumb
                // fills the track (travel 0) the earlier offset stays.
                const int delta = m_horizontal ? pt.x - m_lastMousePos.x : pt.y - m_lastMousePos.y;
                if (m_thumbTravel > 0)
                    m_lastScrollOffset = UIScrollBarDragOffset(delta, m_range, m_thumbTravel);
            } else if (IsEnabled() && ::PtInRect(&m_thumbRect, pt)) {
                if ((m_thumbState & UIStateHot) == 0) {
                    m_thumbState |= UIStateHot;
                    Invalidate();
                }
            } else if ((m_thumbState & UIStateHot) != 0) {
                m_thumbState &= ~UIStateHot;
                Invalidate();
            }
            return;
        case EventTimer:
            if (event.wParam != UIScrollBarTimerId)
                break;
            // Counts ticks since the press; a thumb drag applies on every tick without waiting.
            ++m_scrollRepeatDelay;
            if ((m_thumbState & UIStateCaptured) != 0) {
                // E.g. a press at position 40 plus an offset of 25 gives 65; an owned bar replaces
                // only its own axis of the owner's position.
                const int pos = m_lastScrollPos + m_lastScrollOffset;
                if (m_owner != nullptr) {
                    SIZE ownerPos = m_owner->GetScrollPos();
                    if (m_horizontal)
                        ownerPos.cx = pos;
                    else
                        ownerPos.cy = pos;
                    m_owner->SetScrollPos(ownerPos);
                } else {
                    SetScrollPos(pos);
                }
                Invalidate();
            } else if (m_scrollRepeatDelay < kRepeatAfterTicks) {
                return;
            } else if ((m_button1State & UIStatePushed) != 0) {
                LineUp();
            } else if ((m_button2State & UIStatePushed) != 0) {
                LineDown();
            } else {
                // A held press on the track pages toward the pointer.
                POINT cursor = {0, 0};
                ::GetCursorPos(&cursor);
                if (m_manager != nullptr)
                    ::ScreenToClient(m_manager->GetHostWindow(), &cursor);
                const int at = m_horizontal ? cursor.x : cursor.y;
                // With the pointer over the thumb neither branch runs, so paging stops once the
                // thumb reaches it.
                if (at < thumbStart)
                    PageUp();
                else if (at > thumbEnd)
                    PageDown();
            }
            // Sent on each drag tick and each repeat past the wait.
            NotifyScroll();
            return;
        case EventMouseEnter:
            if (IsEnabled()) {
                // Both buttons turn hot whenever the pointer enters the bar, while the thumb turns
                // hot only when it is under the pointer.
                m_button1State |= UIStateHot;
                m_button2State |= UIStateHot;
                if (::PtInRect(&m_thumbRect, pt))
                    m_thumbState |= UIStateHot;
                Invalidate();
            }
            return;
        case EventMouseLeave:
            if (IsEnabled()) {
                m_button1State &= ~UIStateHot;
                m_button2State &= ~UIStateHot;
                m_thumbState &= ~UIStateHot;
                Invalidate();
            }
            return;
        default:
            break;
    }
    // Unhandled events, timers with other ids among them, go to the owner when there is one, else
    // to the base control.
    if (m_owner != nullptr)
        m_owner->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
}

// -------------------------------------------------------------- attributes

void CScrollBarUI::SetAttribute(const char* name, const char* value) {
    if (name == nullptr || value == nullptr)
        return;
    // "<piece><state>image", e.g. "thumbhotimage".
    for (int part = 0; part < PartCount; ++part) {
        const size_t partLength = strlen(kPartNames[part]);
        if (strncmp(name, kPartNames[part], partLength) != 0)
            continue;
        for (int state = 0; state < ImageStateCount; ++state) {
            const char* rest = name + partLength;
            const size_t stateLength = strlen(kStateNames[state]);
            if (strncmp(rest, kStateNames[state], stateLength) == 0 &&
                strcmp(rest + stateLength, "image") == 0) {
                SetImage(static_cast<Part>(part), static_cast<ImageState>(state), value);
                return;
            }
        }
    }
    // Flags are true only for the exact text "true"; atoi turns non-numeric text into 0.
    if (strcmp(name, "hor") == 0)
        SetHorizontal(strcmp(value, "true") == 0);
    else if (strcmp(name, "linesize") == 0)
        SetLineSize(atoi(value));
    else if (strcmp(name, "range") == 0)
        SetScrollRange(atoi(value));
    else if (strcmp(name, "value") == 0)
        SetScrollPos(atoi(value));
    else if (strcmp(name, "showbutton1") == 0)
        SetShowButton1(strcmp(value, "true") == 0);
    else if (strcmp(name, "showbutton2") == 0)
        SetShowButton2(strcmp(value, "true") == 0);
    else
        CControlUI::SetAttribute(name, value);
}

void CScrollBarUI::SetImage(Part part, ImageState state, const char* image) {
    // Only a repaint is needed; images do not change the layout.
    m_images[part][state] = image;
    Invalidate();
}

// clang-format off
const char* CScrollBarUI::GetButton1NormalImage() const { return m_images[PartButton1][ImageNormal]; }
void CScrollBarUI::SetButton1NormalImage(const char* image) { SetImage(PartButton1, ImageNormal, image); }
const char* CScrollBarUI::GetButton1HotImage() const { return m_images[PartButton1][ImageHot]; }
void CScrollBarUI::SetButton1HotImage(const char* image) { SetImage(PartButton1, ImageHot, image); }
const char* CScrollBarUI::GetButton1PushedImage() const { return m_images[PartButton1][ImagePushed]; }
void CScrollBarUI::SetButton1PushedImage(const char* image) { SetImage(PartButton1, ImagePushed, image); }
const char* CScrollBarUI::GetButton1DisabledImage() const { return m_images[PartButton1][ImageDisabled]; }
void CScrollBarUI::SetButton1DisabledImage(const char* image) { SetImage(PartButton1, ImageDisabled, image); }
const char* CScrollBarUI::GetButton2NormalImage() const { return m_images[PartButton2][ImageNormal]; }
void CScrollBarUI::SetButton2NormalImage(const char* image) { SetImage(PartButton2, ImageNormal, image); }
const char* CScrollBarUI::GetButton2HotImage() const { return m_images[PartButton2][ImageHot]; }
void CScrollBarUI::SetButton2HotImage(const char* image) { SetImage(PartButton2, ImageHot, image); }
const char* CScrollBarUI::GetButton2PushedImage() const { return m_images[PartButton2][ImagePushed]; }
void CScrollBarUI::SetButton2PushedImage(const char* image) { SetImage(PartButton2, ImagePushed, image); }
const char* CScrollBarUI::GetButton2DisabledImage() const { return m_images[PartButton2][ImageDisabled]; }
void CScrollBarUI::SetButton2DisabledImage(const char* image) { SetImage(PartButton2, ImageDisabled, image); }
const char* CScrollBarUI::GetThumbNormalImage() const { return m_images[PartThumb][ImageNormal]; }
void CScrollBarUI::SetThumbNormalImage(const char* image) { SetImage(PartThumb, ImageNormal, image); }
const char* CScrollBarUI::GetThumbHotImage() const { return m_images[PartThumb][ImageHot]; }
void CScrollBarUI::SetThumbHotImage(const char* image) { SetImage(PartThumb, ImageHot, image); }
const char* CScrollBarUI::GetThumbPushedImage() const { return m_images[PartThumb][ImagePushed]; }
void CScrollBarUI::SetThumbPushedImage(const char* image) { SetImage(PartThumb, ImagePushed, image); }
const char* CScrollBarUI::GetThumbDisabledImage() const { return m_images[PartThumb][ImageDisabled]; }
void CScrollBarUI::SetThumbDisabledImage(const char* image) { SetImage(PartThumb, ImageDisabled, image); }
const char* CScrollBarUI::GetRailNormalImage() const { return m_images[PartRail][ImageNormal]; }
void CScrollBarUI::SetRailNormalImage(const char* image) { SetImage(PartRail, ImageNormal, image); }
const char* CScrollBarUI::GetRailHotImage() const { return m_images[PartRail][ImageHot]; }
void CScrollBarUI::SetRailHotImage(const char* image) { SetImage(PartRail, ImageHot, image); }
const char* CScrollBarUI::GetRailPushedImage() const { return m_images[PartRail][ImagePushed]; }
void CScrollBarUI::SetRailPushedImage(const char* image) { SetImage(PartRail, ImagePushed, image); }
const char* CScrollBarUI::GetRailDisabledImage() const { return m_images[PartRail][ImageDisabled]; }
void CScrollBarUI::SetRailDisabledImage(const char* image) { SetImage(PartRail, ImageDisabled, image); }
const char* CScrollBarUI::GetBkNormalImage() const { return m_images[PartBk][ImageNormal]; }
void CScrollBarUI::SetBkNormalImage(const char* image) { SetImage(PartBk, ImageNormal, image); }
const char* CScrollBarUI::GetBkHotImage() const { return m_images[PartBk][ImageHot]; }
void CScrollBarUI::SetBkHotImage(const char* image) { SetImage(PartBk, ImageHot, image); }
const char* CScrollBarUI::GetBkPushedImage() const { return m_images[PartBk][ImagePushed]; }
void CScrollBarUI::SetBkPushedImage(const char* image) { SetImage(PartBk, ImagePushed, image); }
const char* CScrollBarUI::GetBkDisabledImage() const { return m_images[PartBk][ImageDisabled]; }
void CScrollBarUI::SetBkDisabledImage(const char* image) { SetImage(PartBk, ImageDisabled, image); }
// clang-format on

// ---------------------------------------------------------------- painting

void CScrollBarUI::Paint(HDC hdc, const RECT& rcPaint) {
    // The rail is painted last, on top of the thumb.
    if (!::IntersectRect(&m_paintRect, &rcPaint, &m_itemRect))
        return;
    PaintBk(hdc);
    PaintButton1(hdc);
    PaintButton2(hdc);
    PaintThumb(hdc);
    PaintRail(hdc);
}

bool CScrollBarUI::PaintPart(HDC hdc, Part part, UINT& state, const RECT* rc) {
    // Writes the disabled bit into the caller's state field, keeping it in step with IsEnabled on
    // every paint.
    if (IsEnabled())
        state &= ~UIStateDisabled;
    else
        state |= UIStateDisabled;
    const char* modify = nullptr;
    if (rc != nullptr) {
        // The destination is relative to the bar's top-left: with the bar at left 100 and a button
        // spanning 100 to 116, dest starts "0," and its right is 16.
        m_imageModify.Format("dest='%d,%d,%d,%d'", static_cast<int>(rc->left - m_itemRect.left),
                             static_cast<int>(rc->top - m_itemRect.top),
                             static_cast<int>(rc->right - m_itemRect.left),
                             static_cast<int>(rc->bottom - m_itemRect.top));
        modify = m_imageModify.GetData();
    }
    // The state image is tried before the normal one; disabled outranks pushed, which outranks
    // hot.
    ImageState first = ImageStateCount;
    if ((state & UIStateDisabled) != 0)
        first = ImageDisabled;
    else if ((state & UIStatePushed) != 0)
        first = ImagePushed;
    else if ((state & UIStateHot) != 0)
        first = ImageHot;
    const ImageState order[] = {first, ImageNormal};
    for (ImageState which : order) {
        if (which == ImageStateCount)
            continue;
        CUIString& image = m_images[part][which];
        if (image.IsEmpty())
            continue;
        // On failure the name is cleared so later paints skip it; false after both tries lets the
        // caller draw a plain frame.
        if (DrawImage(hdc, image, modify))
            return true;
        // A broken image is tried once.
        image.Empty();
    }
    return false;
}

void CScrollBarUI::PaintBk(HDC hdc) {
    // The background follows the thumb's state, so its hot image shows while the thumb is hot.
    PaintPart(hdc, PartBk, m_thumbState, nullptr);
}

void CScrollBarUI::PaintButton1(HDC hdc) {
    if (!m_showButton1)
        return;
    if (!PaintPart(hdc, PartButton1, m_button1State, &m_button1Rect))
        CUIRender::DrawRect(hdc, m_button1Rect, 2, kPlainFrameColor);
}

void CScrollBarUI::PaintButton2(HDC hdc) {
    if (!m_showButton2)
        return;
    if (!PaintPart(hdc, PartButton2, m_button2State, &m_button2Rect))
        CUIRender::DrawRect(hdc, m_button2Rect, 2, kPlainFrameColor);
}

void CScrollBarUI::PaintThumb(HDC hdc) {
    // A null thumb rectangle skips both thumb and rail.
    if (CUIRect(m_thumbRect).IsNull())
        return;
    if (!PaintPart(hdc, PartThumb, m_thumbState, &m_thumbRect))
        CUIRender::DrawRect(hdc, m_thumbRect, 2, kPlainFrameColor);
}

void CScrollBarUI::PaintRail(HDC hdc) {
    if (CUIRect(m_thumbRect).IsNull())
        return;
    // The grip follows the thumb's state.
    const RECT rail = UIScrollBarRailRect(m_thumbRect, Thickness(), m_horizontal);
    // A rail without a drawable image paints nothing, unlike buttons and thumb.
    PaintPart(hdc, PartRail, m_thumbState, &rail);
}

}  // namespace ProbeUI
