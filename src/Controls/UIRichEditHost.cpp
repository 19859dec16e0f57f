// The text host of the windowless rich edit: see UIRichEditHost.h.
//
// Calls from the text services arrive here as COM calls: nothing may throw
// past them, so the few answers that call out into the framework are
// wrapped in Guarded(), which turns an exception into a neutral answer.
#include "UICommon.h"

#include "UIRichEditHost.h"

#include "UIManager.h"
#include "UIRect.h"
#include "UIRichEdit.h"
#include "UIScrollBar.h"

#include <cstring>
#include <new>

// The MinGW headers declare these two but no import library defines them.
extern "C" const IID IID_ITextServices = {
    0x8D33F740, 0xCF58, 0x11CE, {0xA8, 0x9D, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};
extern "C" const IID IID_ITextHost = {
    0xC5BDD8D0, 0xD26E, 0x11CE, {0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};

namespace ProbeUI {

namespace {

typedef HRESULT(STDAPICALLTYPE* CreateTextServicesProc)(IUnknown* outer, ITextHost* host,
                                                        IUnknown** services);

const LONG kDefaultMaxLength = 0x7FFF;
const WCHAR kDefaultPasswordChar = L'*';
const DWORD kScrollBarStyles =
    WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL;

// The out-parameter answers of the host: S_OK with the value, or
// E_INVALIDARG for a null out pointer.
template <class T, class V>
HRESULT Answer(T* out, const V& value) {
    if (out == nullptr)
        return E_INVALIDARG;
    *out = static_cast<T>(value);
    return S_OK;
}

void SetBits(DWORD& word, DWORD bits, bool on) {
    if (on)
        word |= bits;
    else
        word &= ~bits;
}

template <class Fn, class R>
R Guarded(Fn fn, R fallback) {
    try {
        return fn();
    } catch (...) {
        return fallback;
    }
}

// The text services library stays loaded for the process: text services
// objects may outlive any one control.
CreateTextServicesProc TextServicesFactory() {
    HMODULE module = ::LoadLibraryA("msftedit.dll");
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<CreateTextServicesProc>(
        reinterpret_cast<void*>(::GetProcAddress(module, "CreateTextServices")));
}

}  // namespace

std::vector<WCHAR> RichWideFromAnsi(const char* text) {
    const int length = text != nullptr ? static_cast<int>(strlen(text)) : 0;
    std::vector<WCHAR> wide(static_cast<size_t>(length) + 1, 0);
    if (length > 0)
        ::MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), length);
    return wide;
}

CUIString RichAnsiFromWide(const WCHAR* text) {
    CUIString narrow;
    narrow = text;
    return narrow;
}

LONG RichTwipsFromHeight(LONG height, int dpi) {
    return height * -1440 / (dpi > 0 ? dpi : 96);
}

void RichCutToLength(std::vector<WCHAR>& text, LONG length) {
    if (text.empty() || text.back() != 0)
        text.push_back(0);
    if (length < 0)
        length = 0;
    if (static_cast<size_t>(length) >= text.size() - 1)
        return;
    // Half of a surrogate pair is no character: it goes with its other half.
    if (length > 0 && IS_HIGH_SURROGATE(text[static_cast<size_t>(length) - 1]))
        --length;
    text.resize(static_cast<size_t>(length));
    text.push_back(0);
}

COLORREF RichColorRef(DWORD argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// ---------------------------------------------------------------- creation

CTxtWinHost::CTxtWinHost()
    : m_owner(nullptr),
      m_refCount(0),
      m_services(nullptr),
      m_style(0),
      m_flags(0),
      m_selBarWidth(0),
      m_maxLength(kDefaultMaxLength),
      m_clientRect{0, 0, 0, 0},
      m_extent{0, 0},
      m_accelPos(-1),
      m_passwordChar(0),
      m_wrapHeld(false),
      m_screenDC(nullptr),
      m_caretView(this),
      m_caretListing(&m_caretView),
      m_caret{0, 0, 0, 0},
      m_caretOwnerAt{0, 0},
      m_caretWanted(false),
      m_caretShown(false) {
    memset(&m_charFormat, 0, sizeof(m_charFormat));
    memset(&m_paraFormat, 0, sizeof(m_paraFormat));
}

CTxtWinHost::~CTxtWinHost() {
    m_caretListing.Leave();
    if (m_services != nullptr) {
        m_services->OnTxInPlaceDeactivate();
        m_services->Release();
        m_services = nullptr;
    }
    if (m_screenDC != nullptr)
        ::ReleaseDC(nullptr, m_screenDC);
}

BOOL CTxtWinHost::CreateHost(CRichEditUI* control, const TRichCreate* create, CTxtWinHost** out) {
    if (control == nullptr || out == nullptr)
        return TRUE;
    CTxtWinHost* host = new (std::nothrow) CTxtWinHost;
    if (host == nullptr)
        return TRUE;
    if (host->Init(control, create))
        *out = host;
    else
        delete host;
    return TRUE;
}

BOOL CTxtWinHost::Init(CRichEditUI* control, const TRichCreate* create) {
    m_owner = control;
    m_refCount = 1;
    CManagerUI* manager = control->GetManager();
    InitDefaultCharFormat(manager != nullptr ? manager->GetFont(control->GetFont()) : nullptr);
    InitDefaultParaFormat();
    m_style = ES_MULTILINE;
    if (control->IsRich())
        m_flags |= FlagRichText;
    m_maxLength = control->GetLimitText() < 1 ? kDefaultMaxLength : control->GetLimitText();
    if (create != nullptr) {
        m_style = create->style;
        if ((m_style & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0)
            m_flags |= FlagWordWrap;
        if (m_style & ES_CENTER)
            m_paraFormat.wAlignment = PFA_CENTER;
        else if (m_style & ES_RIGHT)
            m_paraFormat.wAlignment = PFA_RIGHT;
        // A password edit with no mask character would show its text.
        if (m_style & ES_PASSWORD)
            m_passwordChar = kDefaultPasswordChar;
    }
    m_flags |= FlagInPlaceActive;

    CreateTextServicesProc factory = TextServicesFactory();
    if (factory == nullptr)
        return FALSE;
    IUnknown* unknown = nullptr;
    if (FAILED(factory(nullptr, this, &unknown)) || unknown == nullptr)
        return FALSE;
    HRESULT hr = unknown->QueryInterface(IID_ITextServices, reinterpret_cast<void**>(&m_services));
    unknown->Release();
    if (FAILED(hr) || m_services == nullptr) {
        m_services = nullptr;
        return FALSE;
    }
    RepeatByMessage(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
    if (m_passwordChar != 0)
        RepeatByMessage(TXTBIT_USEPASSWORD, TXTBIT_USEPASSWORD);
    HoldWrapWhileNoView();
    if (create != nullptr && create->windowName != nullptr) {
        // The initial text keeps to the limit like any other: an overlong
        // unbroken line can stall the platform's text shaping for seconds.
        std::vector<WCHAR> text = RichWideFromAnsi(create->windowName);
        RichCutToLength(text, m_maxLength);
        if (FAILED(m_services->TxSetText(text.data())))
            return FALSE;
    }
    return TRUE;
}

void CTxtWinHost::InitDefaultCharFormat(HFONT font) {
    memset(&m_charFormat, 0, sizeof(m_charFormat));
    m_charFormat.cbSize = sizeof(CHARFORMAT2W);
    m_charFormat.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE | CFM_COLOR | CFM_FACE |
                          CFM_OFFSET | CFM_CHARSET;
    m_charFormat.yOffset = 0;
    m_charFormat.crTextColor = RichColorRef(m_owner->GetTextColor());
    ApplyFont(font);
}

void CTxtWinHost::ApplyFont(HFONT font) {
    LOGFONTA lf;
    if (font == nullptr || ::GetObjectA(font, sizeof(lf), &lf) != sizeof(lf))
        return;
    m_charFormat.yHeight = RichTwipsFromHeight(lf.lfHeight, Dpi(LOGPIXELSY));
    if (lf.lfWeight > 699)
        m_charFormat.dwEffects |= CFE_BOLD;
    if (lf.lfItalic)
        m_charFormat.dwEffects |= CFE_ITALIC;
    if (lf.lfUnderline)
        m_charFormat.dwEffects |= CFE_UNDERLINE;
    m_charFormat.bCharSet = lf.lfCharSet;
    m_charFormat.bPitchAndFamily = lf.lfPitchAndFamily;
    memset(m_charFormat.szFaceName, 0, sizeof(m_charFormat.szFaceName));
    ::MultiByteToWideChar(CP_ACP, 0, lf.lfFaceName, -1, m_charFormat.szFaceName, LF_FACESIZE);
    m_charFormat.szFaceName[LF_FACESIZE - 1] = 0;
}

void CTxtWinHost::InitDefaultParaFormat() {
    memset(&m_paraFormat, 0, sizeof(m_paraFormat));
    m_paraFormat.cbSize = sizeof(PARAFORMAT2);
    m_paraFormat.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT |
                          PFM_TABSTOPS | PFM_NUMBERING | PFM_RTLPARA | PFM_OFFSETINDENT;
    m_paraFormat.wAlignment = PFA_LEFT;
    m_paraFormat.cTabCount = 1;
    m_paraFormat.rgxTabs[0] = 720;
}

// ------------------------------------------------------------------ IUnknown

HRESULT STDMETHODCALLTYPE CTxtWinHost::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITextHost)) {
        *object = static_cast<ITextHost*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTxtWinHost::AddRef() {
    return ++m_refCount;
}

ULONG STDMETHODCALLTYPE CTxtWinHost::Release() {
    // A release past zero would free the host twice.
    if (m_refCount == 0)
        return 0;
    const ULONG count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

// ----------------------------------------------------------- the window side

int CTxtWinHost::Dpi(int index) const {
    HDC dc = ReferenceDC();
    const int dpi = dc != nullptr ? ::GetDeviceCaps(dc, index) : 0;
    return dpi > 0 ? dpi : 96;
}

HDC CTxtWinHost::ReferenceDC() const {
    CManagerUI* manager = m_owner != nullptr ? m_owner->GetManager() : nullptr;
    if (manager != nullptr && manager->GetHostDC() != nullptr)
        return manager->GetHostDC();
    // A control outside a window still needs a DC to measure against.
    if (m_screenDC == nullptr)
        m_screenDC = ::GetDC(nullptr);
    return m_screenDC;
}

HWND CTxtWinHost::HostWindow() const {
    CManagerUI* manager = m_owner != nullptr ? m_owner->GetManager() : nullptr;
    return manager != nullptr ? manager->GetHostWindow() : nullptr;
}

HDC CTxtWinHost::TxGetDC() {
    return ReferenceDC();
}

INT CTxtWinHost::TxReleaseDC(HDC) {
    return 1;
}

BOOL CTxtWinHost::TxShowScrollBar(INT bar, BOOL show) {
    if (m_owner == nullptr)
        return TRUE;
    CScrollBarUI* vertical = m_owner->GetVerticalScrollBar();
    CScrollBarUI* horizontal = m_owner->GetHorizontalScrollBar();
    const bool visible = show == TRUE;
    if ((bar == SB_VERT || bar == SB_BOTH) && vertical != nullptr)
        vertical->SetVisible(visible);
    if ((bar == SB_HORZ || bar == SB_BOTH) && horizontal != nullptr)
        horizontal->SetVisible(visible);
    return TRUE;
}

BOOL CTxtWinHost::TxEnableScrollBar(INT bars, INT arrows) {
    if (m_owner == nullptr)
        return TRUE;
    return Guarded(
        [&]() -> BOOL {
            const bool show = arrows != ESB_DISABLE_BOTH;
            if (bars == SB_VERT) {
                m_owner->EnableScrollBar(true, m_owner->GetHorizontalScrollBar() != nullptr);
                m_owner->GetVerticalScrollBar()->SetVisible(show);
            } else if (bars == SB_HORZ) {
                m_owner->EnableScrollBar(m_owner->GetVerticalScrollBar() != nullptr, true);
                m_owner->GetHorizontalScrollBar()->SetVisible(show);
            } else if (bars == SB_BOTH) {
                m_owner->EnableScrollBar(true, true);
                m_owner->GetVerticalScrollBar()->SetVisible(show);
                m_owner->GetHorizontalScrollBar()->SetVisible(show);
            }
            return TRUE;
        },
        TRUE);
}

BOOL CTxtWinHost::TxSetScrollRange(INT bar, LONG minPos, INT maxPos, BOOL) {
    if (m_owner == nullptr)
        return TRUE;
    // The bars scroll by the surplus of the text over the view.
    CScrollBarUI* target = nullptr;
    LONG view = 0;
    if (bar == SB_VERT) {
        target = m_owner->GetVerticalScrollBar();
        view = m_clientRect.bottom - m_clientRect.top;
    } else if (bar == SB_HORZ) {
        target = m_owner->GetHorizontalScrollBar();
        view = m_clientRect.right - m_clientRect.left;
    }
    if (target == nullptr)
        return TRUE;
    const LONG range = (static_cast<LONG>(maxPos) - minPos) - view;
    if (range < 1) {
        target->SetVisible(false);
    } else {
        target->SetVisible(true);
        target->SetScrollRange(range);
    }
    return TRUE;
}

BOOL CTxtWinHost::TxSetScrollPos(INT bar, INT pos, BOOL) {
    if (m_owner == nullptr)
        return TRUE;
    CScrollBarUI* target = bar == SB_VERT   ? m_owner->GetVerticalScrollBar()
                           : bar == SB_HORZ ? m_owner->GetHorizontalScrollBar()
                                            : nullptr;
    if (target != nullptr)
        target->SetScrollPos(pos);
    return TRUE;
}

void CTxtWinHost::TxInvalidateRect(LPCRECT rect, BOOL) {
    if (m_owner == nullptr)
        return;
    CManagerUI* manager = m_owner->GetManager();
    if (manager != nullptr)
        manager->Invalidate(rect != nullptr ? *rect : m_clientRect);
}

void CTxtWinHost::TxViewChange(BOOL) {
    if (m_owner == nullptr)
        return;
    Guarded(
        [&]() -> int {
            if (m_owner->OnTxViewChanged())
                m_owner->Invalidate();
            return 0;
        },
        0);
}

// The caret is drawn by the system over the host window, outside the
// tree's clipping: it shows only while its place lies inside the part of
// the control that shows (the manager's native-view rule), and the manager
// fits it again whenever that part may have changed.
BOOL CTxtWinHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height) {
    const BOOL created = ::CreateCaret(HostWindow(), bitmap, width, height);
    // A new caret starts hidden.
    m_caretShown = false;
    m_caretWanted = false;
    m_caret.right = m_caret.left + (width > 0 ? width : 1);
    m_caret.bottom = m_caret.top + (height > 0 ? height : 1);
    if (m_owner != nullptr)
        m_caretOwnerAt = POINT{m_owner->GetPos().left, m_owner->GetPos().top};
    m_caretListing.Join(m_owner != nullptr ? m_owner->GetManager() : nullptr, m_owner);
    return created;
}

BOOL CTxtWinHost::TxShowCaret(BOOL show) {
    m_caretWanted = show != FALSE;
    ShowCaretWithin(ShownPart());
    return TRUE;
}

BOOL CTxtWinHost::TxSetCaretPos(INT x, INT y) {
    ::OffsetRect(&m_caret, x - m_caret.left, y - m_caret.top);
    if (m_owner != nullptr)
        m_caretOwnerAt = POINT{m_owner->GetPos().left, m_owner->GetPos().top};
    const BOOL moved = ::SetCaretPos(x, y);
    ShowCaretWithin(ShownPart());
    return moved;
}

RECT CTxtWinHost::ShownPart() const {
    CManagerUI* manager = m_owner != nullptr ? m_owner->GetManager() : nullptr;
    return manager != nullptr ? manager->GetShownPart(m_owner) : RECT{0, 0, 0, 0};
}

void CTxtWinHost::ShowCaretWithin(const RECT& shown) {
    // A control moved by a layout or a scroll takes its caret along: the
    // text services place it again only when the text or selection changes.
    if (m_owner != nullptr) {
        const RECT& at = m_owner->GetPos();
        const int dx = at.left - m_caretOwnerAt.x;
        const int dy = at.top - m_caretOwnerAt.y;
        if (dx != 0 || dy != 0) {
            m_caretOwnerAt = POINT{at.left, at.top};
            ::OffsetRect(&m_caret, dx, dy);
            ::SetCaretPos(m_caret.left, m_caret.top);
        }
    }
    RECT meet;
    const bool inside = ::IntersectRect(&meet, &m_caret, &shown) && ::EqualRect(&meet, &m_caret);
    const bool show = m_caretWanted && inside;
    if (show == m_caretShown)
        return;
    HWND host = HostWindow();
    if (show ? ::ShowCaret(host) : ::HideCaret(host))
        m_caretShown = show;
}

void CTxtWinHost::CCaretView::CloseNativeView() {
    m_host->m_caretWanted = false;
    m_host->ShowCaretWithin(RECT{0, 0, 0, 0});
    // The next caret joins the manager its control is in then.
    m_host->m_caretListing.Leave();
}

BOOL CTxtWinHost::TxSetTimer(UINT id, UINT timeout) {
    if (m_owner == nullptr)
        return FALSE;
    m_flags |= FlagTimer;
    CManagerUI* manager = m_owner->GetManager();
    if (manager == nullptr)
        return FALSE;
    // The text services re-arm a live timer with a new period, as a window
    // timer allows; the manager refuses a live id, so it is killed first.
    manager->KillTimer(m_owner, id);
    return manager->SetTimer(m_owner, id, timeout) ? TRUE : FALSE;
}

void CTxtWinHost::TxKillTimer(UINT id) {
    if (m_owner == nullptr)
        return;
    CManagerUI* manager = m_owner->GetManager();
    if (manager != nullptr)
        manager->KillTimer(m_owner, id);
    m_flags &= ~FlagTimer;
}

void CTxtWinHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) {}

void CTxtWinHost::TxSetCapture(BOOL capture) {
    if (m_owner == nullptr)
        return;
    CManagerUI* manager = m_owner->GetManager();
    if (manager != nullptr) {
        if (capture)
            manager->SetCapture();
        else
            manager->ReleaseCapture();
    }
    SetBits(m_flags, FlagCaptured, capture != FALSE);
}

void CTxtWinHost::TxSetFocus() {
    if (m_owner == nullptr)
        return;
    Guarded(
        [&]() -> int {
            m_owner->SetFocus();
            return 0;
        },
        0);
}

void CTxtWinHost::TxSetCursor(HCURSOR cursor, BOOL) {
    ::SetCursor(cursor);
}

BOOL CTxtWinHost::TxScreenToClient(LPPOINT pt) {
    return pt != nullptr && ::ScreenToClient(HostWindow(), pt);
}

BOOL CTxtWinHost::TxClientToScreen(LPPOINT pt) {
    return pt != nullptr && ::ClientToScreen(HostWindow(), pt);
}

HRESULT CTxtWinHost::TxActivate(LONG*) {
    return S_OK;
}

HRESULT CTxtWinHost::TxDeactivate(LONG) {
    return S_OK;
}

HRESULT CTxtWinHost::TxGetClientRect(LPRECT rect) {
    return Answer(rect, m_clientRect);
}

HRESULT CTxtWinHost::TxGetViewInset(LPRECT rect) {
    return Answer(rect, RECT{0, 0, 0, 0});
}

HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMATW** format) {
    return Answer(format, reinterpret_cast<const CHARFORMATW*>(&m_charFormat));
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** format) {
    return Answer(format, reinterpret_cast<const PARAFORMAT*>(&m_paraFormat));
}

COLORREF CTxtWinHost::TxGetSysColor(int index) {
    return ::GetSysColor(index);
}

HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style) {
    return Answer(style, (m_flags & FlagTransparent) ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE);
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* length) {
    return Answer(length, static_cast<DWORD>(m_maxLength));
}

