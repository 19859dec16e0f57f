// The windowless rich edit: see UIRichEdit.h. Its text, selection and
// formats are in UIRichEditText.cpp.
//
// Input path: the control is a message filter of its manager. Keys reach
// the text services while the control has the focus; mouse messages while
// the point lies in the text area (or the text services hold the capture);
// the wheel only with Ctrl (the zoom) - without Ctrl it scrolls through the
// container's scroll operations, which this class turns into WM_VSCROLL and
// WM_HSCROLL for the text services. A Return the control does not want
// becomes the "return" notification.
//
// Survival: a "return" or WM_NOTIFY handler may delete the control while
// the text services are on the stack. The host is held for the length of
// each call, the destructor detaches it, and code after a callout checks
// a watch over the control before it touches a member.
#include "UICommon.h"

#include "UIRichEdit.h"

#include "UIAttributeValue.h"
#include "UIScrollBar.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace ProbeUI {

namespace {

const LONG kDefaultLimit = 0x7FFF;

bool InRange(UINT msg, UINT first, UINT last) {
    return msg >= first && msg <= last;
}

// Keeps the host alive across a call into the text services.
class CHostHold {
public:
    explicit CHostHold(CTxtWinHost* host) : m_host(host) { m_host->AddRef(); }
    ~CHostHold() { m_host->Release(); }
    CHostHold(const CHostHold&) = delete;
    CHostHold& operator=(const CHostHold&) = delete;

private:
    CTxtWinHost* m_host;
};

}  // namespace

CRichEditUI::CRichEditUI()
    : m_host(nullptr),
      m_verticalBarAuto(false),
      m_wantTab(true),
      m_wantReturn(true),
      m_wantCtrlReturn(true),
      m_rich(true),
      m_readOnly(false),
      m_wordWrap(false),
      m_textColor(0),
      m_font(-1),
      m_limitText(kDefaultLimit),
      m_style(ES_MULTILINE),
      m_initialised(false),
      m_filterAdded(false),
      m_wordWrapChosen(false) {}

CRichEditUI::~CRichEditUI() {
    if (m_host != nullptr) {
        m_host->Detach();
        m_host->Release();
        m_host = nullptr;
    }
    if (m_filterAdded && m_manager != nullptr)
        m_manager->RemoveMessageFilter(this);
}

const char* CRichEditUI::GetClassName() const {
    return "RichEditUI";
}

void* CRichEditUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "RichEdit") == 0)
        return static_cast<CRichEditUI*>(this);
    if (name != nullptr && strcmp(name, "WantTab") == 0)
        return static_cast<IWantTabUI*>(this);
    if (name != nullptr && strcmp(name, "KeyWindow") == 0)
        return static_cast<IKeyWindowUI*>(this);
    return CContainerUI::GetInterface(name);
}

bool CRichEditUI::CaretIsAnothers() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(::GetCurrentThreadId(), &info) && info.hwndCaret != nullptr &&
           m_manager != nullptr && info.hwndCaret != m_manager->GetHostWindow();
}

void CRichEditUI::TakeKeys() {
    if (!m_servicesFocusOwed || !m_focused || m_host == nullptr)
        return;
    m_servicesFocusOwed = false;
    Send(WM_SETFOCUS);
}

UINT CRichEditUI::GetControlFlags() const {
    if (!IsEnabled())
        return CControlUI::GetControlFlags();
    return UIFlagTabStop | UIFlagSetCursor;
}

// ------------------------------------------------------------------- settings

bool CRichEditUI::IsWantTab() {
    return m_wantTab;
}

void CRichEditUI::SetWantTab(bool want) {
    m_wantTab = want;
}

bool CRichEditUI::IsWantReturn() const {
    return m_wantReturn;
}

void CRichEditUI::SetWantReturn(bool want) {
    m_wantReturn = want;
}

bool CRichEditUI::IsWantCtrlReturn() const {
    return m_wantCtrlReturn;
}

void CRichEditUI::SetWantCtrlReturn(bool want) {
    m_wantCtrlReturn = want;
}

bool CRichEditUI::IsRich() const {
    return m_rich;
}

