// How a test that runs a copy of itself (winharness::RunSelf) judges that
// child: by the child's own report as well as its exit code. Under Wine a
// process killed by a Linux signal -- Wine's own exit race kills test
// processes so -- reads to its Windows parent as exit code 0 when it dies
// before its exit code is set. Each child here ends one way: passing,
// failing, killed in the middle of its test, or killed after its report
// (from an atexit handler, as the race strikes after the tests are done).
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kScenarioVariable[] = "RATEPROBE_CHILD_VERDICT_SCENARIO";

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != NULL && GetProcAddress(ntdll, "wine_get_version") != NULL;
}

// Ends this process as Wine's exit race does: the kernel kills it with
// SIGSEGV, which Wine's handler never sees because it is blocked. Linux i386
// system calls straight to the kernel, so Wine only; no core file is left.
void DieOfLinuxSignal() {
    unsigned long noCore[2] = {0, 0};
    long result;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "a"(75 /* setrlimit */), "b"(4 /* RLIMIT_CORE */), "c"(noCore)
                 : "memory");
    unsigned long segv[2] = {1ul << (11 - 1), 0};
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "a"(175 /* rt_sigprocmask */), "b"(0 /* SIG_BLOCK */), "c"(segv), "d"(0), "S"(8)
                 : "memory");
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    for (;;) Sleep(1000);
}

// An access violation after the child's report: a Windows crash, which
// Windows reports to the parent as the exception's code.
void CrashAsWindowsDoes() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

}  // namespace

// The child's part; run only by ChildVerdict below.
TEST(ChildVerdictChild, Scenario) {
    const char* scenario = getenv(kScenarioVariable);
    if (scenario == nullptr)
        GTEST_SKIP() << "run by ChildVerdict in a process of its own";
    if (strstr(scenario, "then-dies") != nullptr)
        atexit(DieOfLinuxSignal);
    if (strcmp(scenario, "dies-mid-test") == 0)
        DieOfLinuxSignal();
    if (strncmp(scenario, "fails", 5) == 0)
        ADD_FAILURE() << "the child fails";
    if (strcmp(scenario, "passes-then-crashes") == 0)
        atexit(CrashAsWindowsDoes);
    if (strcmp(scenario, "skips") == 0)
        GTEST_SKIP() << "the child skips";
}

TEST(ChildVerdict, AChildIsJudgedByItsOwnReportAsWellAsItsExitCode) {
    if (!UnderWine())
        GTEST_SKIP() << "the children die of Linux signals";
    const char* const kChild = "ChildVerdictChild.Scenario";
    const struct {
        const char* scenario;
        const char* filter;
        bool reportWhole;
        bool passed;
    } cases[] = {
        {"passes", kChild, true, true},
        {"fails", kChild, true, false},
        {"dies-mid-test", kChild, false, false},
        {"passes-then-dies", kChild, true, true},
        {"fails-then-dies", kChild, true, false},
        // Its report is whole and says it passed, and it printed
        // "[  PASSED  ]": only the exit code tells.
        {"passes-then-crashes", kChild, true, false},
        // A suite renamed: the filter matches nothing, and nothing failed.
        {"passes", "ChildVerdictChild.Renamed", true, false},
        {"skips", kChild, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " " + c.filter);
        const winharness::ChildResult child =
            winharness::RunSelf(c.filter, kScenarioVariable, c.scenario, 60000);
        ASSERT_TRUE(child.started);
        EXPECT_TRUE(child.finished) << child.output;
        EXPECT_EQ(c.reportWhole, child.reportWhole) << child.output;
        EXPECT_EQ(c.passed, child.Passed()) << "exit code " << child.exitCode << "\n"
                                            << child.output;
        EXPECT_EQ(strcmp(c.scenario, "skips") == 0, child.Skipped()) << child.output;
    }
}
