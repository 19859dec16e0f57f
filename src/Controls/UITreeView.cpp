// CTreeNodeUI and CTreeViewUI (see UITreeView.h).
//
// Every add runs in three steps: first the whole subtree is checked (tree
// nodes only, none a row of a list yet or waiting for the delayed clean-up,
// no node under itself), then the rows go in one by one through the view's
// container operations (so a view that refuses a row is heard), and only
// when all of them are in do the nodes get the view's handlers, flags and
// the view itself. A refused row takes the rows already put in out again
// without deleting their nodes, and a child list entry made for the add is
// taken back, so a failed add changes nothing.
//
// Handlers of the notifications the view sends on (a check box or folder
// button changing, "itemdbclick") may delete rows or the view itself; every
// loop that calls out re-reads what it walks and stops once the view is gone.
#include "UICommon.h"

#include "UITreeView.h"

#include "UIAttributeValue.h"

#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

// The fixed size of a node, and how far each level indents its row.
const int kNodeHeight = 18;
const int kNodeWidth = 250;
const int kIndentStep = 16;
const int kTopLineWidth = 2;

bool IsType(const TUINotify* msg, const char* type) {
    return msg != nullptr && msg->type == type;
}

CTreeNodeUI* NodeInterface(CControlUI* control) {
    return control != nullptr ? static_cast<CTreeNodeUI*>(control->GetInterface("TreeNode"))
                              : nullptr;
}

// The node whose row holds control (a check box or folder button), or null.
CTreeNodeUI* NodeOfRowControl(CControlUI* control) {
    CControlUI* row = control != nullptr ? control->GetParent() : nullptr;
    return NodeInterface(row != nullptr ? row->GetParent() : nullptr);
}

// The node and its whole subtree may become rows: every one of them is a
// tree node, none is an item of a list yet and none waits for the delayed
// clean-up.
bool CanBecomeRows(CTreeNodeUI* node) {
    if (node == nullptr || CTreeNodeUI::FromControl(node) == nullptr ||
        node->GetOwner() != nullptr || CManagerUI::IsAwaitingCleanup(node))
        return false;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CTreeNodeUI* child = node->GetChildNode(i);
        if (child != nullptr && !CanBecomeRows(child))
            return false;
    }
    return true;
}

// A button inside a row. The tree is one stop of Tab and its arrows move
// between the rows, so no button of a row is a stop of its own (else every
// shown row would hold Tab twice, and a large tree would trap it). A click
// still focuses and toggles it.
template <class Button>
class CRowButton : public Button {
public:
    UINT GetControlFlags() const override {
        return Button::GetControlFlags() & ~static_cast<UINT>(UIFlagTabStop);
    }
};

// What PrepareChild changes on a child, so a failed add can restore it.
struct TChildLinks {
    explicit TChildLinks(CTreeNodeUI* child)
        : node(child),
          parent(child->GetParentNode()),
          view(child->GetTreeView()),
          lineVisible(child->GetDottedLine()->IsVisible()),
          lineWidth(child->GetDottedLine()->GetFixedWidth()),
          group(child->GetItemButton()->GetGroup()) {}
    void Restore() const {
        node->GetDottedLine()->SetVisible(lineVisible);
        node->GetDottedLine()->SetFixedWidth(lineWidth);
        node->SetParentNode(parent);
        node->GetItemButton()->SetGroup(group.GetData());
        node->SetTreeView(view);
    }
    CTreeNodeUI* node;
    CTreeNodeUI* parent;
    CTreeViewUI* view;
    bool lineVisible;
    int lineWidth;
    CUIString group;
};

}  // namespace

// -------------------------------------------------------------------- node