HRESULT CTxtWinHost::TxGetScrollBars(DWORD* scrollBars) {
    return Answer(scrollBars, m_style & kScrollBarStyles);
}

HRESULT CTxtWinHost::TxGetPasswordChar(TCHAR* ch) {
    if (ch == nullptr)
        return E_INVALIDARG;
    // The text services are a Unicode module and read a whole WCHAR here
    // (the MinGW declaration says TCHAR): one ANSI byte would leave the high
    // byte to chance and could not carry a double-byte character.
    *reinterpret_cast<WCHAR*>(ch) = m_passwordChar;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* pos) {
    return Answer(pos, m_accelPos);
}

HRESULT CTxtWinHost::TxGetExtent(LPSIZEL extent) {
    return Answer(extent, m_extent);
}

HRESULT CTxtWinHost::OnTxCharFormatChange(const CHARFORMATW*) {
    return S_OK;
}

HRESULT CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT*) {
    return S_OK;
}

HRESULT CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits) {
    if (bits == nullptr)
        return E_INVALIDARG;
    DWORD answer = 0;
    if (m_flags & FlagRichText)
        answer |= TXTBIT_RICHTEXT;
    if (m_style & ES_MULTILINE)
        answer |= TXTBIT_MULTILINE;
    if (m_style & ES_READONLY)
        answer |= TXTBIT_READONLY;
    if (m_style & ES_PASSWORD)
        answer |= TXTBIT_USEPASSWORD;
    if (!(m_style & ES_NOHIDESEL))
        answer |= TXTBIT_HIDESELECTION;
    if (m_flags & FlagAutoWordSel)
        answer |= TXTBIT_AUTOWORDSEL;
    if (m_flags & FlagWordWrap)
        answer |= TXTBIT_WORDWRAP;
    if (m_flags & FlagAllowBeep)
        answer |= TXTBIT_ALLOWBEEP;
    if (m_flags & FlagSaveSelection)
        answer |= TXTBIT_SAVESELECTION;
    *bits = answer & mask;
    return S_OK;
}

