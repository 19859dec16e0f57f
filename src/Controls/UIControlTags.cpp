// The controls' rows of the builder's tag table, and the tree's "TreeNode"
// element: a node is no plain child of its parent control (a top node joins
// its view with the view's add-node operation, a nested one its parent
// node's child list), and the plain controls nested in a node go into the
// node's row layout.
#include "UICommon.h"

#include "UIControlTags.h"

#include "UIActiveX.h"
#include "UIBuilder.h"
#include "UIButton.h"
#include "UICombo.h"
#include "UIDateTime.h"
#include "UIDial.h"
#include "UIEdit.h"
#include "UILabel.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UIListHeader.h"
#include "UIProgress.h"
#include "UIRichEdit.h"
#include "UIText.h"
#include "UITreeView.h"
#include "UIWebBrowser.h"

namespace ProbeUI {

namespace {

template <class T>
CControlUI* Make() {
    return new T;
}

const struct {
    const char* tag;  // exact, case-sensitive
    UIControlFactory make;
} kControlTags[] = {
    // Labels, buttons, text and progress.
    {"Label", Make<CLabelUI>},
    {"Button", Make<CButtonUI>},
    {"Option", Make<COptionUI>},
    {"CheckBox", Make<CCheckBoxUI>},
    {"Progress", Make<CProgressUI>},
    {"Slider", Make<CSliderUI>},
    {"Text", Make<CTextUI>},
    {"Dial", Make<CDialUI>},

    // Edits, date-time, ActiveX and the web browser.
    {"Edit", Make<CEditUI>},
    {"DateTime", Make<CDateTimeUI>},
    {"ActiveX", Make<CActiveXUI>},
    {"WebBrowser", Make<CWebBrowserUI>},

    // Lists, list elements and list headers.
    {"List", Make<CListUI>},
    {"ListHeader", Make<CListHeaderUI>},
    {"ListHeaderItem", Make<CListHeaderItemUI>},
    {"ListLabelElement", Make<CListLabelElementUI>},
    {"ListTextElement", Make<CListTextElementUI>},
    {"ListContainerElement", Make<CListContainerElementUI>},

    // Combos and the tree.
    {"Combo", Make<CComboUI>},
    {"ComboBox", Make<CComboBoxUI>},
    {"TreeView", Make<CTreeViewUI>},

    // Rich edit.
    {"RichEdit", Make<CRichEditUI>},
};

CTreeNodeUI* TreeNodeOf(CControlUI* control) {
    return control != nullptr ? static_cast<CTreeNodeUI*>(control->GetInterface("TreeNode"))
                              : nullptr;
}

// Where the other controls nested in a "TreeNode" element go.
IContainerUI* TreeNodeRow(CControlUI* node) {
    CTreeNodeUI* treeNode = TreeNodeOf(node);
    CControlUI* row = treeNode != nullptr ? treeNode->GetNodeLayout() : nullptr;
    return row != nullptr ? static_cast<IContainerUI*>(row->GetInterface("IContainer")) : nullptr;
}

// A node the view refused takes its subtree with it: the child nodes are not
// its children as controls, so nothing else would free them.
void DeleteTreeNode(CTreeNodeUI* node) {
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (CTreeNodeUI* child = node->GetChildNode(i))
            DeleteTreeNode(child);
    delete node;
}

// False ends the level: a top node without a tree view to join.
bool BuildTreeNode(CDialogBuilder& builder, const CXmlNode& node, CControlUI* parent,
                   CManagerUI* manager, int level) {
    CTreeNodeUI* parentNode = TreeNodeOf(parent);
    CTreeViewUI* view = nullptr;
    if (parentNode == nullptr) {
        view = parent != nullptr ? static_cast<CTreeViewUI*>(parent->GetInterface("TreeView"))
                                 : nullptr;
        if (view == nullptr)
            return false;
    }
    CTreeNodeUI* treeNode = new CTreeNodeUI;
    if (parentNode != nullptr && !parentNode->Add(treeNode)) {
        delete treeNode;
        return true;
    }
    // The node keeps the manager it is given.
    CDialogBuilder::ApplyAttributes(treeNode, node, "TreeNode", manager, true);
    if (node.HasChildren())
        builder.ParseLevel(node, treeNode, manager, level + 1);
    // A top node joins its view with its whole subtree.
    if (parentNode == nullptr && !view->Add(treeNode))
        DeleteTreeNode(treeNode);
    return true;
}

}  // namespace

bool RegisterControlTags() {
    bool ok = true;
    for (const auto& entry : kControlTags)
        ok = CDialogBuilder::RegisterControl(entry.tag, entry.make) && ok;
    const TBuilderElement treeNode = {BuildTreeNode, TreeNodeRow};
    return CDialogBuilder::RegisterElement("TreeNode", treeNode) && ok;
}

}  // namespace ProbeUI