CTreeNodeUI::CTreeNodeUI(CControlUI* parent)
    : m_unfolded(true),
      m_itemTextColor(0),
      m_itemHotTextColor(0),
      m_selItemTextColor(0),
      m_selItemHotTextColor(0),
      m_treeView(nullptr),
      m_nodeLayout(new CHorizontalLayoutUI),
      m_folderButton(new CRowButton<CCheckBoxUI>),
      m_dottedLine(new CLabelUI),
      m_checkBox(new CRowButton<CCheckBoxUI>),
      m_itemButton(new CRowButton<COptionUI>),
      m_parentNode(nullptr) {
    SetFixedHeight(kNodeHeight);
    SetFixedWidth(kNodeWidth);
    m_folderButton->SetFixedWidth(GetFixedHeight());
    m_checkBox->SetFixedWidth(GetFixedHeight());
    m_dottedLine->SetFixedWidth(kTopLineWidth);
    m_dottedLine->SetVisible(false);
    m_checkBox->SetVisible(false);
    m_itemButton->SetAttribute("align", "left");
    m_itemButton->SetMouseEnabled(false);
    // A parent that is not a tree node is ignored; the row is assembled all
    // the same, so its controls always have an owner.
    if (CTreeNodeUI* parentNode = FromControl(parent)) {
        m_dottedLine->SetVisible(parentNode->IsVisible());
        m_dottedLine->SetFixedWidth(parentNode->m_dottedLine->GetFixedWidth() + kIndentStep);
        m_parentNode = parentNode;
    }
    m_nodeLayout->Add(m_dottedLine);
    m_nodeLayout->Add(m_folderButton);
    m_nodeLayout->Add(m_checkBox);
    m_nodeLayout->Add(m_itemButton);
    CContainerUI::Add(m_nodeLayout);
}

CTreeNodeUI::~CTreeNodeUI() {
    // A node deleted while still linked (outside a view, or before its
    // parent) leaves no pointer to itself behind in either direction.
    if (m_parentNode != nullptr) {
        const int at = m_parentNode->m_childNodes.Find(this);
        if (at >= 0)
            m_parentNode->m_childNodes.Remove(at);
    }
    for (int i = 0; i < m_childNodes.GetSize(); ++i) {
        CTreeNodeUI* child = static_cast<CTreeNodeUI*>(m_childNodes.GetAt(i));
        if (child != nullptr && child->m_parentNode == this)
            child->m_parentNode = nullptr;
    }
}

CTreeNodeUI* CTreeNodeUI::FromControl(CControlUI* control) {
    if (control == nullptr)
        return nullptr;
    const char* name = control->GetClassName();
    if (name == nullptr || _stricmp(name, "TreeNodeUI") != 0)
        return nullptr;
    return NodeInterface(control);
}

const char* CTreeNodeUI::GetClassName() const {
    return "TreeNodeUI";
}

void* CTreeNodeUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "TreeNode") == 0)
        return static_cast<CTreeNodeUI*>(this);
    return CListContainerElementUI::GetInterface(name);
}

void CTreeNodeUI::SetItemButtonColor(DWORD color) {
    m_itemButton->SetTextColor(color);
}

void CTreeNodeUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent<CContainerUI>(event, m_owner))
        return;
    CUILifeWatch watch(m_life);
    CListContainerElementUI::HandleEvent(event);
    if (watch.Dead())
        return;
    switch (event.kind) {
        case EventDblClick:
            if (!IsEnabledInTree())
                return;
            if (m_manager != nullptr) {
                m_manager->SendNotify(this, "itemdbclick");
                if (watch.Dead())
                    return;
            }
            Invalidate();
            return;
        case EventMouseEnter:
            if (!IsEnabled())
                SetItemButtonColor(m_itemButton->GetDisabledTextColor());
            else if (m_selected && m_selItemHotTextColor != 0)
                SetItemButtonColor(m_selItemHotTextColor);
            else
                SetItemButtonColor(m_itemHotTextColor);
            return;
        case EventMouseLeave:
            if (!IsEnabled())
                SetItemButtonColor(m_itemButton->GetDisabledTextColor());
            else if (!m_selected)
                SetItemButtonColor(m_itemTextColor);
            else if (m_selItemTextColor != 0)
                SetItemButtonColor(m_selItemTextColor);
            return;
        default:
            return;
    }
}

void CTreeNodeUI::SetAttribute(const char* name, const char* value) {
    if (name == nullptr || value == nullptr)
        return;
    if (strcmp(name, "text") == 0)
        SetItemText(value);
    else if (strcmp(name, "horizattr") == 0)
        m_nodeLayout->ApplyAttributeList(value);
    else if (strcmp(name, "dotlineattr") == 0)
        m_dottedLine->ApplyAttributeList(value);
    else if (strcmp(name, "folderattr") == 0)
        m_folderButton->ApplyAttributeList(value);
    else if (strcmp(name, "checkboxattr") == 0)
        m_checkBox->ApplyAttributeList(value);
    else if (strcmp(name, "itemattr") == 0)
        m_itemButton->ApplyAttributeList(value);
    else if (strcmp(name, "itemtextcolor") == 0)
        SetItemTextColor(UIAttr::Color(value));
    else if (strcmp(name, "itemhottextcolor") == 0)
        SetItemHotTextColor(UIAttr::Color(value));
    else if (strcmp(name, "selitemtextcolor") == 0)
        SetSelItemTextColor(UIAttr::Color(value));
    else if (strcmp(name, "selitemhottextcolor") == 0)
        SetSelItemHotTextColor(UIAttr::Color(value));
    else
        CListContainerElementUI::SetAttribute(name, value);
}

