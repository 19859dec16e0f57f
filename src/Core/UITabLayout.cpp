// CTabLayoutUI (see UITabLayout.h).
#include "UICommon.h"

#include "UITabLayout.h"

#include "UIManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

// A measured length of 0 takes what is available (never below 0); then the
// child's limits, the lower one first.
int FitLength(int measured, int available, int minLen, int maxLen) {
    int length = measured != 0 ? measured : std::max(available, 0);
    if (length < minLen)
        length = minLen;
    if (length > maxLen)
        length = maxLen;
    return length;
}

}  // namespace

CTabLayoutUI::CTabLayoutUI() : m_curSel(-1) {}

CTabLayoutUI::~CTabLayoutUI() {}

const char* CTabLayoutUI::GetClassName() const {
    return "TabLayoutUI";
}

void* CTabLayoutUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "TabLayout") == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

// A page is judged by its own flag: in a tab that does not show, every page
// reads hidden, yet the first one that would show becomes current, as it
// would in a tab that shows.
bool CTabLayoutUI::Add(CControlUI* control) {
    if (!CContainerUI::Add(control))
        return false;
    if (m_curSel == -1 && control->IsSelfVisible())
        m_curSel = GetItemIndex(control);
    else
        control->SetVisible(false);
    return true;
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index))
        return false;
    if (m_curSel == -1 && control->IsSelfVisible()) {
        m_curSel = GetItemIndex(control);
    } else {
        control->SetVisible(false);
        // The current child moved up by one.
        if (m_curSel != -1 && index <= m_curSel)
            m_curSel += 1;
    }
    return true;
}

bool CTabLayoutUI::SetItemIndex(CControlUI* control, int newIndex) {
    // The current page stays current wherever it, or another page, moves;
    // the container asks for the layout that places it.
    CControlUI* current = ChildAt(m_curSel);
    if (!CContainerUI::SetItemIndex(control, newIndex))
        return false;
    if (current != nullptr)
        m_curSel = GetItemIndex(current);
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
    if (control == nullptr)
        return false;
    const int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control))
        return false;
    if (index == m_curSel) {
        if (m_items.GetSize() > 0) {
            m_curSel = 0;
            ChildAt(0)->SetVisible(true);
        } else {
            m_curSel = -1;
        }
        RequestParentLayout();
    } else if (index < m_curSel) {
        m_curSel -= 1;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    m_curSel = -1;
    CContainerUI::RemoveAll();
    RequestParentLayout();
}

int CTabLayoutUI::GetCurSel() const {
    return m_curSel;
}

bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= m_items.GetSize())
        return false;
    if (index == m_curSel)
        return true;
    const int old = m_curSel;
    // The page asked for is this control, wherever the handlers below move
    // it: Remove and AddAt keep m_curSel on it as pages before it come and go.
    CUIWatchedPtr<CControlUI> target(ChildAt(index));
    m_curSel = index;
    // Hiding a page takes the focus from it and showing one gives it the
    // focus: "killfocus" and "setfocus" handlers may remove pages, or delete
    // this tab layout. Then nothing of it is touched again, and the caller
    // learns that the selection did not go through.
    CUILifeWatch self(m_life);
    const bool alive = WalkChildren([this, &target, &self](CControlUI* child, int) {
        if (child != target.Get()) {
            child->SetVisible(false);
            return true;
        }
        CUIWatchedPtr<CControlUI> page(child);
        page->SetVisible(true);
        if (page)
            page->SetFocus();
        if (self.Dead())
            return true;
        // A handler may have taken the page out and put it back: Remove and
        // Add then left another page current, and that one would be placed.
        const int at = GetItemIndex(page.Get());
        if (at >= 0)
            m_curSel = at;
        SetPos(m_itemRect);
        return true;
    });
    if (!alive)
        return false;
    // Handlers may also have shown a page the walk had hidden (Remove shows
    // page 0 when it takes the current one). Exactly one page shows, the
    // current one: the page asked for while it is here, else the one Remove
    // chose. Only a page that reads wrong is told again, so each page
    // normally hears once; in a hidden tab every page reads hidden, so the
    // others are all told.
    const bool kept = GetItemIndex(target.Get()) >= 0;
    CUIWatchedPtr<CControlUI> shown(kept ? target.Get() : ChildAt(m_curSel));
    const bool tabShown = IsVisible();
    if (!WalkChildren([&shown, tabShown](CControlUI* child, int) {
            if (child != shown.Get() && (child->IsVisible() || !tabShown))
                child->SetVisible(false);
            return true;
        }))
        return false;
    const int now = GetItemIndex(shown.Get());
    if (now >= 0) {
        m_curSel = now;
        if (!shown->IsVisible()) {
            shown->SetVisible(true);
            if (self.Dead())
                return false;
        }
    }
    RequestParentLayout();
    // A handler removed the page asked for: the selection did not go through.
    if (!kept || now < 0)
        return false;
    if (m_manager != nullptr) {
        m_manager->MoveFocus(true);
        if (self.Dead())
            return false;
        m_manager->SendNotify(this, "tabselect", static_cast<WPARAM>(m_curSel),
                              static_cast<LPARAM>(old));
    }
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (index == -1)
        return false;
    return SelectItem(index);
}

void CTabLayoutUI::SetAttribute(const char* name, const char* value) {
    if (name != nullptr && value != nullptr && strcmp(name, "selectedid") == 0)
        SelectItem(atoi(value));
    CContainerUI::SetAttribute(name, value);
}

void CTabLayoutUI::SetPos(RECT rc) {
    // OnSize handlers may delete this control.
    CUILifeWatch self(m_life);
    CControlUI::SetPos(rc);
    if (self.Dead())
        return;
    const RECT work = GetInsetRect();
    WalkChildren([this, &work](CControlUI* child, int i) {
        if (!child->IsVisible())
            return true;
        if (child->IsFloat()) {
            PlaceFloatChild(i);
            return true;
        }
        if (i != m_curSel)
            return true;
        const RECT pad = child->GetPadding();
        const RECT cell = {work.left + pad.left, work.top + pad.top, work.right - pad.right,
                           work.bottom - pad.bottom};
        const SIZE avail = {cell.right - cell.left, cell.bottom - cell.top};
        const SIZE measured = child->MeasureSize(avail);
        const int cx = FitLength(measured.cx, avail.cx, child->GetMinWidth(), child->GetMaxWidth());
        const int cy =
            FitLength(measured.cy, avail.cy, child->GetMinHeight(), child->GetMaxHeight());
        child->SetPos(RECT{cell.left, cell.top, cell.left + cx, cell.top + cy});
        return true;
    });
}

}  // namespace ProbeUI