void CRichEditUI::SetRich(bool rich) {
    m_rich = rich;
    if (m_host != nullptr)
        m_host->SetRichTextFlag(rich);
}

bool CRichEditUI::IsReadOnly() const {
    return m_readOnly;
}

void CRichEditUI::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    if (m_host != nullptr)
        m_host->SetReadOnly(readOnly);
}

// Until a caller chooses, the creation style decides (no horizontal
// scrolling: wrapped); the answer is the host's once it exists.
bool CRichEditUI::GetWordWrap() const {
    if (m_host != nullptr)
        return m_host->IsWordWrap();
    if (m_wordWrapChosen)
        return m_wordWrap;
    return (m_style & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0;
}

void CRichEditUI::SetWordWrap(bool wrap) {
    m_wordWrap = wrap;
    m_wordWrapChosen = true;
    if (m_host != nullptr)
        m_host->SetWordWrap(wrap);
}

int CRichEditUI::GetFont() const {
    return m_font;
}

void CRichEditUI::SetFont(int index) {
    m_font = index;
    if (m_host != nullptr && m_manager != nullptr)
        m_host->SetFont(m_manager->GetFont(index));
}

void CRichEditUI::SetFont(const char* face, int size, bool bold, bool underline, bool italic) {
    if (m_host == nullptr)
        return;
    LOGFONTA lf;
    if (::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf) != sizeof(lf))
        return;
    if (face != nullptr) {
        // Bounded and terminated: a 32-byte face would leave no terminator.
        strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = -size;
    // Weights end at 1000; past that the font may not be made at all.
    if (bold)
        lf.lfWeight = lf.lfWeight + FW_BOLD > FW_HEAVY ? FW_HEAVY : lf.lfWeight + FW_BOLD;
    lf.lfUnderline = underline ? TRUE : FALSE;
    lf.lfItalic = italic ? TRUE : FALSE;
    lf.lfQuality = ANTIALIASED_QUALITY;
    HFONT font = ::CreateFontIndirectA(&lf);
    if (font == nullptr)
        return;
    m_host->SetFont(font);
    ::DeleteObject(font);
}

LONG CRichEditUI::GetWinStyle() const {
    return m_style;
}

void CRichEditUI::SetWinStyle(LONG style) {
    m_style = style;
}

DWORD CRichEditUI::GetTextColor() const {
    return m_textColor;
}

void CRichEditUI::SetTextColor(DWORD color) {
    m_textColor = color;
    if (m_host != nullptr)
        m_host->SetColor(color);
}

int CRichEditUI::GetLimitText() const {
    return m_limitText;
}

void CRichEditUI::SetLimitText(int limit) {
    m_limitText = limit;
    if (m_host != nullptr)
        m_host->LimitText(limit);
}

// ------------------------------------------------ the text services' side

HRESULT CRichEditUI::TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (m_host == nullptr || m_host->GetTextServices() == nullptr)
        return S_FALSE;
    if (msg == WM_KEYDOWN && LOBYTE(wParam) == VK_RETURN) {
        if (ReturnNotifies()) {
            // Once for a held Return.
            if (m_manager != nullptr && !m_manager->IsKeyRepeat())
                m_manager->SendNotify(this, "return");
            return S_OK;
        }
    }
    CTxtWinHost* host = m_host;
    CHostHold hold(host);
    LRESULT scratch = 0;
    if (result == nullptr)
        result = &scratch;
    ITextServices* services = host->GetTextServices();

    // Wine's windowless text services keep the length limit (EM_GETLIMITTEXT
    // answers it) but let typed and replaced text pass it. The limit is
    // enforced here as well; text services that enforce it themselves only
    // ever see text that fits.
    const bool typed =
        (msg == WM_CHAR && (wParam >= 0x20 || wParam == '\t')) || msg == WM_IME_CHAR ||
        (msg == WM_KEYDOWN && LOBYTE(wParam) == VK_RETURN && (host->GetStyle() & ES_MULTILINE));
    if (typed && SpaceLeft(services) < 1) {
        *result = 0;
        return S_OK;
    }
    if (msg == EM_REPLACESEL && lParam != 0) {
        const WCHAR* text = reinterpret_cast<const WCHAR*>(lParam);
        const size_t length = wcslen(text);
        const LONG room = SpaceLeft(services);
        if (static_cast<LONGLONG>(room) < static_cast<LONGLONG>(length)) {
            std::vector<WCHAR> cut(text, text + length);
            RichCutToLength(cut, room);
            return services->TxSendMessage(msg, wParam, reinterpret_cast<LPARAM>(cut.data()),
                                           result);
        }
    }
    if (IsPaste(msg, wParam) && !host->IsReadOnly() && PasteWithinLimit(services, result))
        return S_OK;
    return services->TxSendMessage(msg, wParam, lParam, result);
}

