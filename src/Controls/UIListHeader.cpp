// CListHeaderUI and CListHeaderItemUI (see UIListHeader.h).
#include "UICommon.h"

#include "UIListHeader.h"

#include "UIAttributeValue.h"
#include "UILayoutMath.h"
#include "UIListInterfaces.h"
#include "UIManager.h"
#include "UIRender.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

// How far the separator's hit zone reaches into the item beyond its band.
const int kSeparatorGrip = 4;

// Returns the height of the manager's default font, or 0 when there is no manager or no font
// record; the header adds 6 to it and each item adds 14.
int DefaultFontHeight(CManagerUI* manager) {
    if (manager == nullptr)
        return 0;
    const TUIFont* font = manager->GetDefaultFontRecord();
    return font != nullptr ? font->metrics.tmHeight : 0;
}

}  // namespace

// ------------------------------------------------------------------ header

CListHeaderUI::CListHeaderUI() {
    // A column's width or visibility set in code lays out the list, as a
    // drag does: the list's column table and its rows' width follow only
    // from the list's layout.
    m_layoutWithParent = true;
}

CListHeaderUI::~CListHeaderUI() {}

const char* CListHeaderUI::GetClassName() const {
    return "ListHeaderUI";
}

// Answers "ListHeader" with this header. Any other name, or a null name, gets the horizontal
// layout's answer.
void* CListHeaderUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "ListHeader") == 0)
        return static_cast<CListHeaderUI*>(this);
    return CHorizontalLayoutUI::GetInterface(name);
}

// The width is the sum of the children's measured widths. The height is m_fixedHeight when
// nonzero; otherwise it is the larger of the tallest child and the font height plus 6. For
// example, with a 12-pixel font, children 26 tall give 26 and children 10 tall give 18. Without a
// manager and with no fixed height, the height stays 0.
SIZE CListHeaderUI::MeasureSize(SIZE available) {
    SIZE size = {0, m_fixedHeight};
    int tallest = 0;
    for (int i = 0; i < m_items.GetSize(); ++i) {
        const SIZE child = ChildAt(i)->MeasureSize(available);
        size.cx += child.cx;
        if (child.cy > tallest)
            tallest = child.cy;
    }
    if (size.cy == 0 && m_manager != nullptr) {
        const int least = DefaultFontHeight(m_manager) + 6;
        size.cy = tallest > least ? tallest : least;
    }
    return size;
}

// -------------------------------------------------------------------- item

CListHeaderItemUI::CListHeaderItemUI()
    : m_lastMousePos{0, 0},
      m_dragable(true),
      m_buttonState(0),
      m_sepWidth(4),
      m_textColor(0),
      m_font(-1),
      m_textStyle(DT_VCENTER | DT_SINGLELINE | DT_CENTER),
      m_showHtml(false),
      m_textPadding{2, 0, 2, 0} {
    // Drag handling refuses any width at or below GetMinWidth().
    m_minWidth = 16;
}

CListHeaderItemUI::~CListHeaderItemUI() {}

const char* CListHeaderItemUI::GetClassName() const {
    return "ListHeaderItemUI";
}

void* CListHeaderItemUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "ListHeaderItem") == 0)
        return static_cast<CListHeaderItemUI*>(this);
    return CControlUI::GetInterface(name);
}

// Set-cursor events are wanted only while the item is enabled and has a separator, since they
// serve only to show the resize cursor over the grip.
UINT CListHeaderItemUI::GetControlFlags() const {
    return IsEnabled() && m_sepWidth != 0 ? static_cast<UINT>(UIFlagSetCursor) : 0u;
}

void CListHeaderItemUI::ResetWhenDisabled() {
    m_buttonState = 0;
}

// A positive width puts the band at the right edge and a negative one at the left edge, with the
// absolute width. For an item spanning 100..200, a width of 4 gives 196..200 and a width of -4
// gives 100..104.
RECT CListHeaderItemUI::GetSeparatorRect() const {
    const RECT& rc = m_itemRect;
    if (m_sepWidth >= 0)
        return RECT{rc.right - m_sepWidth, rc.top, rc.right, rc.bottom};
    return RECT{rc.left, rc.top, rc.left - m_sepWidth, rc.bottom};
}