bool CTreeNodeUI::Select(bool select) {
    CUILifeWatch watch(m_life);
    const bool result = CListContainerElementUI::Select(select);
    if (!watch.Dead())
        SetItemButtonColor(m_selected ? m_selItemTextColor : m_itemTextColor);
    return result;
}

// ------------------------------------------------------------ child list

bool CTreeNodeUI::CanAdopt(CTreeNodeUI* child) const {
    // A row of a list already, or on its way out: outside a view the child
    // list would keep a pointer that the clean-up frees.
    if (child == nullptr || child->GetOwner() != nullptr || CManagerUI::IsAwaitingCleanup(child))
        return false;
    // Linked under another node, or already in this list.
    if (child->m_parentNode != nullptr &&
        (child->m_parentNode != this || m_childNodes.Find(child) >= 0))
        return false;
    for (const CTreeNodeUI* p = this; p != nullptr; p = p->m_parentNode) {
        if (p == child)
            return false;
    }
    return true;
}

bool CTreeNodeUI::Add(CControlUI* control) {
    if (control == nullptr)
        return false;
    const char* name = control->GetClassName();
    if (name != nullptr && _stricmp(name, "TreeNodeUI") == 0)
        return AddChildNode(FromControl(control));
    return CContainerUI::Add(control);
}

bool CTreeNodeUI::AddAt(CControlUI* control, int index) {
    CTreeNodeUI* child = NodeInterface(control);
    if (!CanAdopt(child))
        return false;
    if (m_treeView != nullptr && !CanBecomeRows(child))
        return false;
    const bool insert = index >= 0 && index < m_childNodes.GetSize();
    // An inserted child's rows go before its new next sibling's; an
    // appended child's right below this node's row.
    CTreeNodeUI* anchor = nullptr;
    if (insert) {
        anchor = GetChildNode(index);
    } else if (m_treeView != nullptr) {
        const int row = GetRowIndex();
        if (row >= 0)
            anchor = NodeInterface(m_treeView->GetItemAt(row + 1));
    }
    if (!(insert ? m_childNodes.InsertAt(index, child) : m_childNodes.Add(child)))
        return false;
    const TChildLinks before(child);
    PrepareChild(child);
    if (m_treeView == nullptr)
        return true;
    const bool added =
        anchor != nullptr ? m_treeView->AddAt(child, anchor) : m_treeView->Add(child);
    if (!added) {
        m_childNodes.Remove(m_childNodes.Find(child));
        before.Restore();
    }
    return added;
}

bool CTreeNodeUI::Remove(CControlUI* control) {
    return RemoveChildNode(NodeInterface(control));
}

bool CTreeNodeUI::RemoveAt(int index) {
    return RemoveChildNode(GetChildNode(index));
}

void CTreeNodeUI::RemoveAll() {
    // The row layout stays: only the child nodes go.
    while (HasChildren()) {
        if (!RemoveChildNode(GetChildNode(0)))
            return;
    }
}

bool CTreeNodeUI::AddChildNode(CTreeNodeUI* child) {
    if (FromControl(child) == nullptr || !CanAdopt(child))
        return false;
    if (m_treeView != nullptr && !CanBecomeRows(child))
        return false;
    // The subtree goes in below the last row of this node's subtree.
    CTreeNodeUI* anchor = this;
    CTreeNodeUI* last = GetChildNode(GetChildCount() - 1);
    if (last != nullptr)
        anchor = last->GetLastDescendant();
    if (!m_childNodes.Add(child))
        return false;
    const TChildLinks before(child);
    PrepareChild(child);
    if (m_treeView == nullptr)
        return true;
    const int at = anchor->GetRowIndex() + 1;
    // Below the last row there is nothing to stand before: append.
    const bool added =
        at < m_treeView->GetCount() ? m_treeView->AddAt(child, at) >= 0 : m_treeView->Add(child);
    if (!added) {
        m_childNodes.Remove(m_childNodes.Find(child));
        before.Restore();
    }
    return added;
}

