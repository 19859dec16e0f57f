// CTextUI: a multi-line label whose markup text may hold links.
//
// Each paint of markup text records where the links landed (at most
// kMaxLinks of them) and their names. Between paints the control hit-tests
// the mouse against those rectangles: it shows the hand cursor over a link,
// keeps the index of the link under the mouse, and sends "link" with the
// link's index when the button is released over one. The receiver reads the
// link's name with GetLinkContent. The rectangles are only as fresh as the
// last paint.
#pragma once

#include "UICommon.h"

#include "UILabel.h"
#include "UIString.h"

namespace ProbeUI {

class CTextUI : public CLabelUI {
public:
    enum { kMaxLinks = 8 };

    CTextUI();
    ~CTextUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;
    void HandleEvent(TUIEvent& event) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintText(HDC hdc) override;

    // The name of link index, or null when there is no such link.
    CUIString* GetLinkContent(int index);

protected:
    bool MeasuresText() const override { return true; }

private:
    // The first link whose rectangle holds the point, or -1.
    int LinkAt(POINT pt) const;

    int m_linkCount;
    RECT m_links[kMaxLinks];
    CUIString m_linkTexts[kMaxLinks];
    int m_hoverLink;
};

}  // namespace ProbeUI
