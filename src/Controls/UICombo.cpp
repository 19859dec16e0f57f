// The combo and its pop-up at work (the header says what each class is).
//
// Opening measures the visible items to size the pop-up (no taller than the
// drop box, above the combo when the work area ends below it) and lends the
// items to the pop-up's layout; the pop-up's manager borrows the owning
// window's fonts and images. Whatever closes the pop-up — a choice, a lost
// focus, Escape, the combo's own end — gives the items back first, so the
// combo owns them at every moment and the layout never deletes them.
//
// The pop-up's handlers may delete the combo or its items: the native-window
// base keeps the pop-up object until its outermost handler returns, and a
// combo that goes while one runs only hides its pop-up, which then closes by
// a posted message. A selection is announced only once the new state is in
// place, and after each callout (the item's focus, its Select, the
// "itemselect" notification) the combo checks that it still lives.

#include "UICommon.h"

#include "UICombo.h"

#include "UIAttributeValue.h"
#include "UIRender.h"
#include "UIScrollBar.h"

#include <cstring>

namespace ProbeUI {

namespace {

// Returns null both for a null control and for a control without the "ListItem" interface. Callers
// check that one result instead of two.
IListItemUI* ListItemOf(CControlUI* control) {
    return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface("ListItem"))
                              : nullptr;
}

}  // namespace

// ================================================================ CComboWnd

// Its handlers run the pop-up's own manager: a combo deleted inside one
// hides the pop-up and lets it close afterwards.
CComboWnd::CComboWnd() : CNativeWnd(true), m_layout(nullptr), m_oldSel(-1) {}

CComboWnd::~CComboWnd() {}

const char* CComboWnd::GetWindowClassName() const {
    return "ComboWnd";
}

