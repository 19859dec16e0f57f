// CControlUI: the base control.
//
// Repainting: Invalidate hands the control's rectangle, clipped by every
// ancestor, to the manager; a hidden control repaints nothing. SetPos
// repaints the union of the old and the new rectangle.
//
// Skin attributes arrive as name and value strings. Number lists are
// decimal numbers each followed by one separator; a list cut short reads
// its missing numbers as 0 and never reads past the end of the value.
//
// Delegates (OnSize, OnEvent ...) and the manager's focus changes are
// callouts that may delete this control; members are touched afterwards
// only when a watch over its life token says it is still there. What being
// enabled means (input, the focus, a press under way) is
// UIControlEnabling.cpp's.
#include "UICommon.h"

#include "UIControl.h"

#include "UIAttributeValue.h"
#include "UICodePage.h"
#include "UIGif.h"
#include "UIRender.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace ProbeUI {

namespace {

using UIAttr::IsTrue;

// Blanks before a background colour are passed over.
DWORD BkColorValue(const char* value) {
    while (*value > '\0' && *value <= ' ') ++value;
    // Only bytes from 1 up to the space are passed over. The loop stops at the terminator, so an
    // all-blank value reaches UIAttr::Color as an empty string.
    return UIAttr::Color(value);
}

// A changed value is stored and the control repainted.
template <class T>
void StoreAndRepaint(CControlUI* control, T& field, T value) {
    // An equal value returns before Invalidate, so setting the same colour or size again costs no
    // repaint.
    if (field == value)
        return;
    field = value;
    control->Invalidate();
}

// A float control is placed by its parent from its own values, whatever
// the parent's other children do; any other is laid out with them.
void RelayoutAfterSizeChange(CControlUI* control) {
    // The choice is made from the float flag as it stands at the call. A control made float
    // afterwards is not asked again here.
    if (control->IsFloat())
        control->RequestParentPlacement();
    else
        control->RequestParentLayout();
}

// Returns a pointer to the first `stop` or to the terminator, stepping with UICharNext instead of
// one byte at a time. Callers compare the returned character with `stop` to tell a hit from the
// end of the string.
const char* SkipTo(const char* p, char stop) {
    while (*p && *p != stop) p = UICharNext(p);
    return p;
}

}  // namespace

// ------------------------------------------------------ life and identity

CControlUI::CControlUI()
    : m_menuEnabled(false),
      m_keyboardEnabled(true),
      m_relativePos(),
      m_shortcut('\0'),
      m_tag(0),
      m_bkColor(0),
      m_bkColor2(0),
      m_bkColor3(0),
      m_borderColor(0),
      m_focusBorderColor(0),
      m_colorHSL(false),
      m_borderSize(0),
      m_borderStyle(PS_SOLID),
      m_toolTipWidth(300),
      m_borderRound{0, 0},
      m_paintRect{0, 0, 0, 0},
      m_borderSides{0, 0, 0, 0},
      m_gif(nullptr),
      m_gifDelay(0),
      m_manager(nullptr),
      m_parent(nullptr),
      m_itemRect{0, 0, 0, 0},
      m_padding{0, 0, 0, 0},
      m_fixedXY{0, 0},
      m_fixedWidth(0),
      m_fixedHeight(0),
      m_minWidth(0),
      m_minHeight(0),
      m_maxWidth(9999),
      m_maxHeight(9999),
      m_visible(true),
      m_internalVisible(true),
      m_enabled(true),
      m_mouseEnabled(true),
      m_focused(false),
      m_float(false),
      m_inOnSize(false),
      m_layoutRequested(true),
      m_placementStale(true),
      m_layoutBelow(true),
      m_placingAll(true),
      m_repaintOwed(false),
      m_layoutWithParent(false) {}

CControlUI::~CControlUI() {
    // OnDestroy runs first, while every member is still intact. Only then does the manager drop
    // its references and the gif and its timer go.
    OnDestroy.Invoke(this);
    CManagerUI::ForgetControlEverywhere(this);
    delete m_gif;
    m_gif = nullptr;
    if (m_manager)
        m_manager->KillTimer(this, UIGifTimerId);
}

CUIString CControlUI::GetName() const {
    return m_name;
}

void CControlUI::SetName(const char* name) {
    m_name = name;
}

const char* CControlUI::GetClassName() const {
    return "ControlUI";
}

void* CControlUI::GetInterface(const char* name) {
    if (name && strcmp(name, "Control") == 0)
        return this;
    return nullptr;
}

UINT CControlUI::GetControlFlags() const {
    return 0;
}

CManagerUI* CControlUI::GetManager() const {
    return m_manager;
}

void CControlUI::SetManager(CManagerUI* manager, CControlUI* parent, bool init) {
    // A change of manager or parent makes the old placement meaningless, so the next SetPos lays
    // out everything inside anew.
    if (manager != m_manager || parent != m_parent)
        m_placementStale = true;
    // A new parent learns of a layout waiting in here.
    if (parent != m_parent && m_layoutBelow)
        MarkLayoutPendingFrom(parent);
    m_manager = manager;
    m_parent = parent;
    // Init runs only for a control given a parent. A root attached with init set is not
    // initialised here.
    if (init && m_parent)
        Init();
}

