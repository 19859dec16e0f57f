// CTxtWinHost: the ITextHost that lets the windowless rich edit use the
// system's text services.
//
// CRichEditUI has no window of its own. Its host loads "msftedit.dll" at run
// time, asks CreateTextServices for an ITextServices object bound to this
// host, and answers what the text services ask of a window: the device
// context, caret, timers, capture and focus go to the control's manager and
// its host window; scroll bars are the control's own CScrollBarUI bars (shown,
// ranged and moved here, never window scroll bars); notifications go to the
// control. The host keeps the character and paragraph formats and the
// property bits that the text services read back by pointer.
//
// Units at this edge: font heights in twips (lfHeight * -1440 / dpi),
// extents in HIMETRIC (MulDiv(pixels, 2540, dpi)), colours as COLORREF, and
// text as UTF-16 converted from the system code page.
//
// COM lifetime: CreateHost hands out the host with a count of 1; the
// control's Release deletes it, and the destructor deactivates and releases
// the text services. Everything runs on the window's thread.
#pragma once

#include "UICommon.h"

#include <ole2.h>
#include <richedit.h>
#include <textserv.h>

#include <vector>

#include "UIManager.h"
#include "UIString.h"

namespace ProbeUI {

class CRichEditUI;

// UTF-16 copy of a system code page text (null: empty), terminated.
std::vector<WCHAR> RichWideFromAnsi(const char* text);
// System code page copy of a UTF-16 text (null: empty).
CUIString RichAnsiFromWide(const WCHAR* text);
// A LOGFONT height (negative: character height) in twips at dpi logical
// pixels per inch; truncates toward zero. dpi < 1 counts as 96.
LONG RichTwipsFromHeight(LONG height, int dpi);
// Cuts a terminated UTF-16 text to at most length characters (never between
// the two halves of a surrogate pair); it stays terminated.
void RichCutToLength(std::vector<WCHAR>& text, LONG length);
// ARGB (0xAARRGGBB) to COLORREF (0x00BBGGRR), alpha dropped.
COLORREF RichColorRef(DWORD argb);

// Creation record of a host: the edit's ES_/WS_ style and initial text.
struct TRichCreate {
    DWORD style;
    const char* windowName;  // system code page; may be null
};

class CTxtWinHost : public ITextHost {
public:
    // Host flag bits.
    enum {
        FlagAutoWordSel = 0x001,
        FlagWordWrap = 0x002,
        FlagAllowBeep = 0x004,
        FlagRichText = 0x008,
        FlagSaveSelection = 0x010,
        FlagInPlaceActive = 0x020,
        FlagTransparent = 0x040,
        FlagTimer = 0x080,
        FlagCaptured = 0x100,
    };

    // Builds a host for the control and runs Init. *out receives the host
    // only on success; it is left untouched otherwise. Always TRUE: callers
    // test *out.
    static BOOL CreateHost(CRichEditUI* control, const TRichCreate* create, CTxtWinHost** out);

    // ---- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ---- ITextHost
    HDC TxGetDC() override;
    INT TxReleaseDC(HDC hdc) override;
    BOOL TxShowScrollBar(INT bar, BOOL show) override;
    BOOL TxEnableScrollBar(INT bars, INT arrows) override;
    BOOL TxSetScrollRange(INT bar, LONG minPos, INT maxPos, BOOL redraw) override;
    BOOL TxSetScrollPos(INT bar, INT pos, BOOL redraw) override;
    void TxInvalidateRect(LPCRECT rect, BOOL mode) override;
    void TxViewChange(BOOL update) override;
    BOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
    BOOL TxShowCaret(BOOL show) override;
    BOOL TxSetCaretPos(INT x, INT y) override;
    BOOL TxSetTimer(UINT id, UINT timeout) override;
    void TxKillTimer(UINT id) override;
    void TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update,
                          LPRECT updateRect, UINT flags) override;
    void TxSetCapture(BOOL capture) override;
    void TxSetFocus() override;
    void TxSetCursor(HCURSOR cursor, BOOL text) override;
    BOOL TxScreenToClient(LPPOINT pt) override;
    BOOL TxClientToScreen(LPPOINT pt) override;
    HRESULT TxActivate(LONG* oldState) override;
    HRESULT TxDeactivate(LONG newState) override;
    HRESULT TxGetClientRect(LPRECT rect) override;
    HRESULT TxGetViewInset(LPRECT rect) override;
    HRESULT TxGetCharFormat(const CHARFORMATW** format) override;
    HRESULT TxGetParaFormat(const PARAFORMAT** format) override;
    COLORREF TxGetSysColor(int index) override;
    HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override;
    HRESULT TxGetMaxLength(DWORD* length) override;
    HRESULT TxGetScrollBars(DWORD* scrollBars) override;
    HRESULT TxGetPasswordChar(TCHAR* ch) override;
    HRESULT TxGetAcceleratorPos(LONG* pos) override;
    HRESULT TxGetExtent(LPSIZEL extent) override;
    HRESULT OnTxCharFormatChange(const CHARFORMATW* format) override;
    HRESULT OnTxParaFormatChange(const PARAFORMAT* format) override;
    HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override;
    HRESULT TxNotify(DWORD code, void* data) override;
    HIMC TxImmGetContext() override;
    void TxImmReleaseContext(HIMC himc) override;
    HRESULT TxGetSelectionBarWidth(LONG* width) override;

