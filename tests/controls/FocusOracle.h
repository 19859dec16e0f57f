// The world of one seed of the focus oracle (the suite is described atop
// FocusOracleTest.cpp): two windows, the controls that lay a native window
// or a caret over their place, and what a seed does with them. The world is
// built and each step drawn in FocusOracleTest.cpp; the steps themselves
// are in FocusOracleSteps.cpp, what is read back from the windows and
// checked after each step in FocusOracleChecks.cpp.
#pragma once

#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIDateTime.h"
#include "UIEdit.h"
#include "UITabLayout.h"

#include "ControlTestSupport.h"

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace focusoracle {

using namespace ProbeUI;
using controltest::HostWindow;

enum class Kind { Edit, DateTime, RichEdit, Combo, Browser };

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

inline std::string Text(const RECT& rc) {
    std::ostringstream out;
    out << "(" << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom << ")";
    return out.str();
}

inline std::string Text(const CUIString& s) {
    return s.GetData() != nullptr ? s.GetData() : "";
}

// Where a seed's windows stand on the screen: each of the suite's parts
// keeps to its own eighth of the screen (1280 x 1024), so that a click lands
// on its own windows, not on those of a part run beside it by hand.
inline POINT g_origin = {0, 0};

inline POINT At(int x, int y) {
    return POINT{g_origin.x + x, g_origin.y + y};
}

// Times a window of this thread was deactivated: another program's window
// may take the activation and give it back while keys are on their way.
inline int g_deactivations = 0;

// Messages handled as the program's own loop handles them.
inline void Pump() {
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

// The world of one seed: its windows and its items.
class Oracle {
public:
    explicit Oracle(unsigned seed);
    ~Oracle();
    int Pick(int n) { return n <= 1 ? 0 : static_cast<int>(m_rng() % static_cast<unsigned>(n)); }
    void Log(const std::string& line);
    std::string Step(int index);
    int Excused() const { return m_excused; }
    HWND PlainWithKeys();
    bool IsPlain(HWND hwnd);
    std::string CloseAWindow();

private:
    // The world (FocusOracleTest.cpp).
    CControlUI* Make(Kind kind);
    void AddFiller(Window& w, CContainerUI* into);
    void PutInto(Item& item, Window& w, CContainerUI* into, int at);
    void TakeOutOf(Item& item);
    Window& AnyWindow() { return *m_windows[Pick(2)]; }
    CContainerUI* AnyContainer(Window& w);
    std::string ContainerName(Window& w, CContainerUI* c);
    std::vector<Item*> Placed();
    std::vector<Item*> Kept();
    RECT ShownOnScreen(Window& w, CControlUI* control);

    // ---- the steps (FocusOracleSteps.cpp)
    void Click(std::ostringstream& what);
    std::string Type(std::ostringstream& what);
    void Wheel(std::ostringstream& what);
    void ScrollTo(std::ostringstream& what);
    void HideOrShow(std::ostringstream& what);
    void Busy(std::ostringstream& what);
    void SwitchPage(std::ostringstream& what);
    void Resize(std::ostringstream& what);
    std::string ResizeWhileTyping(std::ostringstream& what);
    void HeaderHeight(std::ostringstream& what);
    bool Move(std::ostringstream& what);
    void TakeOut(std::ostringstream& what);
    bool PutBack(std::ostringstream& what);
    void FocusNothing(std::ostringstream& what);
    void FocusControl(std::ostringstream& what);
    void Activate(std::ostringstream& what);
    void PopUp(std::ostringstream& what);
    void Away(std::ostringstream& what);
    void Settle();

    // ---- what is read back, and the checks (FocusOracleChecks.cpp)
    Item* OwnerOf(HWND hwnd);
    static const void* NativeObject(const Item& item);
    HWND NativeOf(const Item& item);
    static bool Types(Kind kind) { return kind == Kind::Edit || kind == Kind::RichEdit; }
    bool Selection(Item& item, long& start, long& end);
    Item* FocusedInActiveWindow();
    bool Visible(const Item& item);
    std::string Check();

    // The item that held its window's focus through a busy guard this step.
    Item* m_guarded = nullptr;
    HHOOK m_hook = nullptr;
    int m_excused = 0;
    bool m_stepExcused = false;
    std::mt19937 m_rng;
    std::vector<std::unique_ptr<Window>> m_windows;
    std::vector<Item> m_items;
};

}  // namespace focusoracle