CControlUI* CControlUI::GetParent() const {
    return m_parent;
}

CUIString CControlUI::GetText() const {
    return m_text;
}

void CControlUI::SetText(const char* text) {
    // The same text causes no repaint.
    if (m_text == text)
        return;
    m_text = text;
    Invalidate();
}

// ------------------------------------------------------------- geometry

const RECT& CControlUI::GetPos() const {
    return m_itemRect;
}

void CControlUI::SetPos(RECT rc) {
    // An inverted rectangle is clamped to an empty one at its left or top edge. For example
    // {10,0,5,20} becomes {10,0,10,20}.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    // The repaint starts from the old rectangle, or from the new one when the control had no size
    // before. A first placement therefore repaints only where it lands.
    CUIRect repaint = ::IsRectEmpty(&m_itemRect) ? rc : m_itemRect;
    m_itemRect = rc;
    // Whatever repaint was owed covered the old place.
    m_repaintOwed = false;
    if (!m_manager)
        return;
    // m_inOnSize keeps a SetPos called from inside an OnSize handler from firing OnSize again.
    // When the handler deletes the control, SetPos returns without touching any member.
    if (!m_inOnSize) {
        CUILifeWatch self(m_life);
        m_inOnSize = true;
        OnSize.Invoke(this);
        if (self.Dead())
            return;
        m_inOnSize = false;
    }
    // A float control keeps its offsets from the parent in step with where it was put. A negative
    // offset stays anchored to the parent's far edge. Parent right 500 and item right 480 give cx
    // = -20, while a non-negative cx is recomputed as item left minus parent left.
    if (m_float && m_parent) {
        const RECT& parent = m_parent->GetPos();
        m_fixedXY.cx =
            m_fixedXY.cx < 0 ? m_itemRect.right - parent.right : m_itemRect.left - parent.left;
        m_fixedXY.cy =
            m_fixedXY.cy < 0 ? m_itemRect.bottom - parent.bottom : m_itemRect.top - parent.top;
        m_fixedWidth = m_itemRect.right - m_itemRect.left;
        m_fixedHeight = m_itemRect.bottom - m_itemRect.top;
    }
    // Asked for a layout only to place its children again: those that
    // keep their places are passed by (PlaceChildren).
    m_placingAll = !m_layoutRequested || m_placementStale;
    // A layout done while the control does not show does not count (the
    // rule at CContainerUI::PlaceChildren): its children read hidden and
    // were placed by nobody, so it leaves the mark for the layout that
    // places it once it shows.
    if (IsVisible()) {
        m_layoutRequested = false;
        m_placementStale = false;
        m_layoutBelow = false;
    } else {
        m_placementStale = true;
        MarkLayoutPendingFrom(this);
    }
    // The old and new rectangles are joined, then cut down by each ancestor in turn. Once an
    // ancestor does not overlap, nothing is repainted at all.
    repaint.Union(m_itemRect);
    for (CControlUI* p = m_parent; p; p = p->GetParent()) {
        if (!::IntersectRect(&repaint, &repaint, &p->GetPos()))
            return;
    }
    m_manager->Invalidate(repaint);
}

int CControlUI::GetWidth() const {
    return m_itemRect.right - m_itemRect.left;
}

int CControlUI::GetHeight() const {
    return m_itemRect.bottom - m_itemRect.top;
}

int CControlUI::GetX() const {
    return m_itemRect.left;
}

int CControlUI::GetY() const {
    return m_itemRect.top;
}

RECT CControlUI::GetPadding() const {
    return m_padding;
}

void CControlUI::SetPadding(RECT rc) {
    // There is no equality check: every call lays the parent out anew, because padding changes how
    // the parent arranges all its children.
    m_padding = rc;
    RequestParentLayout();
}

SIZE CControlUI::GetFixedXY() const {
    return m_fixedXY;
}

void CControlUI::SetFixedXY(SIZE xy) {
    // No equality check either, so every call asks for placement.
    m_fixedXY = xy;
    RelayoutAfterSizeChange(this);
}

int CControlUI::GetFixedWidth() const {
    return m_fixedWidth;
}

void CControlUI::SetFixedWidth(int cx) {
    // Negative widths are ignored and zero is accepted. Unlike the min and max setters, an
    // unchanged width still asks for placement.
    if (cx < 0)
        return;
    m_fixedWidth = cx;
    RelayoutAfterSizeChange(this);
}

int CControlUI::GetFixedHeight() const {
    return m_fixedHeight;
}

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0)
        return;
    m_fixedHeight = cy;
    RelayoutAfterSizeChange(this);
}

int CControlUI::GetMinWidth() const {
    return m_minWidth;
}

