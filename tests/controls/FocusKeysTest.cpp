// The control that holds a window's focus takes the keys, wherever it was
// scrolled, clicked or moved to, and a control kept past its window's end
// is safe to delete or to show elsewhere: a table of the ways each of these
// once went wrong, in real windows under Xvfb.
//
// The frame is a 300 x 240 window: a 40 px header, a box with a vertical
// bar holding 20 px of filler, the 30 px control and 600 px more filler,
// and a 50 px dock below. Keys are posted where the system sends them (to
// the window that has the keyboard focus; none: the key is lost) and go
// through the program's own loop. What is read back is the control's text,
// the keyboard focus and where the native windows stand. The cases that
// read freed memory run each in a process of its own, so a crash marks one.
#include "UICommon.h"

#include <commctrl.h>
#include <ole2.h>

#include "UIBoxLayout.h"
#include "UIDateTime.h"
#include "UIEdit.h"
#include "UIRichEdit.h"
#include "UIWebBrowser.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"
#include "WindowReadback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace ProbeUI;
using namespace controltest;

namespace {

const char* const kScenarioVariable = "FOCUS_KEYS_SCENARIO";
const char* const kBoxCaption = "bandwidth";

// Each letter goes where the keyboard focus is when it is typed.
void Type(const char* letters) {
    for (const char* p = letters; *p != '\0'; ++p) {
        HWND focus = ::GetFocus();
        if (focus != nullptr)
            ::PostMessageA(focus, WM_CHAR, static_cast<unsigned char>(*p), 1);
        RunLoop(30);
    }
}

std::string TextOf(CControlUI* control) {
    return control->GetText().GetData();
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

enum class Kind { Edit, DateTime, RichEdit, Browser };

CControlUI* Make(Kind kind) {
    switch (kind) {
        case Kind::Edit:
            return new CEditUI;
        case Kind::DateTime:
            return new CDateTimeUI;
        case Kind::RichEdit: {
            CRichEditUI* rich = new CRichEditUI;
            rich->SetText("abc");
            return rich;
        }
        case Kind::Browser:
            return new CWebBrowserUI;
    }
    return nullptr;
}

// A window of the frame above holding one control; `above` is the filler
// over the control in the box.
struct Frame {
    explicit Frame(CControlUI* c, int above = 20, bool focusAtStart = false) : control(c) {
        root = new CVerticalLayoutUI;
        header = new CControlUI;
        header->SetFixedHeight(40);
        header->SetBkColor(0xFFFF0000);
        body = new CVerticalLayoutUI;
        body->SetBkColor(0xFFFFFFFF);
        body->EnableScrollBar(true, false);
        CControlUI* top = new CControlUI;
        top->SetFixedHeight(above);
        control->SetFixedHeight(30);
        CControlUI* filler = new CControlUI;
        filler->SetFixedHeight(600);
        filler->SetBkColor(0xFF00C000);
        body->Add(top);
        body->Add(control);
        body->Add(filler);
        dock = new CVerticalLayoutUI;
        dock->SetFixedHeight(50);
        dock->SetBkColor(0xFF0000C0);
        root->Add(header);
        root->Add(body);
        root->Add(dock);
        host.Manager().SetRootControl(root);
        winharness::ActivateWindow(host.Hwnd());
        Settle();
        // The first paint focused the first tab stop; most cases start
        // with nothing focused and open the control by a click.
        if (!focusAtStart) {
            host.Manager().SetFocus(nullptr);
            Settle();
        }
    }

    void Settle() {
        host.Pump();
        host.Paint();
        RunLoop(60);
        host.Paint();
    }
    // A click as the user makes it: the pointer arrives and clicks.
    void ClickAt(int x, int y) {
        winharness::SendClick(host.Hwnd(), x, y, true);
        Settle();
    }
    void ClickControl() {
        const RECT& rc = control->GetPos();
        ClickAt((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    // Taken out of the box and kept.
    void TakeOut() {
        body->SetAutoDestroy(false);
        body->Remove(control);
        body->SetAutoDestroy(true);
    }
    HWND Native(const char* className) const {
        return ::FindWindowExA(host.Hwnd(), nullptr, className, nullptr);
    }

    HostWindow host{300, 240};
    CControlUI* control;
    CVerticalLayoutUI* root;
    CControlUI* header;
    CVerticalLayoutUI* body;
    CVerticalLayoutUI* dock;
};

// A second window, with a box to move controls into.
struct Other {
    Other() {
        root = new CVerticalLayoutUI;
        root->SetBkColor(0xFFFFFFFF);
        CControlUI* top = new CControlUI;
        top->SetFixedHeight(30);
        root->Add(top);
        host.Manager().SetRootControl(root);
        host.Paint();
    }
    // The control is put in, the window activated as the user comes to
    // it, and the control focused there.
    void TakeIn(CControlUI* control) {
        control->SetFixedHeight(30);
        root->Add(control);
        winharness::ActivateWindow(host.Hwnd());
        host.Manager().SetFocus(control);
        Settle();
    }
    void Settle() {
        host.Pump();
        host.Paint();
        RunLoop(60);
        host.Paint();
    }

    HostWindow host{260, 160};
    CVerticalLayoutUI* root;
};

// Nothing of the window shows outside the control (in host client
// coordinates), and something shows.
void ExpectShowsOver(HWND native, HWND host, CControlUI* control) {
    RECT seen = winread::SeenOnScreen(native);
    ::MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT*>(&seen), 2);
    ASSERT_FALSE(::IsRectEmpty(&seen)) << "nothing of the native window shows";
    RECT meet;
    ::IntersectRect(&meet, &seen, &control->GetPos());
    EXPECT_TRUE(::EqualRect(&meet, &seen)) << "the native window shows outside its control";
}

// Answers the message box that the window opens, from a thread timer that
// the box's own loop runs.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = winharness::FindProcessWindow("#32770", kBoxCaption);
    if (box != nullptr)
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
}

// ------------------------------------------------------------ keys lost

struct KeysCase {
    const char* name;
    std::function<void()> run;
};

void OpenAndType(Frame& f, const char* letters) {
    f.ClickControl();
    ASSERT_NE(nullptr, f.Native("EditWnd")) << "the click opened nothing";
    Type(letters);
    ASSERT_EQ(letters, TextOf(f.control));
}

// A native child window of the host that the framework knows nothing of
// (an application's own control laid over the dock), which the user may
// click into and type in.
struct PlainChild {
    explicit PlainChild(HWND host) {
        hwnd = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 200, 150, 24,
                                 host, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    }
    ~PlainChild() { ::DestroyWindow(hwnd); }
    std::string Text() const {
        char text[64] = "";
        ::GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
    HWND hwnd;
};

// The host repaints, as it does for a progress bar, a tooltip or an
// animation, while the user types elsewhere.
void Repaint(Frame& f) {
    ::InvalidateRect(f.host.Hwnd(), nullptr, FALSE);
    f.Settle();
}

// The user clicks into a plain child window of the host and types "q";
// meanwhile happens; "r" typed next lands after it, the keys still there.
void TypeIntoPlainWhile(Frame& f, const std::function<void()>& meanwhile) {
    PlainChild plain(f.host.Hwnd());
    winharness::SendClick(plain.hwnd, 5, 5, true);
    RunLoop(30);
    ASSERT_EQ(plain.hwnd, ::GetFocus()) << "the click gave the other window no keys";
    Type("q");
    meanwhile();
    Type("r");
    EXPECT_EQ("qr", plain.Text());
    EXPECT_EQ(plain.hwnd, ::GetFocus());
}

// Counts the focus notifications the window's controls send.
struct FocusNotes : public INotifyUI {
    explicit FocusNotes(CManagerUI& m) : manager(m) { manager.AddNotifyListener(this); }
    ~FocusNotes() { manager.RemoveNotifyListener(this); }
    void Notify(TUINotify& msg) override {
        if (msg.type == "setfocus" || msg.type == "killfocus")
            seen += std::string(msg.type.GetData()) + " ";
    }
    CManagerUI& manager;
    std::string seen;
};

// The host resized as the user drags its frame, with a letter typed
// before the paint that follows and one after it.
void ResizeWhileTyping(Frame& f, int height) {
    FocusNotes notes(f.host.Manager());
    ::SetWindowPos(f.host.Hwnd(), nullptr, 0, 0, 300, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Type("b");
    f.Settle();
    ::SetWindowPos(f.host.Hwnd(), nullptr, 0, 0, 300, 240,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    f.Settle();
    Type("c");
    EXPECT_EQ("abc", TextOf(f.control));
    EXPECT_EQ("", notes.seen) << "the resize moved the focus";
}

// The control is scrolled out of view, and a key typed into it brings it
// back: it shows whole, and its native window (if any) over it.
void ExpectTypingShows(Frame& f, std::function<void()> typeOne, const char* nativeClass) {
    f.body->SetScrollPos(SIZE{0, 200});
    f.Settle();
    const RECT out = f.host.Manager().GetShownPart(f.control);
    ASSERT_TRUE(::IsRectEmpty(&out)) << "the control still shows";
    typeOne();
    f.Settle();
    const RECT shown = f.host.Manager().GetShownPart(f.control);
    EXPECT_TRUE(::EqualRect(&shown, &f.control->GetPos()))
        << "the box stays scrolled to " << f.body->GetScrollPos().cy;
    if (nativeClass != nullptr)
        ExpectShowsOver(f.Native(nativeClass), f.host.Hwnd(), f.control);
}

const KeysCase kKeysCases[] = {
    {"ScrolledOutAndBack",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "x");
         f.body->SetScrollPos(SIZE{0, 60});
         f.Settle();
         EXPECT_EQ(f.control, f.host.Manager().GetFocus());
         RECT seen = winread::SeenOnScreen(f.Native("EditWnd"));
         EXPECT_TRUE(::IsRectEmpty(&seen)) << "the window shows while its edit is scrolled out";
         Type("y");
         f.body->SetScrollPos(SIZE{0, 0});
         f.Settle();
         Type("z");
         EXPECT_EQ("xyz", TextOf(f.control));
         ExpectShowsOver(f.Native("EditWnd"), f.host.Hwnd(), f.control);
     }},
    {"SliverClicked",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "x");
         // 5 px of the edit show, none of its one-line window.
         f.body->SetScrollPos(SIZE{0, 45});
         f.Settle();
         const RECT& rc = f.control->GetPos();
         ASSERT_EQ(45, rc.bottom) << "the edit is not where the case wants it";
         f.ClickAt(rc.left + 20, 42);
         Type("z");
         EXPECT_TRUE(Contains(TextOf(f.control), "z")) << TextOf(f.control);
     }},
    {"FewPixelsWhenTheWindowComesUp",
     [] {
         // 4 px of the edit show at the box's bottom; the first paint
         // focuses it.
         Frame f(new CEditUI, 146, true);
         ASSERT_EQ(f.control, f.host.Manager().GetFocus());
         Type("q");
         EXPECT_EQ("q", TextOf(f.control));
     }},
    {"OpenEditMovedToTheDockAndFocused",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "x");
         // All in one handler: no message between.
         f.TakeOut();
         f.dock->Add(f.control);
         f.control->SetFocus();
         f.Settle();
         HWND native = f.Native("EditWnd");
         ASSERT_NE(nullptr, native) << "no native window opened in the new place";
         ExpectShowsOver(native, f.host.Hwnd(), f.control);
         // The new window takes the caret where the old one left it.
         Type("q");
         EXPECT_EQ("xq", TextOf(f.control));
     }},
    {"IdleEditMovedToTheDockAndFocused",
     [] {
         Frame f(new CEditUI);
         f.TakeOut();
         f.dock->Add(f.control);
         f.control->SetFocus();
         f.Settle();
         HWND native = f.Native("EditWnd");
         ASSERT_NE(nullptr, native) << "no native window opened in the new place";
         ExpectShowsOver(native, f.host.Hwnd(), f.control);
         Type("q");
         EXPECT_EQ("q", TextOf(f.control));
     }},
    {"OpenDateTimeMovedToTheDockAndFocused",
     [] {
         Frame f(new CDateTimeUI);
         f.ClickControl();
         ASSERT_NE(nullptr, f.Native("DateTimeWnd"));
         f.TakeOut();
         f.dock->Add(f.control);
         f.control->SetFocus();
         f.Settle();
         HWND native = f.Native("DateTimeWnd");
         ASSERT_NE(nullptr, native) << "no picker opened in the new place";
         ExpectShowsOver(native, f.host.Hwnd(), f.control);
         EXPECT_EQ(native, ::GetFocus());
     }},
    {"MarginClicked",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "x");
         HWND native = f.Native("EditWnd");
         RECT line;
         ::GetWindowRect(native, &line);
         ::MapWindowPoints(HWND_DESKTOP, f.host.Hwnd(), reinterpret_cast<POINT*>(&line), 2);
         const RECT& rc = f.control->GetPos();
         ASSERT_LT(rc.top + 1, line.top) << "the edit has no margin above its window";
         f.ClickAt(rc.left + 20, rc.top + 1);
         EXPECT_TRUE(::IsWindow(native) && ::IsWindowVisible(native)) << "the window closed";
         Type("z");
         EXPECT_TRUE(Contains(TextOf(f.control), "z")) << TextOf(f.control);
     }},
    {"MessageBoxOpenedAndClosed",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "x");
         const UINT_PTR timer = ::SetTimer(nullptr, 0, 300, &AnswerBox);
         ::MessageBoxA(f.host.Hwnd(), "The bandwidth is out of range.", kBoxCaption, MB_OK);
         ::KillTimer(nullptr, timer);
         f.Settle();
         Type("z");
         EXPECT_EQ("xz", TextOf(f.control));
     }},
    {"EditMovedToAnotherWindow",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "x");
         Other other;
         // Taken out and put in at once, as a handler moves it.
         f.TakeOut();
         other.TakeIn(f.control);
         HWND native = ::FindWindowExA(other.host.Hwnd(), nullptr, "EditWnd", nullptr);
         ASSERT_NE(nullptr, native) << "no native window opened in the other window";
         ExpectShowsOver(native, other.host.Hwnd(), f.control);
         Type("y");
         EXPECT_EQ("xy", TextOf(f.control));
         EXPECT_EQ(nullptr, f.Native("EditWnd")) << "a window stays in the first window";
         other.root->Remove(f.control);
         other.Settle();
     }},
    {"RichEditMovedToAnotherWindow",
     [] {
         Frame f(Make(Kind::RichEdit));
         f.ClickControl();
         f.TakeOut();
         f.Settle();
         Other other;
         other.TakeIn(f.control);
         Type("z");
         EXPECT_TRUE(Contains(TextOf(f.control), "z")) << TextOf(f.control);
         // Keys typed into the first window reach nothing of it any more.
         winharness::ActivateWindow(f.host.Hwnd());
         ::PostMessageA(f.host.Hwnd(), WM_CHAR, 'w', 1);
         RunLoop(50);
         EXPECT_FALSE(Contains(TextOf(f.control), "w")) << TextOf(f.control);
         other.root->Remove(f.control);
         other.Settle();
     }},
    {"BrowserMovedToAnotherWindow",
     [] {
         ::CoInitialize(nullptr);
         {
             Frame f(Make(Kind::Browser));
             CWebBrowserUI* browser = static_cast<CWebBrowserUI*>(f.control);
             ASSERT_NE(nullptr, browser->GetHostWindow()) << "the browser was not hosted";
             f.TakeOut();
             f.Settle();
             Other other;
             other.TakeIn(f.control);
             HWND window = browser->GetHostWindow();
             ASSERT_NE(nullptr, window);
             EXPECT_EQ(other.host.Hwnd(), ::GetParent(window))
                 << "the host window stays a child of the first window";
             ExpectShowsOver(window, other.host.Hwnd(), f.control);
             other.root->Remove(f.control);
             other.Settle();
         }
         ::CoUninitialize();
     }},
    {"EditHiddenShownAndFocusedByCode",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "x");
         f.control->SetVisible(false);
         f.Settle();
         f.control->SetVisible(true);
         f.host.Manager().SetFocus(f.control);
         f.Settle();
         Type("q");
         EXPECT_EQ("xq", TextOf(f.control));
     }},
    {"KeysStayInAnotherChildWindowTheUserClicked",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "a");
         TypeIntoPlainWhile(f, [&f] { Repaint(f); });
         EXPECT_EQ("a", TextOf(f.control));
     }},
    {"KeysStayInAnotherChildWindowWhenTheFocusedEditHides",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "a");
         // A handler hides the edit (or disables it, or takes it out): the
         // focus goes, and the keys stay where the user put them.
         TypeIntoPlainWhile(f, [&f] {
             f.control->SetVisible(false);
             f.Settle();
         });
     }},
    {"KeysStayInAnotherChildWindowOverAPicker",
     [] {
         Frame f(new CDateTimeUI);
         f.ClickControl();
         ASSERT_NE(nullptr, f.Native("DateTimeWnd"));
         TypeIntoPlainWhile(f, [&f] { Repaint(f); });
     }},
    {"KeysStayInTheBrowserPageTheUserClicked",
     [] {
         ::CoInitialize(nullptr);
         {
             Frame f(new CEditUI);
             CWebBrowserUI* browser = new CWebBrowserUI;
             f.dock->Add(browser);
             f.Settle();
             HWND page = browser->GetHostWindow();
             ASSERT_NE(nullptr, page) << "the browser was not hosted";
             OpenAndType(f, "a");
             // The click on the page gives it the keys, as its document does.
             winharness::SendClick(page, 20, 20, true);
             ::SetFocus(page);
             RunLoop(30);
             Repaint(f);
             EXPECT_EQ(page, ::GetFocus()) << "the keys left the page";
             Type("r");
             EXPECT_EQ("a", TextOf(f.control));
         }
         ::CoUninitialize();
     }},
    {"ResizeWhileTypingTheEditShows",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "a");
         ResizeWhileTyping(f, 200);
     }},
    {"ResizeWhileTypingTheEditIsCutOff",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "a");
         // Header and dock take all of it: the box shows nothing.
         ResizeWhileTyping(f, 90);
     }},
    {"ResizeWithThePickerOpen",
     [] {
         Frame f(new CDateTimeUI);
         f.ClickControl();
         HWND picker = f.Native("DateTimeWnd");
         ASSERT_NE(nullptr, picker);
         FocusNotes notes(f.host.Manager());
         ::SetWindowPos(f.host.Hwnd(), nullptr, 0, 0, 300, 200,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         f.Settle();
         EXPECT_EQ(picker, ::GetFocus()) << "the picker closed or lost the keys";
         EXPECT_EQ("", notes.seen) << "the resize moved the focus";
         ExpectShowsOver(picker, f.host.Hwnd(), f.control);
     }},
    {"TypingShowsTheEdit",
     [] {
         Frame f(new CEditUI);
         OpenAndType(f, "x");
         ExpectTypingShows(
             f, [] { Type("y"); }, "EditWnd");
         EXPECT_EQ("xy", TextOf(f.control));
     }},
    {"TypingShowsThePicker",
     [] {
         Frame f(new CDateTimeUI);
         f.ClickControl();
         ASSERT_NE(nullptr, f.Native("DateTimeWnd"));
         ExpectTypingShows(
             f, [] { Type("5"); }, "DateTimeWnd");
     }},
    {"TypingShowsTheRichEdit",
     [] {
         Frame f(Make(Kind::RichEdit));
         f.ClickControl();
         ExpectTypingShows(
             f, [] { Type("z"); }, nullptr);
         EXPECT_TRUE(Contains(TextOf(f.control), "z")) << TextOf(f.control);
     }},
};