bool CRichEditUI::ReturnNotifies() const {
    return !m_wantReturn || (::GetKeyState(VK_CONTROL) < 0 && !m_wantCtrlReturn);
}

bool CRichEditUI::IsPaste(UINT msg, WPARAM wParam) {
    if (msg == WM_PASTE)
        return true;
    if (msg != WM_KEYDOWN)
        return false;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool alt = ::GetKeyState(VK_MENU) < 0;
    return (wParam == 'V' && ctrl && !alt) || (wParam == VK_INSERT && shift && !ctrl && !alt);
}

// The text services paste past the limit, and a pasted line of a megabyte
// stalls or breaks the platform's text shaping. A clipboard text that fits
// is left to the text services (they keep its formats); a longer one is cut
// to the room left and replaces the selection as plain text, undoably.
bool CRichEditUI::PasteWithinLimit(ITextServices* services, LRESULT* result) {
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT))
        return false;
    if (!::OpenClipboard(m_manager != nullptr ? m_manager->GetHostWindow() : nullptr))
        return false;
    std::vector<WCHAR> kept;
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    const WCHAR* text = data != nullptr ? static_cast<const WCHAR*>(::GlobalLock(data)) : nullptr;
    if (text != nullptr) {
        // The clipboard's block bounds the text even when it lacks its end.
        const size_t capacity = ::GlobalSize(data) / sizeof(WCHAR);
        const size_t length = wcsnlen(text, capacity);
        const LONG room = SpaceLeft(services);
        if (static_cast<LONGLONG>(room) < static_cast<LONGLONG>(length)) {
            kept.assign(text, text + length);
            RichCutToLength(kept, room);
        }
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    if (kept.empty())
        return false;
    services->TxSendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(kept.data()), result);
    return true;
}

LONG CRichEditUI::SpaceLeft(ITextServices* services) const {
    LRESULT length = 0;
    GETTEXTLENGTHEX request = {GTL_DEFAULT, 1200};
    services->TxSendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&request), 0, &length);
    CHARRANGE selection = {0, 0};
    LRESULT ignored = 0;
    services->TxSendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection), &ignored);
    // A whole selection reaches past the last character to the final
    // paragraph mark, which the length does not count.
    const LONG total = static_cast<LONG>(length);
    const LONG end = selection.cpMax < total ? selection.cpMax : total;
    const LONG start = selection.cpMin > 0 ? selection.cpMin : 0;
    const LONG selected = end > start ? end - start : 0;
    return m_host->GetMaxLength() - (total - selected);
}

bool CRichEditUI::OnTxViewChanged() {
    return true;
}

void CRichEditUI::OnTxNotify(DWORD code, void* data) {
    switch (code) {
        case EN_MSGFILTER:
        case EN_SELCHANGE:
        case EN_DROPFILES:
        case EN_PROTECTED:
        case EN_STOPNOUNDO:
        case EN_SAVECLIPBOARD:
        case EN_OLEOPFAILED:
        case EN_OBJECTPOSITIONS:
        case EN_LINK:
        case EN_DRAGDROPDONE:
            break;
        default:
            return;
    }
    if (data == nullptr || m_manager == nullptr)
        return;
    HWND window = m_manager->GetHostWindow();
    if (window == nullptr)
        return;
    NMHDR* header = static_cast<NMHDR*>(data);
    header->hwndFrom = window;
    header->idFrom = static_cast<UINT_PTR>(::GetWindowLongA(window, GWL_ID));
    header->code = code;
    ::SendMessageA(window, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(data));
}

