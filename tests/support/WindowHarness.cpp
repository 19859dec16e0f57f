/*
 * Drives windows of the calling thread for tests and reruns this test executable as a child.
 * PumpUntil and ActivateWindow build on PumpMessages, and the two click styles share one press
 * sequence. FindProcessWindow passes a search record through EnumWindows' parameter. RunSelf pipes
 * the child's output back, drains it while waiting, then reads the child's GoogleTest XML report
 * into the result and deletes the file.
 */
#include "WindowHarness.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace winharness {

// The do-while drains the queue at least once, so PumpMessages(0) dispatches what is queued and
// returns without sleeping; unsigned tick subtraction stays right across a GetTickCount wrap.
void PumpMessages(DWORD ms) {
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ms != 0)
            Sleep(5);
    } while (GetTickCount() - start < ms);
}

LRESULT SendMouse(HWND hwnd, UINT msg, int x, int y, WPARAM keys) {
    return SendMessageA(hwnd, msg, keys, MAKELPARAM(x, y));
}

void PostMouse(HWND hwnd, UINT msg, int x, int y, WPARAM keys) {
    PostMessageA(hwnd, msg, keys, MAKELPARAM(x, y));
}

namespace {

// Deliver is SendMouse or PostMouse, so both give the same order: the optional move, the press
// with MK_LBUTTON held, then the release with no button bits.
template <class Deliver>
void Click(Deliver deliver, HWND hwnd, int x, int y, bool moveFirst) {
    if (moveFirst)
        deliver(hwnd, WM_MOUSEMOVE, x, y, 0);
    deliver(hwnd, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    deliver(hwnd, WM_LBUTTONUP, x, y, 0);
}

}  // namespace

void SendClick(HWND hwnd, int x, int y, bool moveFirst) {
    Click(SendMouse, hwnd, x, y, moveFirst);
}

void PostClick(HWND hwnd, int x, int y, bool moveFirst) {
    Click(PostMouse, hwnd, x, y, moveFirst);
}

void ActivateWindow(HWND hwnd) {
    SetForegroundWindow(hwnd);
    // Already foreground and active: nothing to wait for. Otherwise the 100 ms of dispatch after
    // the wait lets the messages that follow activation run before the caller moves the focus; a
    // PumpUntil timeout is ignored.
    if (GetForegroundWindow() == hwnd && GetActiveWindow() == hwnd)
        return;
    SetFocus(hwnd);
    PumpUntil([hwnd] { return GetForegroundWindow() == hwnd; }, 3000);
    PumpMessages(100);
}

bool PressKeys(const std::vector<WORD>& chord) {
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD key, DWORD up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
        // These navigation keys exist twice on common keyboards, and without KEYEVENTF_EXTENDEDKEY
        // the system reads them as the numeric keypad's.
        switch (key) {
            case VK_INSERT:
            case VK_DELETE:
            case VK_HOME:
            case VK_END:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                up |= KEYEVENTF_EXTENDEDKEY;
                break;
            default:
                break;
        }
        input.ki.dwFlags = up;
        inputs.push_back(input);
    };
    // {VK_CONTROL, 'C'} gives four inputs: Ctrl down, C down, C up, Ctrl up. SendInput answers how
    // many it inserted, so fewer than four is false.
    for (WORD key : chord) add(key, 0);
    for (auto it = chord.rbegin(); it != chord.rend(); ++it) add(*it, KEYEVENTF_KEYUP);
    const UINT count = static_cast<UINT>(inputs.size());
    return SendInput(count, inputs.data(), sizeof(INPUT)) == count;
}

namespace {

struct WindowSearch {
    const char* className;
    const char* caption;
    HWND found;
};

// Only visible windows of this process with an exact caption match, and an exact class match when
// one is given; returning FALSE stops EnumWindows at the first match.
BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lParam) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd))
        return TRUE;
    char text[256] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    if (strcmp(text, search->caption) != 0)
        return TRUE;
    if (search->className != NULL) {
        char cls[256] = "";
        GetClassNameA(hwnd, cls, sizeof cls);
        if (strcmp(cls, search->className) != 0)
            return TRUE;
    }
    search->found = hwnd;
    return FALSE;
}

}  // namespace

