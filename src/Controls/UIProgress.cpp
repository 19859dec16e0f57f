// CProgressUI and CSliderUI. See UIProgress.h.
//
// The arithmetic runs in 64 bits: a skin may give any int range, and the
// products (value - min) x width must not wrap.
#include "UICommon.h"

#include "UIProgress.h"

#include "UIAttributeValue.h"
#include "UIManager.h"

#include <climits>
#include <cstring>

namespace ProbeUI {

namespace {

// a x b / c truncated toward zero; c is never 0 here.
long long MulDivTrunc(long long a, long long b, long long c) {
    // Integer division truncates toward zero, so a negative quotient is rounded up: -7 x 3 / 2
    // gives -10, not -11.
    return a * b / c;
}

// A range of at least 1, so it can divide.
long long Span(int min, int max) {
    // The difference is taken in 64 bits: min INT_MIN and max INT_MAX give 4294967295, which an
    // int would wrap. An empty or inverted range yields 1.
    const long long span = static_cast<long long>(max) - min;
    return span > 0 ? span : 1;
}

// Pixel positions and values come back from 64-bit arithmetic; anything beyond int saturates at
// the nearest limit instead of wrapping.
int ClampToInt(long long v) {
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

// =================================================================== progress

CProgressUI::CProgressUI()
    : m_horizontal(true), m_stretchForeImage(true), m_max(100), m_min(0), m_value(0) {
    m_textStyle = DT_SINGLELINE | DT_CENTER;
    // This is a default height only; a skin's own height attribute can replace it.
    SetFixedHeight(12);
}

CProgressUI::~CProgressUI() {}

const char* CProgressUI::GetClassName() const {
    return "ProgressUI";
}

void* CProgressUI::GetInterface(const char* name) {
    if (name && strcmp(name, "Progress") == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

bool CProgressUI::IsHorizontal() const {
    return m_horizontal;
}

void CProgressUI::SetHorizontal(bool horizontal) {
    if (m_horizontal == horizontal)
        return;
    m_horizontal = horizontal;
    Invalidate();
}

bool CProgressUI::IsStretchForeImage() const {
    return m_stretchForeImage;
}

void CProgressUI::SetStretchForeImage(bool stretch) {
    if (m_stretchForeImage == stretch)
        return;
    m_stretchForeImage = stretch;
    Invalidate();
}

int CProgressUI::GetMinValue() const {
    return m_min;
}

void CProgressUI::SetMinValue(int min) {
    // The setters store the number as given; min, max and value are brought into order only by
    // CorrectRange at the next paint, so GetValue may return an out-of-range value until then.
    m_min = min;
    Invalidate();
}

int CProgressUI::GetMaxValue() const {
    return m_max;
}

void CProgressUI::SetMaxValue(int max) {
    m_max = max;
    Invalidate();
}

int CProgressUI::GetValue() const {
    return m_value;
}

void CProgressUI::SetValue(int value) {
    m_value = value;
    Invalidate();
}

const char* CProgressUI::GetForeImage() const {
    return m_progressForeImage;
}

void CProgressUI::SetForeImage(const char* image) {
    if (m_progressForeImage == image)
        return;
    // Assigning the same string again causes no repaint.
    m_progressForeImage = image;
    Invalidate();
}

void CProgressUI::SetAttribute(const char* name, const char* value) {
    if (!name || !value)
        return;
    if (strcmp(name, "foreimage") == 0)
        SetForeImage(value);
    else if (strcmp(name, "hor") == 0)
        SetHorizontal(UIAttr::IsTrue(value));
    else if (strcmp(name, "min") == 0)
        SetMinValue(UIAttr::Int(value));
    else if (strcmp(name, "max") == 0)
        SetMaxValue(UIAttr::Int(value));
    else if (strcmp(name, "value") == 0)
        SetValue(UIAttr::Int(value));
    else if (strcmp(name, "isstretchfore") == 0)
        SetStretchForeImage(UIAttr::IsTrue(value));
    else
        CLabelUI::SetAttribute(name, value);
}

// Here the range gets at least one step and the value is clamped into it. For example, min 5 and
// max 5 become max 6. Min INT_MAX becomes INT_MAX - 1 with max INT_MAX, because INT_MAX + 1 would
// overflow. After that, a value of 9 is clamped down to 6.
void CProgressUI::CorrectRange() {
    if (m_max <= m_min) {
        // The largest min has no room above it: move min down instead.
        if (m_min == INT_MAX)
            m_min = INT_MAX - 1;
        m_max = m_min + 1;
    }
    if (m_value > m_max)
        m_value = m_max;
    if (m_value < m_min)
        m_value = m_min;
}

void CProgressUI::PaintStateImage(HDC hdc) {
    // After the correction, max is above min and the value lies within the range, so the filled
    // part always fits inside the control.
    CorrectRange();
    const long long width = m_itemRect.right - m_itemRect.left;
    const long long height = m_itemRect.bottom - m_itemRect.top;
    const long long span = Span(m_min, m_max);
    RECT shown = {0, 0, 0, 0};
    if (m_horizontal) {
        // Horizontal bars fill from the left edge. With width 200, min 0, max 100 and value 30:
        // right = 30 x 200 / 100 = 60.
        shown.right =
            static_cast<LONG>(MulDivTrunc(static_cast<long long>(m_value) - m_min, width, span));
        shown.bottom = static_cast<LONG>(height);
    } else {
        // Vertical bars fill upward from the bottom. With height 50, min 0, max 100 and value 30:
        // top = 50 x 70 / 100 = 35, so rows 35 to 50 show.
        shown.top =
            static_cast<LONG>(MulDivTrunc(height, static_cast<long long>(m_max) - m_value, span));
        shown.right = static_cast<LONG>(width);
        shown.bottom = static_cast<LONG>(height);
    }
    // Without a fore image, the range is still corrected but nothing is drawn.
    if (m_progressForeImage.IsEmpty())
        return;
    // When stretching, the whole image is squeezed into the filled part. Otherwise the source cut
    // equals the destination, so the image is uncovered in place and not scaled.
    if (m_stretchForeImage) {
        m_foreImageModify.Format("dest='%ld,%ld,%ld,%ld'", shown.left, shown.top, shown.right,
                                 shown.bottom);
    } else {
        m_foreImageModify.Format("dest='%ld,%ld,%ld,%ld' source='%ld,%ld,%ld,%ld'", shown.left,
                                 shown.top, shown.right, shown.bottom, shown.left, shown.top,
                                 shown.right, shown.bottom);
    }
    // Clearing the image after a failed draw makes later paints skip it.
    if (!DrawImage(hdc, m_progressForeImage, m_foreImageModify))
        m_progressForeImage.Empty();
}

// ===================================================================== slider

CSliderUI::CSliderUI() : m_thumbSize{10, 10}, m_buttonState(0), m_step(1) {
    m_textStyle = DT_SINGLELINE | DT_CENTER;
}

CSliderUI::~CSliderUI() {}

const char* CSliderUI::GetClassName() const {
    return "SliderUI";
}

void* CSliderUI::GetInterface(const char* name) {
    if (name && strcmp(name, "Slider") == 0)
        return this;
    return CProgressUI::GetInterface(name);
}

UINT CSliderUI::GetControlFlags() const {
    // Only an enabled slider asks for the cursor; the hand is set over the thumb in
    // EventSetCursor.
    return IsEnabled() ? static_cast<UINT>(UIFlagSetCursor) : 0u;
}

void CSliderUI::ResetWhenDisabled() {
    // Both the captured and the hot state are dropped, so a drag in progress ends and the thumb
    // loses its hot look.
    m_buttonState = 0;
}

int CSliderUI::GetChangeStep() const {
    return m_step;
}

void CSliderUI::SetChangeStep(int step) {
    m_step = step;
}

void CSliderUI::SetThumbSize(int cx, int cy) {
    m_thumbSize.cx = cx;
    m_thumbSize.cy = cy;
}

const char* CSliderUI::GetThumbImage() const {
    return m_thumbImage;
}

void CSliderUI::SetThumbImage(const char* image) {
    m_thumbImage = image;
    Invalidate();
}

const char* CSliderUI::GetThumbHotImage() const {
    return m_thumbHotImage;
}

void CSliderUI::SetThumbHotImage(const char* image) {
    m_thumbHotImage = image;
    Invalidate();
}

const char* CSliderUI::GetThumbPushedImage() const {
    return m_thumbPushedImage;
}

void CSliderUI::SetThumbPushedImage(const char* image) {
    m_thumbPushedImage = image;
    Invalidate();
}

RECT CSliderUI::GetThumbRect() const {
    const long long l = m_itemRect.left, t = m_itemRect.top;
    const long long r = m_itemRect.right, b = m_itemRect.bottom;
    const long long tw = m_thumbSize.cx, th = m_thumbSize.cy;
    const long long span = Span(m_min, m_max);
    const long long offset = static_cast<long long>(m_value) - m_min;
    long long x, y;
    if (m_horizontal) {
        // The thumb travels across the width less its own width. With left 0, right 110, thumb
        // width 10 and value 50 of 0 to 100: x = 100 x 50 / 100 = 50. It is centred vertically.
        x = l + MulDivTrunc(r - l - tw, offset, span);
        y = (b + t - th) / 2;
    } else {
        x = (r + l - tw) / 2;
        // The minimum puts the thumb on the bottom edge (y = b - th), and the maximum on the top
        // edge.
        y = b - th - MulDivTrunc(b - t - th, offset, span);
    }
    RECT rc = {ClampToInt(x), ClampToInt(y), ClampToInt(x + tw), ClampToInt(y + th)};
    return rc;
}

int CSliderUI::ValueFromPoint(POINT pt) const {
    const long long l = m_itemRect.left, t = m_itemRect.top;
    const long long r = m_itemRect.right, b = m_itemRect.bottom;
    const long long halfW = m_thumbSize.cx / 2, halfH = m_thumbSize.cy / 2;
    // This is the inverse of GetThumbRect: a point under the thumb's centre gives back the value
    // that placed it there.
    const long long span = static_cast<long long>(m_max) - m_min;
    if (m_horizontal) {
        // Within half a thumb of the right edge the point gives max, and within half a thumb of
        // the left edge it gives min.
        if (pt.x >= r - halfW)
            return m_max;
        if (pt.x <= l + halfW)
            return m_min;
        long long track = r - l - m_thumbSize.cx;
        // A thumb as wide as the control or wider leaves no track, so one pixel is used to keep
        // the division defined.
        if (track < 1)
            track = 1;
        // With left 0, right 110 and thumb width 10, a point at x 55 gives 100 x 50 / 100 = 50,
        // the same value that put the thumb at x 50.
        return ClampToInt(m_min + MulDivTrunc(span, pt.x - l - halfW, track));
    }
    // In the vertical case, the bottom end is min and the top end is max.
    if (pt.y >= b - halfH)
        return m_min;
    if (pt.y <= t + halfH)
        return m_max;
    long long track = b - t - m_thumbSize.cy;
    if (track < 1)
        track = 1;
    return ClampToInt(m_min + MulDivTrunc(span, b - pt.y - halfH, track));
}

void CSliderUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent(event))
        return;
    switch (event.kind) {
        case EventButtonDown:
        case EventDblClick:
            // A drag starts only when the press lands on the thumb itself.
            if (IsEnabledInTree()) {
                const RECT thumb = GetThumbRect();
                if (::PtInRect(&thumb, event.mousePos))
                    m_buttonState |= UIStateCaptured;
            }
            return;
        case EventButtonUp: {
            m_buttonState &= ~UIStateCaptured;
            // A disabled slider takes no value from the user, itself or
            // through a container (a drag it was in ended at the disabling).
            if (!IsEnabledInTree())
                return;
            // Every release delivered here sets the value from the point, whether or not the thumb
            // was captured, so a click on the track jumps there.
            m_value = ValueFromPoint(event.mousePos);
            // The notification handler may destroy the slider; Invalidate runs only when the watch
            // shows it still alive.
            CUILifeWatch watch(m_life);
            if (m_manager)
                m_manager->SendNotify(this, "valuechanged");
            if (!watch.Dead())
                Invalidate();
            return;
        }
        case EventContextMenu:
            return;
        case EventScrollWheel: {
            // A direction of 0 adds the step and 1 subtracts it. Any other code goes on to
            // CControlUI.
            const WORD direction = LOWORD(event.wParam);
            if (direction != 0 && direction != 1)
                break;
            if (!IsEnabledInTree())
                return;
            // The sum is formed in 64 bits and clamped, so a step past INT_MAX stops at INT_MAX.
            const long long next =
                static_cast<long long>(m_value) + (direction == 0 ? m_step : -m_step);
            SetValue(ClampToInt(next));
            if (m_manager)
                m_manager->SendNotify(this, "valuechanged");
            return;
        }
        case EventMouseMove:
            // Dragging moves the value and repaints without notifying; "valuechanged" is sent only
            // at the release.
            if (m_buttonState & UIStateCaptured) {
                m_value = ValueFromPoint(event.mousePos);
                Invalidate();
            }
            return;
        case EventSetCursor:
            if (IsEnabled()) {
                const RECT thumb = GetThumbRect();
                if (::PtInRect(&thumb, event.mousePos)) {
                    ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
                    return;
                }
            }
            break;
        case EventMouseEnter:
            if (IsEnabled()) {
                m_buttonState |= UIStateHot;
                Invalidate();
                return;
            }
            break;
        case EventMouseLeave:
            if (IsEnabled()) {
                m_buttonState &= ~UIStateHot;
                Invalidate();
                return;
            }
            break;
        default:
            break;
    }
    CControlUI::HandleEvent(event);
}

void CSliderUI::SetAttribute(const char* name, const char* value) {
    if (!name || !value)
        return;
    if (strcmp(name, "thumbimage") == 0) {
        SetThumbImage(value);
    } else if (strcmp(name, "thumbhotimage") == 0) {
        SetThumbHotImage(value);
    } else if (strcmp(name, "thumbpushedimage") == 0) {
        SetThumbPushedImage(value);
    } else if (strcmp(name, "thumbsize") == 0) {
        long n[2];
        // Two numbers are read, width then height.
        UIAttr::Numbers(value, n, 2);
        SetThumbSize(n[0], n[1]);
    } else if (strcmp(name, "step") == 0) {
        SetChangeStep(UIAttr::Int(value));
    } else {
        CProgressUI::SetAttribute(name, value);
    }
}

bool CSliderUI::DrawThumb(HDC hdc, CUIString& image) {
    return DrawImageOnce(hdc, image, m_thumbImageModify);
}

// The progress fill is drawn first, then the thumb over it, placed relative to the item's top-left
// corner.
void CSliderUI::PaintStateImage(HDC hdc) {
    CProgressUI::PaintStateImage(hdc);
    const RECT thumb = GetThumbRect();
    m_thumbImageModify.Format("dest='%ld,%ld,%ld,%ld'", thumb.left - m_itemRect.left,
                              thumb.top - m_itemRect.top, thumb.right - m_itemRect.left,
                              thumb.bottom - m_itemRect.top);
    // A captured thumb without a pushed image skips the hot look.
    if (m_buttonState & UIStateCaptured) {
        if (DrawThumb(hdc, m_thumbPushedImage))
            return;
    } else if ((m_buttonState & UIStateHot) && !m_thumbHotImage.IsEmpty()) {
        if (DrawThumb(hdc, m_thumbHotImage))
            return;
    }
    DrawThumb(hdc, m_thumbImage);
}

}  // namespace ProbeUI
