// The skin builder's workings (the dialect is in UIBuilder.h).
//
// Building is one recursive walk over the document: ParseLevel takes the
// children of one element in order and for each either skips it (the
// declarations, read once beforehand by ReadDeclarations), expands it
// ("Include", through a nested builder that shares this one's include
// budget), hands it to a registered element step ("TreeNode"), or makes a
// control, builds that control's own children first, adds it to the parent
// and only then sets its attributes. The level number travels with the walk
// (includes count as a level), so depth and expansion are bounded however
// the skin nests.
//
// Tags become controls through three sources in turn: the tag table, the
// plug-in factories and the caller's callback. The table is the core's own
// tags followed by the registered ones, which the controls library fills at
// start-up (RegisterControlTags); the core so knows no control class
// beyond its containers, layouts and scroll bar, and links to nothing of the
// controls. An element with a build step of its own also names where the
// plain controls nested in it go (a tree node's row), so the walk places
// them without knowing the class.
//
// A control's constructor or attribute may raise (out of memory, a label's
// text effects); the public entry points catch it and answer null, so no
// exception leaves the builder.
#include "UICommon.h"

#include "UIAttributeValue.h"
#include "UIBuilder.h"

#include "UIBoxLayout.h"
#include "UIChildLayout.h"
#include "UIContainer.h"
#include "UIControl.h"
#include "UILayoutMath.h"
#include "UIManager.h"
#include "UIScrollBar.h"
#include "UITabLayout.h"
#include "UITileLayout.h"

#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

// ---------------------------------------------------------------- tag table

template <class T>
CControlUI* Make() {
    return new T;
}

struct TControlTag {
    const char* tag;  // exact, case-sensitive
    UIControlFactory make;
};

// The core's own tags; the other controls register theirs.
const TControlTag kCoreTags[] = {
    {"Control", Make<CControlUI>},
    {"Container", Make<CContainerUI>},
    {"VerticalLayout", Make<CVerticalLayoutUI>},
    {"HorizontalLayout", Make<CHorizontalLayoutUI>},
    {"TileLayout", Make<CTileLayoutUI>},
    {"ChildLayout", Make<CChildLayoutUI>},
    {"TabLayout", Make<CTabLayoutUI>},
    {"ScrollBar", Make<CScrollBarUI>},
};

struct TElementTag {
    const char* tag;
    TBuilderElement element;
};

// Filled at start-up, read by every build after.
struct TRegistry {
    TControlTag controls[CDialogBuilder::MAX_REGISTERED];
    int controlCount;
    TElementTag elements[CDialogBuilder::MAX_REGISTERED];
    int elementCount;
};

TRegistry& Registry() {
    static TRegistry registry = {};
    return registry;
}

UIControlFactory FindCoreTag(const char* tag) {
    for (const TControlTag& entry : kCoreTags)
        if (strcmp(entry.tag, tag) == 0)
            return entry.make;
    return nullptr;
}

UIControlFactory FindRegisteredTag(const char* tag) {
    const TRegistry& registry = Registry();
    for (int i = 0; i < registry.controlCount; ++i)
        if (strcmp(registry.controls[i].tag, tag) == 0)
            return registry.controls[i].make;
    return nullptr;
}

const TBuilderElement* FindElement(const char* tag) {
    const TRegistry& registry = Registry();
    for (int i = 0; i < registry.elementCount; ++i)
        if (strcmp(registry.elements[i].tag, tag) == 0)
            return &registry.elements[i].element;
    return nullptr;
}

// The registered element whose controls place the plain controls nested in
// them themselves, when parent is one.
const TBuilderElement* NestingElementOf(CControlUI* parent) {
    const TRegistry& registry = Registry();
    for (int i = 0; i < registry.elementCount; ++i) {
        const TElementTag& entry = registry.elements[i];
        if (entry.element.childContainer != nullptr && parent->GetInterface(entry.tag) != nullptr)
            return &entry.element;
    }
    return nullptr;
}

// ------------------------------------------------------------- value forms

