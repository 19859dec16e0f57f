// Where the focus goes when its control can hold it no more for a while, in
// real windows under Xvfb with keys typed through the system's input: a
// "busy" guard (disabled or hidden and back in one handler) keeps the focus
// on its control, so the next Space never clicks a neighbour; a focused
// control taken out of its container (deleted or kept) hands the focus on
// from its place; a request for the focus that no control can take leaves a
// focus owed still owed; and a focus handed on in a window behind another
// takes no keys and no activation from the window the user types in, and
// takes the keys when its window is activated.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UIDateTime.h"
#include "UIEdit.h"
#include "UIRichEdit.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace ProbeUI;
using namespace controltest;

namespace {

// A window of buttons in a column (30 px each), at x on the screen, that
// writes down every "click" by the clicked control's name.
struct Panel : public INotifyUI {
    explicit Panel(int x = 0) : host(300, 200) {
        ::SetWindowPos(host.Hwnd(), nullptr, x, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        root = new CVerticalLayoutUI;
        root->SetBkColor(0xFFFFFFFF);
        host.Manager().SetRootControl(root);
        host.Manager().AddNotifyListener(this);
    }
    ~Panel() { host.Manager().RemoveNotifyListener(this); }

    // A button in the box given, else in the column.
    CButtonUI* AddButton(const char* name, CContainerUI* into = nullptr) {
        CButtonUI* button = new CButtonUI;
        button->SetName(name);
        button->SetText(name);
        button->SetFixedHeight(30);
        (into != nullptr ? into : root)->Add(button);
        return button;
    }
    template <class TBox>
    TBox* AddBox(int height) {
        TBox* box = new TBox;
        box->SetFixedHeight(height);
        root->Add(box);
        return box;
    }
    CControlUI* Add(CControlUI* control, const char* name) {
        control->SetName(name);
        control->SetFixedHeight(30);
        root->Add(control);
        return control;
    }
    void Notify(TUINotify& msg) override {
        if (msg.type != "click" || msg.sender == nullptr)
            return;
        const std::string name = msg.sender->GetName().GetData();
        clicks += name + " ";
        auto handler = onClick.find(name);
        if (handler != onClick.end())
            handler->second();
    }
    void Settle() {
        host.Pump();
        host.Paint();
        RunLoop(60);
        host.Paint();
    }
    // The window in front and laid out (its first paint focuses the first
    // tab stop), and the focus put on the control by code.
    void FocusOn(CControlUI* control) {
        winharness::ActivateWindow(host.Hwnd());
        Settle();
        host.Manager().SetFocus(control);
        Settle();
    }
    std::string FocusName() {
        CControlUI* focus = host.Manager().GetFocus();
        return focus != nullptr ? focus->GetName().GetData() : "(none)";
    }
    // Space as the user presses it, with the window in front.
    void PressSpace() {
        ASSERT_TRUE(TypeOnKeyboard({VK_SPACE})) << "the key never came";
        Settle();
    }

    HostWindow host;
    CVerticalLayoutUI* root;
    std::string clicks;
    std::map<std::string, std::function<void()>> onClick;
};

// ------------------------------------------------------------ busy guard

struct GuardCase {
    const char* name;
    // What the handler does to the control (or a box around it) while it
    // works, undone before it returns.
    std::function<void(CControlUI* control, CContainerUI* box)> off;
    std::function<void(CControlUI* control, CContainerUI* box)> on;
};

const GuardCase kGuardCases[] = {
    {"DisabledAndEnabled", [](CControlUI* c, CContainerUI*) { c->SetEnabled(false); },
     [](CControlUI* c, CContainerUI*) { c->SetEnabled(true); }},
    {"HiddenAndShown", [](CControlUI* c, CContainerUI*) { c->SetVisible(false); },
     [](CControlUI* c, CContainerUI*) { c->SetVisible(true); }},
    {"BoxDisabledAndEnabled", [](CControlUI*, CContainerUI* box) { box->SetEnabled(false); },
     [](CControlUI*, CContainerUI* box) { box->SetEnabled(true); }},
    {"BoxHiddenAndShown", [](CControlUI*, CContainerUI* box) { box->SetVisible(false); },
     [](CControlUI*, CContainerUI* box) { box->SetVisible(true); }},
};

class FocusBusyGuard : public ::testing::TestWithParam<int> {};

TEST_P(FocusBusyGuard, SpaceActsOnTheGuardedControlOrNothing) {
    const GuardCase& guard = kGuardCases[GetParam()];
    Panel p;
    CHorizontalLayoutUI* box = p.AddBox<CHorizontalLayoutUI>(30);
    CButtonUI* save = p.AddButton("save", box);
    p.AddButton("delete");
    p.onClick["save"] = [&] {
        guard.off(save, box);
        ::Sleep(20);  // the work, which lets no message through
        guard.on(save, box);
    };
    p.FocusOn(save);
    ASSERT_EQ("save", p.FocusName());
    p.PressSpace();
    p.PressSpace();
    EXPECT_EQ("save save ", p.clicks);
    EXPECT_EQ("save", p.FocusName());
}

INSTANTIATE_TEST_SUITE_P(Table, FocusBusyGuard,
                         ::testing::Range(0, static_cast<int>(sizeof kGuardCases /
                                                              sizeof kGuardCases[0])),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kGuardCases[info.param].name);
                         });