class FocusKeys : public ::testing::TestWithParam<int> {};

TEST_P(FocusKeys, ReachTheFocusedControl) {
    kKeysCases[GetParam()].run();
}

INSTANTIATE_TEST_SUITE_P(Table, FocusKeys,
                         ::testing::Range(0, static_cast<int>(sizeof kKeysCases /
                                                              sizeof kKeysCases[0])),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kKeysCases[info.param].name);
                         });

// ------------------------------------------------------ the user's scroll

// The key downs that reach the window's manager, queued, before any
// control acts on them.
struct KeyDowns : public IMessageFilterUI {
    explicit KeyDowns(CManagerUI& m) : manager(m) { manager.AddPreFilter(this); }
    ~KeyDowns() { manager.RemovePreFilter(this); }
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM, bool&) override {
        if (message == WM_KEYDOWN)
            seen.push_back(static_cast<WORD>(wParam));
        return 0;
    }
    CManagerUI& manager;
    std::vector<WORD> seen;
};

// The field lies 600 px down its box, and the user scrolled the box to its
// top to read: a key that types into the field brings it back into view,
// whole; every other key leaves the box where the user put it. Each key is
// typed on the keyboard (the system's input) into the edit's own window and
// into the windowless rich edit, which also types Return, as a line break.
TEST(TypingScroll, OnlyKeysThatTypeBringTheFieldBack) {
    struct Case {
        const char* name;
        std::vector<WORD> chord;
        bool showsEdit;
        bool showsRich;
    };
    const Case cases[] = {
        {"a", {'A'}, true, true},
        {"Space", {VK_SPACE}, true, true},
        {"Backspace", {VK_BACK}, true, true},
        {"Delete", {VK_DELETE}, true, true},
        {"Ctrl+V", {VK_CONTROL, 'V'}, true, true},
        {"Shift+Insert", {VK_SHIFT, VK_INSERT}, true, true},
        {"Ctrl+X", {VK_CONTROL, 'X'}, true, true},
        {"Shift+Delete", {VK_SHIFT, VK_DELETE}, true, true},
        {"Ctrl+Z", {VK_CONTROL, 'Z'}, true, true},
        {"Return", {VK_RETURN}, false, true},
        {"Ctrl+C", {VK_CONTROL, 'C'}, false, false},
        {"Ctrl+Insert", {VK_CONTROL, VK_INSERT}, false, false},
        {"Ctrl+A", {VK_CONTROL, 'A'}, false, false},
        {"F5", {VK_F5}, false, false},
        {"Escape", {VK_ESCAPE}, false, false},
        {"Left", {VK_LEFT}, false, false},
        {"End", {VK_END}, false, false},
        {"Down", {VK_DOWN}, false, false},
        {"Page Down", {VK_NEXT}, false, false},
        {"Shift", {VK_SHIFT}, false, false},
        {"Ctrl", {VK_CONTROL}, false, false},
    };
    for (Kind kind : {Kind::Edit, Kind::RichEdit}) {
        const bool rich = kind == Kind::RichEdit;
        Frame f(Make(kind), 600);
        f.body->SetScrollPos(SIZE{0, 600});
        f.Settle();
        f.ClickControl();
        ASSERT_EQ(f.control, f.host.Manager().GetFocus());
        for (const Case& c : cases) {
            const std::string what =
                std::string(c.name) + (rich ? " in the rich edit" : " in the edit");
            f.body->SetScrollPos(SIZE{0, 0});
            f.Settle();
            ASSERT_EQ(0, f.body->GetScrollPos().cy) << what;
            const RECT out = f.host.Manager().GetShownPart(f.control);
            ASSERT_TRUE(::IsRectEmpty(&out)) << what << ": the field shows before the key";
            ASSERT_EQ(f.control, f.host.Manager().GetFocus()) << what;
            KeyDowns keys(f.host.Manager());
            ASSERT_TRUE(TypeOnKeyboard(c.chord)) << what << ": the keys never came";
            f.Settle();
            ASSERT_TRUE(!keys.seen.empty() && keys.seen.back() == c.chord.back())
                << what << ": the key never reached the window";
            const RECT shown = f.host.Manager().GetShownPart(f.control);
            if (rich ? c.showsRich : c.showsEdit) {
                EXPECT_TRUE(::EqualRect(&shown, &f.control->GetPos()))
                    << what << ": the box stays at " << f.body->GetScrollPos().cy;
            } else {
                EXPECT_EQ(0, f.body->GetScrollPos().cy) << what << " moved the user's view";
            }
        }
    }
}

