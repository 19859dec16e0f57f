// CNativeWnd: the plumbing that the edit's text field and the date-time
// control's picker share, each a system window that its owner lays over
// itself while the user works in it.
//
// The object belongs to its window. The window's last message
// (OnWindowDestroyed) clears the owner's pointer to it, repaints the owner
// and deletes the object. An owner that goes first calls Abandon from its
// destructor: the window forgets the owner and is destroyed there and then,
// so nothing touches the owner afterwards.
//
// The owner keeps its window in a member named m_window and lets
// CNativeWnd<owner class> at it (a friend); the derived window class opens
// itself with Init(owner).
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIWindow.h"

#include <new>

namespace ProbeUI {

template <class TOwner>
class CNativeWnd : public CWindowWnd {
public:
    // The owner's window, made when it has none, opened by TWnd::Init. False
    // when it could not be made; the owner then has none.
    template <class TWnd>
    static bool Open(TOwner* owner) {
        if (owner->m_manager == nullptr)
            return false;
        if (owner->m_window == nullptr) {
            owner->m_window = new (std::nothrow) TWnd;
            if (owner->m_window == nullptr)
                return false;
        }
        TWnd* window = owner->m_window;
        if (window->Init(owner))
            return true;
        if (window->GetHWND() == NULL) {
            if (owner->m_window == window)
                owner->m_window = nullptr;
            delete window;
        }
        return false;
    }

    // For the owner's destructor: see the top of the file.
    void Abandon() {
        if (m_owner != nullptr && m_owner->m_window == this)
            m_owner->m_window = nullptr;
        m_owner = nullptr;
        HWND hwnd = GetHWND();
        if (::IsWindow(hwnd))
            ::DestroyWindow(hwnd);  // its last message deletes the object
        else
            delete this;
    }

    TOwner* m_owner = nullptr;
    HBRUSH m_brush = NULL;
    // Set once Init is through: changes before it are not the user's.
    bool m_initialised = false;

protected:
    void OnWindowDestroyed(HWND) override {
        if (m_owner != nullptr && m_owner->m_window == this) {
            m_owner->m_window = nullptr;
            m_owner->Invalidate();
        }
        if (m_brush != NULL)
            ::DeleteObject(m_brush);
        delete this;
    }
};

// The events that an owner of a native window answers alike: the I-beam
// cursor while enabled, the focus set again after the host window is resized
// (the native window then follows), and the wheel kept from the host while
// the native window is open. True when the event is taken.
bool HandleNativeOwnerEvent(CControlUI* owner, const TUIEvent& event, bool windowOpen);

}  // namespace ProbeUI
