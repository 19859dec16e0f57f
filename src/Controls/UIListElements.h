// The items of lists and combos.
//
// CListElementUI is the plain item: index and owner (set by the owner when it
// adds the item), selection, the hot state, activation, and the state
// background drawn from the owner's TUIListInfo. CListLabelElementUI is a
// one-line text item selected by a click; CListTextElementUI lays out one
// text per header column of its list and records up to eight links;
// CListContainerElementUI is an item that holds arbitrary child controls.
//
// Selection always runs through the owner: an item that selects itself tells
// its owner, which deselects the previous item and notifies "itemselect".
// Every state change repaints only the area of the item that shows inside
// its scrolling parent.
#pragma once

#include "UICommon.h"

#include "UIContainer.h"
#include "UIControl.h"
#include "UIListInterfaces.h"
#include "UIPtrArray.h"
#include "UIString.h"

namespace ProbeUI {

class CListElementUI : public CControlUI, public IListItemUI {
public:
    CListElementUI();
    ~CListElementUI() override;

    const char* GetClassName() const override;
    // "ListItem": the item part; "ListElement": this element.
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;
    // "itemactivate" on a visible enabled item.
    bool Activate() override;
    // An item hidden while selected drops its selection and tells its owner.
    void SetVisible(bool visible) override;
    void HandleEvent(TUIEvent& event) override;
    // "selected" (any value) selects the item.
    void SetAttribute(const char* name, const char* value) override;

    int GetIndex() const override;
    void SetIndex(int index) override;
    IListOwnerUI* GetOwner() override;
    void SetOwner(CControlUI* owner) override;
    bool IsSelected() const override;
    bool Select(bool select = true) override;
    bool IsExpanded() const override;
    bool Expand(bool expand = true) override;

    // The state background; the item's own rectangle is used, not rcItem.
    void DrawItemBk(HDC hdc, const RECT& rcItem);
    // Repaints what of the item shows inside its ancestors.
    void Invalidate();

protected:
    void ResetWhenDisabled() override;
    int m_index;
    bool m_selected;
    UINT m_buttonState;  // UIStateHot only
    IListOwnerUI* m_owner;

private:
    template <class T>
    friend struct TListItemOps;
};

class CListLabelElementUI : public CListElementUI {
public:
    CListLabelElementUI();
    ~CListLabelElementUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    void HandleEvent(TUIEvent& event) override;
    // The row's wanted width follows its text: the list places its rows
    // again.
    void SetText(const char* text) override;
    SIZE MeasureSize(SIZE available) override;
    void Paint(HDC hdc, const RECT& rcPaint) override;
    void DrawItemText(HDC hdc, const RECT& rcItem) override;
};

class CListTextElementUI : public CListLabelElementUI {
public:
    enum { MaxLinks = 8 };

    CListTextElementUI();
    ~CListTextElementUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;
    void HandleEvent(TUIEvent& event) override;
    SIZE MeasureSize(SIZE available) override;
    void SetOwner(CControlUI* owner) override;
    void DrawItemText(HDC hdc, const RECT& rcItem) override;

    using CListLabelElementUI::GetText;
    using CListLabelElementUI::SetText;
    // Null when the column has no text.
    const char* GetText(int column) const;
    // Ignored without an owner list or for a column outside its header.
    void SetText(int column, const char* text);
    // Null outside 0 .. link count - 1.
    CUIString* GetLinkContent(int index);
    int GetLinkCount() const { return m_linkCount; }

protected:
    int m_linkCount;
    RECT m_linkRects[MaxLinks];
    CUIString m_linkTexts[MaxLinks];
    int m_hotLink;
    IListUI* m_ownerList;
    CUIPtrArray m_texts;  // CUIString*, owned; null entries allowed

private:
    int LinkAt(POINT pt) const;
};

class CListContainerElementUI : public CContainerUI, public IListItemUI {
public:
    CListContainerElementUI();
    ~CListContainerElementUI() override;

    const char* GetClassName() const override;
    // "ListItem", "ListContainerElement", else the container's answer.
    void* GetInterface(const char* name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    void SetVisible(bool visible) override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    void Paint(HDC hdc, const RECT& rcPaint) override;

    int GetIndex() const override;
    void SetIndex(int index) override;
    IListOwnerUI* GetOwner() override;
    void SetOwner(CControlUI* owner) override;
    bool IsSelected() const override;
    bool Select(bool select = true) override;
    bool IsExpanded() const override;
    bool Expand(bool expand = true) override;
    void DrawItemText(HDC hdc, const RECT& rcItem) override;

    void DrawItemBk(HDC hdc, const RECT& rcItem);
    void Invalidate();

protected:
    void ResetWhenDisabled() override;
    int m_index;
    bool m_selected;
    UINT m_buttonState;
    IListOwnerUI* m_owner;

private:
    template <class T>
    friend struct TListItemOps;
};

}  // namespace ProbeUI
