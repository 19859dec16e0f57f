// Pieces of CManagerUI shared by its source files and by nothing else.
#pragma once

#include "UICommon.h"

#include "UIManager.h"

#include <cstring>

namespace ProbeUI {

// Process-wide state of the framework's managers.
struct TManagerGlobals {
    CUIPtrArray managers;      // CManagerUI*, in the order of Init
    HPEN updatePen = nullptr;  // frames painted update rectangles (show dirty)
    HINSTANCE resourceModule = nullptr;
    CUIPtrArray plugins;  // UICreateControlProc
    short hue = 180;      // 180, 100, 100 leave colours unchanged
    short saturation = 100;
    short lightness = 100;
};

TManagerGlobals& ManagerGlobals();

// An exported function of a module, typed; null when absent.
template <class Fn>
Fn GetModuleProc(HMODULE module, const char* name) {
    FARPROC proc = module ? ::GetProcAddress(module, name) : nullptr;
    Fn fn;
    static_assert(sizeof(fn) == sizeof(proc), "function pointers of one size");
    memcpy(&fn, &proc, sizeof(fn));
    return fn;
}

// An event record of the given kind, stamped now.
inline TUIEvent MakeEvent(int kind, CControlUI* sender, POINT pt) {
    TUIEvent event = {};
    event.kind = kind;
    event.sender = sender;
    event.timestamp = ::GetTickCount();
    event.mousePos = pt;
    return event;
}

// One call through a listener array: entries removed meanwhile are tidied
// when the outermost call ends, unless the manager itself went away.
class CManagerUI::CCallScope {
public:
    CCallScope(CManagerUI* manager, CListenerArray& list) : m_alive(manager->m_life), m_list(list) {
        m_list.BeginCall();
    }
    ~CCallScope() {
        if (!m_alive.Dead())
            m_list.EndCall();
    }
    CCallScope(const CCallScope&) = delete;
    CCallScope& operator=(const CCallScope&) = delete;

    bool Gone() const { return m_alive.Dead(); }

private:
    CUILifeWatch m_alive;
    CListenerArray& m_list;
};

// Counts one of the manager's own focus changes (TFocusState::ownChanges)
// for as long as it runs; touches nothing once the manager is gone.
class CManagerUI::CFocusMove {
public:
    explicit CFocusMove(CManagerUI* manager) : m_manager(manager), m_alive(manager->m_life) {
        ++manager->m_focus.ownChanges;
    }
    ~CFocusMove() {
        if (!m_alive.Dead())
            --m_manager->m_focus.ownChanges;
    }
    CFocusMove(const CFocusMove&) = delete;
    CFocusMove& operator=(const CFocusMove&) = delete;

private:
    CManagerUI* m_manager;
    CUILifeWatch m_alive;
};

}  // namespace ProbeUI
