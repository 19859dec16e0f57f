// CListUI and CListBodyUI (see UIList.h).
#include "UICommon.h"

#include "UIList.h"

#include "UIAttributeValue.h"
#include "UILayoutMath.h"
#include "UIManager.h"
#include "UIScrollBar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ProbeUI {

namespace {

// Null for a null control as well as for one that does not answer "ListItem". Every row step below
// goes through this, so a child without the list-item part is placed and counted but never
// indexed, selected or expanded.
IListItemUI* ItemPartOf(CControlUI* control) {
    return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface("ListItem"))
                              : nullptr;
}

// The control must not be null: each caller checks for null first.
bool IsHeader(CControlUI* control) {
    return control->GetInterface("ListHeader") != nullptr;
}

// Matches any class name that contains the text, so a derived header item whose name embeds it
// also counts as a header item.
bool IsHeaderItem(CControlUI* control) {
    const char* name = control->GetClassName();
    return name != nullptr && strstr(name, "ListHeaderItemUI") != nullptr;
}

// The upper bound is applied before the lower one, so when least exceeds most the least wins, e.g.
// Clamp(50, 100, 80) gives 80, then 100.
int Clamp(int value, int least, int most) {
    if (value > most)
        value = most;
    if (value < least)
        value = least;
    return value;
}

}  // namespace

// ------------------------------------------------------- selection keys

int UIListKeyTarget(const CContainerUI& rows, int curSel, UIListStep step) {
    // Stays -1 when the search finds nothing, which makes the function hand back curSel below.
    int found = -1;
    switch (step) {
        case UIListStepUp:
            // Up searches backward and Down forward, each starting one row past the current one.
            // Home and End search with the same direction as Up.
            found = rows.FindSelectableItem(curSel - 1, false);
            break;
        case UIListStepDown:
            found = rows.FindSelectableItem(curSel + 1, true);
            break;
        case UIListStepHome:
            found = rows.FindSelectableItem(0, false);
            break;
        case UIListStepEnd:
            // Backward from the last row: a forward search from there finds
            // nothing when the last row cannot be picked.
            found = rows.FindSelectableItem(rows.GetCount() - 1, false);
            break;
    }
    // No row found gives the current index back: SelectItem then sees the index it already holds
    // and returns without change.
    return found >= 0 ? found : curSel;
}

// -------------------------------------------------------------------- body

CListBodyUI::CListBodyUI(CListUI* owner)
    : m_owner(owner), m_compareFunc(nullptr), m_compareData(0) {}

CListBodyUI::~CListBodyUI() {}

