// CProgressUI and CSliderUI: value controls drawn from a fore image.
//
// A progress bar shows the share (value - min) / (max - min) of its fore
// image: from the left when horizontal, from the bottom when vertical. The
// bar draws the image stretched over that share, or cut out of the image at
// the same place when stretching is off. Values are not checked when they
// are set (another thread's progress may land at any time); the bar puts
// min, max and value in order when it paints.
//
// A slider is a progress bar with a thumb. A press on the thumb captures it;
// while captured the value follows the mouse; the release sets the value
// from the point and sends "valuechanged", as does each wheel step.
#pragma once

#include "UICommon.h"

#include "UILabel.h"
#include "UIString.h"

namespace ProbeUI {

class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    ~CProgressUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    void SetAttribute(const char* name, const char* value) override;
    void PaintStateImage(HDC hdc) override;

    bool IsHorizontal() const;
    void SetHorizontal(bool horizontal);
    bool IsStretchForeImage() const;
    void SetStretchForeImage(bool stretch);
    int GetMinValue() const;
    void SetMinValue(int min);
    int GetMaxValue() const;
    void SetMaxValue(int max);
    int GetValue() const;
    void SetValue(int value);
    const char* GetForeImage() const;
    void SetForeImage(const char* image);

protected:
    // max above min, value between them.
    void CorrectRange();

    bool m_horizontal;
    bool m_stretchForeImage;
    int m_max;
    int m_min;
    int m_value;
    CUIString m_progressForeImage;
    CUIString m_foreImageModify;
};

class CSliderUI : public CProgressUI {
public:
    CSliderUI();
    ~CSliderUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    void PaintStateImage(HDC hdc) override;

    int GetChangeStep() const;
    void SetChangeStep(int step);
    void SetThumbSize(int cx, int cy);
    RECT GetThumbRect() const;
    const char* GetThumbImage() const;
    void SetThumbImage(const char* image);
    const char* GetThumbHotImage() const;
    void SetThumbHotImage(const char* image);
    const char* GetThumbPushedImage() const;
    void SetThumbPushedImage(const char* image);
    // The state bits (UIStateHot, UIStateCaptured).
    UINT GetButtonState() const { return m_buttonState; }

private:
    void ResetWhenDisabled() override;
    int ValueFromPoint(POINT pt) const;
    bool DrawThumb(HDC hdc, CUIString& image);

    SIZE m_thumbSize;
    UINT m_buttonState;
    int m_step;
    CUIString m_thumbImage;
    CUIString m_thumbHotImage;
    CUIString m_thumbPushedImage;
    CUIString m_thumbImageModify;
};

}  // namespace ProbeUI
