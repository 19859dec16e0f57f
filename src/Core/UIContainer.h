// IContainerUI and CContainerUI: controls that hold other controls.
//
// A container keeps an ordered list of children (index 0 is painted first),
// places them inside its rectangle less an inset, paints them clipped to it,
// routes hit tests and lookups into them, and owns up to two scroll bars
// with which it scrolls its children. The plain container gives every visible
// child its whole inner rectangle; the layouts (UIBoxLayout, UITileLayout,
// UITabLayout) replace that placement and keep the rest.
//
// Ownership: the scroll bars always, the children while autoDestroy is set.
// A child removed from a container under a manager is by default handed to
// the manager's delayed clean-up, so a control may remove itself (or be
// removed) from inside its own handler; it is deleted when the clean-up
// message arrives. Until then the control belongs to the clean-up: no
// container takes it back (see IContainerUI::Add). Children are taken out of
// the list before they are deleted, so a destructor that calls back into the
// container finds a consistent list.
//
// Scrolling: the layouts report how much room their children need through
// UpdateScrollBars, which shows, ranges and hides both bars and
// re-runs the layout when the bar's appearance takes room. SetScrollPos moves
// the children by the change of position without a new layout.
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIControlWalk.h"
#include "UILayoutMath.h"
#include "UIPtrArray.h"

#include <vector>

namespace ProbeUI {

class CScrollBarUI;

// The child list; every container answers GetInterface("IContainer") with it.
class IContainerUI {
public:
    // Null when index < 0 or index >= count.
    virtual CControlUI* GetItemAt(int index) const = 0;
    // -1 when the control is not a child.
    virtual int GetItemIndex(CControlUI* control) const = 0;
    // Moves a child to newIndex (0..count - 1, counted after taking it out).
    virtual bool SetItemIndex(CControlUI* control, int newIndex) = 0;
    virtual int GetCount() const = 0;
    // False, with nothing changed, for null and for a control waiting for a
    // manager's delayed clean-up (CManagerUI::IsAwaitingCleanup). Remove
    // handed such a control over to be deleted, and the clean-up will delete
    // it whoever lists it by then; so every container refuses it, this one
    // or another, inside a handler or outside one, and the clean-up still
    // deletes it once. A child that is to move is taken out of a container
    // that keeps what it removes (SetAutoDestroy(false)).
    virtual bool Add(CControlUI* control) = 0;
    // index 0..count; otherwise false. Refuses what Add refuses.
    virtual bool AddAt(CControlUI* control, int index) = 0;
    // False when the control is not a child. A container that destroys what
    // it removes (the default) deletes the control at once or, under a
    // manager with delayed destruction (the default), hands it to the
    // manager's delayed clean-up, from when on no Add takes it back.
    virtual bool Remove(CControlUI* control) = 0;
    virtual bool RemoveAt(int index) = 0;
    virtual void RemoveAll() = 0;

protected:
    ~IContainerUI() {}
};

class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    const char* GetClassName() const override;
    // "IContainer": the child list; "Container": this container.
    void* GetInterface(const char* name) override;

    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;
    bool SetItemIndex(CControlUI* control, int newIndex) override;
    int GetCount() const override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    // Through GetItemAt (an override answers), then this class's own Remove.
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    void SetManager(CManagerUI* manager, CControlUI* parent, bool init = true) override;
    void SetPos(RECT rc) override;
    void SetVisible(bool visible) override;
    void SetInternalVisible(bool visible) override;
    void SetMouseEnabled(bool enabled) override;
    CControlUI* FindControl(FINDCONTROLPROC proc, void* data, UINT flags) override;
    void HandleEvent(TUIEvent& event) override;
    void SetAttribute(const char* name, const char* value) override;
    void Paint(HDC hdc, const RECT& rcPaint) override;

    virtual RECT GetInset() const;
    virtual void SetInset(RECT inset);
    virtual int GetChildPadding() const;
    virtual void SetChildPadding(int padding);
    virtual bool IsAutoDestroy() const;
    virtual void SetAutoDestroy(bool on);
    virtual bool IsDelayedDestroy() const;
    virtual void SetDelayedDestroy(bool on);
    virtual bool IsMouseChildEnabled() const;
    virtual void SetMouseChildEnabled(bool on);
    // The first visible, enabled list item from index (clamped to the
    // children) in the given direction; a backward search that finds none
    // searches forward from 0. -1 when there is none.
    virtual int FindSelectableItem(int index, bool forward) const;

    // {horizontal, vertical}; 0 for a missing or hidden bar.
    virtual SIZE GetScrollPos() const;
    virtual SIZE GetScrollRange() const;
    virtual void SetScrollPos(SIZE pos);
    virtual void ScrollLineUp();
    virtual void ScrollLineDown();
    virtual void ScrollPageUp();
    virtual void ScrollPageDown();
    virtual void ScrollToTop();
    virtual void ScrollToBottom();
    virtual void ScrollLineLeft();
    virtual void ScrollLineRight();
    virtual void ScrollPageLeft();
    virtual void ScrollPageRight();
    virtual void ScrollToLeft();
    virtual void ScrollToRight();
    // The smallest scroll of this container's own bars that shows rc (a
    // descendant's place) whole in its view; where rc is taller or wider
    // than the view, its top or left edge goes to the view's. Gives the part
    // of rc that shows in the view afterwards (rc itself where none does),
    // which is what a container further up has to show.
    RECT ScrollToShow(const RECT& rc);
    // Creates or deletes the owned bars.
    virtual void EnableScrollBar(bool vertical = true, bool horizontal = false);
    virtual CScrollBarUI* GetVerticalScrollBar() const;
    virtual CScrollBarUI* GetHorizontalScrollBar() const;
    // Places a visible float child by its fixed position (and its relative
    // move and zoom) inside this container's rectangle.
    virtual void PlaceFloatChild(int index);
    // rc: where the children were laid out; cxRequired and cyRequired: the
    // width and height they need. Each bar shows, takes its range from what
    // does not fit and hides when everything fits.
    virtual void UpdateScrollBars(RECT rc, int cxRequired, int cyRequired);

