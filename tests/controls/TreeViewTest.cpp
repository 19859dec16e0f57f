// The tree in a real window: rows in depth-first order with their indents,
// adding and removing subtrees (the rows and the nodes' child lists kept in
// step, a refused add changing nothing), folding and ticking through the
// folder buttons and check boxes, the view's attributes, and a tree built
// from a skin driven by mouse messages through the window.
#include "UICommon.h"

#include "UIBuilder.h"
#include "UIListElements.h"
#include "UIManager.h"
#include "UIScrollBar.h"
#include "UITreeView.h"

#include "ListTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ProbeUI;
using layouttest::HostWindow;
using layouttest::NotifyHook;
using layouttest::RectIs;
using listtest::Journal;

namespace {

// A node named by its text that records its deletion.
class TrackedNode : public CTreeNodeUI {
public:
    TrackedNode(const char* text, std::vector<std::string>* deaths) : m_deaths(deaths) {
        SetItemText(text);
    }
    ~TrackedNode() override {
        if (m_deaths != nullptr)
            m_deaths->push_back(GetItemText().GetData());
    }

private:
    std::vector<std::string>* m_deaths;
};

// A tree node of a kind the view does not take as a row (another class name).
class ForeignNode : public CTreeNodeUI {
public:
    const char* GetClassName() const override { return "ForeignNodeUI"; }
};

// A view that refuses the row of the node with a given text.
class RefusingView : public CTreeViewUI {
public:
    std::string refuse;
    bool Add(CControlUI* control) override {
        return !Refused(control) && CTreeViewUI::Add(control);
    }
    bool AddAt(CControlUI* control, int index) override {
        return !Refused(control) && CTreeViewUI::AddAt(control, index);
    }
    using CTreeViewUI::Add;
    using CTreeViewUI::AddAt;

private:
    bool Refused(CControlUI* control) {
        CTreeNodeUI* node = static_cast<CTreeNodeUI*>(control->GetInterface("TreeNode"));
        return node != nullptr && refuse == node->GetItemText().GetData();
    }
};

// A view filling a 300 x 400 window.
template <class View = CTreeViewUI>
struct TreeFixture {
    TreeFixture() : host(300, 400), view(new View) {
        host.Manager().SetRootControl(view);
        host.Manager().AddNotifyListener(&journal);
    }
    ~TreeFixture() { host.Manager().RemoveNotifyListener(&journal); }

    CTreeNodeUI* Node(const char* text) {
        CTreeNodeUI* node = new TrackedNode(text, &deaths);
        return node;
    }
    // The item texts of the rows, in row order ("-" marks a hidden row).
    std::string Rows() {
        std::string out;
        for (int i = 0; i < view->GetCount(); ++i) {
            CControlUI* row = view->GetItemAt(i);
            CTreeNodeUI* node = static_cast<CTreeNodeUI*>(row->GetInterface("TreeNode"));
            if (!out.empty())
                out += ' ';
            if (!row->IsVisible())
                out += '-';
            out += node != nullptr ? node->GetItemText().GetData() : row->GetText().GetData();
        }
        return out;
    }
    // The item texts of a node's child list.
    static std::string Children(CTreeNodeUI* node) {
        std::string out;
        for (int i = 0; i < node->GetChildCount(); ++i) {
            if (!out.empty())
                out += ' ';
            out += node->GetChildNode(i)->GetItemText().GetData();
        }
        return out;
    }
    // A node with the given children, each with one grandchild ("<child>1").
    CTreeNodeUI* Family(const char* text, std::vector<const char*> children) {
        CTreeNodeUI* top = Node(text);
        for (const char* c : children) {
            CTreeNodeUI* child = Node(c);
            EXPECT_TRUE(top->AddChildNode(child));
            EXPECT_TRUE(child->AddChildNode(Node((std::string(c) + "1").c_str())));
        }
        return top;
    }

    // First: the rows the window still holds record their deletion in it.
    std::vector<std::string> deaths;
    HostWindow host;
    View* view;
    Journal journal;
};

}  // namespace

// ------------------------------------------------------------------ nodes

TEST(TreeNode, RowIsAssembledWhateverTheParent) {
    CLabelUI notANode;
    CTreeNodeUI top;
    CTreeNodeUI child(&top);
    CTreeNodeUI stray(&notANode);
    for (CTreeNodeUI* node : {&top, &child, &stray}) {
        EXPECT_STREQ("TreeNodeUI", node->GetClassName());
        EXPECT_EQ(node, node->GetInterface("TreeNode"));
        EXPECT_EQ(nullptr, node->GetInterface("treenode"));
        EXPECT_EQ(18, node->GetFixedHeight());
        EXPECT_EQ(250, node->GetFixedWidth());
        // The row is the node's one child and holds its four controls.
        ASSERT_EQ(1, node->GetCount());
        EXPECT_EQ(node->GetNodeLayout(), node->GetItemAt(0));
        ASSERT_EQ(4, node->GetNodeLayout()->GetCount());
        EXPECT_EQ(node->GetDottedLine(), node->GetNodeLayout()->GetItemAt(0));
        EXPECT_EQ(node->GetFolderButton(), node->GetNodeLayout()->GetItemAt(1));
        EXPECT_EQ(node->GetCheckBox(), node->GetNodeLayout()->GetItemAt(2));
        EXPECT_EQ(node->GetItemButton(), node->GetNodeLayout()->GetItemAt(3));
        EXPECT_EQ(18, node->GetFolderButton()->GetFixedWidth());
        EXPECT_EQ(18, node->GetCheckBox()->GetFixedWidth());
        EXPECT_FALSE(node->IsCheckBoxVisible());
        EXPECT_TRUE(node->IsFolderButtonVisible());
        EXPECT_FALSE(node->GetItemButton()->IsMouseEnabled());
        EXPECT_TRUE(node->IsUnfolded());
    }
    EXPECT_FALSE(top.GetDottedLine()->IsVisible());
    EXPECT_EQ(2, top.GetDottedLine()->GetFixedWidth());
    // A node parent indents the row and is recorded; its list is untouched.
    EXPECT_TRUE(child.GetDottedLine()->IsVisible());
    EXPECT_EQ(18, child.GetDottedLine()->GetFixedWidth());
    EXPECT_EQ(&top, child.GetParentNode());
    EXPECT_FALSE(top.HasChildren());
    // Any other parent is not recorded.
    EXPECT_EQ(nullptr, stray.GetParentNode());
    EXPECT_FALSE(stray.GetDottedLine()->IsVisible());
}

