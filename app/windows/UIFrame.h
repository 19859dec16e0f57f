// UIFrame: the main window, the hub of the program.
//
// When its skin is attached it starts the account lookup, the address watch
// and fills the side panel. Clicks are dispatched by control name. The
// worker threads never touch a control: each reports by a message posted to
// MainWindowHandle (the lookup's answer, an address change, the live rate
// and the end of a measurement, the ping times, the progress steps), and the
// window applies the report on its own thread. A test runs from
// StartMeasurement (page "vl_testing") to the engine's final report, which
// shows the result page, the verdict, and starts the result upload.
#pragma once

#include "UICommon.h"

#include "UITabLayout.h"
#include "UIWindowBase.h"

#include "Account.h"
#include "Measure.h"
#include "Ping.h"
#include "WebService.h"

#include <atomic>
#include <string>

// Reports of the worker threads to the main window.
constexpr UINT WM_SERVERANSWER = WM_USER + 101;  // wParam: std::string* answer, taken over
constexpr UINT WM_ADDRESSCHANGED = WM_USER + 102;
constexpr UINT WM_MEASUREPROGRESS = WM_USER + 110;  // wParam: code, lParam: kbit/s
// wParam: ProgressPhase, lParam: MAKELPARAM(percent, the display's run number)
constexpr UINT WM_PROGRESSSTEP = WM_USER + 111;
constexpr UINT WM_STARTUPLOAD = WM_USER + 112;  // wParam: double* load in per cent, taken over

// Process-wide values of the application.
extern std::atomic<HWND> MainWindowHandle;
extern std::atomic<int32_t> ConnectionType;

// The progress display's clock, handed to ProgressThread. Every start of a
// test refills it and counts run up; a display whose run is no longer the
// record's has been replaced and ends, like one whose stop is raised.
struct ProgressRecord {
    int32_t downloadSeconds;
    int32_t uploadSeconds;
    std::atomic<int32_t> stop;
    HWND window;  // receives WM_PROGRESSSTEP
    std::atomic<uint32_t> run;
};

// The bytes each phase of the last test moved, noted by MeasureCallback when
// the phase ends; -1 until it has ended. A phase that moved nothing never
// reached the speed-test server.
struct PhaseTraffic {
    std::atomic<int64_t> downloadBytes{-1};
    std::atomic<int64_t> uploadBytes{-1};
    void Forget() {
        downloadBytes.store(-1);
        uploadBytes.store(-1);
    }
};

// The records shared with the worker threads, one each, reused by every test.
extern MeasureJob CurrentJob;
extern ResultRecord CurrentResult;
extern ProgressRecord CurrentProgress;
extern PhaseTraffic CurrentTraffic;
extern PingRecord WebServicePing;

// Worker callbacks: each only posts its report to MainWindowHandle.
int MeasureCallback(int32_t code, int32_t value);
void ServerAnswerCallback(const char* answer);
void AddressChangedCallback(int32_t value);
// Thread procedure (ProgressRecord*): the progress steps by the clock.
unsigned __stdcall ProgressThread(void* record);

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
    const char* DownloadUrl() const { return downloadUrl; }
    const char* DownloadUrl2() const { return downloadUrl2; }
    int ServerIndex() const { return serverIndex; }
    // True while the last test's measurement still runs: only then is a new
    // start refused.
    bool TestRunning() const;
    // True while the last test's progress display still runs.
    bool ProgressRunning() const;

private:
    // The text of a named control; a control the skin lacks is skipped.
    void SetControlText(const char* name, const std::string& text);
    void SelectPage(ProbeUI::CTabLayoutUI* tab, int page);
    // The side panel; with loadLater the processor load is sampled on a
    // worker and arrives as WM_STARTUPLOAD.
    void FillPerfPanel(bool loadLater);
    void StartLookup();
    void ApplyProgressStep(int phase, int percent);
    void ApplyRate(int code, int32_t kbps);
    void StopProgress();
    void StartResultUpload();

    ProbeUI::CTabLayoutUI* switchTab;
    ProbeUI::CTabLayoutUI* infoTab;
    ProbeUI::CControlUI* speedLabel;
    int32_t serverIndex;
    AccountInfo accountInfo;
    char downloadUrl[128];
    char uploadUrl[128];
    char downloadUrl2[128];
    char uploadUrl2[128];
    int32_t serverPort;
    int32_t failedLookups;
    // The threads of the last test, to refuse a second start while it runs.
    HANDLE measureThread;
    HANDLE progressThread;
};
