// UIFrame: the main window, the hub of the program.
//
// When its skin is attached it starts the account lookup, the address watch
// and fills the side panel. Clicks are dispatched by control name. The
// worker threads never touch a control: each reports by a message posted to
// the window (the lookup's answer, an address change, the live rate and the
// end of a measurement, the ping times, the progress steps), and the window
// applies the report on its own thread. A test runs from
// StartMeasurement (page "vl_testing") to the engine's final report, which
// shows the result page, the verdict, and starts the result upload; its
// records, threads and start guard are its TestRun's. While it runs, the
// way back to the start page leads to its progress page instead.
//
// By keyboard: the window opens with the focus nowhere, and a Tab from
// nowhere goes to the main action of the test area's page ("开始测速",
// "重新测速"). A page change takes the focus with it when it was on the page
// that went, or nowhere: in the test area to the new page's main action.
// Where the new page has none (the account box's, the running test's), a
// focus the user had goes on to the test area's main action, else to the
// next control, as Tab would (the framework's rule for a focus whose
// control goes); one that was nowhere stays so. A focus so handed on counts
// as nowhere for the pages: a page that took the focus away with it and
// comes back brings it back to its main action (the failed lookup's page,
// to its retry button, when that is enabled). Any other focus stays where
// the user put it. Return and Space press the focused button, once however
// long they are held; Escape does nothing.
#pragma once

#include "UICommon.h"

#include "UITabLayout.h"
#include "UIWindowBase.h"

#include "Account.h"
#include "Ping.h"

#include "TestRun.h"

#include <atomic>
#include <string>

// Reports of the worker threads to the main window (a test's own are in
// TestRun.h).
constexpr UINT WM_SERVERANSWER = WM_USER + 101;  // wParam: std::string* answer, taken over
constexpr UINT WM_ADDRESSCHANGED = WM_USER + 102;
constexpr UINT WM_STARTUPLOAD = WM_USER + 112;  // wParam: load in hundredths of a per cent

// Process-wide values of the application.
extern std::atomic<HWND> MainWindowHandle;
extern std::atomic<int32_t> ConnectionType;
extern PingRecord WebServicePing;

// Worker callbacks: each only posts its report to MainWindowHandle.
void ServerAnswerCallback(const char* answer);
void AddressChangedCallback(int32_t value);

class UIFrame : public ProbeUI::WindowImplBase {
public:
    UIFrame();
    ~UIFrame() override;

    const char* GetWindowClassName() const override;
    void OnSkinAttached() override;
    void OnWindowInitNotify() override;
    void OnClick(ProbeUI::TUINotify& msg) override;
    ProbeUI::CUIString GetSkinDirectory() override;
    ProbeUI::CUIString GetLayoutFile() override;
    UINT GetResourceType() const override;
    const char* GetSkinResourceName() override;
    LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT HandleOtherMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    void StartMeasurement();
    void ShowResult();
    void ShowVerdict();
    void AccountResult(const char* answer);
    void ServerSetup(const char* firstServer, const char* secondServer);
    void RefreshPerfPanel();
    void RestartAccountLookup();
    void OpenSettings();

    // For tests: the state the window keeps.
    const AccountInfo& Account() const { return accountInfo; }
    int FailedLookups() const { return failedLookups; }
    // How long the account retry waits after too many failed lookups in a row.
    void SetLookupRetryPause(DWORD ms) { lookupRetryPauseMs = ms; }
    const char* DownloadUrl() const { return downloadUrl; }
    const char* DownloadUrl2() const { return downloadUrl2; }
    int ServerIndex() const { return serverIndex; }
    // True while a test is under way, its adapter notice included: a new
    // start is then refused.
    bool TestRunning() const { return run.Running(); }
    // True while the last test's progress display still runs.
    bool ProgressRunning() const { return run.ProgressRunning(); }

private:
    // The text of a named control; a control the skin lacks is skipped.
    void SetControlText(const char* name, const std::string& text);
    // Shows a page of a tab layout and places the keyboard focus (below).
    void SelectPage(ProbeUI::CTabLayoutUI* tab, int page);
    // The main action of a tab's page (the test area's, or the failed
    // lookup's retry), when it shows and takes input.
    ProbeUI::CControlUI* PageAction(ProbeUI::CTabLayoutUI* tab);
    // The focus on target (none: nowhere) at once, whatever move a page
    // change left waiting.
    void FocusOn(ProbeUI::CControlUI* target);
    // The side panel; with loadLater the processor load is sampled on a
    // worker and arrives as WM_STARTUPLOAD.
    void FillPerfPanel(bool loadLater);
    void StartLookup();
    void ApplyProgressStep(int phase, int percent);
    void SetProgressValue(int percent);
    void ShowProgressStart();
    void ApplyRate(int code, int32_t kbps);
    // The account retry after a failed lookup: waiting out its pause, or
    // ready again (a new address, the pause over).
    void HoldLookupRetry();
    void ReleaseLookupRetry();

    ProbeUI::CTabLayoutUI* switchTab;
    ProbeUI::CTabLayoutUI* infoTab;
    ProbeUI::CControlUI* speedLabel;
    // The page the focus last went away with, until it comes back.
    struct {
        ProbeUI::CTabLayoutUI* tab;
        int page;
    } focusLeftPage = {nullptr, -1};
    // The skin's own texts of the live rate and the progress, which every
    // test starts from.
    std::string firstRateText;
    std::string firstProgressText;
    int32_t serverIndex;
    AccountInfo accountInfo;
    char downloadUrl[128];
    char uploadUrl[128];
    char downloadUrl2[128];
    char uploadUrl2[128];
    int32_t serverPort;
    int32_t failedLookups;
    DWORD lookupRetryPauseMs;
    TestRun run;
};