void CListBodyUI::SetPos(RECT rc) {
    // OnSize handlers may delete this control.
    CUILifeWatch self(m_life);
    CControlUI::SetPos(rc);
    // The base SetPos can run handlers that delete this body, so nothing of it is touched after
    // that.
    if (self.Dead())
        return;
    RECT work = GetInnerRect();
    const bool hbar = IsBarShown(m_horizontalScrollBar);
    const bool vbar = IsBarShown(m_verticalScrollBar);

    TUIBoxLayoutInput in;
    in.vertical = true;
    in.work = work;
    in.available = SIZE{work.right - work.left, work.bottom - work.top};
    // While the horizontal bar is up, rows are measured against the whole scrolled width, e.g. a
    // 300-pixel work area with a range of 200 offers 500.
    if (hbar)
        in.available.cx += m_horizontalScrollBar->GetScrollRange();
    // The origin moves back by both scroll positions, so rows are laid out in content coordinates
    // shifted into view.
    in.origin.x = work.left - (hbar ? m_horizontalScrollBar->GetScrollPos() : 0);
    in.origin.y = work.top - (vbar ? m_verticalScrollBar->GetScrollPos() : 0);
    in.childPadding = m_childPadding;

    // The width the rows need: the widest item, or the header's columns.
    int cxNeeded = 0;
    // Invisible and floating children take no part in the needed width, as they take no place in
    // the box.
    for (int i = 0; i < m_items.GetSize(); ++i) {
        CControlUI* child = ChildAt(i);
        if (!child->IsVisible() || child->IsFloat())
            continue;
        const int width =
            Clamp(child->MeasureSize(in.available).cx, child->GetMinWidth(), child->GetMaxWidth());
        cxNeeded = std::max(cxNeeded, width);
    }
    CListHeaderUI* header = m_owner != nullptr ? m_owner->GetHeader() : nullptr;
    // A header with columns replaces the widest item, even when it measures narrower, so rows line
    // up with the columns and not with their own content.
    if (header != nullptr && header->GetCount() > 0)
        cxNeeded = std::max(0, static_cast<int>(header->MeasureSize(in.available).cx));

    CChildMeasure measure(this);
    // UIBoxLayout gives one rectangle per child, and result.needed is the height the rows take.
    // That height later sizes the vertical bar.
    TUIBoxLayoutResult result = UIBoxLayout(in, DescribeChildren(), &measure);
    // Every row spans all columns.
    for (int i = 0; i < m_items.GetSize() && i < static_cast<int>(result.rects.size()); ++i) {
        CControlUI* child = ChildAt(i);
        if (!child->IsVisible() || child->IsFloat())
            continue;
        const RECT pad = child->GetPadding();
        // The room left after the row's own horizontal padding, but never less than cxNeeded, then
        // clamped to the row's limits. For example, 500 available with 5 and 5 of padding gives
        // 490; with cxNeeded 600 the row gets 600.
        const int width =
            std::max(static_cast<int>(in.available.cx - pad.left - pad.right), cxNeeded);
        RECT& r = result.rects[i];
        // Only the right edge changes: the row keeps the left edge the box gave it.
        r.right = r.left + Clamp(width, child->GetMinWidth(), child->GetMaxWidth());
    }
    // Rows that will not fit show the vertical bar, rows that fit hide it,
    // and either re-runs this layout with the room it leaves. Shown or
    // hidden now, before the rows are placed, each row is placed once,
    // where it stays, not first as the bar was and then again. Only while
    // the horizontal bar stays as it is, which changes the height the rows
    // have.
    const bool hbarStays =
        hbar == (m_horizontalScrollBar != nullptr && cxNeeded > work.right - work.left);
    // hbarStays checks that the horizontal bar's shown state already matches what cxNeeded calls
    // for. Overflow is how far the rows pass the work height, e.g. 800 needed in 600 gives 200,
    // and zero or less when they fit.
    const int overflow = result.needed - (work.bottom - work.top);
    // The vertical bar switches only when its state is wrong for the overflow: shown with nothing
    // to scroll, or hidden while rows spill. The switch is skipped while m_scrollUpdating is set.
    if (hbarStays && m_verticalScrollBar != nullptr && !m_scrollUpdating &&
        (vbar ? overflow <= 0 : overflow > 0)) {
        // The bar's place is a strip of its fixed width just right of the work area, as tall as
        // the work area.
        const RECT place = {work.right, work.top, work.right + m_verticalScrollBar->GetFixedWidth(),
                            work.bottom};
        // Returning here leaves the rows unplaced. The pass that follows the bar change places
        // them.
        UpdateScrollBar(m_verticalScrollBar, overflow, place);
        return;
    }
    // A false result from PlaceChildren ends the pass before either scroll bar is touched.
    if (!PlaceChildren(result.rects))
        return;

    // The horizontal bar's range is the excess width, e.g. rows needing 600 in 450 give 150.
    // Showing the bar resets its position to 0 and takes its height off the work area; hiding it
    // gives that height back.
    if (m_horizontalScrollBar != nullptr) {
        const int width = work.right - work.left;
        if (cxNeeded > width) {
            if (!m_horizontalScrollBar->IsVisible()) {
                m_horizontalScrollBar->SetVisible(true);
                m_horizontalScrollBar->SetScrollRange(cxNeeded - width);
                m_horizontalScrollBar->SetScrollPos(0);
                work.bottom -= m_horizontalScrollBar->GetFixedHeight();
            } else {
                m_horizontalScrollBar->SetScrollRange(cxNeeded - width);
            }
        } else if (m_horizontalScrollBar->IsVisible()) {
            m_horizontalScrollBar->SetVisible(false);
            m_horizontalScrollBar->SetScrollRange(0);
            m_horizontalScrollBar->SetScrollPos(0);
            work.bottom += m_horizontalScrollBar->GetFixedHeight();
        }
    }
    // Gets the work area as adjusted for the horizontal bar, with the width and height the rows
    // need.
    UpdateScrollBars(work, cxNeeded, result.needed);
}

void CListBodyUI::HandleEvent(TUIEvent& event) {
    // Every event that reaches the body, from the rows' area included, is handled by the owning
    // list, so selection keys and wheel rules live in one place.
    if (m_owner != nullptr)
        m_owner->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
}

void CListBodyUI::SetScrollPos(SIZE pos) {
    // The container moves the rows; the header's columns follow a
    // horizontal change.
    const int oldX = GetScrollPos().cx;
    CVerticalLayoutUI::SetScrollPos(pos);
    // The move is read back after the base call instead of taken from pos. Only the horizontal
    // change that actually happened shifts the columns, and a purely vertical scroll leaves them
    // as they are.
    const int dx = GetScrollPos().cx - oldX;
    if (dx != 0 && m_owner != nullptr)
        m_owner->PlaceColumns(dx);
}

// The qsort_s callback: each element is a slot holding a CControlUI pointer, and context is the
// body. Any null, including a missing compare function, reports the two as equal.
int __cdecl CListBodyUI::CompareChildren(void* context, const void* first, const void* second) {
    const CListBodyUI* body = static_cast<const CListBodyUI*>(context);
    if (body == nullptr || first == nullptr || second == nullptr || body->m_compareFunc == nullptr)
        return 0;
    CControlUI* a = *static_cast<CControlUI* const*>(first);
    CControlUI* b = *static_cast<CControlUI* const*>(second);
    if (a == nullptr || b == nullptr)
        return 0;
    // The user's function gets both controls as UINT_PTR values plus the data given to SortItems.
    // Its sign decides the order, as with qsort.
    return body->m_compareFunc(reinterpret_cast<UINT_PTR>(a), reinterpret_cast<UINT_PTR>(b),
                               body->m_compareData);
}