// A control that is disabled and stays so until after the paint loses the
// focus to the next one, as before.
TEST(FocusHandOn, StaysAwayFromAControlStillDisabledWhenSettled) {
    Panel p;
    CButtonUI* save = p.AddButton("save");
    p.AddButton("delete");
    p.FocusOn(save);
    save->SetEnabled(false);
    p.Settle();
    save->SetEnabled(true);
    EXPECT_EQ("delete", p.FocusName());
}

// ------------------------------------------------------------ taken out

struct OutCase {
    const char* name;
    int focused;  // which of a, b, c holds the focus and is taken out
    bool kept;
    const char* next;
};

const OutCase kOutCases[] = {
    {"FirstDeleted", 0, false, "b"}, {"MiddleDeleted", 1, false, "c"},
    {"LastDeleted", 2, false, "a"},  {"FirstKept", 0, true, "b"},
    {"MiddleKept", 1, true, "c"},    {"LastKept", 2, true, "a"},
};

class FocusTakenOut : public ::testing::TestWithParam<int> {};

TEST_P(FocusTakenOut, HandsTheFocusOnFromItsPlace) {
    const OutCase& c = kOutCases[GetParam()];
    Panel p;
    // Boxes around the buttons: the place is the box's, which goes whole.
    CButtonUI* buttons[3];
    CVerticalLayoutUI* boxes[3];
    const char* names[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        boxes[i] = p.AddBox<CVerticalLayoutUI>(30);
        buttons[i] = p.AddButton(names[i], boxes[i]);
    }
    p.FocusOn(buttons[c.focused]);
    ASSERT_EQ(names[c.focused], p.FocusName());
    p.root->SetAutoDestroy(!c.kept);
    p.root->Remove(boxes[c.focused]);
    p.root->SetAutoDestroy(true);
    p.Settle();
    EXPECT_EQ(c.next, p.FocusName());
    p.PressSpace();
    EXPECT_EQ(std::string(c.next) + " ", p.clicks);
    if (c.kept)
        delete boxes[c.focused];
}

INSTANTIATE_TEST_SUITE_P(Table, FocusTakenOut,
                         ::testing::Range(0,
                                          static_cast<int>(sizeof kOutCases / sizeof kOutCases[0])),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kOutCases[info.param].name);
                         });

// All children go at once (RemoveAll): the focus goes on after the box
// they leave.
TEST(FocusHandOn, RemovedWithItsSiblingsHandsOnAfterTheirBox) {
    Panel p;
    CVerticalLayoutUI* box = p.AddBox<CVerticalLayoutUI>(60);
    p.AddButton("a", box);
    CButtonUI* b = p.AddButton("b", box);
    p.AddButton("after");
    p.FocusOn(b);
    box->RemoveAll();
    p.Settle();
    EXPECT_EQ("after", p.FocusName());
}

// ------------------------------------------------ a request that fails

struct RefusalCase {
    const char* name;
    // Makes the control unable to take the focus.
    std::function<void(Panel& p, CControlUI* x)> spoil;
};

const RefusalCase kRefusalCases[] = {
    {"Disabled", [](Panel&, CControlUI* x) { x->SetEnabled(false); }},
    {"Hidden", [](Panel&, CControlUI* x) { x->SetVisible(false); }},
    {"TakenOutAndKept",
     [](Panel& p, CControlUI* x) {
         p.root->SetAutoDestroy(false);
         p.root->Remove(x);
         p.root->SetAutoDestroy(true);
     }},
};

class FocusRefused : public ::testing::TestWithParam<int> {};

TEST_P(FocusRefused, LeavesAnOwedFocusOwed) {
    const RefusalCase& c = kRefusalCases[GetParam()];
    Panel p;
    CButtonUI* a = p.AddButton("a");
    p.AddButton("b");
    CButtonUI* x = p.AddButton("x");
    p.FocusOn(a);
    c.spoil(p, x);
    // In one handler: a goes, and code asks the focus for x.
    a->SetEnabled(false);
    x->SetFocus();
    p.Settle();
    EXPECT_EQ("b", p.FocusName());
    p.PressSpace();
    EXPECT_EQ("b ", p.clicks);
    if (x->GetParent() == nullptr || p.root->GetItemIndex(x) < 0)
        delete x;
}

