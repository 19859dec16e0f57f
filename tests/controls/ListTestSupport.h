// Helpers of the list tests: a minimal list owner (a vertical layout that
// answers "IListOwner" and keeps one selection, as a combo does), a
// recorder of every notification in order, and a one-colour image
// registered with a manager under a name.
#pragma once

#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIListInterfaces.h"
#include "UIManager.h"
#include "UIRender.h"

#include "../core/LayoutTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace listtest {

class TestOwner : public ProbeUI::CVerticalLayoutUI, public ProbeUI::IListOwnerUI {
public:
    void* GetInterface(const char* name) override {
        if (strcmp(name, "IListOwner") == 0)
            return static_cast<ProbeUI::IListOwnerUI*>(this);
        return CVerticalLayoutUI::GetInterface(name);
    }
    ProbeUI::TUIListInfo* GetListInfo() override { return &m_info; }
    int GetCurSel() const override { return m_cur; }
    bool SelectItem(int index, bool /*takeFocus*/ = false) override {
        m_calls.push_back(index);
        if (index == m_cur)
            return true;
        const int previous = m_cur;
        if (ProbeUI::IListItemUI* old = Item(m_cur))
            old->Select(false);
        m_cur = -1;
        ProbeUI::IListItemUI* item = Item(index);
        if (item == nullptr)
            return false;
        m_cur = index;
        item->Select(true);
        if (m_manager != nullptr)
            m_manager->SendNotify(this, "itemselect", index, previous);
        return true;
    }
    void HandleEvent(ProbeUI::TUIEvent& event) override {
        m_events.push_back(event.kind);
        CVerticalLayoutUI::HandleEvent(event);
    }
    bool Add(ProbeUI::CControlUI* control) override {
        if (auto* item = static_cast<ProbeUI::IListItemUI*>(control->GetInterface("ListItem"))) {
            item->SetOwner(this);
            item->SetIndex(GetCount());
        }
        return CVerticalLayoutUI::Add(control);
    }
    ProbeUI::IListItemUI* Item(int index) const {
        ProbeUI::CControlUI* c = GetItemAt(index);
        return c != nullptr ? static_cast<ProbeUI::IListItemUI*>(c->GetInterface("ListItem"))
                            : nullptr;
    }

    ProbeUI::TUIListInfo m_info;
    int m_cur = -1;
    std::vector<int> m_calls;
    std::vector<int> m_events;
};

// Every notification, as "type:wParam:lParam".
class Journal : public ProbeUI::INotifyUI {
public:
    void Notify(ProbeUI::TUINotify& msg) override {
        m_seen.push_back(std::string(msg.type.GetData()) + ":" + std::to_string(msg.wParam) + ":" +
                         std::to_string(static_cast<long>(msg.lParam)));
        m_senders.push_back(msg.sender);
    }
    std::vector<std::string> m_seen;
    std::vector<ProbeUI::CControlUI*> m_senders;
};

// A width x height image of one opaque colour (0xRRGGBB) known to the
// manager by name.
inline void AddSolidImage(ProbeUI::CManagerUI& manager, const char* name, DWORD rgb, int width = 4,
                          int height = 4) {
    DWORD* bits = nullptr;
    HBITMAP bitmap = ProbeUI::CUIRender::CreateDib32(width, height, &bits);
    for (int i = 0; i < width * height; ++i) bits[i] = 0xFF000000 | rgb;
    manager.AddImage(name, bitmap, width, height, false);
}

}  // namespace listtest
