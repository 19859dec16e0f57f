// List items (see UIListElements.h).
//
// The plain element and the container element share their item behaviour
// (selection through the owner, activation, hot state, the state background
// and the clipped repaint) through TListItemOps, which works on either class
// by its fields. Every callout that may run foreign code (a notification, the
// owner's SelectItem) is watched: a listener may delete the item, and then
// nothing of it is touched again.
#include "UICommon.h"

#include "UIListElements.h"

#include "UIRender.h"
#include "UIScrollBar.h"

#include <cstring>

namespace ProbeUI {

namespace {

// Asks for the "IListOwner" interface; a control that lacks it gives null, just as a null control
// does, and the item is then treated as having no owner.
IListOwnerUI* OwnerPartOf(CControlUI* control) {
    if (control == nullptr)
        return nullptr;
    return static_cast<IListOwnerUI*>(control->GetInterface("IListOwner"));
}

// The text colour for an item's state; 0 stands for the manager's colour.
DWORD ItemTextColor(const TUIListInfo& info, CManagerUI* manager, bool hot, bool selected,
                    bool enabled) {
    // Later states override earlier ones: disabled beats selected, selected beats hot, and hot
    // beats normal. For a hot, selected, enabled item the selected colour wins, and if that colour
    // is 0 the manager's default font colour is used.
    DWORD color = info.textColor;
    if (hot)
        color = info.hotTextColor;
    if (selected)
        color = info.selectedTextColor;
    if (!enabled)
        color = info.disabledTextColor;
    if (color == 0 && manager != nullptr)
        color = enabled ? manager->GetDefaultFontColor() : manager->GetDisabledFontColor();
    return color;
}

// Moves each edge inward by the matching member of by; for rc {0,0,100,20} and by {4,2,4,2} the
// result is {4,2,96,18}.
RECT Shrunk(const RECT& rc, const RECT& by) {
    return RECT{rc.left + by.left, rc.top + by.top, rc.right - by.right, rc.bottom - by.bottom};
}

// The item rectangle cut to what shows inside every ancestor: the direct
// parent contributes its rectangle less inset and visible bars.
void InvalidateItem(CControlUI* item) {
    // A hidden item asks for no repaint at all.
    if (!item->IsVisible())
        return;
    CControlUI* parent = item->GetParent();
    CContainerUI* container =
        parent != nullptr ? static_cast<CContainerUI*>(parent->GetInterface("Container")) : nullptr;
    // Without a container parent there is no band to clip to, so the base control invalidates the
    // whole item rectangle.
    if (container == nullptr) {
        item->CControlUI::Invalidate();
        return;
    }
    RECT band = Shrunk(container->GetPos(), container->GetInset());
    const CScrollBarUI* vbar = container->GetVerticalScrollBar();
    // The visible bars take up the right and bottom edges of the band, so their fixed sizes are
    // cut from it.
    if (vbar != nullptr && vbar->IsVisible())
        band.right -= vbar->GetFixedWidth();
    const CScrollBarUI* hbar = container->GetHorizontalScrollBar();
    if (hbar != nullptr && hbar->IsVisible())
        band.bottom -= hbar->GetFixedHeight();
    RECT rc;
    // An item scrolled fully out of the band has nothing to repaint. For example, an item spanning
    // y 100..120 in a band that ends at y 110 leaves rc as y 100..110.
    if (!::IntersectRect(&rc, &item->GetPos(), &band))
        return;
    // Starts at the grandparent, because the parent is already applied through the band. Any
    // ancestor with no overlap ends the walk without a repaint.
    for (CControlUI* p = parent->GetParent(); p != nullptr; p = p->GetParent()) {
        if (!::IntersectRect(&rc, &rc, &p->GetPos()))
            return;
    }
    if (item->GetManager() != nullptr)
        item->GetManager()->Invalidate(rc);
}

// An image of the owner's info, cleared there when it fails to draw.
bool DrawInfoImage(CControlUI* item, HDC hdc, CUIString& image) {
    return item->DrawImageOnce(hdc, image);
}

}  // namespace

// The item behaviour shared by the plain and the container element.
template <class T>
struct TListItemOps {
    // Stores the owner's list-owner part rather than the control. A new owner replaces the old
    // one, and an owner without that part clears it.
    static void SetOwner(T& item, CControlUI* owner) { item.m_owner = OwnerPartOf(owner); }

