// Handlers that delete what is walking over them, as an application meets
// it: a page's focus handler that removes the tab layout selecting it, an
// edit's "killfocus" that deletes the container being hidden, OnSize, OnInit
// and lookup callbacks that delete the layout placing, binding or searching
// its children, a focus handler that deletes the tree view walking its rows.
// Each case runs in a child process whose deleted walkers are poisoned, not
// freed: a walk that goes on over one reads a broken list or table and the
// child ends abnormally instead of passing.
//
// A handler that removes a sibling of the control being walked over, or
// the control itself: the walk goes on to the right child. A focused
// control of any kind disabled by code while its "killfocus" handler
// deletes it: nothing of it is touched after that.
//
// And a control removed from its own handler under a native window's
// message: it goes once that handler has returned, without waiting for
// unrelated input to reach the host window.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UICombo.h"
#include "UIDateTime.h"
#include "UIEdit.h"
#include "UIListElements.h"
#include "UIListHeader.h"
#include "UIProgress.h"
#include "UIScrollBar.h"
#include "UITabLayout.h"
#include "UITreeView.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace ProbeUI;
using namespace controltest;

namespace {

const char kScenarioVariable[] = "PROBEUI_WALKER_SCENARIO";

// Deleted objects keep their memory, filled with 0xDD.
template <class T>
class Poisoned : public T {
public:
    static void operator delete(void* p, size_t size) {
        volatile unsigned char* bytes = static_cast<unsigned char*>(p);
        for (size_t i = 0; i < size; ++i) bytes[i] = 0xDD;
    }
};

// What the handlers delete: the victim leaves the holder (which deletes at
// once), or is deleted outright when it has no holder. Emptying deletes
// everything the holder has.
CContainerUI* g_holder = nullptr;
CControlUI* g_victim = nullptr;
bool g_empty = false;
bool g_doomed = false;

void Doom() {
    if (g_doomed)
        return;
    g_doomed = true;
    if (g_holder == nullptr)
        delete g_victim;
    else if (g_empty)
        g_holder->RemoveAll();
    else
        g_holder->Remove(g_victim);
}

bool DoomFromDelegate(void*) {
    Doom();
    return true;
}

// Calls of the lookup callback: none may come once the walker is gone.
int g_lookups = 0;

CControlUI* DoomFromLookup(CControlUI*, void*) {
    ++g_lookups;
    Doom();
    return nullptr;
}

// Dooms on one notification of one control.
class Doomer : public INotifyUI {
public:
    Doomer(const char* type, CControlUI* sender) : m_type(type), m_sender(sender) {}
    void Notify(TUINotify& msg) override {
        if (msg.sender == m_sender && msg.type == m_type)
            Doom();
    }

private:
    const char* m_type;
    CControlUI* m_sender;
};

// A window whose root holds the victim and deletes what leaves it at once.
struct Scene {
    Scene() : host(300, 300), holder(new CVerticalLayoutUI) {
        holder->SetDelayedDestroy(false);
        host.Manager().SetRootControl(holder);
        g_holder = holder;
    }
    void Show(CControlUI* victim) {
        g_victim = victim;
        holder->Add(victim);
        host.Paint();
    }
    void Listen(const char* type, CControlUI* sender) {
        doomer.reset(new Doomer(type, sender));
        host.Manager().AddNotifyListener(doomer.get());
    }
    // The window goes on working: laid out, painted and hovered anew.
    void StillWorks() {
        EXPECT_TRUE(g_doomed);
        host.Paint();
        winharness::SendMouse(host.Hwnd(), WM_MOUSEMOVE, 50, 50);
        winharness::PumpMessages(20);
    }

