// Random user steps over windowed controls, with what the user sees checked
// after each one.
//
// Two windows, each a header, a tab of two pages (the first a box with a
// vertical bar, the second a plain box) and a dock below. Three or four
// controls that lay a native window or a caret over their place (edits,
// date pickers, rich edits, combos, now and then a browser) stand among
// filler, most in the first window's box. A seed draws the steps: clicks
// where something shows (delivered to the window under the point, as the
// system would), keys typed where the keyboard focus is, the wheel and
// SetScrollPos, hiding and showing, a busy guard (disabled or hidden and
// back in one handler), a page switch, a resize, the header's
// height, moves within and across windows with or without the focus set at
// once, taking out, putting back, SetFocus(nullptr), SetFocus(control), a
// window activated, an owned pop-up opened and closed (as a message box), a
// click into a plain native child window of the host (an application's own
// control, which the framework knows nothing of), a resize while typing (a
// letter before the paint that follows it and one after). The last step
// closes one window while controls taken out of it are kept, and puts them
// into the other.
//
// After each step, read back from the real windows:
// - every visible native window is a child of its control's window, stands
//   over its control and is cut to exactly the part of it that shows
//   (window rectangle and region, on the screen); a control taken out keeps
//   nothing open;
// - a manager's focus names no control that is hidden or taken out, and a
//   control that holds it in the active window holds the keyboard too (an
//   edit's or a date picker's native window, a rich edit's host window),
//   even while it is scrolled out of sight;
// - what was typed stays; a letter typed lands in the control that holds
//   the focus of the active window, and in no other, right after the letter
//   typed before it when nothing moved the caret since (a click does);
// - keys the user sent into a plain child window stay there through every
//   step that is no click, activation or focus set by code, and no such
//   step activates another window;
// - a control that held its window's focus through a busy guard holds it.
// Tests of other programs run beside these and may take the activation: the
// keys are judged only while this program's window stays the active one.
// Such a step is excused, and counted: a seed that had more than a tenth of
// its steps excused runs once more, and fails when that run is excused as
// much, so load cannot hide a misplaced key.
//
// Each seed runs in a process of its own (a crash marks one seed) that
// prints its steps as it takes them; the parent names the failing seeds
// with what their child printed. Seeds beyond the suite's:
// FOCUS_ORACLE_SEEDS=n [FOCUS_ORACLE_FROM=first] --gtest_filter=FocusOracleByHand.*
#include "FocusOracle.h"

#include <ole2.h>

#include "UICombo.h"
#include "UIListElements.h"
#include "UIRichEdit.h"
#include "UIWebBrowser.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ProbeUI;
using namespace focusoracle;

namespace {

const char* const kSeedVariable = "FOCUS_ORACLE_SEED";
const int kSteps = 30;
// The share of a seed's steps that may be excused because another program
// held the activation: a tenth. Past it the seed has not been judged.
const int kExcusablePercent = 10;
const char* const kTooManyExcused = "too many steps excused";
// Set in a child: a thread takes the activation again and again, as another
// program under load would (for the test of the excuse count itself).
const char* const kThiefVariable = "FOCUS_ORACLE_THIEF";
const unsigned kSeedsPerPart = 25;

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Edit:
            return "edit";
        case Kind::DateTime:
            return "date";
        case Kind::RichEdit:
            return "rich";
        case Kind::Combo:
            return "combo";
        case Kind::Browser:
            return "web";
    }
    return "?";
}

LRESULT CALLBACK CountDeactivations(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_ACTIVATE && LOWORD(call->wParam) == WA_INACTIVE)
        ++g_deactivations;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

CContainerUI* AsContainer(CControlUI* control) {
    return static_cast<CContainerUI*>(control->GetInterface("Container"));
}

}  // namespace