    // The one way to walk the children while calling out to them (SetPos
    // runs OnSize, SetVisible and SetInternalVisible move the focus, SetManager
    // runs Init, FindControl runs its callback): any of those may run a
    // handler that changes the list or deletes this container. The walk is
    // UIWalkControls' (UIControlWalk.h) over a snapshot of the children:
    // visit(child, index) is called once for each child that is still here
    // when its turn comes, in order (from the last when backwards), with its
    // index at that moment; children put in meanwhile are not visited. The
    // walk ends when visit answers false or this container is deleted. False
    // only in the last case: nothing of the container may be touched then.
    template <class Visit>
    bool WalkChildren(Visit visit, bool backwards = false);

    // Where a child of this container shows, as Paint clips it: the inner
    // rectangle (a float child: the item rectangle). False when the control
    // is no child here (it was taken out).
    bool GetChildClip(const CControlUI* child, RECT& clip) const;

    // Lookups in this container's subtree by name (ignoring case).
    CControlUI* FindDescendant(const char* name);
    bool SetDescendantText(const char* name, const char* text);
    CUIString GetDescendantText(const char* name);
    bool SetDescendantFixedHeight(const char* name, int cy);
    int GetDescendantFixedHeight(const char* name);
    bool SetDescendantFixedWidth(const char* name, int cx);
    int GetDescendantFixedWidth(const char* name);
    bool SetDescendantUserData(const char* name, const char* text);
    CUIString GetDescendantUserData(const char* name);

protected:
    // The container's own child at index (null outside the list). Layout,
    // hit testing, painting and every other walk of a container over its
    // children go through this, never through the virtual GetItemAt: a
    // subclass may answer GetItemAt with children of another container (the
    // list answers with its body's rows) for its callers, and its own
    // layout must still see the children it really holds.
    CControlUI* ChildAt(int index) const;
    // The bar exists and is visible.
    static bool IsBarShown(const CScrollBarUI* bar);
    // Item rectangle less the inset.
    RECT GetInsetRect() const;
    // Item rectangle less the inset and the visible scroll bars.
    RECT GetInnerRect() const;
    // The children as the layout arithmetic sees them.
    std::vector<TUILayoutItem> DescribeChildren() const;
    // Takes the listed children out in one pass over the list and disposes
    // of them as Remove does, in the order listed; controls that are not
    // children are passed by. The index of the first child taken out, -1
    // when none was. A removal of thousands of rows costs one pass, not one
    // per row.
    int RemoveChildren(const std::vector<CControlUI*>& doomed);
    // Float children by their fixed position, the others by rects. False
    // when a handler of theirs deleted this container.
    bool PlaceChildren(const std::vector<RECT>& rects);
    // Asks the children for their size (MeasureSize).
    class CChildMeasure : public IUILayoutMeasure {
    public:
        explicit CChildMeasure(const CContainerUI* owner) : m_owner(owner) {}
        SIZE Measure(int index, SIZE available) override;

    private:
        const CContainerUI* m_owner;
    };
    // One bar of UpdateScrollBars; overflow is what does not fit, place
    // where the bar goes. True when it laid the container out again.
    bool UpdateScrollBar(CScrollBarUI* bar, int overflow, const RECT& place);
    // SetPos with the item rectangle, placing as the pass that asks did.
    void LayOutAgain();
    int ScrollLineStep();
    // Item size less the inset and the other direction's visible bar.
    int ScrollPageHeight() const;
    int ScrollPageWidth() const;
    // Reads and sets the position through the virtual operations.
    void ScrollBy(int dx, int dy);

    CUIPtrArray m_items;  // CControlUI*
    RECT m_inset;
    int m_childPadding;
    bool m_autoDestroy;
    bool m_delayedDestroy;
    bool m_mouseChildEnabled;
    // Set while UpdateScrollBars re-runs the layout after showing the
    // vertical bar, so the nested pass does not hide it again.
    bool m_scrollUpdating;
    CScrollBarUI* m_verticalScrollBar;
    CScrollBarUI* m_horizontalScrollBar;

private:
    // Every child's internal visibility follows this container's.
    void PassVisibilityOn();
    // Deletes or hands to the delayed clean-up, as the flags say.
    void DisposeChild(CControlUI* control);
    // Children taken out and kept (autoDestroy off) leave the manager's
    // focus, hover and capture, and close their native windows. False when
    // a handler deleted this container meanwhile.
    bool TakeOutKept(const CUIPtrArray& children);
};

template <class Visit>
bool CContainerUI::WalkChildren(Visit visit, bool backwards) {
    CUILifeWatch self(m_life);
    return UIWalkControls<CControlUI>(
        m_items, [&self] { return self.Dead(); }, visit, backwards);
}

}  // namespace ProbeUI
