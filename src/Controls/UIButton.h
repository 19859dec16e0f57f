// CButtonUI, COptionUI and CCheckBoxUI: the clickable controls.
//
// A button keeps one word of state bits (focused, selected, disabled, hot,
// pushed, captured; UIButtonState). A press inside it sets pushed and
// captured; while captured, moving in and out of it sets and clears pushed;
// the release activates it when it happens inside, which sends "click".
// Each state has its own image string; an image that fails to draw is
// emptied so it is not tried again.
//
// An option is a button with a selected flag. Without a group a click
// toggles it; options that share a group name form a radio group kept by the
// manager (CManagerUI::AddOptionGroup), and selecting one deselects the
// others. A change sends "selectchanged" from the option that became
// selected (or, without a group, from the option that changed). A check box
// is an option with GetCheck/SetCheck.
//
// Handlers of "click" and "selectchanged" may delete the control that sent
// them; the code re-checks (CUILifeWatch) before it touches itself again.
#pragma once

#include "UICommon.h"

#include "UILabel.h"
#include "UIString.h"

namespace ProbeUI {

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    ~CButtonUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC hdc) override;
    void PaintText(HDC hdc) override;

    // Colours only store; 0 is none.
    void SetHotBkColor(DWORD color);
    DWORD GetHotBkColor() const;
    void SetHotTextColor(DWORD color);
    DWORD GetHotTextColor() const;
    void SetPushedTextColor(DWORD color);
    DWORD GetPushedTextColor() const;
    void SetFocusedTextColor(DWORD color);
    DWORD GetFocusedTextColor() const;

    // Image strings repaint.
    const char* GetNormalImage() const;
    void SetNormalImage(const char* image);
    const char* GetHotImage() const;
    void SetHotImage(const char* image);
    const char* GetPushedImage() const;
    void SetPushedImage(const char* image);
    const char* GetFocusedImage() const;
    void SetFocusedImage(const char* image);
    const char* GetDisabledImage() const;
    void SetDisabledImage(const char* image);
    const char* GetForeImage() const;
    void SetForeImage(const char* image);
    const char* GetHotForeImage() const;
    void SetHotForeImage(const char* image);

    // The state bits (UIButtonState).
    UINT GetButtonState() const { return m_buttonState; }

protected:
    void ResetWhenDisabled() override;
    // Plain or markup text in colour, with the text style as it is.
    void DrawButtonText(HDC hdc, DWORD color);

    UINT m_buttonState;
    DWORD m_hotBkColor;
    DWORD m_hotTextColor;
    DWORD m_pushedTextColor;
    DWORD m_focusedTextColor;
    CUIString m_normalImage;
    CUIString m_hotImage;
    CUIString m_hotForeImage;
    CUIString m_pushedImage;
    CUIString m_focusedImage;
    CUIString m_disabledImage;
};

class COptionUI : public CButtonUI {
public:
    COptionUI();
    ~COptionUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    void SetManager(CManagerUI* manager, CControlUI* parent, bool init = true) override;
    bool Activate() override;
    void SetAttribute(const char* name, const char* value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC hdc) override;
    void PaintText(HDC hdc) override;

    bool IsSelected() const;
    virtual void Selected(bool selected);
    const char* GetGroup() const;
    void SetGroup(const char* group);

    const char* GetSelectedImage() const;
    void SetSelectedImage(const char* image);
    const char* GetSelectedHotImage() const;
    void SetSelectedHotImage(const char* image);
    // The option's own fore image, drawn over its state image.
    const char* GetForeImage() const;
    void SetForeImage(const char* image);
    DWORD GetSelectedBkColor() const;
    void SetSelectedBkColor(DWORD color);
    // 0 becomes (and stays) the manager's default text colour.
    DWORD GetSelectedTextColor();
    void SetSelectedTextColor(DWORD color);

protected:
    void ResetWhenDisabled() override;
    bool m_selected;
    CUIString m_groupName;
    DWORD m_selectedBkColor;
    DWORD m_selectedTextColor;
    CUIString m_selectedImage;
    CUIString m_selectedHotImage;
    CUIString m_optionForeImage;
};

class CCheckBoxUI : public COptionUI {
public:
    ~CCheckBoxUI() override;

    const char* GetClassName() const override;

    void SetCheck(bool check);
    bool GetCheck() const;
};

}  // namespace ProbeUI