void CControlUI::SetMinWidth(int cx) {
    // Both an unchanged value and a negative one return without asking for layout. The same holds
    // for the other three min and max setters.
    if (m_minWidth == cx || cx < 0)
        return;
    m_minWidth = cx;
    RelayoutAfterSizeChange(this);
}

int CControlUI::GetMaxWidth() const {
    return m_maxWidth;
}

void CControlUI::SetMaxWidth(int cx) {
    if (m_maxWidth == cx || cx < 0)
        return;
    m_maxWidth = cx;
    RelayoutAfterSizeChange(this);
}

int CControlUI::GetMinHeight() const {
    return m_minHeight;
}

void CControlUI::SetMinHeight(int cy) {
    if (m_minHeight == cy || cy < 0)
        return;
    m_minHeight = cy;
    RelayoutAfterSizeChange(this);
}

int CControlUI::GetMaxHeight() const {
    return m_maxHeight;
}

void CControlUI::SetMaxHeight(int cy) {
    if (m_maxHeight == cy || cy < 0)
        return;
    m_maxHeight = cy;
    RelayoutAfterSizeChange(this);
}

void CControlUI::SetRelativePos(SIZE move, SIZE zoom) {
    // Only stores the values and turns the mode on. No layout is requested here, and nothing turns
    // the mode off again.
    m_relativePos.on = true;
    m_relativePos.move = move;
    m_relativePos.zoom = zoom;
}

void CControlUI::SetRelativeParentSize(SIZE size) {
    m_relativePos.parentSize = size;
}

TUIRelativePos CControlUI::GetRelativePos() const {
    return m_relativePos;
}

bool CControlUI::IsRelativePos() const {
    return m_relativePos.on;
}

// ------------------------------------------------------ plain properties

CUIString CControlUI::GetToolTip() const {
    return m_toolTip;
}

void CControlUI::SetToolTip(const char* text) {
    // Each "<n>" becomes a line break, so "Save<n>Ctrl+S" shows as two lines.
    CUIString tip(text);
    tip.Replace("<n>", "\r\n");
    m_toolTip = tip;
}

void CControlUI::SetToolTipWidth(int width) {
    m_toolTipWidth = width;
}

int CControlUI::GetToolTipWidth() const {
    return m_toolTipWidth;
}

char CControlUI::GetShortcut() const {
    return m_shortcut;
}

void CControlUI::SetShortcut(char ch) {
    m_shortcut = ch;
}

bool CControlUI::IsMenuEnabled() const {
    return m_menuEnabled;
}

void CControlUI::SetMenuEnabled(bool enabled) {
    m_menuEnabled = enabled;
}

const CUIString& CControlUI::GetUserData() const {
    return m_userData;
}

void CControlUI::SetUserData(const char* text) {
    m_userData = text;
}

UINT_PTR CControlUI::GetTag() const {
    return m_tag;
}

void CControlUI::SetTag(UINT_PTR tag) {
    m_tag = tag;
}

// ------------------------------------------------- visibility and state

bool CControlUI::IsVisible() const {
    return m_visible && m_internalVisible;
}

void CControlUI::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    // IsVisible joins both flags, so the shown state must be read before m_visible changes.
    // HandMarkUpWhenShown needs it to see a hidden-to-shown change.
    const bool wasVisible = IsVisible();
    m_visible = visible;
    m_focused = false;
    // LoseFocus is a callout that may delete this control. Hence the watch, and the return before
    // any member is touched.
    if (!visible && m_manager && m_manager->GetFocus() == this) {
        CUILifeWatch self(m_life);
        m_manager->LoseFocus(this);
        if (self.Dead())
            return;
    }
    HandMarkUpWhenShown(wasVisible);
    // Also when an ancestor hides both: the parent's children change all
    // the same, and it must place them again once it shows.
    RequestParentPlacement();
}

void CControlUI::SetInternalVisible(bool visible) {
    // There is no early return for an unchanged flag. The mark is handed up only on a real
    // hidden-to-shown change. LoseFocus comes last, so no member is touched after that callout.
    const bool wasVisible = IsVisible();
    m_internalVisible = visible;
    HandMarkUpWhenShown(wasVisible);
    if (!visible && m_manager && m_manager->GetFocus() == this)
        m_manager->LoseFocus(this);
}

bool CControlUI::IsFocused() const {
    return m_focused;
}

void CControlUI::SetFocus() {
    if (m_manager)
        m_manager->SetFocus(this);
}

bool CControlUI::IsFloat() const {
    return m_float;
}