    HostWindow host;
    CContainerUI* holder;
    std::unique_ptr<Doomer> doomer;
};

CControlUI* Field() {
    CControlUI* c = new Poisoned<CControlUI>;
    c->SetFixedHeight(40);
    return c;
}

// A box of three fields, the victim of the layout walks.
CContainerUI* Box(bool scrolls = false) {
    CContainerUI* box = new Poisoned<CVerticalLayoutUI>;
    if (scrolls)
        box->SetAttribute("vscrollbar", "true");
    for (int i = 0; i < 3; ++i) {
        CControlUI* c = Field();
        if (scrolls)
            c->SetFixedHeight(200);
        box->Add(c);
    }
    return box;
}

// A tab layout of two pages, each a box holding one focusable field.
CTabLayoutUI* Tabs() {
    CTabLayoutUI* tab = new Poisoned<CTabLayoutUI>;
    for (int i = 0; i < 2; ++i) {
        CContainerUI* page = new Poisoned<CVerticalLayoutUI>;
        page->Add(Field());
        tab->Add(page);
    }
    return tab;
}

CControlUI* PageField(CTabLayoutUI* tab, int page) {
    return static_cast<CContainerUI*>(tab->GetItemAt(page))->GetItemAt(0);
}

// A box with an edit (its native window open) and a field after it.
CEditUI* OpenEditIn(Scene& s, CContainerUI* box) {
    CEditUI* edit = new Poisoned<CEditUI>;
    edit->SetFixedHeight(30);
    box->Add(edit);
    box->Add(Field());
    winharness::ActivateWindow(s.host.Hwnd());
    s.host.Paint();
    s.host.Manager().SetFocus(edit);
    EXPECT_NE(nullptr, ::FindWindowExA(s.host.Hwnd(), nullptr, "EditWnd", nullptr));
    return edit;
}

CTreeViewUI* Tree(Scene& s) {
    CTreeViewUI* view = new Poisoned<CTreeViewUI>;
    s.Show(view);
    for (const char* text : {"a", "b", "c"}) {
        CTreeNodeUI* node = new CTreeNodeUI;
        node->SetItemText(text);
        view->Add(node);
    }
    s.host.Paint();
    return view;
}

// Every kind whose being disabled does something of its own, and a few
// that do nothing more than the base (the native views among them).
const struct {
    const char* kind;
    CControlUI* (*make)();
} kDisableVictims[] = {
    {"control", [] { return static_cast<CControlUI*>(new Poisoned<CControlUI>); }},
    {"label", [] { return static_cast<CControlUI*>(new Poisoned<CLabelUI>); }},
    {"button", [] { return static_cast<CControlUI*>(new Poisoned<CButtonUI>); }},
    {"option", [] { return static_cast<CControlUI*>(new Poisoned<COptionUI>); }},
    {"checkbox", [] { return static_cast<CControlUI*>(new Poisoned<CCheckBoxUI>); }},
    {"progress", [] { return static_cast<CControlUI*>(new Poisoned<CProgressUI>); }},
    {"slider", [] { return static_cast<CControlUI*>(new Poisoned<CSliderUI>); }},
    {"scrollbar", [] { return static_cast<CControlUI*>(new Poisoned<CScrollBarUI>); }},
    {"edit", [] { return static_cast<CControlUI*>(new Poisoned<CEditUI>); }},
    {"datetime", [] { return static_cast<CControlUI*>(new Poisoned<CDateTimeUI>); }},
    {"combo", [] { return static_cast<CControlUI*>(new Poisoned<CComboUI>); }},
    {"list-label-element",
     [] { return static_cast<CControlUI*>(new Poisoned<CListLabelElementUI>); }},
    {"list-text-element",
     [] { return static_cast<CControlUI*>(new Poisoned<CListTextElementUI>); }},
    {"list-container-element",
     [] { return static_cast<CControlUI*>(new Poisoned<CListContainerElementUI>); }},
    {"list-header-item", [] { return static_cast<CControlUI*>(new Poisoned<CListHeaderItemUI>); }},
    {"box", [] { return static_cast<CControlUI*>(new Poisoned<CVerticalLayoutUI>); }},
};

CControlUI* MakeDisableVictim(const std::string& kind) {
    for (const auto& victim : kDisableVictims) {
        if (kind == victim.kind)
            return victim.make();
    }
    return nullptr;
}

void RunScenario(const std::string& name) {
    Scene s;
    if (name == "tab-killfocus-removes-tab" || name == "tab-killfocus-empties-parent") {
        CTabLayoutUI* tab = Tabs();
        s.Show(tab);
        g_empty = name == "tab-killfocus-empties-parent";
        s.host.Manager().SetFocus(PageField(tab, 0));
        s.Listen("killfocus", PageField(tab, 0));
        EXPECT_FALSE(tab->SelectItem(1));
        EXPECT_EQ(0, s.holder->GetCount());
    } else if (name == "tab-setfocus-removes-tab") {
        CTabLayoutUI* tab = Tabs();
        s.Show(tab);
        s.Listen("setfocus", tab->GetItemAt(1));
        EXPECT_FALSE(tab->SelectItem(1));
    } else if (name == "tab-onsize-removes-tab") {
        CTabLayoutUI* tab = Tabs();
        s.Show(tab);
        tab->GetItemAt(0)->OnSize += &DoomFromDelegate;
        tab->SetPos(Rc(0, 0, 200, 200));
    } else if (name == "hide-box-with-open-edit") {
        CContainerUI* box = new Poisoned<CVerticalLayoutUI>;
        s.Show(box);
        s.Listen("killfocus", OpenEditIn(s, box));
        box->SetVisible(false);
    } else if (name == "hide-parent-of-box-with-open-edit") {
        CContainerUI* outer = new Poisoned<CVerticalLayoutUI>;
        CContainerUI* box = new Poisoned<CVerticalLayoutUI>;
        outer->Add(box);
        outer->Add(Field());
        s.Show(outer);
        s.Listen("killfocus", OpenEditIn(s, box));
        outer->SetVisible(false);
    } else if (name == "layout-onsize") {
        CContainerUI* box = Box();
        s.Show(box);
        box->GetItemAt(0)->OnSize += &DoomFromDelegate;
        box->SetPos(Rc(0, 0, 250, 250));
    } else if (name == "scroll-onsize") {
        CContainerUI* box = Box(true);
        s.Show(box);
        ASSERT_GT(box->GetScrollRange().cy, 0);
        box->GetItemAt(0)->OnSize += &DoomFromDelegate;
        box->SetScrollPos(SIZE{0, 50});
    } else if (name == "bind-oninit") {
        CContainerUI* box = Box();
        g_holder = nullptr;
        g_victim = box;
        box->GetItemAt(0)->OnInit += &DoomFromDelegate;
        box->SetManager(&s.host.Manager(), nullptr, true);
    } else if (name == "lookup-callback") {
        CContainerUI* box = Box();
        s.Show(box);
        EXPECT_EQ(nullptr, box->FindControl(&DoomFromLookup, nullptr, 0));
        EXPECT_EQ(1, g_lookups);
    } else if (name == "tree-folder-buttons") {
        CTreeViewUI* view = Tree(s);
        CControlUI* folder = static_cast<CTreeNodeUI*>(view->GetItemAt(1)->GetInterface("TreeNode"))
                                 ->GetFolderButton();
        s.host.Manager().SetFocus(folder);
        s.Listen("killfocus", folder);
        view->SetFolderButtonsVisible(false);
    } else if (name == "tree-fold-all") {
        CTreeViewUI* view = Tree(s);
        s.host.Manager().SetFocus(view->GetItemAt(1));
        s.Listen("killfocus", view->GetItemAt(1));
        view->ExpandSubtree(false, nullptr);
    } else if (name.compare(0, 16, "disable-focused-") == 0) {
        // Disabling takes the focus; the "killfocus" handler deletes the
        // control while its SetEnabled is still on the stack.
        CControlUI* victim = MakeDisableVictim(name.substr(16));
        ASSERT_NE(nullptr, victim);
        victim->SetFixedHeight(30);
        s.Show(victim);
        winharness::ActivateWindow(s.host.Hwnd());
        s.host.Manager().SetFocus(victim);
        ASSERT_EQ(victim, s.host.Manager().GetFocus());
        s.Listen("killfocus", victim);
        victim->SetEnabled(false);
        EXPECT_EQ(nullptr, s.host.Manager().GetFocus());
    } else {
        FAIL() << "unknown scenario " << name;
    }
    s.StillWorks();
    if (s.doomer)
        s.host.Manager().RemoveNotifyListener(s.doomer.get());
}

}  // namespace