TEST(TreeNode, AttributesAndLookups) {
    CTreeNodeUI node;
    const struct {
        const char* name;
        const char* value;
    } attributes[] = {
        {"text", "hello"},
        {"horizattr", "padding=\"1,2,3,4\""},
        {"dotlineattr", "bkcolor=\"#FF00FF00\""},
        {"folderattr", "width=\"20\""},
        {"checkboxattr", "width=\"22\""},
        {"itemattr", "textcolor=\"#FF123456\""},
        {"itemhottextcolor", "#FF0000FF"},
        {"selitemtextcolor", "FF00FF00"},
        {"selitemhottextcolor", "#FFFFFF00"},
        {"itemtextcolor", "#FFFF0000"},
    };
    for (const auto& a : attributes) node.SetAttribute(a.name, a.value);
    EXPECT_STREQ("hello", node.GetItemText().GetData());
    EXPECT_TRUE(RectIs(node.GetNodeLayout()->GetPadding(), RECT{1, 2, 3, 4}));
    EXPECT_EQ(0xFF00FF00u, node.GetDottedLine()->GetBkColor());
    EXPECT_EQ(20, node.GetFolderButton()->GetFixedWidth());
    EXPECT_EQ(22, node.GetCheckBox()->GetFixedWidth());
    EXPECT_EQ(0xFF0000FFu, node.GetItemHotTextColor());
    EXPECT_EQ(0xFF00FF00u, node.GetSelItemTextColor());
    EXPECT_EQ(0xFFFFFF00u, node.GetSelItemHotTextColor());
    // The item text colour also goes to the item button at once.
    EXPECT_EQ(0xFFFF0000u, node.GetItemTextColor());
    EXPECT_EQ(0xFFFF0000u, node.GetItemButton()->GetTextColor());

    node.SetCheckState(true);
    EXPECT_TRUE(node.GetCheckState());
    EXPECT_TRUE(node.GetCheckBox()->IsSelected());
    EXPECT_EQ(-1, node.GetRowIndex());
    EXPECT_EQ(-1, node.GetSiblingIndex());
    EXPECT_EQ(&node, node.GetLastDescendant());
    EXPECT_EQ(nullptr, node.GetChildNode(0));
    EXPECT_EQ(nullptr, node.GetChildNode(-1));
}

// ------------- subtrees: removing, inserting, folding, ticking, visibility

TEST(TreeEdge, RemovingANodeRemovesItsDescendantsRowsFirst) {
    TreeFixture<> f;
    CTreeNodeUI* top = f.Family("top", {"a", "b", "c"});
    ASSERT_TRUE(f.view->Add(f.Node("before")));
    ASSERT_TRUE(f.view->Add(top));
    ASSERT_TRUE(f.view->Add(f.Node("after")));
    EXPECT_EQ("before top a a1 b b1 c c1 after", f.Rows());
    EXPECT_EQ(f.view, top->GetChildNode(1)->GetChildNode(0)->GetTreeView());

    for (bool byIndex : {false, true}) {
        SCOPED_TRACE(byIndex);
        if (byIndex) {
            ASSERT_TRUE(f.view->Add(f.Family("top", {"x"})));
            EXPECT_EQ("before after top x x1", f.Rows());
            EXPECT_TRUE(f.view->RemoveAt(2));
        } else {
            EXPECT_TRUE(f.view->Remove(top));
        }
        EXPECT_EQ("before after", f.Rows());
        f.host.Pump();  // the delayed clean-up deletes the removed nodes
    }
    // Leaves first, the node's own row last.
    EXPECT_EQ((std::vector<std::string>{"a1", "a", "b1", "b", "c1", "c", "top", "x1", "x", "top"}),
              f.deaths);
    EXPECT_FALSE(f.view->RemoveAt(2));
    EXPECT_FALSE(f.view->RemoveAt(-1));
}

