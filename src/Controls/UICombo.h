// CComboUI, CComboBoxUI and CComboWnd: the drop-down choice.
//
// A closed combo is one control that paints the text of its selected item
// (the item draws itself into the combo's text rectangle with the combo's
// item fonts and colours). Its children are list items, but they are never
// laid out or painted inside the closed combo: SetPos gives every one of
// them an empty rectangle.
//
// Activating the combo (a press, F4) opens CComboWnd, a pop-up window under
// the combo (above it when it would leave the work area) with a manager of
// its own that borrows the owning window's resources. The pop-up's root is a
// vertical layout that holds the combo's items for as long as it is open;
// the layout never owns them. Every selection change asks the pop-up to
// close by a posted WM_CLOSE, and so does the loss of its focus; the close
// binds the items back to the combo, and the window's end clears the combo's
// pointer to it. The items belong to the combo throughout. The pop-up hangs
// from the combo: a scroll or a layout that moves the combo moves it, and
// it closes once nothing of the combo shows. Tab in it closes it, as Return
// does, and moves the focus on from the combo.
//
// The combo is its items' IListOwnerUI: items call back SelectItem when they
// are clicked, read the combo's TUIListInfo when they draw, and pass keys and
// the wheel to the combo's HandleEvent.
#pragma once

#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIContainer.h"
#include "UIListInterfaces.h"
#include "UIManager.h"
#include "UINativeWindow.h"

namespace ProbeUI {

class CComboUI;

class CComboWnd : public CNativeWnd<CComboUI>, public IMessageFilterUI {
public:
    CComboWnd();
    ~CComboWnd() override;

    // Opens the pop-up for owner; false when no window could be made (the
    // object is then still the caller's).
    bool Init(CComboUI* owner);
    const char* GetWindowClassName() const override;

    void EnsureVisible(int index);
    void Scroll(int dx, int dy);

    CVerticalLayoutUI* GetLayout() const { return m_layout; }
    CManagerUI& GetPopupManager() { return m_manager; }

private:
    friend class CComboUI;

    // Takes the items out of the layout and binds them to the combo again.
    void GiveItemsBack();
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A pop-up ended without WM_CLOSE (its owning window went away) still
    // hands the items back before its manager dies.
    void Release() override;
    // The list hangs from its combo: it moves with it when a layout or a
    // scroll moves the combo, and closes once nothing of the combo shows.
    void FitNativeView(const RECT& shown) override;
    // The combo left the window, or left the user's sight: the list closes
    // without giving the combo the focus again.
    void Dismiss() override;
    // Tab and Shift+Tab in the list: the list closes with the choice made
    // so far, and the focus moves on from the combo in its window.
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Where the combo stood on the screen when the list was last placed.
    RECT OwnerOnScreen() const;
    bool m_dismissed = false;
    enum { StayOnCombo, TabForward, TabBackward } m_afterClose = StayOnCombo;
    RECT m_ownerPlaced = {0, 0, 0, 0};

    CManagerUI m_manager;
    CVerticalLayoutUI* m_layout;
    int m_oldSel;
};

class CComboUI : public CContainerUI, public IListOwnerUI {
public:
    CComboUI();
    ~CComboUI() override;

    const char* GetClassName() const override;
    // "Combo": this combo; "IListOwner": its list-owner part.
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    CUIString GetText() const override;
    void SetPos(RECT rc) override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    SIZE MeasureSize(SIZE available) override;
    void Paint(HDC hdc, const RECT& rcPaint) override;
    void PaintStateImage(HDC hdc) override;
    void PaintText(HDC hdc) override;

    // The child list keeps the items' indexes, owner and the selection true.
    bool SetItemIndex(CControlUI* control, int newIndex) override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    // IListOwnerUI
    TUIListInfo* GetListInfo() override;
    int GetCurSel() const override;
    bool SelectItem(int index, bool takeFocus = false) override;