HRESULT CTxtWinHost::TxNotify(DWORD code, void* data) {
    if (m_owner == nullptr)
        return S_OK;
    return Guarded(
        [&]() -> HRESULT {
            if (code == EN_REQUESTRESIZE && data != nullptr) {
                const REQRESIZE* request = static_cast<const REQRESIZE*>(data);
                RECT rc = m_clientRect;
                rc.right = rc.left + request->rc.right;
                rc.bottom = rc.top + request->rc.bottom;
                SetClientRect(rc);
            }
            m_owner->OnTxNotify(code, data);
            return S_OK;
        },
        S_OK);
}

HIMC CTxtWinHost::TxImmGetContext() {
    return nullptr;
}

void CTxtWinHost::TxImmReleaseContext(HIMC) {}

HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* width) {
    return Answer(width, m_selBarWidth);
}

// ---------------------------------------------------------- host settings

void CTxtWinHost::PropertyChange(DWORD mask, DWORD bits) {
    if (m_services == nullptr)
        return;
    // Wrapping goes by message first (target line width 0: wrap at the view;
    // 1: no wrapping). Wine's text services take the new bit without laying
    // the text out again, and would then find the message asking for what
    // they already hold.
    if (mask & TXTBIT_WORDWRAP) {
        LRESULT ignored = 0;
        m_services->TxSendMessage(EM_SETTARGETDEVICE, 0, (bits & TXTBIT_WORDWRAP) ? 0 : 1,
                                  &ignored);
    }
    m_services->OnTxPropertyBitsChange(mask, bits);
    RepeatByMessage(mask, bits);
}

