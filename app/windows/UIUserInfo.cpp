/*
 * Runs the settings dialog in which the user picks a speed-test server and types the down and up
 * bandwidths. When its skin is attached the server list is filled with city names, and a press of
 * Return outside a button is turned into a press of the save button. Save checks the choice,
 * resolves the chosen host and checks the bandwidths. Close(1) is reached only when every check
 * passes, and only then does the main window read serverIndex, serverAddress, bandwidthDown,
 * bandwidthUp and cityName. Cancel closes with 2, which the main window ignores.
 */
#include "UICommon.h"

#include "UIUserInfo.h"

#include "UIContainer.h"
#include "UIControl.h"
#include "UIEdit.h"
#include "UIListElements.h"
#include "UIListInterfaces.h"
#include "UIMessageBox.h"

#include "EngineConfig.h"

#include "ProgramIcon.h"

#include <cstdio>
#include <cstring>

using namespace ProbeUI;

namespace {

const char NoServerHint[] = "提示:请选择服务器";
const char ServerNotFoundHint[] = "提示:找不到所选的服务器，请另选一个";

}  // namespace

// The controls exist once the constructor returns, so the owner can preset the server and the
// bandwidths before it calls ShowModal.
UIUserInfo::UIUserInfo(HWND owner)
    : serverAddress(), bandwidthDown(), bandwidthUp(), serverIndex(0) {
    Create(owner, "UserInfo", 0x96C80000, WS_EX_TOOLWINDOW);
    CenterWindow();
}

UIUserInfo::~UIUserInfo() {}

const char* UIUserInfo::GetWindowClassName() const {
    return "UserInfo";
}

void UIUserInfo::OnSkinAttached() {
    SetIcon(PROGRAM_ICON_ID);
    CControlUI* list = m_pm.FindControl("EditServerInfo");
    IContainerUI* items =
        list ? static_cast<IContainerUI*>(list->GetInterface("IContainer")) : nullptr;
    if (items == nullptr)
        return;
    // The list stops at CityCount entries or at the first empty name, whichever comes first.
    for (int i = 0; i < CityCount && CityNames[i][0] != '\0'; ++i) {
        CListLabelElementUI* item = new CListLabelElementUI;
        item->SetText(CityNames[i]);
        // An item the list refuses stays this code's to free.
        if (!items->Add(item))
            delete item;
    }
}

void UIUserInfo::OnClick(TUINotify& msg) {
    if (msg.sender == nullptr)
        return;
    CUIString name = msg.sender->GetName();
    // The close code is what ShowModal returns: 1 means saved, 2 means cancelled.
    if (name == "ButtonUISave")
        Save();
    else if (name == "ButtonUICancel")
        Close(2);
}

void UIUserInfo::Notify(TUINotify& msg) {
    // Picking a server answers a hint left by a failed save, so the hint goes away.
    if (msg.type == "itemselect" && msg.sender != nullptr &&
        msg.sender->GetName() == "EditServerInfo")
        HideHint();
    WindowImplBase::Notify(msg);
}

CUIString UIUserInfo::GetSkinDirectory() {
    return "";
}

CUIString UIUserInfo::GetLayoutFile() {
    return "user-info.xml";
}

UINT UIUserInfo::GetResourceType() const {
    return UISKIN_ZIPRESOURCE;
}

const char* UIUserInfo::GetSkinResourceName() {
    return MAKEINTRESOURCEA(102);
}

LRESULT UIUserInfo::OnMouseMove(UINT, WPARAM, LPARAM, bool& handled) {
    // Mouse moves are left unhandled and go on to the default handling.
    handled = false;
    return 0;
}

LRESULT UIUserInfo::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Return from the list and the fields presses the default button, "设置",
    // so it acts once however long it is held, as a press of the button does;
    // on a button it is that button's own press.
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        CControlUI* focus = m_pm.GetFocus();
        // Return on a button is left to that button. Anywhere else, including with no focus at
        // all, it saves.
        if (focus == nullptr || focus->GetInterface("Button") == nullptr) {
            handled = true;
            if (CControlUI* save = m_pm.FindControl("ButtonUISave"))
                save->Activate();
            return 0;
        }
    }
    return WindowImplBase::FilterMessage(message, wParam, lParam, handled);
}