INSTANTIATE_TEST_SUITE_P(Table, FocusRefused,
                         ::testing::Range(0, static_cast<int>(sizeof kRefusalCases /
                                                              sizeof kRefusalCases[0])),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kRefusalCases[info.param].name);
                         });

// ------------------------------------------- a window behind another

enum class Field { Edit, DateTime, RichEdit };

struct BackCase {
    const char* name;
    Field field;
    // The field held the focus and was hidden and shown by a busy handler
    // (the focus comes back to it); else "go" before it held the focus and
    // hid (the focus is handed on to the field).
    bool guarded;
};

// (A date picker is no tab stop: a hand-on never lands on it.)
const BackCase kBackCases[] = {
    {"HandedOnToAnEdit", Field::Edit, false},   {"HandedOnToARichEdit", Field::RichEdit, false},
    {"BackToAnEdit", Field::Edit, true},        {"BackToADatePicker", Field::DateTime, true},
    {"BackToARichEdit", Field::RichEdit, true},
};

// The window that holds the keyboard's caret now.
HWND CaretWindow() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetCurrentThreadId(), &info);
    return info.hwndCaret;
}

class FocusBackWindow : public ::testing::TestWithParam<int> {};

// The window behind: "go" holds its focus and goes (hidden by code, as a
// test's end hides a button), and the hand-on lands on the field after it;
// or the field holds the focus through a busy guard. The user types into
// an edit of the front window meanwhile.
TEST_P(FocusBackWindow, HandOnTakesNoKeysUntilItsWindowIsActivated) {
    const BackCase& c = kBackCases[GetParam()];
    Panel back(0);
    CButtonUI* go = back.AddButton("go");
    CControlUI* field = nullptr;
    const char* nativeClass = nullptr;
    switch (c.field) {
        case Field::Edit:
            field = new CEditUI;
            nativeClass = "EditWnd";
            break;
        case Field::DateTime:
            field = new CDateTimeUI;
            nativeClass = "DateTimeWnd";
            break;
        case Field::RichEdit:
            field = new CRichEditUI;
            break;
    }
    back.Add(field, "field");
    back.FocusOn(c.guarded ? field : static_cast<CControlUI*>(go));

    Panel front(320);
    CEditUI* typing = new CEditUI;
    front.Add(typing, "typing");
    front.FocusOn(typing);
    HWND typingWindow = ::FindWindowExA(front.host.Hwnd(), nullptr, "EditWnd", nullptr);
    ASSERT_NE(nullptr, typingWindow);
    ASSERT_EQ(typingWindow, ::GetFocus());
    ASSERT_TRUE(TypeOnKeyboard({'A'}));
    ASSERT_EQ("a", std::string(typing->GetText().GetData()));

    if (c.guarded) {
        field->SetVisible(false);
        field->SetVisible(true);
    } else {
        go->SetVisible(false);
    }
    back.Settle();
    front.Settle();
    EXPECT_EQ("field", back.FocusName());
    EXPECT_EQ(front.host.Hwnd(), ::GetActiveWindow()) << "the hand-on activated the back window";
    EXPECT_EQ(typingWindow, ::GetFocus()) << "the hand-on took the keys";
    EXPECT_EQ(typingWindow, CaretWindow()) << "the hand-on took the caret";
    ASSERT_TRUE(TypeOnKeyboard({'Q'}));
    EXPECT_EQ("aq", std::string(typing->GetText().GetData()));

    // Back to the window behind: its field takes the keys now.
    winharness::ActivateWindow(back.host.Hwnd());
    back.Settle();
    EXPECT_EQ("field", back.FocusName());
    if (nativeClass != nullptr) {
        HWND native = ::FindWindowExA(back.host.Hwnd(), nullptr, nativeClass, nullptr);
        ASSERT_NE(nullptr, native);
        EXPECT_EQ(native, ::GetFocus());
    }
    if (c.field != Field::DateTime) {
        ASSERT_TRUE(TypeOnKeyboard({'Z'}));
        EXPECT_NE(std::string::npos, std::string(field->GetText().GetData()).find('z'))
            << field->GetText().GetData();
    }
    EXPECT_EQ("aq", std::string(typing->GetText().GetData()));
}

INSTANTIATE_TEST_SUITE_P(Table, FocusBackWindow,
                         ::testing::Range(0, static_cast<int>(sizeof kBackCases /
                                                              sizeof kBackCases[0])),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kBackCases[info.param].name);
                         });

}  // namespace
