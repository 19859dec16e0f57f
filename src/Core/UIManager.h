// CManagerUI: the manager of one window's control tree, and the records and
// interfaces that carry input and notifications through the framework.
//
// A window that shows controls owns one manager. The manager is attached to
// the host window (Init), owns the root of the tree (SetRootControl), turns
// window messages into TUIEvent records for single controls, keeps the focus,
// the mouse capture and the control timers, delivers TUINotify records to the
// INotifyUI listeners, and paints the tree into an off-screen bitmap. It also
// holds what the window's controls share: colours, fonts, images loaded by
// name, default attribute lists per control class, the table of named
// controls and the option groups.
//
// Controls are touched only on the host window's thread. Controls removed
// from a live tree are deleted at a safe moment: AddDelayedCleanup posts
// UIMsgDelayedCleanup to the host window and the control is deleted when that
// message arrives, never while one of its own handlers runs. A control that
// is deleted anyway is forgotten by every manager (ForgetControl), and every
// place that calls out to controls or listeners re-checks what it holds
// afterwards.
#pragma once

#include "UICommon.h"

#include <commctrl.h>

#include "UIKeyPresses.h"
#include "UILifeWatch.h"
#include "UIPtrArray.h"
#include "UIRect.h"
#include "UIString.h"
#include "UIStringMap.h"
#include "UIZip.h"

#include <unordered_set>
#include <vector>

