// CTabLayoutUI: shows one of its children at a time, the current one, and
// sends "tabselect" (wParam the new index, lParam the previous one) when
// SelectItem changes it. The first child added that is visible by its own
// flag (whether the tab shows or not) becomes current; every later one is
// hidden as it is added.
#pragma once

#include "UICommon.h"

#include "UIContainer.h"

namespace ProbeUI {

class CTabLayoutUI : public CContainerUI {
public:
    CTabLayoutUI();
    ~CTabLayoutUI() override;

    const char* GetClassName() const override;
    // "TabLayout": this layout; else the container's answer.
    void* GetInterface(const char* name) override;
    void SetPos(RECT rc) override;
    // "selectedid" selects, then every attribute goes to the container.
    void SetAttribute(const char* name, const char* value) override;

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    // The current child stays current where it moves to.
    bool SetItemIndex(CControlUI* control, int newIndex) override;
    // Removing the current child makes child 0 current, without "tabselect".
    bool Remove(CControlUI* control) override;
    void RemoveAll() override;

    // -1 when there is no current child.
    int GetCurSel() const;
    // Makes the child at index current: it shows, the others hide. Their
    // focus handlers may remove or insert pages meanwhile, even take the
    // page asked for out and put it back; that page is still the one shown,
    // GetCurSel names its index then, and "tabselect" carries that index
    // (and the previous current index as it was when asked). False when a
    // handler removed the page asked for (the current page is then the one
    // Remove chose) or deleted this layout. Unless the layout was deleted,
    // exactly one page shows afterwards, the one GetCurSel names.
    bool SelectItem(int index);
    bool SelectItem(CControlUI* control);

protected:
    int m_curSel;
};

}  // namespace ProbeUI