// The grab zone is the band widened by kSeparatorGrip toward the item's inside. A width of 4 on
// 100..200 gives 192..200; a width of -4 gives 100..108.
RECT CListHeaderItemUI::SeparatorHitZone() const {
    // An item without a separator has nothing to grab.
    if (m_sepWidth == 0)
        return RECT{0, 0, 0, 0};
    RECT zone = GetSeparatorRect();
    if (m_sepWidth > 0)
        zone.left -= kSeparatorGrip;
    else
        zone.right += kSeparatorGrip;
    return zone;
}

// A press outside the grab zone pushes the item and sends "headerclick". A press inside it starts
// a drag, but only on a dragable item. Moves during a drag resize the item. A release either ends
// the drag and lays out the parent, or clears the pushed state.
void CListHeaderItemUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent(event, m_parent))
        return;
    const POINT pt = event.mousePos;
    // The zone comes from the current item rectangle, so it follows every completed relayout.
    const RECT zone = SeparatorHitZone();
    switch (event.kind) {
        case EventSetFocus:
        case EventKillFocus:
            Invalidate();
            CControlUI::HandleEvent(event);
            return;
        case EventButtonDown:
        case EventDblClick:
            // Inside a disabled list or panel the item reads enabled by its
            // own flag, yet neither clicks nor resizes.
            if (!IsEnabledInTree())
                return;
            if (!::PtInRect(&zone, pt)) {
                m_buttonState |= UIStatePushed;
                Invalidate();
                // Last: a listener may delete the item.
                if (m_manager != nullptr)
                    m_manager->SendNotify(this, "headerclick");
            } else if (m_dragable) {
                // The press point is the origin of the first move's delta.
                m_buttonState |= UIStateCaptured;
                m_lastMousePos = pt;
            }
            return;
        case EventButtonUp:
            // An ended drag is finished by a layout, not a repaint, because only the layout
            // applies m_fixedWidth to the columns.
            if ((m_buttonState & UIStateCaptured) != 0) {
                m_buttonState &= ~UIStateCaptured;
                if (m_parent != nullptr)
                    m_parent->RequestParentLayout();
            } else if ((m_buttonState & UIStatePushed) != 0) {
                m_buttonState &= ~UIStatePushed;
                Invalidate();
            }
            return;
        case EventMouseMove: {
            if ((m_buttonState & UIStateCaptured) == 0)
                return;
            // The edge that carries the separator moves by the pointer's horizontal travel. With
            // rect 100..200, separator 4, last x 198 and new x 210, the right edge becomes 212 and
            // the width 112. With separator -4, moving from 102 to 90 gives a left edge of 88 and
            // a width of 112.
            RECT rc = m_itemRect;
            if (m_sepWidth < 0)
                rc.left -= m_lastMousePos.x - pt.x;
            else
                rc.right -= m_lastMousePos.x - pt.x;
            const int width = rc.right - rc.left;
            // A refused move leaves m_lastMousePos where it was, so the next move measures from
            // the last accepted point.
            if (width <= GetMinWidth())
                return;
            // Straight into the field: the parent's layout request follows.
            m_fixedWidth = width;
            m_lastMousePos = pt;
            if (m_parent != nullptr)
                m_parent->RequestParentLayout();
            return;
        }
        // The resize cursor appears only over the grab zone of a dragable item inside an enabled
        // tree; every other case goes to the base handler.
        case EventSetCursor:
            if (IsEnabledInTree() && m_dragable && ::PtInRect(&zone, pt)) {
                ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
                return;
            }
            break;
        case EventMouseEnter:
        case EventMouseLeave:
            // A disabled item shows no hover; its parent may still want to
            // know where the pointer is.
            if (!IsEnabled())
                break;
            if (event.kind == EventMouseEnter)
                m_buttonState |= UIStateHot;
            else
                m_buttonState &= ~UIStateHot;
            Invalidate();
            return;
        default:
            break;
    }
    CControlUI::HandleEvent(event);
}