// A key that changes a date picker's date changes what the field holds, so
// it brings the field back as typing does, whichever key the picker takes
// for it: the arrows, Home and End (a field to its first or last value),
// the keypad's + and -. A digit types. A key that only moves in the picker
// or that it does not take (Right, Page Up, F5), or that changes nothing
// (an arrow while no field is chosen, as Wine's picker opens; End once more
// on a field at its last value), leaves the view alone. The date is read
// back each time: the table says what the picker did with the key.
TEST(TypingScroll, KeysThatChangeTheDateBringThePickerBack) {
    const struct {
        const char* name;
        WORD key;
        bool changes;  // the date
        bool types;
    } cases[] = {
        {"Up before a field is chosen", VK_UP, false, false},
        {"Right", VK_RIGHT, false, false},
        {"Up", VK_UP, true, false},
        {"Down", VK_DOWN, true, false},
        {"Home", VK_HOME, true, false},
        {"End", VK_END, true, false},
        {"End once more", VK_END, false, false},
        {"Down after End", VK_DOWN, true, false},
        {"keypad +", VK_ADD, true, false},
        {"keypad -", VK_SUBTRACT, true, false},
        {"Page Up", VK_PRIOR, false, false},
        {"Page Down", VK_NEXT, false, false},
        {"F5", VK_F5, false, false},
        {"5", '5', false, true},
    };
    Frame f(Make(Kind::DateTime), 600);
    f.body->SetScrollPos(SIZE{0, 600});
    f.Settle();
    f.ClickControl();
    ASSERT_EQ(f.control, f.host.Manager().GetFocus());
    ASSERT_NE(nullptr, f.Native("DateTimeWnd"));
    auto date = [&f] {
        SYSTEMTIME time = {};
        ::SendMessageA(f.Native("DateTimeWnd"), DTM_GETSYSTEMTIME, 0,
                       reinterpret_cast<LPARAM>(&time));
        char text[32];
        snprintf(text, sizeof text, "%04d-%02d-%02d", time.wYear, time.wMonth, time.wDay);
        return std::string(text);
    };
    for (const auto& c : cases) {
        f.body->SetScrollPos(SIZE{0, 0});
        f.Settle();
        const RECT out = f.host.Manager().GetShownPart(f.control);
        ASSERT_TRUE(::IsRectEmpty(&out)) << c.name << ": the picker shows before the key";
        const std::string was = date();
        ASSERT_TRUE(TypeOnKeyboard({c.key})) << c.name << ": the keys never came";
        f.Settle();
        ASSERT_NE(nullptr, f.Native("DateTimeWnd")) << c.name << " closed the picker";
        const std::string now = date();
        const std::string what = std::string(c.name) + " (" + was + " to " + now + ")";
        ASSERT_EQ(c.changes, was != now) << what << ": the picker took the key otherwise";
        const RECT shown = f.host.Manager().GetShownPart(f.control);
        if (c.changes || c.types) {
            EXPECT_TRUE(::EqualRect(&shown, &f.control->GetPos()))
                << what << ": the box stays at " << f.body->GetScrollPos().cy;
        } else {
            EXPECT_EQ(0, f.body->GetScrollPos().cy) << what << " moved the user's view";
        }
    }
}