namespace ProbeUI {

class CControlUI;
class CManagerUI;

// ------------------------------------------------------------ shared values

// Flags of every FindControl walk.
enum UIFindFlags : UINT {
    FindVisible = 0x00000001,   // skip invisible controls
    FindEnabled = 0x00000002,   // skip disabled controls
    FindHitTest = 0x00000004,   // the data points to a POINT; skip controls not under it
    FindTopFirst = 0x00000008,  // children from the last to the first
    // Only where a layout may be pending (CControlUI::IsLayoutPendingBelow);
    // the manager's layout pass looks so, and forgets the marks of the
    // places where it found nothing.
    FindLayoutPending = 0x40000000,
    FindMeFirst = 0x80000000,  // a container offers itself before its children
};

// Messages the framework reserves on every window it manages.
enum UIReservedMessage : UINT {
    // Deletes the controls handed to CManagerUI::AddDelayedCleanup.
    UIMsgDelayedCleanup = WM_APP + 1,
    // A disabled window that was made active hands the activation on to the
    // window in front of it (WindowImplBase).
    UIMsgPassActivation = WM_APP + 2,
    // Added to WM_COMMAND, WM_NOTIFY, WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC
    // when the manager reflects them to the native child window that sent
    // them (0x2111, 0x204E, 0x2133, 0x2138).
    UIMsgReflect = 0x2000,
};

// Kinds of TUIEvent. 8 and 19 are never sent: 8 < kind < 19 is a mouse event
// (IsMouseEvent).
enum UIEventKind {
    EventKeyDown = 3,
    EventKeyUp = 4,
    EventChar = 5,
    EventSysKey = 6,
    EventMouseBegin = 8,
    EventMouseMove = 9,
    EventMouseLeave = 10,
    EventMouseEnter = 11,
    EventMouseHover = 12,
    EventButtonDown = 13,
    EventButtonUp = 14,
    EventRButtonDown = 15,
    EventDblClick = 16,
    EventContextMenu = 17,
    EventScrollWheel = 18,
    EventMouseEnd = 19,
    EventKillFocus = 20,
    EventSetFocus = 21,
    EventWindowSize = 22,
    EventSetCursor = 23,
    EventTimer = 24,
};

// Bits of TUIEvent::keyState (MK_LBUTTON, MK_RBUTTON, MK_SHIFT, MK_CONTROL
// and an Alt bit of our own).
enum UIKeyState : WORD {
    UIKeyLButton = 0x01,
    UIKeyRButton = 0x02,
    UIKeyShift = 0x04,
    UIKeyControl = 0x08,
    UIKeyAlt = 0x20,
};

// TUIEvent::wParam of EventSetFocus: how the focus came. A control that
// keeps a text (the edit) selects it whole when the user tabs to it, and
// leaves the caret alone when code or a click gave the focus.
enum UIFocusCause : WPARAM {
    UIFocusByCode = 0,
    UIFocusByTab = 1,
    // Handed on from a control that hid or was disabled (HandFocusOn).
    UIFocusHandedOn = 2,
};

// ------------------------------------------------------------------ records

// One input or timer event for a control; built on the stack, passed by
// reference, never kept.
struct TUIEvent {
    int kind;            // a UIEventKind
    CControlUI* sender;  // the control the event is about
    DWORD timestamp;     // GetTickCount() when the event was built
    POINT mousePos;      // client coordinates
    char key;            // character or virtual-key code of keyboard events
    WORD keyState;       // UIKeyState bits
    WPARAM wParam;
    LPARAM lParam;
};

inline bool IsMouseEvent(const TUIEvent& event) {
    return event.kind > EventMouseBegin && event.kind < EventMouseEnd;
}

// One notification, e.g. "click".
struct TUINotify {
    CUIString type;
    // Filled only while the manager uses virtual windows.
    CUIString virtualWnd;
    CControlUI* sender;  // may be none
    DWORD timestamp;     // set by SendNotify
    POINT mousePos;      // set by SendNotify: the manager's last mouse position
    WPARAM wParam;
    LPARAM lParam;
};

// One control timer; owned by the manager's timer list.
struct TUITimer {
    CControlUI* control;
    UINT localId;     // the control's own id
    HWND hWnd;        // the host window when the timer was set
    UINT winTimerId;  // the Win32 timer id
    bool killed;      // KillTimer of this id ran; SetTimer revives the record
};

// A font kept by a manager.
struct TUIFont {
    HFONT handle;
    CUIString faceName;
    int size;  // pixels; the LOGFONT height is its negative
    bool bold;
    bool underline;
    bool italic;
    bool antialias;
    // Measured on first use (while tmHeight is 0) in the manager's host DC.
    TEXTMETRICA metrics;
};

// A loaded image kept by a manager: a top-down 32-bit DIB section with
// premultiplied alpha.
struct TUIImage {
    HBITMAP bitmap;
    int width;
    int height;
    bool hasAlpha;  // some pixel is transparent
    // The resource type it was loaded from; empty for the skin archive or a file.
    CUIString resourceType;
    DWORD maskColor;  // colour made transparent at load, 0 for none
    // Display time in milliseconds of one frame of an animated GIF; 0 otherwise.
    DWORD delay;
};

// ------------------------------------------------------------- interfaces

// Receives the notifications of a manager's controls.
class INotifyUI {
public:
    virtual void Notify(TUINotify& msg) = 0;

protected:
    ~INotifyUI() {}
};

// Sees window messages first. Setting handled ends the handling with the
// filter's result.
class IMessageFilterUI {
public:
    virtual LRESULT FilterMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

protected:
    ~IMessageFilterUI() {}
};

// Translates accelerators of queued messages; 0 means the message was consumed.
class ITranslateAccelerator {
public:
    virtual LRESULT TranslateAccelerator(MSG* msg) = 0;

protected:
    ~ITranslateAccelerator() {}
};

// A control that can claim the Tab key while it has the focus (the rich
// edit, by its want-tab setting) answers GetInterface("WantTab") with this
// part; the manager then leaves Tab to it instead of moving the focus.
class IWantTabUI {
public:
    virtual bool IsWantTab() = 0;

protected:
    ~IWantTabUI() {}
};

// A native window (or a caret) that a control lays over its place while it
// is open: the edit's text field, the date picker, a combo's drop-down, a
// hosted control's window, the rich edit's caret. Its control registers it
// with the manager (AddNativeView) for as long as it is open, and the
// manager holds it to the rule written at CManagerUI::GetShownPart.
class INativeViewUI {
public:
    // shown: the part of the control that shows now, in the host window's
    // client coordinates (GetShownPart); empty when none does. The view
    // follows its control there, cut to what shows, and goes when nothing
    // of it shows (a window that holds what the user typed ends with the
    // text committed; a hosted window hides).
    virtual void FitNativeView(const RECT& shown) = 0;
    // Its control was taken out of the window: close what it opened.
    virtual void CloseNativeView() = 0;

protected:
    ~INativeViewUI() {}
};

// A control whose keys go to a native window of its own (the edit's text
// field, the date picker) answers GetInterface("KeyWindow") with this part.
// While such a control holds the manager's focus and may show, the manager
// asks it to take the keys (CManagerUI::GiveKeysToFocus): its native window
// is opened when it has none, and given the keyboard focus.
class IKeyWindowUI {
public:
    virtual void TakeKeys() = 0;

protected:
    ~IKeyWindowUI() {}
};

// The manager a view is listed with, while it is: whoever opens a view keeps
// one, so the view leaves the manager it joined even after its control has
// moved to another. A manager that ends first lets go of every listing it
// holds, so the view never reaches back into it.
class CNativeViewListing {
public:
    explicit CNativeViewListing(INativeViewUI* view) : m_view(view) {}
    CNativeViewListing(const CNativeViewListing&) = delete;
    CNativeViewListing& operator=(const CNativeViewListing&) = delete;
    // Listed with manager (none: with no manager) for control, and with no
    // other manager any more.
    void Join(CManagerUI* manager, CControlUI* control);
    void Leave();
    bool IsListed() const { return m_manager != nullptr; }

private:
    friend class CManagerUI;
    INativeViewUI* const m_view;
    CManagerUI* m_manager = nullptr;
};

// Lays a native child window of the host at rc (client coordinates), cut by
// a window region to shown. False, with the window left where it was, when
// nothing of rc shows, unless keepUnseen: the window then stands at rc cut
// to nothing (an empty region), open and holding what it holds.
bool UIPlaceNativeWindow(HWND hwnd, const RECT& rc, const RECT& shown, bool keepUnseen = false);

// Factory exported as "CreateControl" by a plug-in module: a new control for
// a skin tag, or null.
typedef CControlUI* (*UICreateControlProc)(const char* className);

// ------------------------------------------------------------- CManagerUI

class CManagerUI {
public:
    CManagerUI();
    ~CManagerUI();
    CManagerUI(const CManagerUI&) = delete;
    CManagerUI& operator=(const CManagerUI&) = delete;