void UIUserInfo::SelectServer(int index) {
    CControlUI* list = m_pm.FindControl("EditServerInfo");
    IListOwnerUI* owner =
        list ? static_cast<IListOwnerUI*>(list->GetInterface("IListOwner")) : nullptr;
    if (owner != nullptr)
        owner->SelectItem(index, false);
}

void UIUserInfo::SetBandwidths(const char* down, const char* up) {
    if (CControlUI* edit = m_pm.FindControl("EditBandDown"))
        edit->SetText(down);
    if (CControlUI* edit = m_pm.FindControl("EditBandUp"))
        edit->SetText(up);
}

void UIUserInfo::ShowHint(const char* text) {
    // Both hints concern the server, so the focus goes to the server list as well.
    if (CControlUI* tips = m_pm.FindControl("Tips")) {
        tips->SetText(text);
        tips->SetVisible(true);
    }
    if (CControlUI* list = m_pm.FindControl("EditServerInfo"))
        list->SetFocus();
}

void UIUserInfo::HideHint() {
    if (CControlUI* tips = m_pm.FindControl("Tips"))
        tips->SetVisible(false);
}

void UIUserInfo::FocusField(const char* name) {
    CControlUI* field = m_pm.FindControl(name);
    if (field == nullptr)
        return;
    field->SetFocus();
    // The focus opened the field's native window, where the selection lives.
    if (CEditUI* edit = static_cast<CEditUI*>(field->GetInterface("Edit")))
        edit->SelectAll();
}

void UIUserInfo::Save() {
    CControlUI* list = m_pm.FindControl("EditServerInfo");
    IListOwnerUI* owner =
        list ? static_cast<IListOwnerUI*>(list->GetInterface("IListOwner")) : nullptr;
    serverText = list ? list->GetText() : CUIString();
    if (serverText.IsEmpty() || owner == nullptr) {
        ShowHint(NoServerHint);
        return;
    }
    int index = owner->GetCurSel();
    // A selection beyond the host table counts as no selection.
    if (index < 0 || index >= ServerHostCount) {
        ShowHint(NoServerHint);
        return;
    }
    // A server whose name does not resolve would make the first server an
    // empty host: the dialog stays open on the hint instead.
    char address[16] = "";
    if (!ResolveHost(ServerHostTable(index), address)) {
        ShowHint(ServerNotFoundHint);
        return;
    }
    HideHint();
    // The choice is stored only after the host has resolved, so a failed save leaves the earlier
    // index and address as they were.
    serverIndex = index;
    snprintf(serverAddress, sizeof serverAddress, "%s", address);
    if (DebugMode.load() == 1) {
        char line[256];
        snprintf(line, sizeof line, "select: %d %s %s\n", index, ServerHostTable(index),
                 serverAddress);
        AppendSpeedLog(line);
    }

    CUIString down, up;
    if (CControlUI* edit = m_pm.FindControl("EditBandDown"))
        down = edit->GetText();
    if (CControlUI* edit = m_pm.FindControl("EditBandUp"))
        up = edit->GetText();
    // Index 0 has no city. Index 3, for example, gives CityNames[2].
    cityName = index >= 1 ? CityNames[index - 1] : "";

    // Empty fields and fields too long for the member leave it with its earlier value. The copies
    // are made before the check below, but the caller only reads them after Close(1).
    if (!down.IsEmpty() && FitsBandwidthField(down))
        snprintf(bandwidthDown, sizeof bandwidthDown, "%s", down.GetData());
    if (!up.IsEmpty() && FitsBandwidthField(up))
        snprintf(bandwidthUp, sizeof bandwidthUp, "%s", up.GetData());

    BandwidthCheck check = CheckBandwidths(down, up);
    // A bad bandwidth keeps the dialog open. The focus goes to the field at fault, the down field
    // for BandwidthBadDown and otherwise the up field, with its text selected for retyping.
    if (check != BandwidthOk) {
        UIMessageBox(m_hWnd, BandwidthMessage(check), "错误提示", MB_OK);
        FocusField(check == BandwidthBadDown ? "EditBandDown" : "EditBandUp");
        return;
    }
    Close(1);
}
