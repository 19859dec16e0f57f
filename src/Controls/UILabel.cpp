// CLabelUI: plain and markup text through CUIRender, and the GDI+ effect
// path (gradient text, outline, shadow). See UILabel.h.
#include "UICommon.h"

#include "UILabel.h"

#include "UIAttributeValue.h"
#include "UIManager.h"
#include "UIRender.h"

#include <cstring>
#include <vector>

namespace ProbeUI {

namespace {

// Runs body; any failure leaves as a thrown const char* naming the operation.
template <class F>
auto Guarded(const char* operation, F body) -> decltype(body()) {
    // Any exception the body throws, of any type, leaves as a pointer to the operation's name
    // instead, so callers of the guarded accessors catch a const char* and learn which accessor
    // failed. The result type is whatever the body returns.
    try {
        return body();
    } catch (...) {
        throw operation;
    }
}

// Only the low 8 bits of a transparency count.
Gdiplus::Color ColorWithAlpha(int alpha, DWORD color) {
    // The alpha goes into the top byte and the colour's own alpha byte is dropped. For example,
    // alpha 300 keeps 300 & 0xFF = 44 (0x2C), so colour 0xFF112233 becomes 0x2C112233.
    return Gdiplus::Color((static_cast<DWORD>(alpha) & 0xFF) << 24 | (color & 0x00FFFFFF));
}

// Converts through the thread's ANSI code page. The result always ends with a terminating L'\0',
// which is why the callers take size() - 1 as the character count.
std::vector<wchar_t> WideText(const CUIString& text) {
    std::vector<wchar_t> wide;
    // With a source length of -1 and no buffer, the call only reports the size needed, terminator
    // included. For "abc" that is 4.
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.GetData(), -1, nullptr, 0);
    // A failed or empty conversion still yields one terminator, so the count drawn is 0 rather
    // than negative.
    if (length <= 0) {
        wide.push_back(L'\0');
        return wide;
    }
    wide.resize(length);
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.GetData(), -1, wide.data(), length);
    return wide;
}

}  // namespace

// Transparencies default to 60 for the shadow, 168 for the text and 255 for the stroke. A second
// colour (textcolor1, shadow colour B) of 0xFFFFFFFF means "same as the first", as PaintEffectText
// reads it.
CLabelUI::CLabelUI()
    : m_textColor(0),
      m_disabledTextColor(0),
      m_font(-1),
      m_textStyle(DT_VCENTER),
      m_textPadding{0, 0, 0, 0},
      m_showHtml(false),
      m_effectAlignment(Gdiplus::StringAlignmentNear),
      m_effectLineAlignment(Gdiplus::StringAlignmentCenter),
      m_transShadow(60),
      m_transShadow1(60),
      m_transText(168),
      m_transText1(168),
      m_transStroke(255),
      m_gradientLength(0),
      m_gradientAngle(0),
      m_effectEnabled(false),
      m_strokeEnabled(false),
      m_shadowEnabled(false),
      m_textColor1(0xFFFFFFFF),
      m_textShadowColorA(0xFF000000),
      m_textShadowColorB(0xFFFFFFFF),
      m_strokeColor(0),
      m_shadowOffset(0.0f, 0.0f, 0.0f, 0.0f),
      m_gdiplusToken(0),
      m_gdiplusStarted(false),
      m_textRenderingHint(0) {
    // Each label starts GDI+ with its own token. The flag lets the destructor shut down only a
    // startup that succeeded.
    m_gdiplusStarted =
        Gdiplus::GdiplusStartup(&m_gdiplusToken, &m_gdiplusInput, nullptr) == Gdiplus::Ok;
}

CLabelUI::~CLabelUI() {
    // A destructor cannot let a failure out (the program would end), so a
    // failing shutdown is only swallowed here.
    try {
        if (m_gdiplusStarted)
            Gdiplus::GdiplusShutdown(m_gdiplusToken);
    } catch (...) {
    }
}

const char* CLabelUI::GetClassName() const {
    return "LabelUI";
}