    // ---- attachment and window settings

    void Init(HWND hWnd);
    // The old root (if any, and not root itself) goes to the delayed
    // clean-up; names are bound and the first paint lays out and sends
    // "windowinit". A control waiting for the clean-up is refused (false,
    // nothing changed), as every container refuses it.
    bool SetRootControl(CControlUI* root);
    CControlUI* GetRoot() const;
    // Detaches the control (no parent) and deletes it when
    // UIMsgDelayedCleanup arrives.
    void AddDelayedCleanup(CControlUI* control);
    // From AddDelayedCleanup until the clean-up deletes it, the control is
    // the clean-up's: every container and the tree refuse to take it back,
    // or a container would list what the clean-up frees. The manager asked
    // is the control's own, to which AddDelayedCleanup bound it.
    static bool IsAwaitingCleanup(CControlUI* control);
    // InvalidateRect of the host window without erasing.
    void Invalidate(const RECT& rc);
    void SetUpdateNeeded();

    HWND GetHostWindow() const;
    HDC GetHostDC() const;
    HWND GetTooltipWindow() const;
    POINT GetLastMousePos() const;
    SIZE GetClientSize() const;
    SIZE GetInitialSize() const;
    // Also resizes the host window when it exists and no root is attached yet.
    void SetInitialSize(int cx, int cy);
    const RECT& GetSizeBox() const;
    void SetSizeBox(const RECT& rc);
    const RECT& GetCaptionRect() const;
    void SetCaptionRect(const RECT& rc);
    SIZE GetRoundCorner() const;
    void SetRoundCorner(int cx, int cy);
    SIZE GetMinInfo() const;
    void SetMinInfo(int cx, int cy);
    SIZE GetMaxInfo() const;
    void SetMaxInfo(int cx, int cy);
    // Paint over a copy of what the window showed before the first paint.
    void SetBkTrans(bool on);
    bool IsShowDirty() const;
    // Frame every painted update rectangle in red.
    void SetShowDirty(bool on);
    int GetAlpha() const;
    // Opacity 0..255 of a layered host window.
    void SetAlpha(int alpha);

    // ---- messages

    // True: handled, lRes is the result. False: the caller goes on.
    bool HandleWindowMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    // True consumes a queued message before translation and dispatch.
    bool PreTranslate(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool TranslateAccelerator(MSG* msg);
    bool AddTranslateAccelerator(ITranslateAccelerator* translator);
    bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);
    // Offers a queued message to the manager of its window, or of the
    // nearest parent up to its top-level window that has one (never the
    // manager of a pop-up's owner).
    static bool PreDispatchMessage(const MSG* msg);
    static void MessageLoop();
    // UIKeyState bits from GetKeyState.
    static WORD GetModifierState();

    // ---- focus and capture

