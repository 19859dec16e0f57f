#include "UICommon.h"

#include "UIBuilder.h"

#include "UIActiveX.h"
#include "UIBoxLayout.h"
#include "UIChildLayout.h"
#include "UIContainer.h"
#include "UIDateTime.h"
#include "UIEdit.h"
#include "UIControl.h"
#include "UILayoutMath.h"
#include "UIManager.h"
#include "UIScrollBar.h"
#include "UITabLayout.h"
#include "UITileLayout.h"
#include "UIWebBrowser.h"

#include "UIButton.h"
#include "UICombo.h"
#include "UIDial.h"
#include "UILabel.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UIProgress.h"
#include "UIRichEdit.h"
#include "UIText.h"
#include "UITreeView.h"
#include "UIListHeader.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ProbeUI {

namespace {

// ---------------------------------------------------------------- tag table
// The one place where skin tags meet control classes. The other controls
// join it as their classes arrive, one line (and one #include) each: Label,
// Button, Option, CheckBox, Text, Progress, Slider, Dial, Edit, List,
// ListTextElement, ListLabelElement, ListContainerElement, Combo, ComboBox,
// TreeView, RichEdit, ListHeader, ListHeaderItem, ActiveX, WebBrowser,
// DateTime. Until then those tags go to the plug-ins and the builder's
// callback like any other unknown tag.

template <class T>
CControlUI* Make() {
    return new T;
}

struct TControlTag {
    const char* tag;  // exact, case-sensitive
    CControlUI* (*make)();
};

const TControlTag kControlTags[] = {
    {"Control", Make<CControlUI>},
    {"Container", Make<CContainerUI>},
    {"VerticalLayout", Make<CVerticalLayoutUI>},
    {"HorizontalLayout", Make<CHorizontalLayoutUI>},
    {"TileLayout", Make<CTileLayoutUI>},
    {"ChildLayout", Make<CChildLayoutUI>},
    {"TabLayout", Make<CTabLayoutUI>},
    {"ScrollBar", Make<CScrollBarUI>},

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
    return control != NULL ? static_cast<CTreeNodeUI*>(control->GetInterface("TreeNode")) : NULL;
}

// The row layout of a node: where the other controls nested in a "TreeNode"
// element go.
CControlUI* TreeNodeRow(CControlUI* node) {
    CTreeNodeUI* treeNode = TreeNodeOf(node);
    return treeNode != NULL ? treeNode->GetNodeLayout() : NULL;
}

// A node the view refused takes its subtree with it: the child nodes are not
// its children as controls, so nothing else would free them.
void DeleteTreeNode(CTreeNodeUI* node) {
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (CTreeNodeUI* child = node->GetChildNode(i))
            DeleteTreeNode(child);
    delete node;
}

// ------------------------------------------------------------- value forms

// An optional '#' and hexadecimal ARGB.
DWORD ReadColor(const char* value) {
    if (*value == '#')
        ++value;
    return strtoul(value, NULL, 16);
}

bool ReadBool(const char* value) {
    return strcmp(value, "true") == 0;
}

bool IsDeclaration(const char* tag) {
    return strcmp(tag, "Image") == 0 || strcmp(tag, "Font") == 0 || strcmp(tag, "Default") == 0;
}

IContainerUI* ContainerOf(CControlUI* control) {
    return control != NULL ? static_cast<IContainerUI*>(control->GetInterface("IContainer")) : NULL;
}

// Attaches child to a container; a refused child is deleted.
bool AddOrDelete(IContainerUI* container, CControlUI* child) {
    if (container->Add(child))
        return true;
    delete child;
    return false;
}

// The tag's defaults, then the element's own attributes in document order,
// while the control holds the manager. The control keeps its parent
// throughout, and a control that had a manager before (added to a tree that
// is bound already) gets it back afterwards instead of none.
void ApplyAttributes(CControlUI* control, const CXmlNode& node, const char* tag,
                     CManagerUI* manager, bool keepManager) {
    CManagerUI* before = control->GetManager();
    if (manager != NULL) {
        control->SetManager(manager, control->GetParent(), false);
        const char* defaults = manager->GetDefaultAttributeList(tag);
        if (defaults != NULL)
            control->ApplyAttributeList(defaults);
    }
    for (int i = 0; i < node.GetAttributeCount(); ++i)
        control->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
    if (manager != NULL && !keepManager)
        control->SetManager(before, control->GetParent(), false);
}

}  // namespace