// A null compare function refuses the sort and changes nothing. Otherwise the function and data
// are kept on the body, where CompareChildren reads them through the context pointer.
bool CListBodyUI::SortItems(UIListCompareProc compare, UINT_PTR data) {
    if (compare == nullptr)
        return false;
    m_compareFunc = compare;
    m_compareData = data;
    // The item array holds pointers, so each element is pointer-sized. With fewer than two items
    // nothing moves, but the steps below still run.
    if (m_items.GetSize() > 1)
        qsort_s(m_items.GetData(), m_items.GetSize(), sizeof(void*), &CompareChildren, this);
    // After the sort every row takes its new position as index and loses its selected look, since
    // the old selected index no longer names the same row.
    for (int i = 0; i < m_items.GetSize(); ++i) {
        IListItemUI* item = ItemPartOf(ChildAt(i));
        if (item != nullptr) {
            item->SetIndex(i);
            item->Select(false);
        }
    }
    if (m_owner != nullptr)
        m_owner->SelectItem(-1, false);
    if (m_manager != nullptr) {
        // Lays the rows out again in the current rectangle so they appear in their new order. This
        // is skipped while the body has no manager.
        SetPos(m_itemRect);
        Invalidate();
    }
    return true;
}

// -------------------------------------------------------------------- list

CListUI::CListUI()
    : m_scrollSelect(false),
      m_curSel(-1),
      m_expandedItem(-1),
      m_textCallback(nullptr),
      m_body(new CListBodyUI(this)),
      m_header(new CListHeaderUI) {
    // Goes through CListUI::Add: the control is already m_header, so no swap happens, and it is
    // counted and put at the top.
    Add(m_header);
    // The body is added through the base class. CListUI::Add would treat it as a row and hand it
    // to the body itself.
    CVerticalLayoutUI::Add(m_body);
}

CListUI::~CListUI() {}

const char* CListUI::GetClassName() const {
    return "ListUI";
}

// Three names give this object as the list, list and owner interfaces. Any other name, or a null
// one, goes to the layout base.
void* CListUI::GetInterface(const char* name) {
    if (name != nullptr) {
        if (strcmp(name, "List") == 0)
            return static_cast<CListUI*>(this);
        if (strcmp(name, "IList") == 0)
            return static_cast<IListUI*>(this);
        if (strcmp(name, "IListOwner") == 0)
            return static_cast<IListOwnerUI*>(this);
    }
    return CVerticalLayoutUI::GetInterface(name);
}

UINT CListUI::GetControlFlags() const {
    // A tab stop, so the list can take the keyboard focus that its key handling needs.
    return UIFlagTabStop;
}

// ------------------------------------------------------------ children

IListItemUI* CListUI::ItemAt(int index) const {
    // Null when there is no body, no control at that index, or a control without the list-item
    // part.
    return m_body != nullptr ? ItemPartOf(m_body->GetItemAt(index)) : nullptr;
}

void CListUI::Reindex(int from, int to) {
    // The range is cut to existing rows, e.g. Reindex(-3, 10) over 5 rows sets indexes 0 to 4.
    for (int i = std::max(0, from); i <= to && i < GetCount(); ++i) {
        if (IListItemUI* item = ItemAt(i))
            item->SetIndex(i);
    }
}

void CListUI::RecountColumns() {
    // Capped at UIListMaxColumns, so PlaceColumns never writes past m_listInfo.columns however
    // many header items exist.
    m_listInfo.columnCount =
        m_header != nullptr ? std::min(m_header->GetCount(), static_cast<int>(UIListMaxColumns))
                            : 0;
}

CControlUI* CListUI::GetItemAt(int index) const {
    return m_body != nullptr ? m_body->GetItemAt(index) : nullptr;
}

int CListUI::GetItemIndex(CControlUI* control) const {
    if (control == nullptr)
        return -1;
    // A header's index is its place among the list's own children, a header item's its place in
    // the header, and a row's its place in the body.
    if (IsHeader(control))
        return CVerticalLayoutUI::GetItemIndex(control);
    if (IsHeaderItem(control))
        return m_header != nullptr ? m_header->GetItemIndex(control) : -1;
    if (m_body == nullptr)
        return -1;
    // A row keeps its own index (the list sets it as rows come, go and are
    // sorted): taken when the body holds the row there, else the body is
    // searched. A tree that appends to its last node asks the place of the
    // last row at every child, and a search of all the rows each time made
    // filling the tree cost the square of its rows.
    if (IListItemUI* item = ItemPartOf(control)) {
        // The stored index is trusted only after checking that the body really holds this control
        // there.
        const int known = item->GetIndex();
        if (known >= 0 && known < m_body->GetCount() && m_body->GetItemAt(known) == control)
            return known;
    }
    // The body's search is the fallback when the stored index is stale or the control has no
    // list-item part. Not found comes back as a negative index.
    return m_body->GetItemIndex(control);
}

int CListUI::GetCount() const {
    return m_body != nullptr ? m_body->GetCount() : 0;
}