void CControlUI::SetFloat(bool on) {
    if (m_float == on)
        return;
    m_float = on;
    // Floating takes the control out of its siblings' flow, or puts it back, so the parent lays
    // out everything anew.
    RequestParentLayout();
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC proc, void* data, UINT flags) {
    // The filters run in order, and any failure returns null before `proc` is called. With
    // FindHitTest, `data` must point to a POINT in the same coordinates as the item rectangle.
    if ((flags & FindLayoutPending) && !m_layoutBelow)
        return nullptr;
    if ((flags & FindVisible) && !IsVisible())
        return nullptr;
    if ((flags & FindEnabled) && !IsEnabled())
        return nullptr;
    if ((flags & FindHitTest) &&
        (!m_mouseEnabled || !::PtInRect(&m_itemRect, *static_cast<const POINT*>(data))))
        return nullptr;
    CControlUI* found = proc(this, data);
    // A pending-layout search that finds nothing here clears the mark, so later searches of that
    // kind pass this control by.
    if (found == nullptr && (flags & FindLayoutPending))
        m_layoutBelow = false;
    return found;
}

// ------------------------------------------------------ events and init

void CControlUI::Init() {
    // InitSelf runs before the OnInit delegates, so handlers see a control that is already set up.
    InitSelf();
    OnInit.Invoke(this);
}

void CControlUI::InitSelf() {}

void CControlUI::ReceiveEvent(TUIEvent& event) {
    // False also when a delegate deleted this control (with its list).
    if (OnEvent.Invoke(&event))
        HandleEvent(event);
}

void CControlUI::HandleEvent(TUIEvent& event) {
    // Kinds handled here return. Every other kind, and a context menu on a control whose menu is
    // off, goes on to the parent, and so up the chain to the root.
    switch (event.kind) {
        case EventSetCursor:
            ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
            return;
        case EventSetFocus:
            m_focused = true;
            Invalidate();
            return;
        case EventKillFocus:
            m_focused = false;
            Invalidate();
            return;
        case EventTimer:
            // Only the gif timer advances the frame, but every timer, the gif's included, is
            // passed on as a "timer" notification.
            if (event.wParam == UIGifTimerId && m_gif) {
                m_gif->GetNextFrame();
                Invalidate();
            }
            if (m_manager)
                m_manager->SendNotify(this, "timer", event.wParam, event.lParam);
            return;
        case EventContextMenu:
            if (m_menuEnabled) {
                if (m_manager)
                    m_manager->SendNotify(this, "menu", event.wParam, event.lParam);
                return;
            }
            break;
        default:
            break;
    }
    if (m_parent)
        m_parent->HandleEvent(event);
}

SIZE CControlUI::MeasureSize(SIZE /*available*/) {
    // The space offered is ignored. The base control asks for exactly its fixed size, 0 by 0 until
    // one is set.
    SIZE size = {m_fixedWidth, m_fixedHeight};
    return size;
}

// ------------------------------------------------------------ attributes

void CControlUI::SetAttribute(const char* name, const char* value) {
    // A null name or value is dropped. Unknown names fall through every branch and change nothing.
    if (!name || !value)
        return;
    if (strcmp(name, "pos") == 0) {
        const RECT rc = UIAttr::Rect(value);
        // A negative left or top takes the right or bottom number as the offset, which SetPos
        // reads as anchored to the far edge. "-30,5,-10,25" gives offset (-10,5) and size 20 by
        // 20. A reversed pair gives a negative width, which SetFixedWidth ignores.
        SIZE xy = {rc.left >= 0 ? rc.left : rc.right, rc.top >= 0 ? rc.top : rc.bottom};
        SetFixedXY(xy);
        SetFixedWidth(rc.right - rc.left);
        SetFixedHeight(rc.bottom - rc.top);
    } else if (strcmp(name, "relativepos") == 0) {
        long n[4];
        // Missing numbers read as 0, so "10,20" moves by (10,20) with zoom (0,0).
        UIAttr::Numbers(value, n, 4);
        SIZE move = {n[0], n[1]};
        SIZE zoom = {n[2], n[3]};
        SetRelativePos(move, zoom);
    } else if (strcmp(name, "padding") == 0) {
        SetPadding(UIAttr::Rect(value));
    } else if (strcmp(name, "bkcolor") == 0 || strcmp(name, "bkcolor1") == 0) {
        SetBkColor(BkColorValue(value));
    } else if (strcmp(name, "bkcolor2") == 0) {
        SetBkColor2(BkColorValue(value));
    } else if (strcmp(name, "bkcolor3") == 0) {
        SetBkColor3(BkColorValue(value));
    } else if (strcmp(name, "bordercolor") == 0) {
        SetBorderColor(UIAttr::Color(value));
    } else if (strcmp(name, "focusbordercolor") == 0) {
        SetFocusBorderColor(UIAttr::Color(value));
    } else if (strcmp(name, "colorhsl") == 0) {
        SetColorHSL(IsTrue(value));
    } else if (strcmp(name, "bordersize") == 0) {
        // Without a comma the value is one uniform size, and any per-side sizes are cleared. With
        // a comma, as in "1,0,1,0", only the sides are set and the uniform size is kept.
        if (strchr(value, ',') == nullptr) {
            SetBorderSize(atoi(value));
            RECT none = {0, 0, 0, 0};
            SetBorderSides(none);
        } else {
            SetBorderSides(UIAttr::Rect(value));
        }
    } else if (strcmp(name, "leftbordersize") == 0) {
        SetLeftBorderSize(atoi(value));
    } else if (strcmp(name, "topbordersize") == 0) {
        SetTopBorderSize(atoi(value));
    } else if (strcmp(name, "rightbordersize") == 0) {
        SetRightBorderSize(atoi(value));
    } else if (strcmp(name, "bottombordersize") == 0) {
        SetBottomBorderSize(atoi(value));
    } else if (strcmp(name, "borderstyle") == 0) {
        SetBorderStyle(atoi(value));
    } else if (strcmp(name, "borderround") == 0) {
        SetBorderRound(UIAttr::Size(value));
    } else if (strcmp(name, "bkimage") == 0) {
        SetBkImage(value);
    } else if (strcmp(name, "width") == 0) {
        SetFixedWidth(atoi(value));
    } else if (strcmp(name, "height") == 0) {
        SetFixedHeight(atoi(value));
    } else if (strcmp(name, "minwidth") == 0) {
        SetMinWidth(atoi(value));
    } else if (strcmp(name, "minheight") == 0) {
        SetMinHeight(atoi(value));
    } else if (strcmp(name, "maxwidth") == 0) {
        SetMaxWidth(atoi(value));
    } else if (strcmp(name, "maxheight") == 0) {
        SetMaxHeight(atoi(value));
    } else if (strcmp(name, "name") == 0) {
        SetName(value);
    } else if (strcmp(name, "text") == 0) {
        SetText(value);
    } else if (strcmp(name, "tooltip") == 0) {
        SetToolTip(value);
    } else if (strcmp(name, "userdata") == 0) {
        SetUserData(value);
    } else if (strcmp(name, "enabled") == 0) {
        SetEnabled(IsTrue(value));
    } else if (strcmp(name, "mouse") == 0) {
        SetMouseEnabled(IsTrue(value));
    } else if (strcmp(name, "keyboard") == 0) {
        SetKeyboardEnabled(IsTrue(value));
    } else if (strcmp(name, "visible") == 0) {
        SetVisible(IsTrue(value));
    } else if (strcmp(name, "float") == 0) {
        SetFloat(IsTrue(value));
    } else if (strcmp(name, "menu") == 0) {
        SetMenuEnabled(IsTrue(value));
    } else if (strcmp(name, "shortcut") == 0) {
        // Only the first byte is used, so an empty value sets '\0'.
        SetShortcut(value[0]);
    } else if (strcmp(name, "virtualwnd") == 0) {
        SetVirtualWnd(value);
    }
}

