// CManagerUI: keyboard focus and tab order, mouse capture, control timers,
// listener lists and the delivery of notifications.
//
// Tab order is the order of a walk of the tree (this control first, visible
// and enabled ones only); a tab stop is a control whose flags have
// UIFlagTabStop. Both directions wrap around.
//
// Keys act in the order typed, on what the user sees. A move asked for by
// code while a layout is pending waits for the next paint, but a key that
// comes first settles it before it acts (SettleFocus); Tab and Shift+Tab
// move at once, laying out first, so the keys queued behind them find the
// focus where the user sent it. The control a Tab reaches is scrolled into
// view in every scrolling container above it, and learns that the focus
// came by Tab (an edit then selects its whole text); a key that types into
// a focused control that is scrolled out of sight brings it back the same
// way, and no other key moves the user's scroll (ShowTyping). The rule of
// the focus's state is written once, above CManagerUI::TFocusState
// (UIManager.h); where a focus goes when its control hides or is disabled,
// above HandFocusOn.
//
// Control timers: each control names its timers by its own ids; the manager
// maps each (control, id) pair to a Win32 timer id on the host window, from
// a counter that runs modulo 255. A killed timer keeps its record and its
// Win32 id, so setting it again reuses both.
//
// Notifications are delivered at once, or queued and delivered at the start
// and the end of the next window message, so a control can notify from its
// own event handler without re-entering the listeners.
#include "UICommon.h"

#include "UIManager.h"

#include "UIContainer.h"
#include "UIControl.h"
#include "UIManagerInternal.h"

#include <new>