bool CListUI::Add(CControlUI* control) {
    // Refused before a header is swapped in or an item learns its owner.
    if (control == nullptr || CManagerUI::IsAwaitingCleanup(control))
        return false;
    // A header is a child of the list itself, not of the body.
    if (IsHeader(control)) {
        // Already a child: a second entry would be deleted twice.
        if (CVerticalLayoutUI::GetItemIndex(control) >= 0)
            return false;
        // A new header replaces the current one only while the current one has no columns.
        // Otherwise m_header stays, and the new header is still inserted at the top as a plain
        // child.
        CListHeaderUI* header = static_cast<CListHeaderUI*>(control->GetInterface("ListHeader"));
        if (header != m_header && m_header != nullptr && m_header->GetCount() == 0) {
            CListHeaderUI* old = m_header;
            m_header = header;
            CVerticalLayoutUI::Remove(old);
        }
        // Covers a list whose header was removed earlier.
        if (m_header == nullptr)
            m_header = header;
        RecountColumns();
        // Headers always go in at index 0, above the body.
        return CVerticalLayoutUI::AddAt(control, 0);
    }
    if (IsHeaderItem(control)) {
        if (m_header == nullptr)
            return false;
        // A header item needs a header: without one it is refused.
        const bool added = m_header->Add(control);
        RecountColumns();
        // The header alone would lay out again: the columns and the rows'
        // width follow only from the list's layout.
        RequestLayout();
        return added;
    }
    if (m_body == nullptr)
        return false;
    // The row learns its owner and gets the row count before the add as its index, e.g. 3 with
    // rows 0 to 2 present. That is its place at the end.
    if (IListItemUI* item = ItemPartOf(control)) {
        item->SetOwner(this);
        item->SetIndex(GetCount());
    }
    return m_body->Add(control);
}

bool CListUI::AddAt(CControlUI* control, int index) {
    if (control == nullptr || CManagerUI::IsAwaitingCleanup(control))
        return false;
    // A header ignores the index and always goes to the top.
    if (IsHeader(control))
        return Add(control);
    if (IsHeaderItem(control)) {
        if (m_header == nullptr)
            return false;
        const bool added = m_header->AddAt(control, index);
        RecountColumns();
        RequestLayout();
        return added;
    }
    // Owner and index are set only once the body has taken the control.
    if (m_body == nullptr || !m_body->AddAt(control, index))
        return false;
    if (IListItemUI* item = ItemPartOf(control)) {
        item->SetOwner(this);
        item->SetIndex(index);
    }
    // Every row after the new one moved down one place.
    Reindex(index + 1, GetCount() - 1);
    // The selection follows its row: with row 4 selected, an insert at 2 or at 4 makes it 5.
    if (index <= m_curSel)
        ++m_curSel;
    return true;
}

bool CListUI::Remove(CControlUI* control) {
    if (control == nullptr)
        return false;
    if (IsHeader(control)) {
        // Removing a header other than m_header only drops that child.
        if (control == m_header) {
            // Without a header the header-dependent steps are skipped.
            m_header = nullptr;
            m_listInfo.columnCount = 0;
        }
        return CVerticalLayoutUI::Remove(control);
    }
    if (IsHeaderItem(control)) {
        if (m_header == nullptr || !m_header->Remove(control))
            return false;
        RequestLayout();
        return true;
    }
    if (m_body == nullptr)
        return false;
    // A control the body does not hold is refused.
    const int index = m_body->GetItemIndex(control);
    if (index < 0)
        return false;
    return RemoveAt(index);
}

bool CListUI::RemoveAt(int index) {
    if (m_body == nullptr || !m_body->RemoveAt(index))
        return false;
    // Rows from the removed place on moved up one.
    Reindex(index, GetCount() - 1);
    if (index == m_curSel) {
        // Removing the selected row first clears the selection, so SelectItem does not try to
        // deselect a row that is gone. Then the search starts at the same index, now the row that
        // followed, in the Up key's direction, and the row found is selected without focus.
        m_curSel = -1;
        SelectItem(m_body->FindSelectableItem(index, false), false);
    } else if (index < m_curSel) {
        // A selection after the removed row keeps pointing at the same row.
        --m_curSel;
    }
    return true;
}

bool CListUI::RemoveRows(const std::vector<CControlUI*>& rows) {
    if (m_body == nullptr)
        return false;
    // The selected control is kept before the removal, since indexes shift.
    CControlUI* selected = m_body->GetItemAt(m_curSel);
    // RemoveChildren gives the lowest index removed, negative when none of the rows were there.
    const int first = m_body->RemoveChildren(rows);
    if (first < 0)
        return false;
    Reindex(first, GetCount() - 1);
    // A selection before the first removed row keeps its index. A surviving selected row is found
    // again at its new place; a removed one is replaced as in RemoveAt.
    if (selected != nullptr && m_curSel >= first) {
        if (std::find(rows.begin(), rows.end(), selected) == rows.end()) {
            m_curSel = m_body->GetItemIndex(selected);
        } else {
            m_curSel = -1;
            SelectItem(m_body->FindSelectableItem(first, false), false);
        }
    }
    return true;
}

void CListUI::RemoveAll() {
    // The header and its columns stay, and no itemselect is sent for the lost selection.
    m_curSel = -1;
    m_expandedItem = -1;
    if (m_body != nullptr)
        m_body->RemoveAll();
}