// A null name or value is ignored. Flags are true only for exactly "true". Numbers go through
// atoi, so non-numeric text becomes 0; for sepwidth that means no separator, no grab zone and no
// cursor flag. Unknown names go to the base control.
void CListHeaderItemUI::SetAttribute(const char* name, const char* value) {
    if (name == nullptr || value == nullptr)
        return;
    if (strcmp(name, "dragable") == 0) {
        SetDragable(strcmp(value, "true") == 0);
    } else if (strcmp(name, "sepwidth") == 0) {
        // A negative value puts the separator on the item's left edge.
        SetSepWidth(atoi(value));
    } else if (strcmp(name, "align") == 0) {
        SetTextStyle(UIListAlignStyle(m_textStyle, value));
    } else if (strcmp(name, "endellipsis") == 0) {
        if (strcmp(value, "true") == 0)
            SetTextStyle(m_textStyle | DT_END_ELLIPSIS);
        else
            SetTextStyle(m_textStyle & ~DT_END_ELLIPSIS);
    } else if (strcmp(name, "font") == 0) {
        SetFont(atoi(value));
    } else if (strcmp(name, "textcolor") == 0) {
        SetTextColor(UIAttr::Color(value));
    } else if (strcmp(name, "textpadding") == 0) {
        SetTextPadding(UIAttr::Rect(value));
    } else if (strcmp(name, "showhtml") == 0) {
        SetShowHtml(strcmp(value, "true") == 0);
    } else if (strcmp(name, "normalimage") == 0) {
        SetNormalImage(value);
    } else if (strcmp(name, "hotimage") == 0) {
        SetHotImage(value);
    } else if (strcmp(name, "pushedimage") == 0) {
        SetPushedImage(value);
    } else if (strcmp(name, "focusedimage") == 0) {
        SetFocusedImage(value);
    } else if (strcmp(name, "sepimage") == 0) {
        SetSepImage(value);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

// Without a fixed height the item asks for its fixed width and the font height plus 14; a 12-pixel
// font gives 26.
SIZE CListHeaderItemUI::MeasureSize(SIZE available) {
    if (m_fixedHeight != 0)
        return CControlUI::MeasureSize(available);
    return SIZE{m_fixedWidth, DefaultFontHeight(m_manager) + 14};
}

void CListHeaderItemUI::PaintStateImage(HDC hdc) {
    // A disabled item has no state at all, not even a disabled one: it
    // shows its normal image.
    if (IsEnabled())
        UpdateFocusAndDisabled(m_buttonState);
    else
        m_buttonState = 0;
    // The candidates are given as pushed, hot, focused, with the normal image as the fallback.
    DrawStateImage(hdc,
                   ChooseStateImage(m_buttonState, {{UIStatePushed, &m_pushedImage},
                                                    {UIStateHot, &m_hotImage},
                                                    {UIStateFocused, &m_focusedImage}}),
                   m_normalImage);

    // The separator image is placed on the separator band, with coordinates relative to the item's
    // top-left corner. An item at (100,0)-(200,24) with separator 4 gives dest='96,0,100,24'.
    // m_imageModify is rebuilt on every paint.
    if (!m_sepImage.IsEmpty()) {
        const RECT sep = GetSeparatorRect();
        char dest[96];
        snprintf(dest, sizeof dest, "dest='%ld,%ld,%ld,%ld'", sep.left - m_itemRect.left,
                 sep.top - m_itemRect.top, sep.right - m_itemRect.left,
                 sep.bottom - m_itemRect.top);
        m_imageModify = dest;
        DrawImageOnce(hdc, m_sepImage, m_imageModify);
    }
}

// A text color of 0 counts as unset: a paint with a manager replaces it with the default font
// color, and that value is kept afterwards. The text is drawn inside the item less its padding,
// always on a single line.
void CListHeaderItemUI::PaintText(HDC hdc) {
    if (m_textColor == 0 && m_manager != nullptr)
        m_textColor = m_manager->GetDefaultFontColor();
    if (m_text.IsEmpty())
        return;
    RECT rc = {m_itemRect.left + m_textPadding.left, m_itemRect.top + m_textPadding.top,
               m_itemRect.right - m_textPadding.right, m_itemRect.bottom - m_textPadding.bottom};
    if (m_showHtml) {
        // The HTML path takes no font index and no link rectangles, and the link count it reports
        // is dropped.
        int links = 0;
        CUIRender::DrawHtmlText(hdc, m_manager, rc, m_text, m_textColor, nullptr, nullptr, links,
                                m_textStyle | DT_SINGLELINE);
    } else {
        CUIRender::DrawText(hdc, m_manager, rc, m_text, m_textColor, m_font,
                            m_textStyle | DT_SINGLELINE);
    }
}

bool CListHeaderItemUI::IsDragable() const {
    return m_dragable;
}

// Turning dragging off clears the capture, so a drag in progress stops taking moves, and the next
// release neither lays out nor repaints.
void CListHeaderItemUI::SetDragable(bool dragable) {
    m_dragable = dragable;
    if (!dragable)
        m_buttonState &= ~UIStateCaptured;
}

int CListHeaderItemUI::GetSepWidth() const {
    return m_sepWidth;
}

// The new width is used by the next event and paint, with no repaint here. A negative width moves
// both the band and the grab zone to the left edge.
void CListHeaderItemUI::SetSepWidth(int width) {
    m_sepWidth = width;
}

UINT CListHeaderItemUI::GetTextStyle() const {
    return m_textStyle;
}

void CListHeaderItemUI::SetTextStyle(UINT style) {
    m_textStyle = style;
    Invalidate();
}

DWORD CListHeaderItemUI::GetTextColor() const {
    return m_textColor;
}

// No repaint here; the color shows on the next paint.
void CListHeaderItemUI::SetTextColor(DWORD color) {
    m_textColor = color;
}

RECT CListHeaderItemUI::GetTextPadding() const {
    return m_textPadding;
}

void CListHeaderItemUI::SetTextPadding(RECT padding) {
    m_textPadding = padding;
    Invalidate();
}

// The index is used only by the plain-text path, and there is no repaint here.
void CListHeaderItemUI::SetFont(int index) {
    m_font = index;
}

bool CListHeaderItemUI::IsShowHtml() const {
    return m_showHtml;
}

// Repaints only when the mode actually changes.
void CListHeaderItemUI::SetShowHtml(bool showHtml) {
    if (m_showHtml == showHtml)
        return;
    m_showHtml = showHtml;
    Invalidate();
}

const char* CListHeaderItemUI::GetNormalImage() const {
    return m_normalImage;
}

// Each image setter repaints the item so the new image shows at once.
void CListHeaderItemUI::SetNormalImage(const char* image) {
    m_normalImage = image;
    Invalidate();
}

const char* CListHeaderItemUI::GetHotImage() const {
    return m_hotImage;
}

void CListHeaderItemUI::SetHotImage(const char* image) {
    m_hotImage = image;
    Invalidate();
}

const char* CListHeaderItemUI::GetPushedImage() const {
    return m_pushedImage;
}

void CListHeaderItemUI::SetPushedImage(const char* image) {
    m_pushedImage = image;
    Invalidate();
}

const char* CListHeaderItemUI::GetFocusedImage() const {
    return m_focusedImage;
}

void CListHeaderItemUI::SetFocusedImage(const char* image) {
    m_focusedImage = image;
    Invalidate();
}

const char* CListHeaderItemUI::GetSepImage() const {
    return m_sepImage;
}

void CListHeaderItemUI::SetSepImage(const char* image) {
    m_sepImage = image;
    Invalidate();
}

}  // namespace ProbeUI