namespace ProbeUI {

namespace {

// Win32 timer ids come from a counter modulo this.
const UINT kWinTimerIds = 255;

struct TTabSearch {
    CControlUI* focus;  // the control the move starts from, or none
    CControlUI* last;   // the last tab stop seen
    bool forward;
    bool takeNext;
};

CControlUI* FindTabStopProc(CControlUI* control, void* data) {
    TTabSearch* search = static_cast<TTabSearch*>(data);
    if (control == search->focus) {
        if (search->forward)
            search->takeNext = true;
        return search->forward ? nullptr : search->last;
    }
    if (!(control->GetControlFlags() & UIFlagTabStop))
        return nullptr;
    search->last = control;
    if (search->takeNext || !search->focus)
        return control;
    return nullptr;
}

const UINT kTabOrderFlags = FindMeFirst | FindVisible | FindEnabled;

}  // namespace

// --------------------------------------------------------------- focus

CControlUI* CManagerUI::GetFocus() const {
    return m_focus.control;
}

void CManagerUI::SetFocus(CControlUI* control) {
    GiveFocus(control, UIFocusByCode);
}

void CManagerUI::GiveFocus(CControlUI* control, UIFocusCause cause) {
    CFocusMove moving(this);
    // A control that holds the focus only as a deferred move's starting
    // point never heard it came: it is not told it goes either, and taking
    // it now is a real arrival, announced.
    if (m_focus.silent) {
        m_focus.silent = false;
        m_focus.control = nullptr;
    }
    m_focus.handedOn = control != nullptr && cause == UIFocusHandedOn;
    // The keys go with a control that is given the focus. Dropping the focus
    // leaves them where they are: another window the user typed in keeps
    // them, and a native window that closes with its control hands them to
    // the host itself. A focus handed on takes no keys (MayTakeKeys).
    if (control != nullptr && m_hWndHost && ::GetFocus() != m_hWndHost &&
        control != m_focus.control && cause != UIFocusHandedOn)
        ::SetFocus(m_hWndHost);
    if (control == m_focus.control)
        return;
    // The handlers below may delete either control or this manager.
    CUILifeWatch alive(m_life);
    CUIWatchedPtr<CControlUI> taker(control);
    if (TakeFocusAway(taker.Get()) == ManagerGone)
        return;
    // A focus placed settles one that was owed; a control that cannot take
    // it leaves it owed, to be handed on still.
    if (taker && CanTakeFocus(taker.Get())) {
        m_focus.control = taker.Get();
        m_focus.owed = false;
        m_focus.lostFrom = nullptr;
        m_focus.place = nullptr;
        TUIEvent event = MakeEvent(EventSetFocus, taker.Get(), m_lastMousePos);
        event.wParam = cause;
        taker->ReceiveEvent(event);
        if (alive.Dead() || !taker)
            return;
        SendNotify(taker.Get(), "setfocus");
    }
}

void CManagerUI::SetFocusDeferred(CControlUI* control) {
    CFocusMove moving(this);
    if (m_hWndHost)
        ::SetFocus(m_hWndHost);
    if (!control)
        return;
    CUIWatchedPtr<CControlUI> taker(control);
    if (TakeFocusAway(taker.Get()) == ManagerGone || !taker.Get())
        return;
    // The tab stop before the control holds the focus silently, so the next
    // forward move (at the next paint, after the layout) lands on the control.
    TTabSearch search = {taker.Get(), nullptr, false, false};
    m_focus.control =
        m_root ? m_root->FindControl(FindTabStopProc, &search, kTabOrderFlags) : nullptr;
    m_focus.silent = m_focus.control != nullptr;
    m_focus.movePending = true;
    if (m_root)
        m_root->RequestLayout();
}

CManagerUI::Fate CManagerUI::TakeFocusAway(CControlUI* taker) {
    if (m_focus.silent) {
        m_focus.silent = false;
        m_focus.control = nullptr;
    }
    if (!m_focus.control)
        return ManagerLives;
    CUILifeWatch alive(m_life);
    CUIWatchedPtr<CControlUI> old(m_focus.control);
    TUIEvent event = MakeEvent(EventKillFocus, taker, m_lastMousePos);
    old->ReceiveEvent(event);
    if (alive.Dead())
        return ManagerGone;
    if (old)
        SendNotify(old.Get(), "killfocus");
    if (alive.Dead())
        return ManagerGone;
    m_focus.control = nullptr;
    return ManagerLives;
}

CControlUI* CManagerUI::FindTabStop(CControlUI* from, bool forward) const {
    if (!m_root)
        return nullptr;
    TTabSearch search = {from, nullptr, forward, false};
    CControlUI* found = m_root->FindControl(FindTabStopProc, &search, kTabOrderFlags);
    if (found)
        return found;
    if (!forward)
        return search.last;
    TTabSearch first = {nullptr, nullptr, true, false};
    return m_root->FindControl(FindTabStopProc, &first, kTabOrderFlags);
}

bool CManagerUI::MoveFocus(bool forward, UIFocusCause cause) {
    if (cause == UIFocusByTab) {
        MoveFocusNow(forward, UIFocusByTab);
        return true;
    }
    if (m_updateNeeded && forward) {
        // A layout is pending: move after it, at the next paint (or before
        // the next key, SettleFocus).
        m_focus.movePending = true;
        if (m_hWndHost)
            ::InvalidateRect(m_hWndHost, nullptr, FALSE);
        return true;
    }
    MoveFocusNow(forward, UIFocusByCode);
    return true;
}

CManagerUI::Fate CManagerUI::MoveFocusNow(bool forward, UIFocusCause cause) {
    CUILifeWatch alive(m_life);
    // The tab order skips what the layout hides, and a control is scrolled
    // to the place the layout gives it.
    if (m_updateNeeded && m_root && m_hWndHost && LayOut() == ManagerGone)
        return ManagerGone;
    m_focus.movePending = false;
    CUIWatchedPtr<CControlUI> next(FindTabStop(m_focus.control, forward));
    if (m_focus.silent) {
        // The start is found; the control there never held the focus.
        m_focus.silent = false;
        m_focus.control = nullptr;
    }
    if (!next)
        return ManagerLives;
    // Into view before it takes the focus: a native window opens where
    // the control shows.
    if (cause == UIFocusByTab && ScrollIntoView(next.Get()) == ManagerGone)
        return ManagerGone;
    if (!next)
        return ManagerLives;
    GiveFocus(next.Get(), cause);
    return alive.Dead() ? ManagerGone : ManagerLives;
}

CManagerUI::Fate CManagerUI::SettleFocus() {
    if (m_focus.movePending)
        return MoveFocusNow(true, UIFocusByCode);
    if (m_focus.owed && m_focus.control == nullptr) {
        CUILifeWatch alive(m_life);
        HandOwedFocusOn();
        return alive.Dead() ? ManagerGone : ManagerLives;
    }
    m_focus.owed = false;
    return ManagerLives;
}

void CManagerUI::LoseFocus(CControlUI* control) {
    LoseFocusAt(control, control, false);
}

void CManagerUI::LoseFocusOut(CControlUI* control, CControlUI* container, CControlUI* before) {
    if (before != nullptr)
        LoseFocusAt(control, before, false);
    else
        LoseFocusAt(control, container, true);
}

void CManagerUI::LoseFocusAt(CControlUI* control, CControlUI* place, bool inside) {
    if (control == nullptr || !IsInside(m_focus.control, control))
        return;
    if (m_focus.silent) {
        // Parked for a deferred move, which still lands where it was asked.
        SetFocus(nullptr);
        return;
    }
    CUILifeWatch alive(m_life);
    CUIWatchedPtr<CControlUI> from(m_focus.control);
    CUIWatchedPtr<CControlUI> at(place);
    const bool handedOn = m_focus.handedOn;
    SetFocus(nullptr);
    if (alive.Dead() || m_focus.control != nullptr)
        return;
    m_focus.owed = true;
    m_focus.lostFrom = from.Get();
    m_focus.lostHandedOn = handedOn;
    m_focus.place = at.Get();
    m_focus.placeInside = inside;
}

bool CManagerUI::CanTakeFocus(const CControlUI* control) const {
    if (control == nullptr || control->GetManager() != this || !control->IsVisible() ||
        !control->IsEnabledInTree())
        return false;
    // A control taken out still names the container it left.
    const CControlUI* top = control;
    for (const CControlUI* c = control; c != nullptr; c = c->GetParent()) {
        if (!m_keptOut.empty() && m_keptOut.count(const_cast<CControlUI*>(c)) != 0)
            return false;
        top = c;
    }
    return top == m_root;
}

// WHERE A LOST FOCUS GOES. A control that hides or is disabled, itself or
// through a container above it, or is taken out of its container (to be
// deleted, or kept), holds the focus no more; the focus does not stay on
// no control for it. Once the change is over (at the next paint, or before
// the next key, SettleFocus) it goes back to that control when it can take
// it again by then (a handler that disabled it, worked and enabled it
// again, or hid and showed it: the user's next key acts where it was
// aimed), as it held it; else to the next control that takes it, as Tab
// would go from the lost control's place (where it was taken out from),
// wrapping. A page or code that places the focus meanwhile settles it
// instead (a tab layout gives its new page the focus, a window its page's
// main action), and so does a window that names its own choice here
// (preferred); a request for the focus that no control can take leaves it
// owed. A hand-on moves no activation and takes no keys: a window behind
// another gets its focus ready for when the keys come back (MayTakeKeys).
// A control that got the focus so holds it handed on (IsFocusHandedOn)
// until the user or code moves it.
void CManagerUI::HandFocusOn(CControlUI* from, CControlUI* preferred) {
    m_focus.owed = false;
    m_focus.lostFrom = nullptr;
    m_focus.place = nullptr;
    // A placement: the move a page change left waiting is done by it.
    m_focus.movePending = false;
    CUILifeWatch alive(m_life);
    if (preferred != nullptr) {
        GiveFocus(preferred, UIFocusHandedOn);
        if (alive.Dead() || m_focus.control != nullptr)
            return;
    }
    CControlUI* next = FindTabStopAfter(from);
    if (next != nullptr)
        GiveFocus(next, UIFocusHandedOn);
}

void CManagerUI::HandOwedFocusOn() {
    CUIWatchedPtr<CControlUI> from(m_focus.lostFrom);
    const bool handedOn = m_focus.lostHandedOn;
    CUIWatchedPtr<CControlUI> place(m_focus.place);
    const bool inside = m_focus.placeInside;
    m_focus.owed = false;
    m_focus.lostFrom = nullptr;
    m_focus.place = nullptr;
    CUILifeWatch alive(m_life);
    if (from && CanTakeFocus(from.Get())) {
        GiveFocus(from.Get(), UIFocusHandedOn);
        if (alive.Dead())
            return;
        if (from && m_focus.control == from.Get()) {
            m_focus.handedOn = handedOn;
            return;
        }
        if (m_focus.control != nullptr)
            return;
    }
    CControlUI* next = FindTabStopAfter(place.Get(), inside);
    if (next != nullptr)
        GiveFocus(next, UIFocusHandedOn);
}

bool CManagerUI::IsFocusHandedOn() const {
    return m_focus.handedOn && m_focus.control != nullptr;
}

namespace {

struct TPlaceSearch {
    const CControlUI* from;
    bool inside;  // what is inside from comes after it
    bool passed;
};

CControlUI* FindTabStopAfterProc(CControlUI* control, void* data) {
    TPlaceSearch* search = static_cast<TPlaceSearch*>(data);
    if (control == search->from) {
        search->passed = true;
        return nullptr;
    }
    if (!search->passed || !(control->GetControlFlags() & UIFlagTabStop) || !control->IsVisible() ||
        !control->IsEnabledInTree())
        return nullptr;
    if (!search->inside && CManagerUI::IsInside(control, search->from))
        return nullptr;
    return control;
}

}  // namespace

CControlUI* CManagerUI::FindTabStopAfter(const CControlUI* from, bool inside) const {
    if (!m_root)
        return nullptr;
    // A control taken out of the tree has no place in it: from the start.
    if (from != nullptr && (from->GetManager() != this || !IsInside(from, m_root)))
        from = nullptr;
    if (from != nullptr) {
        // The whole tree, hidden parts too: the lost control's place is
        // where it hid.
        TPlaceSearch search = {from, inside, false};
        if (CControlUI* found = m_root->FindControl(FindTabStopAfterProc, &search, FindMeFirst))
            return found;
    }
    return FindTabStop(nullptr, true);
}

CManagerUI::Fate CManagerUI::ScrollIntoView(CControlUI* control) {
    CUILifeWatch alive(m_life);
    CUIWatchedPtr<CControlUI> target(control);
    // Innermost first: each container then shows the part of the control
    // that the inner ones show. Scrolling moves children, whose handlers
    // may delete any of them: the walk ends with what it holds.
    RECT shown = control->GetPos();
    CControlUI* up = control->GetParent();
    while (up != nullptr && target) {
        CUIWatchedPtr<CControlUI> box(up);
        CContainerUI* container = static_cast<CContainerUI*>(up->GetInterface("Container"));
        if (container != nullptr)
            shown = container->ScrollToShow(shown);
        if (alive.Dead())
            return ManagerGone;
        if (!box)
            break;
        up = box->GetParent();
    }
    return ManagerLives;
}

// The keys that type: a character (Space and Backspace among them, Tab
// where it reaches a control, which then takes it as text), Delete, and the keys that
// edit the text: paste (Ctrl+V, Shift+Insert), cut (Ctrl+X, Shift+Delete),
// undo and redo (Ctrl+Z, Ctrl+Y). A field the user types into is brought
// into view. Every other key leaves the view where the user scrolled it:
// the arrows, Home, End and the page keys, the shortcuts that only read
// (Ctrl+C, Ctrl+Insert, Ctrl+A), the F-keys, Escape and the modifiers
// alone. The control characters that Ctrl+letter and Escape also send are
// none of the typed ones. A key that types or edits only in some controls
// (Return as a rich edit's line break, a key that changes a date picker's
// date or a closed combo's choice) is known to the control, which calls
// ShowEdited for it.
bool CManagerUI::TypesText(UINT message, WPARAM wParam) {
    if (message == WM_CHAR || message == WM_IME_CHAR)
        return wParam >= 0x20 || wParam == '\b' || wParam == '\t';
    if (message != WM_KEYDOWN)
        return false;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    switch (wParam) {
        case VK_BACK:
        case VK_DELETE:
            return true;
        case VK_INSERT:
            return shift && !ctrl;
        case 'V':
        case 'X':
        case 'Z':
        case 'Y':
            return ctrl;
        default:
            return false;
    }
}

void CManagerUI::ShowTyping(CControlUI* control, UINT message, WPARAM wParam) {
    if (TypesText(message, wParam))
        ShowEdited(control);
}

void CManagerUI::ShowEdited(CControlUI* control) {
    if (control == nullptr || control != m_focus.control || m_focus.silent || !MayShow(control))
        return;
    // A part that shows is where the user scrolled it: only a control lost
    // from sight is brought back (one taller than its box would otherwise
    // jump to its top at each key).
    const RECT shown = GetShownPart(control);
    if (::IsRectEmpty(&shown))
        ScrollIntoView(control);
}

// ------------------------------------------------------------- capture

void CManagerUI::SetCapture() {
    ::SetCapture(m_hWndHost);
    m_captured = true;
}

void CManagerUI::ReleaseCapture() {
    ::ReleaseCapture();
    m_captured = false;
}

bool CManagerUI::IsCaptured() const {
    return m_captured;
}

CControlUI* CManagerUI::EndPressWithin(CControlUI* outer) {
    if (outer == nullptr || !IsInside(m_click, outer))
        return nullptr;
    // The capture's end is a message to the host, whose handling may
    // delete the control.
    CUIWatchedPtr<CControlUI> pressed(m_click);
    m_click = nullptr;
    if (m_captured)
        ReleaseCapture();
    return pressed.Get();
}

// -------------------------------------------------------------- timers

bool CManagerUI::IsWinTimerIdTaken(UINT winTimerId) const {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        const TUITimer* timer = static_cast<const TUITimer*>(m_timers.GetAt(i));
        if (timer->hWnd == m_hWndHost && timer->winTimerId == winTimerId)
            return true;
    }
    return false;
}