bool CListUI::SetItemIndex(CControlUI* control, int newIndex) {
    if (control == nullptr)
        return false;
    if (IsHeader(control))
        return CVerticalLayoutUI::SetItemIndex(control, newIndex);
    if (IsHeaderItem(control))
        return m_header != nullptr && m_header->SetItemIndex(control, newIndex);
    if (m_body == nullptr)
        return false;
    const int oldIndex = m_body->GetItemIndex(control);
    if (oldIndex < 0)
        return false;
    // Moving a row to its own place succeeds without touching any index.
    if (oldIndex == newIndex)
        return true;
    // The selected row's item part is kept so the selection can follow it after the move.
    IListItemUI* selected = ItemAt(m_curSel);
    if (!m_body->SetItemIndex(control, newIndex))
        return false;
    // Only rows between the two places move, e.g. moving 2 to 5 renumbers 2 to 5.
    Reindex(std::min(oldIndex, newIndex), std::max(oldIndex, newIndex));
    if (selected != nullptr)
        m_curSel = selected->GetIndex();
    return true;
}

// ----------------------------------------------------------- selection

int CListUI::GetCurSel() const {
    return m_curSel;
}

bool CListUI::SelectItem(int index, bool takeFocus) {
    // Asking for the current index succeeds and sends nothing, so SelectItem(-1) with no selection
    // returns true.
    if (index == m_curSel)
        return true;
    const int previous = m_curSel;
    // The old row is deselected and the selection cleared before any check. Every failure below
    // therefore leaves the list with nothing selected.
    if (IListItemUI* old = ItemAt(m_curSel))
        old->Select(false);
    m_curSel = -1;
    // A negative index only clears the selection and reports false.
    if (index < 0 || m_body == nullptr)
        return false;
    CControlUI* control = m_body->GetItemAt(index);
    IListItemUI* item = ItemPartOf(control);
    // Hidden and disabled rows, and controls without the list-item part, cannot be selected.
    if (control == nullptr || !control->IsVisible() || !control->IsEnabled() || item == nullptr)
        return false;
    // Set before the row is told. Select(true) can run code that deletes the list, which the watch
    // detects.
    m_curSel = index;
    CUILifeWatch watch(m_life);
    if (!item->Select(true)) {
        // A row that refuses the selection leaves the list with none, unless the list is already
        // gone.
        if (!watch.Dead())
            m_curSel = -1;
        return false;
    }
    // A deleted list stops here but still reports success, since the row did take the selection.
    if (watch.Dead())
        return true;
    EnsureVisible(m_curSel);
    if (takeFocus) {
        control->SetFocus();
        if (watch.Dead())
            return true;
    }
    // The notification carries the new index as wParam and the previous one as lParam, -1 when
    // there was none.
    if (m_manager != nullptr)
        m_manager->SendNotify(this, "itemselect", static_cast<WPARAM>(m_curSel),
                              static_cast<LPARAM>(previous));
    return true;
}

void CListUI::SelectStep(UIListStep step) {
    // A step that finds no other row selects the current one: nothing moves
    // and nothing is sent.
    if (m_body != nullptr)
        SelectItem(UIListKeyTarget(*m_body, m_curSel, step), true);
}

bool CListUI::ExpandItem(int index, bool expand) {
    // Without multi-expanding, the expanded row collapses first, also when expand is false. So
    // ExpandItem(i, false) collapses whichever row is open, not only row i.
    if (m_expandedItem >= 0 && !m_listInfo.multiExpandable) {
        if (IListItemUI* item = ItemAt(m_expandedItem))
            item->Expand(false);
        m_expandedItem = -1;
    }
    if (expand) {
        CControlUI* control = m_body != nullptr ? m_body->GetItemAt(index) : nullptr;
        IListItemUI* item = ItemPartOf(control);
        // A hidden row or one without the list-item part is refused after the previous row has
        // already collapsed.
        if (control == nullptr || !control->IsVisible() || item == nullptr)
            return false;
        m_expandedItem = index;
        // A row that refuses to expand leaves no row recorded as expanded.
        if (!item->Expand(true)) {
            m_expandedItem = -1;
            return false;
        }
    }
    // Expanding changes row heights, so the whole list lays out again.
    RequestLayout();
    return true;
}

int CListUI::GetExpandedItem() const {
    return m_expandedItem;
}

void CListUI::EnsureVisible(int index) {
    // Does nothing while no row is selected, whatever index is asked for.
    if (m_curSel < 0 || m_body == nullptr)
        return;
    CControlUI* control = m_body->GetItemAt(index);
    if (control == nullptr)
        return;
    const RECT item = control->GetPos();
    const RECT& pos = m_body->GetPos();
    const RECT inset = m_body->GetInset();
    // The visible band is the body's rectangle less its inset and less the horizontal bar when it
    // is shown.
    RECT band = {pos.left + inset.left, pos.top + inset.top, pos.right - inset.right,
                 pos.bottom - inset.bottom};
    CScrollBarUI* hbar = m_body->GetHorizontalScrollBar();
    if (hbar != nullptr && hbar->IsVisible())
        band.bottom -= hbar->GetFixedHeight();
    // A row ending exactly at the band's bottom is not in this test, but neither rule below moves
    // it, so the scroll is zero.
    if (item.top >= band.top && item.bottom < band.bottom)
        return;
    // For example, with a band of 100 to 400 and a row of 380 to 430, dy is 30. For a row taller
    // than the band, the bottom rule wins.
    int dy = 0;
    if (item.top < band.top)
        dy = item.top - band.top;
    if (item.bottom > band.bottom)
        dy = item.bottom - band.bottom;
    Scroll(0, dy);
}