// ----------------------------------------------------------- layout, paint

void CRichEditUI::InitSelf() {
    if (m_initialised)
        return;
    m_initialised = true;
    TRichCreate create = {static_cast<DWORD>(m_style), m_text.GetData()};
    CTxtWinHost::CreateHost(this, &create, &m_host);
    if (m_host == nullptr)
        return;
    m_host->SetTransparent(true);
    if (m_wordWrapChosen)
        m_host->SetWordWrap(m_wordWrap);
    LRESULT ignored = 0;
    m_host->GetTextServices()->TxSendMessage(EM_SETLANGOPTIONS, 0, 0, &ignored);
    m_host->ActivateInPlace(nullptr);
    if (m_manager != nullptr)
        m_filterAdded = m_manager->AddMessageFilter(this);
}

void CRichEditUI::SetManager(CManagerUI* manager, CControlUI* parent, bool init) {
    // The keys and the mouse come through the filter of the manager it is
    // in: it leaves the old one (which may be ending) and joins the new.
    if (manager != m_manager && m_initialised) {
        if (m_filterAdded && m_manager != nullptr)
            m_manager->RemoveMessageFilter(this);
        m_filterAdded = manager != nullptr && manager->AddMessageFilter(this);
    }
    CContainerUI::SetManager(manager, parent, init);
}

LONG CRichEditUI::NaturalHeight(const RECT& inner) const {
    if (m_host == nullptr || m_manager == nullptr)
        return 0;
    SIZEL extent = {-1, -1};
    LONG width = inner.right - inner.left +
                 (m_verticalScrollBar != nullptr ? m_verticalScrollBar->GetFixedWidth() : 0);
    LONG height = 0;
    m_host->GetTextServices()->TxGetNaturalSize(DVASPECT_CONTENT, m_manager->GetHostDC(), nullptr,
                                                nullptr, TXTNS_FITTOCONTENT, &extent, &width,
                                                &height);
    return height;
}

void CRichEditUI::SetPos(RECT rc) {
    // OnSize handlers may delete this control.
    CUILifeWatch self(m_life);
    CControlUI::SetPos(rc);
    if (self.Dead())
        return;
    RECT inner = GetInsetRect();
    CScrollBarUI* vertical = m_verticalScrollBar;
    CScrollBarUI* horizontal = m_horizontalScrollBar;
    const bool verticalWasShown = IsBarShown(vertical);
    if (verticalWasShown)
        inner.right -= vertical->GetFixedWidth();
    if (IsBarShown(horizontal))
        inner.bottom -= horizontal->GetFixedHeight();

    if (m_host != nullptr) {
        m_host->SetClientRect(inner);
        if (verticalWasShown && (!vertical->IsVisible() || m_verticalBarAuto)) {
            const LONG natural = NaturalHeight(inner);
            if (inner.bottom - inner.top < natural) {
                vertical->SetVisible(true);
                vertical->SetScrollPos(0);
                m_verticalBarAuto = true;
            } else if (m_verticalBarAuto) {
                vertical->SetVisible(false);
                m_verticalBarAuto = false;
            }
        }
    }

    if (IsBarShown(vertical))
        vertical->SetPos(
            RECT{inner.right, inner.top, inner.right + vertical->GetFixedWidth(), inner.bottom});
    if (IsBarShown(horizontal))
        horizontal->SetPos(RECT{inner.left, inner.bottom, inner.right,
                                inner.bottom + horizontal->GetFixedHeight()});
    PlaceChildren(std::vector<RECT>(m_items.GetSize(), inner));
}

SIZE CRichEditUI::MeasureSize(SIZE available) {
    return CControlUI::MeasureSize(available);
}

