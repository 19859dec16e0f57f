// CEditUI and its native window.
//
// The native window (CEditWnd) lives only while the edit has the focus. It
// is created by the focus or a click (or by the manager's repair, TakeKeys),
// holds the keyboard focus (in a window behind another, once that window is
// activated: CManagerUI::MayTakeKeys), and closes when the edit loses the manager's
// focus; a loss of the keyboard focus alone (a message box, another window,
// a click on the host) closes it only when the edit no longer holds the
// manager's focus. The caret and selection it had when it closed stay with
// the edit, and the next window takes them back. Its last message deletes
// the object and clears the owner's pointer. The manager reflects the
// notifications that the edit sends its parent (WM_COMMAND, WM_CTLCOLOREDIT
// ...) back to it as UIMsgReflect + message, which is how text changes reach
// the owner.
//
// Handlers of "textchanged" and "return" may delete the owner; the owner's
// destructor then ends the native window, and nothing touches either object
// after such a notification.
#include "UICommon.h"

#include "UIEdit.h"

#include "UIAttributeValue.h"
#include "UIManager.h"
#include "UINativeWindow.h"
#include "UIRender.h"
#include "UIWindow.h"

#include <cstring>
#include <new>
#include <vector>

namespace ProbeUI {

namespace {

COLORREF ToColorRef(DWORD argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// The native window's text, read whole.
CUIString WindowText(HWND hwnd) {
    const int length = ::GetWindowTextLengthA(hwnd);
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    ::GetWindowTextA(hwnd, buffer.data(), length + 1);
    return CUIString(buffer.data());
}

}  // namespace

// ------------------------------------------------------------ native window

class CEditWnd : public CNativeWnd<CEditUI> {
public:
    bool Init(CEditUI* owner);
    RECT CalcEditRect() const;
    RECT NativeRect() const override { return CalcEditRect(); }

    const char* GetWindowClassName() const override { return "EditWnd"; }
    const char* GetBaseWindowClass() const override { return "Edit"; }
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Let go of by its owner while the window still stands: the caret stays
    // with the owner.
    void Release() override {
        if (m_owner != nullptr && m_hWnd != nullptr)
            m_owner->KeepSelection(m_hWnd);
    }
    // The text is the owner's already (each change went back at once), so
    // nothing of the window is wanted any more: it goes now. Inside one of
    // its own handlers its object waits for that handler's end.
    void Dismiss() override {
        CNativeWnd::Dismiss();
        LetOwnerGo();
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
    }

private:
    LRESULT OnCtlColor(HDC hdc);
};

RECT CEditWnd::CalcEditRect() const {
    RECT rc = m_owner->TextRect();
    const TUIFont* font = m_owner->m_manager->GetFontRecord(m_owner->m_font);
    const int lineHeight = font != nullptr ? font->metrics.tmHeight : 0;
    const int height = rc.bottom - rc.top;
    if (lineHeight < height) {
        rc.top += (height - lineHeight) / 2;
        rc.bottom = rc.top + lineHeight;
    }
    return rc;
}

bool CEditWnd::Init(CEditUI* owner) {
    m_owner = owner;
    CManagerUI* manager = owner->m_manager;
    const RECT rc = CalcEditRect();
    DWORD style = WS_CHILD | ES_AUTOHSCROLL;
    if (owner->m_passwordMode)
        style |= ES_PASSWORD;
    if (Create(manager->GetHostWindow(), nullptr, style, 0, rc) == nullptr)
        return false;
    // The system edit class draws through its parent's clipping (CS_PARENTDC),
    // past its own rectangle and region: the window would draw its text and
    // caret over whatever lies beyond the part of the edit that shows.
    const ULONG_PTR classStyle = ::GetClassLongPtrA(m_hWnd, GCL_STYLE);
    if (classStyle & CS_PARENTDC)
        ::SetClassLongPtrA(m_hWnd, GCL_STYLE, static_cast<LONG_PTR>(classStyle & ~CS_PARENTDC));

    HFONT font = nullptr;
    if (owner->m_font != -1)
        font = manager->GetFont(owner->m_font);
    if (font == nullptr && manager->GetDefaultFontRecord() != nullptr)
        font = manager->GetDefaultFontRecord()->handle;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendMessage(EM_LIMITTEXT, owner->m_maxChar);
    if (owner->m_passwordMode)
        SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(owner->m_passwordChar));
    ::SetWindowTextA(m_hWnd, owner->GetText().GetData());
    if (owner->m_keptSelStart >= 0) {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(owner->m_keptSelStart),
                    static_cast<LPARAM>(owner->m_keptSelEnd));
        SendMessage(EM_SCROLLCARET);
    }
    SendMessage(EM_SETMODIFY, FALSE);
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    ::EnableWindow(m_hWnd, owner->IsEnabled() ? TRUE : FALSE);
    SendMessage(EM_SETREADONLY, owner->m_readOnly ? TRUE : FALSE);
    const LONG current = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    ::SetWindowLongA(m_hWnd, GWL_STYLE, current | static_cast<LONG>(owner->m_editStyle));
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    TakeKeyboard();
    // From here on changes are the user's: the text set above is not one.
    m_initialised = true;
    return true;
}