void CListUI::Scroll(int dx, int dy) {
    // Relative to the body's current position; a zero move or a missing body does nothing.
    if ((dx == 0 && dy == 0) || m_body == nullptr)
        return;
    const SIZE pos = m_body->GetScrollPos();
    m_body->SetScrollPos(SIZE{pos.cx + dx, pos.cy + dy});
}

bool CListUI::SortItems(UIListCompareProc compare, UINT_PTR data) {
    return m_body != nullptr && m_body->SortItems(compare, data);
}

bool CListUI::GetScrollSelect() const {
    return m_scrollSelect;
}

void CListUI::SetScrollSelect(bool on) {
    m_scrollSelect = on;
}

TUIListInfo* CListUI::GetListInfo() {
    // Points at the list's own info. Writes through it skip the setters' layout and repaint.
    return &m_listInfo;
}

CListHeaderUI* CListUI::GetHeader() const {
    return m_header;
}

CContainerUI* CListUI::GetList() const {
    return m_body;
}

IListTextProviderUI* CListUI::GetTextCallback() const {
    return m_textCallback;
}

void CListUI::SetTextCallback(IListTextProviderUI* provider) {
    m_textCallback = provider;
}

// ------------------------------------------------------ layout and input

void CListUI::SetPos(RECT rc) {
    CUILifeWatch self(m_life);
    CVerticalLayoutUI::SetPos(rc);
    if (self.Dead())
        return;
    const int cx = m_body != nullptr ? m_body->GetScrollPos().cx : 0;
    // The base layout places the header's columns unscrolled, so the full horizontal scroll is
    // applied here. The body's SetScrollPos passes only the change.
    PlaceColumns(cx);
}

// Records each column's rectangle in m_listInfo.columns, moved left by shift, for the rows to draw
// in.
void CListUI::PlaceColumns(int shift) {
    if (m_header == nullptr)
        return;
    RecountColumns();
    const bool hidden = !m_header->IsVisible();
    // A hidden header is laid out at the list's width with zero height, so its columns still get
    // positions. Its items are made internally visible around that and hidden again after. The
    // full scroll is used, since that layout placed them unscrolled.
    if (hidden) {
        for (int i = 0; i < m_header->GetCount(); ++i)
            m_header->GetItemAt(i)->SetInternalVisible(true);
        m_header->SetPos(RECT{m_itemRect.left, 0, m_itemRect.right, 0});
        shift = m_body != nullptr ? m_body->GetScrollPos().cx : 0;
    }
    for (int i = 0; i < m_listInfo.columnCount; ++i) {
        CControlUI* column = m_header->GetItemAt(i);
        if (column == nullptr || column->IsFloat())
            continue;
        // A hidden column takes no room: its rows draw nothing for it, as
        // for a column hidden from the start.
        if (!column->IsVisible()) {
            m_listInfo.columns[i] = RECT{0, 0, 0, 0};
            continue;
        }
        // A shift of 40 moves a column at left 100 to 60. A negative shift moves columns right.
        if (shift != 0) {
            RECT rc = column->GetPos();
            ::OffsetRect(&rc, -shift, 0);
            column->SetPos(rc);
        }
        m_listInfo.columns[i] = column->GetPos();
    }
    if (hidden) {
        for (int i = 0; i < m_header->GetCount(); ++i)
            m_header->GetItemAt(i)->SetInternalVisible(false);
    }
}

