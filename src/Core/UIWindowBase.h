// WindowImplBase: the base of every skinned top-level window.
//
// It owns the window's manager. When the window is created (OnCreate) it
// takes the system caption away, attaches the manager, points the resource
// settings at the skin (a folder, a zip file, a layout resource or a zip
// archive held in the program's resources), builds the control tree with
// CDialogBuilder and hands it to the manager. A skin that gives no tree is
// fatal: the window cannot exist without one, so the process shows
// "加载资源文件失败" and ends with exit code 1.
//
// The whole window is client area: the skin's size box, caption strip and
// round corners take the place of the system frame (OnNcCalcSize,
// OnNcHitTest, OnSize).
//
// HandleMessage is a flat translation: each message goes to its overridable
// handler; what the handler leaves unhandled goes to HandleOtherMessage, then
// to the manager, then to the default procedure. The controls' notifications
// come back through Notify and the message map, which sends every "click" to
// OnClick.
#pragma once

#include "UICommon.h"

#include "UIBuilder.h"
#include "UIManager.h"
#include "UINotifyPump.h"
#include "UIWindow.h"

namespace ProbeUI {

// Where a window's skin comes from (GetResourceType).
enum UISkinResourceType {
    UISKIN_FILE = 1,         // files in the module's folder + GetSkinDirectory
    UISKIN_ZIP = 2,          // the zip file GetSkinArchiveName in that folder
    UISKIN_RESOURCE = 3,     // an "xml" resource whose id is the number in GetLayoutFile
    UISKIN_ZIPRESOURCE = 4,  // a "ZIPRES" resource named GetSkinResourceName
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase();
    ~WindowImplBase() override;

    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Removes this window as pre-filter and listener of its manager.
    void OnWindowDestroyed(HWND hWnd) override;

    // After a successful OnCreate: the tree is attached.
    virtual void OnSkinAttached();
    // On the "windowinit" notification (after the first layout).
    virtual void OnWindowInitNotify();
    // "closebtn" Close(IDOK), "cancelbtn" Close(IDCANCEL), "minbtn",
    // "maxbtn", "restorebtn" the system commands.
    virtual void OnClick(TUINotify& msg);
    virtual CUIString GetSkinDirectory() = 0;
    virtual CUIString GetLayoutFile() = 0;
    virtual UINT GetResourceType() const;
    virtual CUIString GetSkinArchiveName();
    // A name or an integer resource id (MAKEINTRESOURCE).
    virtual const char* GetSkinResourceName();

    // Each handler sets handled = false to let the message go on.
    virtual LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcActivate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcPaint(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseWheel(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnChar(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKillFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSetFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonUp(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseHover(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // Receives handled as false: it takes a message only by setting it.
    virtual LRESULT HandleOtherMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // The window's style without WS_CAPTION.
    virtual DWORD GetStyle();

    void Notify(TUINotify& msg) override;
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // The window adds no control classes of its own.
    CControlUI* CreateControl(const char* className) override;

    // Escape: Close(IDCANCEL) and 1; every other key 0.
    LRESULT HandleDefaultKey(WPARAM key);

    CManagerUI& GetManager() { return m_pm; }

    UI_DECLARE_MESSAGE_MAP(WindowImplBase)

protected:
    CManagerUI m_pm;

private:
    // Step 4 of OnCreate: false when a "ZIPRES" skin cannot be had.
    bool AttachSkinSource();
    // The activation of this window, disabled, to the window last active
    // over it.
    void PassActivation();
};

}  // namespace ProbeUI
