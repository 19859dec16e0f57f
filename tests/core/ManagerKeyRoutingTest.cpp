// Which manager a key typed into a native window is offered to, when the
// framework's own loop takes it from the queue: the manager of the nearest
// window up the window's chain of parents, never the manager of the window
// that owns a pop-up (a dialog's keys stay in the dialog). The keys are
// queued for the window that has the keyboard focus, as the system queues
// typed keys; the modifiers they need are set in the thread's key state.
#include "UICommon.h"

#include "UIManager.h"

#include "HostWindow.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProbeUI;
using hostwin::CHostWindow;

namespace {

// One queued message, as offered to a manager.
struct Offer {
    std::string manager;
    UINT message;
    WPARAM wParam;
};

// Notes every key message a manager is offered; takes Ctrl+S, the window's
// accelerator, as the accelerator table of a real window would.
class COfferRecorder : public ITranslateAccelerator {
public:
    COfferRecorder(const char* name, std::vector<Offer>* offers) : name_(name), offers_(offers) {}
    LRESULT TranslateAccelerator(MSG* msg) override {
        if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
            return 1;
        offers_->push_back({name_, msg->message, msg->wParam});
        const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
        return msg->message == WM_KEYDOWN && msg->wParam == 'S' && ctrl ? 0 : 1;
    }

private:
    std::string name_;
    std::vector<Offer>* offers_;
};

// A host window whose manager notes what it is offered.
struct CRecordedWindow {
    CRecordedWindow(const char* name, std::vector<Offer>* offers, HWND owner = NULL)
        : host(320, 120, nullptr, owner), recorder(name, offers) {
        host.Manager().AddTranslateAccelerator(&recorder);
    }
    ~CRecordedWindow() { host.Manager().RemoveTranslateAccelerator(&recorder); }
    CHostWindow host;
    COfferRecorder recorder;
};

struct Key {
    const char* name;
    BYTE modifier;  // held while the key is handled; 0: none
    struct Message {
        UINT message;
        WPARAM wParam;
        DWORD lParam;  // repeat count, scan code and flags
    } messages[3];
};

// As the system queues them: down, character (where the key makes one), up.
// Alt+K comes as system keys, with the Alt bit (29) in lParam.
const Key kKeys[] = {
    {"Tab", 0, {{WM_KEYDOWN, VK_TAB, 1}, {WM_KEYUP, VK_TAB, 0xC0000001}}},
    {"Shift+Tab", VK_SHIFT, {{WM_KEYDOWN, VK_TAB, 1}, {WM_KEYUP, VK_TAB, 0xC0000001}}},
    {"Return",
     0,
     {{WM_KEYDOWN, VK_RETURN, 1}, {WM_CHAR, '\r', 1}, {WM_KEYUP, VK_RETURN, 0xC0000001}}},
    {"Escape",
     0,
     {{WM_KEYDOWN, VK_ESCAPE, 1}, {WM_CHAR, 27, 1}, {WM_KEYUP, VK_ESCAPE, 0xC0000001}}},
    {"Ctrl+S", VK_CONTROL, {{WM_KEYDOWN, 'S', 1}, {WM_KEYUP, 'S', 0xC0000001}}},
    {"Alt+K",
     VK_MENU,
     {{WM_SYSKEYDOWN, 'K', 0x20000001},
      {WM_SYSCHAR, 'k', 0x20000001},
      {WM_SYSKEYUP, 'K', 0xE0000001}}},
};

void HoldModifier(BYTE vk, bool down) {
    if (vk == 0)
        return;
    BYTE state[256];
    ::GetKeyboardState(state);
    state[vk] = down ? 0x80 : 0;
    ::SetKeyboardState(state);
}

// Types the key into the focused window and lets the framework's message
// loop handle what it queued.
void TypeIntoFocus(const Key& key) {
    HWND focus = ::GetFocus();
    HoldModifier(key.modifier, true);
    for (const Key::Message& m : key.messages)
        if (m.message != 0)
            ::PostMessageA(focus, m.message, m.wParam, static_cast<LPARAM>(m.lParam));
    ::PostQuitMessage(0);
    CManagerUI::MessageLoop();
    HoldModifier(key.modifier, false);
}

// Gives the window the keyboard focus as a click would: its top-level
// window becomes the active one first.
void Focus(HWND window) {
    winharness::ActivateWindow(::GetAncestor(window, GA_ROOT));
    ::SetFocus(window);
    winharness::PumpMessages();
}

HWND MakeChild(const char* windowClass, HWND parent, int x) {
    return ::CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE, x, 10, 80, 24, parent, NULL,
                             NULL, NULL);
}

// Every key typed into the window is offered to the expected manager: its
// down, at least, and nothing to any other manager.
void ExpectKeysGoTo(HWND window, const char* where, const std::string& expected,
                    std::vector<Offer>& offers) {
    Focus(window);
    ASSERT_EQ(window, ::GetFocus()) << where;
    for (const Key& key : kKeys) {
        offers.clear();
        TypeIntoFocus(key);
        std::vector<std::string> others;
        bool downOffered = false;
        for (const Offer& offer : offers) {
            if (offer.manager != expected)
                others.push_back(offer.manager);
            else if (offer.message == key.messages[0].message &&
                     offer.wParam == key.messages[0].wParam)
                downOffered = true;
        }
        EXPECT_TRUE(downOffered) << key.name << " typed into " << where << " never reached the "
                                 << expected << "'s manager";
        EXPECT_TRUE(others.empty()) << key.name << " typed into " << where << " was offered to the "
                                    << (others.empty() ? "" : others.front()) << "'s manager";
    }
}

}  // namespace

TEST(ManagerKeyRouting, KeysTypedIntoAnOwnedPopupsEditsReachOnlyThePopupsManager) {
    std::vector<Offer> offers;
    CRecordedWindow owner("owner", &offers);
    CRecordedWindow popup("pop-up", &offers, owner.host.Hwnd());
    ASSERT_EQ(owner.host.Hwnd(), ::GetWindow(popup.host.Hwnd(), GW_OWNER));
    // One edit right in the pop-up, one inside a child panel of it.
    HWND first = MakeChild("EDIT", popup.host.Hwnd(), 10);
    HWND panel = MakeChild("STATIC", popup.host.Hwnd(), 100);
    ::SetWindowPos(panel, NULL, 100, 10, 200, 60, SWP_NOZORDER);
    HWND second = MakeChild("EDIT", panel, 10);

    ExpectKeysGoTo(first, "the pop-up's first edit", "pop-up", offers);
    ExpectKeysGoTo(second, "the pop-up's second edit, inside a panel", "pop-up", offers);
    // A host window's own keys stay with its own manager.
    ExpectKeysGoTo(popup.host.Hwnd(), "the pop-up itself", "pop-up", offers);
    ExpectKeysGoTo(owner.host.Hwnd(), "the owner itself", "owner", offers);
}

TEST(ManagerKeyRouting, TwoUnownedWindowsEachGetTheKeysOfTheirOwnEdits) {
    std::vector<Offer> offers;
    CRecordedWindow left("left window", &offers);
    CRecordedWindow right("right window", &offers);
    ::SetWindowPos(right.host.Hwnd(), NULL, 400, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    ExpectKeysGoTo(MakeChild("EDIT", left.host.Hwnd(), 10), "the left window's edit", "left window",
                   offers);
    ExpectKeysGoTo(MakeChild("EDIT", right.host.Hwnd(), 10), "the right window's edit",
                   "right window", offers);
}
