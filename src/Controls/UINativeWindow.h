// CNativeWnd: the plumbing that the native windows of the edit (its text
// field), the date-time control (its picker) and the combo (its pop-up)
// share: a window that a control opens for a while.
//
// The object belongs to its window. The window's WM_DESTROY (else its last
// message, OnWindowDestroyed) lets the derived class hand back what it holds
// of the owner (Release), clears the owner's pointer to the window and
// repaints the owner; the last message deletes the object, and a window
// that ends inside one of its own handlers keeps its object until the
// outermost handler has returned. An
// owner that goes first calls Abandon from its destructor: the window
// forgets the owner and ends, so nothing touches the owner afterwards.
//
// The owner keeps its window in a member named m_window and lets
// CNativeWnd<owner class> at it (a friend); the derived window class opens
// itself with Init(owner) and handles its messages in Dispatch.
//
// While open, the window is one of the manager's native views: it shows
// only where its owner shows (the rule at CManagerUI::GetShownPart). It
// stands at NativeRect, cut to what shows. When nothing of it shows it is
// dismissed: hidden at once and closed as a focus loss would close it, so
// what the user typed or chose is kept - unless its owner holds the keys
// (CManagerUI::HoldsKeys: focused, only cut out of view): it then stays
// open, cut to nothing, and what is typed lands in it, the first key that
// types, or that changes what the window holds, scrolling the owner back
// into view (CManagerUI::ShowTyping, ShowEdited). An owner
// taken out of the window has its window dismissed.
//
// The keys never end up nowhere, and act only where they were pressed (the
// rules at LeaveKeysWithHost and DropsKey, kept here for every native
// window): a window that goes - hidden, dismissed, closed by its own key or
// anything else - while it holds the keyboard focus leaves it with the host
// window, not with no window; and the window is part of its owner's window
// for the keys: a press in it is seen there (a Down that closes a combo's
// list goes on stepping the combo), and a repeat or release of a key whose
// press neither saw does nothing. A repeat it handles is marked as such in
// the owner's manager (IsKeyRepeat), so what it announces on a key it
// announces once.
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"
#include "UIWindow.h"

#include <new>

namespace ProbeUI {

template <class TOwner>
class CNativeWnd : public CWindowWnd, public INativeViewUI {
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
        if (window->Init(owner)) {
            window->JoinViews();
            return true;
        }
        if (window->GetHWND() == nullptr) {
            if (owner->m_window == window)
                owner->m_window = nullptr;
            delete window;
        }
        return false;
    }

    // For the owner's destructor: see the top of the file. The window is
    // destroyed now, unless one of its own handlers is running and it hosts
    // controls of its own (closeLaterInHandler): it is then hidden now and
    // closed by a posted message.
    void Abandon() {
        m_listing.Leave();
        if (m_owner != nullptr && m_owner->m_window == this)
            m_owner->m_window = nullptr;
        m_owner = nullptr;
        HWND hwnd = GetHWND();
        if (!::IsWindow(hwnd)) {
            delete this;
        } else if (m_handling > 0 && m_closeLaterInHandler) {
            ::ShowWindow(hwnd, SW_HIDE);
            Close(0);
        } else {
            ::DestroyWindow(hwnd);  // its last message deletes the object
        }
    }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) final {
        CManagerUI* keys = m_owner != nullptr ? m_owner->m_manager : nullptr;
        if (keys != nullptr && keys->DropsKey(message, wParam, lParam, true))
            return 0;
        CManagerUI::CKeyRepeatMark mark(keys, message, lParam);
        ++m_handling;
        // The user sees the field the keys go to: one that types, and one
        // that changes what the window holds, whichever key the native
        // control takes for it.
        if (m_owner != nullptr && m_owner->m_manager != nullptr)
            m_owner->m_manager->ShowTyping(m_owner, message, wParam);
        const bool key = message >= WM_KEYFIRST && message <= WM_KEYLAST;
        unsigned long long before = 0;
        const bool holdsValue = key && HeldValue(before);
        const LRESULT result = Dispatch(message, wParam, lParam);
        unsigned long long after = 0;
        if (holdsValue && m_owner != nullptr && m_owner->m_manager != nullptr && HeldValue(after) &&
            after != before)
            m_owner->m_manager->ShowEdited(m_owner);
        if (message == WM_DESTROY) {
            // On its way out: the owner's repair of its keys (TakeKeys) must
            // not hand them back to this window, which would take them
            // to no window as it goes.
            LetOwnerGo();
            if (HoldsKeyboard())
                LeaveKeysWithHost();
        }
        if (--m_handling == 0 && m_ended)
            delete this;
        return result;
    }

    // INativeViewUI
    void FitNativeView(const RECT& shown) override {
        if (m_owner == nullptr)
            return;
        const bool keep = m_owner->m_manager != nullptr && m_owner->m_manager->HoldsKeys(m_owner);
        if (!UIPlaceNativeWindow(GetHWND(), NativeRect(), shown, keep))
            Dismiss();
    }
    void CloseNativeView() override { Dismiss(); }

    // The owner holds its manager's focus: a loss of the keyboard focus
    // (to a message box, another window, a click on the host window) is
    // for a while, and the manager gives the keys back (GiveKeysToFocus).
    // The window closes when the owner's focus goes (its kill-focus event).
    bool OwnerHoldsFocus() const {
        return m_owner != nullptr && m_owner->m_manager != nullptr &&
               m_owner->m_manager->GetFocus() == m_owner;
    }

    TOwner* m_owner = nullptr;
    HBRUSH m_brush = nullptr;
    // Set once Init is through: changes before it are not the user's.
    bool m_initialised = false;

