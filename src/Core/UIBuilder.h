// CDialogBuilder: builds a window's control tree from a skin file.
//
// A skin is an XML document whose root's direct children may declare images,
// fonts and default attribute lists ("Image", "Font", "Default"); these go
// to the manager first, wherever they stand. A root named "Window" carries
// the window-wide settings (size, size box, caption, colours ...), applied
// only when the manager already has a host window. Every other element is a
// control, made from its tag by the builder's tag table, else by a plug-in
// factory, else by the caller's IDialogBuilderCallback; a tag nothing can
// make is skipped with everything inside it. The table holds the core's own
// tags (containers, layouts, scroll bar); the other controls' tags and the
// elements with a build step of their own ("TreeNode") are registered by the
// library that has those classes (RegisterControl, RegisterElement), before
// the first skin is built.
//
// Order per control element: its children are built first (with the new
// control as their parent), then it joins its own parent, then it gets its
// tag's default attributes and then its own, in document order. So an item's
// "selected" already reaches its list. During the build a control holds the
// manager only while its attributes are set; the whole tree is bound to the
// manager later, at once (CManagerUI::SetRootControl).
//
// "Include" builds another skin in place with a nested builder. Elements
// nested deeper than MAX_DEPTH levels, includes counted, are skipped, and
// one build expands at most MAX_INCLUDES includes, so a skin that includes
// itself ends instead of exhausting the stack or the memory.
//
// Failures are results: a skin that cannot be loaded or has no root gives
// null (GetLastErrorMessage says why); nothing throws out of the builder.
#pragma once

#include "UICommon.h"

#include "UIStringOrId.h"
#include "UIXml.h"

namespace ProbeUI {

class CControlUI;
class CManagerUI;
class IContainerUI;
class CDialogBuilder;

// A new control of one class, for a tag of the tag table.
typedef CControlUI* (*UIControlFactory)();

// A skin element that is more than "make a control, build its children, add
// it to its parent, set its attributes".
struct TBuilderElement {
    // Builds the element under parent at the given level; false ends the
    // level at once (the builder answers null for it).
    bool (*build)(CDialogBuilder& builder, const CXmlNode& node, CControlUI* parent,
                  CManagerUI* manager, int level);
    // A parent that answers the element's tag as an interface takes the
    // plain controls nested in it here instead of as its own children; null
    // (no place) deletes such a control.
    IContainerUI* (*childContainer)(CControlUI* parent);
};

// Makes controls for tags the builder does not know.
class IDialogBuilderCallback {
public:
    // A new control for the tag, or null.
    virtual CControlUI* CreateControl(const char* className) = 0;

protected:
    ~IDialogBuilderCallback() {}
};

class CDialogBuilder {
public:
    enum { MAX_DEPTH = 256, MAX_INCLUDES = 256 };
    // Longest "source" of an "Include" element.
    enum { MAX_INCLUDE_SOURCE = 499 };

    CDialogBuilder();
    ~CDialogBuilder();
    CDialogBuilder(const CDialogBuilder&) = delete;
    CDialogBuilder& operator=(const CDialogBuilder&) = delete;

    // xml: a resource id (of resource type type, in the manager's resource
    // module), an XML text beginning with '<', or a skin file name (the skin
    // archive or the resource folder).
    CControlUI* Create(CUIStringOrId xml, const char* type = nullptr,
                       IDialogBuilderCallback* callback = nullptr, CManagerUI* manager = nullptr,
                       CControlUI* parent = nullptr);
    CControlUI* CreateFromDocument(IDialogBuilderCallback* callback = nullptr,
                                   CManagerUI* manager = nullptr, CControlUI* parent = nullptr);

    CXmlDocument* GetDocument();
    void GetLastErrorMessage(char* buffer, unsigned size) const;
    void GetLastErrorLocation(char* buffer, unsigned size) const;

    // The controls for the children of node; the first control made at this
    // level, or null.
    CControlUI* ParseChildren(const CXmlNode& node, CControlUI* parent = nullptr,
                              CManagerUI* manager = nullptr);

    // Process-wide registrations, made at start-up before any skin is built
    // (not guarded for threads). A later registration of a tag replaces the
    // earlier one; a tag of the core's own table, "Include" and the
    // declarations ("Image", "Font", "Default") cannot be replaced. False
    // for those, when the table is full (MAX_REGISTERED) or an argument is
    // null.
    enum { MAX_REGISTERED = 64 };
    static bool RegisterControl(const char* tag, UIControlFactory make);
    static bool RegisterElement(const char* tag, const TBuilderElement& element);

    // For registered element steps: the controls for the children of node at
    // the given level (a step passes its own level + 1, so MAX_DEPTH holds),
    // with parent as their parent; the first one made, or null.
    CControlUI* ParseLevel(const CXmlNode& node, CControlUI* parent, CManagerUI* manager,
                           int level);
    // The tag's default attributes and then the element's own, in document
    // order, while the control holds the manager; with keepManager the
    // control keeps the manager afterwards.
    static void ApplyAttributes(CControlUI* control, const CXmlNode& node, const char* tag,
                                CManagerUI* manager, bool keepManager);

private:
    // Shared by a builder and the builders of its includes.
    struct TIncludeBudget {
        int expansions;
    };

    bool Load(CUIStringOrId xml, const char* type);
    void ReadDeclarations(const CXmlNode& root, CManagerUI* manager);
    void ApplyWindowAttributes(const CXmlNode& root, CManagerUI* manager);
    void BuildInclude(const CXmlNode& node, CControlUI* parent, CManagerUI* manager, int level);
    CControlUI* CreateControl(const char* tag) const;

    CXmlDocument m_xml;
    IDialogBuilderCallback* m_callback;
    // The resource type when the skin came from the resources: a name
    // (copied) or an integer type; used again for "Include".
    bool m_fromResource;
    bool m_typeIsName;
    CUIString m_typeName;
    const char* m_typeId;
    int m_level;  // the level of the "Include" this builder builds, 0 at the top
    TIncludeBudget m_ownBudget;
    TIncludeBudget* m_budget;
};

}  // namespace ProbeUI
