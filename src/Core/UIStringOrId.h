// CUIStringOrId: a skin name or a resource id made with MAKEINTRESOURCE,
// as the builder and the image loaders take them. It only carries the
// pointer: a name must outlive the object (a parameter type, never stored).
#pragma once

#include "UICommon.h"

#include "UIString.h"

namespace ProbeUI {

class CUIStringOrId {
public:
    CUIStringOrId(const char* name) : m_lpstr(name) {}
    CUIStringOrId(const CUIString& name) : m_lpstr(name.GetData()) {}
    CUIStringOrId(UINT id) : m_lpstr(MAKEINTRESOURCEA(id)) {}

    // A value up to 65,535 in place of a pointer is a resource id.
    bool IsId() const { return IS_INTRESOURCE(m_lpstr); }
    UINT GetId() const {
        return IsId() ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_lpstr)) : 0;
    }
    // The name, or null for an id.
    const char* GetName() const { return IsId() ? nullptr : m_lpstr; }

    // The name or the MAKEINTRESOURCE value, as FindResourceA takes it.
    const char* m_lpstr;
};

}  // namespace ProbeUI