bool CTreeNodeUI::RemoveChildNode(CTreeNodeUI* child) {
    const int at = child != nullptr ? m_childNodes.Find(child) : -1;
    if (at < 0)
        return false;
    m_childNodes.Remove(at);
    child->m_parentNode = nullptr;
    // The view takes the rows of the whole subtree out at once; outside a
    // view the subtree only comes apart.
    if (m_treeView != nullptr) {
        m_treeView->Remove(child);
    } else {
        std::vector<CControlUI*> unlinked;
        child->Dismantle(unlinked);
    }
    return true;
}

void CTreeNodeUI::Dismantle(std::vector<CControlUI*>& order) {
    for (int i = 0; i < m_childNodes.GetSize(); ++i) {
        CTreeNodeUI* child = static_cast<CTreeNodeUI*>(m_childNodes.GetAt(i));
        if (child == nullptr)
            continue;
        child->Dismantle(order);
        child->m_parentNode = nullptr;
    }
    m_childNodes.Empty();
    order.push_back(this);
}

bool CTreeNodeUI::HasChildren() const {
    return m_childNodes.GetSize() > 0;
}

int CTreeNodeUI::GetChildCount() const {
    return m_childNodes.GetSize();
}

CTreeNodeUI* CTreeNodeUI::GetChildNode(int index) const {
    if (index < 0 || index >= m_childNodes.GetSize())
        return nullptr;
    return static_cast<CTreeNodeUI*>(m_childNodes.GetAt(index));
}

CUIPtrArray CTreeNodeUI::GetChildNodes() const {
    return m_childNodes;
}

CTreeNodeUI* CTreeNodeUI::GetLastDescendant() {
    CTreeNodeUI* node = this;
    while (CTreeNodeUI* last = node->GetChildNode(node->GetChildCount() - 1)) node = last;
    return node;
}

CTreeNodeUI* CTreeNodeUI::PrepareChild(CTreeNodeUI* child) {
    if (child == nullptr)
        return nullptr;
    child->m_dottedLine->SetVisible(true);
    child->m_dottedLine->SetFixedWidth(m_dottedLine->GetFixedWidth() + kIndentStep);
    child->m_parentNode = this;
    child->m_itemButton->SetGroup(m_itemButton->GetGroup());
    child->m_treeView = m_treeView;
    return child;
}

int CTreeNodeUI::GetRowIndex() const {
    if (m_treeView == nullptr)
        return -1;
    return m_treeView->GetItemIndex(const_cast<CTreeNodeUI*>(this));
}

int CTreeNodeUI::GetSiblingIndex() const {
    if (m_parentNode == nullptr)
        return m_treeView != nullptr ? GetRowIndex() : -1;
    return m_parentNode->m_childNodes.Find(const_cast<CTreeNodeUI*>(this));
}

// ------------------------------------------------------ plain accessors

void CTreeNodeUI::SetItemText(const char* text) {
    m_itemButton->SetText(text);
}

CUIString CTreeNodeUI::GetItemText() const {
    return m_itemButton->GetText();
}

void CTreeNodeUI::SetCheckState(bool check) {
    m_checkBox->Selected(check);
}

bool CTreeNodeUI::GetCheckState() const {
    return m_checkBox->IsSelected();
}

void CTreeNodeUI::SetUnfolded(bool unfolded) {
    m_unfolded = unfolded;
}

bool CTreeNodeUI::IsUnfolded() const {
    return m_unfolded;
}

void CTreeNodeUI::SetParentNode(CTreeNodeUI* parent) {
    m_parentNode = parent;
}

CTreeNodeUI* CTreeNodeUI::GetParentNode() const {
    return m_parentNode;
}

void CTreeNodeUI::SetTreeView(CTreeViewUI* view) {
    m_treeView = view;
}

CTreeViewUI* CTreeNodeUI::GetTreeView() const {
    return m_treeView;
}

void CTreeNodeUI::SetFolderButtonVisible(bool visible) {
    m_folderButton->SetVisible(visible);
}

bool CTreeNodeUI::IsFolderButtonVisible() const {
    return m_folderButton->IsVisible();
}

void CTreeNodeUI::SetCheckBoxVisible(bool visible) {
    m_checkBox->SetVisible(visible);
}