    // A disabled item refuses with false. Asking for the state the item already has returns true
    // and notifies no one.
    static bool Select(T& item, bool select) {
        if (!item.IsEnabled())
            return false;
        if (select == item.m_selected)
            return true;
        // The flag is set before the owner is told, so a call from the owner back into
        // Select(true) for this item stops at the equal-state check above. Deselecting only clears
        // the flag and repaints; the owner is not told.
        item.m_selected = select;
        if (select && item.m_owner != nullptr) {
            CUILifeWatch watch(item.GetLifeToken());
            // The owner is given m_index, so the index must hold the item's current position in
            // the list.
            item.m_owner->SelectItem(item.m_index, false);
            // If the owner's handling deleted the item, this returns true at once and touches
            // nothing of it.
            if (watch.Dead())
                return true;
        }
        item.Invalidate();
        return true;
    }

    static bool Activate(T& item) {
        // When the base control refuses activation, no "itemactivate" is sent.
        if (!item.CControlUI::Activate())
            return false;
        if (item.m_manager != nullptr)
            item.m_manager->SendNotify(&item, "itemactivate");
        return true;
    }

    // After the base SetVisible.
    static void DropHiddenSelection(T& item) {
        // Acts only on an item that is now hidden and still selected. The owner then gets -1,
        // which leaves the list with no selection.
        if (item.IsVisible() || !item.m_selected)
            return;
        item.m_selected = false;
        if (item.m_owner != nullptr)
            item.m_owner->SelectItem(-1, false);
    }

    // Double click and Return activate an enabled item; Return on a row of
    // a disabled list (or of one in a disabled panel) is taken and does
    // nothing.
    static bool HandleActivation(T& item, TUIEvent& event) {
        const bool returnKey = event.kind == EventKeyDown && event.key == VK_RETURN;
        const bool activates = event.kind == EventDblClick || returnKey;
        // Other events, and any event on a disabled item, are left unhandled so they travel on to
        // the owner list.
        if (!activates || !item.IsEnabled())
            return false;
        if (returnKey && !item.IsEnabledInTree())
            return true;
        // Activation may run listeners that delete the item, so the repaint happens only if the
        // item still exists.
        CUILifeWatch watch(item.GetLifeToken());
        item.Activate();
        if (!watch.Dead())
            item.Invalidate();
        return true;
    }

    // Presses select ("itemclick" first), moves and releases are consumed,
    // enter and leave set and clear the hot bit.
    static bool HandleClickAndHover(T& item, TUIEvent& event) {
        switch (event.kind) {
            case EventButtonDown:
            case EventRButtonDown: {
                // A press on a disabled item is not consumed.
                if (!item.IsEnabled())
                    return false;
                CUILifeWatch watch(item.GetLifeToken());
                if (item.m_manager != nullptr) {
                    // Listeners hear "itemclick" before the selection changes. If one of them
                    // deleted the item, selecting is skipped.
                    item.m_manager->SendNotify(&item, "itemclick");
                    if (watch.Dead())
                        return true;
                }
                // Left and right presses both select.
                item.Select(true);
                if (!watch.Dead())
                    item.Invalidate();
                return true;
            }
            case EventMouseMove:
            // These are consumed so they never reach the owner list.
            case EventButtonUp:
                return true;
            case EventMouseEnter:
                // A disabled item never becomes hot, but leaving always clears the bit, so a hot
                // state set earlier cannot remain.
                if (!item.IsEnabled())
                    return false;
                item.m_buttonState |= UIStateHot;
                item.Invalidate();
                return true;
            case EventMouseLeave:
                // Repaints only when the hot bit was actually set.
                if ((item.m_buttonState & UIStateHot) != 0) {
                    item.m_buttonState &= ~UIStateHot;
                    item.Invalidate();
                }
                return true;
            default:
                return false;
        }
    }