// Reads pairs of the form name="value" separated by one space, such as width="40" text="Hi". The
// first malformed spot ends the loop, keeping the pairs applied before it. A value cannot hold a
// double quote. Returns this so calls can be chained.
CControlUI* CControlUI::ApplyAttributeList(const char* list) {
    if (!list)
        return this;
    CUIString name;
    CUIString value;
    const char* p = list;
    while (*p) {
        const char* start = p;
        p = SkipTo(p, '=');
        if (*p != '=')
            break;
        name.Assign(start, static_cast<int>(p - start));
        if (*++p != '"')
            break;
        start = ++p;
        p = SkipTo(p, '"');
        if (*p != '"')
            break;
        value.Assign(start, static_cast<int>(p - start));
        SetAttribute(name, value);
        if (*++p != ' ')
            break;
        ++p;
    }
    return this;
}

// ------------------------------------------------------- colours, border

DWORD CControlUI::GetBkColor() const {
    return m_bkColor;
}

void CControlUI::SetBkColor(DWORD color) {
    StoreAndRepaint(this, m_bkColor, color);
}

DWORD CControlUI::GetBkColor2() const {
    return m_bkColor2;
}

void CControlUI::SetBkColor2(DWORD color) {
    StoreAndRepaint(this, m_bkColor2, color);
}

DWORD CControlUI::GetBkColor3() const {
    return m_bkColor3;
}

void CControlUI::SetBkColor3(DWORD color) {
    StoreAndRepaint(this, m_bkColor3, color);
}

DWORD CControlUI::GetBorderColor() const {
    return m_borderColor;
}

void CControlUI::SetBorderColor(DWORD color) {
    StoreAndRepaint(this, m_borderColor, color);
}

DWORD CControlUI::GetFocusBorderColor() const {
    return m_focusBorderColor;
}

void CControlUI::SetFocusBorderColor(DWORD color) {
    StoreAndRepaint(this, m_focusBorderColor, color);
}

bool CControlUI::IsColorHSL() const {
    return m_colorHSL;
}

void CControlUI::SetColorHSL(bool on) {
    StoreAndRepaint(this, m_colorHSL, on);
}

int CControlUI::GetBorderSize() const {
    return m_borderSize;
}

void CControlUI::SetBorderSize(int size) {
    StoreAndRepaint(this, m_borderSize, size);
}

void CControlUI::SetBorderSides(RECT sides) {
    // There is no equality check, so every call repaints. The same goes for the single-side, style
    // and round setters.
    m_borderSides = sides;
    Invalidate();
}