bool CTreeNodeUI::IsCheckBoxVisible() const {
    return m_checkBox->IsVisible();
}

void CTreeNodeUI::SetItemTextColor(DWORD color) {
    m_itemTextColor = color;
    SetItemButtonColor(color);
}

DWORD CTreeNodeUI::GetItemTextColor() const {
    return m_itemTextColor;
}

// The colours of the other states show at the next repaint of the row.
#define PROBEUI_TREE_NODE_COLOR(Get, Set, field) \
    void CTreeNodeUI::Set(DWORD color) {         \
        field = color;                           \
        Invalidate();                            \
    }                                            \
    DWORD CTreeNodeUI::Get() const {             \
        return field;                            \
    }
PROBEUI_TREE_NODE_COLOR(GetItemHotTextColor, SetItemHotTextColor, m_itemHotTextColor)
PROBEUI_TREE_NODE_COLOR(GetSelItemTextColor, SetSelItemTextColor, m_selItemTextColor)
PROBEUI_TREE_NODE_COLOR(GetSelItemHotTextColor, SetSelItemHotTextColor, m_selItemHotTextColor)
#undef PROBEUI_TREE_NODE_COLOR

CHorizontalLayoutUI* CTreeNodeUI::GetNodeLayout() const {
    return m_nodeLayout;
}

CLabelUI* CTreeNodeUI::GetDottedLine() const {
    return m_dottedLine;
}

CCheckBoxUI* CTreeNodeUI::GetFolderButton() const {
    return m_folderButton;
}

CCheckBoxUI* CTreeNodeUI::GetCheckBox() const {
    return m_checkBox;
}

COptionUI* CTreeNodeUI::GetItemButton() const {
    return m_itemButton;
}

// -------------------------------------------------------------------- view

CTreeViewUI::CTreeViewUI()
    : m_itemMinWidth(0), m_folderButtonsVisible(true), m_checkBoxesVisible(false) {
    if (m_header != nullptr)
        m_header->SetVisible(false);
}

CTreeViewUI::~CTreeViewUI() {}

const char* CTreeViewUI::GetClassName() const {
    return "TreeViewUI";
}

void* CTreeViewUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "TreeView") == 0)
        return static_cast<CTreeViewUI*>(this);
    return CListUI::GetInterface(name);
}

void CTreeViewUI::SetAttribute(const char* name, const char* value) {
    if (name == nullptr || value == nullptr)
        return;
    if (strcmp(name, "visiblefolderbtn") == 0)
        SetFolderButtonsVisible(UIAttr::IsTrue(value));
    else if (strcmp(name, "visiblecheckbtn") == 0)
        SetCheckBoxesVisible(UIAttr::IsTrue(value));
    else if (strcmp(name, "itemminwidth") == 0)
        SetItemMinWidth(static_cast<UINT>(atoi(value)));
    else if (strcmp(name, "itemtextcolor") == 0)
        SetItemTextColor(UIAttr::Color(value));
    else if (strcmp(name, "itemhottextcolor") == 0)
        SetItemHotTextColor(UIAttr::Color(value));
    else if (strcmp(name, "selitemtextcolor") == 0)
        SetSelItemTextColor(UIAttr::Color(value));
    else if (strcmp(name, "selitemhottextcolor") == 0)
        SetSelItemHotTextColor(UIAttr::Color(value));
    else
        CListUI::SetAttribute(name, value);
}

void CTreeViewUI::Notify(TUINotify& /*msg*/) {}

// -------------------------------------------------------------- adding

bool CTreeViewUI::InsertRows(CTreeNodeUI* node, int index, bool append,
                             std::vector<CTreeNodeUI*>& rows) {
    // Through the container slots, so a view that refuses a row is heard.
    IContainerUI* list = this;
    const int at = index + static_cast<int>(rows.size());
    if (!(append ? list->Add(node) : list->AddAt(node, at)))
        return false;
    rows.push_back(node);
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CTreeNodeUI* child = node->GetChildNode(i);
        if (child != nullptr && !InsertRows(child, index, append, rows))
            return false;
    }
    return true;
}

void CTreeViewUI::DetachRow(CTreeNodeUI* node) {
    const int index = GetItemIndex(node);
    if (index < 0 || m_body == nullptr)
        return;
    const bool autoDestroy = m_body->IsAutoDestroy();
    m_body->SetAutoDestroy(false);
    CListUI::RemoveAt(index);
    m_body->SetAutoDestroy(autoDestroy);
    node->SetOwner(nullptr);
    node->SetIndex(-1);
}

