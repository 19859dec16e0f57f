#include "UICommon.h"

#include "UIFrame.h"

#include "UIControl.h"
#include "UILifeWatch.h"
#include "UIMessageBox.h"

#include "Adapters.h"
#include "EngineConfig.h"
#include "JsonParser.h"
#include "SystemInfo.h"
#include "AddressWatch.h"

#include "ModuleInfo.h"
#include "ProgramIcon.h"
#include "ServerChoice.h"
#include "TestLogic.h"
#include "UIUserInfo.h"
#include "WorkerThread.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace ProbeUI;

std::atomic<HWND> MainWindowHandle{nullptr};
std::atomic<int32_t> ConnectionType{0};

PingRecord WebServicePing;

namespace {

template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    snprintf(field, N, "%s", text != nullptr ? text : "");
}

}  // namespace

// The engine keeps one answer buffer that the next lookup overwrites, so the
// window gets its own copy: a lookup started by an address change may run
// while the window still reads the last answer.
void ServerAnswerCallback(const char* answer) {
    std::string* copy = nullptr;
    try {
        copy = new std::string(answer != nullptr ? answer : "");
    } catch (...) {
        return;
    }
    if (!PostMessageA(MainWindowHandle.load(), WM_SERVERANSWER, reinterpret_cast<WPARAM>(copy), 0))
        delete copy;
}

void AddressChangedCallback(int32_t value) {
    PostMessageA(MainWindowHandle.load(), WM_ADDRESSCHANGED, static_cast<WPARAM>(value), 0);
}

namespace {

// After this many failed lookups in a row the account retry waits, so that
// the operator's service is asked at most once per pause.
constexpr int32_t LookupsBeforeAPause = 5;
constexpr DWORD LookupRetryPauseMs = 60000;
constexpr UINT_PTR LookupRetryTimer = 0x5250;

// The load travels in the message itself, in hundredths of a per cent.
WPARAM LoadToMessage(double percent) {
    if (!(percent > 0.0))
        return 0;  // also not a number
    return static_cast<WPARAM>(std::lround((percent < 100.0 ? percent : 100.0) * 100.0));
}

double LoadFromMessage(WPARAM hundredths) {
    return static_cast<double>(hundredths) / 100.0;
}

// The processor load takes 100 ms to sample, and nothing else of the first
// paint waits that long: at start-up it is sampled here, beside the first
// paint, and its label follows a moment later.
unsigned __stdcall StartupLoadThread(void* window) {
    double load = 0.0;
    ReadProcessorLoad(&load);
    PostMessageA(static_cast<HWND>(window), WM_STARTUPLOAD, LoadToMessage(load), 0);
    return 0;
}

}  // namespace

UIFrame::UIFrame()
    : switchTab(nullptr),
      infoTab(nullptr),
      speedLabel(nullptr),
      serverIndex(-1),
      accountInfo(),
      downloadUrl(),
      uploadUrl(),
      downloadUrl2(),
      uploadUrl2(),
      serverPort(SpeedServerPort),
      failedLookups(0),
      lookupRetryPauseMs(LookupRetryPauseMs) {}

UIFrame::~UIFrame() {}

const char* UIFrame::GetWindowClassName() const {
    return "rateprobe";
}

void UIFrame::OnSkinAttached() {
    // Set with the window, not by WinMain: wherever the window opens, the
    // taskbar and Alt+Tab show the program's icon.
    SetIcon(PROGRAM_ICON_ID);
    switchTab = static_cast<CTabLayoutUI*>(
        m_pm.FindControl("switch") ? m_pm.FindControl("switch")->GetInterface("TabLayout")
                                   : nullptr);
    infoTab = static_cast<CTabLayoutUI*>(
        m_pm.FindControl("switchInfo") ? m_pm.FindControl("switchInfo")->GetInterface("TabLayout")
                                       : nullptr);
    speedLabel = m_pm.FindControl("tips_curr_speed");
    firstRateText = speedLabel != nullptr ? speedLabel->GetText().GetData() : "";
    CControlUI* progressLabel = m_pm.FindControl("tips_curr_proc");
    firstProgressText = progressLabel != nullptr ? progressLabel->GetText().GetData() : "";
    serverIndex = -1;
    MainWindowHandle.store(m_hWnd);

    memset(&CurrentResult, 0, sizeof CurrentResult);
    CurrentResult.downloadMbps = 0.0;
    CurrentResult.uploadMbps = 0.0;
    CopyField(CurrentResult.version, FormatVersion(ReadFileVersion()).c_str());

    StartLookup();
    FillPerfPanel(true);
    StartWorker(AddressChangeWatcher, reinterpret_cast<void*>(&AddressChangedCallback));
}