// ----------------------------------------- a control that outlives its window

// Freed memory taken by other data at once, as in a busy program: code
// that still reads a freed object reads garbage, not what it left there.
struct Junk {
    explicit Junk(std::initializer_list<size_t> sizes) {
        for (size_t size : sizes) {
            for (int i = 0; i < 64; ++i) {
                blocks.emplace_back(new char[size]);
                memset(blocks.back().get(), 0xA5, size);
            }
        }
    }
    std::vector<std::unique_ptr<char[]>> blocks;
};

// A control of the kind, focused in a window, taken out and kept, and the
// window with its manager destroyed; then what the scenario says.
void RunOutlives(Kind kind, bool showElsewhere) {
    if (kind == Kind::Browser)
        ::CoInitialize(nullptr);
    CControlUI* kept = nullptr;
    {
        std::unique_ptr<Frame> f(new Frame(Make(kind)));
        if (kind == Kind::Browser)
            f->control->SetFocus();
        else
            f->ClickControl();
        ASSERT_EQ(f->control, f->host.Manager().GetFocus());
        if (kind == Kind::Edit)
            Type("x");
        f->TakeOut();
        f->Settle();
        kept = f->control;
    }
    RunLoop(50);
    const Junk junk({sizeof(Frame), sizeof(CManagerUI)});
    if (showElsewhere) {
        Other other;
        other.TakeIn(kept);
        Type("q");
        if (kind == Kind::Edit || kind == Kind::RichEdit) {
            EXPECT_TRUE(Contains(TextOf(kept), "q")) << TextOf(kept);
        }
        if (kind == Kind::Browser) {
            HWND window = static_cast<CWebBrowserUI*>(kept)->GetHostWindow();
            ASSERT_NE(nullptr, window) << "the browser was not hosted again";
            EXPECT_EQ(other.host.Hwnd(), ::GetParent(window));
        }
        other.root->Remove(kept);
        other.Settle();
    } else {
        delete kept;
    }
    RunLoop(50);
    if (kind == Kind::Browser)
        ::CoUninitialize();
}

