// CEditUI: a single-line text field.
//
// While idle the edit paints its text itself, like a label (or the password
// character once per character). When it takes the focus it lays a native
// edit window (CEditWnd, a superclass of the system "Edit" class, in
// UIEdit.cpp) exactly over its text area, one font line high, and the user
// types there: every change flows back into the control's text with a
// "textchanged" notification, Enter sends "return", and losing the focus
// closes the native window again.
#pragma once

#include "UICommon.h"

#include "UILabel.h"
#include "UIManager.h"
#include "UIString.h"

namespace ProbeUI {

class CEditWnd;
template <class TOwner>
class CNativeWnd;

class CEditUI : public CLabelUI, public IKeyWindowUI {
    friend class CEditWnd;
    friend class CNativeWnd<CEditUI>;

public:
    CEditUI();
    // Ends a native window that is still open: it points back at us.
    ~CEditUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;
    void SetText(const char* text) override;
    void SetPos(RECT rc) override;
    void SetVisible(bool visible) override;
    void SetInternalVisible(bool visible) override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC hdc) override;
    void PaintText(HDC hdc) override;

    void SetMaxChar(UINT max);
    UINT GetMaxChar() const;
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    // ES_NUMBER for native windows created afterwards.
    void SetNumberOnly(bool numberOnly);
    bool IsNumberOnly() const;
    UINT GetEditStyle() const;
    // ES_PASSWORD for native windows created afterwards.
    void SetPasswordMode(bool password);
    bool IsPasswordMode() const;
    void SetPasswordChar(char ch);
    char GetPasswordChar() const;

    void SetNormalImage(const char* image);
    CUIString GetNormalImage() const;
    void SetHotImage(const char* image);
    CUIString GetHotImage() const;
    void SetFocusedImage(const char* image);
    CUIString GetFocusedImage() const;
    void SetDisabledImage(const char* image);
    CUIString GetDisabledImage() const;
    // ARGB; 0xFFFFFFFF keeps the system's colours in the native window.
    void SetNativeBkColor(DWORD color);
    DWORD GetNativeBkColor() const;

    // These act on the native window only; without one they do nothing.
    void SetSelection(int start, int end);
    void SelectAll();
    void ReplaceSelection(const char* text);

    // IKeyWindowUI: the native window open, holding the keyboard focus.
    void TakeKeys() override;

protected:
    void ResetWhenDisabled() override;
    CEditWnd* m_window;
    UINT m_maxChar;
    bool m_readOnly;
    bool m_passwordMode;
    char m_passwordChar;
    UINT m_buttonState;
    CUIString m_normalImage;
    CUIString m_hotImage;
    CUIString m_focusedImage;
    CUIString m_disabledImage;
    DWORD m_nativeBkColor;
    UINT m_editStyle;
    // The caret and selection its last native window had when it closed,
    // which the next one takes back (start < 0: none kept; the new window
    // starts as the system edit does). Windows close and open again behind
    // the user's back (a move to another box or window, a hiding, a focus
    // given back by code), and what the user types next lands where the
    // caret was. Tab and a click still select the whole text; a text set by
    // code forgets it.
    int m_keptSelStart;
    int m_keptSelEnd;

private:
    // Creates and shows the native window; false (and none) when it fails.
    bool OpenNativeWindow();
    // The whole text selected (to 1 when it is empty).
    void SelectWholeText();
    void CloseIfHidden();
    // Kept from the native window about to close.
    void KeepSelection(HWND window);
};

}  // namespace ProbeUI
