// CActiveXCtrl: the client site CActiveXUI hands to its hosted control (see
// the design block in UIActiveX.cpp). Shared by the control's two source
// files and by nothing else.
#pragma once

#include "UICommon.h"

#include "UIActiveX.h"

namespace ProbeUI {

class CActiveXWnd;

// One object acts as the hosted control's client site, windowless in-place site, control site,
// object-with-site and container at once. Its reference count starts at 1 and the destructor is
// private, so the object can end only through Release.
class CActiveXCtrl final : public IOleClientSite,
                           public IOleInPlaceSiteWindowless,
                           public IOleControlSite,
                           public IObjectWithSite,
                           public IOleContainer {
public:
    // m_owner is a raw back pointer. Nothing here adds a reference to the framework control.
    explicit CActiveXCtrl(CActiveXUI* owner) : m_owner(owner) {}

    // The framework control lets go: nothing of it or of its hosted control
    // is reachable through the site afterwards.
    void Detach();
    bool CreateActiveXWnd();
    void DestroyActiveXWnd();
    void SetInPlaceObject(IOleInPlaceObject* object, bool windowless);
    // Reads the framework control's host window on every call, so a null m_owner yields a null
    // window.
    HWND HostWindow() const { return m_owner != nullptr ? m_owner->m_hostWindow : nullptr; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    // The interlocked calls keep the count exact when more than one thread calls AddRef or
    // Release.
    STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is held in a local because no member may be read once `delete this` has
        // run. The object frees itself when the last reference goes.
        LONG left = ::InterlockedDecrement(&m_refs);
        if (left == 0)
            delete this;
        return left;
    }

    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID riid, void** ppv) override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** container) override;
    STDMETHODIMP ShowObject() override;
    STDMETHODIMP OnShowWindow(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleInPlaceSiteWindowless
    STDMETHODIMP CanWindowlessActivate() override { return S_OK; }
    STDMETHODIMP GetCapture() override;
    STDMETHODIMP SetCapture(BOOL capture) override;
    STDMETHODIMP GetFocus() override;
    STDMETHODIMP SetFocus(BOOL focus) override;
    STDMETHODIMP GetDC(LPCRECT rect, DWORD flags, HDC* dc) override;
    STDMETHODIMP ReleaseDC(HDC dc) override;
    STDMETHODIMP InvalidateRect(LPCRECT rect, BOOL erase) override;
    STDMETHODIMP InvalidateRgn(HRGN rgn, BOOL erase) override;
    // Reports success without scrolling anything. AdjustRect below likewise leaves the proposed
    // rectangle unchanged.
    STDMETHODIMP ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_OK; }
    STDMETHODIMP AdjustRect(LPRECT) override { return S_OK; }
    STDMETHODIMP OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                    LRESULT* result) override;

    // IOleInPlaceSiteEx
    STDMETHODIMP OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override;
    STDMETHODIMP OnInPlaceDeactivateEx(BOOL noRedraw) override;
    STDMETHODIMP RequestUIActivate() override { return S_OK; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    // Both activation entry points share OnInPlaceActivateEx's body. The plain one passes no
    // redraw flag and no activation flags.
    STDMETHODIMP OnInPlaceActivate() override { return OnInPlaceActivateEx(nullptr, 0); }
    STDMETHODIMP OnUIActivate() override {
        // OnUIActivate and OnUIDeactivate set and clear m_uiActive as a pair; these two calls are
        // the only things in this header that write it.
        m_uiActive = true;
        return S_OK;
    }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                  LPRECT posRect, LPRECT clipRect,
                                  LPOLEINPLACEFRAMEINFO info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override {
        m_uiActive = false;
        return S_OK;
    }
    // Plain deactivation shares the Ex body and always passes noRedraw as TRUE.
    STDMETHODIMP OnInPlaceDeactivate() override { return OnInPlaceDeactivateEx(TRUE); }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return E_NOTIMPL; }

    // IOleWindow
    STDMETHODIMP GetWindow(HWND* hwnd) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }

    // IOleControlSite
    STDMETHODIMP OnControlInfoChanged() override { return S_OK; }
    STDMETHODIMP LockInPlaceActive(BOOL) override { return S_OK; }
    STDMETHODIMP GetExtendedControl(IDispatch** dispatch) override;
    STDMETHODIMP TransformCoords(POINTL*, POINTF*, DWORD) override { return S_OK; }
    // S_FALSE tells the control that the site did not handle the keystroke, so the control goes on
    // processing the message itself.
    STDMETHODIMP TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    STDMETHODIMP OnFocus(BOOL gotFocus) override {
        // Any non-zero BOOL counts as focus gained.
        m_focused = gotFocus != FALSE;
        return S_OK;
    }
    STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }

    // IOleContainer
    STDMETHODIMP ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP EnumObjects(DWORD flags, IEnumUnknown** result) override;
    STDMETHODIMP LockContainer(BOOL lock) override {
        // Only a flag is kept, not a count: two locks followed by one unlock leave the container
        // unlocked.
        m_locked = lock != FALSE;
        return S_OK;
    }

    CActiveXUI* m_owner;
    CActiveXWnd* m_window = nullptr;
    IUnknown* m_unknownSite = nullptr;
    IViewObject* m_viewObject = nullptr;
    // It is stored as the base interface whichever activation mode was chosen.
    IOleInPlaceObject* m_inPlaceObject = nullptr;  // IOleInPlaceObjectWindowless when windowless
    // Starts true. SetInPlaceObject sets it together with the object.
    bool m_windowless = true;
    bool m_inPlaceActive = false;
    bool m_activatedWindowless = false;
    bool m_uiActive = false;
    bool m_focused = false;
    bool m_captured = false;
    bool m_locked = false;

private:
    // Private, so a delete from outside the class does not compile; the count reaching zero in
    // Release is the only way the object ends.
    ~CActiveXCtrl();

    // Starts at 1, standing for the creator's own reference, which the creator gives up with a
    // single Release.
    LONG m_refs = 1;
    bool m_lockedRunning = false;
    HACCEL m_accelerators = nullptr;  // the one table handed to every GetWindowContext
};

}  // namespace ProbeUI