bool CManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapse) {
    if (!control || !m_hWndHost)
        return false;
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        TUITimer* timer = static_cast<TUITimer*>(m_timers.GetAt(i));
        if (timer->control != control || timer->hWnd != m_hWndHost || timer->localId != id)
            continue;
        if (!timer->killed)
            return false;
        if (!::SetTimer(m_hWndHost, timer->winTimerId, elapse, nullptr))
            return false;
        timer->killed = false;
        return true;
    }
    // Only 255 Win32 ids exist: skip those still held (live or killed), so
    // two timers never share one and fire as each other.
    UINT tries = 0;
    do {
        m_timerIdCounter = (m_timerIdCounter + 1) % kWinTimerIds;
        if (++tries > kWinTimerIds)
            return false;
    } while (IsWinTimerIdTaken(m_timerIdCounter));
    if (!::SetTimer(m_hWndHost, m_timerIdCounter, elapse, nullptr))
        return false;
    TUITimer* timer = new (std::nothrow) TUITimer{control, id, m_hWndHost, m_timerIdCounter, false};
    if (!timer || !m_timers.Add(timer)) {
        ::KillTimer(m_hWndHost, m_timerIdCounter);
        delete timer;
        return false;
    }
    return true;
}

bool CManagerUI::KillTimer(CControlUI* control, UINT id) {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        TUITimer* timer = static_cast<TUITimer*>(m_timers.GetAt(i));
        if (timer->control != control || timer->hWnd != m_hWndHost || timer->localId != id ||
            timer->killed)
            continue;
        if (::IsWindow(m_hWndHost))
            ::KillTimer(timer->hWnd, timer->winTimerId);
        timer->killed = true;
        return true;
    }
    return false;
}

