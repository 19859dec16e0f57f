// The selection keys of lists, trees and combos as a keyboard user meets
// them: keys queued for the window (the combo's pop-up while it is open) and
// handled by the framework's own message loop, then the selection and the
// notifications read back.
//
// Each case builds a window whose panel holds one control of five rows,
// spoils the control or its rows in one way, types keys and compares. A
// control that is disabled, or that sits in a disabled panel, takes no key:
// the selection stays and nothing is sent, also when the key is handed to
// the control or its selected row directly (whoever holds the focus). A key
// with nothing that can be picked beyond the selection keeps it where it
// is; End from further up lands on the last row that can be picked. The
// plain moves, and the first rows spoilt (which Home and Up always
// handled), stay in the table as what must keep working.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UICombo.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UIManager.h"
#include "UITreeView.h"

#include "../core/LayoutTestSupport.h"
#include "ListTestSupport.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProbeUI;
using layouttest::HostWindow;

namespace {

enum Kind { KindList, KindTree, KindCombo, KindOpenCombo };

const char* KindName(Kind kind) {
    static const char* const names[] = {"list", "tree", "closed combo", "open combo"};
    return names[kind];
}

// How a case spoils the control or its rows.
enum Way {
    WayNone,
    WayDisabled,       // the control itself
    WayPanelDisabled,  // the panel that holds it
    WayLastHidden,
    WayLastDisabled,
    WayLastFolded,  // tree: the last top node folded, its two children hidden
    WayFirstHidden,
    WayFirstDisabled,
};

const char* WayName(Way way) {
    static const char* const names[] = {
        "plain",         "disabled",    "in a disabled panel", "last row hidden",
        "last disabled", "last folded", "first row hidden",    "first disabled"};
    return names[way];
}

bool Disables(Way way) {
    return way == WayDisabled || way == WayPanelDisabled;
}

// Keys as the system queues them for the window, then the loop until all of
// them are handled. A window that is gone (a pop-up closed meanwhile) takes
// nothing.
void Type(HWND window, const std::vector<int>& keys, bool shift = false) {
    BYTE state[256];
    if (shift) {
        ::GetKeyboardState(state);
        state[VK_SHIFT] = 0x80;
        ::SetKeyboardState(state);
    }
    for (int vk : keys) {
        ::PostMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
        ::PostMessageA(window, WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001));
    }
    ::PostQuitMessage(0);
    CManagerUI::MessageLoop();
    if (shift) {
        ::GetKeyboardState(state);
        state[VK_SHIFT] = 0;
        ::SetKeyboardState(state);
    }
}

void HandKey(CControlUI* control, int vk) {
    if (control == nullptr)
        return;
    TUIEvent event = {};
    event.kind = EventKeyDown;
    event.key = static_cast<char>(vk);
    event.wParam = static_cast<WPARAM>(vk);
    event.timestamp = ::GetTickCount();
    control->HandleEvent(event);
}

CListLabelElementUI* LabelRow(int n) {
    CListLabelElementUI* row = new CListLabelElementUI;
    row->SetText(("r" + std::to_string(n)).c_str());
    row->SetFixedHeight(20);
    return row;
}

CTreeNodeUI* TreeNode(const char* text) {
    CTreeNodeUI* node = new CTreeNodeUI;
    node->SetItemText(text);
    return node;
}

// A window with a panel that holds one control of five rows: list rows
// r0 … r4, tree rows t0 t1 t2 c0 c1 (c0 and c1 children of t2), combo items
// r0 … r4.
struct Subject {
    explicit Subject(Kind kind) : kind(kind), host(320, 300), panel(new CVerticalLayoutUI) {
        CVerticalLayoutUI* root = new CVerticalLayoutUI;
        root->Add(panel);
        host.Manager().SetRootControl(root);
        host.Manager().AddNotifyListener(&journal);
        switch (kind) {
            case KindList: {
                list = new CListUI;
                for (int i = 0; i < 5; ++i) list->Add(LabelRow(i));
                control = list;
                break;
            }
            case KindTree: {
                tree = new CTreeViewUI;
                control = list = tree;
                break;
            }
            case KindCombo:
            case KindOpenCombo: {
                combo = new CComboUI;
                combo->SetFixedHeight(24);
                combo->SetFixedWidth(120);
                for (int i = 0; i < 5; ++i) combo->Add(LabelRow(i));
                control = combo;
                break;
            }
        }
        panel->Add(control);
        if (tree != nullptr) {
            for (const char* t : {"t0", "t1", "t2"}) EXPECT_TRUE(tree->Add(TreeNode(t)));
            CTreeNodeUI* t2 = Node(2);
            EXPECT_TRUE(t2->AddChildNode(TreeNode("c0")));
            EXPECT_TRUE(t2->AddChildNode(TreeNode("c1")));
        }
        host.Paint();
    }
    ~Subject() {
        host.Manager().RemoveNotifyListener(&journal);
        winharness::PumpMessages();
    }

