// CRichEditUI: a multi-line, optionally rich-text edit without a window of
// its own.
//
// The control owns a CTxtWinHost (UIRichEditHost.h) that hosts the system's
// windowless text services. Until InitSelf the control only collects its
// settings (flags, creation style, text); InitSelf creates the host and
// installs the control as a message filter of its manager, so the window's
// keyboard and mouse messages reach the text services directly. The text
// services draw into the paint DC after the control's own background and
// border, and show, range and move the control's CScrollBarUI bars (it is a
// container for their sake). Every text operation is one message to the
// text services; without text services (the library is missing) the control
// stays an empty container and answers 0, false or an empty text.
#pragma once

#include "UICommon.h"

#include "UIContainer.h"
#include "UIManager.h"
#include "UIRichEditHost.h"

namespace ProbeUI {

class CRichEditUI : public CContainerUI,
                    public IMessageFilterUI,
                    public IWantTabUI,
                    public IKeyWindowUI {
public:
    CRichEditUI();
    ~CRichEditUI() override;

    const char* GetClassName() const override;
    // "RichEdit": this control; "WantTab": the interface through which the manager asks
    // whether Tab belongs to the text.
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;

    bool IsWantTab() override;
    // The text services hear of a focus that came while the window was
    // behind another, now that the keys are the window's.
    void TakeKeys() override;
    // The thread's caret stands in a window other than the host.
    bool CaretIsAnothers() const;
    void SetWantTab(bool want);
    bool IsWantReturn() const;
    void SetWantReturn(bool want);
    bool IsWantCtrlReturn() const;
    void SetWantCtrlReturn(bool want);
    bool IsRich() const;
    void SetRich(bool rich);
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool GetWordWrap() const;
    void SetWordWrap(bool wrap);
    int GetFont() const;
    void SetFont(int index);
    // Only with a host; the font is made for the host and deleted again.
    void SetFont(const char* face, int size, bool bold, bool underline, bool italic);
    LONG GetWinStyle() const;
    void SetWinStyle(LONG style);
    DWORD GetTextColor() const;
    void SetTextColor(DWORD color);
    int GetLimitText() const;
    void SetLimitText(int limit);

    // ---- text (system code page at this interface)
    long GetTextLength(DWORD flags = GTL_DEFAULT) const;
    CUIString GetText() const override;
    void SetText(const char* text) override;
    bool GetModify() const;
    void SetModify(bool modified = true) const;
    void GetSel(CHARRANGE& range) const;
    void GetSel(long& start, long& end) const;
    int SetSel(CHARRANGE& range);
    int SetSel(long start, long end);
    void ReplaceSel(const char* text, bool canUndo);
    void ReplaceSelW(const WCHAR* text, bool canUndo = false);
    CUIString GetSelText() const;
    int SetSelAll();
    int SetSelNone();
    WORD GetSelectionType() const;
    bool GetZoom(int& numerator, int& denominator) const;
    // Both 0..64; anything else is refused without asking the text services.
    bool SetZoom(int numerator, int denominator);
    bool SetZoomOff();
    bool GetAutoURLDetect() const;
    bool SetAutoURLDetect(bool autoDetect = true);
    DWORD GetEventMask() const;
    DWORD SetEventMask(DWORD mask);
    // start..end (end -1: the end of the text); empty for a bad range.
    CUIString GetTextRange(long start, long end) const;
    void HideSelection(bool hide = true, bool changeStyle = false);
    void ScrollCaret();
    int InsertText(long start, const char* text, bool canUndo = false);
    int AppendText(const char* text, bool canUndo = false);
    DWORD GetDefaultCharFormat(CHARFORMAT2& format) const;
    bool SetDefaultCharFormat(CHARFORMAT2& format);
    DWORD GetSelectionCharFormat(CHARFORMAT2& format) const;
    bool SetSelectionCharFormat(CHARFORMAT2& format);
    bool SetWordCharFormat(CHARFORMAT2& format);
    DWORD GetParaFormat(PARAFORMAT2& format) const;
    bool SetParaFormat(PARAFORMAT2& format);
    bool Redo();
    bool Undo();
    void Clear();
    void Copy();
    void Cut();
    void Paste();
    int GetLineCount() const;
    // At most maxChars characters of the line; empty for maxChars < 1.
    CUIString GetLine(int line, int maxChars) const;
    int LineIndex(int line = -1) const;
    int LineLength(int line = -1) const;
    bool LineScroll(int lines, int chars = 0);
    CUIPoint GetCharPos(long pos) const;
    long LineFromChar(long pos) const;
    CUIPoint PosFromChar(UINT pos) const;
    int CharFromPos(CUIPoint pt) const;
    void EmptyUndoBuffer();
    UINT SetUndoLimit(UINT limit);
    long StreamIn(int format, EDITSTREAM& stream);
    long StreamOut(int format, EDITSTREAM& stream);
    IDropTarget* GetTxDropTarget();
    void EnableDropAndLinkEvents(bool enable);

    // ---- the text services' calls back into the control
    virtual HRESULT TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnTxViewChanged();
    virtual void OnTxNotify(DWORD code, void* data);

    CTxtWinHost* GetHost() const { return m_host; }
    bool IsVerticalBarAuto() const { return m_verticalBarAuto; }

    // Its message filter moves along to the new manager.
    void SetManager(CManagerUI* manager, CControlUI* parent, bool init) override;
    void SetPos(RECT rc) override;
    void InitSelf() override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintBorder(HDC hdc) override;
    LRESULT FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    void SetScrollPos(SIZE pos) override;
    void ScrollLineUp() override;
    void ScrollLineDown() override;
    void ScrollPageUp() override;
    void ScrollPageDown() override;
    void ScrollToTop() override;
    void ScrollToBottom() override;
    void ScrollLineLeft() override;
    void ScrollLineRight() override;
    void ScrollPageLeft() override;
    void ScrollPageRight() override;
    void ScrollToLeft() override;
    void ScrollToRight() override;

private:
    // One message through TxSendMessage; its LRESULT (0 without a host).
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void ScrollStep(UINT msg, WORD code);
    // Characters the limit still allows in place of the selection.
    LONG SpaceLeft(ITextServices* services) const;
    // Return sends "return" rather than typing a line break.
    bool ReturnNotifies() const;
    // WM_PASTE, or the keys that paste (Ctrl+V, Shift+Insert).
    static bool IsPaste(UINT msg, WPARAM wParam);
    // True when it pasted the clipboard's text itself, cut to the limit.
    bool PasteWithinLimit(ITextServices* services, LRESULT* result);
    // The text's natural height at the inner width plus the bar's width.
    LONG NaturalHeight(const RECT& inner) const;

    CTxtWinHost* m_host;
    bool m_verticalBarAuto;
    bool m_wantTab;
    bool m_wantReturn;
    bool m_wantCtrlReturn;
    bool m_rich;
    bool m_readOnly;
    bool m_wordWrap;
    DWORD m_textColor;
    int m_font;
    LONG m_limitText;
    LONG m_style;
    bool m_initialised;
    bool m_filterAdded;
    // SetWordWrap was called before the host existed.
    bool m_wordWrapChosen;
    // The text services' caret is the thread's one, which another window
    // may hold: focused in a window behind another, they are not yet told
    // (FocusOwed); the focus gone while another window holds the caret,
    // they are told when the keys come back to this window (KillOwed).
    bool m_servicesFocusOwed = false;
    bool m_servicesKillOwed = false;
};

}  // namespace ProbeUI