void CManagerUI::KillTimer(CControlUI* control) {
    for (int i = m_timers.GetSize() - 1; i >= 0; --i) {
        TUITimer* timer = static_cast<TUITimer*>(m_timers.GetAt(i));
        if (timer->control != control || timer->hWnd != m_hWndHost)
            continue;
        if (!timer->killed && ::IsWindow(timer->hWnd))
            ::KillTimer(timer->hWnd, timer->winTimerId);
        delete timer;
        m_timers.Remove(i);
    }
}

void CManagerUI::RemoveAllTimers() {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        TUITimer* timer = static_cast<TUITimer*>(m_timers.GetAt(i));
        if (timer->hWnd == m_hWndHost && !timer->killed && ::IsWindow(timer->hWnd))
            ::KillTimer(timer->hWnd, timer->winTimerId);
        delete timer;
    }
    m_timers.Empty();
}

// --------------------------------------------------- listeners and filters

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

bool CManagerUI::AddNotifyListener(INotifyUI* listener) {
    return m_notifyListeners.Add(listener);
}

bool CManagerUI::RemoveNotifyListener(INotifyUI* listener) {
    return m_notifyListeners.Remove(listener);
}

bool CManagerUI::AddPreFilter(IMessageFilterUI* filter) {
    return m_preFilters.Add(filter);
}