// The child's part; run only by WalkerGone below.
TEST(WalkerGoneChild, Scenario) {
    const char* scenario = getenv(kScenarioVariable);
    if (scenario == nullptr)
        GTEST_SKIP() << "run by WalkerGone in a process of its own";
    RunScenario(scenario);
}

TEST(WalkerGone, AWalkOverChildrenStopsWhenAHandlerDeletesTheWalker) {
    for (const char* scenario :
         {"tab-killfocus-removes-tab", "tab-killfocus-empties-parent", "tab-setfocus-removes-tab",
          "tab-onsize-removes-tab", "hide-box-with-open-edit", "hide-parent-of-box-with-open-edit",
          "layout-onsize", "scroll-onsize", "bind-oninit", "lookup-callback", "tree-folder-buttons",
          "tree-fold-all"}) {
        SCOPED_TRACE(scenario);
        const winharness::ChildResult child =
            winharness::RunSelf("WalkerGoneChild.Scenario", kScenarioVariable, scenario, 60000);
        EXPECT_TRUE(child.Passed()) << "exit code " << child.exitCode << "\n" << child.output;
    }
}

TEST(WalkerGone, DisablingAFocusedControlWhoseKillFocusDeletesItTouchesNothingOfIt) {
    for (const auto& victim : kDisableVictims) {
        const std::string scenario = std::string("disable-focused-") + victim.kind;
        SCOPED_TRACE(scenario);
        const winharness::ChildResult child = winharness::RunSelf(
            "WalkerGoneChild.Scenario", kScenarioVariable, scenario.c_str(), 60000);
        EXPECT_TRUE(child.Passed()) << "exit code " << child.exitCode << "\n" << child.output;
    }
}