CDialogBuilder::CDialogBuilder()
    : m_callback(NULL),
      m_fromResource(false),
      m_typeIsName(false),
      m_typeId(NULL),
      m_level(0),
      m_ownBudget{0},
      m_budget(&m_ownBudget) {}

CDialogBuilder::~CDialogBuilder() {}

CXmlDocument* CDialogBuilder::GetDocument() {
    return &m_xml;
}

void CDialogBuilder::GetLastErrorMessage(char* buffer, unsigned size) const {
    m_xml.GetLastErrorMessage(buffer, size);
}

void CDialogBuilder::GetLastErrorLocation(char* buffer, unsigned size) const {
    m_xml.GetLastErrorLocation(buffer, size);
}

CControlUI* CDialogBuilder::Create(CUIStringOrId xml, const char* type,
                                   IDialogBuilderCallback* callback, CManagerUI* manager,
                                   CControlUI* parent) {
    bool loaded = false;
    try {
        loaded = Load(xml, type);
    } catch (...) {
        loaded = false;
    }
    return loaded ? CreateFromDocument(callback, manager, parent) : NULL;
}

bool CDialogBuilder::Load(CUIStringOrId xml, const char* type) {
    if (xml.IsId()) {
        HINSTANCE module = CManagerUI::GetResourceModule();
        HRSRC resource = ::FindResourceA(module, xml.m_lpstr, type);
        if (resource == NULL)
            return false;
        HGLOBAL loaded = ::LoadResource(module, resource);
        if (loaded == NULL)
            return false;
        const void* bytes = ::LockResource(loaded);
        DWORD size = ::SizeofResource(module, resource);
        bool ok = bytes != NULL && m_xml.LoadFromMemory(bytes, size, 0);
        ::FreeResource(loaded);
        if (!ok)
            return false;
        m_fromResource = true;
        m_typeIsName = !IS_INTRESOURCE(type);
        m_typeName = m_typeIsName ? type : "";
        m_typeId = m_typeIsName ? NULL : type;
        return true;
    }
    const char* text = xml.GetName();
    if (text[0] == '<')
        return m_xml.Load(text);
    return m_xml.LoadFromFile(text, 0);
}

CControlUI* CDialogBuilder::CreateFromDocument(IDialogBuilderCallback* callback,
                                               CManagerUI* manager, CControlUI* parent) {
    m_callback = callback;
    CXmlNode root = m_xml.GetRoot();
    if (!root.IsValid())
        return NULL;
    // A control's constructor or attribute may fail by raising (out of
    // memory, a label's text effects); the builder answers null instead.
    try {
        if (manager != NULL) {
            ReadDeclarations(root, manager);
            if (strcmp(root.GetName(), "Window") == 0 && manager->GetHostWindow() != NULL)
                ApplyWindowAttributes(root, manager);
        }
        return ParseLevel(root, parent, manager, m_level);
    } catch (...) {
        return NULL;
    }
}