void* CLabelUI::GetInterface(const char* name) {
    if (name && strcmp(name, "Label") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

CUIString CLabelUI::GetText() const {
    // With the effect on, the text is m_effectText, kept apart from the control's text. Turning
    // the effect on or off therefore switches which of the two texts is seen.
    return Guarded("CLabelUI::GetText", [&] {
        return m_effectEnabled ? CUIString(m_effectText) : CControlUI::GetText();
    });
}

void CLabelUI::SetText(const char* text) {
    Guarded("CLabelUI::SetText", [&] {
        // With the effect on, only the effect text is stored: there is no repaint and no re-layout
        // here.
        if (m_effectEnabled) {
            m_effectText = text;
        } else if (m_text != text) {
            CControlUI::SetText(text);
            TextLayoutChanged();
        }
    });
}

void CLabelUI::TextLayoutChanged() {
    // The parent is asked to place its children again only when this label's size depends on its
    // text.
    if (MeasuresText())
        RequestParentPlacement();
}

void CLabelUI::HandleEvent(TUIEvent& event) {
    // Focus changes do not repaint a label.
    if (event.kind == EventSetFocus) {
        m_focused = true;
        return;
    }
    if (event.kind == EventKillFocus) {
        m_focused = false;
        return;
    }
    CControlUI::HandleEvent(event);
}

// ------------------------------------------------------------ plain accessors

void CLabelUI::SetTextStyle(UINT style) {
    // An unchanged style skips both the repaint and the re-layout.
    if (m_textStyle == style)
        return;
    m_textStyle = style;
    Invalidate();
    TextLayoutChanged();
}

UINT CLabelUI::GetTextStyle() const {
    return m_textStyle;
}

void CLabelUI::SetTextColor(DWORD color) {
    m_textColor = color;
    Invalidate();
}

DWORD CLabelUI::GetTextColor() const {
    return m_textColor;
}

void CLabelUI::SetDisabledTextColor(DWORD color) {
    m_disabledTextColor = color;
    Invalidate();
}

DWORD CLabelUI::GetDisabledTextColor() const {
    return m_disabledTextColor;
}

// Unlike the other setters, this one always asks for placement, because MeasureLine takes its
// height from the font's tmHeight.
void CLabelUI::SetFont(int index) {
    if (m_font == index)
        return;
    m_font = index;
    Invalidate();
    // Every label's line height follows its font.
    RequestParentPlacement();
}

int CLabelUI::GetFont() const {
    return m_font;
}

void CLabelUI::SetTextPadding(RECT rc) {
    if (::EqualRect(&m_textPadding, &rc))
        return;
    m_textPadding = rc;
    Invalidate();
    TextLayoutChanged();
}

RECT CLabelUI::GetTextPadding() const {
    return m_textPadding;
}

void CLabelUI::SetShowHtml(bool show) {
    if (m_showHtml == show)
        return;
    m_showHtml = show;
    Invalidate();
    TextLayoutChanged();
}

bool CLabelUI::IsShowHtml() const {
    return m_showHtml;
}

// ----------------------------------------------------------- effect accessors

#define LABEL_EFFECT_PAIR(Name, Type, field)                                    \
    void CLabelUI::Set##Name(Type value) {                                      \
        Guarded("CLabelUI::Set" #Name, [&] { field = value; });                 \
    }                                                                           \
    Type CLabelUI::Get##Name() const {                                          \
        return Guarded("CLabelUI::Get" #Name, [&]() -> Type { return field; }); \
    }

// Each generated setter only stores the value: none of them repaints, so the caller invalidates
// when it needs the change shown.
LABEL_EFFECT_PAIR(EnabledEffect, bool, m_effectEnabled)
LABEL_EFFECT_PAIR(EnabledStroke, bool, m_strokeEnabled)
LABEL_EFFECT_PAIR(EnabledShadow, bool, m_shadowEnabled)
LABEL_EFFECT_PAIR(TransShadow, int, m_transShadow)
LABEL_EFFECT_PAIR(TransShadow1, int, m_transShadow1)
LABEL_EFFECT_PAIR(TransText, int, m_transText)
LABEL_EFFECT_PAIR(TransText1, int, m_transText1)
LABEL_EFFECT_PAIR(TransStroke, int, m_transStroke)
LABEL_EFFECT_PAIR(GradientAngle, int, m_gradientAngle)
LABEL_EFFECT_PAIR(GradientLength, int, m_gradientLength)
LABEL_EFFECT_PAIR(TextColor1, DWORD, m_textColor1)
LABEL_EFFECT_PAIR(TextShadowColorA, DWORD, m_textShadowColorA)
LABEL_EFFECT_PAIR(TextShadowColorB, DWORD, m_textShadowColorB)
LABEL_EFFECT_PAIR(StrokeColor, DWORD, m_strokeColor)

#undef LABEL_EFFECT_PAIR

void CLabelUI::SetTextRenderingHintAntiAlias(int hint) {
    // Only 0..5 are kept, and any other value falls back to 0; for example, 7 becomes 0. The value
    // is cast to Gdiplus::TextRenderingHint when painting.
    Guarded("CLabelUI::SetTextRenderingHintAntiAlias",
            [&] { m_textRenderingHint = (hint >= 0 && hint <= 5) ? hint : 0; });
}

int CLabelUI::GetTextRenderingHintAntiAlias() const {
    return Guarded("CLabelUI::GetTextRenderingHintAntiAlias",
                   [&]() -> int { return m_textRenderingHint; });
}

// Worked cases at distance 3: angle 45 gives (-3, -3), angle 135 gives (3, -3), angle -90 gives
// (0, 3) and angle -180 gives (3, 0). Angles outside -180..180 leave the previous offset as it
// was.
void CLabelUI::SetShadowOffset(int distance, int angle) {
    Guarded("CLabelUI::SetShadowOffset", [&] {
        if (angle < -180 || angle > 180)
            return;
        // The shadow falls away from the direction the angle names: an
        // angle in the upper half moves it up, one in the right half moves
        // it left; the axes themselves (-90, 180/-180) leave that axis alone.
        float dx = 0.0f;
        if (angle > -90 && angle <= 90)
            dx = static_cast<float>(-distance);
        else if (angle != -90)
            dx = static_cast<float>(distance);
        float dy = 0.0f;
        if (angle >= 0)
            dy = static_cast<float>(-distance);
        else if (angle != -180)
            dy = static_cast<float>(distance);
        // Only X and Y are used as the offset. Width and height stay at the 0 set in the
        // constructor.
        m_shadowOffset.X = dx;
        m_shadowOffset.Y = dy;
    });
}

Gdiplus::RectF CLabelUI::GetShadowOffset() const {
    return Guarded("CLabelUI::GetShadowOffset", [&]() -> Gdiplus::RectF { return m_shadowOffset; });
}

// ------------------------------------------------------------------ attributes

void CLabelUI::SetAttribute(const char* name, const char* value) {
    // A missing name or value is dropped here and never reaches the base class.
    if (!name || !value)
        return;
    if (strcmp(name, "align") == 0) {
        // Each keyword found applies its masks in this order; "vcenter"
        // also contains "center".
        struct AlignRule {
            const char* keyword;
            UINT clear;
            UINT set;
        };
        // For example, "left bottom" on the default DT_VCENTER works out as follows. "left" clears
        // everything to 0, then "bottom" sets DT_BOTTOM | DT_SINGLELINE. "vcenter" alone also sets
        // DT_CENTER, through both its own rule and the "center" rule.
        static const AlignRule kRules[] = {
            {"left", DT_CENTER | DT_RIGHT | DT_VCENTER | DT_SINGLELINE, 0},
            {"center", DT_RIGHT, DT_CENTER},
            {"right", DT_CENTER | DT_VCENTER | DT_SINGLELINE, DT_RIGHT},
            {"top", DT_VCENTER | DT_BOTTOM, DT_SINGLELINE},
            {"vcenter", DT_BOTTOM, DT_CENTER | DT_VCENTER | DT_SINGLELINE},
            {"bottom", DT_VCENTER, DT_BOTTOM | DT_SINGLELINE},
        };
        // Style bits that no keyword touches keep their current values.
        UINT style = m_textStyle;
        for (const AlignRule& rule : kRules) {
            // Keywords are found as substrings anywhere in the value, whatever the separator. The
            // table's order, not the value's, decides which mask applies last.
            if (strstr(value, rule.keyword) != nullptr) {
                style &= ~rule.clear;
                style |= rule.set;
            }
        }
        // Through the setter: a text measures its lines by the style.
        SetTextStyle(style);
    } else if (strcmp(name, "endellipsis") == 0) {
        SetTextStyle(UIAttr::IsTrue(value) ? (m_textStyle | DT_END_ELLIPSIS)
                                           : (m_textStyle & ~DT_END_ELLIPSIS));
    } else if (strcmp(name, "font") == 0) {
        SetFont(UIAttr::Int(value));
    } else if (strcmp(name, "textcolor") == 0) {
        SetTextColor(UIAttr::Color(value));
    } else if (strcmp(name, "disabledtextcolor") == 0) {
        SetDisabledTextColor(UIAttr::Color(value));
    } else if (strcmp(name, "textcolor1") == 0) {
        SetTextColor1(UIAttr::Color(value));
    } else if (strcmp(name, "textshadowcolora") == 0) {
        SetTextShadowColorA(UIAttr::Color(value));
    } else if (strcmp(name, "textshadowcolorb") == 0) {
        SetTextShadowColorB(UIAttr::Color(value));
    } else if (strcmp(name, "strokecolor") == 0) {
        SetStrokeColor(UIAttr::Color(value));
    } else if (strcmp(name, "textpadding") == 0) {
        SetTextPadding(UIAttr::Rect(value));
    } else if (strcmp(name, "showhtml") == 0) {
        SetShowHtml(UIAttr::IsTrue(value));
    } else if (strcmp(name, "enabledeffect") == 0) {
        SetEnabledEffect(UIAttr::IsTrue(value));
    } else if (strcmp(name, "enabledstroke") == 0) {
        SetEnabledStroke(UIAttr::IsTrue(value));
    } else if (strcmp(name, "enabledshadow") == 0) {
        SetEnabledShadow(UIAttr::IsTrue(value));
    } else if (strcmp(name, "rhaa") == 0) {
        SetTextRenderingHintAntiAlias(UIAttr::Int(value));
    } else if (strcmp(name, "transshadow") == 0) {
        SetTransShadow(UIAttr::Int(value));
    } else if (strcmp(name, "transtext") == 0) {
        SetTransText(UIAttr::Int(value));
    } else if (strcmp(name, "transshadow1") == 0) {
        SetTransShadow1(UIAttr::Int(value));
    } else if (strcmp(name, "transtext1") == 0) {
        SetTransText1(UIAttr::Int(value));
    } else if (strcmp(name, "gradientangle") == 0) {
        SetGradientAngle(UIAttr::Int(value));
    } else if (strcmp(name, "transstroke") == 0) {
        SetTransStroke(UIAttr::Int(value));
    } else if (strcmp(name, "gradientlength") == 0) {
        SetGradientLength(UIAttr::Int(value));
    } else if (strcmp(name, "shadowoffset") == 0) {
        long n[2];
        UIAttr::Numbers(value, n, 2);
        SetShadowOffset(n[0], n[1]);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

// ------------------------------------------------------------ size and paint

SIZE CLabelUI::MeasureLine(int extra) {
    // A fixed height, or no manager yet, falls back to the base measurement.
    if (m_fixedHeight != 0 || !m_manager)
        return CControlUI::MeasureSize(SIZE{0, 0});
    const TUIFont* font = m_manager->GetFontRecord(m_font);
    const int height = font ? font->metrics.tmHeight : 0;
    // The height is the font's line height plus the given extra. A 16-pixel font gives 20 for a
    // label (extra 4) and 22 for an edit (extra 6). With no font record the height is the extra
    // alone.
    return SIZE{m_fixedWidth, height + extra};
}

SIZE CLabelUI::MeasureSize(SIZE /*available*/) {
    return MeasureLine(4);
}

void CLabelUI::ResolveTextColors() {
    if (!m_manager)
        return;
    // A colour of exactly 0 counts as unset. It is replaced by the manager's default on the first
    // paint and stored, so later changes to that default do not reach this label.
    if (m_textColor == 0)
        m_textColor = m_manager->GetDefaultFontColor();
    if (m_disabledTextColor == 0)
        m_disabledTextColor = m_manager->GetDisabledFontColor();
}

RECT CLabelUI::TextRect() const {
    // The item rectangle is shrunk by the padding without clamping. Item (10,10,110,40) with
    // padding (4,3,4,3) gives (14,13,106,37).
    RECT rc = m_itemRect;
    rc.left += m_textPadding.left;
    rc.top += m_textPadding.top;
    rc.right -= m_textPadding.right;
    rc.bottom -= m_textPadding.bottom;
    return rc;
}

void CLabelUI::PaintText(HDC hdc) {
    if (!m_manager)
        return;
    ResolveTextColors();
    RECT rc = TextRect();
    // The effect path runs before the empty-text check and draws m_effectText. It uses no disabled
    // colour.
    if (m_effectEnabled) {
        PaintEffectText(hdc, rc);
        return;
    }
    if (m_text.IsEmpty())
        return;
    const DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    // Markup text is drawn without the label's font index and without collecting link rectangles.
    if (m_showHtml) {
        int links = 0;
        CUIRender::DrawHtmlText(hdc, m_manager, rc, m_text, color, nullptr, nullptr, links,
                                m_textStyle | DT_SINGLELINE);
    } else {
        CUIRender::DrawText(hdc, m_manager, rc, m_text, color, m_font, m_textStyle | DT_SINGLELINE);
    }
}

void CLabelUI::PaintEffectText(HDC hdc, const RECT& rc) {
    Gdiplus::Font font(hdc, m_manager->GetFont(m_font));
    Gdiplus::Graphics graphics(hdc);
    graphics.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(m_textRenderingHint));
    Gdiplus::StringFormat format(0, 0);
    format.SetAlignment(static_cast<Gdiplus::StringAlignment>(m_effectAlignment));
    format.SetLineAlignment(static_cast<Gdiplus::StringAlignment>(m_effectLineAlignment));

    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    Gdiplus::RectF textRect(static_cast<Gdiplus::REAL>(rc.left), static_cast<Gdiplus::REAL>(rc.top),
                            static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height));
    Gdiplus::RectF shadowRect = textRect;
    shadowRect.Offset(m_shadowOffset.X, m_shadowOffset.Y);

    // The gradients run in the DC's coordinates, not the label's.
    const int length = m_gradientLength != 0 ? m_gradientLength : height;
    const Gdiplus::Point from(m_gradientAngle, 0);
    const Gdiplus::Point to(0, length);
    // Shadow colour B left at 0xFFFFFFFF repeats colour A, so only the two transparencies differ
    // along the gradient.
    const DWORD shadowB =
        m_textShadowColorB == 0xFFFFFFFF ? m_textShadowColorA : m_textShadowColorB;
    Gdiplus::LinearGradientBrush shadowBrush(from, to,
                                             ColorWithAlpha(m_transShadow, m_textShadowColorA),
                                             ColorWithAlpha(m_transShadow1, shadowB));
    const DWORD text1 = m_textColor1 == 0xFFFFFFFF ? m_textColor : m_textColor1;
    Gdiplus::LinearGradientBrush textBrush(from, to, ColorWithAlpha(m_transText, m_textColor),
                                           ColorWithAlpha(m_transText1, text1));

    // The stroke needs both the flag and a non-zero colour. Its brush has the same colour at both
    // ends, so it paints one flat colour.
    if (m_strokeEnabled && m_strokeColor != 0) {
        const Gdiplus::Color stroke = ColorWithAlpha(m_transStroke, m_strokeColor);
        Gdiplus::LinearGradientBrush strokeBrush(from, Gdiplus::Point(0, height + 2), stroke,
                                                 stroke);
        const std::vector<wchar_t> wide = WideText(m_effectText);
        const int count = static_cast<int>(wide.size()) - 1;
        // Left, right, up, down by one pixel, then back to the middle.
        static const float kSteps[4][2] = {{-1, 0}, {2, 0}, {-1, -1}, {0, 2}};
        for (const auto& step : kSteps) {
            textRect.Offset(step[0], step[1]);
            graphics.DrawString(wide.data(), count, &font, textRect, &format, &strokeBrush);
        }
        textRect.Offset(0, -1);
    }

    const std::vector<wchar_t> wide = WideText(m_effectText);
    const int count = static_cast<int>(wide.size()) - 1;
    // The order is stroke first, then the shadow (when enabled and either shadow colour is
    // non-zero), then the text, so the text always lies on top.
    if (m_shadowEnabled && (m_textShadowColorA != 0 || m_textShadowColorB != 0))
        graphics.DrawString(wide.data(), count, &font, shadowRect, &format, &shadowBrush);
    graphics.DrawString(wide.data(), count, &font, textRect, &format, &textBrush);
}

}  // namespace ProbeUI