namespace {

// An edit that says when it is deleted.
class TrackedEdit : public CEditUI {
public:
    explicit TrackedEdit(bool* alive) : m_alive(alive) { *m_alive = true; }
    ~TrackedEdit() override { *m_alive = false; }

private:
    bool* m_alive;
};

// Removes the edit from its "return" handler, then runs a nested message
// loop (as a message box would), in which the clean-up message arrives
// while the handler is still running.
class RemoveThenWait : public INotifyUI {
public:
    RemoveThenWait(CContainerUI* parent, const bool* alive) : m_parent(parent), m_alive(alive) {}
    void Notify(TUINotify& msg) override {
        if (msg.type != "return")
            return;
        m_parent->Remove(msg.sender);
        winharness::PumpMessages(100);
        aliveInLoop = *m_alive;
    }
    bool aliveInLoop = false;

private:
    CContainerUI* m_parent;
    const bool* m_alive;
};

// Shows root in the active host and focuses edit, which opens its native
// window; that window, or null.
HWND OpenNativeEdit(HostWindow& host, CContainerUI* root, CEditUI* edit) {
    host.Manager().SetRootControl(root);
    winharness::ActivateWindow(host.Hwnd());
    host.Paint();
    host.Manager().SetFocus(edit);
    return ::FindWindowExA(host.Hwnd(), nullptr, "EditWnd", nullptr);
}

}  // namespace