// The text goes over the control's own background, images and border, and
// under its children and scroll bars (which the container paints next).
void CRichEditUI::PaintBorder(HDC hdc) {
    CControlUI::PaintBorder(hdc);
    if (m_host == nullptr)
        return;
    const RECT client = m_host->GetControlRect();
    RECTL bounds = {client.left, client.top, client.right, client.bottom};
    RECT update = m_paintRect;
    {
        CHostHold hold(m_host);
        m_host->GetTextServices()->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, hdc, nullptr,
                                          &bounds, nullptr, &update, nullptr, 0, TXTVIEW_ACTIVE);
    }
    // A bar that only the layout showed goes again once the text fits.
    if (m_verticalBarAuto && NaturalHeight(client) <= client.bottom - client.top)
        RequestLayout();
}

// ----------------------------------------------------------------- events

void CRichEditUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent<CContainerUI>(event, m_parent))
        return;
    CUILifeWatch alive(m_life);
    switch (event.kind) {
        case EventSetCursor:
            if (IsEnabled() && m_host != nullptr && m_host->DoSetCursor(nullptr, &event.mousePos))
                return;
            break;
        case EventSetFocus:
        case EventKillFocus: {
            const bool focus = event.kind == EventSetFocus;
            if (m_host != nullptr) {
                // Activating text services that are active already lays the
                // whole text out again (seconds for a long one under Wine).
                if (!(m_host->GetFlags() & CTxtWinHost::FlagInPlaceActive))
                    m_host->ActivateInPlace(nullptr);
                // Behind another window the services learn of the focus when
                // the keys come (TakeKeys). And they destroy the thread's
                // caret as they lose it, whichever window holds it now: not
                // while another does (the host's WM_SETFOCUS tells them).
                if (focus) {
                    m_servicesKillOwed = false;
                    m_servicesFocusOwed = m_manager != nullptr && !m_manager->MayTakeKeys();
                    if (!m_servicesFocusOwed)
                        Send(WM_SETFOCUS);
                } else if (m_servicesFocusOwed) {
                    m_servicesFocusOwed = false;  // they never heard of it
                } else if (CaretIsAnothers()) {
                    m_servicesKillOwed = true;
                } else {
                    Send(WM_KILLFOCUS);
                }
                if (alive.Dead())
                    return;
            }
            m_focused = focus;
            Invalidate();
            return;
        }
        case EventTimer:
            if (m_host != nullptr) {
                Send(WM_TIMER, event.wParam, event.lParam);
                if (alive.Dead())
                    return;
            }
            break;
        case EventScrollWheel:
            if (event.keyState & UIKeyControl)
                return;
            break;
        case EventButtonDown:
        case EventButtonUp:
        case EventDblClick:
        case EventMouseMove:
        case EventMouseEnter:
        case EventMouseLeave:
        case EventKeyDown:
        case EventKeyUp:
        case EventChar:
        case EventSysKey:
            // The message filter has given these to the text services.
            return;
        default:
            break;
    }
    CContainerUI::HandleEvent(event);
}