bool CManagerUI::RemovePreFilter(IMessageFilterUI* filter) {
    return m_preFilters.Remove(filter);
}

bool CManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    return m_messageFilters.Add(filter);
}

bool CManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    return m_messageFilters.Remove(filter);
}

bool CManagerUI::CallMessageFilters(CListenerArray& filters, UINT uMsg, WPARAM wParam,
                                    LPARAM lParam, LRESULT* lRes) {
    CCallScope scope(this, filters);
    // Filters added meanwhile lie past this end and are asked next time.
    const int end = filters.GetSize();
    for (int i = 0; i < end; ++i) {
        IMessageFilterUI* filter = static_cast<IMessageFilterUI*>(filters.GetAt(i));
        if (!filter)
            continue;
        bool handled = false;
        const LRESULT result = filter->FilterMessage(uMsg, wParam, lParam, handled);
        if (scope.Gone())
            return true;
        if (handled) {
            if (lRes)
                *lRes = result;
            return true;
        }
    }
    return false;
}

int CManagerUI::GetPostPaintControlCount() const {
    return m_postPaintControls.GetSize();
}

bool CManagerUI::AddPostPaintControl(CControlUI* control) {
    return m_postPaintControls.Add(control);
}

bool CManagerUI::RemovePostPaintControl(CControlUI* control) {
    const int index = m_postPaintControls.Find(control);
    return index >= 0 && m_postPaintControls.Remove(index);
}

