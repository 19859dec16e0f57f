// The run of one test (see TestRun.h for how it works).
#include "UICommon.h"

#include "TestRun.h"

#include <process.h>

#include <cstring>
#include <new>

MeasureJob CurrentJob;
ResultRecord CurrentResult;
ProgressRecord CurrentProgress;

namespace {

// The window the running test reports to.
std::atomic<HWND> ReportWindow{nullptr};

// The phases of the running test that the engine has reported ended.
enum : int { DownloadEnded = 1, UploadEnded = 2 };
std::atomic<int> EndedPhases{0};

// Starts a worker whose handle the run keeps, to know when it has ended.
HANDLE StartKeptThread(unsigned(__stdcall* proc)(void*), void* argument) {
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, argument, 0, nullptr));
}

bool StillRunning(HANDLE thread) {
    return thread != nullptr && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
}

void Forget(HANDLE& thread) {
    if (thread != nullptr)
        CloseHandle(thread);
    thread = nullptr;
}

// The upload reads its own copy: a new test clears the shared record while
// the previous upload may still be sending it.
unsigned __stdcall UploadCopyThread(void* copy) {
    ResultRecord* record = static_cast<ResultRecord*>(copy);
    unsigned result = ResultUploadThread(record);
    delete record;
    return result;
}

// A progress display goes on while its record still belongs to its run.
bool ProgressGoesOn(const ProgressRecord* record, uint32_t run) {
    return record->stop.load() == 0 && record->run.load() == run;
}

// Sleeps ms in short slices; false as soon as the display has to end.
bool ProgressSleep(const ProgressRecord* record, uint32_t run, DWORD ms) {
    const DWORD slice = 50;
    while (ms > 0) {
        DWORD now = ms < slice ? ms : slice;
        Sleep(now);
        ms -= now;
        if (!ProgressGoesOn(record, run))
            return false;
    }
    return true;
}

void PostProgressStep(const ProgressRecord* record, uint32_t run, int phase, int percent) {
    PostMessageA(record->window, WM_PROGRESSSTEP, static_cast<WPARAM>(phase),
                 MAKELPARAM(percent, run & 0xFFFF));
}

}  // namespace

// The end of a phase is noted before its report goes out: the window that
// handles the final report must find both phases' ends and byte counts.
int MeasureCallback(int32_t code, int32_t value) {
    if (code == DownloadDone)
        EndedPhases.fetch_or(DownloadEnded);
    else if (code == UploadDone)
        EndedPhases.fetch_or(UploadEnded);
    if (code == LiveDownloadCode || code == LiveUploadCode || code == FinishedCode)
        PostMessageA(ReportWindow.load(), WM_MEASUREPROGRESS, static_cast<WPARAM>(code),
                     static_cast<LPARAM>(value));
    return 0;
}

// Time-driven: it never looks at the measurement. Each step goes to the
// window as a message, since the controls belong to the window's thread.
// The window raises stop when it shows the result; the display then ends at
// once and posts nothing more, and so does one whose record a newer test has
// taken over. Each step carries its run, so the window can drop a step that
// was already on its way.
unsigned __stdcall ProgressThread(void* argument) {
    ProgressRecord* record = static_cast<ProgressRecord*>(argument);
    if (record == nullptr)
        return 0;
    const uint32_t run = record->run.load();
    const DWORD step = static_cast<DWORD>(record->downloadSeconds) * 1000 / 100;
    const int phases[] = {ProgressDownload, ProgressUpload};
    for (int phase : phases) {
        if (phase == ProgressUpload) {
            PostProgressStep(record, run, ProgressBetween, 0);
            if (!ProgressSleep(record, run, 1000))
                return 0;
        }
        for (int k = 1; k <= 100; ++k) {
            if (!ProgressSleep(record, run, step))
                return 0;
            PostProgressStep(record, run, phase, k);
        }
    }
    return 0;
}

// A window's first test finds no phase ended: a report of the result that
// comes before any test (a test rig's) judges no phase unreached.
TestRun::TestRun() : claimed(false), measureThread(nullptr), progressThread(nullptr) {
    EndedPhases.store(0);
}

TestRun::~TestRun() {
    Forget(measureThread);
    Forget(progressThread);
}

bool TestRun::Claim() {
    if (Running())
        return false;
    claimed = true;
    EndedPhases.store(0);
    CurrentJob.downloadMbps = 0.0;
    CurrentJob.uploadMbps = 0.0;
    CurrentJob.reserved = 0;
    CurrentResult.downloadMbps = 0.0;
    CurrentResult.uploadMbps = 0.0;
    memset(CurrentResult.downloadSamples, 0, sizeof CurrentResult.downloadSamples);
    memset(CurrentResult.uploadSamples, 0, sizeof CurrentResult.uploadSamples);
    return true;
}

void TestRun::Start(HWND window) {
    ReportWindow.store(window);
    CurrentJob.callback = MeasureCallback;
    Forget(measureThread);
    measureThread = StartKeptThread(MeasureThread, &CurrentJob);
    claimed = false;

    CurrentProgress.downloadSeconds = DefaultPhaseSeconds;
    CurrentProgress.uploadSeconds = DefaultPhaseSeconds;
    CurrentProgress.stop.store(0);
    CurrentProgress.window = window;
    CurrentProgress.run.fetch_add(1);
    Forget(progressThread);
    progressThread = StartKeptThread(ProgressThread, &CurrentProgress);
}

bool TestRun::Running() const {
    return claimed || StillRunning(measureThread);
}

bool TestRun::ProgressRunning() const {
    return StillRunning(progressThread);
}

void TestRun::StopProgress() {
    CurrentProgress.stop.store(1);
}

bool TestRun::StepIsCurrent(LPARAM lParam) const {
    return HIWORD(lParam) == (CurrentProgress.run.load() & 0xFFFF) &&
           CurrentProgress.stop.load() == 0;
}

PhaseReach TestRun::Reach() const {
    int ended = EndedPhases.load();
    return {(ended & DownloadEnded) != 0 && CurrentJob.downloadBytes.load() == 0,
            (ended & UploadEnded) != 0 && CurrentJob.uploadBytes.load() == 0};
}

void TestRun::UploadResult() {
    ResultRecord* copy = new (std::nothrow) ResultRecord(CurrentResult);
    if (copy == nullptr)
        return;
    uintptr_t thread = _beginthreadex(nullptr, 0, UploadCopyThread, copy, 0, nullptr);
    if (thread == 0)
        delete copy;
    else
        CloseHandle(reinterpret_cast<HANDLE>(thread));
}