    CControlUI* GetFocus() const;
    void SetFocus(CControlUI* control);
    // Focuses the control at the next paint, through a tab-order move (or
    // before the next key, whichever comes first).
    void SetFocusDeferred(CControlUI* control);
    // Tab order; wraps around. Always true. A forward move while a layout
    // is pending waits for it: until the next paint, or the next key. One
    // by UIFocusByTab is the Tab key's own (for a window of a control that
    // takes the key first, the combo's list): done now, after the layout,
    // the control reached scrolled into view.
    bool MoveFocus(bool forward, UIFocusCause cause = UIFocusByCode);
    // The focus control, or a control inside it, hid or was disabled: the
    // focus leaves it now and is handed on once the change is over (the
    // rule at HandFocusOn), unless code places it first.
    void LoseFocus(CControlUI* control);
    // The same for a control taken out of container (to be deleted, or
    // kept): the place it leaves lies after before, the child now before
    // it there, or at the container's start when before is none.
    void LoseFocusOut(CControlUI* control, CControlUI* container, CControlUI* before);
    // The control may hold this manager's focus: it is visible and enabled,
    // in its tree, inside this manager's tree (not taken out).
    bool CanTakeFocus(const CControlUI* control) const;
    // The rule at the definition: whether a control given the focus may take
    // the system's keyboard focus now.
    bool MayTakeKeys() const;
    // Where a lost focus goes: the rule is written above the definition.
    // preferred, when it takes the focus, is the window's own choice.
    void HandFocusOn(CControlUI* from, CControlUI* preferred = nullptr);
    // The focus control holds it by that rule: neither the user nor code
    // chose it, so a page that comes may take it as from nowhere.
    bool IsFocusHandedOn() const;
    // A press or drag that began on outer or inside it ends without its
    // action: the capture ends and the release goes nowhere. Answers the
    // control that was pressed, or none.
    CControlUI* EndPressWithin(CControlUI* outer);
    // The key being handled is an auto-repeat (one press, one action: the
    // rule at DropsKey). A key announces once: Activate refuses then, and
    // so does every other announcement a key makes ("return").
    bool IsKeyRepeat() const;
    // One press, one action (UIManagerMessages.cpp): true for a key message
    // that acts on nothing in this window, its controls' native windows and
    // pop-ups included. last: the message has reached the handler of its
    // own window (a release then forgets its press); the queue's offer
    // (PreDispatchMessage) is not last. The host window and the native
    // windows ask it as each message reaches them.
    bool DropsKey(UINT message, WPARAM wParam, LPARAM lParam, bool last);
    // Raises IsKeyRepeat for as long as it lives when the message it is
    // handling is an auto-repeat: the one place a repeat is marked, for the
    // window's own messages and those of its native windows alike.
    class CKeyRepeatMark {
    public:
        CKeyRepeatMark(CManagerUI* manager, UINT message, LPARAM lParam);
        ~CKeyRepeatMark();
        CKeyRepeatMark(const CKeyRepeatMark&) = delete;
        CKeyRepeatMark& operator=(const CKeyRepeatMark&) = delete;

    private:
        CManagerUI* m_manager;
        CUILifeWatch m_alive;
        bool m_outer;
    };
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const;

    // ---- native views (UIManagerNativeViews.cpp)

    // The view covers the control's place until RemoveNativeView (or the
    // control is forgotten). Adding one already there changes nothing.
    void AddNativeView(INativeViewUI* view, CControlUI* control,
                       CNativeViewListing* listing = nullptr);
    void RemoveNativeView(INativeViewUI* view);
    // Fits the view to where its control shows now (its control moved).
    void FitNativeView(INativeViewUI* view);
    // Where the control shows in the host window: see UIManagerNativeViews.cpp.
    RECT GetShownPart(const CControlUI* control) const;
    // It and every ancestor are visible and its parents lead up to the root:
    // it shows wherever it is not cut out of view (scrolled or clipped away).
    bool MayShow(const CControlUI* control) const;
    // It holds the focus and may show: it takes the keys typed while its
    // window is active, and its native window stays open, cut to nothing
    // while nothing of it shows (the rule at GetShownPart).
    bool HoldsKeys(const CControlUI* control) const;
    // A key message reached a control that takes text (through its native
    // window, or the windowless rich edit's filter): when the key types
    // (TypesText), the control holds the focus and nothing of it shows,
    // each scrolling container above it scrolls it into view first, as Tab
    // does, so the user sees where the text goes. What it calls may delete
    // the control. This manager's own key path asks nothing: a key it
    // delivers as an event changes what a control holds only where that
    // control says so (ShowEdited).
    void ShowTyping(CControlUI* control, UINT message, WPARAM wParam);
    // The same for a key that the control itself found to change what it
    // holds: Return as a rich edit's line break, any key after which a date
    // picker's date reads otherwise, a key that moves a closed combo's
    // choice. The control comes into view.
    void ShowEdited(CControlUI* control);
    // The key message types into (or edits) a text in any control; the rule
    // is written above its definition.
    static bool TypesText(UINT message, WPARAM wParam);
    // The control is inside (or is) outer, by its parents.
    static bool IsInside(const CControlUI* control, const CControlUI* outer);
    // The control was taken out of its container and kept (not destroyed):
    // the views in it close, and the focus, the hover, the click and the
    // capture leave it and what is inside it.
    void TakeOut(CControlUI* control);