// The first layout comes with a move of the focus to the first tab stop (the
// download tab): a Tab would then lead away from the start. The window opens
// with the focus nowhere instead, or where a Tab typed before has put it.
void UIFrame::OnWindowInitNotify() {
    CControlUI* typed = m_pm.GetFocus();
    FocusOn(typed != nullptr && (typed->GetControlFlags() & UIFlagTabStop) ? typed : nullptr);
}

void UIFrame::OnClick(TUINotify& msg) {
    if (msg.sender == nullptr)
        return;
    CUIString name = msg.sender->GetName();
    if (name == "closebtn") {
        Close(1);
    } else if (name == "setbtn" || name == "bt_change") {
        OpenSettings();
    } else if (name == "bt_start_speed") {
        StartMeasurement();
    } else if (name == "bt_stop_speed") {
        ShowResult();
    } else if (name == "bt_restart_speed" || name == "op_speed") {
        // The start page would offer a start that does nothing until the
        // running test ends: the test's own page shows that it runs.
        SelectPage(switchTab, run.Running() ? 1 : 0);
    } else if (name == "bt_get_account") {
        // While the retry waits its button is disabled, and a click already
        // on its way asks nothing. After the pause it asks once: the button
        // waits for that answer.
        if (!msg.sender->IsEnabled())
            return;
        // Its page goes first, so the focus goes with the page as it does
        // with any retry.
        CUIWatchedPtr<CControlUI> retry(msg.sender);
        RestartAccountLookup();
        if (failedLookups >= LookupsBeforeAPause && retry)
            retry->SetEnabled(false);
    } else {
        WindowImplBase::OnClick(msg);
    }
}

CUIString UIFrame::GetSkinDirectory() {
    return "";
}

CUIString UIFrame::GetLayoutFile() {
    return "main.xml";
}

UINT UIFrame::GetResourceType() const {
    return UISKIN_ZIPRESOURCE;
}

const char* UIFrame::GetSkinResourceName() {
    return MAKEINTRESOURCEA(102);
}

LRESULT UIFrame::OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    return WindowImplBase::OnSize(message, wParam, lParam, handled);
}

LRESULT UIFrame::HandleOtherMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (message) {
        case WM_COMMAND:
            if (wParam == 250) {
                Close(1);
            } else if (wParam == 251) {
                ShowWindow(true, true);
                SetForegroundWindow(m_hWnd);
            }
            break;
        case WM_SERVERANSWER:
            if (wParam != 0) {
                std::string* answer = reinterpret_cast<std::string*>(wParam);
                AccountResult(answer->c_str());
                delete answer;
                if (DebugMode.load() == 1) {
                    Sleep(1000);
                    StartMeasurement();
                }
            }
            break;
        case WM_ADDRESSCHANGED:
            // A new address is a new network: the failures of the old one
            // do not hold its retry back.
            failedLookups = 0;
            ReleaseLookupRetry();
            StartLookup();
            RefreshPerfPanel();
            break;
        case WM_TIMER:
            if (wParam == LookupRetryTimer) {
                ReleaseLookupRetry();
                handled = true;
                return 0;
            }
            break;
        case WM_MEASUREPROGRESS:
            if (wParam == FinishedCode)
                ShowResult();
            else
                ApplyRate(static_cast<int>(wParam), static_cast<int32_t>(lParam));
            break;
        case WM_PROGRESSSTEP:
            // A step of a display that has ended (the result is shown, or a
            // newer test runs) changes nothing.
            if (run.StepIsCurrent(lParam))
                ApplyProgressStep(static_cast<int>(wParam), LOWORD(lParam));
            break;
        case WM_STARTUPLOAD:
            SetControlText("perf_cpuload", CpuLoadText(LoadFromMessage(wParam)));
            break;
        case WM_PINGREPLY:
        case WM_PINGMEAN:
            if (wParam != 0)
                SetControlText("perf_delay", DelayText(static_cast<unsigned>(wParam)));
            break;
        default:
            break;
    }
    return WindowImplBase::HandleOtherMessage(message, wParam, lParam, handled);
}