    CControlUI* Row(int i) { return combo != nullptr ? combo->GetItemAt(i) : list->GetItemAt(i); }
    CTreeNodeUI* Node(int i) { return static_cast<CTreeNodeUI*>(tree->GetItemAt(i)); }
    IListOwnerUI* Owner() {
        return static_cast<IListOwnerUI*>(control->GetInterface("IListOwner"));
    }
    int Selection() { return Owner()->GetCurSel(); }
    // What the control told the user about: moves, activations, drop-downs.
    std::vector<std::string> Told() const {
        std::vector<std::string> told;
        for (const std::string& seen : journal.m_seen) {
            if (seen.rfind("itemselect:", 0) == 0 || seen.rfind("itemactivate:", 0) == 0 ||
                seen.rfind("dropdown:", 0) == 0)
                told.push_back(seen);
        }
        return told;
    }

    void SpoilRows(Way way) {
        switch (way) {
            case WayLastHidden:
                Row(4)->SetVisible(false);
                break;
            case WayLastDisabled:
                Row(4)->SetEnabled(false);
                break;
            case WayLastFolded:
                Node(2)->GetFolderButton()->Selected(true);
                ASSERT_FALSE(Row(3)->IsVisible());
                ASSERT_FALSE(Row(4)->IsVisible());
                break;
            case WayFirstHidden:
                Row(0)->SetVisible(false);
                break;
            case WayFirstDisabled:
                Row(0)->SetEnabled(false);
                break;
            default:
                break;
        }
        host.Paint();
    }
    void Disable(Way way) {
        if (way == WayDisabled)
            control->SetEnabled(false);
        else if (way == WayPanelDisabled)
            panel->SetEnabled(false);
    }
    // The window that takes the keys: the pop-up while the combo is open.
    HWND KeyWindow() {
        return combo != nullptr && combo->GetDropWindow() != nullptr
                   ? combo->GetDropWindow()->GetHWND()
                   : host.Hwnd();
    }

    Kind kind;
    HostWindow host;
    CVerticalLayoutUI* panel;
    CControlUI* control = nullptr;
    CListUI* list = nullptr;
    CTreeViewUI* tree = nullptr;
    CComboUI* combo = nullptr;
    listtest::Journal journal;
};

struct Case {
    Way way;
    int start;              // the selection before the keys
    std::vector<int> keys;  // an open combo takes one key: each closes it
    int expected;           // the selection after them
    int moved;              // -1: nothing is told; else "itemselect" told once, from start
};

// Row 4 spoilt at the end (rows 3 and 4 for the folded tree), or row 0 at
// the start: `last` is the last row that can be picked.
std::vector<Case> CasesFor(Kind kind) {
    const bool open = kind == KindOpenCombo;
    const std::vector<int> typed = kind == KindList || kind == KindTree
                                       ? std::vector<int>{VK_DOWN, VK_END, VK_HOME, VK_RETURN}
                                       : std::vector<int>{VK_DOWN, VK_END, VK_HOME, VK_F4};
    std::vector<Case> cases = {
        // What holds: the keys move, and say so once.
        {WayNone, 1, {VK_DOWN}, 2, 2},
        {WayNone, 1, {VK_END}, 4, 4},
        {WayNone, 3, {VK_HOME}, 0, 0},
        {WayNone, 3, {VK_UP}, 2, 2},
        // Rows spoilt at the start: Home and Up stop on the first that can
        // be picked (also before).
        {WayFirstHidden, 3, {VK_HOME}, 1, 1},
        {WayFirstHidden, 1, {VK_UP}, 1, -1},
        {WayFirstDisabled, 1, {VK_HOME}, 1, -1},
        {WayFirstDisabled, 2, {VK_UP}, 1, 1},
    };
    if (kind == KindCombo || open)
        cases.push_back({WayFirstDisabled, 1, {VK_PRIOR}, 1, -1});
    std::vector<Way> ends = {WayLastHidden, WayLastDisabled};
    if (kind == KindTree)
        ends.push_back(WayLastFolded);
    for (Way way : ends) {
        const int last = way == WayLastFolded ? 2 : 3;
        cases.push_back({way, last, {VK_END}, last, -1});
        cases.push_back({way, last, {VK_DOWN}, last, -1});
        cases.push_back({way, 1, {VK_END}, last, last});
        // A combo's Page Down is its Down.
        if (kind == KindCombo || open)
            cases.push_back({way, last, {VK_NEXT}, last, -1});
        if (!open)
            cases.push_back({way, last - 1, {VK_DOWN, VK_DOWN, VK_END}, last, last});
    }
    for (Way way : {WayDisabled, WayPanelDisabled}) {
        if (open) {
            for (int vk : {VK_DOWN, VK_END, VK_HOME}) cases.push_back({way, 1, {vk}, 1, -1});
        } else {
            cases.push_back({way, 1, typed, 1, -1});
        }
    }
    return cases;
}

