/*
 * Routes a notification to a handler member function. DispatchNotify first offers it to each pump
 * registered under a name that matches the notification's virtual window name without regard to
 * case, and stops at the first one that handles it; otherwise it falls back to this pump's own
 * maps. DispatchToMap walks from the most derived map through each pfnGetBaseMap link and calls
 * the first row found, using the row's signature. FindMapEntry makes the choice inside one table.
 */
#include "UICommon.h"

#include "UINotifyPump.h"

#include "UIControl.h"

namespace ProbeUI {

// The root table holds only the terminator, so a lookup that reaches the root finds nothing there.
const TUIMsgMapEntry CNotifyPump::s_messageEntries[] = {
    {"", "", UISig_end, UIMsgHandler()},
};

// The null base link is what ends the walk in DispatchToMap.
const TUIMsgMap CNotifyPump::s_messageMap = {nullptr, &CNotifyPump::s_messageEntries[0]};

const TUIMsgMap* CNotifyPump::GetThisMessageMap() {
    return &s_messageMap;
}

const TUIMsgMap* CNotifyPump::GetMessageMap() const {
    return &s_messageMap;
}

CNotifyPump::CNotifyPump() : m_virtualWnds(CUIStringMap::DEFAULT_BUCKETS) {}

bool CNotifyPump::AddVirtualWnd(CUIString name, CNotifyPump* pump) {
    return m_virtualWnds.Insert(name, pump);
}

bool CNotifyPump::RemoveVirtualWnd(CUIString name) {
    return m_virtualWnds.Remove(name);
}

void CNotifyPump::DispatchNotify(TUINotify& msg) {
    if (!msg.virtualWnd.IsEmpty()) {
        // The table's keys are exact; the names the skins give are matched
        // without case, so every key is looked at.
        for (int i = 0; i < m_virtualWnds.GetSize(); ++i) {
            const char* key = m_virtualWnds.GetAt(i);
            if (key == nullptr || msg.virtualWnd.CompareNoCase(key) != 0)
                continue;
            CNotifyPump* pump = static_cast<CNotifyPump*>(m_virtualWnds.Find(key, false));
            // A pump with no row for the notification does not end the loop, so a later key that
            // differs only in case is still tried.
            if (pump != nullptr && pump->DispatchToMap(msg))
                return;
        }
    }
    DispatchToMap(msg);
}

bool CNotifyPump::DispatchToMap(TUINotify& msg) {
    const TUIMsgMapEntry* row = nullptr;
    // The walk stops at the first map that yields a row, so a derived map's any-sender row beats a
    // base map's row that names the sender.
    for (const TUIMsgMap* map = GetMessageMap(); map != nullptr && row == nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr)
        row = FindMapEntry(map->lpEntries, msg);
    if (row == nullptr)
        return false;
    switch (row->nSig) {
        case UISig_lwl:
            (this->*row->pfn.params)(msg.wParam, msg.lParam);
            return true;
        case UISig_vn:
            (this->*row->pfn.notify)(msg);
            return true;
        // A row with an unknown signature answers false, and base maps are not searched after it.
        default:
            return false;
    }
}

const TUIMsgMapEntry* CNotifyPump::FindMapEntry(const TUIMsgMapEntry* rows, TUINotify& msg) {
    CUIString senderName;
    if (msg.sender != nullptr)
        senderName = msg.sender->GetName();
    const TUIMsgMapEntry* fallback = nullptr;
    // Example: with rows {click, "", A} then {click, "ok", B}, sender "ok" gets B although A
    // stands first, and sender "cancel" gets A. When several any-sender rows share a type, the
    // last one wins.
    for (const TUIMsgMapEntry* row = rows; row->nSig != UISig_end; ++row) {
        if (row->sMsgType != msg.type)
            continue;
        if (row->sCtrlName == senderName)
            return row;
        if (row->sCtrlName.IsEmpty())
            fallback = row;
    }
    return fallback;
}

}  // namespace ProbeUI