void CDialogBuilder::ReadDeclarations(const CXmlNode& root, CManagerUI* manager) {
    for (CXmlNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
        const char* tag = node.GetName();
        // A later attribute of the same name replaces an earlier one.
        const char* name = "";
        if (strcmp(tag, "Image") == 0) {
            const char* type = NULL;
            DWORD mask = 0;
            for (int i = 0; i < node.GetAttributeCount(); ++i) {
                const char* attr = node.GetAttributeName(i);
                const char* value = node.GetAttributeValue(i);
                if (strcmp(attr, "name") == 0)
                    name = value;
                else if (strcmp(attr, "restype") == 0)
                    type = value;
                else if (strcmp(attr, "mask") == 0)
                    mask = ReadColor(value);
            }
            if (*name != '\0')
                manager->AddImage(name, type, mask);
        } else if (strcmp(tag, "Font") == 0) {
            int size = 12;
            bool bold = false, underline = false, italic = false, quality = false;
            bool isDefault = false;
            for (int i = 0; i < node.GetAttributeCount(); ++i) {
                const char* attr = node.GetAttributeName(i);
                const char* value = node.GetAttributeValue(i);
                if (strcmp(attr, "name") == 0)
                    name = value;
                else if (strcmp(attr, "size") == 0)
                    size = static_cast<int>(strtol(value, NULL, 10));
                else if (strcmp(attr, "bold") == 0)
                    bold = ReadBool(value);
                else if (strcmp(attr, "underline") == 0)
                    underline = ReadBool(value);
                else if (strcmp(attr, "italic") == 0)
                    italic = ReadBool(value);
                else if (strcmp(attr, "quality") == 0)
                    quality = ReadBool(value);
                else if (strcmp(attr, "default") == 0)
                    isDefault = ReadBool(value);
            }
            if (*name != '\0') {
                manager->AddFont(name, size, bold, underline, italic, quality);
                if (isDefault)
                    manager->SetDefaultFont(name, size, bold, underline, italic, quality);
            }
        } else if (strcmp(tag, "Default") == 0) {
            const char* value = "";
            for (int i = 0; i < node.GetAttributeCount(); ++i) {
                const char* attr = node.GetAttributeName(i);
                if (strcmp(attr, "name") == 0)
                    name = node.GetAttributeValue(i);
                else if (strcmp(attr, "value") == 0)
                    value = node.GetAttributeValue(i);
            }
            if (*name != '\0')
                manager->AddDefaultAttributeList(name, value);
        }
    }
}

void CDialogBuilder::ApplyWindowAttributes(const CXmlNode& root, CManagerUI* manager) {
    for (int i = 0; i < root.GetAttributeCount(); ++i) {
        const char* attr = root.GetAttributeName(i);
        const char* value = root.GetAttributeValue(i);
        // Pairs and rectangles: integers each followed by one separator
        // character; missing ones read as 0.
        int n[4];
        UIParseIntList(value, n, 4);
        const RECT rc = {n[0], n[1], n[2], n[3]};
        if (strcmp(attr, "size") == 0)
            manager->SetInitialSize(n[0], n[1]);
        else if (strcmp(attr, "sizebox") == 0)
            manager->SetSizeBox(rc);
        else if (strcmp(attr, "caption") == 0)
            manager->SetCaptionRect(rc);
        else if (strcmp(attr, "roundcorner") == 0)
            manager->SetRoundCorner(n[0], n[1]);
        else if (strcmp(attr, "mininfo") == 0)
            manager->SetMinInfo(n[0], n[1]);
        else if (strcmp(attr, "maxinfo") == 0)
            manager->SetMaxInfo(n[0], n[1]);
        else if (strcmp(attr, "showdirty") == 0)
            manager->SetShowDirty(ReadBool(value));
        else if (strcmp(attr, "alpha") == 0)
            manager->SetAlpha(atoi(value));
        else if (strcmp(attr, "bktrans") == 0)
            manager->SetBkTrans(ReadBool(value));
        else if (strcmp(attr, "disabledfontcolor") == 0)
            manager->SetDisabledFontColor(ReadColor(value));
        else if (strcmp(attr, "defaultfontcolor") == 0)
            manager->SetDefaultFontColor(ReadColor(value));
        else if (strcmp(attr, "linkfontcolor") == 0)
            manager->SetLinkFontColor(ReadColor(value));
        else if (strcmp(attr, "linkhoverfontcolor") == 0)
            manager->SetLinkHoverFontColor(ReadColor(value));
        else if (strcmp(attr, "selectedcolor") == 0)
            manager->SetSelectedColor(ReadColor(value));
    }
}

CControlUI* CDialogBuilder::ParseChildren(const CXmlNode& node, CControlUI* parent,
                                          CManagerUI* manager) {
    try {
        return ParseLevel(node, parent, manager, m_level);
    } catch (...) {
        return NULL;
    }
}

CControlUI* CDialogBuilder::CreateControl(const char* tag) const {
    for (const TControlTag& entry : kControlTags)
        if (strcmp(entry.tag, tag) == 0)
            return entry.make();
    const CUIPtrArray& plugins = CManagerUI::GetPlugins();
    for (int i = 0; i < plugins.GetSize(); ++i) {
        UICreateControlProc factory = reinterpret_cast<UICreateControlProc>(plugins.GetAt(i));
        CControlUI* control = factory != NULL ? factory(tag) : NULL;
        if (control != NULL)
            return control;
    }
    return m_callback != NULL ? m_callback->CreateControl(tag) : NULL;
}