    // ---- the host's own settings (each tells the text services)
    void SetWordWrap(bool wrap);
    bool IsWordWrap() const;
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly);
    // A null handle changes nothing.
    void SetFont(HFONT font);
    void SetColor(DWORD argb);
    SIZEL GetExtent() const;
    void SetExtent(SIZEL extent);
    // Below 1: 32767.
    void LimitText(LONG length);
    LONG GetMaxLength() const { return m_maxLength; }
    bool IsCaptured() const;
    bool IsAllowBeep() const;
    void SetAllowBeep(bool allow);
    WORD GetDefaultAlign() const;
    void SetDefaultAlign(WORD align);
    bool IsRichText() const;
    void SetRichTextFlag(bool rich);
    LONG GetDefaultLeftIndent() const;
    void SetDefaultLeftIndent(LONG indent);
    void SetClientRect(const RECT& rc);
    RECT GetControlRect() const;
    void SetSaveSelection(bool save);
    void SetTransparent(bool transparent);
    void SetAccelPos(LONG pos);
    // Returns the previous character.
    WCHAR SetPasswordChar(WCHAR ch);
    void SetDisabled(bool disabled);
    // Returns the previous width.
    LONG SetSelBarWidth(LONG width);
    void SetCharFormat(const CHARFORMAT2W& format);
    void SetParaFormat(const PARAFORMAT2& format);
    const CHARFORMAT2W& GetCharFormat() const { return m_charFormat; }
    const PARAFORMAT2& GetParaFormat() const { return m_paraFormat; }
    DWORD GetStyle() const { return m_style; }
    DWORD GetFlags() const { return m_flags; }
    bool GetTimerState() const;
    ITextServices* GetTextServices() const;

    HRESULT ActivateInPlace(const RECT* rect);
    HRESULT DeactivateInPlace();
    // Lets the text services set the cursor for a point inside the client
    // rectangle (rect: null for the client rectangle). FALSE outside it.
    BOOL DoSetCursor(const RECT* rect, const POINT* pt);

    // The control is going away: later calls from the text services (while
    // they finish a call that deleted the control) find no owner.
    void Detach() {
        m_caretListing.Leave();
        m_owner = nullptr;
    }

    // Logical pixels per inch of the manager's host DC (LOGPIXELSX or
    // LOGPIXELSY); 96 when there is no DC to ask.
    int Dpi(int index) const;

private:
    CTxtWinHost();
    virtual ~CTxtWinHost();
    CTxtWinHost(const CTxtWinHost&) = delete;
    CTxtWinHost& operator=(const CTxtWinHost&) = delete;

    BOOL Init(CRichEditUI* control, const TRichCreate* create);
    void InitDefaultCharFormat(HFONT font);
    void InitDefaultParaFormat();
    // Height, effects, character set, pitch and face of the font.
    void ApplyFont(HFONT font);
    void PropertyChange(DWORD mask, DWORD bits);
    void HoldWrapWhileNoView();
    void RepeatByMessage(DWORD mask, DWORD bits);
    // The manager's host DC, else a screen DC kept for the host's life.
    HDC ReferenceDC() const;
    HWND HostWindow() const;

    // The caret is the manager's native view while this host has one: it
    // is drawn only while the text services want it and its place lies
    // wholly inside the part of the control that shows.
    class CCaretView : public INativeViewUI {
    public:
        explicit CCaretView(CTxtWinHost* host) : m_host(host) {}
        void FitNativeView(const RECT& shown) override { m_host->ShowCaretWithin(shown); }
        void CloseNativeView() override;

    private:
        CTxtWinHost* m_host;
    };
    RECT ShownPart() const;
    void ShowCaretWithin(const RECT& shown);

    CRichEditUI* m_owner;
    ULONG m_refCount;
    ITextServices* m_services;
    DWORD m_style;
    DWORD m_flags;
    LONG m_selBarWidth;
    LONG m_maxLength;
    RECT m_clientRect;
    SIZEL m_extent;
    CHARFORMAT2W m_charFormat;
    PARAFORMAT2 m_paraFormat;
    LONG m_accelPos;
    WCHAR m_passwordChar;
    // Wrapping is held back while the view has no width.
    bool m_wrapHeld;
    mutable HDC m_screenDC;
    CCaretView m_caretView;
    CNativeViewListing m_caretListing;
    RECT m_caret;          // where the text services put it (client coordinates)
    POINT m_caretOwnerAt;  // the control's top left corner when they did
    bool m_caretWanted;    // the text services asked for it to show
    bool m_caretShown;     // shown by us (ShowCaret and HideCaret count)
};

}  // namespace ProbeUI
