// UIUserInfo: the settings dialog, where the user picks the speed-test
// server ("默认" or one of the 21 cities) and types the contracted bandwidths.
//
// The dialog lives for one UIFrame::OpenSettings call: its constructor
// creates the window (the skin "user-info.xml" from the same archive as the
// main window), OpenSettings runs it modally and reads the fields below.
// "ButtonUISave" checks the input and closes with 1; "ButtonUICancel",
// Escape and a close by the system leave the main window as it was. A save
// that cannot be done for the server's sake shows the hint "Tips" saying
// why; another choice in the list takes the hint away.
//
// By keyboard it is a dialog as the system's are: it opens with the focus
// (shown) on the server list, Return anywhere but on "取消" presses "设置",
// its default button, and a bandwidth that is refused leads back to its
// field with the text selected. A field takes no more characters than a
// bandwidth may have.
#pragma once

#include "UICommon.h"

#include "UIWindowBase.h"

#include "ServerChoice.h"

class UIUserInfo : public ProbeUI::WindowImplBase {
public:
    explicit UIUserInfo(HWND owner);
    ~UIUserInfo() override;

    const char* GetWindowClassName() const override;
    void OnSkinAttached() override;
    void OnClick(ProbeUI::TUINotify& msg) override;
    void Notify(ProbeUI::TUINotify& msg) override;
    ProbeUI::CUIString GetSkinDirectory() override;
    ProbeUI::CUIString GetLayoutFile() override;
    UINT GetResourceType() const override;
    const char* GetSkinResourceName() override;
    LRESULT OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    // Selects a position of the server list (a choice saved earlier).
    void SelectServer(int index);
    // The two bandwidth edits' texts.
    void SetBandwidths(const char* down, const char* up);

    ProbeUI::CUIString serverText;
    ProbeUI::CUIString cityName;
    char serverAddress[32];
    char bandwidthDown[BandwidthFieldSize];
    char bandwidthUp[BandwidthFieldSize];
    int32_t serverIndex;

private:
    void Save();
    void ShowHint(const char* text);
    void HideHint();
    // The focus on a bandwidth field, its text selected to be typed over.
    void FocusField(const char* name);
};
