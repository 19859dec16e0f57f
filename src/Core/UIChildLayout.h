// CChildLayoutUI: a container that fills itself, once per Init, with the
// control tree of another skin file ("xmlfile"). It answers no container
// interface, so a skin cannot give it children of its own: everything it
// shows comes from that file.
#pragma once

#include "UICommon.h"

#include "UIContainer.h"
#include "UIString.h"

namespace ProbeUI {

class CChildLayoutUI : public CContainerUI {
public:
    CChildLayoutUI();
    ~CChildLayoutUI() override;

    const char* GetClassName() const override;
    // "ChildLayout": this layout; every other name gets the base control's
    // answer (not "IContainer" nor "Container").
    void* GetInterface(const char* name) override;
    // Builds the file's tree in place of the base control's Init: no
    // InitSelf, no OnInit delegates.
    void Init() override;
    // "xmlfile", then the container's attributes.
    void SetAttribute(const char* name, const char* value) override;

    void SetChildLayoutXML(const char* file);
    CUIString GetChildLayoutXML() const;

protected:
    CUIString m_xmlFile;
};

}  // namespace ProbeUI
