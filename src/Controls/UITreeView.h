// CTreeNodeUI and CTreeViewUI: a list whose rows form a tree.
//
// The hierarchy lives in the nodes: each node knows its parent node and its
// child nodes (not owned). The view is a list that holds every node of every
// level as one flat run of rows in depth-first order, a node and then its
// descendants, and owns them as rows: removing a row deletes the node.
// Folding a node hides the rows of its descendants (a folded descendant keeps
// its own subtree hidden when an ancestor unfolds); ticking a node's check
// box ticks every descendant's box.
//
// A node draws its own row, a horizontal layout of four controls: a dotted
// line whose fixed width indents the row (2 + 16 pixels per level), a folder
// button (selected means folded), a check box and an item button carrying
// the text. The view listens to the nodes' double clicks and to their folder
// buttons and check boxes through delegates on their OnNotify lists.
//
// Linking is checked before anything changes, so an add either succeeds
// whole or leaves tree and rows as they were: a node joins at most one child
// list and one view, never under itself, and a view takes a subtree only
// when every node of it is a tree node that is not a row anywhere yet. A node
// removed from the view leaves its parent's child list before it is deleted.
// A node that waits for the delayed clean-up is refused by every add, as
// every container refuses such a control (IContainerUI::Add).
#pragma once

#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UIDelegate.h"
#include "UILabel.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UIManager.h"
#include "UIPtrArray.h"
#include "UIString.h"

#include <vector>

namespace ProbeUI {

class CTreeViewUI;

class CTreeNodeUI : public CListContainerElementUI {
public:
    // A parent that is not a tree node is not recorded.
    explicit CTreeNodeUI(CControlUI* parent = nullptr);
    ~CTreeNodeUI() override;

    const char* GetClassName() const override;
    // "TreeNode": this node; anything else as the list container element.
    void* GetInterface(const char* name) override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    bool Select(bool select = true) override;

    // The node's child list: a tree node becomes a child node, any other
    // control a child of the node itself (Add only). The indexes of AddAt,
    // RemoveAt and RemoveAll are those of the child list; the row layout is
    // never removed through them. Removing a child node in a view deletes
    // its rows (by default through the delayed clean-up). A control waiting
    // for that clean-up is refused (false, nothing changed), under a view or
    // not: outside one the child list, which owns nothing, would keep a
    // pointer to what the clean-up frees.
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    void SetItemText(const char* text);
    CUIString GetItemText() const;
    void SetCheckState(bool check);
    bool GetCheckState() const;
    void SetUnfolded(bool unfolded);
    bool IsUnfolded() const;

    bool HasChildren() const;
    int GetChildCount() const;
    // Null out of range.
    CTreeNodeUI* GetChildNode(int index) const;
    CUIPtrArray GetChildNodes() const;
    // The child's subtree goes in after this node's last descendant.
    // Refuses what Add refuses.
    bool AddChildNode(CTreeNodeUI* child);
    // Empties the child's subtree from the leaves up, then takes it out of
    // the child list and, in a view, out of the rows (which deletes it).
    bool RemoveChildNode(CTreeNodeUI* child);

    void SetParentNode(CTreeNodeUI* parent);
    CTreeNodeUI* GetParentNode() const;
    void SetTreeView(CTreeViewUI* view);
    CTreeViewUI* GetTreeView() const;

    void SetFolderButtonVisible(bool visible);
    bool IsFolderButtonVisible() const;
    void SetCheckBoxVisible(bool visible);
    bool IsCheckBoxVisible() const;

    // Position among the view's rows, -1 without a view or when absent.
    int GetRowIndex() const;
    // Without a parent the row index; else the place in the parent's list.
    int GetSiblingIndex() const;
    CTreeNodeUI* GetLastDescendant();
    // Indents the child one level below this node and gives it this node's
    // view and item-button group. Returns child.
    CTreeNodeUI* PrepareChild(CTreeNodeUI* child);

    void SetItemTextColor(DWORD color);
    DWORD GetItemTextColor() const;
    void SetItemHotTextColor(DWORD color);
    DWORD GetItemHotTextColor() const;
    void SetSelItemTextColor(DWORD color);
    DWORD GetSelItemTextColor() const;
    void SetSelItemHotTextColor(DWORD color);
    DWORD GetSelItemHotTextColor() const;

    CHorizontalLayoutUI* GetNodeLayout() const;
    CLabelUI* GetDottedLine() const;
    CCheckBoxUI* GetFolderButton() const;
    CCheckBoxUI* GetCheckBox() const;
    COptionUI* GetItemButton() const;