// An optional '#' and hexadecimal ARGB.
DWORD ReadColor(const char* value) {
    if (*value == '#')
        ++value;
    return strtoul(value, nullptr, 16);
}

bool ReadBool(const char* value) {
    return strcmp(value, "true") == 0;
}

bool IsDeclaration(const char* tag) {
    return strcmp(tag, "Image") == 0 || strcmp(tag, "Font") == 0 || strcmp(tag, "Default") == 0;
}

IContainerUI* ContainerOf(CControlUI* control) {
    return control != nullptr ? static_cast<IContainerUI*>(control->GetInterface("IContainer"))
                              : nullptr;
}

// Attaches child to a container; a refused child is deleted.
bool AddOrDelete(IContainerUI* container, CControlUI* child) {
    if (container->Add(child))
        return true;
    delete child;
    return false;
}

}  // namespace

CDialogBuilder::CDialogBuilder()
    : m_callback(nullptr),
      m_fromResource(false),
      m_typeIsName(false),
      m_typeId(nullptr),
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
    return loaded ? CreateFromDocument(callback, manager, parent) : nullptr;
}

bool CDialogBuilder::Load(CUIStringOrId xml, const char* type) {
    if (xml.IsId()) {
        HINSTANCE module = CManagerUI::GetResourceModule();
        HRSRC resource = ::FindResourceA(module, xml.m_lpstr, type);
        if (resource == nullptr)
            return false;
        HGLOBAL loaded = ::LoadResource(module, resource);
        if (loaded == nullptr)
            return false;
        const void* bytes = ::LockResource(loaded);
        DWORD size = ::SizeofResource(module, resource);
        bool ok = bytes != nullptr && m_xml.LoadFromMemory(bytes, size, 0);
        ::FreeResource(loaded);
        if (!ok)
            return false;
        m_fromResource = true;
        m_typeIsName = !IS_INTRESOURCE(type);
        m_typeName = m_typeIsName ? type : "";
        m_typeId = m_typeIsName ? nullptr : type;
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
        return nullptr;
    // A control's constructor or attribute may fail by raising (out of
    // memory, a label's text effects); the builder answers null instead.
    try {
        if (manager != nullptr) {
            ReadDeclarations(root, manager);
            if (strcmp(root.GetName(), "Window") == 0 && manager->GetHostWindow() != nullptr)
                ApplyWindowAttributes(root, manager);
        }
        return ParseLevel(root, parent, manager, m_level);
    } catch (...) {
        return nullptr;
    }
}

void CDialogBuilder::ReadDeclarations(const CXmlNode& root, CManagerUI* manager) {
    for (CXmlNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
        const char* tag = node.GetName();
        // A later attribute of the same name replaces an earlier one.
        const char* name = "";
        if (strcmp(tag, "Image") == 0) {
            const char* type = nullptr;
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
                    size = static_cast<int>(strtol(value, nullptr, 10));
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
        UIAttr::Numbers(value, n, 4);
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
        return nullptr;
    }
}

namespace {

// Tags that the builder answers itself before any registration is asked: a
// registration of one would never be used, or would silently take the core's
// place.
bool IsOwnTag(const char* tag) {
    return FindCoreTag(tag) != nullptr || IsDeclaration(tag) || strcmp(tag, "Include") == 0;
}

}  // namespace

bool CDialogBuilder::RegisterControl(const char* tag, UIControlFactory make) {
    if (tag == nullptr || make == nullptr || IsOwnTag(tag))
        return false;
    TRegistry& registry = Registry();
    for (int i = 0; i < registry.controlCount; ++i) {
        if (strcmp(registry.controls[i].tag, tag) == 0) {
            registry.controls[i].make = make;
            return true;
        }
    }
    if (registry.controlCount == MAX_REGISTERED)
        return false;
    registry.controls[registry.controlCount++] = TControlTag{tag, make};
    return true;
}

bool CDialogBuilder::RegisterElement(const char* tag, const TBuilderElement& element) {
    if (tag == nullptr || element.build == nullptr || IsOwnTag(tag))
        return false;
    TRegistry& registry = Registry();
    for (int i = 0; i < registry.elementCount; ++i) {
        if (strcmp(registry.elements[i].tag, tag) == 0) {
            registry.elements[i].element = element;
            return true;
        }
    }
    if (registry.elementCount == MAX_REGISTERED)
        return false;
    registry.elements[registry.elementCount++] = TElementTag{tag, element};
    return true;
}

// The tag's defaults, then the element's own attributes in document order,
// while the control holds the manager. The control keeps its parent
// throughout, and a control that had a manager before (added to a tree that
// is bound already) gets it back afterwards instead of none.
void CDialogBuilder::ApplyAttributes(CControlUI* control, const CXmlNode& node, const char* tag,
                                     CManagerUI* manager, bool keepManager) {
    CManagerUI* before = control->GetManager();
    if (manager != nullptr) {
        control->SetManager(manager, control->GetParent(), false);
        const char* defaults = manager->GetDefaultAttributeList(tag);
        if (defaults != nullptr)
            control->ApplyAttributeList(defaults);
    }
    for (int i = 0; i < node.GetAttributeCount(); ++i)
        control->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
    if (manager != nullptr && !keepManager)
        control->SetManager(before, control->GetParent(), false);
}

CControlUI* CDialogBuilder::CreateControl(const char* tag) const {
    UIControlFactory make = FindCoreTag(tag);
    if (make == nullptr)
        make = FindRegisteredTag(tag);
    if (make != nullptr)
        return make();
    const CUIPtrArray& plugins = CManagerUI::GetPlugins();
    for (int i = 0; i < plugins.GetSize(); ++i) {
        UICreateControlProc factory = reinterpret_cast<UICreateControlProc>(plugins.GetAt(i));
        CControlUI* control = factory != nullptr ? factory(tag) : nullptr;
        if (control != nullptr)
            return control;
    }
    return m_callback != nullptr ? m_callback->CreateControl(tag) : nullptr;
}

CControlUI* CDialogBuilder::ParseLevel(const CXmlNode& node, CControlUI* parent,
                                       CManagerUI* manager, int level) {
    if (level >= MAX_DEPTH)
        return nullptr;
    CControlUI* first = nullptr;
    // Where this level's controls go, asked once for the siblings.
    bool placeAsked = false;
    const TBuilderElement* nesting = nullptr;
    IContainerUI* container = nullptr;
    for (CXmlNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
        const char* tag = child.GetName();
        if (IsDeclaration(tag))
            continue;
        if (strcmp(tag, "Include") == 0) {
            BuildInclude(child, parent, manager, level);
            continue;
        }
        if (const TBuilderElement* element = FindElement(tag)) {
            if (!element->build(*this, child, parent, manager, level))
                return nullptr;
            continue;
        }
        CControlUI* control = CreateControl(tag);
        if (control == nullptr)
            continue;
        if (child.HasChildren())
            ParseLevel(child, control, manager, level + 1);
        if (parent != nullptr) {
            if (!placeAsked) {
                nesting = NestingElementOf(parent);
                if (nesting == nullptr)
                    container = ContainerOf(parent);
                placeAsked = true;
            }
            if (nesting != nullptr) {
                IContainerUI* place = nesting->childContainer(parent);
                if (place == nullptr) {
                    delete control;
                    continue;
                }
                if (!AddOrDelete(place, control))
                    continue;
            } else {
                // The control and what was built inside it stay as they are:
                // their attributes may already have registered them with the
                // manager (option groups), so deleting them could leave it
                // pointing at freed controls.
                if (container == nullptr)
                    return nullptr;
                if (!AddOrDelete(container, control))
                    continue;
            }
        }
        ApplyAttributes(control, child, tag, manager, false);
        if (first == nullptr)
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
            nested.Create(source, nullptr, m_callback, manager, parent);
        }
    }
}

}  // namespace ProbeUI