void RunCase(Kind kind, const Case& c) {
    Subject s(kind);
    ASSERT_NO_FATAL_FAILURE(s.SpoilRows(c.way));
    s.Owner()->SelectItem(c.start, false);
    ASSERT_EQ(c.start, s.Selection());
    s.host.Manager().SetFocus(s.control);
    if (kind == KindOpenCombo) {
        ASSERT_TRUE(s.combo->Activate());
        ASSERT_NE(nullptr, s.combo->GetDropWindow());
    }
    s.Disable(c.way);
    s.journal.m_seen.clear();

    Type(s.KeyWindow(), c.keys);
    if (Disables(c.way)) {
        // The control itself refuses them, whoever holds the focus.
        for (int vk : c.keys) {
            HandKey(s.control, vk);
            HandKey(s.Row(s.Selection()), vk);
        }
        winharness::PumpMessages();
    }

    EXPECT_EQ(c.expected, s.Selection());
    // Every key closes the pop-up: by a choice, by staying, or because the
    // combo can no longer be used.
    if (kind == KindOpenCombo) {
        EXPECT_TRUE(
            winharness::PumpUntil([&s] { return s.combo->GetDropWindow() == nullptr; }, 2000));
    }
    std::vector<std::string> told;
    if (c.moved >= 0)
        told.push_back("itemselect:" + std::to_string(c.moved) + ":" + std::to_string(c.start));
    EXPECT_EQ(told, s.Told());
    // Only the selected row is marked.
    for (int i = 0; i < 5; ++i) {
        IListItemUI* row = static_cast<IListItemUI*>(s.Row(i)->GetInterface("ListItem"));
        EXPECT_EQ(i == c.expected, row->IsSelected()) << "row " << i;
    }
}

std::string KeyNames(const std::vector<int>& keys) {
    std::string out;
    for (int vk : keys) {
        const char* name = vk == VK_DOWN     ? "Down"
                           : vk == VK_UP     ? "Up"
                           : vk == VK_END    ? "End"
                           : vk == VK_HOME   ? "Home"
                           : vk == VK_RETURN ? "Return"
                           : vk == VK_F4     ? "F4"
                           : vk == VK_NEXT   ? "Page Down"
                           : vk == VK_PRIOR  ? "Page Up"
                                             : "?";
        out += out.empty() ? name : std::string(" ") + name;
    }
    return out;
}

void RunTable(Kind kind) {
    for (const Case& c : CasesFor(kind)) {
        SCOPED_TRACE(std::string(KindName(kind)) + ", " + WayName(c.way) + ", from " +
                     std::to_string(c.start) + ": " + KeyNames(c.keys));
        RunCase(kind, c);
    }
}

}  // namespace

TEST(SelectionKeys, List) {
    RunTable(KindList);
}

TEST(SelectionKeys, Tree) {
    RunTable(KindTree);
}

TEST(SelectionKeys, ClosedCombo) {
    RunTable(KindCombo);
}

// The pop-up closes when another window takes the focus: no other test's
// window may be activated meanwhile.
TEST(SelectionKeysPopUp, OpenCombo) {
    RunTable(KindOpenCombo);
}

