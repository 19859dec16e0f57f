// CManagerUI: layout and painting.
//
// WM_PAINT lays out what asked for it, sends "windowinit" after the first
// layout, then paints the update rectangle of the tree into an off-screen
// bitmap of the client size (reused until the size changes) and copies it
// to the screen in one blit.
#include "UICommon.h"

#include "UIManager.h"

#include "UIControl.h"
#include "UIManagerInternal.h"

namespace ProbeUI {

namespace {

// Bounds the layout passes of one paint: a control whose SetPos asks for
// layout again would otherwise keep the paint looping for ever.
const int kMaxLayoutPasses = 4096;

CControlUI* FindLayoutRequested(CControlUI* control, void*) {
    return control->IsLayoutRequested() ? control : nullptr;
}

}  // namespace

void CManagerUI::PrintClient(HDC hdc, LPARAM flags) {
    RECT rcClient;
    ::GetClientRect(m_hWndHost, &rcClient);
    const int saved = ::SaveDC(hdc);
    m_root->Paint(hdc, rcClient);
    if (flags & PRF_CHILDREN) {
        for (HWND child = ::GetWindow(m_hWndHost, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT rc;
            ::GetWindowRect(child, &rc);
            ::MapWindowPoints(nullptr, m_hWndHost, reinterpret_cast<POINT*>(&rc), 2);
            ::SetWindowOrgEx(hdc, -rc.left, -rc.top, nullptr);
            ::SendMessageA(child, WM_PRINT, reinterpret_cast<WPARAM>(hdc), flags | PRF_CLIENT);
        }
    }
    ::RestoreDC(hdc, saved);
}

// ------------------------------------------------------------ painting

void CManagerUI::ReleaseOffscreen() {
    // DCs first: a bitmap still selected into a DC cannot be deleted.
    if (m_hdcOffscreen)
        ::DeleteDC(m_hdcOffscreen);
    if (m_hdcBackground)
        ::DeleteDC(m_hdcBackground);
    if (m_hbmpOffscreen)
        ::DeleteObject(m_hbmpOffscreen);
    if (m_hbmpBackground)
        ::DeleteObject(m_hbmpBackground);
    m_hdcOffscreen = nullptr;
    m_hdcBackground = nullptr;
    m_hbmpOffscreen = nullptr;
    m_hbmpBackground = nullptr;
}

CManagerUI::Fate CManagerUI::LayOut() {
    CUILifeWatch alive(m_life);
    m_updateNeeded = false;
    RECT rcClient = {0, 0, 0, 0};
    ::GetClientRect(m_hWndHost, &rcClient);
    if (::IsRectEmpty(&rcClient))
        return ManagerLives;
    if (m_root->IsLayoutRequested()) {
        m_root->SetPos(rcClient);
        ReleaseOffscreen();
    } else {
        for (int pass = 0; pass < kMaxLayoutPasses && m_root; ++pass) {
            CControlUI* control = m_root->FindControl(
                FindLayoutRequested, nullptr, FindVisible | FindMeFirst | FindLayoutPending);
            if (!control)
                break;
            control->SetPos(control->GetPos());
            if (alive.Dead())
                return ManagerGone;
        }
    }
    if (alive.Dead())
        return ManagerGone;
    if (m_firstLayout && m_root) {
        m_firstLayout = false;
        SendNotify(m_root, "windowinit");
        if (alive.Dead())
            return ManagerGone;
    }
    return ManagerLives;
}

void CManagerUI::OnPaint() {
    RECT rcUpdate = {0, 0, 0, 0};
    if (!::GetUpdateRect(m_hWndHost, &rcUpdate, FALSE))
        return;
    PAINTSTRUCT ps;
    if (!m_root) {
        ::BeginPaint(m_hWndHost, &ps);
        ::EndPaint(m_hWndHost, &ps);
        return;
    }
    CUILifeWatch alive(m_life);
    if (m_updateNeeded && LayOut() == ManagerGone)
        return;
    if ((m_focus.movePending || m_focus.owed) && SettleFocus() == ManagerGone)
        return;
    // After the layout and before the paint: the native windows stand where
    // their controls now show.
    if (!m_nativeViews.empty() && FitNativeViews() == ManagerGone)
        return;
    // And the focus control that shows has its own open, taking the keys.
    if (m_focus.control != nullptr && GiveKeysToFocus() == ManagerGone)
        return;
    if (!m_root) {
        ::ValidateRect(m_hWndHost, nullptr);
        return;
    }
    if (m_offscreenPaint && !m_hbmpOffscreen) {
        const SIZE client = GetClientSize();
        if (!m_hdcOffscreen)
            m_hdcOffscreen = ::CreateCompatibleDC(m_hdcHost);
        m_hbmpOffscreen = ::CreateCompatibleBitmap(m_hdcHost, client.cx, client.cy);
    }

    ::BeginPaint(m_hWndHost, &ps);
    const RECT& rcPaint = ps.rcPaint;
    // Without the off-screen bitmap (it could not be made) paint directly.
    if (!m_offscreenPaint || !m_hdcOffscreen || !m_hbmpOffscreen) {
        const int saved = ::SaveDC(ps.hdc);
        m_root->Paint(ps.hdc, rcPaint);
        ::RestoreDC(ps.hdc, saved);
    } else {
        HGDIOBJ oldBitmap = ::SelectObject(m_hdcOffscreen, m_hbmpOffscreen);
        const int saved = ::SaveDC(m_hdcOffscreen);
        const int width = rcPaint.right - rcPaint.left;
        const int height = rcPaint.bottom - rcPaint.top;
        if (m_bkTrans) {
            if (!m_hbmpBackground) {
                const SIZE client = GetClientSize();
                m_hdcBackground = ::CreateCompatibleDC(m_hdcHost);
                m_hbmpBackground = ::CreateCompatibleBitmap(m_hdcHost, client.cx, client.cy);
                ::SelectObject(m_hdcBackground, m_hbmpBackground);
                ::BitBlt(m_hdcBackground, rcPaint.left, rcPaint.top, width, height, ps.hdc,
                         rcPaint.left, rcPaint.top, SRCCOPY);
            } else {
                ::SelectObject(m_hdcBackground, m_hbmpBackground);
            }
            ::BitBlt(m_hdcOffscreen, rcPaint.left, rcPaint.top, width, height, m_hdcBackground,
                     rcPaint.left, rcPaint.top, SRCCOPY);
        }
        m_root->Paint(m_hdcOffscreen, rcPaint);
        // A control may leave the list while it paints its overlay.
        const CUIPtrArray overlays = m_postPaintControls;
        for (int i = 0; i < overlays.GetSize(); ++i) {
            CControlUI* control = static_cast<CControlUI*>(overlays.GetAt(i));
            if (m_postPaintControls.Find(control) >= 0)
                control->PaintOverlay(m_hdcOffscreen, rcPaint);
        }
        ::RestoreDC(m_hdcOffscreen, saved);
        ::BitBlt(ps.hdc, rcPaint.left, rcPaint.top, width, height, m_hdcOffscreen, rcPaint.left,
                 rcPaint.top, SRCCOPY);
        ::SelectObject(m_hdcOffscreen, oldBitmap);
        if (m_showDirty) {
            HGDIOBJ oldPen = ::SelectObject(ps.hdc, ManagerGlobals().updatePen);
            HGDIOBJ oldBrush = ::SelectObject(ps.hdc, ::GetStockObject(NULL_BRUSH));
            ::Rectangle(ps.hdc, rcUpdate.left, rcUpdate.top, rcUpdate.right, rcUpdate.bottom);
            ::SelectObject(ps.hdc, oldBrush);
            ::SelectObject(ps.hdc, oldPen);
        }
    }
    ::EndPaint(m_hWndHost, &ps);
    if (m_updateNeeded)
        ::InvalidateRect(m_hWndHost, nullptr, FALSE);
}

}  // namespace ProbeUI
