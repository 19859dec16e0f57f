// CTextUI. See UIText.h.
#include "UICommon.h"

#include "UIText.h"

#include "UIManager.h"
#include "UIRender.h"

#include <cstring>

namespace ProbeUI {

// m_hoverLink -1 means no link is under the mouse.
CTextUI::CTextUI() : m_linkCount(0), m_hoverLink(-1) {
    memset(m_links, 0, sizeof m_links);
    // DT_WORDBREAK wraps the text over several lines, and the 2-pixel side padding keeps it off
    // the edges.
    m_textStyle = DT_WORDBREAK;
    m_textPadding.left = 2;
    m_textPadding.right = 2;
}

CTextUI::~CTextUI() {}

const char* CTextUI::GetClassName() const {
    return "TextUI";
}

void* CTextUI::GetInterface(const char* name) {
    if (name && strcmp(name, "Text") == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

UINT CTextUI::GetControlFlags() const {
    // The manager is asked to send set-cursor events only while an enabled control has links to
    // show the hand over.
    return (IsEnabled() && m_linkCount > 0) ? static_cast<UINT>(UIFlagSetCursor) : 0u;
}

CUIString* CTextUI::GetLinkContent(int index) {
    if (index >= 0 && index < m_linkCount)
        return &m_linkTexts[index];
    return nullptr;
}

int CTextUI::LinkAt(POINT pt) const {
    for (int i = 0; i < m_linkCount; ++i) {
        if (::PtInRect(&m_links[i], pt))
            return i;
    }
    return -1;
}

void CTextUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent(event))
        return;
    const bool withLinks = IsEnabled() && m_linkCount > 0;
    switch (event.kind) {
        case EventSetCursor:
            if (LinkAt(event.mousePos) >= 0) {
                ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
                return;
            }
            break;
        case EventButtonDown:
        case EventDblClick:
            // A button press over a link always repaints and is swallowed. A double click does so
            // only while the whole tree is enabled; otherwise it goes to the label.
            if ((event.kind == EventButtonDown || IsEnabledInTree()) &&
                LinkAt(event.mousePos) >= 0) {
                Invalidate();
                return;
            }
            break;
        case EventButtonUp:
            // Greyed out by its container, a link follows nothing.
            if (IsEnabledInTree()) {
                const int link = LinkAt(event.mousePos);
                if (link >= 0) {
                    // The handler may delete this control: nothing after it.
                    if (m_manager)
                        m_manager->SendNotify(this, "link", link);
                    return;
                }
            }
            break;
        case EventContextMenu:
            return;
        case EventMouseMove:
            if (withLinks) {
                const int link = LinkAt(event.mousePos);
                // Repaints only when the hovered link changes; moving within the same link, or
                // over no link, falls through to the label.
                if (link >= 0 && link != m_hoverLink) {
                    m_hoverLink = link;
                    Invalidate();
                    return;
                }
                if (link < 0 && m_hoverLink >= 0) {
                    m_hoverLink = -1;
                    Invalidate();
                    return;
                }
            }
            break;
        case EventMouseLeave:
            if (withLinks && m_hoverLink >= 0) {
                m_hoverLink = -1;
                Invalidate();
                return;
            }
            break;
        default:
            break;
    }
    CLabelUI::HandleEvent(event);
}

SIZE CTextUI::MeasureSize(SIZE available) {
    // The width is at least the fixed width. The 9999 bottom gives the DT_CALCRECT pass room to
    // grow rc to the text's real height.
    const int width = available.cx > m_fixedWidth ? available.cx : m_fixedWidth;
    RECT rc = {m_textPadding.left, 0, width - m_textPadding.right, 9999};
    if (m_manager) {
        HDC hdc = m_manager->GetHostDC();
        if (m_showHtml) {
            int links = 0;
            // Measuring records no links: the count is a local and the arrays are null.
            CUIRender::DrawHtmlText(hdc, m_manager, rc, m_text, m_textColor, nullptr, nullptr,
                                    links, m_textStyle | DT_CALCRECT);
        } else {
            CUIRender::DrawText(hdc, m_manager, rc, m_text, m_textColor, m_font,
                                m_textStyle | DT_CALCRECT);
        }
    }
    SIZE size = {rc.right - rc.left + m_textPadding.left + m_textPadding.right,
                 rc.bottom - rc.top + m_textPadding.top + m_textPadding.bottom};
    // A fixed height overrides the measured one.
    if (m_fixedHeight != 0)
        size.cy = m_fixedHeight;
    return size;
}

void CTextUI::PaintText(HDC hdc) {
    if (m_text.IsEmpty()) {
        // Empty text clears the links so stale rectangles are no longer hit-tested.
        m_linkCount = 0;
        return;
    }
    if (!m_manager)
        return;
    ResolveTextColors();
    // The count goes in as the room in m_links and m_linkTexts, which DrawHtmlText receives
    // together with it for markup text.
    m_linkCount = kMaxLinks;
    RECT rc = TextRect();
    // A disabled control draws in its disabled colour but still records its links.
    const DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    if (m_showHtml) {
        CUIRender::DrawHtmlText(hdc, m_manager, rc, m_text, color, m_links, m_linkTexts,
                                m_linkCount, m_textStyle);
    } else {
        CUIRender::DrawText(hdc, m_manager, rc, m_text, color, m_font, m_textStyle);
    }
}

}  // namespace ProbeUI