    static void DrawItemBk(T& item, HDC hdc) {
        if (item.m_owner == nullptr)
            return;
        TUIListInfo* info = item.m_owner->GetListInfo();
        if (info == nullptr)
            return;
        const bool hot = (item.m_buttonState & UIStateHot) != 0;
        const bool enabled = item.IsEnabled();
        // With alternating backgrounds, rows 1, 3, 5 and so on start with no colour so that what
        // lies behind them shows; rows 0, 2, 4 take bkColor.
        const bool oddRow = info->alternateBk && item.m_index % 2 != 0;
        const RECT& rc = item.m_itemRect;

        // Uses the same override order as the text colour: disabled, then selected, then hot, then
        // the row's own colour. A final 0 fills nothing.
        DWORD color = oddRow ? 0 : info->bkColor;
        if (hot)
            color = info->hotBkColor;
        if (item.m_selected)
            color = info->selectedBkColor;
        if (!enabled)
            color = info->disabledBkColor;
        if (color != 0)
            CUIRender::DrawColor(hdc, rc, item.AdjustColor(color));

        // The first state image that draws ends the background. Neither the item's own image, the
        // list's background image nor the separator line is drawn over it.
        if (!enabled && DrawInfoImage(&item, hdc, info->disabledImage))
            return;
        if (item.m_selected && DrawInfoImage(&item, hdc, info->selectedImage))
            return;
        if (hot && DrawInfoImage(&item, hdc, info->hotImage))
            return;

        // The item's own background image is skipped on odd alternating rows, yet it still keeps
        // the list's background image from being used. An image that fails to draw is emptied, so
        // the list's image is tried from then on.
        if (!item.m_bkImage.IsEmpty()) {
            if (!oddRow && !item.DrawImage(hdc, item.m_bkImage))
                item.m_bkImage.Empty();
        }
        // A list background image that draws also suppresses the separator line.
        if (item.m_bkImage.IsEmpty() && DrawInfoImage(&item, hdc, info->bkImage))
            return;
        if (info->lineColor != 0) {
            // A one-pixel line along the item's last pixel row, y = bottom - 1, across its full
            // width.
            const RECT line = {rc.left, rc.bottom - 1, rc.right, rc.bottom - 1};
            CUIRender::DrawLine(hdc, line, 1, item.AdjustColor(info->lineColor));
        }
    }

    // Drawing steps need the area being painted.
    static bool BeginPaint(T& item, const RECT& rcPaint) {
        // Keeps the visible part of the item in m_paintRect for the drawing steps. An item that
        // does not meet the painted area is not painted at all.
        return ::IntersectRect(&item.m_paintRect, &rcPaint, &item.m_itemRect) != FALSE;
    }
};

// ---------------------------------------------------------------- element

CListElementUI::CListElementUI()
    : m_index(-1), m_selected(false), m_buttonState(0), m_owner(nullptr) {}

CListElementUI::~CListElementUI() {}

const char* CListElementUI::GetClassName() const {
    return "ListElementUI";
}

void* CListElementUI::GetInterface(const char* name) {
    // "ListItem" gives the item interface through which the owner list reaches index, selection
    // and expansion.
    if (name != nullptr && strcmp(name, "ListItem") == 0)
        return static_cast<IListItemUI*>(this);
    if (name != nullptr && strcmp(name, "ListElement") == 0)
        return static_cast<CListElementUI*>(this);
    return CControlUI::GetInterface(name);
}

UINT CListElementUI::GetControlFlags() const {
    return 4;
}

bool CListElementUI::Activate() {
    return TListItemOps<CListElementUI>::Activate(*this);
}

void CListElementUI::SetVisible(bool visible) {
    // The item may be gone after the base call; the watch keeps the hidden-selection step away
    // from a deleted object.
    CUILifeWatch watch(m_life);
    CControlUI::SetVisible(visible);
    if (!watch.Dead())
        TListItemOps<CListElementUI>::DropHiddenSelection(*this);
}

void CListElementUI::ResetWhenDisabled() {
    m_buttonState = 0;
}

void CListElementUI::HandleEvent(TUIEvent& event) {
    // Events taken by the mouse-event helper or by activation stop here. The rest go to the owner
    // list, or to the base control when the item has no owner.
    if (PassOnUnwantedMouseEvent(event, m_owner) ||
        TListItemOps<CListElementUI>::HandleActivation(*this, event))
        return;
    if (m_owner != nullptr)
        m_owner->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
}

void CListElementUI::SetAttribute(const char* name, const char* value) {
    // Only the presence of a value counts: any non-null value, whatever its text, selects the
    // item.
    if (name != nullptr && value != nullptr && strcmp(name, "selected") == 0)
        Select(true);
    else
        CControlUI::SetAttribute(name, value);
}

int CListElementUI::GetIndex() const {
    return m_index;
}

void CListElementUI::SetIndex(int index) {
    m_index = index;
}

IListOwnerUI* CListElementUI::GetOwner() {
    return m_owner;
}

void CListElementUI::SetOwner(CControlUI* owner) {
    TListItemOps<CListElementUI>::SetOwner(*this, owner);
}

bool CListElementUI::IsSelected() const {
    return m_selected;
}

bool CListElementUI::Select(bool select) {
    return TListItemOps<CListElementUI>::Select(*this, select);
}

bool CListElementUI::IsExpanded() const {
    // A plain element has no expanded state; it always reports collapsed and refuses to expand.
    return false;
}

bool CListElementUI::Expand(bool /*expand*/) {
    return false;
}

void CListElementUI::DrawItemBk(HDC hdc, const RECT& /*rcItem*/) {
    TListItemOps<CListElementUI>::DrawItemBk(*this, hdc);
}

void CListElementUI::Invalidate() {
    // Repaints only the part of the item that shows through its parent's client band and every
    // ancestor (see InvalidateItem).
    InvalidateItem(this);
}

// ------------------------------------------------------------------ label

CListLabelElementUI::CListLabelElementUI() {}

CListLabelElementUI::~CListLabelElementUI() {}

const char* CListLabelElementUI::GetClassName() const {
    return "ListLabelElementUI";
}

void* CListLabelElementUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "ListLabelElement") == 0)
        return static_cast<CListLabelElementUI*>(this);
    return CListElementUI::GetInterface(name);
}