LRESULT CRichEditUI::FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (msg == WM_SETFOCUS && m_servicesKillOwed && m_host != nullptr && !m_focused) {
        m_servicesKillOwed = false;
        Send(WM_KILLFOCUS);
    }
    if (m_host == nullptr || m_manager == nullptr || !IsVisible() || !IsEnabled())
        return 0;
    const bool mouse = InRange(msg, WM_MOUSEMOVE, WM_MOUSEHWHEEL) || msg == WM_SETCURSOR;
    const bool key = InRange(msg, WM_KEYDOWN, WM_KEYLAST) || msg == WM_IME_CHAR;
    if (InRange(msg, WM_MOUSEMOVE, WM_MOUSEHWHEEL) && !IsMouseEnabled())
        return 0;
    if (msg == WM_MOUSEWHEEL && !(LOWORD(wParam) & MK_CONTROL))
        return 0;

    bool handle = true;
    if (mouse) {
        POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // WM_SETCURSOR carries a hit-test code, not a point; the wheel
        // carries screen coordinates.
        if (msg == WM_SETCURSOR) {
            ::GetCursorPos(&pt);
            ::ScreenToClient(m_manager->GetHostWindow(), &pt);
        } else if (msg == WM_MOUSEWHEEL) {
            ::ScreenToClient(m_manager->GetHostWindow(), &pt);
        }
        const bool captured = m_host->IsCaptured();
        if (!captured && InRange(msg, WM_LBUTTONDOWN, WM_RBUTTONUP) &&
            m_manager->FindControl(pt) != this)
            return 0;
        const RECT client = m_host->GetControlRect();
        if (!captured && !(::PtInRect(&client, pt) && !m_manager->IsCaptured()))
            return 0;
        if (msg == WM_SETCURSOR)
            handle = false;
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN) {
            CUILifeWatch alive(m_life);
            SetFocus();
            if (alive.Dead() || m_host == nullptr)
                return 0;
        }
    } else if (key) {
        if (!IsFocused())
            return 0;
        // The user sees the text the keys go to.
        CUILifeWatch alive(m_life);
        const bool returnKey =
            (msg == WM_KEYDOWN && wParam == VK_RETURN) || (msg == WM_CHAR && wParam == '\r');
        if (returnKey && !ReturnNotifies() && (m_host->GetStyle() & ES_MULTILINE) != 0)
            m_manager->ShowEdited(this);
        else
            m_manager->ShowTyping(this, msg, wParam);
        if (alive.Dead() || m_host == nullptr || m_manager == nullptr)
            return 0;
    } else if (msg == WM_CONTEXTMENU) {
        POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ScreenToClient(m_manager->GetHostWindow(), &pt);
        if (m_manager->FindControl(pt) != this)
            return 0;
    } else if (msg == WM_HELP) {
        handle = false;
    } else {
        return 0;
    }

    CUILifeWatch alive(m_life);
    LRESULT result = 0;
    const HRESULT hr = TxSendMessage(msg, wParam, lParam, &result);
    if (hr == S_OK)
        handled = handle;
    else if (key || (mouse && !alive.Dead() && m_host != nullptr && m_host->IsCaptured()))
        handled = handle;
    return result;
}

// ------------------------------------------------------------- attributes

void CRichEditUI::SetAttribute(const char* name, const char* value) {
    if (name == nullptr || value == nullptr)
        return;
    if (strcmp(name, "vscrollbar") == 0) {
        if (UIAttr::IsTrue(value))
            m_style |= WS_VSCROLL | ES_DISABLENOSCROLL;
        CContainerUI::SetAttribute(name, value);
    } else if (strcmp(name, "autovscroll") == 0) {
        if (UIAttr::IsTrue(value))
            m_style |= ES_AUTOVSCROLL;
        CContainerUI::SetAttribute(name, value);
    } else if (strcmp(name, "hscrollbar") == 0) {
        if (UIAttr::IsTrue(value))
            m_style |= WS_HSCROLL | ES_DISABLENOSCROLL;
        CContainerUI::SetAttribute(name, value);
    } else if (strcmp(name, "autohscroll") == 0) {
        if (UIAttr::IsTrue(value))
            m_style |= ES_AUTOHSCROLL;
    } else if (strcmp(name, "wanttab") == 0) {
        SetWantTab(UIAttr::IsTrue(value));
    } else if (strcmp(name, "wantreturn") == 0) {
        SetWantReturn(UIAttr::IsTrue(value));
    } else if (strcmp(name, "wantctrlreturn") == 0) {
        SetWantCtrlReturn(UIAttr::IsTrue(value));
    } else if (strcmp(name, "rich") == 0) {
        SetRich(UIAttr::IsTrue(value));
    } else if (strcmp(name, "multiline") == 0) {
        if (strcmp(value, "false") == 0)
            m_style &= ~ES_MULTILINE;
    } else if (strcmp(name, "readonly") == 0) {
        if (UIAttr::IsTrue(value)) {
            m_style |= ES_READONLY;
            m_readOnly = true;
        }
    } else if (strcmp(name, "password") == 0) {
        if (UIAttr::IsTrue(value))
            m_style |= ES_PASSWORD;
    } else if (strcmp(name, "align") == 0) {
        if (strstr(value, "left") != nullptr)
            m_style &= ~(ES_CENTER | ES_RIGHT);
        if (strstr(value, "center") != nullptr) {
            m_style &= ~ES_RIGHT;
            m_style |= ES_CENTER;
        }
        if (strstr(value, "right") != nullptr) {
            m_style &= ~ES_CENTER;
            m_style |= ES_RIGHT;
        }
    } else if (strcmp(name, "font") == 0) {
        SetFont(atoi(value));
    } else if (strcmp(name, "textcolor") == 0) {
        while (*value > 0 && *value <= ' ') value = ::CharNextA(value);
        if (*value == '#')
            value = ::CharNextA(value);
        SetTextColor(static_cast<DWORD>(strtoul(value, nullptr, 16)));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

// -------------------------------------------------------------- scrolling

void CRichEditUI::SetScrollPos(SIZE pos) {
    if (m_host == nullptr)
        return;
    CUILifeWatch alive(m_life);
    if (IsBarShown(m_verticalScrollBar)) {
        const int old = m_verticalScrollBar->GetScrollPos();
        m_verticalScrollBar->SetScrollPos(pos.cy);
        const int moved = m_verticalScrollBar->GetScrollPos() - old;
        if (moved != 0) {
            Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m_verticalScrollBar->GetScrollPos()));
            if (alive.Dead())
                return;
            // Plain text snaps to whole lines above the wanted place; the
            // bar keeps showing where it was asked to go.
            if (!m_rich && moved > 0 && m_verticalScrollBar != nullptr &&
                m_verticalScrollBar->GetScrollPos() <= pos.cy)
                m_verticalScrollBar->SetScrollPos(pos.cy);
        }
    }
    if (IsBarShown(m_horizontalScrollBar)) {
        const int old = m_horizontalScrollBar->GetScrollPos();
        m_horizontalScrollBar->SetScrollPos(pos.cx);
        if (m_horizontalScrollBar->GetScrollPos() != old)
            Send(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m_horizontalScrollBar->GetScrollPos()));
    }
}

