// CLabelUI: the single-line text control and the base of every control that
// shows a text (buttons, options, check boxes, text, progress bars, sliders,
// edits, date-time).
//
// A label draws its text in one of two ways. The plain path draws the base
// text (CControlUI's) through CUIRender, as plain or markup text, in the text
// colour or, when disabled, the disabled text colour. The effect path
// ("enabledeffect") draws a separate effect text through GDI+ with a vertical
// gradient brush, an optional one-pixel outline drawn four times around it
// ("enabledstroke") and an optional shifted shadow ("enabledshadow"). While
// the effect is on, SetText and GetText work on the effect text, so where a
// skin's "text" attribute lands depends on whether "enabledeffect" stood
// before it.
//
// Every label starts GDI+ in its constructor and stops it in its destructor
// (GDI+ counts the starts). The effect accessors, SetText and GetText turn any
// failure inside them into a thrown const char* naming the operation, e.g.
// "CLabelUI::SetTransShadow"; nothing else in the label throws, and nothing
// in the label catches those.
#pragma once

#include "UICommon.h"

#include <objidl.h>

#include <gdiplus.h>

#include "UIControl.h"
#include "UIString.h"

namespace ProbeUI {

class CLabelUI : public CControlUI {
public:
    CLabelUI();
    ~CLabelUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    CUIString GetText() const override;
    void SetText(const char* text) override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintText(HDC hdc) override;

    // ---- plain accessors (setters repaint)

    void SetTextStyle(UINT style);
    UINT GetTextStyle() const;
    void SetTextColor(DWORD color);
    DWORD GetTextColor() const;
    void SetDisabledTextColor(DWORD color);
    DWORD GetDisabledTextColor() const;
    void SetFont(int index);
    int GetFont() const;
    void SetTextPadding(RECT rc);
    RECT GetTextPadding() const;
    void SetShowHtml(bool show);
    bool IsShowHtml() const;

    // ---- effect accessors (setters only store; see the top of the file
    // for what they throw)

    void SetEnabledEffect(bool on);
    bool GetEnabledEffect() const;
    void SetEnabledStroke(bool on);
    bool GetEnabledStroke() const;
    void SetEnabledShadow(bool on);
    bool GetEnabledShadow() const;
    void SetTransShadow(int alpha);
    int GetTransShadow() const;
    void SetTransShadow1(int alpha);
    int GetTransShadow1() const;
    void SetTransText(int alpha);
    int GetTransText() const;
    void SetTransText1(int alpha);
    int GetTransText1() const;
    void SetTransStroke(int alpha);
    int GetTransStroke() const;
    void SetGradientAngle(int x);
    int GetGradientAngle() const;
    void SetGradientLength(int length);
    int GetGradientLength() const;
    void SetTextColor1(DWORD color);
    DWORD GetTextColor1() const;
    void SetTextShadowColorA(DWORD color);
    DWORD GetTextShadowColorA() const;
    void SetTextShadowColorB(DWORD color);
    DWORD GetTextShadowColorB() const;
    void SetStrokeColor(DWORD color);
    DWORD GetStrokeColor() const;
    // 0..5 (a Gdiplus::TextRenderingHint); anything else stores 0.
    void SetTextRenderingHintAntiAlias(int hint);
    int GetTextRenderingHintAntiAlias() const;
    // Angle in degrees, -180..180 (anything else changes nothing); the
    // shadow moves distance pixels away on each axis the angle points from.
    void SetShadowOffset(int distance, int angle);
    Gdiplus::RectF GetShadowOffset() const;

protected:
    // The label family's use of CControlUI's rule: to the parent or,
    // without one, to the label's handling.
    bool PassOnUnwantedMouseEvent(TUIEvent& event) {
        return CControlUI::PassOnUnwantedMouseEvent<CLabelUI>(event, m_parent);
    }

    // Colours of 0 take the manager's default and disabled text colours, and
    // keep them.
    void ResolveTextColors();
    // The item rectangle less the text padding.
    RECT TextRect() const;
    // The font's measured text height plus extra; the fixed size when one is
    // set or there is no manager.
    SIZE MeasureLine(int extra);
    // MeasureSize reads the text, its padding, style and markup, not only
    // the font: a change of them asks the parent to place its children.
    virtual bool MeasuresText() const { return false; }

    DWORD m_textColor;
    DWORD m_disabledTextColor;
    int m_font;
    UINT m_textStyle;
    RECT m_textPadding;
    bool m_showHtml;

private:
    void PaintEffectText(HDC hdc, const RECT& rc);
    void TextLayoutChanged();

    int m_effectAlignment;
    int m_effectLineAlignment;
    int m_transShadow;
    int m_transShadow1;
    int m_transText;
    int m_transText1;
    int m_transStroke;
    int m_gradientLength;
    int m_gradientAngle;
    bool m_effectEnabled;
    bool m_strokeEnabled;
    bool m_shadowEnabled;
    DWORD m_textColor1;
    DWORD m_textShadowColorA;
    DWORD m_textShadowColorB;
    DWORD m_strokeColor;
    Gdiplus::RectF m_shadowOffset;
    CUIString m_effectText;
    ULONG_PTR m_gdiplusToken;
    Gdiplus::GdiplusStartupInput m_gdiplusInput;
    bool m_gdiplusStarted;
    int m_textRenderingHint;
};

}  // namespace ProbeUI