int CControlUI::GetLeftBorderSize() const {
    return m_borderSides.left;
}

void CControlUI::SetLeftBorderSize(int size) {
    m_borderSides.left = size;
    Invalidate();
}

int CControlUI::GetTopBorderSize() const {
    return m_borderSides.top;
}

void CControlUI::SetTopBorderSize(int size) {
    m_borderSides.top = size;
    Invalidate();
}

int CControlUI::GetRightBorderSize() const {
    return m_borderSides.right;
}

void CControlUI::SetRightBorderSize(int size) {
    m_borderSides.right = size;
    Invalidate();
}

int CControlUI::GetBottomBorderSize() const {
    return m_borderSides.bottom;
}

void CControlUI::SetBottomBorderSize(int size) {
    m_borderSides.bottom = size;
    Invalidate();
}

int CControlUI::GetBorderStyle() const {
    return m_borderStyle;
}

void CControlUI::SetBorderStyle(int style) {
    m_borderStyle = style;
    Invalidate();
}

SIZE CControlUI::GetBorderRound() const {
    return m_borderRound;
}

void CControlUI::SetBorderRound(SIZE round) {
    m_borderRound = round;
    Invalidate();
}

DWORD CControlUI::AdjustColor(DWORD color) const {
    // Only an HSL control is tinted, with the hue, saturation and lightness that CManagerUI holds
    // for all controls.
    if (!m_colorHSL)
        return color;
    short h, s, l;
    CManagerUI::GetHSL(&h, &s, &l);
    return CUIRender::AdjustColor(color, h, s, l);
}

// ------------------------------------------------------ background image

CUIString CControlUI::GetBkImage() const {
    return m_bkImage;
}

void CControlUI::StopBkGif() {
    // The timer is killed before the gif is deleted, so no gif tick arrives for a deleted image.
    if (!m_gif)
        return;
    if (m_manager)
        m_manager->KillTimer(this, UIGifTimerId);
    delete m_gif;
    m_gif = nullptr;
}

void CControlUI::LoadBkGif(const char* image) {
    m_gif = CUIRender::LoadGifImage(image, nullptr, 0);
    // A zero delay makes the first painted frame with a nonzero delay start the timer in
    // PaintBackgroundImage.
    m_gifDelay = 0;
}

void CControlUI::SetBkImage(const char* image) {
    // A null image is read as "" and clears the background image.
    if (!image)
        image = "";
    StopBkGif();
    // Any name containing ".gif" or ".GIF" loads as an animation. m_bkImage is left as it was, and
    // the earlier gif is stopped even when the same name is given again.
    if (strstr(image, ".gif") || strstr(image, ".GIF")) {
        LoadBkGif(image);
        Invalidate();
        return;
    }
    if (m_bkImage == image)
        return;
    m_bkImage = image;
    Invalidate();
}

bool CControlUI::DrawImage(HDC hdc, const char* image, const char* modify) {
    // Both rectangles are passed: the whole control, and the part being painted, set by Paint.
    return CUIRender::DrawImageString(hdc, m_manager, m_itemRect, m_paintRect, image, modify);
}

// ---------------------------------------------------- layout and repaint

void CControlUI::Invalidate() {
    // A hidden or detached control asks for nothing.
    if (!IsVisible() || !m_manager)
        return;
    RECT rc = m_itemRect;
    for (CControlUI* p = m_parent; p; p = p->GetParent()) {
        if (!::IntersectRect(&rc, &rc, &p->GetPos()))
            return;
    }
    m_manager->Invalidate(rc);
}

bool CControlUI::IsLayoutRequested() const {
    return m_layoutRequested;
}

bool CControlUI::IsPlacedAt(RECT rc) const {
    // The same clamp as SetPos, so a reversed request compares equal to the rectangle SetPos would
    // store.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    // True only when no layout of any kind is waiting, the control is attached, and it already
    // sits at exactly `rc`. Only then may a layout pass leave it where it is.
    return !m_layoutRequested && !m_placementStale && !m_layoutBelow && m_manager != nullptr &&
           ::EqualRect(&m_itemRect, &rc);
}

void CControlUI::MarkLayoutPendingFrom(CControlUI* control) {
    // Walks up from `control` and stops at the first control already marked, taking its ancestors
    // as marked too. A repeat call costs only the unmarked stretch.
    for (CControlUI* p = control; p != nullptr && !p->m_layoutBelow; p = p->m_parent)
        p->m_layoutBelow = true;
}

void CControlUI::HandMarkUpWhenShown(bool wasVisible) {
    // Only on a change from hidden to shown does a waiting layout get handed to the parent, since
    // marks are kept inside a hidden control until then.
    if (m_layoutBelow && !wasVisible && IsVisible())
        MarkLayoutPendingFrom(m_parent);
}

void CControlUI::RequestLayout() {
    // Hidden or not, the next SetPos lays out everything inside anew.
    m_placementStale = true;
    AskForLayout();
}