LRESULT CEditWnd::OnCtlColor(HDC hdc) {
    if (m_owner == nullptr || m_owner->m_nativeBkColor == 0xFFFFFFFF)
        return 0;
    m_owner->ResolveTextColors();
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, ToColorRef(m_owner->m_textColor));
    if (m_brush == nullptr)
        m_brush = ::CreateSolidBrush(ToColorRef(m_owner->m_nativeBkColor));
    return reinterpret_cast<LRESULT>(m_brush);
}

LRESULT CEditWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KILLFOCUS: {
            LRESULT result = CWindowWnd::HandleMessage(message, wParam, lParam);
            if (!OwnerHoldsFocus())
                PostMessage(WM_CLOSE);
            return result;
        }
        case WM_DESTROY:
            // Its last chance: the system edit forgets all at its end.
            if (m_owner != nullptr)
                m_owner->KeepSelection(m_hWnd);
            break;
        case UIMsgReflect + WM_COMMAND:
            if (HIWORD(wParam) == EN_CHANGE) {
                if (m_initialised && m_owner != nullptr) {
                    CEditUI* owner = m_owner;
                    owner->m_text = WindowText(m_hWnd);
                    // The handler may delete the owner, and with it this window.
                    if (owner->m_manager != nullptr)
                        owner->m_manager->SendNotify(owner, "textchanged");
                }
                return 0;
            }
            if (HIWORD(wParam) == EN_UPDATE) {
                RECT client;
                ::GetClientRect(m_hWnd, &client);
                ::InvalidateRect(m_hWnd, &client, FALSE);
                return 0;
            }
            break;
        case WM_KEYDOWN:
            // A held Return says it once; its repeats go nowhere (the
            // system edit would only beep).
            if ((wParam & 0xFF) == VK_RETURN) {
                if (m_owner != nullptr && m_owner->m_manager != nullptr &&
                    !m_owner->m_manager->IsKeyRepeat())
                    m_owner->m_manager->SendNotify(m_owner, "return");
                return 0;
            }
            break;
        case UIMsgReflect + WM_CTLCOLOREDIT:
        case UIMsgReflect + WM_CTLCOLORSTATIC:
            return OnCtlColor(reinterpret_cast<HDC>(wParam));
        default:
            break;
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

// ------------------------------------------------------------------ CEditUI

CEditUI::CEditUI()
    : m_window(nullptr),
      m_maxChar(255),
      m_readOnly(false),
      m_passwordMode(false),
      m_passwordChar('*'),
      m_buttonState(0),
      m_nativeBkColor(0xFFFFFFFF),
      m_editStyle(0),
      m_keptSelStart(-1),
      m_keptSelEnd(-1) {
    SetTextPadding(RECT{4, 3, 4, 3});
    SetBkColor(0xFFFFFFFF);
}

CEditUI::~CEditUI() {
    if (m_window != nullptr)
        m_window->Abandon();
}

const char* CEditUI::GetClassName() const {
    return "EditUI";
}

void* CEditUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "Edit") == 0)
        return this;
    if (name != nullptr && strcmp(name, "KeyWindow") == 0)
        return static_cast<IKeyWindowUI*>(this);
    return CLabelUI::GetInterface(name);
}

void CEditUI::TakeKeys() {
    if (!IsEnabled())
        return;
    if (m_window == nullptr) {
        // Not again and again from each paint when no window can be made.
        if (OpenNativeWindow())
            Invalidate();
        return;
    }
    if (::GetFocus() != m_window->GetHWND())
        ::SetFocus(m_window->GetHWND());
}

UINT CEditUI::GetControlFlags() const {
    if (!IsEnabled())
        return CControlUI::GetControlFlags();
    return UIFlagTabStop | UIFlagSetCursor;
}