CControlUI* CDialogBuilder::ParseLevel(const CXmlNode& node, CControlUI* parent,
                                       CManagerUI* manager, int level) {
    if (level >= MAX_DEPTH)
        return NULL;
    CControlUI* first = NULL;
    IContainerUI* container = NULL;
    bool containerAsked = false;
    for (CXmlNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
        const char* tag = child.GetName();
        if (IsDeclaration(tag))
            continue;
        if (strcmp(tag, "Include") == 0) {
            BuildInclude(child, parent, manager, level);
            continue;
        }
        if (strcmp(tag, "TreeNode") == 0) {
            if (!BuildTreeNode(child, parent, manager, level))
                return NULL;
            continue;
        }
        CControlUI* control = CreateControl(tag);
        if (control == NULL)
            continue;
        if (child.HasChildren())
            ParseLevel(child, control, manager, level + 1);
        if (parent != NULL) {
            if (parent->GetInterface("TreeNode") != NULL) {
                IContainerUI* row = ContainerOf(TreeNodeRow(parent));
                if (row == NULL) {
                    delete control;
                    continue;
                }
                if (!AddOrDelete(row, control))
                    continue;
            } else {
                if (!containerAsked) {
                    container = ContainerOf(parent);
                    containerAsked = true;
                }
                // The control and what was built inside it stay as they are:
                // their attributes may already have registered them with the
                // manager (option groups), so deleting them could leave it
                // pointing at freed controls.
                if (container == NULL)
                    return NULL;
                if (!AddOrDelete(container, control))
                    continue;
            }
        }
        ApplyAttributes(control, child, tag, manager, false);
        if (first == NULL)
            first = control;
    }
    return first;
}

void CDialogBuilder::BuildInclude(const CXmlNode& node, CControlUI* parent, CManagerUI* manager,
                                  int level) {
    if (!node.HasAttributes())
        return;
    int count = 1;
    char source[MAX_INCLUDE_SOURCE + 1] = "";
    bool hasSource = false;
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        const char* attr = node.GetAttributeName(i);
        if (strcmp(attr, "count") == 0) {
            count = atoi(node.GetAttributeValue(i));
        } else if (strcmp(attr, "source") == 0) {
            node.CopyAttributeValue(i, source, sizeof source);
            hasSource = true;
        }
    }
    if (!hasSource)
        return;
    for (int i = 0; i < count && m_budget->expansions < MAX_INCLUDES; ++i) {
        ++m_budget->expansions;
        CDialogBuilder nested;
        nested.m_level = level + 1;
        nested.m_budget = m_budget;
        if (m_fromResource) {
            UINT id = static_cast<UINT>(atoi(source)) & 0xFFFF;
            nested.Create(id, m_typeIsName ? m_typeName.GetData() : m_typeId, m_callback, manager,
                          parent);
        } else {
            nested.Create(source, NULL, m_callback, manager, parent);
        }
    }
}

bool CDialogBuilder::BuildTreeNode(const CXmlNode& node, CControlUI* parent, CManagerUI* manager,
                                   int level) {
    CTreeNodeUI* parentNode = TreeNodeOf(parent);
    CTreeViewUI* view = NULL;
    if (parentNode == NULL) {
        // A top node needs a tree view to join; without one the level ends.
        view = parent != NULL ? static_cast<CTreeViewUI*>(parent->GetInterface("TreeView")) : NULL;
        if (view == NULL)
            return false;
    }
    CTreeNodeUI* treeNode = new CTreeNodeUI;
    if (parentNode != NULL && !parentNode->Add(treeNode)) {
        delete treeNode;
        return true;
    }
    // The node keeps the manager it is given.
    ApplyAttributes(treeNode, node, "TreeNode", manager, true);
    if (node.HasChildren())
        ParseLevel(node, treeNode, manager, level + 1);
    // A top node joins its view with its whole subtree.
    if (parentNode == NULL && !view->Add(treeNode))
        DeleteTreeNode(treeNode);
    return true;
}

}  // namespace ProbeUI