void CControlUI::AskForLayout() {
    // A control tied to its parent's layout has the whole parent laid out anew instead of itself.
    if (m_layoutWithParent && m_parent != nullptr) {
        m_placementStale = true;
        m_parent->RequestLayout();
        return;
    }
    // Hidden, it asks the layout pass for nothing and nothing shows to
    // repaint, but the mark is left all the same, up to the root: the
    // layout that places this control once it shows must not pass it by
    // (see CContainerUI::PlaceChildren), and lays out all inside it.
    if (!IsVisible()) {
        MarkLayoutPendingFrom(this);
        return;
    }
    // Asked already, and the repaint asked for then is owed still (only
    // SetPos, which moves the control and repaints, ends it). Hiding ten
    // thousand rows asks their list ten thousand times, and each repaint is
    // a call into the system.
    if (m_layoutRequested && m_repaintOwed && m_layoutBelow) {
        if (m_manager)
            m_manager->SetUpdateNeeded();
        return;
    }
    m_layoutRequested = true;
    MarkLayoutPendingFrom(this);
    Invalidate();
    // A repaint is owed only when the Invalidate above could reach the screen.
    m_repaintOwed = m_manager != nullptr && !::IsRectEmpty(&m_itemRect);
    if (m_manager)
        m_manager->SetUpdateNeeded();
}

void CControlUI::RequestParentLayout() {
    AskParentForLayout(true);
}

void CControlUI::RequestParentPlacement() {
    AskParentForLayout(false);
}

void CControlUI::AskParentForLayout(bool everythingAnew) {
    // RequestLayout repaints the parent too (when it shows at all).
    if (m_parent == nullptr)
        RequestLayout();
    else if (everythingAnew)
        m_parent->RequestLayout();
    else
        m_parent->AskForLayout();
    if (m_manager)
        m_manager->SetUpdateNeeded();
}

void CControlUI::SetVirtualWnd(const char* name) {
    m_virtualWnd = name;
    // Any non-empty or empty name sets the manager flag. Nothing here clears it.
    if (m_manager)
        m_manager->SetUsesVirtualWnd(true);
}

CUIString CControlUI::GetVirtualWnd() const {
    // The name is inherited from the nearest ancestor that has one. With none, an empty string is
    // returned.
    if (!m_virtualWnd.IsEmpty())
        return m_virtualWnd;
    return m_parent ? m_parent->GetVirtualWnd() : CUIString();
}

// ------------------------------------------------------------- painting

void CControlUI::Paint(HDC hdc, const RECT& rcPaint) {
    // m_paintRect keeps the overlap for every paint step and for DrawImage. A control the paint
    // area misses draws nothing.
    if (!::IntersectRect(&m_paintRect, &rcPaint, &m_itemRect))
        return;
    // The clip object lives until Paint returns, so it spans all five steps. They draw in order,
    // each over the one before.
    std::optional<CUIClip> roundClip;
    if (m_borderRound.cx >= 1 || m_borderRound.cy >= 1) {
        roundClip.emplace();
        CUIClip::CreateRoundClip(hdc, m_paintRect, m_itemRect, m_borderRound.cx, m_borderRound.cy,
                                 *roundClip);
    }
    PaintBackgroundColor(hdc);
    PaintBackgroundImage(hdc);
    PaintStateImage(hdc);
    PaintText(hdc);
    PaintBorder(hdc);
}

void CControlUI::PaintBackgroundColor(HDC hdc) {
    // Colour 0 means no background, even when the second and third colours are set.
    if (m_bkColor == 0)
        return;
    const DWORD first = AdjustColor(m_bkColor);
    if (m_bkColor2 != 0) {
        const DWORD second = AdjustColor(m_bkColor2);
        if (m_bkColor3 != 0) {
            RECT upper = m_itemRect;
            // Three colours split the control at its middle. With top 0 and bottom 101, the upper
            // band ends at 50 and the lower starts at 50.
            upper.bottom = (m_itemRect.top + m_itemRect.bottom) / 2;
            CUIRender::DrawGradient(hdc, upper, first, second, true, 8);
            RECT lower = m_itemRect;
            lower.top = upper.bottom;
            CUIRender::DrawGradient(hdc, lower, second, AdjustColor(m_bkColor3), true, 8);
        } else {
            CUIRender::DrawGradient(hdc, m_itemRect, first, second, true, 16);
        }
        return;
    }
    // A translucent colour blends over the whole control; an opaque one
    // needs only the area being painted.
    if ((m_bkColor >> 24) < 0xFF)
        CUIRender::DrawColor(hdc, m_itemRect, first);
    else
        CUIRender::DrawColor(hdc, m_paintRect, first);
}