void CListLabelElementUI::HandleEvent(TUIEvent& event) {
    // Presses, moves, releases, enter and leave are handled here first. Anything left falls to the
    // element's handling, which adds activation and forwarding to the owner.
    if (PassOnUnwantedMouseEvent(event, m_owner))
        return;
    if (TListItemOps<CListElementUI>::HandleClickAndHover(*this, event))
        return;
    CListElementUI::HandleEvent(event);
}

void CListLabelElementUI::SetText(const char* text) {
    // Unchanged text causes no relayout. Changed text asks the parent to place its children again,
    // because the measured width follows the text.
    if (m_text == text)
        return;
    CListElementUI::SetText(text);
    RequestParentPlacement();
}

SIZE CListLabelElementUI::MeasureSize(SIZE /*available*/) {
    SIZE size = {0, 0};
    // Without an owner or list info, the label measures as 0 by 0.
    if (m_owner == nullptr)
        return size;
    const TUIListInfo* info = m_owner->GetListInfo();
    if (info == nullptr)
        return size;
    const RECT& pad = info->textPadding;
    size.cy = m_fixedHeight;
    if (size.cy == 0 && m_manager != nullptr) {
        const TUIFont* font = m_manager->GetFontRecord(info->font);
        // When there is no fixed height, the height is the font height plus the vertical padding
        // plus 8; a 16-pixel font with padding 2 and 2 gives 28.
        size.cy = (font != nullptr ? font->metrics.tmHeight : 0) + pad.top + pad.bottom + 8;
    }
    size.cx = m_fixedWidth;
    if (size.cx == 0 && m_manager != nullptr) {
        RECT rc = {0, 0, 9999, size.cy};
        // Alignment flags are dropped and DT_CALCRECT is added, so the call measures the single
        // line inside a 9999-wide rectangle instead of drawing it.
        const UINT style =
            (info->textStyle & ~(DT_LEFT | DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM)) |
            DT_CALCRECT | DT_SINGLELINE;
        HDC hdc = m_manager->GetHostDC();
        if (info->showHtml) {
            int links = 0;
            CUIRender::DrawHtmlText(hdc, m_manager, rc, m_text, 0, nullptr, nullptr, links, style);
        } else {
            CUIRender::DrawText(hdc, m_manager, rc, m_text, 0, info->font, style);
        }
        // Adds the horizontal padding to the measured text width; 50 pixels of text with padding 4
        // and 4 gives 58.
        size.cx = rc.right - rc.left + pad.left + pad.right;
    }
    return size;
}