    // ---- timers (ids are the control's own)

    bool SetTimer(CControlUI* control, UINT id, UINT elapse);
    bool KillTimer(CControlUI* control, UINT id);
    void KillTimer(CControlUI* control);
    void RemoveAllTimers();

    // ---- listeners and filters (not owned; Add appends, Remove takes the
    // first equal entry). Safe to change while the list is being called.

    bool AddNotifyListener(INotifyUI* listener);
    bool RemoveNotifyListener(INotifyUI* listener);
    bool AddPreFilter(IMessageFilterUI* filter);
    bool RemovePreFilter(IMessageFilterUI* filter);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    // Controls painted a second time (PaintOverlay) over the tree.
    int GetPostPaintControlCount() const;
    bool AddPostPaintControl(CControlUI* control);
    bool RemovePostPaintControl(CControlUI* control);
    bool SetPostPaintControlIndex(CControlUI* control, int index);

    // ---- notifications

    void SendNotify(CControlUI* sender, const char* type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false);
    // Synchronous: the sender's OnNotify delegates, then every listener.
    // Asynchronous: queued and delivered at the start or the end of the
    // window's next message.
    void SendNotify(TUINotify& msg, bool async = false);
    void SetUsesVirtualWnd(bool uses);
    bool UsesVirtualWnd() const;

    // ---- process-wide settings

    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    static void SetResourceModule(HINSTANCE module);
    // The resource module, else the instance.
    static HINSTANCE GetResourceModule();
    // The module's folder with its trailing backslash; empty without an instance.
    static CUIString GetModuleFolder();
    static CUIString GetCurrentPath();
    static void SetCurrentPath(const char* path);
    static void SetResourcePath(const char* path);
    static CUIString GetResourcePath();
    static void SetSkinArchive(const char* file, bool keepOpen);
    static void SetSkinArchive(const void* data, unsigned length);
    static CUIString GetSkinArchive();
    static bool IsSkinArchiveKept();
    static UIZipHandle* GetSkinArchiveHandle();
    static void CloseSkinArchive();
    static bool LoadPlugin(const char* file);
    // UICreateControlProc entries.
    static const CUIPtrArray& GetPlugins();
    static void GetHSL(short* h, short* s, short* l);
    static void SetHSL(bool on, short h, short s, short l);
    static void ReloadAllImages();

    // ---- colours (the resource parent's when one is set)

    DWORD GetDisabledFontColor() const;
    void SetDisabledFontColor(DWORD color);
    DWORD GetDefaultFontColor() const;
    void SetDefaultFontColor(DWORD color);
    DWORD GetLinkFontColor() const;
    void SetLinkFontColor(DWORD color);
    DWORD GetLinkHoverFontColor() const;
    void SetLinkHoverFontColor(DWORD color);
    DWORD GetSelectedColor() const;
    void SetSelectedColor(DWORD color);

    // A manager whose fonts, images, colours and default attributes serve
    // when this one has none; a cycle is refused.
    bool SetResourceParent(CManagerUI* parent);
    CManagerUI* GetResourceParent() const;

    // ---- fonts (index = position in this manager's own list)

    void SetDefaultFont(const char* face, int size, bool bold, bool underline, bool italic,
                        bool antialias);
    TUIFont* GetDefaultFontRecord();
    HFONT AddFont(const char* face, int size, bool bold, bool underline, bool italic,
                  bool antialias);
    HFONT AddFontAt(int index, const char* face, int size, bool bold, bool underline, bool italic,
                    bool antialias);
    int GetFontCount() const;
    // An index out of range gives the default font.
    HFONT GetFont(int index);
    HFONT GetFont(const char* face, int size, bool bold, bool underline, bool italic);
    bool FindFont(const char* face, int size, bool bold, bool underline, bool italic);
    bool FindFont(HFONT font);
    int GetFontIndex(HFONT font);
    int GetFontIndex(const char* face, int size, bool bold, bool underline, bool italic);
    TUIFont* GetFontRecord(int index);
    TUIFont* GetFontRecord(HFONT font);
    bool RemoveFont(HFONT font);
    bool RemoveFontAt(int index);
    void RemoveAllFonts();

    // ---- images, by the names image attributes use

