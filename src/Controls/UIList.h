// CListUI and CListBodyUI: a list of selectable items under a row of column
// titles.
//
// The list is a vertical layout with two children of its own: the header
// (CListHeaderUI) first and the body second. The body is a scrolling
// vertical layout that holds the items; the list's container operations are
// routed so that the builder and the application add items to the list
// itself (they land in the body, with their owner and index set), header
// items to the header, and a header as the list's first child.
//
// The list keeps one selected item (curSel) and one expanded item, moves the
// selection by keys and the wheel, keeps the selected item in view and tells
// listeners "itemselect". A key with no row to pick beyond the selection
// keeps it, and a disabled list (or one in a disabled panel) takes no key.
// Its TUIListInfo is what the items draw with: after every layout and
// horizontal scroll the list copies the header items' rectangles into its
// column table, so multi-column items line up with the header (a hidden
// header is laid out all the same).
#pragma once

#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIListHeader.h"
#include "UIListInterfaces.h"

namespace ProbeUI {

class CListUI;

// Sort callback: two child controls and the caller's data; <0, 0 or >0.
typedef int (*UIListCompareProc)(UINT_PTR first, UINT_PTR second, UINT_PTR data);

class CListBodyUI : public CVerticalLayoutUI {
public:
    explicit CListBodyUI(CListUI* owner);
    ~CListBodyUI() override;

    // Rows are as wide as the header's columns need; the horizontal bar
    // appears when they are wider than the body.
    void SetPos(RECT rc) override;
    // Every event goes to the owner list.
    void HandleEvent(TUIEvent& event) override;
    void SetScrollPos(SIZE pos) override;

    bool SortItems(UIListCompareProc compare, UINT_PTR data);

protected:
    CListUI* m_owner;
    UIListCompareProc m_compareFunc;
    UINT_PTR m_compareData;

private:
    friend class CListUI;
    static int __cdecl CompareChildren(void* context, const void* first, const void* second);
};

class CListUI : public CVerticalLayoutUI, public IListUI {
public:
    CListUI();
    ~CListUI() override;

    const char* GetClassName() const override;
    // "List": this list; "IList" and "IListOwner": its list part.
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;
    void SetPos(RECT rc) override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;

    // The body's.
    int GetChildPadding() const override;
    void SetChildPadding(int padding) override;
    SIZE GetScrollPos() const override;
    SIZE GetScrollRange() const override;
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
    void EnableScrollBar(bool vertical = true, bool horizontal = false) override;
    CScrollBarUI* GetVerticalScrollBar() const override;
    CScrollBarUI* GetHorizontalScrollBar() const override;

    // Items go to the body, header items to the header, a header first
    // among the list's own children.
    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool SetItemIndex(CControlUI* control, int newIndex) override;
    int GetCount() const override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    // IListOwnerUI and IListUI.
    TUIListInfo* GetListInfo() override;
    int GetCurSel() const override;
    bool SelectItem(int index, bool takeFocus = false) override;
    CListHeaderUI* GetHeader() const override;
    CContainerUI* GetList() const override;
    IListTextProviderUI* GetTextCallback() const override;
    void SetTextCallback(IListTextProviderUI* provider) override;
    bool ExpandItem(int index, bool expand = true) override;
    int GetExpandedItem() const override;

    bool GetScrollSelect() const;
    void SetScrollSelect(bool on);
    // Scrolls the body so that item index shows (only while something is
    // selected).
    void EnsureVisible(int index);
    void Scroll(int dx, int dy);
    bool SortItems(UIListCompareProc compare, UINT_PTR data);

    // Item display (the items read these through GetListInfo).
    int GetItemFont() const;
    void SetItemFont(int index);
    UINT GetItemTextStyle() const;
    void SetItemTextStyle(UINT style);
    RECT GetItemTextPadding() const;
    void SetItemTextPadding(RECT padding);
    bool IsItemShowHtml() const;
    void SetItemShowHtml(bool showHtml);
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
    bool IsMultiExpanding() const;
    void SetMultiExpanding(bool on);

    // Copies the header items' rectangles into the column table, moved by
    // the body's horizontal scroll. shift: how far the shown header items
    // still have to move; a hidden header is laid out anew and moved by the
    // whole scroll position.
    void PlaceColumns(int shift);

protected:
    bool m_scrollSelect;
    int m_curSel;
    int m_expandedItem;
    IListTextProviderUI* m_textCallback;
    CListBodyUI* m_body;
    CListHeaderUI* m_header;
    TUIListInfo m_listInfo;

    // Takes the rows out in one pass and renumbers the rows after them once;
    // a selected row that went passes the selection on as RemoveAt does.
    // The rows are deleted in the order given. False when none was a row.
    bool RemoveRows(const std::vector<CControlUI*>& rows);

private:
    IListItemUI* ItemAt(int index) const;
    // Gives the body's items from `from` on their positions as indexes.
    void Reindex(int from, int to);
    void RecountColumns();
    void SelectStep(UIListStep step);
};

}  // namespace ProbeUI