    CComboWnd* GetDropWindow() const { return m_window; }
    UINT GetButtonState() const { return m_buttonState; }

    RECT GetTextPadding() const;
    void SetTextPadding(RECT rc);
    CUIString GetNormalImage() const;
    void SetNormalImage(const char* image);
    CUIString GetHotImage() const;
    void SetHotImage(const char* image);
    CUIString GetPushedImage() const;
    void SetPushedImage(const char* image);
    CUIString GetFocusedImage() const;
    void SetFocusedImage(const char* image);
    CUIString GetDisabledImage() const;
    void SetDisabledImage(const char* image);
    CUIString GetDropBoxAttributeList() const;
    void SetDropBoxAttributeList(const char* list);
    SIZE GetDropBoxSize() const;
    void SetDropBoxSize(SIZE size);

    void SetItemFont(int index);
    void SetItemTextStyle(UINT style);
    RECT GetItemTextPadding() const;
    void SetItemTextPadding(RECT rc);
    DWORD GetItemTextColor() const;
    void SetItemTextColor(DWORD color);
    DWORD GetItemBkColor() const;
    void SetItemBkColor(DWORD color);
    const char* GetItemBkImage() const;
    void SetItemBkImage(const char* image);
    bool IsAlternateBk() const;
    void SetAlternateBk(bool on);
    DWORD GetSelectedItemTextColor() const;
    void SetSelectedItemTextColor(DWORD color);
    DWORD GetSelectedItemBkColor() const;
    void SetSelectedItemBkColor(DWORD color);
    const char* GetSelectedItemImage() const;
    void SetSelectedItemImage(const char* image);
    DWORD GetHotItemTextColor() const;
    void SetHotItemTextColor(DWORD color);
    DWORD GetHotItemBkColor() const;
    void SetHotItemBkColor(DWORD color);
    const char* GetHotItemImage() const;
    void SetHotItemImage(const char* image);
    DWORD GetDisabledItemTextColor() const;
    void SetDisabledItemTextColor(DWORD color);
    DWORD GetDisabledItemBkColor() const;
    void SetDisabledItemBkColor(DWORD color);
    const char* GetDisabledItemImage() const;
    void SetDisabledItemImage(const char* image);
    DWORD GetItemLineColor() const;
    void SetItemLineColor(DWORD color);
    bool IsItemShowHtml() const;
    void SetItemShowHtml(bool on);

protected:
    void ResetWhenDisabled() override;
    friend class CComboWnd;
    friend class CNativeWnd<CComboUI>;

    // Draws the selected item's text (or the item itself) into rc.
    void PaintSelection(HDC hdc, RECT rc);
    // The callouts of a new selection: focus, the item's mark, "itemselect".
    void AnnounceSelection(CControlUI* item, IListItemUI* listItem, int previous, bool focusItem);
    // The key's step through the items, as the user's edit (ShowEdited).
    void ChooseByKey(UIListStep step);
    // Gives items from index on their position as index.
    void Reindex(int from);

    CComboWnd* m_window;
    int m_curSel;
    RECT m_textPadding;
    CUIString m_dropBoxAttributes;
    SIZE m_dropBoxSize;
    UINT m_buttonState;
    CUIString m_normalImage;
    CUIString m_hotImage;
    CUIString m_pushedImage;
    CUIString m_focusedImage;
    CUIString m_disabledImage;
    TUIListInfo m_listInfo;
};

class CComboBoxUI : public CComboUI {
public:
    CComboBoxUI();
    ~CComboBoxUI() override;

    const char* GetClassName() const override;
    void SetAttribute(const char* name, const char* value) override;
    void PaintStateImage(HDC hdc) override;
    void PaintText(HDC hdc) override;

    CUIString GetArrowImage() const;
    // Must hold a source='left,top,right,bottom' part: a strip of five states.
    void SetArrowImage(const char* image);

protected:
    CUIString m_arrowImage;
    int m_arrowWidth;
};

}  // namespace ProbeUI
