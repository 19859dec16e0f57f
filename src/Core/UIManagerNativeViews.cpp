// CManagerUI: the native views, and the rule they keep.
//
// A native window that a control lays over its place (the edit's text field,
// the date picker, a hosted control's window, the rich edit's caret) lives
// outside the tree's painting: the system draws it wherever it stands, over
// whatever lies there. So the rule is kept here, in one place, for all of
// them: a native view shows only where its control shows, and goes with it.
//
// Where a control shows is GetShownPart. Each view is fitted to it whenever
// that may have changed: by its control's SetPos (it moved: a layout, a
// scroll of a container above it), and after every layout pass, before the
// paint that follows any change (an ancestor resized, hidden or scrolled
// without the control moving, the host window resized), and when the host
// window is minimised, which paints nothing till it is restored. A tree without
// native views keeps an empty list: nothing is walked for it.
//
// The focus: the control that holds the manager's focus and may show (it
// and its ancestors are visible, inside this window's tree) takes the keys
// typed while its window is active. Its native window stays open while it
// is only cut out of view (scrolled away, clipped), cut to nothing, so what
// the user types lands in its text and shows when it is scrolled back; one
// that cannot show at all (hidden, its page switched, taken out) has lost
// the focus on the way. The state "focused, no native window holding the
// keys" is repaired in one place, GiveKeysToFocus, which the manager runs
// after each layout and fit, after a click, and when its host window gets
// the keyboard focus back (a message box closed, another window left); it
// takes the keys only where they would be lost, never from another window
// that holds them (one the user clicked into).
//
// A control taken out of its container and kept (TakeOut) closes its views
// and leaves the focus, the hover, the click and the capture; it is listed
// as kept until it is bound again or deleted. A control may outlive this
// manager: the manager's end makes every kept control forget it (which
// moves what they hold of it: filters, accelerators) and lets go of every
// view still listed, so nothing reaches back into the freed manager.
#include "UICommon.h"

#include "UIManager.h"

#include "UIContainer.h"
#include "UIControl.h"

namespace ProbeUI {

bool UIPlaceNativeWindow(HWND hwnd, const RECT& rc, const RECT& shown, bool keepUnseen) {
    if (hwnd == nullptr)
        return false;
    RECT part;
    if (!::IntersectRect(&part, &rc, &shown)) {
        if (!keepUnseen)
            return false;
        // Cut to nothing, where it belongs: it shows again as it did once
        // its control is scrolled back.
        part = rc;
        part.right = part.left;
        part.bottom = part.top;
    }
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    RECT now;
    ::GetWindowRect(hwnd, &now);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hwnd), reinterpret_cast<POINT*>(&now), 2);
    if (!::EqualRect(&now, &rc))
        ::SetWindowPos(hwnd, nullptr, rc.left, rc.top, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    // The region is set only when it changes: each one repaints the window.
    ::OffsetRect(&part, -rc.left, -rc.top);
    const RECT whole = {0, 0, width, height};
    HRGN current = ::CreateRectRgn(0, 0, 0, 0);
    const bool hasRegion = current != nullptr && ::GetWindowRgn(hwnd, current) != ERROR;
    RECT box = {0, 0, 0, 0};
    if (hasRegion)
        ::GetRgnBox(current, &box);
    if (current != nullptr)
        ::DeleteObject(current);
    if (::EqualRect(&part, &whole)) {
        if (hasRegion)
            ::SetWindowRgn(hwnd, nullptr, TRUE);
    } else if (!hasRegion || !::EqualRect(&box, &part)) {
        // The window owns the region from here on (an empty one: nothing).
        HRGN region =
            ::IsRectEmpty(&part) ? ::CreateRectRgn(0, 0, 0, 0) : ::CreateRectRgnIndirect(&part);
        ::SetWindowRgn(hwnd, region, TRUE);
    }
    return true;
}

// The rules. A control that holds the manager's focus and may show (MayShow)
// takes the keys typed while its window is active: its native window is
// open, cut to what shows of it (nothing, while it is scrolled away), and
// holds the keyboard focus (repaired by GiveKeysToFocus). And a control
// shows where it and every ancestor are visible, inside the part of each
// parent where that parent shows its children (as painting clips them:
// CContainerUI::GetChildClip), inside the client area, and only while its
// parents lead up to this manager's root. A control taken out of its
// container shows nowhere, even though it still names its old parent, and
// nothing shows in a minimised window.
RECT CManagerUI::GetShownPart(const CControlUI* control) const {
    const RECT none = {0, 0, 0, 0};
    RECT shown;
    RECT client;
    if (!WalkToRoot(control, shown) || ::IsIconic(::GetAncestor(m_hWndHost, GA_ROOT)) ||
        !::GetClientRect(m_hWndHost, &client) || !::IntersectRect(&shown, &shown, &client))
        return none;
    return shown;
}

bool CManagerUI::MayShow(const CControlUI* control) const {
    RECT cut;
    return WalkToRoot(control, cut);
}

bool CManagerUI::WalkToRoot(const CControlUI* control, RECT& cut) const {
    if (control == nullptr || control->GetManager() != this || m_hWndHost == nullptr)
        return false;
    cut = control->GetPos();
    const CControlUI* child = control;
    for (;;) {
        if (!child->IsVisible())
            return false;
        CControlUI* parent = child->GetParent();
        if (parent == nullptr)
            break;
        RECT clip = parent->GetPos();
        const CContainerUI* box = static_cast<CContainerUI*>(parent->GetInterface("Container"));
        if (box != nullptr && !box->GetChildClip(child, clip))
            return false;
        if (!::IntersectRect(&cut, &cut, &clip))
            ::SetRectEmpty(&cut);
        child = parent;
    }
    return child == m_root;
}