TEST(CleanupAfterHandler, AControlRemovedUnderANativeWindowsMessageGoesWhenItsHandlerReturns) {
    HostWindow host(240, 100);
    CContainerUI* root = new CVerticalLayoutUI;
    bool alive = false;
    CEditUI* edit = new TrackedEdit(&alive);
    edit->SetFixedHeight(30);
    root->Add(edit);
    HWND native = OpenNativeEdit(host, root, edit);
    ASSERT_NE(nullptr, native);
    RemoveThenWait handler(root, &alive);
    host.Manager().AddNotifyListener(&handler);

    ::SendMessageA(native, WM_KEYDOWN, VK_RETURN, 0);
    // Not while its handler ran, even though the clean-up message came.
    EXPECT_TRUE(handler.aliveInLoop);
    EXPECT_EQ(0, root->GetCount());
    // Nothing else reaches the host: only a clean-up message that the end
    // of the handler asked for can delete it now.
    MSG msg;
    while (::PeekMessageA(&msg, host.Hwnd(), UIMsgDelayedCleanup, UIMsgDelayedCleanup, PM_REMOVE))
        ::DispatchMessageA(&msg);
    EXPECT_FALSE(alive);
    host.Manager().RemoveNotifyListener(&handler);
    winharness::PumpMessages(50);
    EXPECT_FALSE(::IsWindow(native));
}

namespace {

// A box that says when it is deleted.
class TrackedBox : public CVerticalLayoutUI {
public:
    explicit TrackedBox(bool* alive) : m_alive(alive) { *m_alive = true; }
    ~TrackedBox() override { *m_alive = false; }

private:
    bool* m_alive;
};

}  // namespace

TEST(CleanupAfterHandler, ABoxHiddenOutsideAnyMessageWhoseEditRemovesItGoesWithoutFurtherInput) {
    // Hiding the box closes its edit; the edit's "killfocus" handler removes
    // the box and runs a nested message loop, in which the clean-up message
    // arrives while the box is still being hidden. Once the call that hid
    // it has returned, the box goes while the window only idles.
    HostWindow host(240, 200);
    CContainerUI* root = new CVerticalLayoutUI;
    bool alive = false;
    CContainerUI* box = new TrackedBox(&alive);
    CEditUI* edit = new CEditUI;
    edit->SetFixedHeight(30);
    box->Add(edit);
    root->Add(box);
    HWND native = OpenNativeEdit(host, root, edit);
    ASSERT_NE(nullptr, native);
    bool aliveInLoop = false;
    NotifyHook hook("killfocus", edit, [&] {
        root->Remove(box);
        winharness::PumpMessages(50);
        aliveInLoop = alive;
    });
    host.Manager().AddNotifyListener(&hook);
    box->SetVisible(false);
    host.Manager().RemoveNotifyListener(&hook);
    EXPECT_TRUE(aliveInLoop);
    EXPECT_EQ(0, root->GetCount());
    winharness::PumpMessages(100);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(::IsWindow(native));
}

// ------------------------------------------------------------------------
// Handlers that remove a sibling of the control being walked over, as the
// application meets them: the walk goes on to the right child.

namespace {

CControlUI* Named(CControlUI* control, const char* name) {
    control->SetName(name);
    control->SetFixedHeight(30);
    return control;
}

}  // namespace

TEST(SiblingRemoved, HidingABoxWhoseFocusedChildsHandlerRemovesItOrAnEarlierOneHidesTheRest) {
    for (const char* removed : {"a", "x"}) {
        SCOPED_TRACE(removed);
        HostWindow host(300, 300);
        CContainerUI* root = new CVerticalLayoutUI;
        CContainerUI* box = new CVerticalLayoutUI;
        root->Add(box);
        host.Manager().SetRootControl(root);
        for (const char* name : {"x", "a", "b", "c", "d"}) box->Add(Named(new CControlUI, name));
        winharness::ActivateWindow(host.Hwnd());
        host.Paint();
        CControlUI* a = host.Manager().FindControl("a");
        CControlUI* victim = host.Manager().FindControl(removed);
        host.Manager().SetFocus(a);
        NotifyHook hook("killfocus", a, [&] { box->Remove(victim); });
        host.Manager().AddNotifyListener(&hook);
        box->SetVisible(false);
        host.Manager().RemoveNotifyListener(&hook);
        EXPECT_EQ(std::string(removed) == "a" ? "x- b- c- d-" : "a- b- c- d-", Shown(box));
        winharness::PumpMessages(20);
    }
}