void CRichEditUI::ScrollStep(UINT msg, WORD code) {
    Send(msg, MAKEWPARAM(code, 0));
}

void CRichEditUI::ScrollLineUp() {
    ScrollStep(WM_VSCROLL, SB_LINEUP);
}

void CRichEditUI::ScrollLineDown() {
    const int before = m_verticalScrollBar != nullptr ? m_verticalScrollBar->GetScrollPos() : 0;
    CUILifeWatch alive(m_life);
    ScrollStep(WM_VSCROLL, SB_LINEDOWN);
    if (alive.Dead())
        return;
    // Plain text may refuse to move its last partial line into view: the
    // bar then goes to its end all the same.
    if (!m_rich && m_verticalScrollBar != nullptr && m_verticalScrollBar->GetScrollPos() == before)
        m_verticalScrollBar->SetScrollPos(m_verticalScrollBar->GetScrollRange());
}

void CRichEditUI::ScrollPageUp() {
    ScrollStep(WM_VSCROLL, SB_PAGEUP);
}

void CRichEditUI::ScrollPageDown() {
    ScrollStep(WM_VSCROLL, SB_PAGEDOWN);
}

void CRichEditUI::ScrollToTop() {
    ScrollStep(WM_VSCROLL, SB_TOP);
}

void CRichEditUI::ScrollToBottom() {
    ScrollStep(WM_VSCROLL, SB_BOTTOM);
}

void CRichEditUI::ScrollLineLeft() {
    ScrollStep(WM_HSCROLL, SB_LINELEFT);
}

void CRichEditUI::ScrollLineRight() {
    ScrollStep(WM_HSCROLL, SB_LINERIGHT);
}

void CRichEditUI::ScrollPageLeft() {
    ScrollStep(WM_HSCROLL, SB_PAGELEFT);
}

void CRichEditUI::ScrollPageRight() {
    ScrollStep(WM_HSCROLL, SB_PAGERIGHT);
}

void CRichEditUI::ScrollToLeft() {
    ScrollStep(WM_HSCROLL, SB_LEFT);
}

void CRichEditUI::ScrollToRight() {
    ScrollStep(WM_HSCROLL, SB_RIGHT);
}

}  // namespace ProbeUI
