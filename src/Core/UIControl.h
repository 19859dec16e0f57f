// CControlUI: the base of every control.
//
// A control is a rectangle in the host window's client area (GetPos) with a
// name, text, tooltip, colours, a background image, a border, size wishes for
// the layouts, and visibility and enabled flags. Its manager hands it
// TUIEvent records through ReceiveEvent (the OnEvent delegates first, then
// HandleEvent); what it does not handle goes on to its parent's HandleEvent.
// It reports user actions as notifications through the manager, paints
// itself in five steps (background colour, background image, state image,
// text, border) and takes its skin attributes by name through SetAttribute.
//
// Layout: a control never places itself. SetPos stores the rectangle and
// repaints the old and new area; RequestLayout marks the control and asks the
// manager for a layout pass at the next paint.
#pragma once

#include "UICommon.h"

#include "UIDelegate.h"
#include "UILifeWatch.h"
#include "UIManager.h"
#include "UIRect.h"
#include "UIString.h"

#include <initializer_list>

namespace ProbeUI {

class CGifHandler;

// Button state bits, one UINT per clickable part of a control.
enum UIButtonState : UINT {
    UIStateFocused = 0x01,
    UIStateSelected = 0x02,
    UIStateDisabled = 0x04,
    UIStateHot = 0x08,
    UIStatePushed = 0x10,
    UIStateCaptured = 0x40,
};

// A state image of a control: the one to draw while `bit` is in its button
// state.
struct TUIStateImage {
    UINT bit;
    CUIString* image;
};

// Bits of CControlUI::GetControlFlags.
enum UIControlFlags : UINT {
    UIFlagTabStop = 0x01,    // takes the focus by Tab
    UIFlagSetCursor = 0x02,  // wants EventSetCursor
};

// The control timer of an animated background image.
enum { UIGifTimerId = 8765 };

// A FindControl callback: a non-null result stops the walk and is its result.
typedef CControlUI* (*FINDCONTROLPROC)(CControlUI* control, void* data);

// Percentages by which a float control moves and stretches with its parent
// (applied by the containers).
struct TUIRelativePos {
    bool on;
    SIZE parentSize;  // the parent size the percentages refer to
    SIZE move;
    SIZE zoom;
};

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Tells code that calls out (an event, a delegate, a notification may
    // delete the control) whether the control survived: see UILifeWatch.h.
    CUILifeToken& GetLifeToken() { return m_life; }

    virtual CUIString GetName() const;
    // The manager's name table follows only through a new BindControls.
    virtual void SetName(const char* name);
    virtual const char* GetClassName() const;
    virtual void* GetInterface(const char* name);
    virtual UINT GetControlFlags() const;
    virtual bool Activate();
    virtual CManagerUI* GetManager() const;
    virtual void SetManager(CManagerUI* manager, CControlUI* parent, bool init = true);
    virtual CControlUI* GetParent() const;

    virtual CUIString GetText() const;
    virtual void SetText(const char* text);

    virtual const RECT& GetPos() const;
    virtual void SetPos(RECT rc);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetX() const;
    virtual int GetY() const;
    virtual RECT GetPadding() const;
    virtual void SetPadding(RECT rc);
    virtual SIZE GetFixedXY() const;
    virtual void SetFixedXY(SIZE xy);
    virtual int GetFixedWidth() const;
    virtual void SetFixedWidth(int cx);
    virtual int GetFixedHeight() const;
    virtual void SetFixedHeight(int cy);
    virtual int GetMinWidth() const;
    virtual void SetMinWidth(int cx);
    virtual int GetMaxWidth() const;
    virtual void SetMaxWidth(int cx);
    virtual int GetMinHeight() const;
    virtual void SetMinHeight(int cy);
    virtual int GetMaxHeight() const;
    virtual void SetMaxHeight(int cy);
    virtual void SetRelativePos(SIZE move, SIZE zoom);
    virtual void SetRelativeParentSize(SIZE size);
    virtual TUIRelativePos GetRelativePos() const;
    virtual bool IsRelativePos() const;

    virtual CUIString GetToolTip() const;
    // Every "<n>" becomes a carriage return and line feed.
    virtual void SetToolTip(const char* text);
    virtual void SetToolTipWidth(int width);
    virtual int GetToolTipWidth() const;
    virtual char GetShortcut() const;
    virtual void SetShortcut(char ch);
    virtual bool IsMenuEnabled() const;
    virtual void SetMenuEnabled(bool enabled);
    virtual const CUIString& GetUserData() const;
    virtual void SetUserData(const char* text);
    virtual UINT_PTR GetTag() const;
    virtual void SetTag(UINT_PTR tag);

    // Own flag and the one the containers set.
    virtual bool IsVisible() const;
    // The own flag alone: whether the control shows once its containers do.
    bool IsSelfVisible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    virtual void SetInternalVisible(bool visible);
    virtual bool IsEnabled() const;
    // Enabled, and so is every container above it: only such a control
    // takes input (the focus, keys, presses) and acts.
    bool IsEnabledInTree() const;
    // Final: the rules of disabling are one for every kind
    // (UIControlEnabling.cpp): the focus inside is handed on, a press or
    // drag inside ends, and handlers run meanwhile may delete the control;
    // a kind's own part goes in ResetWhenDisabled, which runs only when the
    // control outlived that.
    virtual void SetEnabled(bool enabled) final;
    virtual bool IsMouseEnabled() const;
    virtual void SetMouseEnabled(bool enabled);
    virtual bool IsKeyboardEnabled() const;
    virtual void SetKeyboardEnabled(bool enabled);
    virtual bool IsFocused() const;
    virtual void SetFocus();
    virtual bool IsFloat() const;
    virtual void SetFloat(bool on);

    // flags: UIFindFlags.
    virtual CControlUI* FindControl(FINDCONTROLPROC proc, void* data, UINT flags);

    // InitSelf, then the OnInit delegates.
    virtual void Init();
    virtual void InitSelf();
    // The OnEvent delegates; when none of them answers false, HandleEvent.
    virtual void ReceiveEvent(TUIEvent& event);
    virtual void HandleEvent(TUIEvent& event);
    virtual void SetAttribute(const char* name, const char* value);
    virtual SIZE MeasureSize(SIZE available);

    virtual void Paint(HDC hdc, const RECT& rcPaint);
    virtual void PaintBackgroundColor(HDC hdc);
    virtual void PaintBackgroundImage(HDC hdc);
    virtual void PaintStateImage(HDC hdc);
    virtual void PaintText(HDC hdc);
    virtual void PaintBorder(HDC hdc);
    // Called by the manager after the whole tree for its post-paint controls.
    virtual void PaintOverlay(HDC hdc, const RECT& rcPaint);

    // ---- colours and border (setters repaint on a change)

    DWORD GetBkColor() const;
    void SetBkColor(DWORD color);
    DWORD GetBkColor2() const;
    void SetBkColor2(DWORD color);
    DWORD GetBkColor3() const;
    void SetBkColor3(DWORD color);
    DWORD GetBorderColor() const;
    void SetBorderColor(DWORD color);
    DWORD GetFocusBorderColor() const;
    void SetFocusBorderColor(DWORD color);
    bool IsColorHSL() const;
    void SetColorHSL(bool on);
    int GetBorderSize() const;
    void SetBorderSize(int size);
    void SetBorderSides(RECT sides);
    int GetLeftBorderSize() const;
    void SetLeftBorderSize(int size);
    int GetTopBorderSize() const;
    void SetTopBorderSize(int size);
    int GetRightBorderSize() const;
    void SetRightBorderSize(int size);
    int GetBottomBorderSize() const;
    void SetBottomBorderSize(int size);
    int GetBorderStyle() const;
    void SetBorderStyle(int style);
    SIZE GetBorderRound() const;
    void SetBorderRound(SIZE round);

    CUIString GetBkImage() const;
    // A value naming a ".gif" file starts an animated background.
    void SetBkImage(const char* image);
    // An image attribute string, with an optional modifier string, over the
    // control's rectangle, clipped to the area being painted.
    bool DrawImage(HDC hdc, const char* image, const char* modify = nullptr);
    // DrawImage for an image the control keeps: one that fails to draw is
    // emptied, so it is not tried again. False when nothing was drawn.
    bool DrawImageOnce(HDC hdc, CUIString& image, const char* modify = nullptr);
    // Sets the focused and disabled bits of a button state from the control
    // as it is now; the other bits stay.
    void UpdateFocusAndDisabled(UINT& state) const;
    // The image of the first entry, in the control's order of precedence,
    // whose bit is set in state; null when none is.
    static CUIString* ChooseStateImage(UINT state, std::initializer_list<TUIStateImage> order);
    // Draws the chosen state image (DrawImageOnce); where none is chosen, or
    // it is missing or fails, the normal image stands in.
    void DrawStateImage(HDC hdc, CUIString* chosen, CUIString& normal);

    void Invalidate();
    bool IsLayoutRequested() const;
    void RequestLayout();
    void RequestParentLayout();
    // For a control whose place among its siblings changed but not what is
    // inside it (it came or went, or its wanted size changed): the parent's
    // next layout places its children, but passes by those that keep their
    // places (IsPlacedAt); RequestLayout lays out all that is inside anew.
    void RequestParentPlacement();
    // SetPos(rc) would change nothing: the control stands at rc (as SetPos
    // would clamp it), it has kept its window and parent, and nothing in
    // it, at any depth, changed since it was placed there, whether it or
    // an ancestor was hidden meanwhile. A layout passes such a child by:
    // unfolding ten thousand rows back into the places they had is then no
    // work for each row. The rule that makes this sound is written at
    // CContainerUI::PlaceChildren.
    bool IsPlacedAt(RECT rc) const;
    // This control, or one inside it, may wait for a layout (the mark of
    // the rule at CContainerUI::PlaceChildren). The layout pass looks only
    // into marked controls: into the few places that asked, not into every
    // row of a list.
    bool IsLayoutPendingBelow() const { return m_layoutBelow; }

    // Through the process-wide hue, saturation and lightness when colorHSL is on.
    DWORD AdjustColor(DWORD color) const;
    void SetVirtualWnd(const char* name);
    // Own name, else the parent's.
    CUIString GetVirtualWnd() const;
    // name="value" pairs separated by single blanks; stops quietly at the
    // first malformed pair. Returns this control.
    CControlUI* ApplyAttributeList(const char* list);

    // Event sources: OnInit, OnDestroy and OnSize get the control, OnEvent a
    // TUIEvent*, OnNotify a TUINotify*.
    CDelegateList OnInit;
    CDelegateList OnDestroy;
    CDelegateList OnSize;
    CDelegateList OnEvent;
    CDelegateList OnNotify;

protected:
    // A kind's own part of being disabled (pressed and hot states dropped,
    // timers stopped, pop-ups closed), run by SetEnabled(false) once the
    // focus it held has gone and only when the control is still alive; also
    // run on the control pressed inside a container that is disabled.
    virtual void ResetWhenDisabled() {}

    // The one rule for a control that does not take the mouse: a mouse
    // event (IsMouseEvent) that reaches it goes on to receiver, its parent
    // or owner, or, without one, to the handling of Base (the class whose
    // handling the caller builds on; CControlUI's unless named). True when
    // the event went on that way: the caller has nothing more to do with it.
    template <class Base = CControlUI, class Receiver>
    bool PassOnUnwantedMouseEvent(TUIEvent& event, Receiver* receiver) {
        if (!IsMouseEvent(event) || IsMouseEnabled())
            return false;
        if (receiver != nullptr)
            receiver->HandleEvent(event);
        else
            static_cast<Base*>(this)->Base::HandleEvent(event);
        return true;
    }

    CUIString m_virtualWnd;
    CUIString m_name;
    bool m_menuEnabled;
    bool m_keyboardEnabled;
    TUIRelativePos m_relativePos;
    CUIString m_text;
    CUIString m_toolTip;
    char m_shortcut;
    CUIString m_userData;
    UINT_PTR m_tag;
    DWORD m_bkColor;
    DWORD m_bkColor2;
    DWORD m_bkColor3;
    CUIString m_bkImage;
    // Set and painted by subclasses.
    CUIString m_foreImage;
    DWORD m_borderColor;
    DWORD m_focusBorderColor;
    bool m_colorHSL;
    int m_borderSize;
    int m_borderStyle;
    int m_toolTipWidth;
    SIZE m_borderRound;
    // The area of the control being painted (set by Paint).
    RECT m_paintRect;
    RECT m_borderSides;
    CGifHandler* m_gif;
    UINT m_gifDelay;

    // What every walk over a tree of controls reads (visibility, layout,
    // hit tests, the life watches) stands together, last, where a
    // container's list of children follows: a walk over ten thousand rows
    // then reads a line or two of each control, not a line here and another
    // hundreds of bytes further on.
    CUILifeToken m_life;  // watched across callouts (CUILifeWatch, CUIWatchedPtr)
    CManagerUI* m_manager;
    CControlUI* m_parent;
    RECT m_itemRect;
    RECT m_padding;
    SIZE m_fixedXY;
    int m_fixedWidth;
    int m_fixedHeight;
    int m_minWidth;
    int m_minHeight;
    int m_maxWidth;
    int m_maxHeight;
    bool m_visible;
    bool m_internalVisible;
    bool m_enabled;
    bool m_mouseEnabled;
    bool m_focused;
    bool m_float;
    bool m_inOnSize;
    // Asked for the layout pass while it showed, until the next SetPos.
    bool m_layoutRequested;
    // What RequestLayout asked for, hidden or not, until the next SetPos
    // while it shows.
    bool m_placementStale;
    bool m_layoutBelow;  // IsLayoutPendingBelow
    // Set by SetPos: place every child anew, or pass by those that keep
    // their places (only a layout asked for by RequestParentPlacement).
    bool m_placingAll;
    // The layout request invalidated the control's place, and it has not
    // moved since: a second request needs no second repaint.
    bool m_repaintOwed;
    // Laid out only inside its parent's layout, which reads what it placed
    // (a list's header: the list copies its columns and sizes its rows by
    // it): a layout this control asks for is its parent's.
    bool m_layoutWithParent;

private:
    // RequestLayout without asking that everything inside be laid out anew.
    void AskForLayout();
    // The parent's layout (this control's own without a parent), everything
    // inside it anew or only the places of its children.
    void AskParentForLayout(bool everythingAnew);
    // Marks control and its ancestors up to the first one already marked.
    static void MarkLayoutPendingFrom(CControlUI* control);
    // A hidden control that shows again with a pending mark hands it up.
    void HandMarkUpWhenShown(bool wasVisible);

protected:
private:
    void LoadBkGif(const char* image);
    void StopBkGif();
};

}  // namespace ProbeUI