    TUIImage* GetImage(const char* name);
    TUIImage* GetOrLoadImage(const char* name, const char* type, DWORD mask);
    TUIImage* AddImage(const char* name, const char* type, DWORD mask);
    // Takes the bitmap; a name already present frees it and gives null.
    TUIImage* AddImage(const char* name, HBITMAP bitmap, int width, int height, bool alpha);
    bool RemoveImage(const char* name);
    void RemoveAllImages();
    void ReloadImages();

    // ---- default attribute lists per control class

    // The first list given for a class stays.
    void AddDefaultAttributeList(const char* className, const char* list);
    const char* GetDefaultAttributeList(const char* className) const;
    bool RemoveDefaultAttributeList(const char* className);
    const CUIStringMap& GetDefaultAttributeLists() const;
    void RemoveAllDefaultAttributeLists();

    // ---- the control table and searches

    // Sets manager and parent (default: the control's own) on the subtree,
    // runs Init and enters every named control into the name table.
    bool BindControls(CControlUI* control, CControlUI* parent = nullptr);
    // The control leaves every reference the manager holds to it.
    void ForgetControl(CControlUI* control);
    // A control that is deleted leaves every manager of the process, not
    // only the one it is bound to: it may have been bound to another before
    // (a combo's items live in the pop-up's manager while it is open), and
    // that one may still hold it as hovered, pressed, focused or running.
    static void ForgetControlEverywhere(CControlUI* control);
    // By name: exact, case-sensitive.
    CControlUI* FindControl(const char* name) const;
    // The topmost visible control under the point (client coordinates).
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindChildAt(CControlUI* parent, POINT pt) const;
    // Below parent (none: the root); the name compared ignoring case.
    CControlUI* FindChildByName(CControlUI* parent, const char* name) const;
    // "*" matches every class; index counts matches from 0.
    CControlUI* FindChildByClass(CControlUI* parent, const char* className, int index = 0);
    // Valid until the next class search.
    CUIPtrArray* FindChildrenByClass(CControlUI* parent, const char* className);
    CUIPtrArray* GetFoundControls();

    // ---- option groups (radio groups of option buttons)

    bool AddOptionGroup(const char* group, CControlUI* control);
    CUIPtrArray* GetOptionGroup(const char* group);
    void RemoveOptionGroup(const char* group, CControlUI* control);
    void RemoveAllOptionGroups();

private:
    // A list of listener pointers that the listeners themselves may change
    // while it is being called: removal during a call only nulls the slot,
    // and the nulls are tidied when the outermost call ends.
    class CListenerArray {
    public:
        bool Add(void* p);
        bool Remove(void* p);
        int GetSize() const { return m_items.GetSize(); }
        void* GetAt(int i) const { return m_items.GetAt(i); }
        void BeginCall() { ++m_depth; }
        void EndCall();

    private:
        CUIPtrArray m_items;
        int m_depth = 0;
        bool m_holes = false;
    };
    class CCallScope;

    // What a handler that called out learns afterwards: whether this
    // manager outlived the call. After ManagerGone nothing of it may be
    // touched. (The bool answers below say "handled"; a manager that went
    // away counts as handled there, so its caller touches nothing more.)
    enum Fate { ManagerLives, ManagerGone };