HWND FindProcessWindow(const char* className, const char* caption) {
    WindowSearch search = {className, caption, NULL};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

namespace {

// A report bigger than this is no child's of ours; it is taken as not whole.
const size_t kMaxReportBytes = 16u << 20;

// A file name of this process's own in the temporary folder, not yet there.
std::string ReportPath() {
    char folder[MAX_PATH] = "";
    char file[MAX_PATH] = "";
    DWORD length = GetTempPathA(sizeof folder, folder);
    // GetTempFileNameA with 0 creates an empty file to reserve the name; deleting it means the
    // file exists afterwards only if the child writes its report. Empty on failure, and RunSelf
    // then asks for no report.
    if (length == 0 || length >= sizeof folder || GetTempFileNameA(folder, "rpt", 0, file) == 0)
        return std::string();
    DeleteFileA(file);
    return file;
}

// The value of attribute name in tag (an element's start tag), or "".
std::string Attribute(const std::string& tag, const char* name) {
    // The blank and quote keep a name from matching inside a longer one: for ' failures="0"' in
    // the tag, "failures" answers "0"; only the first occurrence counts.
    const std::string key = std::string(" ") + name + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    size_t end = tag.find('"', at);
    return end == std::string::npos ? std::string() : tag.substr(at, end - at);
}

// Occurrences of what in text.
int Count(const std::string& text, const char* what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Reads the report GoogleTest wrote at path: whole when it ends with the
// closing tag of its root, passed when besides no test failed and no failure
// was reported outside a test (that shows only as a <failure> element). Each
// test that matched the filter is a <testcase> element: status "run" when it
// ran, and result "skipped" when it skipped.
void ReadReport(const std::string& path, ChildResult* result) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL)
        return;
    std::string text;
    char buffer[4096];
    size_t got;
    // Reading stops once the text passes the limit, and such a report, like a missing file, leaves
    // the result untouched.
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kMaxReportBytes)
        text.append(buffer, got);
    fclose(file);
    if (text.size() > kMaxReportBytes)
        return;
    size_t end = text.find_last_not_of(" \t\r\n");
    const std::string closing = "</testsuites>";
    size_t open = text.find("<testsuites ");
    // A truncated report lacks the closing root tag as its last non-blank text, so reportWhole and
    // reportPassed stay false.
    if (end == std::string::npos || end + 1 < closing.size() || open == std::string::npos ||
        text.compare(end + 1 - closing.size(), closing.size(), closing) != 0)
        return;
    size_t openEnd = text.find('>', open);
    if (openEnd == std::string::npos)
        return;
    result->reportWhole = true;
    const std::string root = text.substr(open, openEnd - open);
    // A missing counter reads "" and fails; the search for "<failure" also catches failures
    // outside any test.
    result->reportPassed = Attribute(root, "failures") == "0" && Attribute(root, "errors") == "0" &&
                           text.find("<failure") == std::string::npos;
    result->testsRun = Count(text, " status=\"run\"");
    result->testsSkipped = Count(text, " result=\"skipped\"");
}

}  // namespace

ChildResult RunSelf(const std::string& filter, const char* name, const char* value, DWORD ms) {
    ChildResult result;
    char self[MAX_PATH] = "";
    GetModuleFileNameA(NULL, self, sizeof self);
    const std::string report = ReportPath();
    std::string commandLine = std::string("\"") + self + "\" --gtest_filter=" + filter;
    if (!report.empty())
        commandLine += " \"--gtest_output=xml:" + report + "\"";
    std::vector<char> command(commandLine.begin(), commandLine.end());
    command.push_back('\0');

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE readEnd = NULL, writeEnd = NULL;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    // The read end stays in the parent; the parent closes its write end below, so ReadFile reports
    // the pipe broken once every inheriting process has ended, instead of blocking.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    // With a null environment the child copies this process's at creation, so the variable reaches
    // the child only; it is removed here whether or not the start worked.
    SetEnvironmentVariableA(name, value);
    BOOL started = CreateProcessA(NULL, command.data(), NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
    SetEnvironmentVariableA(name, NULL);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return result;
    }
    result.started = true;
    // Read on while waiting: a full pipe would stall the child.
    DWORD start = GetTickCount();
    for (;;) {
        DWORD available = 0;
        // Peeking first keeps ReadFile from blocking, so the loop wakes every 20 ms to check the
        // child and the clock.
        while (PeekNamedPipe(readEnd, NULL, 0, NULL, &available, NULL) && available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(readEnd, buffer, sizeof buffer, &got, NULL) || got == 0)
                break;
            result.output.append(buffer, got);
        }
        if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) {
            result.finished = true;
            break;
        }
        // On timeout finished stays false, and once the child has ended its exit code is the one
        // passed to TerminateProcess.
        if (GetTickCount() - start > ms) {
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, 5000);
            break;
        }
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, NULL) && got > 0)
        result.output.append(buffer, got);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(readEnd);
    if (!report.empty()) {
        ReadReport(report, &result);
        DeleteFileA(report.c_str());
    }
    return result;
}

}  // namespace winharness