LRESULT UIFrame::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Escape is the one key the window takes for itself: it does nothing.
    // Return goes to the focused control, where a button takes it as Space.
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
        return 0;
    // From nowhere, Tab goes to what the page is for; Shift+Tab takes the
    // tab order's way back from its end.
    if (message == WM_KEYDOWN && wParam == VK_TAB && GetKeyState(VK_SHIFT) >= 0 &&
        m_pm.GetFocus() == nullptr) {
        if (CControlUI* action = PageAction(switchTab)) {
            action->SetFocus();
            handled = true;
            return 0;
        }
    }
    return WindowImplBase::FilterMessage(message, wParam, lParam, handled);
}

void UIFrame::ApplyRate(int code, int32_t kbps) {
    if (code != LiveDownloadCode && code != LiveUploadCode)
        return;
    double mbps = kbps / 1000.0;
    if (speedLabel != nullptr)
        speedLabel->SetText(LiveRateText(code, mbps).c_str());
    if (code == LiveDownloadCode)
        AppendRateSample(CurrentResult.downloadSamples, sizeof CurrentResult.downloadSamples, mbps);
    else
        AppendRateSample(CurrentResult.uploadSamples, sizeof CurrentResult.uploadSamples, mbps);
}

void UIFrame::ApplyProgressStep(int phase, int percent) {
    if (phase == ProgressBetween) {
        SetControlText("tips_curr_proc", "");
        SetControlText("tips_curr_speed", "");
        return;
    }
    SetControlText("tips_curr_proc", ProgressText(phase, percent));
    SetProgressValue(percent);
}

void UIFrame::SetProgressValue(int percent) {
    if (CControlUI* bar = m_pm.FindControl("bar_process"))
        bar->SetAttribute("value", std::to_string(percent).c_str());
}

// The progress page as the skin first showed it: the last test's live rate
// and progress would otherwise stand there until this test's first reports
// (and for as long as the gigabit notice waits).
void UIFrame::ShowProgressStart() {
    if (speedLabel != nullptr)
        speedLabel->SetText(firstRateText.c_str());
    SetControlText("tips_curr_proc", firstProgressText);
    SetProgressValue(0);
}

void UIFrame::SetControlText(const char* name, const std::string& text) {
    if (CControlUI* control = m_pm.FindControl(name))
        control->SetText(text.c_str());
}

