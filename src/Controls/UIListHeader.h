// CListHeaderUI and CListHeaderItemUI: the row of column titles of a list.
//
// The header is a horizontal layout whose children are the column items; the
// list reads its columns from it (column i is the rectangle of item i after
// the header's layout) and uses its measured width as the width its rows
// need. An item shows a caption and state images, and has a separator band
// at one edge (sepwidth > 0 the right edge, < 0 the left one). A press
// outside the band sends "headerclick"; a press in the band (widened by a
// few pixels into the item) starts a drag that changes only the item's fixed
// width, so the next layout pass moves the later columns.
#pragma once

#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIControl.h"
#include "UIString.h"

#include <cstring>

namespace ProbeUI {

// Applies the words "left", "center" and "right" found anywhere in an
// alignment value to DrawText flags, in that order.
inline UINT UIListAlignStyle(UINT style, const char* value) {
    if (strstr(value, "left") != nullptr)
        style &= ~(DT_CENTER | DT_RIGHT);
    if (strstr(value, "center") != nullptr)
        style = (style & ~DT_RIGHT) | DT_CENTER;
    if (strstr(value, "right") != nullptr)
        style = (style & ~DT_CENTER) | DT_RIGHT;
    return style;
}

class CListHeaderUI : public CHorizontalLayoutUI {
public:
    CListHeaderUI();
    ~CListHeaderUI() override;

    const char* GetClassName() const override;
    // "ListHeader": this header.
    void* GetInterface(const char* name) override;
    // Width: every item's measured width, hidden ones included.
    SIZE MeasureSize(SIZE available) override;
};

class CListHeaderItemUI : public CControlUI {
public:
    CListHeaderItemUI();
    ~CListHeaderItemUI() override;

    const char* GetClassName() const override;
    // "ListHeaderItem": this item.
    void* GetInterface(const char* name) override;
    // UIFlagSetCursor while enabled with a separator.
    UINT GetControlFlags() const override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC hdc) override;
    void PaintText(HDC hdc) override;

    bool IsDragable() const;
    // False also ends a drag in progress.
    void SetDragable(bool dragable);
    int GetSepWidth() const;
    void SetSepWidth(int width);
    UINT GetTextStyle() const;
    void SetTextStyle(UINT style);
    DWORD GetTextColor() const;
    void SetTextColor(DWORD color);
    RECT GetTextPadding() const;
    void SetTextPadding(RECT padding);
    void SetFont(int index);
    bool IsShowHtml() const;
    void SetShowHtml(bool showHtml);
    const char* GetNormalImage() const;
    void SetNormalImage(const char* image);
    const char* GetHotImage() const;
    void SetHotImage(const char* image);
    const char* GetPushedImage() const;
    void SetPushedImage(const char* image);
    const char* GetFocusedImage() const;
    void SetFocusedImage(const char* image);
    const char* GetSepImage() const;
    void SetSepImage(const char* image);
    // The separator band in the item rectangle.
    RECT GetSeparatorRect() const;

protected:
    void ResetWhenDisabled() override;
    POINT m_lastMousePos;
    bool m_dragable;
    UINT m_buttonState;
    int m_sepWidth;
    DWORD m_textColor;
    int m_font;
    UINT m_textStyle;
    bool m_showHtml;
    RECT m_textPadding;
    CUIString m_normalImage;
    CUIString m_hotImage;
    CUIString m_pushedImage;
    CUIString m_focusedImage;
    CUIString m_sepImage;
    CUIString m_imageModify;

private:
    // The band widened into the item: where presses and the cursor drag.
    RECT SeparatorHitZone() const;
};

}  // namespace ProbeUI
