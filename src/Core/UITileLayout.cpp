// CTileLayoutUI (see UITileLayout.h); the grid is UITileLayout of the layout
// arithmetic.
#include "UICommon.h"

#include "UIAttributeValue.h"
#include "UITileLayout.h"

#include "UILayoutMath.h"
#include "UIScrollBar.h"

#include <cstdlib>
#include <cstring>

namespace ProbeUI {

// The grid starts with a zero item size and one column, so children stack in a single column until
// "itemsize" or "columns" is set.
CTileLayoutUI::CTileLayoutUI() : m_itemSize{0, 0}, m_columns(1) {}

CTileLayoutUI::~CTileLayoutUI() {}

const char* CTileLayoutUI::GetClassName() const {
    return "TileLayoutUI";
}

void* CTileLayoutUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "TileLayout") == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

SIZE CTileLayoutUI::GetItemSize() const {
    return m_itemSize;
}

void CTileLayoutUI::SetItemSize(SIZE size) {
    // Setting the size it already has requests no new layout.
    if (m_itemSize.cx == size.cx && m_itemSize.cy == size.cy)
        return;
    m_itemSize = size;
    RequestLayout();
}

int CTileLayoutUI::GetColumns() const {
    return m_columns;
}

void CTileLayoutUI::SetColumns(int columns) {
    // A count of 0 or less is dropped, so m_columns is never set below 1 here; an equal count
    // still requests a layout.
    if (columns <= 0)
        return;
    m_columns = columns;
    RequestLayout();
}

void CTileLayoutUI::SetAttribute(const char* name, const char* value) {
    if (name != nullptr && value != nullptr && strcmp(name, "itemsize") == 0) {
        SetItemSize(UIAttr::Size(value));
    } else if (name != nullptr && value != nullptr && strcmp(name, "columns") == 0) {
        // atoi yields 0 for text that is not a number, which SetColumns then ignores.
        SetColumns(atoi(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CTileLayoutUI::SetPos(RECT rc) {
    // OnSize handlers may delete this control.
    CUILifeWatch self(m_life);
    CControlUI::SetPos(rc);
    if (self.Dead())
        return;
    // With no children there is nothing to place, and the scroll bars are told that no extent is
    // needed.
    if (m_items.GetSize() == 0) {
        UpdateScrollBars(GetInsetRect(), 0, 0);
        return;
    }
    const RECT work = GetInnerRect();
    TUITileLayoutInput in;
    in.work = work;
    in.itemSize = m_itemSize;
    in.columns = m_columns;
    // A bar's range and position count only while it shows; otherwise the input keeps its own
    // initial values for them.
    if (IsBarShown(m_horizontalScrollBar)) {
        in.extraWidth = m_horizontalScrollBar->GetScrollRange();
        in.scrollX = m_horizontalScrollBar->GetScrollPos();
    }
    if (IsBarShown(m_verticalScrollBar))
        in.scrollY = m_verticalScrollBar->GetScrollPos();
    in.childPadding = m_childPadding;

    CChildMeasure measure(this);
    const TUITileLayoutResult result = UITileLayout(in, DescribeChildren(), &measure);
    // The grid arithmetic returns the column count it used, and storing it makes GetColumns report
    // the count of this layout.
    m_columns = result.columns;
    if (!PlaceChildren(result.rects))
        return;
    // The scroll bars are measured against the inner rectangle the grid used, not the inset
    // rectangle of the empty case.
    UpdateScrollBars(work, 0, result.needed);
}

}  // namespace ProbeUI