// Moved to another window and deleted there; the first window then gets
// keys and mouse messages as before.
void RunMovedThenDeleted() {
    Frame f(Make(Kind::RichEdit));
    f.ClickControl();
    f.TakeOut();
    f.Settle();
    {
        Other other;
        other.TakeIn(f.control);
        other.root->Remove(f.control);
        other.Settle();
    }
    const Junk junk({sizeof(CRichEditUI)});
    winharness::ActivateWindow(f.host.Hwnd());
    ::PostMessageA(f.host.Hwnd(), WM_CHAR, 'w', 1);
    winharness::SendMouse(f.host.Hwnd(), WM_MOUSEMOVE, 60, 75);
    f.Settle();
}

const char* const kOutlivesScenarios[] = {
    "edit-deleted",
    "edit-shown-elsewhere",
    "richedit-deleted",
    "richedit-shown-elsewhere",
    "browser-deleted",
    "browser-shown-elsewhere",
    "richedit-moved-then-deleted",
};

void RunOutlivesScenario(const std::string& name) {
    if (name == "edit-deleted")
        RunOutlives(Kind::Edit, false);
    else if (name == "edit-shown-elsewhere")
        RunOutlives(Kind::Edit, true);
    else if (name == "richedit-deleted")
        RunOutlives(Kind::RichEdit, false);
    else if (name == "richedit-shown-elsewhere")
        RunOutlives(Kind::RichEdit, true);
    else if (name == "browser-deleted")
        RunOutlives(Kind::Browser, false);
    else if (name == "browser-shown-elsewhere")
        RunOutlives(Kind::Browser, true);
    else if (name == "richedit-moved-then-deleted")
        RunMovedThenDeleted();
    else
        FAIL() << "unknown scenario " << name;
}

// The child's part; run only by KeptControl below.
TEST(KeptControlChild, Scenario) {
    const char* scenario = getenv(kScenarioVariable);
    if (scenario == nullptr)
        GTEST_SKIP() << "run by KeptControl in a process of its own";
    RunOutlivesScenario(scenario);
}

TEST(KeptControl, OutlivesItsWindow) {
    for (const char* scenario : kOutlivesScenarios) {
        SCOPED_TRACE(scenario);
        const winharness::ChildResult child =
            winharness::RunSelf("KeptControlChild.Scenario", kScenarioVariable, scenario, 60000);
        EXPECT_TRUE(child.Passed()) << "exit code " << child.exitCode << "\n" << child.output;
    }
}

}  // namespace
