// The contract between list-like owners (the list, the combo, the tree) and
// their items.
//
// An owner holds its items as ordinary children and finds the item part of a
// child only through GetInterface("ListItem"), which answers IListItemUI. An
// item finds its owner through GetInterface("IListOwner") on the control it
// is given in SetOwner; a multi-column text item also asks for "IList" to
// reach the header columns and the text provider. The owner keeps one
// TUIListInfo by value: the fonts, colours, images and padding with which its
// items draw themselves. The items only read it, except that an image that
// fails to draw is cleared there so that no item tries it again.
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"
#include "UIString.h"

namespace ProbeUI {

class CContainerUI;
class CListHeaderUI;

enum { UIListMaxColumns = 32 };

// The display record of a list or combo, read by its items when they draw.
struct TUIListInfo {
    int columnCount = 0;                  // header columns in use, at most UIListMaxColumns
    RECT columns[UIListMaxColumns] = {};  // window client coordinates
    int font = -1;                        // manager font index; -1 the default font
    UINT textStyle = DT_VCENTER;
    RECT textPadding = {0, 0, 0, 0};
    DWORD textColor = 0xFF000000;
    DWORD bkColor = 0;  // 0: none
    CUIString bkImage;
    bool alternateBk = false;  // only even rows get bkColor and an own background image
    DWORD selectedTextColor = 0xFF000000;
    DWORD selectedBkColor = 0xFFC1E3FF;
    CUIString selectedImage;
    DWORD hotTextColor = 0xFF000000;
    DWORD hotBkColor = 0xFFE9F5FF;
    CUIString hotImage;
    DWORD disabledTextColor = 0xFFCCCCCC;
    DWORD disabledBkColor = 0xFFFFFFFF;
    CUIString disabledImage;
    DWORD lineColor = 0;  // one-pixel line under each item; 0: none
    bool showHtml = false;
    bool multiExpandable = false;
};

class IListOwnerUI {
public:
    virtual TUIListInfo* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool takeFocus = false) = 0;
    // The owner control's own event handling; items forward events here.
    virtual void HandleEvent(TUIEvent& event) = 0;

protected:
    ~IListOwnerUI() {}
};

// Supplies the column texts of multi-column items in place of their own.
class IListTextProviderUI {
public:
    virtual const char* GetItemText(CControlUI* item, int index, int column) = 0;

protected:
    ~IListTextProviderUI() {}
};

class IListUI : public IListOwnerUI {
public:
    virtual CListHeaderUI* GetHeader() const = 0;
    virtual CContainerUI* GetList() const = 0;
    virtual IListTextProviderUI* GetTextCallback() const = 0;
    virtual void SetTextCallback(IListTextProviderUI* provider) = 0;
    virtual bool ExpandItem(int index, bool expand = true) = 0;
    virtual int GetExpandedItem() const = 0;

protected:
    ~IListUI() {}
};

// The selection keys of lists, trees and combos.
enum UIListStep { UIListStepUp, UIListStepDown, UIListStepHome, UIListStepEnd };

// The row a selection key leads to: the nearest row of `rows` that can be
// picked (shown, enabled, a list item) in the key's direction, End the last
// of all and Home the first. With none there it is curSel: a key never
// clears a selection because the rows beyond it are hidden, disabled or
// folded away.
int UIListKeyTarget(const CContainerUI& rows, int curSel, UIListStep step);

class IListItemUI {
public:
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int index) = 0;
    virtual IListOwnerUI* GetOwner() = 0;
    // Keeps the control's answer to GetInterface("IListOwner").
    virtual void SetOwner(CControlUI* owner) = 0;
    virtual bool IsSelected() const = 0;
    virtual bool Select(bool select = true) = 0;
    virtual bool IsExpanded() const = 0;
    virtual bool Expand(bool expand = true) = 0;
    // Draws the item's text with its owner's TUIListInfo.
    virtual void DrawItemText(HDC hdc, const RECT& rcItem) = 0;

protected:
    ~IListItemUI() {}
};

}  // namespace ProbeUI