TEST(TreeEdge, AddAtByIndexInsertsTheSubtreeDepthFirst) {
    TreeFixture<> f;
    for (const char* t : {"r0", "r1", "r2"}) ASSERT_TRUE(f.view->Add(f.Node(t)));
    CTreeNodeUI* top = f.Family("n", {"a", "b"});
    const struct {
        CTreeNodeUI* node;
        int index;
        int result;
        const char* rows;
    } cases[] = {
        // Past the last row: the index must name a row.
        {f.Node("late"), 3, -1, "r0 r1 r2"},
        {f.Node("early"), -1, -1, "r0 r1 r2"},
        {nullptr, 0, -1, "r0 r1 r2"},
        {top, 1, 6, "r0 n a a1 b b1 r1 r2"},
        {f.Node("last"), 7, 8, "r0 n a a1 b b1 r1 last r2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        EXPECT_EQ(c.result, f.view->AddAt(c.node, c.index));
        EXPECT_EQ(c.rows, f.Rows());
        if (c.result < 0 && c.node != nullptr) {
            EXPECT_EQ(nullptr, c.node->GetTreeView());
            delete c.node;
        }
    }
    // Every row put in knows its view and its index.
    for (int i = 0; i < f.view->GetCount(); ++i) {
        CTreeNodeUI* node = static_cast<CTreeNodeUI*>(f.view->GetItemAt(i));
        EXPECT_EQ(f.view, node->GetTreeView());
        EXPECT_EQ(i, node->GetRowIndex());
        EXPECT_EQ(i, node->GetIndex());
    }
    // Before a given row.
    EXPECT_TRUE(f.view->AddAt(f.Node("x"), top->GetChildNode(1)));
    EXPECT_EQ("r0 n a a1 x b b1 r1 last r2", f.Rows());
    CTreeNodeUI* loose = f.Node("loose");
    CTreeNodeUI* y = f.Node("y");
    EXPECT_FALSE(f.view->AddAt(y, loose));
    EXPECT_FALSE(f.view->AddAt(nullptr, static_cast<CTreeNodeUI*>(nullptr)));
    EXPECT_EQ("r0 n a a1 x b b1 r1 last r2", f.Rows());
    delete y;
    delete loose;
}

TEST(TreeEdge, WhereANewChildShows) {
    TreeFixture<> f;
    CTreeNodeUI* top = f.Family("top", {"a", "b"});
    ASSERT_TRUE(f.view->Add(top));
    ASSERT_TRUE(f.view->Add(f.Node("next")));
    // AddChildNode: after the last descendant of the last child.
    ASSERT_TRUE(top->AddChildNode(f.Node("c")));
    EXPECT_EQ("top a a1 b b1 c next", f.Rows());
    // The node's AddAt, appending: right below the node itself.
    ASSERT_TRUE(top->AddAt(f.Node("d"), 99));
    EXPECT_EQ("top d a a1 b b1 c next", f.Rows());
    EXPECT_EQ("a b c d", f.Children(top));
    // The node's AddAt at an index: before that child's rows.
    ASSERT_TRUE(top->AddAt(f.Node("e"), 1));
    EXPECT_EQ("top d a a1 e b b1 c next", f.Rows());
    EXPECT_EQ("a e b c d", f.Children(top));
    // Each child is indented one level below its parent and shares its
    // item-button group.
    CTreeNodeUI* e = top->GetChildNode(1);
    EXPECT_EQ(top, e->GetParentNode());
    EXPECT_EQ(1, e->GetSiblingIndex());
    EXPECT_EQ(0, top->GetSiblingIndex());
    EXPECT_EQ(18, e->GetDottedLine()->GetFixedWidth());
    EXPECT_EQ(34, top->GetChildNode(0)->GetChildNode(0)->GetDottedLine()->GetFixedWidth());
    // Only tree nodes become child nodes; other controls join the node.
    CLabelUI* label = new CLabelUI;
    EXPECT_TRUE(top->Add(label));
    EXPECT_EQ(label, top->GetItemAt(1));
    EXPECT_EQ(5, top->GetChildCount());
    EXPECT_FALSE(top->AddChildNode(nullptr));
    EXPECT_FALSE(top->AddAt(label, 0));
}

TEST(TreeEdge, FoldingKeepsAFoldedChildsSubtreeHidden) {
    TreeFixture<> f;
    CTreeNodeUI* top = f.Node("top");
    CTreeNodeUI* a = f.Node("a");
    ASSERT_TRUE(top->AddChildNode(a));
    ASSERT_TRUE(a->AddChildNode(f.Node("a1")));
    ASSERT_TRUE(a->AddChildNode(f.Node("a2")));
    ASSERT_TRUE(top->AddChildNode(f.Node("b")));
    ASSERT_TRUE(f.view->Add(top));
    const struct {
        CTreeNodeUI* node;
        bool folded;
        const char* rows;
    } steps[] = {
        {a, true, "top a -a1 -a2 b"},
        {top, true, "top -a -a1 -a2 -b"},
        {top, false, "top a -a1 -a2 b"},
        {a, false, "top a a1 a2 b"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.rows);
        // Through the folder button, as a click would.
        s.node->GetFolderButton()->Selected(s.folded);
        EXPECT_EQ(s.rows, f.Rows());
        EXPECT_EQ(!s.folded, s.node->IsUnfolded());
    }
    // Every row at once.
    f.view->ExpandSubtree(false, nullptr);
    EXPECT_EQ("-top -a -a1 -a2 -b", f.Rows());
}

TEST(TreeEdge, TickingANodeTicksItsDescendantsOnly) {
    TreeFixture<> f;
    CTreeNodeUI* top = f.Family("top", {"a", "b"});
    ASSERT_TRUE(f.view->Add(top));
    ASSERT_TRUE(f.view->Add(f.Node("other")));
    auto ticks = [&] {
        std::string out;
        for (int i = 0; i < f.view->GetCount(); ++i)
            out += static_cast<CTreeNodeUI*>(f.view->GetItemAt(i))->GetCheckState() ? 'x' : '.';
        return out;
    };
    EXPECT_EQ("......", ticks());
    EXPECT_TRUE(f.view->CheckSubtree(true, top));
    EXPECT_EQ(".xxxx.", ticks());  // not the node itself
    // A box that changes takes its descendants with it.
    top->GetChildNode(0)->SetCheckState(false);
    EXPECT_EQ("...xx.", ticks());
    // The node's own box follows the click; its descendants follow it.
    top->SetCheckState(true);
    EXPECT_EQ("xxxxx.", ticks());
    EXPECT_TRUE(f.view->CheckSubtree(false, nullptr));
    EXPECT_EQ("......", ticks());
}

TEST(TreeEdge, VisibilityAttributesNeedExactlyTrue) {
    const struct {
        const char* value;
        bool visible;
    } cases[] = {{"true", true}, {"TRUE", false}, {"True", false}, {"1", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TreeFixture<> f;
        ASSERT_TRUE(f.view->Add(f.Family("top", {"a"})));
        f.view->SetAttribute("visiblefolderbtn", c.value);
        f.view->SetAttribute("visiblecheckbtn", c.value);
        EXPECT_EQ(c.visible, f.view->AreFolderButtonsVisible());
        EXPECT_EQ(c.visible, f.view->AreCheckBoxesVisible());
        for (int i = 0; i < f.view->GetCount(); ++i) {
            CTreeNodeUI* node = static_cast<CTreeNodeUI*>(f.view->GetItemAt(i));
            EXPECT_EQ(c.visible, node->IsFolderButtonVisible());
            EXPECT_EQ(c.visible, node->IsCheckBoxVisible());
        }
        // Rows added later follow the view's flags.
        CTreeNodeUI* late = f.Node("late");
        ASSERT_TRUE(f.view->Add(late));
        EXPECT_EQ(c.visible, late->IsFolderButtonVisible());
        EXPECT_EQ(c.visible, late->IsCheckBoxVisible());
    }
}

TEST(TreeView, AttributesClassAndSetters) {
    TreeFixture<> f;
    EXPECT_STREQ("TreeViewUI", f.view->GetClassName());
    EXPECT_EQ(f.view, f.view->GetInterface("TreeView"));
    EXPECT_EQ(nullptr, f.view->GetInterface("treeview"));
    EXPECT_NE(nullptr, f.view->GetInterface("List"));
    EXPECT_FALSE(f.view->GetHeader()->IsVisible());
    EXPECT_TRUE(f.view->AreFolderButtonsVisible());
    EXPECT_FALSE(f.view->AreCheckBoxesVisible());

    CTreeNodeUI* top = f.Family("top", {"a"});
    ASSERT_TRUE(f.view->Add(top));
    // A plain item among the rows: the setters pass it by.
    CListLabelElementUI* plain = new CListLabelElementUI;
    plain->SetText("plain");
    ASSERT_TRUE(f.view->CListUI::Add(plain));
    f.view->SetAttribute("itemminwidth", "120");
    f.view->SetAttribute("itemtextcolor", "#FF112233");
    f.view->SetAttribute("itemhottextcolor", "FF445566");
    f.view->SetAttribute("selitemtextcolor", "#FF778899");
    f.view->SetAttribute("selitemhottextcolor", "#FFAABBCC");
    f.view->SetFolderButtonsVisible(false);
    f.view->SetCheckBoxesVisible(true);
    EXPECT_EQ(120u, f.view->GetItemMinWidth());
    EXPECT_EQ(120, plain->GetMinWidth());
    for (int i = 0; i < 3; ++i) {
        CTreeNodeUI* node = static_cast<CTreeNodeUI*>(f.view->GetItemAt(i));
        EXPECT_EQ(120, node->GetMinWidth());
        EXPECT_EQ(0xFF112233u, node->GetItemTextColor());
        EXPECT_EQ(0xFF445566u, node->GetItemHotTextColor());
        EXPECT_EQ(0xFF778899u, node->GetSelItemTextColor());
        EXPECT_EQ(0xFFAABBCCu, node->GetSelItemHotTextColor());
        EXPECT_FALSE(node->IsFolderButtonVisible());
        EXPECT_TRUE(node->IsCheckBoxVisible());
    }
    // The colours are not kept for later rows; the minimum width is.
    CTreeNodeUI* late = f.Node("late");
    ASSERT_TRUE(f.view->Add(late));
    EXPECT_EQ(0u, late->GetItemTextColor());
    EXPECT_EQ(120, late->GetMinWidth());
    // The list's own attributes still reach the list.
    f.view->SetAttribute("itembkcolor", "#FF010203");
    EXPECT_EQ(0xFF010203u, f.view->GetItemBkColor());

    // Selecting a row sets the item button's colour for its state.
    ASSERT_TRUE(f.view->SelectItem(0));
    EXPECT_EQ(0xFF778899u, top->GetItemButton()->GetTextColor());
    ASSERT_TRUE(f.view->SelectItem(1));
    EXPECT_EQ(0xFF112233u, top->GetItemButton()->GetTextColor());
}

// -------------------------------------------------------- mended faults

TEST(TreeFault, ARemovedNodeLeavesItsParentsChildList) {
    for (bool byIndex : {false, true}) {
        SCOPED_TRACE(byIndex);
        TreeFixture<> f;
        CTreeNodeUI* top = f.Family("top", {"a", "b", "c"});
        ASSERT_TRUE(f.view->Add(top));
        CTreeNodeUI* b = top->GetChildNode(1);
        if (byIndex)
            EXPECT_TRUE(f.view->RemoveAt(b->GetRowIndex()));
        else
            EXPECT_TRUE(f.view->Remove(b));
        f.host.Pump();  // b and b1 are deleted now
        EXPECT_EQ((std::vector<std::string>{"b1", "b"}), f.deaths);
        EXPECT_EQ("a c", f.Children(top));
        EXPECT_EQ("top a a1 c c1", f.Rows());
        // What walks the child list finds only live nodes.
        EXPECT_TRUE(f.view->CheckSubtree(true, top));
        f.view->ExpandSubtree(false, top);
        EXPECT_EQ("top -a -a1 -c -c1", f.Rows());
        EXPECT_TRUE(top->AddChildNode(f.Node("d")));
        EXPECT_EQ("a c d", f.Children(top));
    }
}

TEST(TreeFault, AChildCanBeAddedBelowTheLastRow) {
    TreeFixture<> f;
    CTreeNodeUI* lone = f.Node("lone");
    ASSERT_TRUE(f.view->Add(lone));
    const struct {
        const char* parent;  // null: the lone top node
        const char* child;
        const char* rows;
    } steps[] = {
        {nullptr, "a", "lone a"},
        {"a", "a1", "lone a a1"},
        {nullptr, "b", "lone a a1 b"},
        {"a1", "deep", "lone a a1 deep b"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.rows);
        CTreeNodeUI* parent = lone;
        for (int i = 0; s.parent != nullptr && i < f.view->GetCount(); ++i) {
            CTreeNodeUI* row = static_cast<CTreeNodeUI*>(f.view->GetItemAt(i));
            if (row->GetItemText() == s.parent)
                parent = row;
        }
        CTreeNodeUI* child = f.Node(s.child);
        EXPECT_TRUE(parent->AddChildNode(child));
        EXPECT_EQ(s.rows, f.Rows());
        EXPECT_EQ(f.view, child->GetTreeView());
        EXPECT_EQ(parent, child->GetParentNode());
    }
}

TEST(TreeFault, AFailedAddChangesNothing) {
    // A foreign node in the subtree: the view takes none of it.
    {
        TreeFixture<> f;
        ASSERT_TRUE(f.view->Add(f.Node("first")));
        CTreeNodeUI* top = f.Family("top", {"a"});
        ForeignNode* foreign = new ForeignNode;
        ASSERT_TRUE(top->GetChildNode(0)->AddAt(foreign, 0));  // no view yet: the list only
        EXPECT_FALSE(f.view->Add(top));
        EXPECT_EQ(-1, f.view->AddAt(top, 0));
        EXPECT_EQ("first", f.Rows());
        for (CTreeNodeUI* n : {top, top->GetChildNode(0)}) {
            EXPECT_EQ(nullptr, n->GetTreeView());
            EXPECT_EQ(nullptr, n->GetOwner());
            EXPECT_FALSE(n->OnNotify.HasHandlers());
        }
        // A node already among the rows is not put in twice.
        CTreeNodeUI* first = static_cast<CTreeNodeUI*>(f.view->GetItemAt(0));
        EXPECT_FALSE(f.view->Add(first));
        EXPECT_FALSE(top->AddChildNode(first));
        EXPECT_EQ("first", f.Rows());
        CTreeNodeUI* a = top->GetChildNode(0);
        CTreeNodeUI* a1 = a->GetChildNode(1);
        delete foreign;
        delete a1;
        delete a;
        delete top;
    }
    // A view that refuses one row, at every place of a subtree.
    for (const char* refused : {"top", "a", "a1", "b1"}) {
        SCOPED_TRACE(refused);
        TreeFixture<RefusingView> f;
        ASSERT_TRUE(f.view->Add(f.Node("r0")));
        ASSERT_TRUE(f.view->Add(f.Node("r1")));
        f.view->refuse = refused;
        CTreeNodeUI* top = f.Family("top", {"a", "b"});
        EXPECT_FALSE(f.view->Add(top));
        EXPECT_EQ(-1, f.view->AddAt(top, 1));
        EXPECT_EQ("r0 r1", f.Rows());
        EXPECT_TRUE(f.deaths.empty());  // the rows taken back are not deleted
        EXPECT_EQ(nullptr, top->GetTreeView());
        EXPECT_EQ(nullptr, top->GetChildNode(0)->GetChildNode(0)->GetOwner());
        EXPECT_EQ("a b", f.Children(top));
        // The refused child of a node in the view: its list stays as it was.
        CTreeNodeUI* r0 = static_cast<CTreeNodeUI*>(f.view->GetItemAt(0));
        CTreeNodeUI* child = f.Node(refused);
        EXPECT_FALSE(r0->AddChildNode(child));
        EXPECT_FALSE(r0->AddAt(child, 0));
        EXPECT_FALSE(r0->HasChildren());
        EXPECT_EQ(nullptr, child->GetParentNode());
        EXPECT_EQ(nullptr, child->GetTreeView());
        EXPECT_EQ(2, child->GetDottedLine()->GetFixedWidth());
        EXPECT_EQ("r0 r1", f.Rows());
        // Nothing refused now: the same nodes go in whole.
        f.view->refuse.clear();
        EXPECT_TRUE(r0->AddAt(child, 0));
        EXPECT_EQ(6, f.view->AddAt(top, 1));
        EXPECT_EQ(std::string("r0 top a a1 b b1 ") + refused + " r1", f.Rows());
    }
}

TEST(TreeFault, LinkingANodeUnderItselfIsRefused) {
    TreeFixture<> f;
    CTreeNodeUI* top = f.Family("top", {"a"});
    CTreeNodeUI* a = top->GetChildNode(0);
    CTreeNodeUI* a1 = a->GetChildNode(0);
    EXPECT_FALSE(a1->AddChildNode(top));
    EXPECT_FALSE(a->AddAt(a, 0));
    EXPECT_FALSE(top->AddChildNode(a));  // already a child
    CTreeNodeUI* other = f.Node("other");
    EXPECT_FALSE(other->AddChildNode(a1));  // a child elsewhere
    EXPECT_EQ("a", f.Children(top));
    ASSERT_TRUE(f.view->Add(top));
    EXPECT_EQ("top a a1", f.Rows());
    delete other;
}

TEST(TreeFault, ANodesRemoveAtAndRemoveAllKeepItsRow) {
    TreeFixture<> f;
    CTreeNodeUI* top = f.Family("top", {"a", "b", "c"});
    ASSERT_TRUE(f.view->Add(top));
    EXPECT_TRUE(top->RemoveAt(1));
    EXPECT_FALSE(top->RemoveAt(5));
    EXPECT_EQ("a c", f.Children(top));
    EXPECT_EQ("top a a1 c c1", f.Rows());
    top->RemoveAll();
    EXPECT_FALSE(top->HasChildren());
    EXPECT_EQ("top", f.Rows());
    f.host.Pump();
    // The row and its controls are alive and still the node's.
    ASSERT_EQ(1, top->GetCount());
    EXPECT_EQ(top->GetNodeLayout(), top->GetItemAt(0));
    EXPECT_EQ(4, top->GetNodeLayout()->GetCount());
    top->SetItemText("still");
    top->SetCheckState(true);
    EXPECT_STREQ("still", top->GetItemText().GetData());
    f.host.Paint();
}

// ------------------------------------------------------ a skin on screen

namespace {

// Mouse messages through the window procedure, as the system sends them.
void Click(HostWindow& host, POINT pt) {
    winharness::SendClick(host.Hwnd(), pt.x, pt.y, true);
}

void DoubleClick(HostWindow& host, POINT pt) {
    Click(host, pt);
    winharness::SendMouse(host.Hwnd(), WM_LBUTTONDBLCLK, pt.x, pt.y, MK_LBUTTON);
    winharness::SendMouse(host.Hwnd(), WM_LBUTTONUP, pt.x, pt.y);
}

POINT Centre(CControlUI* control) {
    const RECT& rc = control->GetPos();
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

COLORREF PixelAt(HostWindow& host, POINT pt) {
    HDC dc = ::GetDC(host.Hwnd());
    const COLORREF color = ::GetPixel(dc, pt.x, pt.y);
    ::ReleaseDC(host.Hwnd(), dc);
    return color;
}

}  // namespace

TEST(TreeSkin, NestedNodesOnScreenFoldAndTickByMouse) {
    HostWindow host(300, 400);
    Journal journal;
    host.Manager().AddNotifyListener(&journal);
    // Red folder buttons; a label inside node "b" joins its row.
    const char* skin =
        "<Window><TreeView name=\"tree\" visiblecheckbtn=\"true\" bkcolor=\"#FFFFFFFF\">"
        "<TreeNode text=\"root\" folderattr=\"bkcolor=&quot;#FFFF0000&quot;\">"
        "<TreeNode text=\"a\" folderattr=\"bkcolor=&quot;#FFFF0000&quot;\">"
        "<TreeNode text=\"a1\" folderattr=\"bkcolor=&quot;#FFFF0000&quot;\"/>"
        "<TreeNode text=\"a2\" folderattr=\"bkcolor=&quot;#FFFF0000&quot;\"/></TreeNode>"
        "<TreeNode text=\"b\" folderattr=\"bkcolor=&quot;#FFFF0000&quot;\">"
        "<Label name=\"tag\" text=\"tag\" width=\"30\"/></TreeNode>"
        "</TreeNode>"
        "<TreeNode text=\"second\" folderattr=\"bkcolor=&quot;#FFFF0000&quot;\"/>"
        "</TreeView></Window>";
    CDialogBuilder builder;
    CControlUI* root = builder.Create(skin, NULL, NULL, &host.Manager());
    ASSERT_NE(nullptr, root);
    CTreeViewUI* view = static_cast<CTreeViewUI*>(root->GetInterface("TreeView"));
    ASSERT_NE(nullptr, view);
    host.Manager().SetRootControl(root);
    host.Paint();

    const char* const texts[] = {"root", "a", "a1", "a2", "b", "second"};
    const int indents[] = {0, 18, 34, 34, 18, 0};
    ASSERT_EQ(6, view->GetCount());
    std::vector<CTreeNodeUI*> node;
    for (int i = 0; i < 6; ++i)
        node.push_back(static_cast<CTreeNodeUI*>(view->GetItemAt(i)->GetInterface("TreeNode")));
    const int top = node[0]->GetPos().top;
    const int left = node[0]->GetPos().left;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(texts[i]);
        ASSERT_NE(nullptr, node[i]);
        EXPECT_STREQ(texts[i], node[i]->GetItemText().GetData());
        EXPECT_TRUE(node[i]->IsCheckBoxVisible());
        // One 18-pixel row after the other, each indented by its level.
        const RECT& row = node[i]->GetPos();
        EXPECT_EQ(top + 18 * i, row.top);
        EXPECT_EQ(18, row.bottom - row.top);
        EXPECT_EQ(left, row.left);
        const RECT& folder = node[i]->GetFolderButton()->GetPos();
        EXPECT_EQ(left + indents[i], folder.left);
        EXPECT_EQ(row.top, folder.top);
        EXPECT_EQ(0x0000FFu, PixelAt(host, Centre(node[i]->GetFolderButton())));
    }
    EXPECT_EQ("a b", std::string(node[0]->GetChildNode(0)->GetItemText().GetData()) + " " +
                         node[0]->GetChildNode(1)->GetItemText().GetData());
    // The label nested in "b" stands in its row, after the item button.
    CControlUI* tag = host.Manager().FindControl("tag");
    ASSERT_NE(nullptr, tag);
    EXPECT_EQ(node[4]->GetNodeLayout(), tag->GetParent());
    EXPECT_EQ(node[4]->GetPos().top, tag->GetPos().top);
    EXPECT_EQ(30, tag->GetPos().right - tag->GetPos().left);
    EXPECT_GE(tag->GetPos().left, node[4]->GetItemButton()->GetPos().right);

    // A click on the folder button of "a" folds it: its rows hide, those
    // below move up.
    const POINT a1Folder = Centre(node[2]->GetFolderButton());
    Click(host, Centre(node[1]->GetFolderButton()));
    host.Paint();
    EXPECT_TRUE(node[1]->GetFolderButton()->IsSelected());
    EXPECT_FALSE(node[1]->IsUnfolded());
    EXPECT_FALSE(node[2]->IsVisible());
    EXPECT_FALSE(node[3]->IsVisible());
    EXPECT_EQ(top + 18 * 2, node[4]->GetPos().top);
    EXPECT_EQ(top + 18 * 3, node[5]->GetPos().top);
    // Where a1's folder was, b's check box shows now; b's folder is red.
    EXPECT_NE(0x0000FFu, PixelAt(host, a1Folder));
    EXPECT_EQ(0x0000FFu, PixelAt(host, POINT{left + 18 + 9, top + 18 * 2 + 9}));

    // A double click on the row toggles it: unfolded, then folded again.
    for (bool unfolded : {true, false}) {
        SCOPED_TRACE(unfolded);
        journal.m_seen.clear();
        DoubleClick(host, Centre(node[1]->GetItemButton()));
        host.Paint();
        EXPECT_EQ(unfolded, node[1]->IsUnfolded());
        EXPECT_EQ(!unfolded, node[1]->GetFolderButton()->IsSelected());
        EXPECT_EQ(unfolded, node[2]->IsVisible());
        EXPECT_EQ(top + 18 * (unfolded ? 4 : 2), node[4]->GetPos().top);
        EXPECT_EQ(1, view->GetCurSel());
        EXPECT_NE(std::find(journal.m_seen.begin(), journal.m_seen.end(), "itemdbclick:0:0"),
                  journal.m_seen.end());
    }

    // A click on the root's check box ticks it and its whole subtree.
    Click(host, Centre(node[0]->GetCheckBox()));
    host.Paint();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(i < 5, node[i]->GetCheckState()) << texts[i];
    // Unticking a child takes its subtree along, not its parent.
    Click(host, Centre(node[1]->GetCheckBox()));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(i == 0 || i == 4, node[i]->GetCheckState()) << texts[i];
    host.Manager().RemoveNotifyListener(&journal);
}

TEST(TreeMouse, HoverColoursAndKeysThenTheHoveredRowRemoved) {
    TreeFixture<> f;
    for (const char* t : {"a", "b", "c"}) ASSERT_TRUE(f.view->Add(f.Node(t)));
    f.view->SetItemTextColor(0xFF000010);
    f.view->SetItemHotTextColor(0xFF000020);
    f.view->SetSelItemTextColor(0xFF000030);
    f.view->SetSelItemHotTextColor(0xFF000040);
    f.host.Paint();
    auto row = [&](int i) { return static_cast<CTreeNodeUI*>(f.view->GetItemAt(i)); };
    auto over = [&](int i) {
        const POINT pt = Centre(row(i)->GetItemButton());
        f.host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    };
    auto colour = [&](int i) { return row(i)->GetItemButton()->GetTextColor(); };

    over(0);
    EXPECT_EQ(0xFF000020u, colour(0));
    over(1);
    EXPECT_EQ(0xFF000010u, colour(0));
    EXPECT_EQ(0xFF000020u, colour(1));
    Click(f.host, Centre(row(1)->GetItemButton()));
    EXPECT_EQ(1, f.view->GetCurSel());
    EXPECT_EQ(0xFF000030u, colour(1));
    over(2);
    EXPECT_EQ(0xFF000030u, colour(1));
    over(1);
    EXPECT_EQ(0xFF000040u, colour(1));

    // The keys move the selection through the list.
    f.host.Send(WM_KEYDOWN, VK_DOWN, 0);
    f.host.Send(WM_KEYUP, VK_DOWN, 0);
    EXPECT_EQ(2, f.view->GetCurSel());
    EXPECT_EQ(0xFF000030u, colour(2));
    EXPECT_EQ(0xFF000010u, colour(1));

    // The hovered, focused and selected row goes; the mouse and the keys go
    // on over what is left.
    over(2);
    CTreeNodeUI* c = row(2);
    const POINT where = Centre(c->GetItemButton());
    ASSERT_TRUE(f.view->Remove(c));
    EXPECT_EQ(1, f.view->GetCurSel());  // the removal selected the row before
    f.host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(where.x, where.y + 1));
    f.host.Send(WM_KEYDOWN, VK_UP, 0);
    f.host.Pump();
    f.host.Paint();
    EXPECT_EQ((std::vector<std::string>{"c"}), f.deaths);
    EXPECT_EQ("a b", f.Rows());
    over(1);
    EXPECT_EQ(0xFF000020u, colour(1));
    Click(f.host, Centre(row(1)->GetItemButton()));
    f.host.Send(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(0, f.view->GetCurSel());
}

TEST(TreeSkin, NodesOutsideAViewAndTheNodeDefaults) {
    HostWindow host(300, 200);
    const char* skin =
        "<Window><Default name=\"TreeNode\" value=\"itemtextcolor=&quot;#FF00FF00&quot;\"/>"
        "<VerticalLayout>"
        "<TreeView name=\"tree\"><TreeNode text=\"t\"><TreeNode text=\"u\"/></TreeNode></TreeView>"
        "<Label name=\"before\"/>"
        "<TreeNode text=\"stray\"/>"
        "<Label name=\"after\"/>"
        "</VerticalLayout></Window>";
    CDialogBuilder builder;
    CControlUI* root = builder.Create(skin, NULL, NULL, &host.Manager());
    ASSERT_NE(nullptr, root);
    host.Manager().SetRootControl(root);
    CTreeViewUI* view = static_cast<CTreeViewUI*>(host.Manager().FindControl("tree"));
    ASSERT_NE(nullptr, view);
    ASSERT_EQ(2, view->GetCount());
    for (int i = 0; i < 2; ++i) {
        CTreeNodeUI* node = static_cast<CTreeNodeUI*>(view->GetItemAt(i));
        EXPECT_EQ(0xFF00FF00u, node->GetItemTextColor());
        EXPECT_EQ(&host.Manager(), node->GetManager());
    }
    // A node with neither a view nor a node above it ends its level.
    EXPECT_NE(nullptr, host.Manager().FindControl("before"));
    EXPECT_EQ(nullptr, host.Manager().FindControl("after"));
    EXPECT_EQ(2, static_cast<CContainerUI*>(root->GetInterface("Container"))->GetCount());
}

TEST(TreeFault, ANodeDeletedOutsideAViewLeavesNoLinkBehind) {
    TreeFixture<> f;
    CTreeNodeUI* top = f.Family("top", {"a", "b", "c"});
    CTreeNodeUI* b = top->GetChildNode(1);
    CTreeNodeUI* b1 = b->GetChildNode(0);
    delete b;
    ASSERT_EQ(2, top->GetChildCount());
    EXPECT_EQ("a c", f.Children(top));
    EXPECT_EQ(nullptr, b1->GetParentNode());
    // What is left goes into a view and onto the screen whole.
    ASSERT_TRUE(f.view->Add(top));
    f.host.Paint();
    EXPECT_EQ("top a a1 c c1", f.Rows());
    delete b1;
}

namespace {

// A node that counts what the view asks of the rows: renumbering, lookups
// of its interfaces and the walks over it.
long g_treeWork = 0;

class CountedNode : public CTreeNodeUI {
public:
    void SetIndex(int index) override {
        ++g_treeWork;
        CTreeNodeUI::SetIndex(index);
    }
    void* GetInterface(const char* name) override {
        ++g_treeWork;
        return CTreeNodeUI::GetInterface(name);
    }
    CControlUI* FindControl(FINDCONTROLPROC proc, void* data, UINT flags) override {
        ++g_treeWork;
        return CTreeNodeUI::FindControl(proc, data, flags);
    }
};

// Work of removing, clean-up and repaint included, a node with `children`
// children that stands between a row above it and a quarter as many rows
// below, the last child selected; what the user sees is checked.
long RemoveParentOf(int children) {
    HostWindow host(300, 400);
    CTreeViewUI* view = new CTreeViewUI;
    view->SetAttribute("vscrollbar", "true");
    host.Manager().SetRootControl(view);
    CTreeNodeUI* above = new CountedNode;
    above->SetItemText("above");
    view->Add(above);
    CTreeNodeUI* parent = new CountedNode;
    for (int i = 0; i < children; ++i) parent->AddChildNode(new CountedNode);
    EXPECT_TRUE(view->Add(parent));
    for (int i = 0; i < children / 4; ++i) view->Add(new CountedNode);
    host.Paint();
    EXPECT_TRUE(view->SelectItem(children + 1));

    g_treeWork = 0;
    EXPECT_TRUE(view->Remove(parent));
    host.Pump();  // the delayed clean-up deletes the removed rows
    host.Paint();
    const long work = g_treeWork;

    EXPECT_EQ(1 + children / 4, view->GetCount());
    EXPECT_EQ(0, above->GetRowIndex());
    // The selection passed to the row that followed the removed ones, and
    // every row below knows its new place.
    EXPECT_EQ(1, view->GetCurSel());
    for (int i : {1, children / 8, children / 4}) {
        IListItemUI* item = static_cast<IListItemUI*>(view->GetItemAt(i)->GetInterface("ListItem"));
        EXPECT_EQ(i, item->GetIndex());
    }
    const RECT& body = view->GetList()->GetPos();
    EXPECT_EQ((1 + children / 4) * 18 - (body.bottom - body.top), view->GetScrollRange().cy);
    return work;
}

}  // namespace

// Four times the children, about four times the work (sixteen times, were
// each removal to renumber the rows after it): each removed row and each row
// after them is dealt with a few times, never once per removed row.
TEST(TreeScale, RemovingANodeOfManyChildrenIsLinear) {
    const long small = RemoveParentOf(2500);
    const long large = RemoveParentOf(10000);
    EXPECT_LE(large, 5 * small) << small << " -> " << large;
    EXPECT_LE(large, 20L * 12500) << large;
}

namespace {

// A row that counts how often it is shown or hidden and placed.
struct RowWork {
    int shown = 0;
    int placed = 0;
};

class PlacedNode : public CTreeNodeUI {
public:
    explicit PlacedNode(RowWork* work) : m_work(work) {}
    void SetVisible(bool visible) override {
        ++m_work->shown;
        CTreeNodeUI::SetVisible(visible);
    }
    void SetPos(RECT rc) override {
        ++m_work->placed;
        CTreeNodeUI::SetPos(rc);
    }

private:
    RowWork* m_work;
};

}  // namespace

// A node of many children folded and unfolded by clicks on its folder
// button: each child is hidden and shown once, and the children come back
// to the places they had without being laid out again, though the view's
// scroll bar goes and comes back with them.
TEST(TreeScale, FoldingANodeOfManyChildrenTouchesEachRowOnceAndLaysNoneOutAgain) {
    HostWindow host(300, 400);
    CTreeViewUI* view = new CTreeViewUI;
    view->SetAttribute("vscrollbar", "true");
    host.Manager().SetRootControl(view);
    CTreeNodeUI* top = new CTreeNodeUI;
    top->SetItemText("top");
    ASSERT_TRUE(view->Add(top));
    std::vector<RowWork> work(400);
    std::vector<CTreeNodeUI*> children;
    for (RowWork& w : work) {
        children.push_back(new PlacedNode(&w));
        ASSERT_TRUE(top->AddChildNode(children.back()));
    }
    host.Paint();
    CScrollBarUI* bar = view->GetVerticalScrollBar();
    ASSERT_TRUE(bar->IsVisible());
    const int range = bar->GetScrollRange();
    const RECT tenth = children[9]->GetPos();
    const RECT folder = top->GetFolderButton()->GetPos();
    const int x = (folder.left + folder.right) / 2, y = (folder.top + folder.bottom) / 2;
    for (RowWork& w : work) w = RowWork();

    host.Click(x, y);
    host.Paint();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_FALSE(children[0]->IsVisible());
    host.Click(x, y);
    host.Paint();

    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(range, bar->GetScrollRange());
    EXPECT_TRUE(RectIs(children[9]->GetPos(), tenth));
    int placed = 0;
    for (size_t i = 0; i < work.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(children[i]->IsVisible());
        ASSERT_EQ(2, work[i].shown);
        placed += work[i].placed;
    }
    // Before, every row was placed twice on the way back: once across the
    // bar's room, once beside it.
    EXPECT_EQ(0, placed);
    // And the pointer finds the rows where they show: the tenth child's.
    CControlUI* under = host.Manager().FindControl(POINT{x, (tenth.top + tenth.bottom) / 2});
    while (under != nullptr && under != children[9]) under = under->GetParent();
    EXPECT_EQ(children[9], under);
}

// -------------------------------------------- ticks whose handlers meddle

TEST(TreeWalk, TickingVisitsEveryChildStillThereOnceWhateverAHandlerMoves) {
    // "top" with children c0 c1 c2 c3, each with one child; ticking top's
    // box ticks them. The handler of c1's "selectchanged" removes c1, the
    // earlier c0 or the later c2, or puts a new child "n" in front of them.
    enum Meddle { RemoveCurrent, RemoveEarlier, RemoveLater, InsertInFront };
    const struct {
        Meddle meddle;
        const char* name;
        const char* ticks;
    } cases[] = {
        {RemoveCurrent, "remove current", "top+ c0+ c01+ c2+ c21+ c3+ c31+ after."},
        {RemoveEarlier, "remove earlier", "top+ c1+ c11+ c2+ c21+ c3+ c31+ after."},
        {RemoveLater, "remove later", "top+ c0+ c01+ c1+ c11+ c3+ c31+ after."},
        // The child put in is not visited: only the children there when the
        // tick began take it.
        {InsertInFront, "insert in front", "top+ n. c0+ c01+ c1+ c11+ c2+ c21+ c3+ c31+ after."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TreeFixture<> f;
        CTreeNodeUI* top = f.Family("top", {"c0", "c1", "c2", "c3"});
        ASSERT_TRUE(f.view->Add(top));
        ASSERT_TRUE(f.view->Add(f.Node("after")));
        CTreeNodeUI* c[4];
        for (int i = 0; i < 4; ++i) c[i] = top->GetChildNode(i);
        f.journal.m_seen.clear();
        f.journal.m_senders.clear();
        NotifyHook hook("selectchanged", c[1]->GetCheckBox(), [&] {
            switch (k.meddle) {
                case RemoveCurrent:
                    f.view->Remove(c[1]);
                    break;
                case RemoveEarlier:
                    f.view->Remove(c[0]);
                    break;
                case RemoveLater:
                    f.view->Remove(c[2]);
                    break;
                case InsertInFront:
                    top->AddAt(f.Node("n"), 0);
                    break;
            }
        });
        f.host.Manager().AddNotifyListener(&hook);
        top->SetCheckState(true);
        f.host.Manager().RemoveNotifyListener(&hook);

        std::string ticks;
        for (int i = 0; i < f.view->GetCount(); ++i) {
            CTreeNodeUI* row = static_cast<CTreeNodeUI*>(f.view->GetItemAt(i));
            if (!ticks.empty())
                ticks += ' ';
            ticks += row->GetItemText().GetData();
            ticks += row->GetCheckState() ? '+' : '.';
            // Every box that changed said so once.
            int changed = 0;
            for (size_t j = 0; j < f.journal.m_seen.size(); ++j) {
                if (f.journal.m_senders[j] == row->GetCheckBox() &&
                    f.journal.m_seen[j].compare(0, 14, "selectchanged:") == 0)
                    ++changed;
            }
            EXPECT_EQ(row->GetCheckState() ? 1 : 0, changed) << row->GetItemText().GetData();
        }
        EXPECT_EQ(k.ticks, ticks);
        f.host.Pump();
    }
}