void CListLabelElementUI::Paint(HDC hdc, const RECT& rcPaint) {
    // Draws the background first and the text on top, and only for an item that meets the painted
    // area.
    if (!TListItemOps<CListElementUI>::BeginPaint(*this, rcPaint))
        return;
    DrawItemBk(hdc, m_itemRect);
    DrawItemText(hdc, m_itemRect);
}

void CListLabelElementUI::DrawItemText(HDC hdc, const RECT& rcItem) {
    // An empty label, or one without an owner, draws only its background.
    if (m_text.IsEmpty() || m_owner == nullptr)
        return;
    const TUIListInfo* info = m_owner->GetListInfo();
    if (info == nullptr)
        return;
    const DWORD color =
        ItemTextColor(*info, m_manager, (m_buttonState & UIStateHot) != 0, m_selected, IsEnabled());
    // The text goes inside the list's text padding and is always forced onto one line.
    RECT rc = Shrunk(rcItem, info->textPadding);
    const UINT style = info->textStyle | DT_SINGLELINE;
    if (info->showHtml) {
        int links = 0;
        CUIRender::DrawHtmlText(hdc, m_manager, rc, m_text, color, nullptr, nullptr, links, style);
    } else {
        CUIRender::DrawText(hdc, m_manager, rc, m_text, color, info->font, style);
    }
}

// ------------------------------------------------------------------- text

CListTextElementUI::CListTextElementUI()
    : m_linkCount(0), m_linkRects{}, m_hotLink(-1), m_ownerList(nullptr) {}

CListTextElementUI::~CListTextElementUI() {
    // Each column slot owns its string; slots that were never set hold null.
    for (int i = 0; i < m_texts.GetSize(); ++i) delete static_cast<CUIString*>(m_texts.GetAt(i));
}

const char* CListTextElementUI::GetClassName() const {
    return "ListTextElementUI";
}

void* CListTextElementUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "ListTextElement") == 0)
        return static_cast<CListTextElementUI*>(this);
    return CListLabelElementUI::GetInterface(name);
}

UINT CListTextElementUI::GetControlFlags() const {
    UINT flags = 4;
    // The set-cursor flag is requested only when the item is enabled and the last paint found
    // links, so the hand cursor can be shown over them.
    if (IsEnabled() && m_linkCount > 0)
        flags |= UIFlagSetCursor;
    return flags;
}

void CListTextElementUI::SetOwner(CControlUI* owner) {
    CListLabelElementUI::SetOwner(owner);
    // The list part is kept alongside the owner part; the column count, the text callback and the
    // column rectangles are reached through it.
    m_ownerList = owner != nullptr ? static_cast<IListUI*>(owner->GetInterface("IList")) : nullptr;
}

const char* CListTextElementUI::GetText(int column) const {
    // A column outside the stored slots, or a slot that was never set, gives null.
    if (column < 0 || column >= m_texts.GetSize())
        return nullptr;
    const CUIString* text = static_cast<const CUIString*>(m_texts.GetAt(column));
    return text != nullptr ? text->GetData() : nullptr;
}

void CListTextElementUI::SetText(int column, const char* text) {
    // Without an owning list the column count is unknown, so the text is ignored. Columns at or
    // beyond the list's column count are ignored as well.
    if (m_ownerList == nullptr)
        return;
    const TUIListInfo* info = m_ownerList->GetListInfo();
    if (info == nullptr || column < 0 || column >= info->columnCount)
        return;
    while (m_texts.GetSize() < info->columnCount) m_texts.Add(nullptr);
    CUIString* current = static_cast<CUIString*>(m_texts.GetAt(column));
    if (current == nullptr && text == nullptr)
        return;
    // An unchanged text triggers no repaint; a null text is compared as the empty string.
    if (current != nullptr && *current == (text != nullptr ? text : ""))
        return;
    if (current == nullptr)
        m_texts.SetAt(column, new CUIString(text));
    else
        *current = text;
    Invalidate();
}

CUIString* CListTextElementUI::GetLinkContent(int index) {
    // Link indexes refer to the links found by the last DrawItemText; an index out of range gives
    // null.
    if (index < 0 || index >= m_linkCount)
        return nullptr;
    return &m_linkTexts[index];
}