namespace focusoracle {

Oracle::Oracle(unsigned seed) : m_rng(seed) {
    ::CoInitialize(nullptr);
    m_hook =
        ::SetWindowsHookExA(WH_CALLWNDPROC, &CountDeactivations, nullptr, ::GetCurrentThreadId());
    m_windows.push_back(std::make_unique<Window>(0, At(0, 0)));
    m_windows.push_back(std::make_unique<Window>(1, At(290, 0)));
    for (auto& w : m_windows) {
        for (int i = 0, n = 2 + Pick(3); i < n; ++i) AddFiller(*w, w->box);
        AddFiller(*w, w->page);
        if (Pick(2) == 0)
            AddFiller(*w, w->dock);
    }
    for (int i = 0, n = 3 + Pick(2); i < n; ++i) {
        const int k = Pick(20);
        const Kind kind = k < 7    ? Kind::Edit
                          : k < 11 ? Kind::RichEdit
                          : k < 15 ? Kind::DateTime
                          : k < 19 ? Kind::Combo
                                   : Kind::Browser;
        Item item;
        item.kind = kind;
        item.control = Make(kind);
        item.name = std::string(KindName(kind)) + std::to_string(i);
        item.control->SetName(item.name.c_str());
        item.control->SetFixedHeight(30);
        m_items.push_back(item);
    }
    // Most in the first window's box, among the filler.
    for (Item& item : m_items) {
        Window& w = Pick(4) == 0 ? *m_windows[1] : *m_windows[0];
        const int where = Pick(6);
        CContainerUI* into = where < 4    ? static_cast<CContainerUI*>(w.box)
                             : where == 4 ? static_cast<CContainerUI*>(w.page)
                                          : static_cast<CContainerUI*>(w.dock);
        PutInto(item, w, into, Pick(AsContainer(into)->GetCount() + 1));
    }
    winharness::ActivateWindow(m_windows[0]->Hwnd());
    Settle();
    Log("built:");
    for (const Item& item : m_items)
        Log("  " + item.name + " in " +
            ContainerName(*item.window, AsContainer(item.control->GetParent())));
}

Oracle::~Oracle() {
    // The windows go first: a control kept past its window must not
    // reach back into it when it goes.
    m_windows.clear();
    for (Item& item : m_items) {
        if (item.window == nullptr)
            delete item.control;
    }
    if (m_hook != nullptr)
        ::UnhookWindowsHookEx(m_hook);
    ::CoUninitialize();
}

void Oracle::Log(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// One step drawn from the seed; answers what it found wrong after it.
std::string Oracle::Step(int index) {
    std::ostringstream what;
    what << "step " << index << ":";
    std::string problems;
    // Keys the user sent into a plain window stay there, unless the
    // step is one that moves them (a click, an activation, a focus set
    // by code).
    const HWND plainKeys = PlainWithKeys();
    const int deactivations = g_deactivations;
    const HWND active = ::GetActiveWindow();
    m_stepExcused = false;
    m_guarded = nullptr;
    bool movesKeys = false;
    const int k = Pick(100);
    if (k < 15) {
        Click(what);
        movesKeys = true;
    } else if (k < 18) {
        Busy(what);
    } else if (k < 33) {
        problems = Type(what);
    } else if (k < 36) {
        problems = ResizeWhileTyping(what);
    } else if (k < 41) {
        Wheel(what);
    } else if (k < 46) {
        ScrollTo(what);
    } else if (k < 52) {
        HideOrShow(what);
    } else if (k < 57) {
        // The page shown takes the focus, as code gives it.
        SwitchPage(what);
        movesKeys = true;
    } else if (k < 60) {
        Resize(what);
    } else if (k < 63) {
        HeaderHeight(what);
    } else if (k < 71) {
        movesKeys = Move(what);
    } else if (k < 75) {
        TakeOut(what);
    } else if (k < 80) {
        movesKeys = PutBack(what);
    } else if (k < 84) {
        FocusNothing(what);
    } else if (k < 90) {
        FocusControl(what);
        movesKeys = true;
    } else if (k < 94) {
        Activate(what);
        movesKeys = true;
    } else if (k < 97) {
        PopUp(what);
        movesKeys = true;
    } else {
        Away(what);
        movesKeys = true;
    }
    Log(what.str());
    Settle();
    if (plainKeys != nullptr && !movesKeys) {
        if (g_deactivations != deactivations)
            m_stepExcused = true;
        else if (::GetFocus() != plainKeys)
            problems += "the keys left the plain window the user clicked into\n";
    }
    // A focus handed on moves no activation.
    if (!movesKeys && g_deactivations == deactivations && ::GetActiveWindow() != active)
        problems += "a step that moves no keys activated another window\n";
    if (m_guarded != nullptr && m_guarded->window != nullptr &&
        m_guarded->window->Manager().GetFocus() != m_guarded->control)
        problems += m_guarded->name + " lost its window's focus to a busy guard\n";
    problems += Check();
    if (m_stepExcused) {
        ++m_excused;
        Log("  (excused: another program held the activation)");
    }
    return problems;
}

// The plain window that holds the keys, if one does.
HWND Oracle::PlainWithKeys() {
    HWND keys = ::GetFocus();
    for (auto& w : m_windows) {
        if (keys != nullptr && keys == w->plain)
            return keys;
    }
    return nullptr;
}

bool Oracle::IsPlain(HWND hwnd) {
    for (auto& w : m_windows) {
        if (hwnd != nullptr && hwnd == w->plain)
            return true;
    }
    return false;
}

// The last step: one window closes while controls taken out of it are
// kept; they go into the other window, one focused, and take the keys
// there.
std::string Oracle::CloseAWindow() {
    const int closed = Pick(2);
    Window& other = *m_windows[1 - closed];
    std::ostringstream what;
    what << "end: " << m_windows[closed]->name << " closed";
    std::vector<Item> left;
    for (Item& item : m_items) {
        if (item.window != m_windows[closed].get())
            left.push_back(item);
    }
    m_items = left;
    m_windows.erase(m_windows.begin() + closed);
    Settle();
    std::vector<Item*> kept = Kept();
    Item* focus = kept.empty() ? nullptr : kept[Pick(static_cast<int>(kept.size()))];
    for (Item* item : kept) {
        CContainerUI* into = AnyContainer(other);
        const int at = Pick(into->GetCount() + 1);
        what << "; " << item->name << " put into " << ContainerName(other, into) << "@" << at;
        PutInto(*item, other, into, at);
    }
    if (focus != nullptr) {
        what << "; " << focus->name << " focused";
        if (!focus->control->IsVisible())
            focus->control->SetVisible(true);
        other.tab->SelectItem(other.box == focus->control->GetParent() ? 0 : 1);
        other.box->SetVisible(true);
        other.dock->SetVisible(true);
        winharness::ActivateWindow(other.Hwnd());
        other.Manager().SetFocus(focus->control);
    }
    Log(what.str());
    Settle();
    std::string problems = Check();
    if (problems.empty() && focus != nullptr) {
        std::ostringstream typed;
        problems = Type(typed);
        Log(typed.str());
        Settle();
        problems += Check();
    }
    return problems;
}

CControlUI* Oracle::Make(Kind kind) {
    switch (kind) {
        case Kind::Edit:
            return new OracleEdit;
        case Kind::DateTime:
            return new OracleDateTime;
        case Kind::RichEdit:
            return new CRichEditUI;
        case Kind::Combo: {
            CComboUI* combo = new CComboUI;
            for (const char* text : {"one", "two", "three"}) {
                CListLabelElementUI* row = new CListLabelElementUI;
                row->SetText(text);
                combo->Add(row);
            }
            return combo;
        }
        case Kind::Browser:
            return new CWebBrowserUI;
    }
    return nullptr;
}

void Oracle::AddFiller(Window& w, CContainerUI* into) {
    CControlUI* filler = new CControlUI;
    filler->SetFixedHeight(20 + Pick(100));
    filler->SetBkColor(0xFF000000u | (0x30A030u + 0x101010u * static_cast<unsigned>(Pick(8))));
    into->Add(filler);
    w.fillers.push_back(filler);
}

void Oracle::PutInto(Item& item, Window& w, CContainerUI* into, int at) {
    into->AddAt(item.control, at);
    item.window = &w;
}

// Out of its container, which keeps it.
void Oracle::TakeOutOf(Item& item) {
    CContainerUI* from = AsContainer(item.control->GetParent());
    from->SetAutoDestroy(false);
    from->Remove(item.control);
    from->SetAutoDestroy(true);
    item.window = nullptr;
}

CContainerUI* Oracle::AnyContainer(Window& w) {
    const int k = Pick(6);
    return k < 4    ? static_cast<CContainerUI*>(w.box)
           : k == 4 ? static_cast<CContainerUI*>(w.page)
                    : static_cast<CContainerUI*>(w.dock);
}

std::string Oracle::ContainerName(Window& w, CContainerUI* c) {
    return w.name + (c == w.box ? ".box" : c == w.page ? ".page" : ".dock");
}

std::vector<Item*> Oracle::Placed() {
    std::vector<Item*> out;
    for (Item& item : m_items) {
        if (item.window != nullptr)
            out.push_back(&item);
    }
    return out;
}

std::vector<Item*> Oracle::Kept() {
    std::vector<Item*> out;
    for (Item& item : m_items) {
        if (item.window == nullptr)
            out.push_back(&item);
    }
    return out;
}

// What shows of a control, on the screen; empty when nothing does.
RECT Oracle::ShownOnScreen(Window& w, CControlUI* control) {
    RECT shown = w.Manager().GetShownPart(control);
    if (::IsRectEmpty(&shown))
        return RECT{0, 0, 0, 0};
    ::MapWindowPoints(w.Hwnd(), HWND_DESKTOP, reinterpret_cast<POINT*>(&shown), 2);
    return shown;
}

}  // namespace focusoracle

namespace {

// Another program that takes the activation every few milliseconds, until
// the seed ends.
class Thief {
public:
    Thief()
        : m_thread([this] {
              HWND hwnd = ::CreateWindowExA(0, "STATIC", "thief", WS_POPUP | WS_VISIBLE,
                                            At(600, 236).x, At(600, 236).y, 40, 20, nullptr,
                                            nullptr, ::GetModuleHandleA(nullptr), nullptr);
              while (!m_stop) {
                  ::SetForegroundWindow(hwnd);
                  winharness::PumpMessages(15);
              }
              ::DestroyWindow(hwnd);
          }) {}
    ~Thief() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void RunSeed(unsigned seed) {
    const unsigned slot = (seed - 1) / kSeedsPerPart % 8;
    g_origin = POINT{static_cast<LONG>(slot % 2 * 640), static_cast<LONG>(slot / 2 * 256)};
    std::printf("seed %u\n", seed);
    std::fflush(stdout);
    Oracle oracle(seed);
    std::unique_ptr<Thief> thief(std::getenv(kThiefVariable) != nullptr ? new Thief : nullptr);
    std::string problems;
    int steps = 0;
    while (steps < kSteps && problems.empty()) problems = oracle.Step(++steps);
    thief.reset();
    if (problems.empty())
        problems = oracle.CloseAWindow();
    // The steps were printed as they were taken, above.
    EXPECT_EQ("", problems) << "seed " << seed << ", after the last step above";
    std::printf("excused %d of %d steps\n", oracle.Excused(), steps);
    EXPECT_LE(oracle.Excused() * 100, steps * kExcusablePercent)
        << kTooManyExcused << ": another program held the activation through " << oracle.Excused()
        << " of " << steps << " steps of seed " << seed << ", more than " << kExcusablePercent
        << "%";
}

winharness::ChildResult RunSeedChild(unsigned seed) {
    const std::string value = std::to_string(seed);
    return winharness::RunSelf("FocusOracleChild.OneSeed", kSeedVariable, value.c_str(), 120000);
}

// Runs the seeds [first, first + count), each in a child process; reports
// each failing seed with what its child printed.
void RunSeeds(unsigned first, unsigned count) {
    std::vector<unsigned> failed;
    for (unsigned seed = first; seed < first + count; ++seed) {
        winharness::ChildResult child = RunSeedChild(seed);
        // Load that kept taking the activation: once more, and judged then.
        if (!child.Passed() && child.output.find(kTooManyExcused) != std::string::npos) {
            std::printf("seed %u: %s, run again\n", seed, kTooManyExcused);
            child = RunSeedChild(seed);
        }
        if (child.Passed())
            continue;
        failed.push_back(seed);
        ADD_FAILURE() << "seed " << seed
                      << (!child.started   ? " (did not start)"
                          : child.finished ? ""
                                           : " (ended: too slow)")
                      << ", exit code " << child.exitCode << ":\n"
                      << child.output;
    }
    std::ostringstream list;
    for (unsigned seed : failed) list << " " << seed;
    std::printf("focus oracle: %u seeds from %u, %u failed:%s\n", count, first,
                static_cast<unsigned>(failed.size()), list.str().c_str());
}

}  // namespace

// The child's part; run only by the suites below.
TEST(FocusOracleChild, OneSeed) {
    const char* seed = std::getenv(kSeedVariable);
    if (seed == nullptr)
        GTEST_SKIP() << "run by the FocusOracle suites in a process of its own";
    RunSeed(static_cast<unsigned>(std::strtoul(seed, nullptr, 10)));
}

// The suite's seeds, in parts that CTest runs as tests of their own, one at
// a time: side by side they would take the activation from each other.
TEST(FocusOracle1, RandomStepsKeepNativeWindowsAndKeysWithTheirControls) {
    RunSeeds(1, kSeedsPerPart);
}
TEST(FocusOracle2, RandomStepsKeepNativeWindowsAndKeysWithTheirControls) {
    RunSeeds(26, kSeedsPerPart);
}
TEST(FocusOracle3, RandomStepsKeepNativeWindowsAndKeysWithTheirControls) {
    RunSeeds(51, kSeedsPerPart);
}
TEST(FocusOracle4, RandomStepsKeepNativeWindowsAndKeysWithTheirControls) {
    RunSeeds(76, kSeedsPerPart);
}
TEST(FocusOracle5, RandomStepsKeepNativeWindowsAndKeysWithTheirControls) {
    RunSeeds(101, kSeedsPerPart);
}
TEST(FocusOracle6, RandomStepsKeepNativeWindowsAndKeysWithTheirControls) {
    RunSeeds(126, kSeedsPerPart);
}
TEST(FocusOracle7, RandomStepsKeepNativeWindowsAndKeysWithTheirControls) {
    RunSeeds(151, kSeedsPerPart);
}
TEST(FocusOracle8, RandomStepsKeepNativeWindowsAndKeysWithTheirControls) {
    RunSeeds(176, kSeedsPerPart);
}

// A seed whose steps another program kept taking the activation from is
// not judged, so it does not pass.
TEST(FocusOracleExcuses, ASeedMostlyExcusedDoesNotPass) {
    ::SetEnvironmentVariableA(kThiefVariable, "1");
    const winharness::ChildResult child = RunSeedChild(1);
    ::SetEnvironmentVariableA(kThiefVariable, nullptr);
    EXPECT_FALSE(child.Passed());
    EXPECT_NE(std::string::npos, child.output.find(kTooManyExcused)) << child.output;
}

TEST(FocusOracleByHand, Seeds) {
    const char* count = std::getenv("FOCUS_ORACLE_SEEDS");
    if (count == nullptr)
        GTEST_SKIP() << "FOCUS_ORACLE_SEEDS=n [FOCUS_ORACLE_FROM=first] runs n seeds";
    const char* from = std::getenv("FOCUS_ORACLE_FROM");
    RunSeeds(from != nullptr ? static_cast<unsigned>(std::strtoul(from, nullptr, 10)) : 1000,
             static_cast<unsigned>(std::strtoul(count, nullptr, 10)));
}