bool CComboWnd::Init(CComboUI* owner) {
    m_owner = owner;
    // The selection at opening is kept so that Escape can restore it.
    m_oldSel = owner->GetCurSel();
    HWND host = owner->GetManager()->GetHostWindow();

    const RECT rcOwner = owner->GetPos();
    const SIZE box = owner->GetDropBoxSize();
    // Example: a combo at (10,40)-(110,64) with drop box size {0,150} gives (10,64)-(110,214). A
    // width of 0 keeps the combo's own width.
    RECT rc = rcOwner;
    rc.top = rcOwner.bottom;
    rc.bottom = rc.top + box.cy;
    if (box.cx > 0)
        rc.right = rc.left + box.cx;

    const SIZE available = {rc.right - rc.left, rc.bottom - rc.top};
    int cyNeeded = 0;
    // Only visible items count, each measured against the drop box's size.
    for (int i = 0; i < owner->GetCount(); ++i) {
        CControlUI* item = owner->ChildAt(i);
        if (item->IsVisible())
            cyNeeded += item->MeasureSize(available).cy;
    }
    cyNeeded += 4;
    // Example: three visible items 20 high give 60 + 4 = 64, which is under 150, so the pop-up is
    // 64 high. Longer lists stop at the drop box height.
    const int height = cyNeeded < box.cy ? cyNeeded : box.cy;
    rc.bottom = rc.top + height;
    ::MapWindowPoints(host, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);

    // The work area of the monitor, falling back to the primary one, decides whether the pop-up
    // fits below the combo.
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoA(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
    // The flipped rectangle is rebuilt from the combo's host coordinates and keeps the same width
    // and height. Its bottom lies on the combo's top.
    if (rc.bottom > info.rcWork.bottom) {
        // No room below: the same box, above the combo.
        rc.left = rcOwner.left;
        rc.right = rcOwner.left + (box.cx > 0 ? box.cx : rcOwner.right - rcOwner.left);
        rc.bottom = rcOwner.top;
        rc.top = rcOwner.top - height;
        ::MapWindowPoints(host, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    }

    // The combo's screen position is recorded so that FitNativeView can later move the pop-up by
    // as much as the combo has moved.
    m_ownerPlaced = OwnerOnScreen();
    // Items lent during creation are returned when creation fails, so the combo still owns them.
    if (Create(host, nullptr, WS_POPUP, WS_EX_TOOLWINDOW, rc) == nullptr) {
        GiveItemsBack();
        return false;
    }
    // GetParent also returns a pop-up's owner, so the walk ends at the top-level owning window.
    HWND top = m_hWnd;
    for (HWND up = ::GetParent(top); up != nullptr; up = ::GetParent(up)) top = up;
    ::ShowWindow(m_hWnd, SW_SHOW);
    // The owning window keeps its active caption while the pop-up has the focus.
    ::SendMessageA(top, WM_NCACTIVATE, TRUE, 0);
    return true;
}

void CComboWnd::GiveItemsBack() {
    if (m_layout != nullptr)
        m_layout->RemoveAll();  // not auto-destroying: the items stay alive
    if (m_owner == nullptr)
        return;
    // The combo's SetManager is run again with its own manager and parent and init false. What the
    // pop-up's manager had taken is rebound to the combo without re-running initialisation such as
    // option groups.
    m_owner->SetManager(m_owner->GetManager(), m_owner->GetParent(), false);
    // A new layout of the closed combo empties the items' rectangles again.
    m_owner->SetPos(m_owner->GetPos());
}

LRESULT CComboWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            if (m_owner == nullptr)
                break;
            CManagerUI* ownerManager = m_owner->GetManager();
            m_manager.Init(m_hWnd);
            // Fonts and images are looked up through the owning window's manager.
            m_manager.SetResourceParent(ownerManager);
            m_layout = new CVerticalLayoutUI;
            m_layout->SetManager(&m_manager, nullptr, true);
            // The order matters: the manager's default VerticalLayout attributes first, then the
            // fixed look, then the combo's "dropbox" list, so the combo's own attributes win.
            const char* defaults = ownerManager->GetDefaultAttributeList("VerticalLayout");
            if (defaults != nullptr)
                m_layout->ApplyAttributeList(defaults);
            m_layout->SetInset(RECT{1, 1, 1, 1});
            m_layout->SetBkColor(0xFFFFFFFF);
            m_layout->SetBorderColor(0xFFC6C7D2);
            m_layout->SetBorderSize(1);
            // Without this, emptying the layout in GiveItemsBack would delete the combo's items.
            m_layout->SetAutoDestroy(false);
            m_layout->EnableScrollBar(true, false);
            m_layout->ApplyAttributeList(m_owner->GetDropBoxAttributeList());
            // The items are added to the layout but stay in the combo: they are lent, not moved.
            for (int i = 0; i < m_owner->GetCount(); ++i) m_layout->Add(m_owner->ChildAt(i));
            m_manager.SetRootControl(m_layout);
            // Registered as a pre-filter so that Tab reaches FilterMessage before the manager
            // handles the key.
            m_manager.AddPreFilter(this);
            return 0;
        }
        case WM_CLOSE:
            if (m_owner != nullptr) {
                // The items come back before the focus moves, so the combo's manager owns them
                // while focus handlers run.
                GiveItemsBack();
                // A dismissed pop-up returns neither the focus nor a Tab move.
                if (!m_dismissed)
                    m_owner->SetFocus();
                // A focus handler may have deleted the combo (it then let go).
                if (!m_dismissed && m_afterClose != StayOnCombo && m_owner != nullptr &&
                    m_owner->GetManager() != nullptr)
                    m_owner->GetManager()->MoveFocus(m_afterClose == TabForward, UIFocusByTab);
            }
            break;
        case WM_LBUTTONUP: {
            POINT pt = {0, 0};
            ::GetCursorPos(&pt);
            ::ScreenToClient(m_hWnd, &pt);
            // Closing is posted, so the manager's handling of this button-up below still reaches
            // the item first. Clicks on a scroll bar keep the pop-up open.
            CControlUI* control = m_manager.FindControl(pt);
            if (control != nullptr && strcmp(control->GetClassName(), "ScrollBarUI") != 0)
                PostMessage(WM_KILLFOCUS);
            break;
        }
        case WM_KEYDOWN:
            if (m_owner == nullptr)
                break;
            if (!m_owner->IsEnabledInTree()) {
                // The combo was disabled (or a panel around it) while open:
                // no key chooses, Escape restores nothing; any key closes.
                PostMessage(WM_KILLFOCUS);
                return 0;
            }
            switch (wParam) {
                case VK_RETURN:
                    PostMessage(WM_KILLFOCUS);
                    break;
                case VK_ESCAPE:
                    // takeFocus is true here. SelectItem also asks the pop-up to close, and the
                    // posted kill-focus follows.
                    m_owner->SelectItem(m_oldSel, true);
                    EnsureVisible(m_oldSel);
                    PostMessage(WM_KILLFOCUS);
                    break;
                default: {
                    // Other keys go to the combo as EventKeyDown. The combo casts the key back to
                    // BYTE, so virtual-key codes above 127 survive the char.
                    TUIEvent event = {};
                    event.kind = EventKeyDown;
                    event.key = static_cast<char>(wParam);
                    event.timestamp = ::GetTickCount();
                    event.wParam = wParam;
                    event.lParam = lParam;
                    m_owner->HandleEvent(event);
                    // The combo's key handler may delete it, which clears m_owner. Hence the check
                    // before scrolling.
                    if (m_owner != nullptr)
                        EnsureVisible(m_owner->GetCurSel());
                    return 0;
                }
            }
            break;
        case WM_MOUSEWHEEL: {
            if (m_owner == nullptr)
                break;
            TUIEvent event = {};
            event.kind = EventScrollWheel;
            // A negative wheel delta (rolling toward the user) becomes 1, which the combo's wheel
            // handler takes as a step down.
            event.wParam = static_cast<short>(HIWORD(wParam)) < 0 ? 1 : 0;
            event.lParam = lParam;
            event.timestamp = ::GetTickCount();
            m_owner->HandleEvent(event);
            if (m_owner != nullptr)
                EnsureVisible(m_owner->GetCurSel());
            return 0;
        }
        case WM_KILLFOCUS:
            // A kill-focus whose wParam names the pop-up itself does not close it. Any other one
            // posts the close.
            if (reinterpret_cast<HWND>(wParam) != m_hWnd)
                PostMessage(WM_CLOSE);
            break;
        default:
            break;
    }
    // Each message, handled above or not, also goes to the pop-up's manager, then to default
    // window handling.
    LRESULT result = 0;
    if (m_manager.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

LRESULT CComboWnd::FilterMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) {
    // Only a Tab key-down is taken. Every other message passes on to the manager unhandled.
    if (message != WM_KEYDOWN || wParam != VK_TAB || m_owner == nullptr)
        return 0;
    handled = true;
    // Shift+Tab moves the focus backward once the pop-up has closed. Plain Tab moves it forward.
    m_afterClose = ::GetKeyState(VK_SHIFT) < 0 ? TabBackward : TabForward;
    // Posted, as every close: the keys typed after the Tab find the focus
    // moved, since posted messages are taken before the input queued.
    Close(1);
    return 0;
}