int CListTextElementUI::LinkAt(POINT pt) const {
    // The link rectangles come from the last paint. The first one containing the point wins, and
    // -1 means no link.
    for (int i = 0; i < m_linkCount; ++i) {
        if (::PtInRect(&m_linkRects[i], pt))
            return i;
    }
    return -1;
}

void CListTextElementUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent<CListLabelElementUI>(event, m_ownerList))
        return;
    // Over a link the hand cursor is set and the event ends here.
    if (event.kind == EventSetCursor && LinkAt(event.mousePos) >= 0) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
        return;
    }
    // While the item is enabled in its tree, a release on a link sends "link" with the link's
    // index as the parameter and goes no further.
    if (event.kind == EventButtonUp && IsEnabledInTree()) {
        const int link = LinkAt(event.mousePos);
        if (link >= 0) {
            if (m_manager != nullptr)
                m_manager->SendNotify(this, "link", static_cast<WPARAM>(link));
            return;
        }
    }
    if (m_linkCount > 0 && event.kind == EventMouseMove) {
        const int link = LinkAt(event.mousePos);
        // Asks for a repaint only when the pointer moves onto a different link or off one.
        if (link != m_hotLink) {
            Invalidate();
            m_hotLink = link;
        }
    }
    if (event.kind == EventMouseLeave && m_hotLink != -1) {
        Invalidate();
        m_hotLink = -1;
    }
    CListLabelElementUI::HandleEvent(event);
}

SIZE CListTextElementUI::MeasureSize(SIZE /*available*/) {
    // The width is just the fixed width; only the height is measured.
    SIZE size = {m_fixedWidth, m_fixedHeight};
    if (size.cy != 0 || m_manager == nullptr)
        return size;
    const TUIListInfo* info = m_ownerList != nullptr ? m_ownerList->GetListInfo() : nullptr;
    const TUIFont* font =
        info != nullptr ? m_manager->GetFontRecord(info->font) : m_manager->GetDefaultFontRecord();
    // Without list info, the default font is used and no padding is added. With it, a 16-pixel
    // font and padding 3 and 3 give 16 + 8 + 6 = 30.
    size.cy = (font != nullptr ? font->metrics.tmHeight : 0) + 8;
    if (info != nullptr)
        size.cy += info->textPadding.top + info->textPadding.bottom;
    return size;
}

void CListTextElementUI::DrawItemText(HDC hdc, const RECT& rcItem) {
    if (m_ownerList == nullptr)
        return;
    const TUIListInfo* info = m_ownerList->GetListInfo();
    if (info == nullptr)
        return;
    const DWORD color =
        ItemTextColor(*info, m_manager, (m_buttonState & UIStateHot) != 0, m_selected, IsEnabled());
    IListTextProviderUI* provider = m_ownerList->GetTextCallback();
    const RECT& pad = info->textPadding;
    // Links are found anew on every paint and collected from all columns into one table.
    m_linkCount = 0;
    // At most UIListMaxColumns cells are drawn, whatever the list's column count.
    const int columns = info->columnCount < UIListMaxColumns ? info->columnCount : UIListMaxColumns;
    for (int i = 0; i < columns; ++i) {
        // Each cell takes its horizontal extent from the list's column table, which follows the
        // header, and its vertical extent from this item, both inset by the text padding.
        RECT cell = {info->columns[i].left + pad.left, rcItem.top + pad.top,
                     info->columns[i].right - pad.right, rcItem.bottom - pad.bottom};
        const char* text =
            provider != nullptr ? provider->GetItemText(this, m_index, i) : GetText(i);
        if (text == nullptr)
            text = "";
        if (info->showHtml) {
            // found goes in as the number of free link slots and comes back as the number this
            // cell used. With 2 links in column 0, column 1 fills from slot 2 on; when no slot is
            // free, no buffers are passed.
            int found = MaxLinks - m_linkCount;
            RECT* rects = found > 0 ? &m_linkRects[m_linkCount] : nullptr;
            CUIString* names = found > 0 ? &m_linkTexts[m_linkCount] : nullptr;
            // HTML cells use the list's text style as it is, while plain cells are forced onto one
            // line.
            CUIRender::DrawHtmlText(hdc, m_manager, cell, text, color, rects, names, found,
                                    info->textStyle);
            m_linkCount += found;
        } else {
            CUIRender::DrawText(hdc, m_manager, cell, text, color, info->font,
                                info->textStyle | DT_SINGLELINE);
        }
    }
    // Slots past the links found are cleared, so hit tests and GetLinkContent see nothing left
    // from earlier paints.
    for (int i = m_linkCount; i < MaxLinks; ++i) {
        m_linkRects[i] = RECT{0, 0, 0, 0};
        m_linkTexts[i].Empty();
    }
}