void CTreeViewUI::AdoptRow(CTreeNodeUI* node) {
    node->OnNotify += MakeDelegate(this, &CTreeViewUI::OnItemDblClickNotify);
    node->GetFolderButton()->OnNotify += MakeDelegate(this, &CTreeViewUI::OnFolderNotify);
    node->GetCheckBox()->OnNotify += MakeDelegate(this, &CTreeViewUI::OnCheckBoxNotify);
    node->SetFolderButtonVisible(m_folderButtonsVisible);
    node->SetCheckBoxVisible(m_checkBoxesVisible);
    if (m_itemMinWidth > 0)
        node->SetMinWidth(static_cast<int>(m_itemMinWidth));
    node->SetTreeView(this);
}

int CTreeViewUI::InsertSubtree(CTreeNodeUI* node, int index, bool append) {
    if (!CanBecomeRows(node))
        return -1;
    std::vector<CTreeNodeUI*> rows;
    if (!InsertRows(node, index, append, rows)) {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) DetachRow(*it);
        return -1;
    }
    for (CTreeNodeUI* row : rows) AdoptRow(row);
    return static_cast<int>(rows.size());
}

bool CTreeViewUI::Add(CTreeNodeUI* node) {
    return InsertSubtree(node, GetCount(), true) >= 0;
}

int CTreeViewUI::AddAt(CTreeNodeUI* node, int index) {
    // The index must name a row; appending is Add's.
    if (index < 0 || index >= GetCount())
        return -1;
    const int rows = InsertSubtree(node, index, false);
    return rows < 0 ? -1 : index + rows;
}

bool CTreeViewUI::AddAt(CTreeNodeUI* node, CTreeNodeUI* before) {
    if (node == nullptr && before == nullptr)
        return false;
    const int index = before != nullptr ? GetItemIndex(before) : -1;
    if (index < 0)
        return false;
    return AddAt(node, index) >= 0;
}

// ------------------------------------------------------------ removing

bool CTreeViewUI::Remove(CTreeNodeUI* node) {
    if (node == nullptr || GetItemIndex(node) < 0)
        return false;
    // The parent must not keep a pointer to a node about to be deleted.
    if (CTreeNodeUI* parent = node->GetParentNode()) {
        const int at = parent->m_childNodes.Find(node);
        if (at >= 0)
            parent->m_childNodes.Remove(at);
        node->SetParentNode(nullptr);
    }
    // All rows of the subtree in one pass, leaves first: row by row, every
    // removal would renumber every row after it.
    std::vector<CControlUI*> rows;
    node->Dismantle(rows);
    return RemoveRows(rows);
}

bool CTreeViewUI::RemoveAt(int index) {
    CControlUI* row = GetItemAt(index);
    if (row == nullptr)
        return false;
    if (CTreeNodeUI* node = NodeInterface(row))
        return Remove(node);
    return CListUI::RemoveAt(index);
}

void CTreeViewUI::RemoveAll() {
    CListUI::RemoveAll();
}

// --------------------------------------------------------- notifications

bool CTreeViewUI::OnCheckBoxNotify(void* param) {
    TUINotify* msg = static_cast<TUINotify*>(param);
    if (!IsType(msg, "selectchanged"))
        return true;
    CTreeNodeUI* node = NodeOfRowControl(msg->sender);
    if (node != nullptr && node->GetCheckBox() == msg->sender)
        CheckSubtree(node->GetCheckBox()->IsSelected(), node);
    return true;
}

bool CTreeViewUI::OnFolderNotify(void* param) {
    TUINotify* msg = static_cast<TUINotify*>(param);
    if (!IsType(msg, "selectchanged"))
        return true;
    CTreeNodeUI* node = NodeOfRowControl(msg->sender);
    if (node != nullptr && node->GetFolderButton() == msg->sender) {
        const bool expand = !node->GetFolderButton()->IsSelected();
        node->SetUnfolded(expand);
        ExpandSubtree(expand, node);
    }
    return true;
}