    // The node as a tree node when its class name says so (ignoring case),
    // else null.
    static CTreeNodeUI* FromControl(CControlUI* control);

protected:
    bool m_unfolded;
    DWORD m_itemTextColor;
    DWORD m_itemHotTextColor;
    DWORD m_selItemTextColor;
    DWORD m_selItemHotTextColor;
    CTreeViewUI* m_treeView;
    CHorizontalLayoutUI* m_nodeLayout;
    CCheckBoxUI* m_folderButton;
    CLabelUI* m_dottedLine;
    CCheckBoxUI* m_checkBox;
    COptionUI* m_itemButton;
    CTreeNodeUI* m_parentNode;
    CUIPtrArray m_childNodes;  // CTreeNodeUI*, not owned

private:
    friend class CTreeViewUI;

    // child may be linked under this node: it is no list's row, is not
    // linked elsewhere and is neither this node nor one of its ancestors.
    bool CanAdopt(CTreeNodeUI* child) const;
    void SetItemButtonColor(DWORD color);
    // Empties the child lists of this node's subtree and records its nodes
    // leaves first, this node last: the order in which they go.
    void Dismantle(std::vector<CControlUI*>& order);
};

class CTreeViewUI : public CListUI, public INotifyUI {
public:
    CTreeViewUI();
    ~CTreeViewUI() override;

    const char* GetClassName() const override;
    // "TreeView": this view; anything else as the list.
    void* GetInterface(const char* name) override;
    void SetAttribute(const char* name, const char* value) override;
    // The row at index as by Remove (its subtree first).
    bool RemoveAt(int index) override;
    void RemoveAll() override;
    void Notify(TUINotify& msg) override;

    using CListUI::Add;
    using CListUI::AddAt;
    using CListUI::Remove;

    // Appends the node's row and, after it, its subtree in depth-first order.
    // False, with nothing changed, when a node of the subtree is a row
    // already or waits for the delayed clean-up: a row removed from the
    // view is deleted by that clean-up and is never taken back.
    virtual bool Add(CTreeNodeUI* node);
    // The node's row goes in before the one standing at index (which must
    // name a row), its subtree after it; answers the index behind the last
    // row put in, -1 when nothing was. Both refuse what Add refuses.
    virtual bool AddAt(CTreeNodeUI* node, CTreeNodeUI* before);
    virtual int AddAt(CTreeNodeUI* node, int index);
    // Removes the node's subtree, takes it out of its parent's child list and
    // removes its row; the rows go as the list's removed items go (by
    // default through the delayed clean-up, refused by every add meanwhile).
    virtual bool Remove(CTreeNodeUI* node);
    virtual bool OnCheckBoxNotify(void* param);
    virtual bool OnFolderNotify(void* param);
    virtual bool OnItemDblClickNotify(void* param);
    // Ticks the descendants of node (every row for null), not node itself.
    virtual bool CheckSubtree(bool tick, CTreeNodeUI* node);
    // Shows or hides the descendants of node (every row for null); a folded
    // node keeps its own descendants hidden.
    virtual void ExpandSubtree(bool expand, CTreeNodeUI* node);
    virtual void SetFolderButtonsVisible(bool visible);
    virtual bool AreFolderButtonsVisible() const;
    virtual void SetCheckBoxesVisible(bool visible);
    virtual bool AreCheckBoxesVisible() const;
    virtual void SetItemMinWidth(UINT width);
    virtual UINT GetItemMinWidth() const;
    // Applied to the rows there are now; nothing is stored for later rows.
    virtual void SetItemTextColor(DWORD color);
    virtual void SetItemHotTextColor(DWORD color);
    virtual void SetSelItemTextColor(DWORD color);
    virtual void SetSelItemHotTextColor(DWORD color);

protected:
    UINT m_itemMinWidth;
    bool m_folderButtonsVisible;
    bool m_checkBoxesVisible;

private:
    // The node's row at index, then its descendants'; every row put in is
    // recorded in `rows`. False at the first row refused.
    bool InsertRows(CTreeNodeUI* node, int index, bool append, std::vector<CTreeNodeUI*>& rows);
    // Puts node and its subtree in at index (append: at the end); on a
    // refusal the rows already put in are taken out again. The count of rows
    // put in, -1 on failure.
    int InsertSubtree(CTreeNodeUI* node, int index, bool append);
    // Takes a row out of the list without deleting its node.
    void DetachRow(CTreeNodeUI* node);
    // The handlers, the view's flags and the view itself on a new row.
    void AdoptRow(CTreeNodeUI* node);
    // visit(node) for each child of node, or for every row that is a tree
    // node when node is null, as CContainerUI::WalkChildren walks (both
    // through UIWalkControls): each child or row still there when its turn
    // comes is visited once, in order, whatever the handlers remove or put
    // in meanwhile, and the walk ends when visit answers false, or this view
    // or node is deleted (then false).
    template <class Visit>
    bool WalkNodes(CTreeNodeUI* node, Visit visit);
    template <class Apply>
    void ForEachNodeRow(Apply apply);
};

}  // namespace ProbeUI