void UIFrame::SelectPage(CTabLayoutUI* tab, int page) {
    if (tab == nullptr || tab->GetCurSel() == page)
        return;
    // A tooltip stays until the pointer moves: shown for a control of the
    // page that goes, it would cover the next page.
    HWND tip = m_pm.GetTooltipWindow();
    if (tip != nullptr && tab->GetCurSel() != page) {
        TOOLINFOA tool = {};
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.hwnd = m_hWnd;
        tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        SendMessageA(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    }
    // The tab layout gives the page that comes the focus and moves it on to
    // the next tab stop in the whole window: from the account box that
    // is the download tab, wherever the user had the focus. The focus is
    // placed here instead, by what the user had.
    CUIWatchedPtr<CControlUI> focus(m_pm.GetFocus());
    // A focus handed on when its control went (the framework's rule) is
    // where no one put it: the pages take it as from nowhere.
    const bool placed = focus.Get() != nullptr && !m_pm.IsFocusHandedOn();
    const int leaving = tab->GetCurSel();
    const bool onLeavingPage =
        focus.Get() != nullptr && CManagerUI::IsInside(focus.Get(), tab->GetItemAt(leaving));
    const bool focusGoes = !placed || !(focus->GetControlFlags() & UIFlagTabStop) || onLeavingPage;
    // A page that took the focus away with it and comes back while the
    // focus is still nowhere the user put it gives it back, to its main
    // action.
    const bool comesBack = !placed && focusLeftPage.tab == tab && focusLeftPage.page == page;
    if (onLeavingPage)
        focusLeftPage = {tab, leaving};
    else if (focusLeftPage.tab == tab)
        focusLeftPage = {nullptr, -1};
    // And the window takes the keys from whichever window of the program
    // had them (the settings dialog, a message box): they go back there.
    const HWND keys = ::GetFocus();
    tab->SelectItem(page);
    CControlUI* target = nullptr;
    if (!focusGoes)
        target = focus.Get();
    else if (tab == switchTab || comesBack)
        target = PageAction(tab);
    if (target != nullptr || focus.Get() == nullptr) {
        FocusOn(target);
    } else {
        // The focus had a place and the coming page takes it not: it goes
        // on, to the test area's main action, else as Tab would.
        m_pm.HandFocusOn(focus.Get(), PageAction(switchTab));
    }
    if (keys != nullptr && keys != m_hWnd && ::IsWindow(keys) && ::GetFocus() != keys)
        ::SetFocus(keys);
}

CControlUI* UIFrame::PageAction(CTabLayoutUI* tab) {
    constexpr int kPages = 3;
    static const char* const testActions[kPages] = {"bt_start_speed", "bt_stop_speed",
                                                    "bt_restart_speed"};
    static const char* const accountActions[kPages] = {nullptr, nullptr, "bt_get_account"};
    const char* const* actions = tab == switchTab ? testActions
                                 : tab == infoTab ? accountActions
                                                  : nullptr;
    const int page = tab != nullptr ? tab->GetCurSel() : -1;
    if (actions == nullptr || page < 0 || page >= kPages || actions[page] == nullptr)
        return nullptr;
    CControlUI* action = m_pm.FindControl(actions[page]);
    if (action == nullptr || !action->IsVisible() || !action->IsEnabledInTree())
        return nullptr;
    return action;
}

void UIFrame::FocusOn(CControlUI* target) {
    // A move made now (laying out first) is the one left waiting: it is
    // done, and then the focus goes where it belongs.
    CUIWatchedPtr<CControlUI> keep(target);
    m_pm.MoveFocus(false);
    m_pm.SetFocus(keep.Get());
}

void UIFrame::StartLookup() {
    SelectPage(infoTab, 0);
    StartTransferWorker(ServerApiThread, reinterpret_cast<void*>(&ServerAnswerCallback));
}

void UIFrame::RestartAccountLookup() {
    StartLookup();
}

void UIFrame::HoldLookupRetry() {
    if (CControlUI* retry = m_pm.FindControl("bt_get_account"))
        retry->SetEnabled(false);
    SetControlText("info_retry_wait", RetryWaitText(failedLookups, lookupRetryPauseMs / 1000));
    ::SetTimer(m_hWnd, LookupRetryTimer, lookupRetryPauseMs, nullptr);
}

// One more lookup may go; should it fail too, the retry waits again.
void UIFrame::ReleaseLookupRetry() {
    ::KillTimer(m_hWnd, LookupRetryTimer);
    SetControlText("info_retry_wait", "");
    if (accountInfo.account[0] != '\0')
        return;  // an account is shown: nothing to retry
    if (CControlUI* retry = m_pm.FindControl("bt_get_account"))
        retry->SetEnabled(true);
}

void UIFrame::StartMeasurement() {
    // One start makes one test: a start while a test is under way (a
    // debug-mode answer, or a click or key that the adapter notice's own
    // loop lets through while it waits) is ignored.
    if (!run.Claim())
        return;
    ShowProgressStart();
    SelectPage(switchTab, 1);
    RefreshPerfPanel();

    CopyField(CurrentJob.downloadUrl, downloadUrl);
    CopyField(CurrentJob.uploadUrl, uploadUrl);
    CopyField(CurrentJob.downloadUrl2, downloadUrl2);
    CopyField(CurrentJob.uploadUrl2, uploadUrl2);

    double d = atof(accountInfo.bandwidthDown);
    double u = atof(accountInfo.bandwidthUp);
    CurrentJob.downloadConnections = DownloadConnectionsFor(d);
    CurrentJob.uploadConnections = UploadConnectionsFor(u);
    // The upload connections size their send buffers from it.
    CurrentJob.uploadBandwidthMbps = u;
    if (d > AdapterChoiceThreshold) {
        AdapterChoice choice = ChooseAdapters(EnumerateAdapters());
        if (!choice.first.empty())
            CopyField(BindAddress0, choice.first.c_str());
        if (!choice.second.empty())
            CopyField(BindAddress1, choice.second.c_str());
        // Owned by the window, so it stays above it (without a window
        // manager an ownerless box opens beneath) and the window takes no
        // input while it waits.
        UIMessageBox(m_hWnd, choice.text.c_str(), "2000M测速启用网卡", MB_OK);
        // The window may have been closed while the notice waited: the
        // program is ending, and no test starts.
        if (!::IsWindow(m_hWnd))
            return;
    }
    run.Start(m_hWnd);
}

void UIFrame::ShowResult() {
    run.StopProgress();
    SelectPage(switchTab, 2);
    // A phase that measured nothing usable shows what failed, not a rate,
    // and no verdict is drawn from it.
    const TestOutcome outcome = run.Outcome();
    SetControlText("result_speed",
                   ResultSpeedText(CurrentJob.downloadMbps, CurrentJob.uploadMbps, outcome));
    // Every label of the page is this test's: without bandwidths the last
    // test's would stand there.
    SetControlText("result_bw",
                   accountInfo.bandwidthDown[0] != '\0' && accountInfo.bandwidthUp[0] != '\0'
                       ? ResultBandwidthText(accountInfo.bandwidthDown, accountInfo.bandwidthUp)
                       : std::string());
    if (outcome.Failed())
        SetControlText("result_comment", FailureText(outcome));
    else
        ShowVerdict();
    CurrentResult.downloadMbps = CurrentJob.downloadMbps;
    CurrentResult.uploadMbps = CurrentJob.uploadMbps;
    CopyField(CurrentResult.failureValue, FailureValue(outcome).c_str());
    // Each phase's own item, from its own outcome (the other phase as measured).
    CopyField(CurrentResult.downloadFailed, FailureValue({outcome.download, {}}).c_str());
    CopyField(CurrentResult.uploadFailed, FailureValue({{}, outcome.upload}).c_str());
    CopyField(CurrentResult.bandwidthDown, accountInfo.bandwidthDown);
    CopyField(CurrentResult.bandwidthUp, accountInfo.bandwidthUp);
    CurrentResult.connType = ConnectionType.load();
    TestRun::UploadResult();
}

void UIFrame::ShowVerdict() {
    std::string verdict =
        VerdictText(CurrentJob.downloadMbps, CurrentJob.uploadMbps, atof(accountInfo.bandwidthDown),
                    atof(accountInfo.bandwidthUp));
    // No verdict is an empty line, not the last test's words.
    SetControlText("result_comment", verdict);
}

void UIFrame::AccountResult(const char* answer) {
    memset(&accountInfo, 0, sizeof accountInfo);
    JsonParser parser;
    if (JsonParser::Init(&parser, &accountInfo) == JsonParser::Ok)
        JsonParser::Feed(&parser, answer, static_cast<uint32_t>(strlen(answer)));
    free(parser.stack);
    free(parser.buffer);
    // An answered bandwidth that is not a positive number ("0", "-50",
    // "fast", infinite, not-a-number) is none: shown, judged and uploaded as
    // absent, and never a gigabit line.
    for (char* bandwidth : {accountInfo.bandwidthDown, accountInfo.bandwidthUp})
        if (!IsBandwidth(bandwidth))
            bandwidth[0] = '\0';

    ServerSetup(nullptr, nullptr);

    if (accountInfo.account[0] == '\0') {
        // The retry is ready or held before its page shows: the focus that
        // comes back with the page finds it as it stays.
        ++failedLookups;
        if (failedLookups >= LookupsBeforeAPause)
            HoldLookupRetry();
        else if (CControlUI* retry = m_pm.FindControl("bt_get_account"))
            retry->SetEnabled(true);  // an account shown before had disabled it
        SelectPage(infoTab, 2);
        return;
    }
    failedLookups = 0;
    ::KillTimer(m_hWnd, LookupRetryTimer);
    SetControlText("info_retry_wait", "");
    SelectPage(infoTab, 1);
    SetControlText("info_acc", accountInfo.account);
    SetControlText("info_ip", accountInfo.localIp);
    SetControlText("info_city", accountInfo.city);

    CopyField(CurrentResult.bandwidthDown, accountInfo.bandwidthDown);
    CopyField(CurrentResult.bandwidthUp, accountInfo.bandwidthUp);
    CopyField(CurrentResult.account, accountInfo.account);
    CopyField(CurrentResult.cirName, accountInfo.cirName);
    if (accountInfo.localIp[0] != '\0')
        CopyField(CurrentResult.localIp, accountInfo.localIp);
    CopyField(CurrentResult.city, accountInfo.city);

    std::string city = Utf8ToAnsi(accountInfo.city);
    if (accountInfo.cirName[0] != '\0') {
        city = AppendLeasedLineSuffix(city);
        SetControlText("name_acc", "接入号");
    } else {
        SetControlText("name_acc", "账户：");
    }
    SetControlText("info_city", city);
    SetControlText("info_bw",
                   AccountBandwidthText(accountInfo.bandwidthDown, accountInfo.bandwidthUp));
    if (CControlUI* retry = m_pm.FindControl("bt_get_account"))
        retry->SetEnabled(false);
}

void UIFrame::ServerSetup(const char* firstServer, const char* secondServer) {
    ServerPair servers = ChooseServers(firstServer, secondServer, accountInfo.serverIpDown,
                                       DefaultServer(), SecondaryServerHost());
    CopyField(downloadUrl, DownloadUrlFor(servers.first, serverPort).c_str());
    CopyField(uploadUrl, UploadUrlFor(servers.first, serverPort).c_str());
    if (!servers.second.empty()) {
        CopyField(downloadUrl2, DownloadUrlFor(servers.second, serverPort).c_str());
        CopyField(uploadUrl2, UploadUrlFor(servers.second, serverPort).c_str());
    }
    // The record is read by running ping threads: it is written once, since
    // its window and host never change.
    if (WebServicePing.window != MainWindowHandle.load() ||
        WebServicePing.host != HostWithoutPort(WebServiceHost())) {
        WebServicePing.window = MainWindowHandle.load();
        WebServicePing.host = HostWithoutPort(WebServiceHost());
    }
    StartWorker(PingThread, &WebServicePing);
    SetControlText("perf_serv", "服务器 " + servers.first);
}

void UIFrame::RefreshPerfPanel() {
    FillPerfPanel(false);
}

void UIFrame::FillPerfPanel(bool loadLater) {
    uint32_t maxMhz = 0, processors = 0;
    ReadProcessorInfo(&maxMhz, &processors);
    SetControlText("perf_cpuinfo", CpuInfoText(processors, maxMhz));
    if (!loadLater || !StartWorker(StartupLoadThread, m_hWnd)) {
        double load = 0.0;
        ReadProcessorLoad(&load);
        SetControlText("perf_cpuload", CpuLoadText(load));
    }

    MEMORYSTATUSEX memory;
    memset(&memory, 0, sizeof memory);
    memory.dwLength = sizeof memory;
    if (GlobalMemoryStatusEx(&memory)) {
        SetControlText("perf_meminfo", MemoryText(memory.ullTotalPhys));
        SetControlText("perf_memfree", MemoryFreeText(memory.dwMemoryLoad));
    }

    uint32_t ifType = 0;
    double mbps = 0.0;
    GetWanAdapterInfo(&ifType, &mbps);
    SetControlText("perf_wan_speed", WanSpeedText(mbps));
    ConnectionKind kind = ConnectionKindFor(ifType);
    SetControlText("perf_wan_info", kind.text);
    ConnectionType.store(kind.code);
}

void UIFrame::OpenSettings() {
    UIUserInfo dialog(m_hWnd);
    if (serverIndex >= 0)
        dialog.SelectServer(serverIndex);
    dialog.SetBandwidths(accountInfo.bandwidthDown, accountInfo.bandwidthUp);
    // Only a save applies the dialog: a cancel, Escape and a close by the
    // system (which leaves 0) change nothing.
    if (dialog.ShowModal() != 1)
        return;
    serverIndex = dialog.serverIndex;
    ServerSetup(dialog.serverAddress, SecondaryServerHost());
    if (DebugMode.load() == 1) {
        char line[256];
        snprintf(line, sizeof line, "选择服务器: %d %s %s\n", serverIndex, dialog.serverAddress,
                 SecondaryServerHost());
        AppendSpeedLog(line);
    }
    if (accountInfo.account[0] != '\0')
        return;
    CopyField(accountInfo.bandwidthUp, dialog.bandwidthUp);
    CopyField(accountInfo.bandwidthDown, dialog.bandwidthDown);
    SelectPage(infoTab, 1);
    SetControlText("info_acc", " - ");
    SetControlText("info_city", dialog.cityName.GetData());
    SetControlText("info_bw",
                   AccountBandwidthText(accountInfo.bandwidthDown, accountInfo.bandwidthUp));
}