void CEditUI::SetText(const char* text) {
    CLabelUI::SetText(text);
    m_keptSelStart = m_keptSelEnd = -1;
    // A "textchanged" handler that sets the text it was given must not
    // start the same change over again.
    if (m_window != nullptr && WindowText(m_window->GetHWND()) != GetText())
        ::SetWindowTextA(m_window->GetHWND(), GetText().GetData());
    Invalidate();
}

void CEditUI::SetPos(RECT rc) {
    // OnSize handlers may delete this control.
    CUILifeWatch self(m_life);
    CControlUI::SetPos(rc);
    if (self.Dead())
        return;
    // It follows, cut to where this edit shows (and ends when it shows nowhere).
    if (m_window != nullptr && m_manager != nullptr)
        m_manager->FitNativeView(m_window);
}

void CEditUI::CloseIfHidden() {
    if (!IsVisible() && m_window != nullptr && m_manager != nullptr)
        m_manager->SetFocus(nullptr);
}

// Hiding takes the focus away, and a "killfocus" handler may delete the edit.
void CEditUI::SetVisible(bool visible) {
    CUILifeWatch self(m_life);
    CControlUI::SetVisible(visible);
    if (!self.Dead())
        CloseIfHidden();
}

void CEditUI::SetInternalVisible(bool visible) {
    CUILifeWatch self(m_life);
    CControlUI::SetInternalVisible(visible);
    if (!self.Dead())
        CloseIfHidden();
}

void CEditUI::ResetWhenDisabled() {
    m_buttonState = 0;
}

void CEditUI::KeepSelection(HWND window) {
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    m_keptSelStart = static_cast<int>(start);
    m_keptSelEnd = static_cast<int>(end);
}

bool CEditUI::OpenNativeWindow() {
    return CEditWnd::Open<CEditWnd>(this);
}

void CEditUI::SelectWholeText() {
    if (m_window == nullptr)
        return;
    const int length = ::GetWindowTextLengthA(m_window->GetHWND());
    ::SendMessageA(m_window->GetHWND(), EM_SETSEL, 0, length > 0 ? length : 1);
}

void CEditUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent(event) || HandleNativeOwnerEvent(this, event, m_window != nullptr))
        return;
    switch (event.kind) {
        case EventSetFocus:
            if (IsEnabled()) {
                const bool open = m_window != nullptr;
                if (!open) {
                    OpenNativeWindow();
                    Invalidate();
                }
                // Tabbed to, the text is selected whole, to be typed over as
                // in every dialog; focus given by code keeps the caret.
                if (event.wParam == UIFocusByTab)
                    SelectWholeText();
                if (open)
                    return;
            }
            break;
        case EventKillFocus:
            // Its window goes with the focus (a mere loss of the keyboard
            // focus leaves it open: see CEditWnd's WM_KILLFOCUS).
            if (m_window != nullptr)
                m_window->CloseNativeView();
            if (IsEnabled())
                Invalidate();
            break;
        case EventButtonDown:
        case EventDblClick:
        case EventRButtonDown:
            if (IsEnabled()) {
                if (m_manager != nullptr)
                    m_manager->ReleaseCapture();
                if (IsFocused() && m_window == nullptr) {
                    if (OpenNativeWindow() && ::PtInRect(&m_itemRect, event.mousePos))
                        SelectWholeText();
                } else if (m_window != nullptr) {
                    SelectWholeText();
                }
                return;
            }
            break;
        case EventMouseMove:
        case EventButtonUp:
        case EventContextMenu:
            return;
        case EventMouseEnter:
        case EventMouseLeave:
            if (IsEnabled()) {
                if (event.kind == EventMouseEnter)
                    m_buttonState |= UIStateHot;
                else
                    m_buttonState &= ~UIStateHot;
                Invalidate();
                return;
            }
            break;
        default:
            break;
    }
    CLabelUI::HandleEvent(event);
}

void CEditUI::SetAttribute(const char* name, const char* value) {
    if (strcmp(name, "readonly") == 0)
        SetReadOnly(UIAttr::IsTrue(value));
    else if (strcmp(name, "numberonly") == 0)
        SetNumberOnly(UIAttr::IsTrue(value));
    else if (strcmp(name, "password") == 0)
        SetPasswordMode(UIAttr::IsTrue(value));
    else if (strcmp(name, "maxchar") == 0)
        SetMaxChar(static_cast<UINT>(UIAttr::Int(value)));
    else if (strcmp(name, "normalimage") == 0)
        SetNormalImage(value);
    else if (strcmp(name, "hotimage") == 0)
        SetHotImage(value);
    else if (strcmp(name, "focusedimage") == 0)
        SetFocusedImage(value);
    else if (strcmp(name, "disabledimage") == 0)
        SetDisabledImage(value);
    else if (strcmp(name, "nativebkcolor") == 0)
        SetNativeBkColor(UIAttr::Color(value));
    else
        CLabelUI::SetAttribute(name, value);
}

