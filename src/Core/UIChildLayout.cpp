// CChildLayoutUI (see UIChildLayout.h).
#include "UICommon.h"

#include "UIChildLayout.h"

#include "UIBuilder.h"

#include <cstring>

namespace ProbeUI {

// Fills itself from another skin file: SetAttribute routes "xmlfile" to SetChildLayoutXML, which
// only stores the name, and Init builds that file with a fresh CDialogBuilder under this layout's
// manager, then adds the tree's root as its one child.
CChildLayoutUI::CChildLayoutUI() {}

CChildLayoutUI::~CChildLayoutUI() {}

const char* CChildLayoutUI::GetClassName() const {
    return "ChildLayoutUI";
}

void* CChildLayoutUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "ChildLayout") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

void CChildLayoutUI::SetAttribute(const char* name, const char* value) {
    if (name != nullptr && value != nullptr && strcmp(name, "xmlfile") == 0)
        SetChildLayoutXML(value);
    else
        CContainerUI::SetAttribute(name, value);
}

void CChildLayoutUI::SetChildLayoutXML(const char* file) {
    m_xmlFile = file;
}

CUIString CChildLayoutUI::GetChildLayoutXML() const {
    return m_xmlFile;
}

void CChildLayoutUI::Init() {
    if (m_xmlFile.IsEmpty())
        return;
    CControlUI* tree = nullptr;
    {
        CDialogBuilder builder;
        tree = builder.Create(m_xmlFile.GetData(), nullptr, nullptr, m_manager, nullptr);
    }
    // AddAt binds the new tree to the manager when there is one; a failed build empties the layout
    // instead.
    if (tree != nullptr)
        CContainerUI::Add(tree);
    else
        RemoveAll();
}

}  // namespace ProbeUI