TEST(SiblingRemoved, ATabWhoseFocusedPageIsRemovedAsItHidesShowsThePageAskedFor) {
    HostWindow host(300, 300);
    CTabLayoutUI* tab = new CTabLayoutUI;
    for (const char* name : {"p0", "p1", "p2"}) {
        CContainerUI* page = new CVerticalLayoutUI;
        page->SetName(name);
        page->Add(Named(new CControlUI, (std::string(name) + "field").c_str()));
        tab->Add(page);
    }
    host.Manager().SetRootControl(tab);
    winharness::ActivateWindow(host.Hwnd());
    host.Paint();
    CControlUI* p0 = tab->GetItemAt(0);
    CControlUI* p2 = tab->GetItemAt(2);
    CControlUI* field = host.Manager().FindControl("p0field");
    host.Manager().SetFocus(field);
    ASSERT_EQ(field, host.Manager().GetFocus());
    NotifyHook hook("killfocus", field, [&] { tab->Remove(p0); });
    host.Manager().AddNotifyListener(&hook);
    EXPECT_TRUE(tab->SelectItem(2));
    host.Manager().RemoveNotifyListener(&hook);
    EXPECT_EQ("p1- p2+", Shown(tab));
    EXPECT_EQ(1, tab->GetCurSel());
    EXPECT_EQ(p2, tab->GetItemAt(tab->GetCurSel()));
    host.Paint();
    EXPECT_EQ(tab->GetPos().right, p2->GetPos().right);
    winharness::PumpMessages(20);
}

TEST(SiblingRemoved, ATickWhoseHandlerRemovesTheChildJustTickedTicksTheNextOneAndItsSubtree) {
    HostWindow host(300, 300);
    CTreeViewUI* view = new CTreeViewUI;
    view->SetCheckBoxesVisible(true);
    host.Manager().SetRootControl(view);
    CTreeNodeUI* top = new CTreeNodeUI;
    top->SetItemText("top");
    for (const char* text : {"a", "b", "c"}) {
        CTreeNodeUI* child = new CTreeNodeUI;
        child->SetItemText(text);
        CTreeNodeUI* grandchild = new CTreeNodeUI;
        grandchild->SetItemText((std::string(text) + "1").c_str());
        child->AddChildNode(grandchild);
        top->AddChildNode(child);
    }
    ASSERT_TRUE(view->Add(top));
    winharness::ActivateWindow(host.Hwnd());
    host.Paint();
    CTreeNodeUI* a = top->GetChildNode(0);
    NotifyHook hook("selectchanged", a->GetCheckBox(), [&] { view->Remove(a); });
    host.Manager().AddNotifyListener(&hook);
    // A click on top's check box.
    const RECT& box = top->GetCheckBox()->GetPos();
    winharness::SendClick(host.Hwnd(), (box.left + box.right) / 2, (box.top + box.bottom) / 2,
                          true);
    host.Manager().RemoveNotifyListener(&hook);
    std::string ticks;
    for (int i = 0; i < view->GetCount(); ++i) {
        CTreeNodeUI* row = static_cast<CTreeNodeUI*>(view->GetItemAt(i)->GetInterface("TreeNode"));
        if (!ticks.empty())
            ticks += ' ';
        ticks += row->GetItemText().GetData();
        ticks += row->GetCheckState() ? '+' : '.';
    }
    EXPECT_EQ("top+ b+ b1+ c+ c1+", ticks);
    winharness::PumpMessages(20);
}