void CListUI::HandleEvent(TUIEvent& event) {
    // Mouse events the list does not take go to the parent first.
    if (PassOnUnwantedMouseEvent<CVerticalLayoutUI>(event, m_parent))
        return;
    switch (event.kind) {
        case EventSetFocus:
            m_focused = true;
            return;
        case EventKillFocus:
            m_focused = false;
            return;
        case EventKeyDown:
            // A disabled list ignores its keys without passing them on.
            if (!IsEnabledInTree())
                return;
            // Only the key's low byte is compared with the virtual-key codes.
            switch (static_cast<unsigned char>(event.key)) {
                case VK_RETURN:
                    // Enter activates the selected row; with none it does nothing.
                    if (m_curSel != -1 && GetItemAt(m_curSel) != nullptr)
                        GetItemAt(m_curSel)->Activate();
                    return;
                case VK_PRIOR:
                    ScrollPageUp();
                    return;
                case VK_NEXT:
                    ScrollPageDown();
                    return;
                case VK_END:
                    SelectStep(UIListStepEnd);
                    return;
                case VK_HOME:
                    SelectStep(UIListStepHome);
                    return;
                case VK_UP:
                    SelectStep(UIListStepUp);
                    return;
                case VK_DOWN:
                    SelectStep(UIListStepDown);
                    return;
                default:
                    break;
            }
            break;
        case EventScrollWheel:
            // Wheel code 0 goes up and 1 down; other codes go to the base class.
            switch (LOWORD(event.wParam)) {
                // A wheel that selects moves a disabled list's selection no
                // more than its keys do.
                case 0:
                    // Without scroll-select the wheel scrolls a line. With it, the wheel moves the
                    // selection like the arrow keys, and only on an enabled list.
                    if (!m_scrollSelect)
                        ScrollLineUp();
                    else if (IsEnabledInTree())
                        SelectStep(UIListStepUp);
                    return;
                case 1:
                    if (!m_scrollSelect)
                        ScrollLineDown();
                    else if (IsEnabledInTree())
                        SelectStep(UIListStepDown);
                    return;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    CVerticalLayoutUI::HandleEvent(event);
}

void CListUI::SetAttribute(const char* name, const char* value) {
    // A null name or value is ignored.
    if (name == nullptr || value == nullptr)
        return;
    if (strcmp(name, "header") == 0) {
        if (m_header != nullptr)
            m_header->SetVisible(strcmp(value, "hidden") != 0);
    } else if (strcmp(name, "headerbkimage") == 0) {
        if (m_header != nullptr)
            m_header->SetBkImage(value);
    } else if (strcmp(name, "scrollselect") == 0) {
        // Only the exact text "true" turns a flag on, here and below; anything else turns it off.
        SetScrollSelect(strcmp(value, "true") == 0);
    } else if (strcmp(name, "multiexpanding") == 0) {
        SetMultiExpanding(strcmp(value, "true") == 0);
    } else if (strcmp(name, "itemfont") == 0) {
        // Through the setters: the rows measure by the font and style.
        SetItemFont(atoi(value));
    } else if (strcmp(name, "itemalign") == 0) {
        // UIListAlignStyle works from the current style, so only the alignment bits the value
        // names change.
        SetItemTextStyle(UIListAlignStyle(m_listInfo.textStyle, value));
    } else if (strcmp(name, "itemendellipsis") == 0) {
        // Only the ellipsis bit changes; the other style bits stay.
        SetItemTextStyle(strcmp(value, "true") == 0 ? (m_listInfo.textStyle | DT_END_ELLIPSIS)
                                                    : (m_listInfo.textStyle & ~DT_END_ELLIPSIS));
    } else if (strcmp(name, "itemtextpadding") == 0) {
        SetItemTextPadding(UIAttr::Rect(value));
    } else if (strcmp(name, "itemtextcolor") == 0) {
        SetItemTextColor(UIAttr::Color(value));
    } else if (strcmp(name, "itembkcolor") == 0) {
        SetItemBkColor(UIAttr::Color(value));
    } else if (strcmp(name, "itemselectedtextcolor") == 0) {
        SetSelectedItemTextColor(UIAttr::Color(value));
    } else if (strcmp(name, "itemselectedbkcolor") == 0) {
        SetSelectedItemBkColor(UIAttr::Color(value));
    } else if (strcmp(name, "itemhottextcolor") == 0) {
        SetHotItemTextColor(UIAttr::Color(value));
    } else if (strcmp(name, "itemhotbkcolor") == 0) {
        SetHotItemBkColor(UIAttr::Color(value));
    } else if (strcmp(name, "itemdisabledtextcolor") == 0) {
        SetDisabledItemTextColor(UIAttr::Color(value));
    } else if (strcmp(name, "itemdisabledbkcolor") == 0) {
        SetDisabledItemBkColor(UIAttr::Color(value));
    } else if (strcmp(name, "itemlinecolor") == 0) {
        SetItemLineColor(UIAttr::Color(value));
    } else if (strcmp(name, "itembkimage") == 0) {
        SetItemBkImage(value);
    } else if (strcmp(name, "itemselectedimage") == 0) {
        SetSelectedItemImage(value);
    } else if (strcmp(name, "itemhotimage") == 0) {
        SetHotItemImage(value);
    } else if (strcmp(name, "itemdisabledimage") == 0) {
        SetDisabledItemImage(value);
    } else if (strcmp(name, "itemaltbk") == 0) {
        SetAlternateBk(strcmp(value, "true") == 0);
    } else if (strcmp(name, "itemshowhtml") == 0) {
        SetItemShowHtml(strcmp(value, "true") == 0);
    } else if (m_body != nullptr &&
               (strcmp(name, "vscrollbar") == 0 || strcmp(name, "hscrollbar") == 0 ||
                strcmp(name, "vscrollbarstyle") == 0 || strcmp(name, "hscrollbarstyle") == 0)) {
        // The bars are the body's: read both of them there, so that one
        // attribute does not drop the bar the other one made.
        m_body->SetAttribute(name, value);
    } else {
        // Other names go to the layout base.
        CVerticalLayoutUI::SetAttribute(name, value);
    }
}

// ------------------------------------------------- the body's scrolling

int CListUI::GetChildPadding() const {
    // The list's own child padding is not used: the rows are the body's children.
    return m_body != nullptr ? m_body->GetChildPadding() : 0;
}

void CListUI::SetChildPadding(int padding) {
    if (m_body != nullptr)
        m_body->SetChildPadding(padding);
}

SIZE CListUI::GetScrollPos() const {
    return m_body != nullptr ? m_body->GetScrollPos() : SIZE{0, 0};
}

SIZE CListUI::GetScrollRange() const {
    return m_body != nullptr ? m_body->GetScrollRange() : SIZE{0, 0};
}

void CListUI::SetScrollPos(SIZE pos) {
    if (m_body != nullptr)
        m_body->SetScrollPos(pos);
}

// Each scroll command forwards to the body and is a no-op without one.
#define PROBEUI_LIST_TO_BODY(name) \
    void CListUI::name() {         \
        if (m_body != nullptr)     \
            m_body->name();        \
    }
PROBEUI_LIST_TO_BODY(ScrollLineUp)
PROBEUI_LIST_TO_BODY(ScrollLineDown)
PROBEUI_LIST_TO_BODY(ScrollPageUp)
PROBEUI_LIST_TO_BODY(ScrollPageDown)
PROBEUI_LIST_TO_BODY(ScrollToTop)
PROBEUI_LIST_TO_BODY(ScrollToBottom)
PROBEUI_LIST_TO_BODY(ScrollLineLeft)
PROBEUI_LIST_TO_BODY(ScrollLineRight)
PROBEUI_LIST_TO_BODY(ScrollPageLeft)
PROBEUI_LIST_TO_BODY(ScrollPageRight)
PROBEUI_LIST_TO_BODY(ScrollToLeft)
PROBEUI_LIST_TO_BODY(ScrollToRight)
#undef PROBEUI_LIST_TO_BODY

void CListUI::EnableScrollBar(bool vertical, bool horizontal) {
    if (m_body != nullptr)
        m_body->EnableScrollBar(vertical, horizontal);
}

CScrollBarUI* CListUI::GetVerticalScrollBar() const {
    return m_body != nullptr ? m_body->GetVerticalScrollBar() : nullptr;
}

CScrollBarUI* CListUI::GetHorizontalScrollBar() const {
    return m_body != nullptr ? m_body->GetHorizontalScrollBar() : nullptr;
}

// ---------------------------------------------------------- item display

// Setters that store and ask for a new layout, that store and repaint, and
// that only store.
#define PROBEUI_LIST_INFO(Type, Get, Set, field, after) \
    Type CListUI::Get() const {                         \
        return m_listInfo.field;                        \
    }                                                   \
    void CListUI::Set(Type value) {                     \
        m_listInfo.field = value;                       \
        after;                                          \
    }
// Font, style and padding change how rows measure, so they request a layout. Colours and the
// alternate flag only repaint. Multi-expanding only stores and takes effect at the next
// ExpandItem.
PROBEUI_LIST_INFO(int, GetItemFont, SetItemFont, font, RequestLayout())
PROBEUI_LIST_INFO(UINT, GetItemTextStyle, SetItemTextStyle, textStyle, RequestLayout())
PROBEUI_LIST_INFO(RECT, GetItemTextPadding, SetItemTextPadding, textPadding, RequestLayout())
PROBEUI_LIST_INFO(DWORD, GetItemTextColor, SetItemTextColor, textColor, Invalidate())
PROBEUI_LIST_INFO(DWORD, GetItemBkColor, SetItemBkColor, bkColor, Invalidate())
PROBEUI_LIST_INFO(bool, IsAlternateBk, SetAlternateBk, alternateBk, Invalidate())
PROBEUI_LIST_INFO(DWORD, GetSelectedItemTextColor, SetSelectedItemTextColor, selectedTextColor,
                  Invalidate())
PROBEUI_LIST_INFO(DWORD, GetSelectedItemBkColor, SetSelectedItemBkColor, selectedBkColor,
                  Invalidate())
PROBEUI_LIST_INFO(DWORD, GetHotItemTextColor, SetHotItemTextColor, hotTextColor, Invalidate())
PROBEUI_LIST_INFO(DWORD, GetHotItemBkColor, SetHotItemBkColor, hotBkColor, Invalidate())
PROBEUI_LIST_INFO(DWORD, GetDisabledItemTextColor, SetDisabledItemTextColor, disabledTextColor,
                  Invalidate())
PROBEUI_LIST_INFO(DWORD, GetDisabledItemBkColor, SetDisabledItemBkColor, disabledBkColor,
                  Invalidate())
PROBEUI_LIST_INFO(DWORD, GetItemLineColor, SetItemLineColor, lineColor, Invalidate())
PROBEUI_LIST_INFO(bool, IsMultiExpanding, SetMultiExpanding, multiExpandable, (void)0)
#undef PROBEUI_LIST_INFO

#define PROBEUI_LIST_IMAGE(Get, Set, field) \
    const char* CListUI::Get() const {      \
        return m_listInfo.field;            \
    }                                       \
    void CListUI::Set(const char* image) {  \
        m_listInfo.field = image;           \
        Invalidate();                       \
    }
PROBEUI_LIST_IMAGE(GetItemBkImage, SetItemBkImage, bkImage)
PROBEUI_LIST_IMAGE(GetSelectedItemImage, SetSelectedItemImage, selectedImage)
PROBEUI_LIST_IMAGE(GetHotItemImage, SetHotItemImage, hotImage)
PROBEUI_LIST_IMAGE(GetDisabledItemImage, SetDisabledItemImage, disabledImage)
#undef PROBEUI_LIST_IMAGE

bool CListUI::IsItemShowHtml() const {
    return m_listInfo.showHtml;
}

void CListUI::SetItemShowHtml(bool showHtml) {
    // The same value returns without a new layout.
    if (m_listInfo.showHtml == showHtml)
        return;
    m_listInfo.showHtml = showHtml;
    // Markup changes how the rows measure, so the list lays out again.
    RequestLayout();
}

}  // namespace ProbeUI
