// The run of one test (see TestRun.h for how it works).
#include "UICommon.h"

#include "TestRun.h"

#include "WorkerThread.h"

#include <cstring>
#include <ctime>
#include <new>

MeasureJob CurrentJob;
ResultRecord CurrentResult;
ProgressRecord CurrentProgress;

namespace {

// The reports of the run whose test is measured now, for the measurement's
// callback, which has no argument of its own to carry them. Read and
// written only through std::atomic_load and std::atomic_store. The holder is
// never destroyed: the measurement of a window closed mid-test goes on until
// the process ends, and may read it while the program's static objects are
// being destroyed.
std::shared_ptr<TestRun::Reports>& Reporting() {
    static auto* holder = new std::shared_ptr<TestRun::Reports>();
    return *holder;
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
    if (std::shared_ptr<TestRun::Reports> reports = std::atomic_load(&Reporting()))
        reports->Note(code, value);
    return 0;
}

void TestRun::Reports::Note(int32_t code, int32_t value) {
    if (code == DownloadDone)
        endedPhases.fetch_or(DownloadEnded);
    else if (code == UploadDone)
        endedPhases.fetch_or(UploadEnded);
    if (code == LiveDownloadCode || code == LiveUploadCode || code == FinishedCode)
        PostMessageA(window.load(), WM_MEASUREPROGRESS, static_cast<WPARAM>(code),
                     static_cast<LPARAM>(value));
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
// comes before any test (a test rig's) judges no phase failed.
TestRun::TestRun()
    : claimed(false),
      measureThread(nullptr),
      progressThread(nullptr),
      reports(std::make_shared<Reports>()) {}

TestRun::~TestRun() {
    Forget(measureThread);
    Forget(progressThread);
}

bool TestRun::Claim() {
    if (Running())
        return false;
    claimed = true;
    reports->endedPhases.store(0);
    CurrentJob.downloadMbps = 0.0;
    CurrentJob.uploadMbps = 0.0;
    CurrentJob.reserved = 0;
    CurrentResult.downloadMbps = 0.0;
    CurrentResult.uploadMbps = 0.0;
    memset(CurrentResult.downloadSamples, 0, sizeof CurrentResult.downloadSamples);
    memset(CurrentResult.uploadSamples, 0, sizeof CurrentResult.uploadSamples);
    memset(CurrentResult.failureValue, 0, sizeof CurrentResult.failureValue);
    return true;
}

void TestRun::Start(HWND window) {
    // The result is logged and sent when the test ends, half a minute on.
    CurrentResult.testStart = static_cast<int64_t>(time(nullptr));
    reports->window.store(window);
    std::atomic_store(&Reporting(), reports);
    CurrentJob.callback = MeasureCallback;
    Forget(measureThread);
    StartTransferWorker(MeasureThread, &CurrentJob, &measureThread);
    claimed = false;

    CurrentProgress.downloadSeconds = DefaultPhaseSeconds;
    CurrentProgress.uploadSeconds = DefaultPhaseSeconds;
    CurrentProgress.stop.store(0);
    CurrentProgress.window = window;
    CurrentProgress.run.fetch_add(1);
    Forget(progressThread);
    StartWorker(ProgressThread, &CurrentProgress, &progressThread);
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

TestOutcome TestRun::Outcome() const {
    const int ended = reports->endedPhases.load();
    TestOutcome outcome;
    if (ended & Reports::DownloadEnded)
        outcome.download = {CurrentJob.downloadFailure.load(), CurrentJob.downloadStatus.load()};
    if (ended & Reports::UploadEnded)
        outcome.upload = {CurrentJob.uploadFailure.load(), CurrentJob.uploadStatus.load()};
    return outcome;
}

void TestRun::UploadResult() {
    ResultRecord* copy = new (std::nothrow) ResultRecord(CurrentResult);
    if (copy != nullptr && !StartTransferWorker(UploadCopyThread, copy))
        delete copy;
}