bool CManagerUI::HoldsKeys(const CControlUI* control) const {
    return control != nullptr && control == m_focus.control && MayShow(control);
}

// THE KEYS STAY WHERE THE USER TYPES. A control given the focus gives its
// native window (or its caret) the system's keyboard focus only where the
// keys would otherwise be lost: on the host window itself (put there by a
// click on the host, by code that placed the focus, by a native window that
// closed, by a message box closed or the window activated), or on no window
// while this window is active. A window that holds them keeps them: another
// child window the user clicked into, the window in front, another
// program's. So a focus handed on in a window behind another marks its
// control focused and no more, and the control takes the keys when its
// window is activated (the host's WM_SETFOCUS brings GiveKeysToFocus): the
// system's SetFocus would activate the window behind under the hands of a
// user typing in the front one. Every control that opens a native window
// asks here before it gives that window the keys.
bool CManagerUI::MayTakeKeys() const {
    if (m_hWndHost == nullptr)
        return false;
    const HWND keys = ::GetFocus();
    return keys == m_hWndHost ||
           (keys == nullptr && ::GetActiveWindow() == ::GetAncestor(m_hWndHost, GA_ROOT));
}

// The repair of the state "focused, no native window holding the keys".
CManagerUI::Fate CManagerUI::GiveKeysToFocus() {
    CControlUI* focus = m_focus.control;
    if (focus == nullptr || m_hWndHost == nullptr || m_focus.ownChanges > 0)
        return ManagerLives;
    IKeyWindowUI* part = static_cast<IKeyWindowUI*>(focus->GetInterface("KeyWindow"));
    if (part == nullptr || !focus->IsEnabled() || !MayShow(focus) || !MayTakeKeys())
        return ManagerLives;
    CUILifeWatch alive(m_life);
    part->TakeKeys();
    return alive.Dead() ? ManagerGone : ManagerLives;
}

void CNativeViewListing::Join(CManagerUI* manager, CControlUI* control) {
    if (manager == m_manager)
        return;
    Leave();
    m_manager = manager;
    if (manager != nullptr)
        manager->AddNativeView(m_view, control, this);
}

void CNativeViewListing::Leave() {
    if (m_manager != nullptr)
        m_manager->RemoveNativeView(m_view);
    m_manager = nullptr;
}

void CManagerUI::AddNativeView(INativeViewUI* view, CControlUI* control,
                               CNativeViewListing* listing) {
    if (view == nullptr || control == nullptr || IsNativeView(view))
        return;
    m_nativeViews.push_back(TNativeView{view, control, listing});
}

void CManagerUI::RemoveNativeView(INativeViewUI* view) {
    for (size_t i = 0; i < m_nativeViews.size(); ++i) {
        if (m_nativeViews[i].view == view) {
            m_nativeViews.erase(m_nativeViews.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool CManagerUI::IsNativeView(const INativeViewUI* view) const {
    for (const TNativeView& entry : m_nativeViews) {
        if (entry.view == view)
            return true;
    }
    return false;
}

void CManagerUI::FitNativeView(INativeViewUI* view) {
    for (const TNativeView& entry : m_nativeViews) {
        if (entry.view == view) {
            view->FitNativeView(GetShownPart(entry.control));
            return;
        }
    }
}

CManagerUI::Fate CManagerUI::FitNativeViews() {
    // A view may close, and its control's handlers run, while it is fitted:
    // each is fitted from a copy, while it is still listed.
    CUILifeWatch alive(m_life);
    const std::vector<TNativeView> views = m_nativeViews;
    for (const TNativeView& entry : views) {
        if (!IsNativeView(entry.view))
            continue;
        entry.view->FitNativeView(GetShownPart(entry.control));
        if (alive.Dead())
            return ManagerGone;
    }
    return ManagerLives;
}

bool CManagerUI::IsInside(const CControlUI* control, const CControlUI* outer) {
    for (; control != nullptr; control = control->GetParent()) {
        if (control == outer)
            return true;
    }
    return false;
}

void CManagerUI::TakeOut(CControlUI* control) {
    if (control == nullptr)
        return;
    m_keptOut.insert(control);
    CUILifeWatch alive(m_life);
    // The views close first, so that none takes the focus back.
    if (!m_nativeViews.empty()) {
        const std::vector<TNativeView> views = m_nativeViews;
        for (const TNativeView& entry : views) {
            if (!IsInside(entry.control, control) || !IsNativeView(entry.view))
                continue;
            entry.view->CloseNativeView();
            if (alive.Dead())
                return;
        }
    }
    if (IsInside(m_hover, control))
        m_hover = nullptr;
    if (IsInside(m_key, control))
        m_key = nullptr;
    if (IsInside(m_click, control)) {
        m_click = nullptr;
        if (m_captured)
            ReleaseCapture();
    }
    if (IsInside(m_focus.place, control))
        m_focus.place = nullptr;
    if (IsInside(m_focus.control, control))
        SetFocus(nullptr);
}

void CManagerUI::LetGoOfKept() {
    // Each forgets this manager as a control moved to none would: what it
    // holds of it (filters, accelerators, views) leaves it now.
    const std::vector<CControlUI*> kept(m_keptOut.begin(), m_keptOut.end());
    m_keptOut.clear();
    for (CControlUI* control : kept) {
        if (control->GetManager() == this)
            control->SetManager(nullptr, nullptr, false);
    }
    for (const TNativeView& entry : m_nativeViews) {
        if (entry.listing != nullptr && entry.listing->m_manager == this)
            entry.listing->m_manager = nullptr;
    }
    m_nativeViews.clear();
}

}  // namespace ProbeUI
