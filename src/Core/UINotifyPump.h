// CNotifyPump: routes a window's notifications to handler member functions
// through static message maps.
//
// A map is one table of rows per class (notification type, optional sender
// name, signature, handler) and a link to the base class's map; a lookup
// walks from the most derived map to the root. Inside one map a row naming
// the sender wins over a row for any sender wherever the two stand, and a
// more derived map is searched completely, its any-sender rows included,
// before its base's.
//
// A handler is stored as a member function pointer of CNotifyPump: the row
// macros convert the class's own pointer with static_cast, which keeps the
// this-adjustment (the pump need not be the class's first base) and keeps
// virtual functions virtual.
//
// A class declares its map with UI_DECLARE_MESSAGE_MAP() in its body and
// defines it in its .cpp:
//
//     UI_BEGIN_MESSAGE_MAP(CMyWindow, WindowImplBase)
//         UI_ON_NOTIFY_CTRL("click", "ok", OnOk)        // void OnOk(TUINotify&)
//         UI_ON_NOTIFY("selectchanged", OnSelect)     // any sender
//         UI_ON_NOTIFY_PARAMS("timer", OnTimer)       // LRESULT OnTimer(WPARAM, LPARAM)
//     UI_END_MESSAGE_MAP()
//
// Notifications of a named virtual window (controls with a "virtualwnd"
// attribute) go first to the pump registered under that name (AddVirtualWnd),
// and to this pump when that one has no row for them.
#pragma once

#include "UICommon.h"

#include "UIManager.h"
#include "UIString.h"
#include "UIStringMap.h"

namespace ProbeUI {

class CNotifyPump;

// A row's handler; the row's signature says which member is set.
union UIMsgHandler {
    void (CNotifyPump::*notify)(TUINotify&);         // UISig_vn
    LRESULT (CNotifyPump::*params)(WPARAM, LPARAM);  // UISig_lwl
};

inline UIMsgHandler UIMsgNotifyHandler(void (CNotifyPump::*handler)(TUINotify&)) {
    UIMsgHandler h;
    h.notify = handler;
    return h;
}

inline UIMsgHandler UIMsgParamsHandler(LRESULT (CNotifyPump::*handler)(WPARAM, LPARAM)) {
    UIMsgHandler h;
    h.params = handler;
    return h;
}

enum UIMsgSignature {
    UISig_end = 0,  // ends a table
    UISig_lwl = 1,  // LRESULT handler(WPARAM, LPARAM)
    UISig_vn = 2,   // void handler(TUINotify&)
};

struct TUIMsgMapEntry {
    CUIString sMsgType;
    CUIString sCtrlName;  // empty: any sender
    UINT nSig;
    UIMsgHandler pfn;
};

struct TUIMsgMap {
    const TUIMsgMap* (*pfnGetBaseMap)();  // null for the root
    const TUIMsgMapEntry* lpEntries;
};

class CNotifyPump {
public:
    CNotifyPump();
    virtual ~CNotifyPump() = default;
    CNotifyPump(const CNotifyPump&) = delete;
    CNotifyPump& operator=(const CNotifyPump&) = delete;

    virtual const TUIMsgMap* GetMessageMap() const;

    // False, and nothing changes, when the name is registered already. The
    // pump is not owned and must outlive its registration.
    bool AddVirtualWnd(CUIString name, CNotifyPump* pump);
    // False when the name was not registered.
    bool RemoveVirtualWnd(CUIString name);

    void DispatchNotify(TUINotify& msg);
    // True when a row handled the notification.
    bool DispatchToMap(TUINotify& msg);

    static const TUIMsgMapEntry* FindMapEntry(const TUIMsgMapEntry* rows, TUINotify& msg);

    // The root's map; every derived map links to its base through this name.
    static const TUIMsgMap* GetThisMessageMap();

private:
    static const TUIMsgMapEntry s_messageEntries[];
    static const TUIMsgMap s_messageMap;

    CUIStringMap m_virtualWnds;
};

}  // namespace ProbeUI

// In the class body of every class with a map of its own. ThisMapClass lets
// the row macros name the class's members without repeating the class.
#define UI_DECLARE_MESSAGE_MAP(theClass)                                   \
public:                                                                    \
    const ProbeUI::TUIMsgMap* GetMessageMap() const override;              \
    [[maybe_unused]] static const ProbeUI::TUIMsgMap* GetThisMessageMap(); \
                                                                           \
private:                                                                   \
    typedef theClass ThisMapClass;                                         \
    static const ProbeUI::TUIMsgMapEntry s_messageEntries[];               \
    static const ProbeUI::TUIMsgMap s_messageMap;

#define UI_BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
    const ProbeUI::TUIMsgMap* theClass::GetThisMessageMap() {                           \
        return &theClass::s_messageMap;                                                 \
    }                                                                                   \
    const ProbeUI::TUIMsgMap* theClass::GetMessageMap() const {                         \
        return &theClass::s_messageMap;                                                 \
    }                                                                                   \
    const ProbeUI::TUIMsgMap theClass::s_messageMap = {&baseClass::GetThisMessageMap,   \
                                                       &theClass::s_messageEntries[0]}; \
    const ProbeUI::TUIMsgMapEntry theClass::s_messageEntries[] = {
#define UI_MSG_HANDLER_VN(handler) \
    ProbeUI::UIMsgNotifyHandler(   \
        static_cast<void (ProbeUI::CNotifyPump::*)(ProbeUI::TUINotify&)>(&ThisMapClass::handler))
#define UI_MSG_HANDLER_LWL(handler) \
    ProbeUI::UIMsgParamsHandler(    \
        static_cast<LRESULT (ProbeUI::CNotifyPump::*)(WPARAM, LPARAM)>(&ThisMapClass::handler))

// void handler(TUINotify&), any sender / the sender named ctrl.
#define UI_ON_NOTIFY(type, handler) {type, "", ProbeUI::UISig_vn, UI_MSG_HANDLER_VN(handler)},
#define UI_ON_NOTIFY_CTRL(type, ctrl, handler) \
    {type, ctrl, ProbeUI::UISig_vn, UI_MSG_HANDLER_VN(handler)},
// LRESULT handler(WPARAM, LPARAM) with the notification's wParam and lParam.
#define UI_ON_NOTIFY_PARAMS(type, handler) \
    {type, "", ProbeUI::UISig_lwl, UI_MSG_HANDLER_LWL(handler)},
#define UI_ON_NOTIFY_PARAMS_CTRL(type, ctrl, handler) \
    {type, ctrl, ProbeUI::UISig_lwl, UI_MSG_HANDLER_LWL(handler)},
#define UI_END_MESSAGE_MAP()                                \
    { "", "", ProbeUI::UISig_end, ProbeUI::UIMsgHandler() } \
    }                                                       \
    ;