// Wine's windowless text services take a change of character format, length
// limit or password character only through the edit messages,
// not through OnTxPropertyBitsChange. The same change is therefore also sent
// as its message; text services that took the property change already get
// the value they hold.
void CTxtWinHost::RepeatByMessage(DWORD mask, DWORD bits) {
    LRESULT ignored = 0;
    if (mask & TXTBIT_CHARFORMATCHANGE) {
        m_services->TxSendMessage(EM_SETCHARFORMAT, SCF_DEFAULT,
                                  reinterpret_cast<LPARAM>(&m_charFormat), &ignored);
        // Plain text has one format: the default is the format of all of it.
        if (!(m_flags & FlagRichText))
            m_services->TxSendMessage(EM_SETCHARFORMAT, SCF_ALL,
                                      reinterpret_cast<LPARAM>(&m_charFormat), &ignored);
    }
    if (mask & TXTBIT_MAXLENGTHCHANGE)
        m_services->TxSendMessage(EM_EXLIMITTEXT, 0, m_maxLength, &ignored);
    if (mask & TXTBIT_USEPASSWORD)
        m_services->TxSendMessage(EM_SETPASSWORDCHAR,
                                  (bits & TXTBIT_USEPASSWORD) ? m_passwordChar : 0, 0, &ignored);
}

