// CActiveXUI: a control that hosts a COM ActiveX control.
//
// The hosted control is created from a class id or a ProgID, through the
// registered server or through "DllGetClassObject" of a named module, at the
// first layout (or at once when creation is not deferred). It gets a client
// site of ours (CActiveXCtrl, in UIActiveXSite.h/.cpp) and is activated in place:
// windowless, drawn by Paint into the framework's paint DC and fed mouse and
// key messages through the manager's message filter, or in a child window of
// its own that follows SetPos and SetVisible.
//
// COM never sees a C++ exception: every site method catches at its edge.
#pragma once

#include "UICommon.h"

#include <ole2.h>
#include <ocidl.h>

#include "UIControl.h"
#include "UIManager.h"
#include "UIString.h"

namespace ProbeUI {

class CActiveXCtrl;

class CActiveXUI : public CControlUI, public IMessageFilterUI {
    friend class CActiveXCtrl;
    friend class CActiveXWnd;

public:
    CActiveXUI();
    ~CActiveXUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    // Moving to another manager takes the hosted control along (its host
    // window re-parented, its message filter moved); leaving for none (the
    // manager ends first) lets it go, to be made anew where placed next.
    void SetManager(CManagerUI* manager, CControlUI* parent, bool init) override;
    void SetPos(RECT rc) override;
    void SetVisible(bool visible) override;
    void SetInternalVisible(bool visible) override;
    void SetAttribute(const char* name, const char* value) override;
    void Paint(HDC hdc, const RECT& rcPaint) override;

    virtual void DestroyHostedControl();
    virtual bool CreateHostedControl();
    // Interfaces the hosted control may ask its client site for beyond the
    // site's own (a browser asks for its document host there). None here.
    virtual HRESULT QuerySiteExtension(REFIID iid, void** out);

    LRESULT FilterMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    // "{...}" is a class id, anything else a ProgID.
    bool CreateFromText(const char* text);
    bool CreateFromClsid(const CLSID& clsid);
    void SetCreateLater(bool later);
    bool IsCreateLater() const;
    CLSID GetClsid() const;
    CUIString GetModuleName() const;
    void SetModuleName(const char* module);
    HWND GetHostWindow() const;
    // E_POINTER for a null out pointer, E_PENDING while nothing is hosted.
    HRESULT QueryControl(REFIID iid, void** out);

protected:
    CLSID m_clsid;
    CUIString m_moduleName;
    bool m_created;
    bool m_createLater;
    IOleObject* m_control;
    CActiveXCtrl* m_site;
    HWND m_hostWindow;

private:
    // The window of a control hosted with one of its own, as the manager's
    // native view: it stands over this control's place, cut to the part
    // that shows, hidden when none does or this control left the window.
    class CHostView : public INativeViewUI {
    public:
        explicit CHostView(CActiveXUI* owner) : m_owner(owner) {}
        void FitNativeView(const RECT& shown) override;
        void CloseNativeView() override;

    private:
        CActiveXUI* m_owner;
    };
    // Lists the host window with the manager (once) and fits it.
    void FitHostWindow();
    // Whether this control's CoInitialize must be balanced.
    bool m_comInitialized;
    CHostView m_view;
    // The manager that lists m_view, while one does.
    CNativeViewListing m_listing;
};

}  // namespace ProbeUI
