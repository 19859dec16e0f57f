// CVerticalLayoutUI and CHorizontalLayoutUI: containers that stack their
// children top to bottom or left to right.
//
// Children with a fixed length along the stack get it; the others share
// what is left equally, within their minimum and maximum; the container's
// child padding goes between neighbours. The length the children need goes
// to UpdateScrollBars, which shows the vertical bar when it exceeds the room.
// The two classes are mirror images and share CBoxLayoutUI, which does the
// work for a given orientation.
//
// Either layout can be a splitter: a separator band along one of its edges
// ("sepheight" / "sepwidth": > 0 the bottom or right edge, < 0 the top or
// left one) that the user drags to resize the layout itself. In live mode
// ("sepimm") the layout is resized at every move; otherwise a translucent
// band follows the pointer (drawn over the tree as a post-paint control)
// and the resize happens on release.
#pragma once

#include "UICommon.h"

#include "UIContainer.h"

namespace ProbeUI {

class CBoxLayoutUI : public CContainerUI {
public:
    ~CBoxLayoutUI() override;

    // UIFlagSetCursor while enabled with a separator.
    UINT GetControlFlags() const override;
    void SetPos(RECT rc) override;
    void HandleEvent(TUIEvent& event) override;
    // "sepimm", then the container's attributes.
    void SetAttribute(const char* name, const char* value) override;
    // The ghost band of a drag in progress.
    void PaintOverlay(HDC hdc, const RECT& rcPaint) override;

    void SetSepImmMode(bool immediately);
    bool IsSepImmMode() const;
    // The band in the item rectangle, or with dragged (during a drag) in the
    // rectangle the drag has made so far.
    RECT GetSeparatorRect(bool dragged) const;

protected:
    explicit CBoxLayoutUI(bool vertical);

    bool IsDragging() const { return (m_buttonState & UIStateCaptured) != 0; }

    const bool m_vertical;
    // sepHeight of the vertical layout, sepWidth of the horizontal one.
    int m_sepSize;
    UINT m_buttonState;
    POINT m_lastMousePos;
    RECT m_newPos;
    bool m_immMode;

private:
    void DragTo(POINT pt);
};

class CVerticalLayoutUI : public CBoxLayoutUI {
public:
    CVerticalLayoutUI();
    ~CVerticalLayoutUI() override;

    const char* GetClassName() const override;
    // "VerticalLayout": this layout; else the container's answer.
    void* GetInterface(const char* name) override;
    // "sepheight", then the box layout's attributes.
    void SetAttribute(const char* name, const char* value) override;

    // Stores only: the band is found at the next press.
    void SetSepHeight(int height);
    int GetSepHeight() const;
};

class CHorizontalLayoutUI : public CBoxLayoutUI {
public:
    CHorizontalLayoutUI();
    ~CHorizontalLayoutUI() override;

    const char* GetClassName() const override;
    // "HorizontalLayout": this layout; else the container's answer.
    void* GetInterface(const char* name) override;
    // "sepwidth", then the box layout's attributes.
    void SetAttribute(const char* name, const char* value) override;

    void SetSepWidth(int width);
    int GetSepWidth() const;
};

}  // namespace ProbeUI