// The flag follows, so that text services that read the property bits again
// later find the wrapping they were told of.
void CTxtWinHost::SetWordWrap(bool wrap) {
    SetBits(m_flags, FlagWordWrap, wrap);
    m_wrapHeld = false;
    PropertyChange(TXTBIT_WORDWRAP, wrap ? TXTBIT_WORDWRAP : 0);
    HoldWrapWhileNoView();
}

bool CTxtWinHost::IsWordWrap() const {
    return (m_flags & FlagWordWrap) != 0;
}

bool CTxtWinHost::IsReadOnly() const {
    return (m_style & ES_READONLY) != 0;
}

void CTxtWinHost::SetReadOnly(bool readOnly) {
    SetBits(m_style, ES_READONLY, readOnly);
    PropertyChange(TXTBIT_READONLY, readOnly ? TXTBIT_READONLY : 0);
}

void CTxtWinHost::SetFont(HFONT font) {
    if (font == nullptr)
        return;
    ApplyFont(font);
    PropertyChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetColor(DWORD argb) {
    m_charFormat.crTextColor = RichColorRef(argb);
    PropertyChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

SIZEL CTxtWinHost::GetExtent() const {
    return m_extent;
}

void CTxtWinHost::SetExtent(SIZEL extent) {
    m_extent = extent;
    PropertyChange(TXTBIT_EXTENTCHANGE, TXTBIT_EXTENTCHANGE);
}

void CTxtWinHost::LimitText(LONG length) {
    m_maxLength = length < 1 ? kDefaultMaxLength : length;
    PropertyChange(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
}

bool CTxtWinHost::IsCaptured() const {
    return (m_flags & FlagCaptured) != 0;
}

bool CTxtWinHost::IsAllowBeep() const {
    return (m_flags & FlagAllowBeep) != 0;
}

void CTxtWinHost::SetAllowBeep(bool allow) {
    PropertyChange(TXTBIT_ALLOWBEEP, allow ? TXTBIT_ALLOWBEEP : 0);
}

WORD CTxtWinHost::GetDefaultAlign() const {
    return m_paraFormat.wAlignment;
}

void CTxtWinHost::SetDefaultAlign(WORD align) {
    m_paraFormat.wAlignment = align;
    PropertyChange(TXTBIT_PARAFORMATCHANGE, 0);
}

bool CTxtWinHost::IsRichText() const {
    return (m_flags & FlagRichText) != 0;
}

void CTxtWinHost::SetRichTextFlag(bool rich) {
    SetBits(m_flags, FlagRichText, rich);
    PropertyChange(TXTBIT_RICHTEXT, rich ? TXTBIT_RICHTEXT : 0);
}

LONG CTxtWinHost::GetDefaultLeftIndent() const {
    return m_paraFormat.dxOffset;
}

void CTxtWinHost::SetDefaultLeftIndent(LONG indent) {
    m_paraFormat.dxOffset = indent;
    PropertyChange(TXTBIT_PARAFORMATCHANGE, 0);
}

void CTxtWinHost::SetClientRect(const RECT& rc) {
    // Every view change lays the whole text out again (seconds for a long
    // paragraph under Wine); a layout pass that moves nothing changes nothing.
    if (::EqualRect(&rc, &m_clientRect) && m_services != nullptr)
        return;
    m_clientRect = rc;
    m_extent.cx = HimetricFromPixels(rc.right - rc.left, Dpi(LOGPIXELSX));
    m_extent.cy = HimetricFromPixels(rc.bottom - rc.top, Dpi(LOGPIXELSY));
    PropertyChange(TXTBIT_VIEWINSETCHANGE, TXTBIT_VIEWINSETCHANGE);
    HoldWrapWhileNoView();
}

// Wrapped into a view of no width, every character is a line of its own, and
// the platform's layout costs grow with the square of the text: a long text
// set before the first layout stalled the window for half a minute. While
// the view is empty the text therefore lies unwrapped; the first real view
// wraps it once.
void CTxtWinHost::HoldWrapWhileNoView() {
    if (m_services == nullptr)
        return;
    const bool hold = (m_flags & FlagWordWrap) && ::IsRectEmpty(&m_clientRect);
    if (hold == m_wrapHeld)
        return;
    m_wrapHeld = hold;
    if (!hold) {
        // Wine's text services learn the view from a draw, not from the
        // property change: a draw that updates nothing tells them before
        // they wrap, or they would wrap once at a width of their own and
        // again at the first paint.
        RECTL bounds = {m_clientRect.left, m_clientRect.top, m_clientRect.right,
                        m_clientRect.bottom};
        RECT nothing = {0, 0, 0, 0};
        m_services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, ReferenceDC(), nullptr, &bounds,
                           nullptr, &nothing, nullptr, 0, TXTVIEW_ACTIVE);
    }
    LRESULT ignored = 0;
    m_services->TxSendMessage(EM_SETTARGETDEVICE, 0, hold ? 1 : 0, &ignored);
}

RECT CTxtWinHost::GetControlRect() const {
    return m_clientRect;
}

void CTxtWinHost::SetSaveSelection(bool save) {
    SetBits(m_flags, FlagSaveSelection, save);
    PropertyChange(TXTBIT_SAVESELECTION, save ? TXTBIT_SAVESELECTION : 0);
}

void CTxtWinHost::SetTransparent(bool transparent) {
    SetBits(m_flags, FlagTransparent, transparent);
    PropertyChange(TXTBIT_BACKSTYLECHANGE, 0);
}

void CTxtWinHost::SetAccelPos(LONG pos) {
    m_accelPos = pos;
    PropertyChange(TXTBIT_SHOWACCELERATOR, 0);
}

WCHAR CTxtWinHost::SetPasswordChar(WCHAR ch) {
    const WCHAR old = m_passwordChar;
    m_passwordChar = ch;
    PropertyChange(TXTBIT_USEPASSWORD, ch != 0 ? TXTBIT_USEPASSWORD : 0);
    return old;
}

void CTxtWinHost::SetDisabled(bool disabled) {
    m_charFormat.dwMask |= CFM_COLOR | CFM_DISABLED;
    if (disabled) {
        m_charFormat.dwEffects |= CFE_AUTOCOLOR | CFE_DISABLED;
    } else {
        // The automatic colour only stands in while disabled: keeping it
        // would lose the control's own text colour for good.
        m_charFormat.dwEffects &= ~static_cast<DWORD>(CFE_AUTOCOLOR | CFE_DISABLED);
    }
    PropertyChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

LONG CTxtWinHost::SetSelBarWidth(LONG width) {
    const LONG old = m_selBarWidth;
    m_selBarWidth = width;
    SetBits(m_style, ES_SELECTIONBAR, width != 0);
    PropertyChange(TXTBIT_SELBARCHANGE, TXTBIT_SELBARCHANGE);
    return old;
}

void CTxtWinHost::SetCharFormat(const CHARFORMAT2W& format) {
    m_charFormat = format;
}

void CTxtWinHost::SetParaFormat(const PARAFORMAT2& format) {
    m_paraFormat = format;
}

bool CTxtWinHost::GetTimerState() const {
    return (m_flags & FlagTimer) != 0;
}

ITextServices* CTxtWinHost::GetTextServices() const {
    return m_services;
}

HRESULT CTxtWinHost::ActivateInPlace(const RECT* rect) {
    if (m_services == nullptr)
        return E_FAIL;
    m_flags |= FlagInPlaceActive;
    const HRESULT hr = m_services->OnTxInPlaceActivate(rect);
    if (FAILED(hr))
        m_flags &= ~static_cast<DWORD>(FlagInPlaceActive);
    return hr;
}

HRESULT CTxtWinHost::DeactivateInPlace() {
    if (m_services == nullptr)
        return E_FAIL;
    const HRESULT hr = m_services->OnTxInPlaceDeactivate();
    if (SUCCEEDED(hr))
        m_flags &= ~static_cast<DWORD>(FlagInPlaceActive);
    return hr;
}

BOOL CTxtWinHost::DoSetCursor(const RECT* rect, const POINT* pt) {
    if (pt == nullptr || m_services == nullptr)
        return FALSE;
    const RECT area = rect != nullptr ? *rect : m_clientRect;
    if (!::PtInRect(&area, *pt))
        return FALSE;
    const RECT* client =
        (rect == nullptr && (m_flags & FlagInPlaceActive)) ? nullptr : &m_clientRect;
    m_services->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, ReferenceDC(), nullptr,
                              client, pt->x, pt->y);
    return TRUE;
}

}  // namespace ProbeUI