// A thousand rows: the arrows, Home and End keep the selection in view, and
// End stops on the last row that can be picked.
TEST(SelectionKeys, ThousandRowsKeepTheSelectionInView) {
    HostWindow host(300, 200);
    CListUI* list = new CListUI;
    list->SetAttribute("vscrollbar", "true");
    host.Manager().SetRootControl(list);
    for (int i = 0; i < 1000; ++i) list->Add(LabelRow(i));
    list->GetItemAt(999)->SetVisible(false);
    host.Paint();
    host.Manager().SetFocus(list);
    const struct {
        int vk;
        int expected;
    } steps[] = {{VK_DOWN, 0}, {VK_END, 998}, {VK_DOWN, 998}, {VK_UP, 997},
                 {VK_HOME, 0}, {VK_END, 998}, {VK_END, 998},  {VK_HOME, 0}};
    for (const auto& step : steps) {
        Type(host.Hwnd(), {step.vk});
        host.Paint();
        SCOPED_TRACE(KeyNames({step.vk}));
        ASSERT_EQ(step.expected, list->GetCurSel());
        const RECT body = list->GetList()->GetPos();
        const RECT row = list->GetItemAt(step.expected)->GetPos();
        EXPECT_GE(row.top, body.top);
        EXPECT_LE(row.bottom, body.bottom);
    }
}

// A tree is one stop of Tab: its rows' folder buttons, check boxes and item
// buttons are not, whatever the number of rows; the arrows move inside it
// and a click on a folder button still folds.
TEST(SelectionKeys, TreeIsOneTabStop) {
    HostWindow host(320, 300);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    CButtonUI* before = new CButtonUI;
    before->SetFixedHeight(24);
    CButtonUI* after = new CButtonUI;
    after->SetFixedHeight(24);
    CTreeViewUI* tree = new CTreeViewUI;
    root->Add(before);
    root->Add(tree);
    root->Add(after);
    host.Manager().SetRootControl(root);
    for (const char* t : {"t0", "t1", "t2"}) ASSERT_TRUE(tree->Add(TreeNode(t)));
    CTreeNodeUI* t2 = static_cast<CTreeNodeUI*>(tree->GetItemAt(2));
    ASSERT_TRUE(t2->AddChildNode(TreeNode("c0")));
    ASSERT_TRUE(t2->AddChildNode(TreeNode("c1")));
    tree->SetCheckBoxesVisible(true);
    before->SetName("before");
    after->SetName("after");
    tree->SetName("tree");
    host.Paint();
    ASSERT_EQ(5, tree->GetCount());
    // The focused control by name; a row, or a button of a row, by its text.
    auto focused = [&host]() -> std::string {
        CControlUI* focus = host.Manager().GetFocus();
        if (focus == nullptr)
            return "none";
        if (!focus->GetName().IsEmpty())
            return focus->GetName().GetData();
        CControlUI* row = focus->GetInterface("TreeNode") != nullptr ? focus
                          : focus->GetParent() != nullptr ? focus->GetParent()->GetParent()
                                                          : nullptr;
        CTreeNodeUI* node =
            row != nullptr ? static_cast<CTreeNodeUI*>(row->GetInterface("TreeNode")) : nullptr;
        std::string out = focus->GetClassName();
        if (node != nullptr)
            out += std::string(" of ") + node->GetItemText().GetData();
        return out;
    };

    host.Manager().SetFocus(before);
    Type(host.Hwnd(), {VK_TAB});
    EXPECT_EQ("tree", focused());
    Type(host.Hwnd(), {VK_TAB});
    EXPECT_EQ("after", focused());
    Type(host.Hwnd(), {VK_TAB}, true);
    EXPECT_EQ("tree", focused());
    Type(host.Hwnd(), {VK_TAB}, true);
    EXPECT_EQ("before", focused());

    // Inside it the arrows move the selection.
    Type(host.Hwnd(), {VK_TAB});
    ASSERT_EQ("tree", focused());
    Type(host.Hwnd(), {VK_DOWN, VK_DOWN, VK_DOWN});
    EXPECT_EQ(2, tree->GetCurSel());
    // The selected row holds the focus now; one Tab leaves the tree from
    // there too, and Shift+Tab comes back to the tree.
    host.Paint();
    Type(host.Hwnd(), {VK_TAB});
    EXPECT_EQ("after", focused());
    Type(host.Hwnd(), {VK_TAB}, true);
    EXPECT_EQ("tree", focused());

    // A click on t2's folder button folds it; End then stays on t2.
    host.Paint();
    const RECT folder = t2->GetFolderButton()->GetPos();
    host.Click((folder.left + folder.right) / 2, (folder.top + folder.bottom) / 2);
    EXPECT_FALSE(tree->GetItemAt(3)->IsVisible());
    EXPECT_FALSE(tree->GetItemAt(4)->IsVisible());
    Type(host.Hwnd(), {VK_END});
    EXPECT_EQ(2, tree->GetCurSel());
}
