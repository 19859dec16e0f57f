// CWindowWnd: one native window bound to one object.
//
// Create registers the window class on first use (or a superclass of an
// existing class, when GetBaseWindowClass names one) and passes the object as
// the creation parameter; the static window procedures find the object again
// (in GWL_USERDATA, or in the window property "WndX" for superclasses, whose
// own procedure may use GWL_USERDATA) and hand every message to the virtual
// HandleMessage. The object never destroys its window: the window's last
// message (WM_NCDESTROY) unbinds it and then calls OnWindowDestroyed, the
// last call the window makes into the object, where a derived class may end
// the object's life.
//
// ShowModal runs the window's own message loop with the owner disabled and
// answers the wParam of the last WM_CLOSE *posted* to the window (Close);
// a sent WM_CLOSE never passes through the loop and leaves the result alone.
// While the loop runs the window is known as modal (IsInModalLoop), so the
// owner, made active while disabled, can find the window it waits for.
//
// Exceptions never leave a window procedure: the i686 toolchain cannot
// unwind through the system's frames. A message whose handling throws
// answers 0.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

class CWindowWnd {
public:
    CWindowWnd();
    // A window that outlives its object is unbound (not destroyed): its
    // later messages go to the default procedure, never to freed memory.
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    bool RegisterWindowClass();
    bool RegisterSuperclass();

    HWND Create(HWND parent, const char* name, DWORD style, DWORD exStyle, const RECT& rc,
                HMENU menu = nullptr);
    HWND Create(HWND parent, const char* name, DWORD style, DWORD exStyle, int x = 0, int y = 0,
                int cx = 0, int cy = 0, HMENU menu = nullptr);
    HWND Subclass(HWND hWnd);
    void Unsubclass();
    void ShowWindow(bool show = true, bool takeFocus = true);
    UINT ShowModal();
    // hwnd's ShowModal is running on this thread: it disabled its owner.
    static bool IsInModalLoop(HWND hwnd);
    void Close(UINT result = IDOK);
    void CenterWindow();
    void SetIcon(UINT resourceId);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SetClientSize(int cx, int cy);

    static LRESULT CALLBACK StaticWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK StaticControlProc(HWND hWnd, UINT message, WPARAM wParam,
                                              LPARAM lParam);

    // A tracing aid: the Windows name of common messages, else "0x%04X" in a
    // static buffer that the next call overwrites.
    static const char* DebugMessageName(UINT message);

    virtual const char* GetWindowClassName() const = 0;
    // The name of an existing class to superclass, or null.
    virtual const char* GetBaseWindowClass() const;
    virtual UINT GetClassStyle() const;
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // After the window's last message; the object is unbound already.
    virtual void OnWindowDestroyed(HWND hWnd);

protected:
    HWND m_hWnd;
    WNDPROC m_OldWndProc;
    bool m_bSubclassed;

private:
    // Both window procedures: the object is in the property "WndX" or in
    // GWL_USERDATA.
    static LRESULT DispatchToObject(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                    bool inProperty);
};

}  // namespace ProbeUI
