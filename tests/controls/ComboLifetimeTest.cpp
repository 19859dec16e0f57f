// A combo whose items (or the combo itself) go while its pop-up is open, as
// a user meets it: the mouse over an item, an item chosen by a key, an item
// removed under the mouse, the list refilled from the "itemselect" handler.
// Each case runs in a child process whose items are poisoned, not freed,
// when they are deleted: any manager that still points at one afterwards
// faults at once, and the child ends abnormally instead of passing.
#include "UICommon.h"

#include "UICombo.h"
#include "UIListElements.h"
#include "UIManager.h"

#include "../core/LayoutTestSupport.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace ProbeUI;
using layouttest::HostWindow;

namespace {

const char kScenarioVariable[] = "PROBEUI_COMBO_SCENARIO";

// Deleted items keep their memory, filled with 0xDD: a virtual call through
// a stale pointer reads a broken table and faults.
class PoisonedItem : public CListLabelElementUI {
public:
    explicit PoisonedItem(const std::string& text) { SetText(text.c_str()); }
    static void operator delete(void* p, size_t size) {
        volatile unsigned char* bytes = static_cast<unsigned char*>(p);
        for (size_t i = 0; i < size; ++i) bytes[i] = 0xDD;
    }
};

// Refills the combo from its own "itemselect", as an application that
// reloads its choices would.
class Refiller : public INotifyUI {
public:
    explicit Refiller(CComboUI* combo) : m_combo(combo) {}
    void Notify(TUINotify& msg) override {
        if (msg.sender != m_combo || strcmp(msg.type, "itemselect") != 0 || m_done)
            return;
        m_done = true;
        m_combo->RemoveAll();
        for (int i = 0; i < 3; ++i) m_combo->Add(new PoisonedItem("new" + std::to_string(i)));
    }

private:
    CComboUI* m_combo;
    bool m_done = false;
};

// A window with a combo of four poisoned items at (10, 10, 110, 34), opened
// by a click as a user opens it.
struct OpenCombo {
    OpenCombo() : host(300, 300), root(new CContainerUI), combo(new CComboUI) {
        combo->SetFloat(true);
        combo->SetFixedXY(SIZE{10, 10});
        combo->SetFixedWidth(100);
        combo->SetFixedHeight(24);
        for (int i = 0; i < 4; ++i) combo->Add(new PoisonedItem("item" + std::to_string(i)));
        root->Add(combo);
        host.Manager().SetRootControl(root);
        host.Paint();
        host.Click(20, 20);
        CComboWnd* window = combo->GetDropWindow();
        popup = window != nullptr ? window->GetHWND() : nullptr;
        if (popup != nullptr)
            ::UpdateWindow(popup);
    }
    // The middle of item i in the pop-up's client coordinates.
    LPARAM At(int i) {
        const RECT rc = combo->GetItemAt(i)->GetPos();
        return MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    void Move(LPARAM at) {
        if (::IsWindow(popup))
            ::SendMessageA(popup, WM_MOUSEMOVE, 0, at);
    }
    void DeleteCombo() {
        ASSERT_TRUE(root->Remove(combo));
        combo = nullptr;
        host.Pump();  // the delayed clean-up deletes it
    }
    // Whatever is left of the pop-up closes, and its messages are handled.
    void Finish() {
        if (::IsWindow(popup))
            ::PostMessageA(popup, WM_CLOSE, 0, 0);
        EXPECT_TRUE(winharness::PumpUntil([this] { return !::IsWindow(popup); }, 3000));
        winharness::PumpMessages(100);
        host.Paint();
    }

    HostWindow host;
    CContainerUI* root;
    CComboUI* combo;
    HWND popup = nullptr;
};

void RunScenario(const std::string& name) {
    OpenCombo f;
    ASSERT_TRUE(::IsWindow(f.popup));
    if (name == "delete-hovered") {
        f.Move(f.At(1));
        f.DeleteCombo();
        // The pop-up closed before the combo went.
        EXPECT_FALSE(::IsWindow(f.popup));
        f.Move(MAKELPARAM(5, 5));
    } else if (name == "delete-after-key") {
        f.Move(f.At(0));
        ::SendMessageA(f.popup, WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(0, f.combo->GetCurSel());  // the first item, from none
        f.DeleteCombo();
    } else if (name == "remove-hovered-then-move") {
        f.Move(f.At(1));
        const LPARAM below = f.At(2);
        ASSERT_TRUE(f.combo->RemoveAt(1));
        f.host.Pump();  // the removed item is deleted
        f.Move(below);
        f.Move(MAKELPARAM(5, 2));
        EXPECT_EQ(3, f.combo->GetCount());
    } else if (name == "refill-from-itemselect") {
        Refiller refiller(f.combo);
        f.host.Manager().AddNotifyListener(&refiller);
        const LPARAM at = f.At(2);
        f.Move(at);
        ::SendMessageA(f.popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageA(f.popup, WM_LBUTTONUP, 0, at);
        f.host.Pump();  // the old items are deleted
        f.Move(MAKELPARAM(5, 2));
        f.host.Manager().RemoveNotifyListener(&refiller);
        EXPECT_EQ(3, f.combo->GetCount());
        EXPECT_STREQ("new0", f.combo->GetItemAt(0)->GetText());
    } else {
        FAIL() << "unknown scenario " << name;
    }
    f.Finish();
}

// The child's part; run only by ComboGone below.
TEST(ComboGoneChild, Scenario) {
    const char* scenario = getenv(kScenarioVariable);
    if (scenario == nullptr)
        GTEST_SKIP() << "run by ComboGone in a process of its own";
    RunScenario(scenario);
}

TEST(ComboGone, ItemsLeavingAnOpenPopUpAreForgottenEverywhere) {
    for (const char* scenario : {"delete-hovered", "delete-after-key", "remove-hovered-then-move",
                                 "refill-from-itemselect"}) {
        SCOPED_TRACE(scenario);
        const winharness::ChildResult child =
            winharness::RunSelf("ComboGoneChild.Scenario", kScenarioVariable, scenario, 60000);
        EXPECT_TRUE(child.Passed()) << "exit code " << child.exitCode << "\n" << child.output;
    }
}

}  // namespace
