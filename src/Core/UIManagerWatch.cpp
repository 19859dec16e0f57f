// CManagerUI's guards for handlers that call out: the control watch and
// the listener array (see UIManagerInternal.h). Kept in a file of their own,
// apart from the handlers that use them, so the compiler does not inline the
// linking of a stack object into the manager and then warn about it.
#include "UICommon.h"

#include "UIManager.h"

#include "UIManagerInternal.h"

namespace ProbeUI {

CManagerUI::CControlWatch::CControlWatch(CManagerUI* manager, CControlUI** slot)
    : m_manager(manager), m_slot(slot), m_prev(nullptr), m_next(manager->m_watches) {
    if (m_next)
        m_next->m_prev = this;
    manager->m_watches = this;
}

CManagerUI::CControlWatch::~CControlWatch() {
    if (!m_manager)
        return;
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_manager->m_watches = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
}

bool CManagerUI::CListenerArray::Add(void* p) {
    return m_items.Add(p);
}

bool CManagerUI::CListenerArray::Remove(void* p) {
    if (!p)
        return false;
    const int index = m_items.Find(p);
    if (index < 0)
        return false;
    if (m_depth > 0) {
        // The array is being walked by index: keep the slots where they are.
        m_items.SetAt(index, nullptr);
        m_holes = true;
        return true;
    }
    return m_items.Remove(index);
}

void CManagerUI::CListenerArray::EndCall() {
    if (--m_depth > 0 || !m_holes)
        return;
    for (int i = m_items.GetSize() - 1; i >= 0; --i) {
        if (!m_items.GetAt(i))
            m_items.Remove(i);
    }
    m_holes = false;
}

}  // namespace ProbeUI