SIZE CEditUI::MeasureSize(SIZE) {
    return MeasureLine(6);
}

// ---------------------------------------------------------------- settings

void CEditUI::SetMaxChar(UINT max) {
    m_maxChar = max;
    if (m_window != nullptr)
        ::SendMessageA(m_window->GetHWND(), EM_LIMITTEXT, m_maxChar, 0);
}

UINT CEditUI::GetMaxChar() const {
    return m_maxChar;
}

void CEditUI::SetReadOnly(bool readOnly) {
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (m_window != nullptr)
        ::SendMessageA(m_window->GetHWND(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
    Invalidate();
}

bool CEditUI::IsReadOnly() const {
    return m_readOnly;
}

void CEditUI::SetNumberOnly(bool numberOnly) {
    if (numberOnly)
        m_editStyle |= ES_NUMBER;
    else
        m_editStyle &= ~static_cast<UINT>(ES_NUMBER);
}

bool CEditUI::IsNumberOnly() const {
    return (m_editStyle & ES_NUMBER) != 0;
}

UINT CEditUI::GetEditStyle() const {
    return m_editStyle;
}

void CEditUI::SetPasswordMode(bool password) {
    if (m_passwordMode == password)
        return;
    m_passwordMode = password;
    Invalidate();
}

bool CEditUI::IsPasswordMode() const {
    return m_passwordMode;
}

void CEditUI::SetPasswordChar(char ch) {
    if (m_passwordChar == ch)
        return;
    m_passwordChar = ch;
    if (m_window != nullptr)
        ::SendMessageA(m_window->GetHWND(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch), 0);
    Invalidate();
}

char CEditUI::GetPasswordChar() const {
    return m_passwordChar;
}

void CEditUI::SetNormalImage(const char* image) {
    m_normalImage = image;
    Invalidate();
}

CUIString CEditUI::GetNormalImage() const {
    return m_normalImage;
}

void CEditUI::SetHotImage(const char* image) {
    m_hotImage = image;
    Invalidate();
}

CUIString CEditUI::GetHotImage() const {
    return m_hotImage;
}

void CEditUI::SetFocusedImage(const char* image) {
    m_focusedImage = image;
    Invalidate();
}

CUIString CEditUI::GetFocusedImage() const {
    return m_focusedImage;
}

void CEditUI::SetDisabledImage(const char* image) {
    m_disabledImage = image;
    Invalidate();
}

CUIString CEditUI::GetDisabledImage() const {
    return m_disabledImage;
}

void CEditUI::SetNativeBkColor(DWORD color) {
    m_nativeBkColor = color;
}

DWORD CEditUI::GetNativeBkColor() const {
    return m_nativeBkColor;
}

void CEditUI::SetSelection(int start, int end) {
    if (m_window != nullptr)
        ::SendMessageA(m_window->GetHWND(), EM_SETSEL, static_cast<WPARAM>(start),
                       static_cast<LPARAM>(end));
}

void CEditUI::SelectAll() {
    SetSelection(0, -1);
}

void CEditUI::ReplaceSelection(const char* text) {
    if (m_window != nullptr && text != nullptr)
        ::SendMessageA(m_window->GetHWND(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
}

// ------------------------------------------------------------------- paint

void CEditUI::PaintStateImage(HDC hdc) {
    UpdateFocusAndDisabled(m_buttonState);
    DrawStateImage(hdc,
                   ChooseStateImage(m_buttonState, {{UIStateDisabled, &m_disabledImage},
                                                    {UIStateFocused, &m_focusedImage},
                                                    {UIStateHot, &m_hotImage}}),
                   m_normalImage);
}

void CEditUI::PaintText(HDC hdc) {
    if (m_manager == nullptr)
        return;
    ResolveTextColors();
    if (m_text.IsEmpty())
        return;
    CUIString shown = m_text;
    if (m_passwordMode) {
        // One password character per character, a double-byte one included.
        shown.Empty();
        for (const char* p = m_text.GetData(); *p != '\0'; p = ::CharNextA(p))
            shown += m_passwordChar;
    }
    RECT rc = TextRect();
    const DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    CUIRender::DrawText(hdc, m_manager, rc, shown.GetData(), color, m_font,
                        m_textStyle | DT_SINGLELINE);
}

}  // namespace ProbeUI