RECT CComboWnd::OwnerOnScreen() const {
    // The combo's host-client rectangle is converted to screen coordinates, the same space as
    // m_ownerPlaced.
    RECT rc = m_owner->GetPos();
    ::MapWindowPoints(m_owner->GetManager()->GetHostWindow(), HWND_DESKTOP,
                      reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

void CComboWnd::FitNativeView(const RECT& shown) {
    if (m_owner == nullptr || m_owner->GetManager() == nullptr)
        return;
    // A combo with nothing left on screen dismisses the pop-up instead of leaving it floating.
    if (::IsRectEmpty(&shown)) {
        Dismiss();
        return;
    }
    // Example: the combo moving from top 200 to top 180 gives dy = -20, and the pop-up moves up 20
    // with its size kept.
    const RECT now = OwnerOnScreen();
    const int dx = now.left - m_ownerPlaced.left;
    const int dy = now.top - m_ownerPlaced.top;
    m_ownerPlaced = now;
    if (dx == 0 && dy == 0)
        return;
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    ::SetWindowPos(m_hWnd, nullptr, rc.left + dx, rc.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The flag tells WM_CLOSE to skip refocusing the combo and the Tab move.
void CComboWnd::Dismiss() {
    m_dismissed = true;
    CNativeWnd::Dismiss();
}

// Besides returning the items, the combo's pushed look is cleared, since the combo's button-up
// only clears captured.
void CComboWnd::Release() {
    GiveItemsBack();
    if (m_owner != nullptr)
        m_owner->m_buttonState &= ~UIStatePushed;
}

void CComboWnd::EnsureVisible(int index) {
    // Nothing scrolls while the combo has no selection, whichever index is passed.
    if (m_owner == nullptr || m_layout == nullptr || m_owner->GetCurSel() < 0)
        return;
    CControlUI* item = m_layout->GetItemAt(index);
    if (item == nullptr)
        return;
    const RECT rcItem = item->GetPos();
    RECT band = m_layout->GetPos();
    CScrollBarUI* bar = m_layout->GetHorizontalScrollBar();
    // A visible horizontal scroll bar covers the band's bottom, so its height is taken off.
    if (bar != nullptr && bar->IsVisible())
        band.bottom -= bar->GetFixedHeight();
    if (rcItem.top >= band.top && rcItem.bottom < band.bottom)
        return;
    // Example: band 1..101 and item 90..110 give dy = 9, scrolling down 9. Band 50..150 and item
    // 40..60 give dy = -10.
    int dy = 0;
    if (rcItem.top < band.top)
        dy = rcItem.top - band.top;
    if (rcItem.bottom > band.bottom)
        dy = rcItem.bottom - band.bottom;
    Scroll(0, dy);
}

void CComboWnd::Scroll(int dx, int dy) {
    if (m_layout == nullptr || (dx == 0 && dy == 0))
        return;
    SIZE pos = m_layout->GetScrollPos();
    m_layout->SetScrollPos(SIZE{pos.cx + dx, pos.cy + dy});
}

// ================================================================= CComboUI

CComboUI::CComboUI()
    : m_window(nullptr),
      m_curSel(-1),
      m_textPadding{0, 0, 0, 0},
      m_dropBoxSize{0, 150},
      m_buttonState(0) {}

CComboUI::~CComboUI() {
    // An open pop-up holds the items, which die with the combo: they come
    // back first, and the pop-up forgets the combo. It closes before the
    // combo goes; only when this runs inside one of the pop-up's own
    // handlers is it hidden now and destroyed when that handler is over
    // (its manager forgets the items as they are deleted).
    if (m_window != nullptr) {
        // m_window is cleared before the calls, so any code they reach sees the combo without a
        // pop-up.
        CComboWnd* popup = m_window;
        m_window = nullptr;
        popup->GiveItemsBack();
        popup->Abandon();
    }
}

const char* CComboUI::GetClassName() const {
    return "ComboUI";
}

void* CComboUI::GetInterface(const char* name) {
    if (strcmp(name, "Combo") == 0)
        return this;
    if (strcmp(name, "IListOwner") == 0)
        return static_cast<IListOwnerUI*>(this);
    return CContainerUI::GetInterface(name);
}

UINT CComboUI::GetControlFlags() const {
    return UIFlagTabStop;
}

bool CComboUI::Activate() {
    if (!CControlUI::Activate())
        return false;
    // The pop-up hangs under the owning window; without one there is nowhere to open.
    if (m_manager == nullptr || m_manager->GetHostWindow() == nullptr)
        return false;
    // A pop-up that is already open counts as success, without reopening it or sending "dropdown"
    // again.
    if (m_window != nullptr)
        return true;
    if (!CComboWnd::Open<CComboWnd>(this))
        return false;
    CUILifeWatch watch(m_life);
    // "dropdown" is sent only after the pop-up exists. Its handler may delete the combo.
    m_manager->SendNotify(this, "dropdown");
    if (watch.Dead())
        return true;
    Invalidate();
    return true;
}

CUIString CComboUI::GetText() const {
    // The text is the selected item's. It is empty when there is no selection or the index finds
    // no item.
    if (m_curSel < 0)
        return CUIString();
    CControlUI* item = GetItemAt(m_curSel);
    return item != nullptr ? item->GetText() : CUIString();
}

void CComboUI::SetPos(RECT rc) {
    // Items shown in the open pop-up are laid out there.
    const bool alive = WalkChildren([this](CControlUI* item, int) {
        // Items laid out in the open pop-up have the pop-up's layout as parent and are left alone.
        // The others get an empty rectangle.
        if (item->GetParent() == this || item->GetParent() == nullptr)
            item->SetPos(RECT{0, 0, 0, 0});
        return true;
    });
    if (alive)
        CControlUI::SetPos(rc);
}

void CComboUI::ResetWhenDisabled() {
    // Disabling clears every state bit and asks an open pop-up to close.
    m_buttonState = 0;
    // A disabled combo offers no choice: an open pop-up closes.
    if (m_window != nullptr)
        m_window->Close(1);
}

void CComboUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent<CContainerUI>(event, m_parent))
        return;
    switch (event.kind) {
        case EventKillFocus:
            // The list goes with the combo's focus (hidden, disabled, taken
            // out, another control focused), not with the keyboard's alone:
            // the keys may stay in another window the user typed in.
            if (m_window != nullptr)
                m_window->CloseNativeView();
            // The combo repaints to show the focus change, whether or not a pop-up was open.
            Invalidate();
            break;
        case EventSetFocus:
            Invalidate();
            break;
        case EventButtonDown:
            // Activate would open nothing in a disabled panel, but the
            // button would stay drawn pushed.
            if (IsEnabledInTree()) {
                CUILifeWatch watch(m_life);
                Activate();
                if (watch.Dead())
                    return;
                // The pushed and captured bits are set only after opening, and only if the combo
                // outlived the "dropdown" handler.
                m_buttonState |= UIStatePushed | UIStateCaptured;
            }
            return;
        case EventButtonUp:
            // Only captured is cleared. Pushed stays while the pop-up is open, and the pop-up's
            // Release clears it.
            if ((m_buttonState & UIStateCaptured) != 0) {
                m_buttonState &= ~UIStateCaptured;
                Invalidate();
            }
            return;
        case EventMouseMove:
        // Mouse moves and context menus end here, never reaching CControlUI.
        case EventContextMenu:
            return;
        case EventKeyDown:
            // A disabled combo, or one in a disabled panel, takes no key,
            // whoever holds the focus. A step that finds no other item
            // selects the current one: nothing moves, nothing is sent (an
            // open pop-up closes, as at the last item).
            if (!IsEnabledInTree())
                return;
            switch (static_cast<BYTE>(event.key)) {
                // Page Up and Page Down take the same one-item step as the arrow keys.
                case VK_PRIOR:
                case VK_UP:
                    ChooseByKey(UIListStepUp);
                    return;
                case VK_NEXT:
                case VK_DOWN:
                    ChooseByKey(UIListStepDown);
                    return;
                case VK_HOME:
                    ChooseByKey(UIListStepHome);
                    return;
                case VK_END:
                    ChooseByKey(UIListStepEnd);
                    return;
                // F4 opens the pop-up, or does nothing if it is already open.
                case VK_F4:
                    Activate();
                    return;
                default:
                    break;
            }
            break;
        case EventScrollWheel:
            if (!IsEnabledInTree())
                return;
            // The wheel changes the choice without opening the pop-up. An open one closes, since
            // SelectItem asks it to.
            SelectItem(UIListKeyTarget(*this, m_curSel,
                                       LOWORD(event.wParam) == 1 ? UIListStepDown : UIListStepUp));
            return;
        case EventMouseEnter:
            // Hot is set only when the pointer is actually inside the item rectangle.
            if (::PtInRect(&m_itemRect, event.mousePos)) {
                m_buttonState |= UIStateHot;
                Invalidate();
            }
            return;
        case EventMouseLeave:
            if ((m_buttonState & UIStateHot) != 0) {
                m_buttonState &= ~UIStateHot;
                Invalidate();
            }
            return;
        default:
            break;
    }
    CControlUI::HandleEvent(event);
}

// A key that changes the choice changes what the combo holds, as typing
// changes a field: a combo scrolled out of view comes back into it, so the
// user sees what was chosen. A step that changes nothing moves no view.
void CComboUI::ChooseByKey(UIListStep step) {
    const int was = m_curSel;
    CUILifeWatch watch(m_life);
    // Example: with 3 items and item 2 selected, Down may find no other item, so item 2 is
    // selected again. The selection is unchanged and no view moves.
    SelectItem(UIListKeyTarget(*this, m_curSel, step));
    if (!watch.Dead() && m_curSel != was && m_manager != nullptr)
        m_manager->ShowEdited(this);
}

void CComboUI::SetAttribute(const char* name, const char* value) {
    // Three tables map names to member setters by value type. A new image, colour or flag
    // attribute needs only a row, and the first match ends the call.
    typedef void (CComboUI::*TextSetter)(const char*);
    typedef void (CComboUI::*ColorSetter)(DWORD);
    typedef void (CComboUI::*FlagSetter)(bool);
    static const struct {
        const char* name;
        TextSetter set;
    } kImages[] = {
        {"normalimage", &CComboUI::SetNormalImage},
        {"hotimage", &CComboUI::SetHotImage},
        {"pushedimage", &CComboUI::SetPushedImage},
        {"focusedimage", &CComboUI::SetFocusedImage},
        {"disabledimage", &CComboUI::SetDisabledImage},
        {"dropbox", &CComboUI::SetDropBoxAttributeList},
        {"itembkimage", &CComboUI::SetItemBkImage},
        {"itemselectedimage", &CComboUI::SetSelectedItemImage},
        {"itemhotimage", &CComboUI::SetHotItemImage},
        {"itemdisabledimage", &CComboUI::SetDisabledItemImage},
    };
    static const struct {
        const char* name;
        ColorSetter set;
    } kColors[] = {
        {"itemtextcolor", &CComboUI::SetItemTextColor},
        {"itembkcolor", &CComboUI::SetItemBkColor},
        {"itemselectedtextcolor", &CComboUI::SetSelectedItemTextColor},
        {"itemselectedbkcolor", &CComboUI::SetSelectedItemBkColor},
        {"itemhottextcolor", &CComboUI::SetHotItemTextColor},
        {"itemhotbkcolor", &CComboUI::SetHotItemBkColor},
        {"itemdisabledtextcolor", &CComboUI::SetDisabledItemTextColor},
        {"itemdisabledbkcolor", &CComboUI::SetDisabledItemBkColor},
        {"itemlinecolor", &CComboUI::SetItemLineColor},
    };
    static const struct {
        const char* name;
        FlagSetter set;
    } kFlags[] = {
        {"itemaltbk", &CComboUI::SetAlternateBk},
        {"itemshowhtml", &CComboUI::SetItemShowHtml},
    };
    // Each table's value conversion runs only for its own kind. Anything unmatched goes on to the
    // named cases, then to the container.
    for (const auto& entry : kImages) {
        if (strcmp(name, entry.name) == 0)
            return (this->*entry.set)(value);
    }
    for (const auto& entry : kColors) {
        if (strcmp(name, entry.name) == 0)
            return (this->*entry.set)(UIAttr::Color(value));
    }
    for (const auto& entry : kFlags) {
        if (strcmp(name, entry.name) == 0)
            return (this->*entry.set)(UIAttr::IsTrue(value));
    }
    if (strcmp(name, "textpadding") == 0) {
        SetTextPadding(UIAttr::Rect(value));
    } else if (strcmp(name, "dropboxsize") == 0) {
        SetDropBoxSize(UIAttr::Size(value));
    } else if (strcmp(name, "itemfont") == 0) {
        // The font index is stored without the repaint that SetItemFont performs.
        m_listInfo.font = UIAttr::Int(value);
    } else if (strcmp(name, "itemalign") == 0) {
        // The words are tested in the order left, center, right, and each later match overrides.
        // Example: "left right" ends as DT_RIGHT. Vertical alignment bits are left alone.
        UINT& style = m_listInfo.textStyle;
        if (strstr(value, "left") != nullptr)
            style &= ~(DT_CENTER | DT_RIGHT);
        if (strstr(value, "center") != nullptr)
            style = (style & ~DT_RIGHT) | DT_CENTER;
        if (strstr(value, "right") != nullptr)
            style = (style & ~DT_CENTER) | DT_RIGHT;
    } else if (strcmp(name, "itemtextpadding") == 0) {
        SetItemTextPadding(UIAttr::Rect(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

SIZE CComboUI::MeasureSize(SIZE available) {
    if (m_fixedHeight == 0 && m_manager != nullptr) {
        const TUIFont* font = m_manager->GetDefaultFontRecord();
        // Without a fixed height, the height is the default font's height plus 12. Example:
        // tmHeight 16 gives 28. The width is the fixed width, which may be 0.
        return SIZE{m_fixedWidth, font->metrics.tmHeight + 12};
    }
    return CControlUI::MeasureSize(available);
}

void CComboUI::Paint(HDC hdc, const RECT& rcPaint) {
    // The items are painted only in the pop-up.
    CControlUI::Paint(hdc, rcPaint);
}

void CComboUI::PaintStateImage(HDC hdc) {
    UpdateFocusAndDisabled(m_buttonState);
    // The order is disabled, pushed, hot, focused.
    const TUIStateImage states[] = {
        {UIStateDisabled, &m_disabledImage},
        {UIStatePushed, &m_pushedImage},
        {UIStateHot, &m_hotImage},
        {UIStateFocused, &m_focusedImage},
    };
    for (const TUIStateImage& state : states) {
        if ((m_buttonState & state.bit) == 0 || state.image->IsEmpty())
            continue;
        if (DrawImage(hdc, *state.image))
            return;
        // An image that fails to draw is emptied, and the next set bit is tried. Example: hot and
        // focused with a broken hot image draws the focused one.
        state.image->Empty();
    }
    // The normal image is drawn only when no state image was drawn.
    if (!m_normalImage.IsEmpty() && !DrawImage(hdc, m_normalImage))
        m_normalImage.Empty();
}

void CComboUI::PaintText(HDC hdc) {
    // The selection is drawn inside the combo's rectangle less the text padding.
    RECT rc = m_itemRect;
    rc.left += m_textPadding.left;
    rc.top += m_textPadding.top;
    rc.right -= m_textPadding.right;
    rc.bottom -= m_textPadding.bottom;
    PaintSelection(hdc, rc);
}

void CComboUI::PaintSelection(HDC hdc, RECT rc) {
    if (m_curSel < 0)
        return;
    CControlUI* item = GetItemAt(m_curSel);
    if (item == nullptr)
        return;
    // A list item draws its own text into the rectangle. Any other control is moved there,
    // painted, and put back where it was.
    IListItemUI* listItem = ListItemOf(item);
    if (listItem != nullptr) {
        listItem->DrawItemText(hdc, rc);
        return;
    }
    const RECT old = item->GetPos();
    item->SetPos(rc);
    item->Paint(hdc, rc);
    item->SetPos(old);
}

void CComboUI::Reindex(int from) {
    // A negative start counts from 0.
    for (int i = from < 0 ? 0 : from; i < m_items.GetSize(); ++i) {
        IListItemUI* listItem = ListItemOf(ChildAt(i));
        if (listItem != nullptr)
            listItem->SetIndex(i);
    }
}

bool CComboUI::SetItemIndex(CControlUI* control, int newIndex) {
    const int oldIndex = GetItemIndex(control);
    if (oldIndex < 0)
        return false;
    if (oldIndex == newIndex)
        return true;
    // The selected item is remembered by interface, so that after the move its new index becomes
    // m_curSel.
    IListItemUI* selected = m_curSel >= 0 ? ListItemOf(GetItemAt(m_curSel)) : nullptr;
    if (!CContainerUI::SetItemIndex(control, newIndex))
        return false;
    // Only indexes from the lower of the two positions onward change, so reindexing starts there.
    Reindex(oldIndex < newIndex ? oldIndex : newIndex);
    if (selected != nullptr)
        m_curSel = selected->GetIndex();
    return true;
}

bool CComboUI::Add(CControlUI* control) {
    // Refused before the item learns its owner.
    if (control == nullptr || CManagerUI::IsAwaitingCleanup(control))
        return false;
    IListItemUI* listItem = ListItemOf(control);
    if (listItem != nullptr) {
        listItem->SetOwner(this);
        // Before the add, the count is the index the item will have at the end.
        listItem->SetIndex(GetCount());
    }
    return CContainerUI::Add(control);
}

bool CComboUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index))
        return false;
    // Binding may have moved it (its Init ran): ask where it landed.
    index = GetItemIndex(control);
    IListItemUI* listItem = ListItemOf(control);
    if (listItem != nullptr)
        listItem->SetOwner(this);
    Reindex(index);
    // Example: selection 2 and an insert at 1 give 3. With no selection (-1), a non-negative index
    // never shifts it.
    if (index <= m_curSel)
        ++m_curSel;
    return true;
}

bool CComboUI::Remove(CControlUI* control) {
    const int index = GetItemIndex(control);
    if (index < 0)
        return false;
    return RemoveAt(index);
}

bool CComboUI::RemoveAt(int index) {
    CControlUI* control = GetItemAt(index);
    if (control == nullptr)
        return false;
    // An open pop-up must not keep showing an item that may be deleted.
    if (m_window != nullptr && m_window->m_layout != nullptr)
        m_window->m_layout->Remove(control);
    if (!CContainerUI::RemoveAt(index))
        return false;
    Reindex(index);
    // When the selected item goes, a nearby selectable item is chosen without taking focus.
    // "itemselect" reports -1 as the previous index.
    if (index == m_curSel) {
        m_curSel = -1;
        SelectItem(FindSelectableItem(index, false), false);
    } else if (index < m_curSel) {
        // Example: selection 5 with item 3 removed becomes 4.
        --m_curSel;
    }
    return true;
}

void CComboUI::RemoveAll() {
    // RemoveAll sends no "itemselect". The pop-up's layout is emptied first, so it keeps no
    // pointers to the items.
    m_curSel = -1;
    if (m_window != nullptr && m_window->m_layout != nullptr)
        m_window->m_layout->RemoveAll();
    CContainerUI::RemoveAll();
}

TUIListInfo* CComboUI::GetListInfo() {
    return &m_listInfo;
}

int CComboUI::GetCurSel() const {
    return m_curSel;
}

bool CComboUI::SelectItem(int index, bool takeFocus) {
    // Every call asks an open pop-up to close, even when the index is already selected. The close
    // is posted, so m_window stays set for the rest of this call.
    if (m_window != nullptr)
        m_window->Close(1);
    if (index == m_curSel)
        return true;
    const int previous = m_curSel;
    // The old item is deselected before the new index is checked. An invalid index leaves no
    // selection and returns false without a notification.
    if (m_curSel >= 0) {
        IListItemUI* old = ListItemOf(GetItemAt(m_curSel));
        if (old != nullptr)
            old->Select(false);
        m_curSel = -1;
    }
    const int count = GetCount();
    if (index < 0 || count == 0)
        return false;
    // Example: 4 items and index 9 select index 3.
    if (index >= count)
        index = count - 1;
    CControlUI* control = GetItemAt(index);
    IListItemUI* listItem = ListItemOf(control);
    // A hidden, disabled or non-list item is refused, and the selection stays at -1.
    if (listItem == nullptr || !control->IsVisible() || !control->IsEnabled())
        return false;
    m_curSel = index;
    // The chosen item takes the focus when the pop-up is open or the caller asks for it.
    AnnounceSelection(control, listItem, previous, m_window != nullptr || takeFocus);
    return true;
}

void CComboUI::AnnounceSelection(CControlUI* item, IListItemUI* listItem, int previous,
                                 bool focusItem) {
    // The order is focus, then Select, then the notification, then the repaint. Each callout may
    // delete the combo, so each is followed by a check.
    CUILifeWatch watch(m_life);
    if (focusItem) {
        item->SetFocus();
        if (watch.Dead())
            return;
    }
    listItem->Select(true);
    if (watch.Dead())
        return;
    if (m_manager != nullptr) {
        // wParam is the new index and lParam the previous one, which is -1 when there was none.
        m_manager->SendNotify(this, "itemselect", static_cast<WPARAM>(m_curSel),
                              static_cast<LPARAM>(previous));
        if (watch.Dead())
            return;
    }
    Invalidate();
}

// ---------------------------------------------------------------- accessors

RECT CComboUI::GetTextPadding() const {
    return m_textPadding;
}

void CComboUI::SetTextPadding(RECT rc) {
    m_textPadding = rc;
    Invalidate();
}

CUIString CComboUI::GetNormalImage() const {
    return m_normalImage;
}

void CComboUI::SetNormalImage(const char* image) {
    m_normalImage = image;
    Invalidate();
}

CUIString CComboUI::GetHotImage() const {
    return m_hotImage;
}

void CComboUI::SetHotImage(const char* image) {
    m_hotImage = image;
    Invalidate();
}

CUIString CComboUI::GetPushedImage() const {
    return m_pushedImage;
}

void CComboUI::SetPushedImage(const char* image) {
    m_pushedImage = image;
    Invalidate();
}

CUIString CComboUI::GetFocusedImage() const {
    return m_focusedImage;
}

void CComboUI::SetFocusedImage(const char* image) {
    m_focusedImage = image;
    Invalidate();
}

CUIString CComboUI::GetDisabledImage() const {
    return m_disabledImage;
}

void CComboUI::SetDisabledImage(const char* image) {
    m_disabledImage = image;
    Invalidate();
}

CUIString CComboUI::GetDropBoxAttributeList() const {
    return m_dropBoxAttributes;
}

void CComboUI::SetDropBoxAttributeList(const char* list) {
    // The list is read only when the pop-up window is created, so a change applies from the next
    // opening.
    m_dropBoxAttributes = list;
}

SIZE CComboUI::GetDropBoxSize() const {
    return m_dropBoxSize;
}

void CComboUI::SetDropBoxSize(SIZE size) {
    // Read in CComboWnd::Init, so an open pop-up keeps its size.
    m_dropBoxSize = size;
}

void CComboUI::SetItemFont(int index) {
    m_listInfo.font = index;
    Invalidate();
}

void CComboUI::SetItemTextStyle(UINT style) {
    m_listInfo.textStyle = style;
    Invalidate();
}

RECT CComboUI::GetItemTextPadding() const {
    return m_listInfo.textPadding;
}

void CComboUI::SetItemTextPadding(RECT rc) {
    m_listInfo.textPadding = rc;
    Invalidate();
}

DWORD CComboUI::GetItemTextColor() const {
    return m_listInfo.textColor;
}

void CComboUI::SetItemTextColor(DWORD color) {
    m_listInfo.textColor = color;
    Invalidate();
}

DWORD CComboUI::GetItemBkColor() const {
    return m_listInfo.bkColor;
}

// These list-info setters do not repaint. The new values show at the next paint.
void CComboUI::SetItemBkColor(DWORD color) {
    m_listInfo.bkColor = color;
}

const char* CComboUI::GetItemBkImage() const {
    return m_listInfo.bkImage;
}

void CComboUI::SetItemBkImage(const char* image) {
    m_listInfo.bkImage = image;
}

bool CComboUI::IsAlternateBk() const {
    return m_listInfo.alternateBk;
}

void CComboUI::SetAlternateBk(bool on) {
    m_listInfo.alternateBk = on;
}

DWORD CComboUI::GetSelectedItemTextColor() const {
    return m_listInfo.selectedTextColor;
}

void CComboUI::SetSelectedItemTextColor(DWORD color) {
    m_listInfo.selectedTextColor = color;
}

DWORD CComboUI::GetSelectedItemBkColor() const {
    return m_listInfo.selectedBkColor;
}

void CComboUI::SetSelectedItemBkColor(DWORD color) {
    m_listInfo.selectedBkColor = color;
}

const char* CComboUI::GetSelectedItemImage() const {
    return m_listInfo.selectedImage;
}

void CComboUI::SetSelectedItemImage(const char* image) {
    m_listInfo.selectedImage = image;
}

DWORD CComboUI::GetHotItemTextColor() const {
    return m_listInfo.hotTextColor;
}

void CComboUI::SetHotItemTextColor(DWORD color) {
    m_listInfo.hotTextColor = color;
}

DWORD CComboUI::GetHotItemBkColor() const {
    return m_listInfo.hotBkColor;
}

void CComboUI::SetHotItemBkColor(DWORD color) {
    m_listInfo.hotBkColor = color;
}

const char* CComboUI::GetHotItemImage() const {
    return m_listInfo.hotImage;
}

void CComboUI::SetHotItemImage(const char* image) {
    m_listInfo.hotImage = image;
}

DWORD CComboUI::GetDisabledItemTextColor() const {
    return m_listInfo.disabledTextColor;
}

void CComboUI::SetDisabledItemTextColor(DWORD color) {
    m_listInfo.disabledTextColor = color;
}

DWORD CComboUI::GetDisabledItemBkColor() const {
    return m_listInfo.disabledBkColor;
}

void CComboUI::SetDisabledItemBkColor(DWORD color) {
    m_listInfo.disabledBkColor = color;
}

const char* CComboUI::GetDisabledItemImage() const {
    return m_listInfo.disabledImage;
}

void CComboUI::SetDisabledItemImage(const char* image) {
    m_listInfo.disabledImage = image;
}

DWORD CComboUI::GetItemLineColor() const {
    return m_listInfo.lineColor;
}

void CComboUI::SetItemLineColor(DWORD color) {
    m_listInfo.lineColor = color;
}

bool CComboUI::IsItemShowHtml() const {
    return m_listInfo.showHtml;
}

void CComboUI::SetItemShowHtml(bool on) {
    // Setting the current value repaints nothing.
    if (m_listInfo.showHtml == on)
        return;
    m_listInfo.showHtml = on;
    Invalidate();
}

// ============================================================== CComboBoxUI

CComboBoxUI::CComboBoxUI() : m_arrowWidth(0) {}

CComboBoxUI::~CComboBoxUI() {}

const char* CComboBoxUI::GetClassName() const {
    return "ComboBoxUI";
}

void CComboBoxUI::SetAttribute(const char* name, const char* value) {
    if (strcmp(name, "arrowimage") == 0)
        SetArrowImage(value);
    else
        CComboUI::SetAttribute(name, value);
}

CUIString CComboBoxUI::GetArrowImage() const {
    return m_arrowImage;
}

void CComboBoxUI::SetArrowImage(const char* image) {
    m_arrowImage = image;
}

void CComboBoxUI::PaintStateImage(HDC hdc) {
    if (m_arrowImage.IsEmpty()) {
        CComboUI::PaintStateImage(hdc);
        return;
    }
    UpdateFocusAndDisabled(m_buttonState);
    // The cell index in a five-cell strip: 0 normal, 1 hot, 2 pushed, 3 focused, 4 disabled.
    // Disabled wins over the rest.
    int state = 0;
    if ((m_buttonState & UIStateDisabled) != 0)
        state = 4;
    else if ((m_buttonState & UIStatePushed) != 0)
        state = 2;
    else if ((m_buttonState & UIStateHot) != 0)
        state = 1;
    else if ((m_buttonState & UIStateFocused) != 0)
        state = 3;

    // The strip's source='l,t,r,b' part is replaced by one state's cell
    // and a destination at the right edge.
    CUIString image = m_arrowImage;
    // An arrow image without a quoted source part draws nothing, and the image is not emptied.
    const int source = image.Find("source");
    if (source < 0)
        return;
    // The search for the opening quote starts just past "source=".
    const int open = image.Find('\'', source + 7);
    if (open < 0)
        return;
    const int close = image.Find('\'', open + 1);
    if (close < 0)
        return;
    RECT src = UIAttr::Rect(image.Mid(open + 1, close - open - 1));
    // Example: source='0,0,100,20' gives cells 20 wide, and the hot state uses 20..40.
    // m_arrowWidth also feeds PaintText.
    m_arrowWidth = (src.right - src.left) / 5;
    src.left += state * m_arrowWidth;
    src.right = src.left + m_arrowWidth;

    // The destination is in control-relative coordinates, shrunk by the border. Example: 120x24
    // with border 1 gives (1,1)-(119,23), then left 99.
    RECT dest = {0, 0, m_itemRect.right - m_itemRect.left, m_itemRect.bottom - m_itemRect.top};
    ::InflateRect(&dest, -m_borderSize, -m_borderSize);
    dest.left = dest.right - m_arrowWidth;

    CUIString part;
    part.Format("source='%ld,%ld,%ld,%ld' dest='%ld,%ld,%ld,%ld'", src.left, src.top, src.right,
                src.bottom, dest.left, dest.top, dest.right, dest.bottom);
    // The string is rebuilt as the text before "source", the new source and destination, then
    // everything after the closing quote.
    CUIString drawn = image.Left(source);
    drawn += part;
    drawn += image.Mid(close + 1);
    // A failed draw empties the arrow image, so the next paint falls back to the combo's state
    // images.
    if (!DrawImage(hdc, drawn))
        m_arrowImage.Empty();
}

void CComboBoxUI::PaintText(HDC hdc) {
    RECT rc = m_itemRect;
    rc.left += m_textPadding.left;
    rc.top += m_textPadding.top;
    // The text area also leaves out the arrow's width, which stays 0 until the arrow has been
    // painted once.
    rc.right -= m_textPadding.right + m_arrowWidth;
    rc.bottom -= m_textPadding.bottom;
    PaintSelection(hdc, rc);
}

}  // namespace ProbeUI
