// TestRun: the run of one test, beside the main window that shows it.
//
// The engine's records (MeasureJob, ResultRecord) and the progress clock's
// record are process-wide and serve one test at a time, so a test claims
// them before it touches them: Claim answers false while a test is under
// way, from its claim until its measurement thread has ended. The start of
// a test may wait in between (the gigabit adapter notice runs a message
// loop of its own, in which the window's clicks, keys and worker reports go
// on arriving), so the claim covers that wait too. Start hands the filled
// job to the measurement thread and starts the progress clock.
//
// The workers never touch a control: the measurement reports through
// MeasureCallback and the clock through ProgressThread, each by a message
// posted to the window the test was started for. The callback also notes
// the end of each phase; the judgement that the engine records in the job
// before it reports that end says whether the phase measured, or why not.
#pragma once

#include "UICommon.h"

#include "Measure.h"
#include "TestLogic.h"
#include "WebService.h"

#include <atomic>
#include <memory>

// Reports of a test's workers to its window.
constexpr UINT WM_MEASUREPROGRESS = WM_USER + 110;  // wParam: code, lParam: kbit/s
// wParam: ProgressPhase, lParam: MAKELPARAM(percent, the display's run number)
constexpr UINT WM_PROGRESSSTEP = WM_USER + 111;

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

// The records shared with the workers, one each, reused by every test.
extern MeasureJob CurrentJob;
extern ResultRecord CurrentResult;
extern ProgressRecord CurrentProgress;

// The measurement's callback: hands each report to the run that started the
// test (TestRun::Note).
int MeasureCallback(int32_t code, int32_t value);
// Thread procedure (ProgressRecord*): the progress steps by the clock.
unsigned __stdcall ProgressThread(void* record);

class TestRun {
public:
    TestRun();
    ~TestRun();
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    // Claims the records for a new test and clears what the last test left
    // in them; false, and nothing touched, while a test is under way.
    bool Claim();
    // Starts the claimed test: the measurement of CurrentJob and the
    // progress clock, both reporting to window.
    void Start(HWND window);
    // True from a claim until the test's measurement has ended.
    bool Running() const;
    // True while the last test's progress display still runs.
    bool ProgressRunning() const;
    // Ends the progress display at once: the result is shown.
    void StopProgress();
    // Whether a WM_PROGRESSSTEP still belongs to the display that runs.
    bool StepIsCurrent(LPARAM lParam) const;
    // How the test's ended phases ended; a phase that has not ended counts
    // as measured.
    TestOutcome Outcome() const;
    // Sends CurrentResult, as it is now, to the web service.
    static void UploadResult();

    // What the measurement's reports leave with the run: the phases ended,
    // and the window the reports go to. Shared with the callback, so that a
    // measurement that outlives its window's run still reports into a live
    // record (and posts to a window that has gone, which does nothing).
    struct Reports {
        enum : int { DownloadEnded = 1, UploadEnded = 2 };
        std::atomic<int> endedPhases{0};
        std::atomic<HWND> window{nullptr};
        // The end of a phase is noted, the reports the window shows posted.
        void Note(int32_t code, int32_t value);
    };

private:
    bool claimed;  // from Claim to Start
    HANDLE measureThread;
    HANDLE progressThread;
    std::shared_ptr<Reports> reports;
};
