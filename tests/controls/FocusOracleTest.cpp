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
// SetScrollPos, hiding and showing, a page switch, a resize, the header's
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
//   step that is no click, activation or focus set by code.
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
#include "UICommon.h"

#include <ole2.h>

#include "UIBoxLayout.h"
#include "UICombo.h"
#include "UIDateTime.h"
#include "UIEdit.h"
#include "UIListElements.h"
#include "UIRichEdit.h"
#include "UITabLayout.h"
#include "UIWebBrowser.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"
#include "WindowReadback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ProbeUI;
using controltest::HostWindow;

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

enum class Kind { Edit, DateTime, RichEdit, Combo, Browser };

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

// The object of the native window the control has open (null: none); the
// window names it too (WindowObjectOf).
class OracleEdit : public CEditUI {
public:
    const void* WindowObject() const { return m_window; }
};

class OracleDateTime : public CDateTimeUI {
public:
    const void* WindowObject() const { return m_window; }
};

// The framework's object of a window: a window of a system class that the
// framework made its own keeps it in a property, any other in its user data.
const void* WindowObjectOf(HWND hwnd) {
    if (const HANDLE object = ::GetPropA(hwnd, "WndX"))
        return object;
    return reinterpret_cast<const void*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

std::string Text(const RECT& rc) {
    std::ostringstream out;
    out << "(" << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom << ")";
    return out.str();
}

std::string WindowText(HWND hwnd) {
    char text[256] = "";
    ::GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

std::string Text(const CUIString& s) {
    return s.GetData() != nullptr ? s.GetData() : "";
}

// Where a seed's windows stand on the screen: each of the suite's parts
// keeps to its own eighth of the screen (1280 x 1024), so that a click lands
// on its own windows, not on those of a part run beside it by hand.
POINT g_origin = {0, 0};

POINT At(int x, int y) {
    return POINT{g_origin.x + x, g_origin.y + y};
}

// Times a window of this thread was deactivated: another program's window
// may take the activation and give it back while keys are on their way.
int g_deactivations = 0;

LRESULT CALLBACK CountDeactivations(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_ACTIVATE && LOWORD(call->wParam) == WA_INACTIVE)
        ++g_deactivations;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Messages handled as the program's own loop handles them.
void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!CManagerUI::PreDispatchMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

struct Window;

// A control of the kinds above, where it is now.
struct Item {
    Kind kind;
    CControlUI* control = nullptr;
    std::string name;
    Window* window = nullptr;  // null while taken out and kept
    std::string text;          // what was typed into it, as it must read
    // Where the caret stands after the last letter typed into it; -1 when a
    // click may have moved it since.
    long caret = -1;
};

struct Window {
    Window(int index, POINT at) : host(280, 220) {
        ::SetWindowPos(host.Hwnd(), nullptr, at.x, at.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        name = index == 0 ? "A" : "B";
        root = new CVerticalLayoutUI;
        root->SetBkColor(0xFFE0E0E0);
        header = new CControlUI;
        header->SetFixedHeight(30);
        header->SetBkColor(0xFFC04040);
        tab = new CTabLayoutUI;
        box = new CVerticalLayoutUI;
        box->SetBkColor(0xFFFFFFFF);
        box->EnableScrollBar(true, false);
        page = new CVerticalLayoutUI;
        page->SetBkColor(0xFFF0F0A0);
        dock = new CHorizontalLayoutUI;
        dock->SetFixedHeight(40);
        dock->SetBkColor(0xFF4040C0);
        tab->Add(box);
        tab->Add(page);
        root->Add(header);
        root->Add(tab);
        root->Add(dock);
        host.Manager().SetRootControl(root);
        plain = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 200, 4, 70, 20,
                                  host.Hwnd(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
    }
    HWND Hwnd() const { return host.Hwnd(); }
    CManagerUI& Manager() { return host.Manager(); }

    HostWindow host;
    std::string name;
    CVerticalLayoutUI* root;
    CControlUI* header;
    CTabLayoutUI* tab;
    CVerticalLayoutUI* box;
    CVerticalLayoutUI* page;
    CHorizontalLayoutUI* dock;
    std::vector<CControlUI*> fillers;
    // An application's own native child window over the header's right end.
    HWND plain = nullptr;
};

CContainerUI* AsContainer(CControlUI* control) {
    return static_cast<CContainerUI*>(control->GetInterface("Container"));
}

// The world of one seed: its windows and its items.
class Oracle {
public:
    explicit Oracle(unsigned seed) : m_rng(seed) {
        ::CoInitialize(nullptr);
        m_hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &CountDeactivations, nullptr,
                                     ::GetCurrentThreadId());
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

    ~Oracle() {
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

    int Pick(int n) { return n <= 1 ? 0 : static_cast<int>(m_rng() % static_cast<unsigned>(n)); }

    void Log(const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    // One step drawn from the seed; answers what it found wrong after it.
    std::string Step(int index) {
        std::ostringstream what;
        what << "step " << index << ":";
        std::string problems;
        // Keys the user sent into a plain window stay there, unless the
        // step is one that moves them (a click, an activation, a focus set
        // by code).
        const HWND plainKeys = PlainWithKeys();
        const int deactivations = g_deactivations;
        m_stepExcused = false;
        bool movesKeys = false;
        const int k = Pick(100);
        if (k < 18) {
            Click(what);
            movesKeys = true;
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
        problems += Check();
        if (m_stepExcused) {
            ++m_excused;
            Log("  (excused: another program held the activation)");
        }
        return problems;
    }

    // Steps whose keys were not judged because another program held the
    // activation.
    int Excused() const { return m_excused; }

    // The plain window that holds the keys, if one does.
    HWND PlainWithKeys() {
        HWND keys = ::GetFocus();
        for (auto& w : m_windows) {
            if (keys != nullptr && keys == w->plain)
                return keys;
        }
        return nullptr;
    }

    bool IsPlain(HWND hwnd) {
        for (auto& w : m_windows) {
            if (hwnd != nullptr && hwnd == w->plain)
                return true;
        }
        return false;
    }

    // The last step: one window closes while controls taken out of it are
    // kept; they go into the other window, one focused, and take the keys
    // there.
    std::string CloseAWindow() {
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

private:
    CControlUI* Make(Kind kind) {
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

    void AddFiller(Window& w, CContainerUI* into) {
        CControlUI* filler = new CControlUI;
        filler->SetFixedHeight(20 + Pick(100));
        filler->SetBkColor(0xFF000000u | (0x30A030u + 0x101010u * static_cast<unsigned>(Pick(8))));
        into->Add(filler);
        w.fillers.push_back(filler);
    }

    void PutInto(Item& item, Window& w, CContainerUI* into, int at) {
        into->AddAt(item.control, at);
        item.window = &w;
    }

    // Out of its container, which keeps it.
    void TakeOutOf(Item& item) {
        CContainerUI* from = AsContainer(item.control->GetParent());
        from->SetAutoDestroy(false);
        from->Remove(item.control);
        from->SetAutoDestroy(true);
        item.window = nullptr;
    }

    Window& AnyWindow() { return *m_windows[Pick(2)]; }

    CContainerUI* AnyContainer(Window& w) {
        const int k = Pick(6);
        return k < 4    ? static_cast<CContainerUI*>(w.box)
               : k == 4 ? static_cast<CContainerUI*>(w.page)
                        : static_cast<CContainerUI*>(w.dock);
    }

    std::string ContainerName(Window& w, CContainerUI* c) {
        return w.name + (c == w.box ? ".box" : c == w.page ? ".page" : ".dock");
    }

    std::vector<Item*> Placed() {
        std::vector<Item*> out;
        for (Item& item : m_items) {
            if (item.window != nullptr)
                out.push_back(&item);
        }
        return out;
    }

    std::vector<Item*> Kept() {
        std::vector<Item*> out;
        for (Item& item : m_items) {
            if (item.window == nullptr)
                out.push_back(&item);
        }
        return out;
    }

    // What shows of a control, on the screen; empty when nothing does.
    RECT ShownOnScreen(Window& w, CControlUI* control) {
        RECT shown = w.Manager().GetShownPart(control);
        if (::IsRectEmpty(&shown))
            return RECT{0, 0, 0, 0};
        ::MapWindowPoints(w.Hwnd(), HWND_DESKTOP, reinterpret_cast<POINT*>(&shown), 2);
        return shown;
    }

    // ---- the steps

    void Click(std::ostringstream& what) {
        // An item that shows, or the filler, the header, the dock.
        struct Target {
            Window* w;
            CControlUI* c;
            std::string name;
        };
        std::vector<Target> targets;
        for (Item* item : Placed()) {
            RECT shown = ShownOnScreen(*item->window, item->control);
            if (!::IsRectEmpty(&shown))
                targets.push_back(Target{item->window, item->control, item->name});
        }
        for (Item& item : m_items) item.caret = -1;
        if (Pick(6) == 0) {
            Window& w = AnyWindow();
            RECT at;
            ::GetWindowRect(w.plain, &at);
            POINT pt = {at.left + 1 + Pick(at.right - at.left - 2),
                        at.top + 1 + Pick(at.bottom - at.top - 2)};
            what << " click " << w.name << ".plain at " << pt.x << "," << pt.y;
            if (::GetActiveWindow() != w.Hwnd()) {
                what << " (activates " << w.name << ")";
                winharness::ActivateWindow(w.Hwnd());
            }
            if (::WindowFromPoint(pt) != w.plain) {
                what << ": something else lies there";
                return;
            }
            ::ScreenToClient(w.plain, &pt);
            winharness::SendClick(w.plain, pt.x, pt.y, true);
            return;
        }
        if (targets.empty() || Pick(3) == 0) {
            Window& w = AnyWindow();
            std::vector<CControlUI*> others = w.fillers;
            others.push_back(w.header);
            others.push_back(w.dock);
            CControlUI* c = others[Pick(static_cast<int>(others.size()))];
            targets.clear();
            targets.push_back(Target{&w, c, w.name + ".filler"});
        }
        Target t = targets[Pick(static_cast<int>(targets.size()))];
        RECT shown = ShownOnScreen(*t.w, t.c);
        if (::IsRectEmpty(&shown)) {
            what << " click on " << t.name << ": nothing of it shows";
            return;
        }
        POINT pt = {shown.left + Pick(shown.right - shown.left),
                    shown.top + Pick(shown.bottom - shown.top)};
        what << " click " << t.name << " at " << pt.x << "," << pt.y;
        // A click activates the window it lands in.
        if (::GetActiveWindow() != t.w->Hwnd()) {
            what << " (activates " << t.w->name << ")";
            winharness::ActivateWindow(t.w->Hwnd());
        }
        HWND under = ::WindowFromPoint(pt);
        if (under == nullptr || ::GetAncestor(under, GA_ROOT) != t.w->Hwnd()) {
            what << " lands on no window of ours";
            return;
        }
        char cls[64] = "";
        ::GetClassNameA(under, cls, sizeof cls);
        if (under != t.w->Hwnd())
            what << " on " << cls;
        ::ScreenToClient(under, &pt);
        winharness::SendClick(under, pt.x, pt.y, true);
    }

    // The item whose native window the window handle is, if any.
    Item* OwnerOf(HWND hwnd) {
        const void* object = WindowObjectOf(hwnd);
        for (Item& item : m_items) {
            if (NativeObject(item) != nullptr && NativeObject(item) == object)
                return &item;
            if (item.kind == Kind::Browser &&
                static_cast<CWebBrowserUI*>(item.control)->GetHostWindow() == hwnd)
                return &item;
        }
        return nullptr;
    }

    static const void* NativeObject(const Item& item) {
        if (item.kind == Kind::Edit)
            return static_cast<OracleEdit*>(item.control)->WindowObject();
        if (item.kind == Kind::DateTime)
            return static_cast<OracleDateTime*>(item.control)->WindowObject();
        return nullptr;
    }

    // The window that holds an item's native view (null: none open).
    HWND NativeOf(const Item& item) {
        if (item.kind == Kind::Browser)
            return static_cast<CWebBrowserUI*>(item.control)->GetHostWindow();
        const void* object = NativeObject(item);
        if (object == nullptr)
            return nullptr;
        for (auto& w : m_windows) {
            for (HWND child = ::GetWindow(w->Hwnd(), GW_CHILD); child != nullptr;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                if (WindowObjectOf(child) == object)
                    return child;
            }
        }
        return nullptr;
    }

    static bool Types(Kind kind) { return kind == Kind::Edit || kind == Kind::RichEdit; }

    // The selection a typed letter replaces, when the item has one now.
    bool Selection(Item& item, long& start, long& end) {
        if (item.kind == Kind::RichEdit) {
            static_cast<CRichEditUI*>(item.control)->GetSel(start, end);
            return true;
        }
        HWND native = NativeOf(item);
        if (native == nullptr)
            return false;
        DWORD s = 0, e = 0;
        ::SendMessageA(native, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                       reinterpret_cast<LPARAM>(&e));
        start = static_cast<long>(s);
        end = static_cast<long>(e);
        return true;
    }

    // The item that holds the focus of the active window's manager.
    Item* FocusedInActiveWindow() {
        for (auto& w : m_windows) {
            if (::GetActiveWindow() != w->Hwnd())
                continue;
            CControlUI* focus = w->Manager().GetFocus();
            for (Item& item : m_items) {
                if (item.control == focus && item.window == w.get())
                    return &item;
            }
        }
        return nullptr;
    }

    std::string Type(std::ostringstream& what) {
        const char letter = static_cast<char>('a' + Pick(26));
        HWND target = ::GetFocus();
        if (target == nullptr)
            target = ::GetActiveWindow();
        char cls[64] = "";
        if (target != nullptr)
            ::GetClassNameA(target, cls, sizeof cls);
        what << " type '" << letter << "' into " << (target != nullptr ? cls : "nothing");
        Item* focused = FocusedInActiveWindow();
        if (focused != nullptr)
            what << " (focus: " << focused->name << ")";
        if (target == nullptr)
            return "";
        // Keys the user sent into a plain window go there.
        const bool plain = IsPlain(target);
        const std::string plainBefore = plain ? WindowText(target) : "";
        Item* receiver = !plain && focused != nullptr && Types(focused->kind) ? focused : nullptr;
        long start = 0, end = 0;
        const bool selected = receiver != nullptr && Selection(*receiver, start, end);
        const std::string before = receiver != nullptr ? receiver->text : "";
        const WORD vk = static_cast<WORD>('A' + (letter - 'a'));
        const UINT scan = ::MapVirtualKeyA(vk, 0);
        const HWND foreground = ::GetForegroundWindow();
        const int deactivations = g_deactivations;
        ::PostMessageA(target, WM_KEYDOWN, vk, 1 | (scan << 16));
        ::PostMessageA(target, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
        Pump();
        // Tests of other programs run beside this one: when one of them took
        // the activation meanwhile, where the key went is not judged.
        if (::GetForegroundWindow() != foreground || ::GetActiveWindow() != foreground ||
            g_deactivations != deactivations) {
            what << " (another program took the activation: not judged)";
            m_stepExcused = true;
            // A control the letter reached anyway has its caret where that
            // letter left it, which this step did not follow.
            for (Item& item : m_items) {
                if (!Types(item.kind))
                    continue;
                const std::string text = Text(item.control->GetText());
                if (text != item.text)
                    item.caret = -1;
                item.text = text;
            }
            return "";
        }
        // No other control takes it.
        std::string stray;
        for (Item& item : m_items) {
            if (&item == receiver || !Types(item.kind))
                continue;
            const std::string text = Text(item.control->GetText());
            if (text != item.text) {
                stray += "the letter '" + std::string(1, letter) + "' landed in " + item.name +
                         " (now \"" + text +
                         "\"), which does not hold the focus of the active window\n";
                item.text = text;
            }
        }
        if (plain && WindowText(target) != plainBefore + letter)
            stray += "the letter '" + std::string(1, letter) +
                     "' typed into the plain window did not land there\n";
        if (receiver == nullptr)
            return stray;
        const std::string now = Text(receiver->control->GetText());
        std::string expected = before;
        // Right after the letter typed before, when nothing moved the caret
        // since; else over the selection the control shows.
        long from = -1, to = -1;
        if (receiver->caret >= 0 && static_cast<size_t>(receiver->caret) <= before.size()) {
            from = to = receiver->caret;
        } else if (selected && start >= 0 && end >= start &&
                   static_cast<size_t>(end) <= before.size()) {
            from = start;
            to = end;
        }
        bool landed;
        if (from >= 0) {
            expected = before.substr(0, from) + letter + before.substr(to);
            landed = now == expected;
        } else {
            // Without a selection to go by, anywhere in the text will do.
            expected = before + letter;
            landed = false;
            for (size_t i = 0; !landed && i < now.size(); ++i)
                landed = now[i] == letter && now.substr(0, i) + now.substr(i + 1) == before;
            if (landed)
                from = static_cast<long>(now.find(letter));
        }
        if (landed) {
            receiver->text = now;
            receiver->caret = from + 1;
            return stray;
        }
        receiver->caret = -1;
        return stray + "the letter '" + std::string(1, letter) + "' typed with the focus on " +
               receiver->name + " did not land in it: it reads \"" + now + "\", expected \"" +
               expected + "\"\n";
    }

    void Wheel(std::ostringstream& what) {
        Window& w = AnyWindow();
        RECT shown = ShownOnScreen(w, w.box);
        if (::IsRectEmpty(&shown)) {
            what << " wheel over " << w.name << ".box: it does not show";
            return;
        }
        const int notches = 1 + Pick(3);
        const int delta = (Pick(2) == 0 ? -1 : 1) * notches * WHEEL_DELTA;
        const POINT pt = {shown.left + Pick(shown.right - shown.left),
                          shown.top + Pick(shown.bottom - shown.top)};
        what << " wheel " << delta << " over " << w.name << ".box at " << pt.x << "," << pt.y;
        w.host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                    MAKELPARAM(pt.x, pt.y));
    }

    void ScrollTo(std::ostringstream& what) {
        Window& w = AnyWindow();
        const int to = Pick(4) == 0 ? 0 : Pick(400);
        what << " " << w.name << ".box.SetScrollPos(0," << to << ")";
        w.box->SetScrollPos(SIZE{0, to});
    }

    void HideOrShow(std::ostringstream& what) {
        std::vector<Item*> placed = Placed();
        if (placed.empty() || Pick(4) == 0) {
            Window& w = AnyWindow();
            CControlUI* c = Pick(2) == 0 ? static_cast<CControlUI*>(w.box) : w.dock;
            what << " " << w.name << (c == w.box ? ".box" : ".dock")
                 << (c->IsVisible() ? " hidden" : " shown");
            c->SetVisible(!c->IsVisible());
            return;
        }
        Item* item = placed[Pick(static_cast<int>(placed.size()))];
        what << " " << item->name << (item->control->IsVisible() ? " hidden" : " shown");
        item->control->SetVisible(!item->control->IsVisible());
    }

    void SwitchPage(std::ostringstream& what) {
        Window& w = AnyWindow();
        const int page = w.tab->GetCurSel() == 0 ? 1 : 0;
        what << " " << w.name << ".tab page " << page;
        w.tab->SelectItem(page);
    }

    void Resize(std::ostringstream& what) {
        Window& w = AnyWindow();
        const int width = 120 + Pick(161);
        const int height = 50 + Pick(201);
        what << " " << w.name << " resized to " << width << "x" << height;
        ::SetWindowPos(w.Hwnd(), nullptr, 0, 0, width, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The user types, the window is resized under the keys (a letter typed
    // before the paint that follows the resize, one after it).
    std::string ResizeWhileTyping(std::ostringstream& what) {
        std::string problems = Type(what);
        HWND active = ::GetActiveWindow();
        Window* w = nullptr;
        for (auto& each : m_windows) {
            if (each->Hwnd() == active)
                w = each.get();
        }
        if (w == nullptr) {
            what << "; no window of ours is active to resize";
            return problems;
        }
        const int width = 120 + Pick(161);
        const int height = 50 + Pick(201);
        what << "; " << w->name << " resized to " << width << "x" << height << ";";
        ::SetWindowPos(w->Hwnd(), nullptr, 0, 0, width, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        problems += Type(what);
        Settle();
        what << ";";
        return problems + Type(what);
    }

    void HeaderHeight(std::ostringstream& what) {
        Window& w = AnyWindow();
        const int height = 5 + Pick(120);
        what << " " << w.name << ".header height " << height;
        w.header->SetFixedHeight(height);
    }

    // Out and in again somewhere, in one handler, perhaps focused at once.
    bool Move(std::ostringstream& what) {
        std::vector<Item*> placed = Placed();
        if (placed.empty())
            return PutBack(what);
        Item* item = placed[Pick(static_cast<int>(placed.size()))];
        Window& w = AnyWindow();
        CContainerUI* into = AnyContainer(w);
        const bool focus = Pick(2) == 0;
        const bool hadFocus = item->window->Manager().GetFocus() == item->control;
        TakeOutOf(*item);
        const int at = Pick(into->GetCount() + 1);
        what << " " << item->name << (hadFocus ? " (focused)" : "") << " moved into "
             << ContainerName(w, into) << "@" << at << (focus ? ", focused at once" : "");
        PutInto(*item, w, into, at);
        if (focus)
            w.Manager().SetFocus(item->control);
        return focus;
    }

    void TakeOut(std::ostringstream& what) {
        std::vector<Item*> placed = Placed();
        if (placed.empty()) {
            PutBack(what);
            return;
        }
        Item* item = placed[Pick(static_cast<int>(placed.size()))];
        const bool hadFocus = item->window->Manager().GetFocus() == item->control;
        what << " " << item->name << (hadFocus ? " (focused)" : "") << " taken out and kept";
        TakeOutOf(*item);
    }

    bool PutBack(std::ostringstream& what) {
        std::vector<Item*> kept = Kept();
        if (kept.empty()) {
            FocusControl(what);
            return true;
        }
        Item* item = kept[Pick(static_cast<int>(kept.size()))];
        Window& w = AnyWindow();
        CContainerUI* into = AnyContainer(w);
        const int at = Pick(into->GetCount() + 1);
        const bool focus = Pick(2) == 0;
        what << " " << item->name << " put back into " << ContainerName(w, into) << "@" << at
             << (focus ? ", focused at once" : "");
        PutInto(*item, w, into, at);
        if (focus)
            w.Manager().SetFocus(item->control);
        return focus;
    }

    void FocusNothing(std::ostringstream& what) {
        Window& w = AnyWindow();
        what << " " << w.name << ".SetFocus(nullptr)";
        w.Manager().SetFocus(nullptr);
    }

    void FocusControl(std::ostringstream& what) {
        std::vector<Item*> placed = Placed();
        if (placed.empty()) {
            what << " nothing to focus";
            return;
        }
        Item* item = placed[Pick(static_cast<int>(placed.size()))];
        what << " " << item->window->name << ".SetFocus(" << item->name << ")";
        item->window->Manager().SetFocus(item->control);
    }

    void Activate(std::ostringstream& what) {
        Window& w = AnyWindow();
        what << " activate " << w.name;
        winharness::ActivateWindow(w.Hwnd());
    }

    // A pop-up owned by a window opens, takes the activation and closes, as
    // a message box does; the owner is active again.
    void PopUp(std::ostringstream& what) {
        Window& w = AnyWindow();
        what << " a pop-up of " << w.name << " opened and closed";
        HWND popup = ::CreateWindowExA(0, "STATIC", "pop-up", WS_POPUP | WS_VISIBLE, At(100, 100).x,
                                       At(100, 100).y, 80, 40, w.Hwnd(), nullptr,
                                       ::GetModuleHandleA(nullptr), nullptr);
        winharness::ActivateWindow(popup);
        Pump();
        ::DestroyWindow(popup);
        Pump();
        if (::GetActiveWindow() != w.Hwnd())
            winharness::ActivateWindow(w.Hwnd());
    }

    // The user goes to another program and comes back: a window of another
    // thread (another input queue, as another program's) takes the
    // activation, closes, and the window is activated again.
    void Away(std::ostringstream& what) {
        Window& w = AnyWindow();
        what << " away to another program and back to " << w.name;
        std::atomic<HWND> other{nullptr};
        std::atomic<bool> back{false};
        const POINT at = At(480, 150);
        std::thread program([&other, &back, at] {
            HWND hwnd =
                ::CreateWindowExA(0, "STATIC", "elsewhere", WS_POPUP | WS_VISIBLE, at.x, at.y, 80,
                                  40, nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
            winharness::ActivateWindow(hwnd);
            other = hwnd;
            while (!back) winharness::PumpMessages(5);
            ::DestroyWindow(hwnd);
        });
        // Ours learn of it meanwhile, as from another program.
        while (other == nullptr) Pump();
        Pump();
        if (::GetActiveWindow() == w.Hwnd() || ::GetFocus() != nullptr)
            what << " (ours stayed active)";
        back = true;
        program.join();
        Pump();
        winharness::ActivateWindow(w.Hwnd());
    }

    // What a message loop does between two steps: the queued messages (the
    // delayed clean-up, a posted close), a layout and paint of each window.
    void Settle() {
        Pump();
        for (auto& w : m_windows) {
            ::InvalidateRect(w->Hwnd(), nullptr, FALSE);
            ::UpdateWindow(w->Hwnd());
        }
        Pump();
        for (auto& w : m_windows) ::UpdateWindow(w->Hwnd());
        Pump();
    }

    // ---- the checks

    // The control is in its window's tree and it and every parent are
    // visible (a tab's other page is not).
    bool Visible(const Item& item) {
        CControlUI* c = item.control;
        while (c != nullptr) {
            if (!c->IsVisible())
                return false;
            c = c->GetParent();
        }
        return true;
    }

    std::string Check() {
        std::ostringstream out;
        // Every visible child window of either window belongs to a control
        // of that window and lies inside what shows of it.
        for (auto& w : m_windows) {
            for (HWND child = ::GetWindow(w->Hwnd(), GW_CHILD); child != nullptr;
                 child = ::GetWindow(child, GW_HWNDNEXT)) {
                if (!::IsWindowVisible(child) || child == w->plain)
                    continue;
                char cls[64] = "";
                ::GetClassNameA(child, cls, sizeof cls);
                Item* owner = OwnerOf(child);
                if (owner == nullptr) {
                    out << "a visible " << cls << " in " << w->name << " belongs to no control\n";
                    continue;
                }
                if (owner->window == nullptr) {
                    out << owner->name << " was taken out, and its " << cls << " still shows in "
                        << w->name << "\n";
                    continue;
                }
                if (owner->window != w.get()) {
                    out << owner->name << " is in " << owner->window->name << ", its " << cls
                        << " shows in " << w->name << "\n";
                    continue;
                }
                const RECT seen = winread::SeenOnScreen(child);
                const RECT shown = ShownOnScreen(*w, owner->control);
                RECT meet;
                if (!::IsRectEmpty(&seen) &&
                    !(::IntersectRect(&meet, &seen, &shown) && ::EqualRect(&meet, &seen))) {
                    out << owner->name << "'s " << cls << " shows at " << Text(seen)
                        << ", outside what shows of it " << Text(shown) << "\n";
                    continue;
                }
                // Over its control, and cut to no less than what shows of it.
                RECT at;
                ::GetWindowRect(child, &at);
                RECT place = owner->control->GetPos();
                ::MapWindowPoints(w->Hwnd(), HWND_DESKTOP, reinterpret_cast<POINT*>(&place), 2);
                // (A window of no size stands nowhere: an edit not laid
                // out yet that holds the focus keeps one.)
                if (!::IsRectEmpty(&at) &&
                    !(::IntersectRect(&meet, &at, &place) && ::EqualRect(&meet, &at)))
                    out << owner->name << "'s " << cls << " stands at " << Text(at)
                        << ", not over its control at " << Text(place) << "\n";
                RECT wanted = {0, 0, 0, 0};
                ::IntersectRect(&wanted, &at, &shown);
                if (!::EqualRect(&wanted, &seen) &&
                    !(::IsRectEmpty(&wanted) && ::IsRectEmpty(&seen)))
                    out << owner->name << "'s " << cls << " shows " << Text(seen) << " of "
                        << Text(at) << ", where " << Text(wanted) << " of it should show\n";
            }
        }
        for (Item& item : m_items) {
            // The browser's window stays a child of its first window when
            // the control moves: look for it wherever it is.
            if (item.kind == Kind::Browser) {
                HWND native = NativeOf(item);
                if (native != nullptr && ::IsWindowVisible(native) &&
                    (item.window == nullptr || ::GetParent(native) != item.window->Hwnd()))
                    out << item.name << "'s host window shows outside its control's window\n";
            }
            if (item.kind == Kind::Combo && (item.window == nullptr || !Visible(item))) {
                CComboWnd* drop = static_cast<CComboUI*>(item.control)->GetDropWindow();
                if (drop != nullptr && ::IsWindowVisible(drop->GetHWND()))
                    out << item.name << "'s list is still down while it "
                        << (item.window == nullptr ? "is taken out" : "is hidden") << "\n";
            }
            // What was typed stays.
            if (Types(item.kind)) {
                const std::string now = Text(item.control->GetText());
                if (now != item.text)
                    out << item.name << " reads \"" << now << "\", typed \"" << item.text << "\"\n";
            }
        }
        // The focus: never on a control that is hidden or out of the tree;
        // in the active window, where the keys go. With another program in
        // front, where the keys go is not judged.
        const HWND front = ::GetForegroundWindow();
        if (front == nullptr ||
            ::GetWindowThreadProcessId(front, nullptr) != ::GetCurrentThreadId())
            m_stepExcused = true;
        for (auto& w : m_windows) {
            CControlUI* focus = w->Manager().GetFocus();
            for (Item& item : m_items) {
                if (item.control != focus)
                    continue;
                if (item.window != w.get()) {
                    out << w->name << "'s focus stays on " << item.name << ", which "
                        << (item.window == nullptr ? "was taken out" : "moved to another window")
                        << "\n";
                } else if (!Visible(item)) {
                    out << w->name << "'s focus stays on " << item.name << ", which is hidden\n";
                } else if (::GetActiveWindow() == w->Hwnd() &&
                           ::GetForegroundWindow() == w->Hwnd() &&
                           (Types(item.kind) || item.kind == Kind::DateTime)) {
                    HWND keys = ::GetFocus();
                    HWND wanted = item.kind == Kind::RichEdit ? w->Hwnd() : NativeOf(item);
                    // Keys in the plain window are where the user sent them
                    // (judged after each step, in Step).
                    if (keys != w->plain && (wanted == nullptr || keys != wanted)) {
                        char cls[64] = "none";
                        if (keys != nullptr)
                            ::GetClassNameA(keys, cls, sizeof cls);
                        out << item.name << " holds " << w->name << "'s focus, and the keys go to "
                            << cls << (wanted == nullptr ? " (it has no native window)" : "")
                            << "; it shows at " << Text(ShownOnScreen(*w, item.control)) << "\n";
                    }
                }
            }
        }
        return out.str();
    }

    HHOOK m_hook = nullptr;
    int m_excused = 0;
    bool m_stepExcused = false;
    std::mt19937 m_rng;
    std::vector<std::unique_ptr<Window>> m_windows;
    std::vector<Item> m_items;
};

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
