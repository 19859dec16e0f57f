// CButtonUI, COptionUI, CCheckBoxUI. See UIButton.h.
#include "UICommon.h"

#include "UIButton.h"

#include "UIAttributeValue.h"
#include "UIManager.h"
#include "UIPtrArray.h"
#include "UIRender.h"

#include <cstring>
#include <vector>

namespace ProbeUI {

namespace {

// Assigning a new image string also replaces one that was emptied after failing to draw. The
// repaint makes the new image show at once.
void SetImage(CControlUI* control, CUIString& field, const char* image) {
    field = image;
    control->Invalidate();
}

}  // namespace

// ==================================================================== button

CButtonUI::CButtonUI()
    : m_buttonState(0),
      m_hotBkColor(0),
      m_hotTextColor(0),
      m_pushedTextColor(0),
      m_focusedTextColor(0) {
    // The button's default text style is a single line, centred both ways. Attributes applied
    // later through CLabelUI can replace it.
    m_textStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

CButtonUI::~CButtonUI() {}

const char* CButtonUI::GetClassName() const {
    return "ButtonUI";
}

void* CButtonUI::GetInterface(const char* name) {
    // A null name skips the comparison and is passed on to the label's lookup.
    if (name && strcmp(name, "Button") == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

// A disabled button gets no set-cursor flag. That keeps it from taking the hand cursor set under
// EventSetCursor below.
UINT CButtonUI::GetControlFlags() const {
    UINT flags = 0;
    if (IsKeyboardEnabled())
        flags |= UIFlagTabStop;
    if (IsEnabled())
        flags |= UIFlagSetCursor;
    return flags;
}

bool CButtonUI::Activate() {
    if (!CControlUI::Activate())
        return false;
    if (m_manager)
        m_manager->SendNotify(this, "click");
    return true;
}

// All bits are cleared, pushed and captured included, so a button disabled in the middle of a
// press is not left drawn pushed or still following the mouse.
void CButtonUI::ResetWhenDisabled() {
    m_buttonState = 0;
}

void CButtonUI::HandleEvent(TUIEvent& event) {
    // When the helper returns true, the button does nothing more with the event, not even passing
    // it on to CLabelUI.
    if (PassOnUnwantedMouseEvent(event))
        return;
    switch (event.kind) {
        case EventSetFocus:
        case EventKillFocus:
            Invalidate();
            break;
        case EventKeyDown:
            // Space and Return activate only when keyboard use is enabled. The early return keeps
            // the label from seeing the key.
            if (IsKeyboardEnabled() && (event.key == VK_SPACE || event.key == VK_RETURN)) {
                Activate();
                return;
            }
            break;
        case EventButtonDown:
        case EventDblClick:
            // A double click starts a press just as a single button-down does. A press outside the
            // item rectangle, or in a disabled tree, falls through to the label.
            if (::PtInRect(&m_itemRect, event.mousePos) && IsEnabledInTree()) {
                m_buttonState |= UIStatePushed | UIStateCaptured;
                Invalidate();
                return;
            }
            break;
        case EventMouseMove:
            // While captured, the pushed bit follows the pointer. Example: dragging out of the
            // rectangle clears it, and dragging back in sets it again.
            if (m_buttonState & UIStateCaptured) {
                if (::PtInRect(&m_itemRect, event.mousePos))
                    m_buttonState |= UIStatePushed;
                else
                    m_buttonState &= ~UIStatePushed;
                Invalidate();
                return;
            }
            break;
        case EventButtonUp:
            if (m_buttonState & UIStateCaptured) {
                if (::PtInRect(&m_itemRect, event.mousePos)) {
                    // The "click" handler may delete the button. After that no member may be
                    // touched, not even to clear the state bits.
                    CUILifeWatch watch(m_life);
                    Activate();
                    if (watch.Dead())
                        return;
                }
                // Reached on a release outside the rectangle too, which ends the capture without a
                // click.
                m_buttonState &= ~(UIStatePushed | UIStateCaptured);
                Invalidate();
                return;
            }
            break;
        case EventContextMenu:
            // The menu notification carries the message's own wParam and lParam. When menus are
            // disabled, the event goes on to the label.
            if (IsMenuEnabled()) {
                if (m_manager)
                    m_manager->SendNotify(this, "menu", event.wParam, event.lParam);
                return;
            }
            break;
        case EventMouseEnter:
            // Hot is only set and cleared while enabled. A button disabled while hot keeps nothing
            // stale, because ResetWhenDisabled clears the word.
            if (IsEnabled()) {
                m_buttonState |= UIStateHot;
                Invalidate();
            }
            break;
        case EventMouseLeave:
            if (IsEnabled()) {
                m_buttonState &= ~UIStateHot;
                Invalidate();
            }
            break;
        case EventSetCursor:
            ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
            return;
        default:
            break;
    }
    // Every case that does not return above, including those whose condition failed, ends in the
    // label's handler.
    CLabelUI::HandleEvent(event);
}

void CButtonUI::SetAttribute(const char* name, const char* value) {
    // A null name or value is ignored rather than passed to the label.
    if (!name || !value)
        return;
    if (strcmp(name, "normalimage") == 0)
        SetNormalImage(value);
    else if (strcmp(name, "hotimage") == 0)
        SetHotImage(value);
    else if (strcmp(name, "pushedimage") == 0)
        SetPushedImage(value);
    else if (strcmp(name, "focusedimage") == 0)
        SetFocusedImage(value);
    else if (strcmp(name, "disabledimage") == 0)
        SetDisabledImage(value);
    else if (strcmp(name, "foreimage") == 0)
        SetForeImage(value);
    else if (strcmp(name, "hotforeimage") == 0)
        SetHotForeImage(value);
    else if (strcmp(name, "hotbkcolor") == 0)
        SetHotBkColor(UIAttr::Color(value));
    else if (strcmp(name, "hottextcolor") == 0)
        SetHotTextColor(UIAttr::Color(value));
    else if (strcmp(name, "pushedtextcolor") == 0)
        SetPushedTextColor(UIAttr::Color(value));
    else if (strcmp(name, "focusedtextcolor") == 0)
        SetFocusedTextColor(UIAttr::Color(value));
    else
        CLabelUI::SetAttribute(name, value);
}

SIZE CButtonUI::MeasureSize(SIZE /*available*/) {
    // The available size is not consulted; the width and height come from MeasureLine alone.
    return MeasureLine(8);
}

void CButtonUI::SetHotBkColor(DWORD color) {
    m_hotBkColor = color;
}
DWORD CButtonUI::GetHotBkColor() const {
    return m_hotBkColor;
}
void CButtonUI::SetHotTextColor(DWORD color) {
    m_hotTextColor = color;
}
DWORD CButtonUI::GetHotTextColor() const {
    return m_hotTextColor;
}
void CButtonUI::SetPushedTextColor(DWORD color) {
    m_pushedTextColor = color;
}
DWORD CButtonUI::GetPushedTextColor() const {
    return m_pushedTextColor;
}
void CButtonUI::SetFocusedTextColor(DWORD color) {
    m_focusedTextColor = color;
}
DWORD CButtonUI::GetFocusedTextColor() const {
    return m_focusedTextColor;
}

const char* CButtonUI::GetNormalImage() const {
    return m_normalImage;
}
void CButtonUI::SetNormalImage(const char* image) {
    SetImage(this, m_normalImage, image);
}
const char* CButtonUI::GetHotImage() const {
    return m_hotImage;
}
void CButtonUI::SetHotImage(const char* image) {
    SetImage(this, m_hotImage, image);
}
const char* CButtonUI::GetPushedImage() const {
    return m_pushedImage;
}
void CButtonUI::SetPushedImage(const char* image) {
    SetImage(this, m_pushedImage, image);
}
const char* CButtonUI::GetFocusedImage() const {
    return m_focusedImage;
}
void CButtonUI::SetFocusedImage(const char* image) {
    SetImage(this, m_focusedImage, image);
}
const char* CButtonUI::GetDisabledImage() const {
    return m_disabledImage;
}
void CButtonUI::SetDisabledImage(const char* image) {
    SetImage(this, m_disabledImage, image);
}
const char* CButtonUI::GetForeImage() const {
    return m_foreImage;
}
void CButtonUI::SetForeImage(const char* image) {
    SetImage(this, m_foreImage, image);
}
const char* CButtonUI::GetHotForeImage() const {
    return m_hotForeImage;
}
void CButtonUI::SetHotForeImage(const char* image) {
    SetImage(this, m_hotForeImage, image);
}

void CButtonUI::PaintStateImage(HDC hdc) {
    // The focused and disabled bits are brought up to date in the stored word before it is copied
    // and read.
    UpdateFocusAndDisabled(m_buttonState);
    // A disabled or focused button without an image of its own looks as it
    // would in its other states.
    UINT state = m_buttonState;
    // Example: a disabled button that is also hot, with no disabled image, loses the disabled bit
    // in the copy, so the hot image can be chosen.
    if (m_disabledImage.IsEmpty())
        state &= ~UIStateDisabled;
    if (m_focusedImage.IsEmpty())
        state &= ~UIStateFocused;
    // The table pairs each bit with its image in the order disabled, pushed, hot, focused. The
    // returned pointer is compared below to see whether the hot image was picked.
    CUIString* image = ChooseStateImage(state, {{UIStateDisabled, &m_disabledImage},
                                                {UIStatePushed, &m_pushedImage},
                                                {UIStateHot, &m_hotImage},
                                                {UIStateFocused, &m_focusedImage}});
    if (image == &m_hotImage) {
        // Hot may paint a colour in place of an image, and its fore image
        // in place of the plain one.
        if (m_hotImage.IsEmpty() && m_hotBkColor != 0) {
            CUIRender::DrawColor(hdc, m_paintRect, AdjustColor(m_hotBkColor));
            return;
        }
        // When both hot images are set, they replace the normal and fore images entirely and are
        // drawn in that order.
        if (!m_hotImage.IsEmpty() && !m_hotForeImage.IsEmpty()) {
            DrawImageOnce(hdc, m_hotImage);
            DrawImageOnce(hdc, m_hotForeImage);
            return;
        }
    }
    // The normal image is passed as the fallback for when no state image applies or draws.
    DrawStateImage(hdc, image, m_normalImage);
    DrawImageOnce(hdc, m_foreImage);
}

void CButtonUI::DrawButtonText(HDC hdc, DWORD color) {
    RECT rc = TextRect();
    if (m_showHtml) {
        // Receives the number of links found. The button does not use it.
        int links = 0;
        CUIRender::DrawHtmlText(hdc, m_manager, rc, m_text, color, nullptr, nullptr, links,
                                m_textStyle);
    } else {
        CUIRender::DrawText(hdc, m_manager, rc, m_text, color, m_font, m_textStyle);
    }
}

void CButtonUI::PaintText(HDC hdc) {
    UpdateFocusAndDisabled(m_buttonState);
    // The colours are resolved before the empty-text check, so they are settled even when nothing
    // is drawn.
    ResolveTextColors();
    if (m_text.IsEmpty() || !m_manager)
        return;
    // The order is pushed, then hot, then focused, and a state counts only when its colour is
    // non-zero. Example: pushed and hot, with pushed colour 0 and hot colour 0xFF0000FF, gives the
    // hot colour.
    DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    if ((m_buttonState & UIStatePushed) && m_pushedTextColor != 0)
        color = m_pushedTextColor;
    else if ((m_buttonState & UIStateHot) && m_hotTextColor != 0)
        color = m_hotTextColor;
    else if ((m_buttonState & UIStateFocused) && m_focusedTextColor != 0)
        color = m_focusedTextColor;
    DrawButtonText(hdc, color);
}

// ==================================================================== option

COptionUI::COptionUI() : m_selected(false), m_selectedBkColor(0), m_selectedTextColor(0) {}

COptionUI::~COptionUI() {
    // The manager's group keeps a pointer to this option, so the option leaves the group before it
    // is destroyed.
    if (!m_groupName.IsEmpty() && m_manager)
        m_manager->RemoveOptionGroup(m_groupName, this);
}

const char* COptionUI::GetClassName() const {
    return "OptionUI";
}

void* COptionUI::GetInterface(const char* name) {
    if (name && strcmp(name, "Option") == 0)
        return this;
    return CButtonUI::GetInterface(name);
}

void COptionUI::SetManager(CManagerUI* manager, CControlUI* parent, bool init) {
    CButtonUI::SetManager(manager, parent, init);
    // Joining happens only when init is true. A rebind with init false, as the combo's pop-up does
    // when it hands items back, does not add the option to its group a second time.
    if (init && !m_groupName.IsEmpty() && m_manager)
        m_manager->AddOptionGroup(m_groupName, this);
}

bool COptionUI::Activate() {
    // The watch is set up before the base Activate because that call sends "click", whose handler
    // may delete the option.
    CUILifeWatch watch(m_life);
    if (!CButtonUI::Activate())
        return false;
    // A click whose handler deleted the option still counts as an activation, so true is returned
    // without selecting.
    if (watch.Dead())
        return true;
    // Without a group, a click toggles the option. In a group, a click always selects, so clicking
    // the selected radio keeps it selected.
    Selected(m_groupName.IsEmpty() ? !m_selected : true);
    return true;
}

void COptionUI::ResetWhenDisabled() {
    // Only the selected bit survives disabling. Hot, pushed and captured go.
    m_buttonState = m_selected ? static_cast<UINT>(UIStateSelected) : 0u;
}

bool COptionUI::IsSelected() const {
    return m_selected;
}

void COptionUI::Selected(bool selected) {
    // Setting the current value sends nothing and repaints nothing.
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (m_selected)
        m_buttonState |= UIStateSelected;
    else
        m_buttonState &= ~UIStateSelected;

    if (m_manager) {
        CUILifeWatch watch(m_life);
        // Without a group, every change is announced. In a group, only becoming selected is
        // announced; a member deselected by another sends nothing of its own.
        if (m_groupName.IsEmpty()) {
            m_manager->SendNotify(this, "selectchanged");
        } else if (m_selected) {
            // A copy: the members may leave the group while they deselect.
            std::vector<CControlUI*> others;
            if (CUIPtrArray* group = m_manager->GetOptionGroup(m_groupName)) {
                for (int i = 0; i < group->GetSize(); ++i) {
                    CControlUI* member = static_cast<CControlUI*>(group->GetAt(i));
                    if (member != this)
                        others.push_back(member);
                }
            }
            for (CControlUI* member : others) {
                // The group is fetched again for each member and the member looked up in it. A
                // member that left the group during an earlier deselect is skipped.
                CUIPtrArray* group = m_manager->GetOptionGroup(m_groupName);
                if (!group || group->Find(member) < 0)
                    continue;
                // Members without the "Option" interface give null and are left as they are.
                if (COptionUI* option = static_cast<COptionUI*>(member->GetInterface("Option")))
                    option->Selected(false);
                // A deselected member's code may have deleted this option, so the loop stops
                // without notifying.
                if (watch.Dead())
                    return;
            }
            m_manager->SendNotify(this, "selectchanged");
        }
        // The "selectchanged" handler may have deleted the option, so the repaint is skipped in
        // that case.
        if (watch.Dead())
            return;
    }
    Invalidate();
}

const char* COptionUI::GetGroup() const {
    return m_groupName;
}

void COptionUI::SetGroup(const char* group) {
    // An unchanged group name leaves the manager's groups untouched.
    if (m_groupName == group)
        return;
    if (m_manager && !m_groupName.IsEmpty())
        m_manager->RemoveOptionGroup(m_groupName, this);
    // A null name becomes empty, which takes the option out of every group.
    m_groupName = group ? group : "";
    if (m_manager && !m_groupName.IsEmpty())
        m_manager->AddOptionGroup(m_groupName, this);
    Selected(m_selected);
}

// "foreimage" is caught here before the button's handler sees it, so for an option it sets
// m_optionForeImage and not the button's m_foreImage.
void COptionUI::SetAttribute(const char* name, const char* value) {
    if (!name || !value)
        return;
    if (strcmp(name, "group") == 0)
        SetGroup(value);
    else if (strcmp(name, "selected") == 0)
        Selected(UIAttr::IsTrue(value));
    else if (strcmp(name, "selectedimage") == 0)
        SetSelectedImage(value);
    else if (strcmp(name, "selectedhotimage") == 0)
        SetSelectedHotImage(value);
    else if (strcmp(name, "foreimage") == 0)
        SetForeImage(value);
    else if (strcmp(name, "selectedbkcolor") == 0)
        SetSelectedBkColor(UIAttr::Color(value));
    else if (strcmp(name, "selectedtextcolor") == 0)
        SetSelectedTextColor(UIAttr::Color(value));
    else
        CButtonUI::SetAttribute(name, value);
}

SIZE COptionUI::MeasureSize(SIZE available) {
    return CButtonUI::MeasureSize(available);
}

const char* COptionUI::GetSelectedImage() const {
    return m_selectedImage;
}
void COptionUI::SetSelectedImage(const char* image) {
    SetImage(this, m_selectedImage, image);
}
const char* COptionUI::GetSelectedHotImage() const {
    return m_selectedHotImage;
}
void COptionUI::SetSelectedHotImage(const char* image) {
    SetImage(this, m_selectedHotImage, image);
}
const char* COptionUI::GetForeImage() const {
    return m_optionForeImage;
}
void COptionUI::SetForeImage(const char* image) {
    SetImage(this, m_optionForeImage, image);
}
DWORD COptionUI::GetSelectedBkColor() const {
    return m_selectedBkColor;
}
void COptionUI::SetSelectedBkColor(DWORD color) {
    m_selectedBkColor = color;
}
DWORD COptionUI::GetSelectedTextColor() {
    // Once filled from the manager, the stored value is no longer 0. A later change of the
    // manager's default colour is therefore not picked up.
    if (m_selectedTextColor == 0 && m_manager)
        m_selectedTextColor = m_manager->GetDefaultFontColor();
    return m_selectedTextColor;
}
void COptionUI::SetSelectedTextColor(DWORD color) {
    m_selectedTextColor = color;
}

void COptionUI::PaintStateImage(HDC hdc) {
    // An option never shows the pushed look.
    m_buttonState &= ~UIStatePushed;
    // The selected-hot image wins over the plain selected image. If it fails to draw, the
    // unselected button look is used.
    if ((m_buttonState & UIStateHot) && m_selected && !m_selectedHotImage.IsEmpty()) {
        if (!DrawImageOnce(hdc, m_selectedHotImage))
            CButtonUI::PaintStateImage(hdc);
    } else if (!m_selected) {
        CButtonUI::PaintStateImage(hdc);
    } else if (m_selectedImage.IsEmpty()) {
        if (m_selectedBkColor != 0) {
            CUIRender::DrawColor(hdc, m_paintRect, AdjustColor(m_selectedBkColor));
            return;
        }
        CButtonUI::PaintStateImage(hdc);
    } else if (!DrawImageOnce(hdc, m_selectedImage)) {
        CButtonUI::PaintStateImage(hdc);
    }
    // The colour-only path returns above, so the fore image is drawn in every case except that
    // one.
    DrawImageOnce(hdc, m_optionForeImage);
}

void COptionUI::PaintText(HDC hdc) {
    if (!m_selected) {
        CButtonUI::PaintText(hdc);
        return;
    }
    // The selected colour stands in for this paint only.
    const DWORD saved = m_textColor;
    if (m_selectedTextColor != 0)
        m_textColor = m_selectedTextColor;
    ResolveTextColors();
    if (!m_text.IsEmpty() && m_manager)
        DrawButtonText(hdc, IsEnabled() ? m_textColor : m_disabledTextColor);
    m_textColor = saved;
}

// ================================================================= check box

CCheckBoxUI::~CCheckBoxUI() {}

const char* CCheckBoxUI::GetClassName() const {
    return "CheckBoxUI";
}

void CCheckBoxUI::SetCheck(bool check) {
    // A check box's check is its selected state. A check box given a group therefore behaves as
    // one member of a radio group.
    Selected(check);
}

bool CCheckBoxUI::GetCheck() const {
    return IsSelected();
}

}  // namespace ProbeUI