bool CTreeViewUI::OnItemDblClickNotify(void* param) {
    TUINotify* msg = static_cast<TUINotify*>(param);
    if (!IsType(msg, "itemdbclick"))
        return false;
    CTreeNodeUI* node = NodeInterface(msg->sender);
    if (node == nullptr)
        return true;
    CUILifeWatch watch(m_life);
    CUILifeWatch nodeWatch(node->GetLifeToken());
    COptionUI* folder = node->GetFolderButton();
    folder->Selected(!folder->IsSelected());
    if (watch.Dead() || nodeWatch.Dead())
        return true;
    const bool expand = !folder->IsSelected();
    node->SetUnfolded(expand);
    ExpandSubtree(expand, node);
    return true;
}

// ------------------------------------------------------ ticks and folds

template <class Visit>
bool CTreeViewUI::WalkNodes(CTreeNodeUI* node, Visit visit) {
    if (node == nullptr) {
        // The body goes with the view.
        return m_body == nullptr || m_body->WalkChildren([&visit](CControlUI* row, int) {
            CTreeNodeUI* rowNode = NodeInterface(row);
            return rowNode == nullptr || visit(rowNode);
        });
    }
    CUILifeWatch self(m_life);
    CUILifeWatch parent(node->GetLifeToken());
    return UIWalkControls<CTreeNodeUI>(
        node->m_childNodes, [&self, &parent] { return self.Dead() || parent.Dead(); },
        [&visit](CTreeNodeUI* child, int) { return visit(child); });
}

bool CTreeViewUI::CheckSubtree(bool tick, CTreeNodeUI* node) {
    // Every changed box sends "selectchanged", whose handlers may remove
    // rows or delete the view.
    CUILifeWatch self(m_life);
    WalkNodes(node, [&](CTreeNodeUI* child) {
        // The handler may delete the child, too.
        CUIWatchedPtr<CTreeNodeUI> kept(child);
        child->GetCheckBox()->Selected(tick);
        if (!self.Dead() && kept && child->HasChildren())
            CheckSubtree(tick, child);
        return !self.Dead();
    });
    return true;
}

void CTreeViewUI::ExpandSubtree(bool expand, CTreeNodeUI* node) {
    CUILifeWatch self(m_life);
    WalkNodes(node, [&](CTreeNodeUI* child) {
        CUIWatchedPtr<CTreeNodeUI> kept(child);
        child->SetVisible(expand);
        if (!self.Dead() && kept && child->HasChildren() && !child->GetFolderButton()->IsSelected())
            ExpandSubtree(expand, child);
        return !self.Dead();
    });
}

// --------------------------------------------------------------- setters

template <class Apply>
void CTreeViewUI::ForEachNodeRow(Apply apply) {
    // Hiding a focused folder button or check box runs "killfocus"
    // handlers.
    WalkNodes(nullptr, [&apply](CTreeNodeUI* row) {
        apply(row);
        return true;
    });
}

void CTreeViewUI::SetFolderButtonsVisible(bool visible) {
    m_folderButtonsVisible = visible;
    ForEachNodeRow([visible](CTreeNodeUI* row) { row->SetFolderButtonVisible(visible); });
}

bool CTreeViewUI::AreFolderButtonsVisible() const {
    return m_folderButtonsVisible;
}

void CTreeViewUI::SetCheckBoxesVisible(bool visible) {
    m_checkBoxesVisible = visible;
    ForEachNodeRow([visible](CTreeNodeUI* row) { row->SetCheckBoxVisible(visible); });
}

bool CTreeViewUI::AreCheckBoxesVisible() const {
    return m_checkBoxesVisible;
}

void CTreeViewUI::SetItemMinWidth(UINT width) {
    m_itemMinWidth = width;
    for (int i = 0; i < GetCount(); ++i) {
        if (CControlUI* row = GetItemAt(i))
            row->SetMinWidth(static_cast<int>(width));
    }
    Invalidate();
}

UINT CTreeViewUI::GetItemMinWidth() const {
    return m_itemMinWidth;
}

#define PROBEUI_TREE_ROW_COLOR(Set)                                     \
    void CTreeViewUI::Set(DWORD color) {                                \
        ForEachNodeRow([color](CTreeNodeUI* row) { row->Set(color); }); \
    }
PROBEUI_TREE_ROW_COLOR(SetItemTextColor)
PROBEUI_TREE_ROW_COLOR(SetItemHotTextColor)
PROBEUI_TREE_ROW_COLOR(SetSelItemTextColor)
PROBEUI_TREE_ROW_COLOR(SetSelItemHotTextColor)
#undef PROBEUI_TREE_ROW_COLOR

}  // namespace ProbeUI