bool CManagerUI::SetPostPaintControlIndex(CControlUI* control, int index) {
    RemovePostPaintControl(control);
    return m_postPaintControls.InsertAt(index, control);
}

// -------------------------------------------------------- notifications

void CManagerUI::SendNotify(CControlUI* sender, const char* type, WPARAM wParam, LPARAM lParam,
                            bool async) {
    TUINotify msg;
    msg.type = type;
    msg.sender = sender;
    msg.timestamp = 0;
    msg.mousePos = m_lastMousePos;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

void CManagerUI::SendNotify(TUINotify& msg, bool async) {
    msg.mousePos = m_lastMousePos;
    msg.timestamp = ::GetTickCount();
    if (m_usesVirtualWnd && msg.sender)
        msg.virtualWnd = msg.sender->GetVirtualWnd();
    if (async) {
        TUINotify* copy = new (std::nothrow) TUINotify(msg);
        if (copy && !m_notifyQueue.Add(copy))
            delete copy;
        return;
    }
    DeliverNotify(msg);
}

CManagerUI::Fate CManagerUI::DeliverNotify(TUINotify& msg) {
    // A sender deleted by a handler reads as none for the handlers after it.
    CUILifeWatch alive(m_life);
    CUILifeWatch sender(msg.sender ? &msg.sender->GetLifeToken() : nullptr);
    if (msg.sender && msg.sender->OnNotify.HasHandlers()) {
        msg.sender->OnNotify.Invoke(&msg);
        if (alive.Dead())
            return ManagerGone;
        if (sender.Dead())
            msg.sender = nullptr;
    }
    CCallScope scope(this, m_notifyListeners);
    const int end = m_notifyListeners.GetSize();
    for (int i = 0; i < end; ++i) {
        INotifyUI* listener = static_cast<INotifyUI*>(m_notifyListeners.GetAt(i));
        if (!listener)
            continue;
        listener->Notify(msg);
        if (scope.Gone())
            return ManagerGone;
        if (sender.Dead())
            msg.sender = nullptr;
    }
    return ManagerLives;
}

CManagerUI::Fate CManagerUI::DrainNotifyQueue() {
    while (!m_notifyQueue.IsEmpty()) {
        TUINotify* msg = static_cast<TUINotify*>(m_notifyQueue.GetAt(0));
        m_notifyQueue.Remove(0);
        const Fate fate = DeliverNotify(*msg);
        delete msg;
        if (fate == ManagerGone)
            return ManagerGone;
    }
    return ManagerLives;
}

void CManagerUI::SetUsesVirtualWnd(bool uses) {
    m_usesVirtualWnd = uses;
}

bool CManagerUI::UsesVirtualWnd() const {
    return m_usesVirtualWnd;
}

}  // namespace ProbeUI