// -------------------------------------------------------------- container

CListContainerElementUI::CListContainerElementUI()
    : m_index(-1), m_selected(false), m_buttonState(0), m_owner(nullptr) {}

CListContainerElementUI::~CListContainerElementUI() {}

const char* CListContainerElementUI::GetClassName() const {
    return "ListContainerElementUI";
}

void* CListContainerElementUI::GetInterface(const char* name) {
    // As in the plain element, "ListItem" gives the interface the owner list works through.
    if (name != nullptr && strcmp(name, "ListItem") == 0)
        return static_cast<IListItemUI*>(this);
    if (name != nullptr && strcmp(name, "ListContainerElement") == 0)
        return static_cast<CListContainerElementUI*>(this);
    return CContainerUI::GetInterface(name);
}

UINT CListContainerElementUI::GetControlFlags() const {
    return 4;
}

bool CListContainerElementUI::Activate() {
    return TListItemOps<CListContainerElementUI>::Activate(*this);
}

void CListContainerElementUI::SetVisible(bool visible) {
    // As in the plain element, the base call may delete the item, so the hidden-selection step
    // runs only while it still exists.
    CUILifeWatch watch(m_life);
    CContainerUI::SetVisible(visible);
    if (!watch.Dead())
        TListItemOps<CListContainerElementUI>::DropHiddenSelection(*this);
}

void CListContainerElementUI::ResetWhenDisabled() {
    m_buttonState = 0;
}

void CListContainerElementUI::HandleEvent(TUIEvent& event) {
    typedef TListItemOps<CListContainerElementUI> Ops;
    // Activation is tried before click and hover. What neither handles goes to the owner list, or
    // to the base control when there is no owner.
    if (PassOnUnwantedMouseEvent<CContainerUI>(event, m_owner))
        return;
    if (Ops::HandleActivation(*this, event) || Ops::HandleClickAndHover(*this, event))
        return;
    if (m_owner != nullptr)
        m_owner->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
}

void CListContainerElementUI::SetAttribute(const char* name, const char* value) {
    // As in the plain element, any non-null value selects the item.
    if (name != nullptr && value != nullptr && strcmp(name, "selected") == 0)
        Select(true);
    else
        CContainerUI::SetAttribute(name, value);
}

void CListContainerElementUI::Paint(HDC hdc, const RECT& rcPaint) {
    if (!TListItemOps<CListContainerElementUI>::BeginPaint(*this, rcPaint))
        return;
    DrawItemBk(hdc, m_itemRect);
    // The item background goes under the container's own painting of its children.
    CContainerUI::Paint(hdc, rcPaint);
}

int CListContainerElementUI::GetIndex() const {
    return m_index;
}

void CListContainerElementUI::SetIndex(int index) {
    m_index = index;
}

IListOwnerUI* CListContainerElementUI::GetOwner() {
    return m_owner;
}

void CListContainerElementUI::SetOwner(CControlUI* owner) {
    TListItemOps<CListContainerElementUI>::SetOwner(*this, owner);
}

bool CListContainerElementUI::IsSelected() const {
    return m_selected;
}

bool CListContainerElementUI::Select(bool select) {
    return TListItemOps<CListContainerElementUI>::Select(*this, select);
}

bool CListContainerElementUI::IsExpanded() const {
    return false;
}

bool CListContainerElementUI::Expand(bool /*expand*/) {
    return false;
}

// Draws nothing, because a container item's content is its child controls.
void CListContainerElementUI::DrawItemText(HDC /*hdc*/, const RECT& /*rcItem*/) {}

void CListContainerElementUI::DrawItemBk(HDC hdc, const RECT& /*rcItem*/) {
    TListItemOps<CListContainerElementUI>::DrawItemBk(*this, hdc);
}

void CListContainerElementUI::Invalidate() {
    InvalidateItem(this);
}

}  // namespace ProbeUI