void CControlUI::PaintBackgroundImage(HDC hdc) {
    if (m_gif) {
        TUIImage* frame = m_gif->GetCurrentFrame();
        // A gif with no current frame draws nothing, and the static image is not drawn in its
        // place.
        if (!frame)
            return;
        const RECT source = {0, 0, frame->width, frame->height};
        const RECT corners = {0, 0, 0, 0};
        CUIRender::DrawImage(hdc, frame->bitmap, m_itemRect, m_paintRect, source, corners,
                             frame->hasAlpha, 255, false, false, false);
        // The timer is restarted only when the frame's delay differs from the one running, so
        // frames of equal delay keep one timer.
        if (frame->delay != m_gifDelay && m_manager) {
            m_manager->KillTimer(this, UIGifTimerId);
            m_manager->SetTimer(this, UIGifTimerId, frame->delay);
            m_gifDelay = frame->delay;
        }
        return;
    }
    DrawImageOnce(hdc, m_bkImage);
}

bool CControlUI::DrawImageOnce(HDC hdc, CUIString& image, const char* modify) {
    // An image that fails to draw is emptied, so it is not tried again on every paint. Setting the
    // image anew brings it back.
    if (image.IsEmpty())
        return false;
    if (DrawImage(hdc, image, modify))
        return true;
    image.Empty();
    return false;
}

void CControlUI::UpdateFocusAndDisabled(UINT& state) const {
    // Only the focused and disabled bits are rewritten. Every other bit of `state` is kept.
    if (IsFocused())
        state |= UIStateFocused;
    else
        state &= ~UIStateFocused;
    if (!IsEnabled())
        state |= UIStateDisabled;
    else
        state &= ~UIStateDisabled;
}

CUIString* CControlUI::ChooseStateImage(UINT state, std::initializer_list<TUIStateImage> order) {
    // The first entry whose bit is set wins, so the order given is the priority. For a state with
    // two bits set, the earlier entry's image is drawn.
    for (const TUIStateImage& entry : order) {
        if ((state & entry.bit) != 0)
            return entry.image;
    }
    return nullptr;
}

void CControlUI::DrawStateImage(HDC hdc, CUIString* chosen, CUIString& normal) {
    // Falls back to the normal image when no state image was chosen, or when the chosen one is
    // empty or fails to draw.
    if (chosen != nullptr && DrawImageOnce(hdc, *chosen))
        return;
    DrawImageOnce(hdc, normal);
}

// Both hooks draw nothing for the base control.
void CControlUI::PaintStateImage(HDC /*hdc*/) {}

void CControlUI::PaintText(HDC /*hdc*/) {}

void CControlUI::PaintBorder(HDC hdc) {
    // Both colours 0 means no border at all, whatever the sizes.
    if (m_borderColor == 0 && m_focusBorderColor == 0)
        return;
    const DWORD border = AdjustColor(m_borderColor);
    const DWORD focusBorder = AdjustColor(m_focusBorderColor);
    const bool showFocus = IsFocused() && m_focusBorderColor != 0;
    // A rounded border with a size draws as one rounded rectangle, in the focus colour when
    // focused. Per-side sizes are not used in this case.
    if (m_borderSize > 0 && (m_borderRound.cx > 0 || m_borderRound.cy >= 1)) {
        CUIRender::DrawRoundRect(hdc, m_itemRect, m_borderSize, m_borderRound.cx, m_borderRound.cy,
                                 showFocus ? focusBorder : border);
        return;
    }
    // A focused square border with a uniform size is drawn whole in the focus colour.
    if (showFocus && m_borderSize > 0) {
        CUIRender::DrawRect(hdc, m_itemRect, m_borderSize, focusBorder);
        return;
    }
    // Without per-side sizes, the uniform size draws a full rectangle in the normal colour. A size
    // of 0 draws nothing.
    if (m_borderSides.left < 1 && m_borderSides.top < 1 && m_borderSides.right < 1 &&
        m_borderSides.bottom < 1) {
        if (m_borderSize >= 1)
            CUIRender::DrawRect(hdc, m_itemRect, m_borderSize, border);
        return;
    }
    // Each side is drawn from a zero-width or zero-height rectangle along that edge, in the normal
    // colour even when focused. For example, the left edge of {10,20,110,60} is {10,20,10,60}.
    RECT edge;
    if (m_borderSides.left > 0) {
        edge = m_itemRect;
        edge.right = edge.left;
        CUIRender::DrawLine(hdc, edge, m_borderSides.left, border, m_borderStyle);
    }
    if (m_borderSides.top > 0) {
        edge = m_itemRect;
        edge.bottom = edge.top;
        CUIRender::DrawLine(hdc, edge, m_borderSides.top, border, m_borderStyle);
    }
    if (m_borderSides.right > 0) {
        edge = m_itemRect;
        edge.left = edge.right;
        CUIRender::DrawLine(hdc, edge, m_borderSides.right, border, m_borderStyle);
    }
    if (m_borderSides.bottom > 0) {
        edge = m_itemRect;
        edge.top = edge.bottom;
        CUIRender::DrawLine(hdc, edge, m_borderSides.bottom, border, m_borderStyle);
    }
}

// Draws nothing for the base control.
void CControlUI::PaintOverlay(HDC /*hdc*/, const RECT& /*rcPaint*/) {}

}  // namespace ProbeUI