    // Window messages (UIManagerMessages.cpp).
    Fate Deliver(CControlUI* control, TUIEvent& event);
    bool HandleMessageCases(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    Fate OnTimer(WPARAM wParam);
    // handled: a control lay under the mouse and survived its hover event.
    Fate OnMouseHover(LPARAM lParam, bool& handled);
    Fate OnMouseMove(LPARAM lParam);
    Fate OnButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Button up or context menu: the capture ends, the click control gets
    // the event and is the click control no more.
    Fate EndClick(int kind, WPARAM wParam, LPARAM lParam);
    bool OfferQueuedMessage(const MSG* msg);

    // The delayed clean-up (UIManager.cpp).
    // True while a handler holds the control, or a control inside it (a
    // watch over its life token is on the stack, under any manager); that
    // handler's return then wakes the clean-up.
    static bool IsRunning(CControlUI* control);
    void DeleteDelayedControls(bool evenRunning);
    void PostCleanup();
    // The host window goes, or another takes its place: a clean-up message
    // it had went with it.
    void ForgetHostWindowCleanup();

public:
    // Posts a clean-up message when controls wait for one; for the wake-up
    // that a returning handler sends (UILifeWatch.h).
    void PostCleanupIfWaiting();

private:
    // Layout and painting (UIManagerPaint.cpp).
    void PrintClient(HDC hdc, LPARAM flags);
    Fate LayOut();
    void OnPaint();
    void ReleaseOffscreen();

    // Focus, filters and notifications (UIManagerFocus.cpp).
    // Kill-focus event and notification for the focus control (the taker
    // is the event's sender); the focus is none afterwards.
    Fate TakeFocusAway(CControlUI* taker);
    CControlUI* FindTabStop(CControlUI* from, bool forward) const;
    // SetFocus, telling the control how the focus came (UIFocusCause).
    void GiveFocus(CControlUI* control, UIFocusCause cause);
    // A tab-order move done now, after the layout it needs; by Tab, the
    // control it reaches is scrolled into view first.
    Fate MoveFocusNow(bool forward, UIFocusCause cause);
    // The focus move still waiting for a paint (MoveFocus, SetFocusDeferred)
    // is done before a key: keys act in the order typed.
    Fate SettleFocus();
    // The tab stop after the place in the tab order: after from and what
    // is inside it (from may be hidden or disabled), or, with inside set,
    // after from itself, its children first; wrapping; none when none.
    CControlUI* FindTabStopAfter(const CControlUI* from, bool inside = false) const;
    // LoseFocus and LoseFocusOut: place and inside as FindTabStopAfter's.
    void LoseFocusAt(CControlUI* control, CControlUI* place, bool inside);
    // The owed focus is settled (SettleFocus): back where it was lost, else on.
    void HandOwedFocusOn();
    // Each scrolling container above the control scrolls to show it.
    Fate ScrollIntoView(CControlUI* control);
    bool IsWinTimerIdTaken(UINT winTimerId) const;
    // True when a filter handled the message (lRes, when given, takes its
    // result) or the manager went away meanwhile.
    bool CallMessageFilters(CListenerArray& filters, UINT uMsg, WPARAM wParam, LPARAM lParam,
                            LRESULT* lRes);
    Fate DeliverNotify(TUINotify& msg);
    Fate DrainNotifyQueue();

    // Native views (UIManagerNativeViews.cpp): every view fitted to where
    // its control shows, after a layout and before a paint.
    Fate FitNativeViews();
    // The repair of the rule at GetShownPart: the focus control that may
    // show and has a native window of its own (IKeyWindowUI) has it open and
    // holding the keyboard focus, while the keys are this window's. Run
    // after a layout, a click, and the host window's focus coming back.
    Fate GiveKeysToFocus();
    // The manager ends: kept controls and listed views forget it.
    void LetGoOfKept();
    // Still listed: a view fitted or closed may close others.
    bool IsNativeView(const INativeViewUI* view) const;
    // The walk GetShownPart and MayShow share: false when the control or an
    // ancestor is hidden, a parent no longer lists it, or its parents do not
    // lead to the root; else cut is its rectangle cut by each parent's
    // child clip (empty when it is cut out of view).
    bool WalkToRoot(const CControlUI* control, RECT& cut) const;

    // Resources and walks (UIManagerResources.cpp).
    static HFONT CreateUIFont(const char* face, int size, bool bold, bool underline, bool italic,
                              bool antialias);
    TUIFont* NewFontRecord(const char* face, int size, bool bold, bool underline, bool italic,
                           bool antialias);
    void EnsureFontMetrics(TUIFont* font) const;
    // After a change of the default font or of the font list: every control
    // that may draw with this manager's fonts asks for its place again.
    void FontsChanged();
    // The font list emptied, telling no control (the manager is going).
    void FreeFonts();
    static TUIImage* LoadNamedImage(const char* name, const char* type, DWORD mask);
    static CControlUI* BindNameProc(CControlUI* control, void* data);
    CControlUI* FindShortcut(char ch) const;

    HWND m_hWndHost;
    int m_alpha;
    HDC m_hdcHost;
    HDC m_hdcOffscreen;
    HDC m_hdcBackground;
    HBITMAP m_hbmpOffscreen;
    HBITMAP m_hbmpBackground;
    HWND m_hwndTooltip;
    TOOLINFOA m_toolTip;
    CUIString m_toolTipText;  // the text m_toolTip points at
    bool m_showDirty;

    CControlUI* m_root;
    // THE FOCUS, AND HOW IT MOVES (UIManagerFocus.cpp).
    // One control at most holds it, and only while it and every container
    // above it is visible and enabled inside this tree: SetFocus refuses
    // others, and hiding, disabling, taking out or deleting takes it away.
    // The control is told when the focus comes (EventSetFocus, "setfocus")
    // and when it goes (EventKillFocus, "killfocus"), and nothing else moves
    // it: a layout, a scroll or a resize leaves it where it is (a control
    // scrolled or cut out of view keeps it). While this window is active the
    // control takes the keys: GiveKeysToFocus gives them to its native
    // window when they would otherwise be lost (on the host, or nowhere),
    // never from another window the user put them in. A key that types
    // into it while nothing of it shows scrolls it into view (ShowTyping).
    // A move asked for while a layout is pending waits (movePending) for
    // the next paint, or for the next key, whichever comes first
    // (SettleFocus): keys act in the order typed. SetFocusDeferred parks
    // the focus on the tab stop before its control (silent) so the waiting
    // move lands on the control: the parked control never hears of it, and
    // the focus leaving it is an arrival, announced. The manager's own
    // changes are counted while they run (ownChanges, CFocusMove): the
    // host's WM_SETFOCUS they cause is theirs, not the keys coming back.
    // A focus whose control hides, is disabled or is taken out is owed
    // (lostFrom: that control, and whether it held the focus handed on;
    // place and placeInside: where in the tree the hand-on starts, as
    // FindTabStopAfter reads them) until it is handed on or placed;
    // handedOn: the focus control got it so.
    struct TFocusState {
        CControlUI* control = nullptr;
        bool silent = false;
        bool movePending = false;
        int ownChanges = 0;
        bool owed = false;
        bool handedOn = false;
        CControlUI* lostFrom = nullptr;
        bool lostHandedOn = false;
        CControlUI* place = nullptr;
        bool placeInside = false;
    };
    class CFocusMove;
    TFocusState m_focus;
    CControlUI* m_hover;
    CControlUI* m_click;
    CControlUI* m_key;
    // The keys whose press this window saw, and whether the key being
    // handled is an auto-repeat of one (DropsKey).
    CUIKeyPresses m_keysPressed;
    bool m_keyRepeat = false;
    POINT m_lastMousePos;

    SIZE m_minTrackSize;
    SIZE m_maxTrackSize;
    SIZE m_initialSize;
    RECT m_sizeBox;
    SIZE m_roundCorner;
    RECT m_captionRect;

    UINT m_timerIdCounter;
    bool m_firstLayout;
    bool m_updateNeeded;
    bool m_offscreenPaint;
    bool m_bkTrans;
    bool m_mouseTracking;
    bool m_captured;
    bool m_usesVirtualWnd;
    // A clean-up message is on its way: a removal of thousands of rows posts
    // one, not one per row.
    bool m_cleanupPosted;

    CListenerArray m_notifyListeners;  // INotifyUI*
    CUIPtrArray m_timers;              // TUITimer*, owned
    CListenerArray m_preFilters;       // IMessageFilterUI*
    CListenerArray m_messageFilters;   // IMessageFilterUI*
    CUIPtrArray m_postPaintControls;   // CControlUI*
    CUIPtrArray m_delayedCleanup;      // CControlUI*, owned
    // The same controls, so that listing and forgetting one costs no walk
    // over a list that a large removal fills with thousands.
    std::unordered_set<CControlUI*> m_delayedListed;
    struct TNativeView {
        INativeViewUI* view;
        CControlUI* control;
        CNativeViewListing* listing;  // told when this manager ends first
    };
    // A few at most; empty in a tree without native windows, where fitting
    // costs nothing.
    std::vector<TNativeView> m_nativeViews;
    // Controls taken out of this window's tree and kept (TakeOut): they
    // still name this manager until they are bound again or deleted, so its
    // end makes them forget it.
    std::unordered_set<CControlUI*> m_keptOut;
    CUIPtrArray m_notifyQueue;    // TUINotify*, owned
    CUIPtrArray m_foundControls;  // CControlUI*
    CUIStringMap m_nameTable;     // name -> CControlUI*
    CUIStringMap m_optionGroups;  // group -> CUIPtrArray*, owned
    CManagerUI* m_resourceParent;

    DWORD m_disabledFontColor;
    DWORD m_defaultFontColor;
    DWORD m_linkFontColor;
    DWORD m_linkHoverFontColor;
    DWORD m_selectedColor;

    TUIFont m_defaultFont;
    CUIPtrArray m_fonts;                     // TUIFont*, owned
    CUIStringMap m_images;                   // name -> TUIImage*, owned
    CUIStringMap m_defaultAttributes;        // class -> CUIString*, owned
    CListenerArray m_translateAccelerators;  // ITranslateAccelerator*

    // Watched by handlers that call out: the manager may be destroyed by
    // what they call.
    CUILifeToken m_life;
};

}  // namespace ProbeUI