protected:
    explicit CNativeWnd(bool closeLaterInHandler = false)
        : m_closeLaterInHandler(closeLaterInHandler) {}

    virtual LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
        return CWindowWnd::HandleMessage(message, wParam, lParam);
    }
    // The window is gone; the owner (null when it went first) still knows it.
    virtual void Release() {}
    // What the window holds beyond a text that the typing keys edit (a
    // picker's date), as one number to compare: a key after which it reads
    // otherwise changed it. False: nothing such.
    virtual bool HeldValue(unsigned long long& /*value*/) const { return false; }
    // Where the window stands over its owner, in the host's client area.
    virtual RECT NativeRect() const { return m_owner->GetPos(); }
    // Nothing of the owner shows, or it left the window: the window hides
    // now and closes as a focus loss closes it (what it holds goes back to
    // the owner there). It is no view any more.
    virtual void Dismiss() {
        m_listing.Leave();
        HWND hwnd = GetHWND();
        if (!::IsWindow(hwnd))
            return;
        const bool focused = HoldsKeyboard();
        ::ShowWindow(hwnd, SW_HIDE);
        if (focused)
            LeaveKeysWithHost();
        PostMessage(WM_CLOSE);
    }
    // Opened for its owner's focus: it takes the keys only where they stay
    // with the user's typing (CManagerUI::MayTakeKeys); in a window behind
    // another it gets them when its window is activated.
    void TakeKeyboard() {
        if (m_owner != nullptr && m_owner->m_manager != nullptr &&
            m_owner->m_manager->MayTakeKeys() && ::GetFocus() != GetHWND())
            ::SetFocus(GetHWND());
    }
    // It, or a window of its own (a calendar, a list), has the keyboard.
    bool HoldsKeyboard() const {
        HWND keys = ::GetFocus();
        return keys != nullptr && (keys == GetHWND() || ::IsChild(GetHWND(), keys));
    }
    // A window that hides or goes while it holds the keyboard leaves it
    // with the host window: the system would leave it with no window, and
    // the active window would get every key as a system key (no Tab, no
    // filter) until a click. The host then gives the keys to the control
    // that holds its focus (GiveKeysToFocus), or keeps them. Not to a host
    // on its own way out (hidden before its children go).
    void LeaveKeysWithHost() {
        HWND host = ::GetParent(GetHWND());
        if (host != nullptr && ::IsWindowVisible(host))
            ::SetFocus(host);
    }
    // A dismissed window is no longer its owner's: the owner, put back and
    // focused at once (in the same handler), opens a new one rather than
    // keep this one, which is on its way out.
    void LetOwnerGo() {
        if (m_owner == nullptr)
            return;
        Release();
        if (m_owner->m_window == this)
            m_owner->m_window = nullptr;
        m_owner->Invalidate();
        m_owner = nullptr;
    }
    // Listed with the owner's manager as its view, and fitted at once.
    void JoinViews() {
        if (m_owner == nullptr || m_owner->m_manager == nullptr || m_listing.IsListed())
            return;
        m_listing.Join(m_owner->m_manager, m_owner);
        m_owner->m_manager->FitNativeView(this);
    }

    void OnWindowDestroyed(HWND) override {
        m_listing.Leave();
        Release();
        if (m_owner != nullptr) {
            if (m_owner->m_window == this)
                m_owner->m_window = nullptr;
            m_owner->Invalidate();
            m_owner = nullptr;
        }
        if (m_brush != nullptr) {
            ::DeleteObject(m_brush);
            m_brush = nullptr;
        }
        if (m_handling > 0)
            m_ended = true;
        else
            delete this;
    }

private:
    // Messages of this window being handled right now (nested sends count).
    int m_handling = 0;
    // The window ended inside one of them.
    bool m_ended = false;
    // The manager that lists the window as a view, while one does.
    CNativeViewListing m_listing{this};
    const bool m_closeLaterInHandler;
};

// The events that an owner of a native window answers alike: the I-beam
// cursor while enabled, and the wheel kept from the host while the native
// window is open. A resize of the host window moves nothing of the focus:
// the native window follows its control through the layout that comes, as
// it follows a scroll, and keeps the keys and what was typed. True when the
// event is taken.
bool HandleNativeOwnerEvent(CControlUI* owner, const TUIEvent& event, bool windowOpen);

}  // namespace ProbeUI
