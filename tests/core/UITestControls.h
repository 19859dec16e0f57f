// Controls for the tests of the manager and the base control: a probe that
// writes what it receives into a shared journal and can run a hook from its
// handler, and a panel that places its children at their fixed positions
// (relative to itself) and walks them like a container does. Painting goes
// straight to GDI, so these tests do not depend on the drawing functions.
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace uitest {

using namespace ProbeUI;

// Entries read "name:event"; probes share one journal so a test can check the order of events
// across controls.
typedef std::vector<std::string> Journal;

// Maps event kinds to the short words written in the journal; any kind not listed gives "?".
inline const char* EventName(int kind) {
    switch (kind) {
        case EventKeyDown:
            return "keydown";
        case EventKeyUp:
            return "keyup";
        case EventChar:
            return "char";
        case EventSysKey:
            return "syskey";
        case EventMouseMove:
            return "move";
        case EventMouseLeave:
            return "leave";
        case EventMouseEnter:
            return "enter";
        case EventMouseHover:
            return "hover";
        case EventButtonDown:
            return "down";
        case EventButtonUp:
            return "up";
        case EventRButtonDown:
            return "rdown";
        case EventDblClick:
            return "dblclick";
        case EventContextMenu:
            return "menu";
        case EventScrollWheel:
            return "wheel";
        case EventKillFocus:
            return "killfocus";
        case EventSetFocus:
            return "setfocus";
        case EventWindowSize:
            return "size";
        case EventSetCursor:
            return "cursor";
        case EventTimer:
            return "timer";
        default:
            return "?";
    }
}

class CProbeUI : public CControlUI {
public:
    // The rectangle is kept as a fixed offset and size (width = right - left), which
    // CPanelUI::SetPos reads back to place the probe inside the panel.
    CProbeUI(const char* name, Journal* journal = nullptr, RECT pos = RECT{0, 0, 0, 0})
        : m_journal(journal) {
        SetName(name);
        m_fixedXY.cx = pos.left;
        m_fixedXY.cy = pos.top;
        m_fixedWidth = pos.right - pos.left;
        m_fixedHeight = pos.bottom - pos.top;
    }

    const char* GetClassName() const override { return className.c_str(); }
    UINT GetControlFlags() const override { return flags; }
    // Gives interfaceAnswer only when the name matches interfaceName; every other name goes to the
    // base class.
    void* GetInterface(const char* name) override {
        if (interfaceName == name)
            return interfaceAnswer;
        return CControlUI::GetInterface(name);
    }
    // Writes "activate" only when the base Activate succeeds.
    bool Activate() override {
        if (!CControlUI::Activate())
            return false;
        Note("activate");
        return true;
    }
    // The event is recorded and written to the journal before the hook runs, so it is logged even
    // when the hook deletes the control.
    void HandleEvent(TUIEvent& event) override {
        events.push_back(event);
        Note(EventName(event.kind));
        if (onEvent && !onEvent(event))
            return;  // the hook may have deleted this control
        // With passOn false the event stops here and the base handler never sees it.
        if (passOn)
            CControlUI::HandleEvent(event);
    }
    // Counts every paint call even without a fill color, so tests can count paints without drawing
    // anything.
    void PaintText(HDC hdc) override {
        ++paints;
        if (fill == CLR_INVALID)
            return;
        HBRUSH brush = ::CreateSolidBrush(fill);
        ::FillRect(hdc, &m_paintRect, brush);
        ::DeleteObject(brush);
    }
    // Fills the item rectangle, unlike PaintText, which fills the paint rectangle.
    void PaintOverlay(HDC hdc, const RECT&) override {
        if (overlay == CLR_INVALID)
            return;
        HBRUSH brush = ::CreateSolidBrush(overlay);
        ::FillRect(hdc, &m_itemRect, brush);
        ::DeleteObject(brush);
    }

    // Does nothing without a journal; otherwise prefixes the control's name.
    void Note(const char* what) {
        if (m_journal)
            m_journal->push_back(std::string(GetName().GetData()) + ":" + what);
    }
    // The last event of that kind (kind 0 when there is none).
    TUIEvent Last(int kind) const {
        // Searches from the newest event back, so the last event of that kind wins.
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->kind == kind)
                return *it;
        }
        return TUIEvent{};
    }
    // Counts the recorded events of one kind.
    int Count(int kind) const {
        return static_cast<int>(std::count_if(
            events.begin(), events.end(), [kind](const TUIEvent& e) { return e.kind == kind; }));
    }

    std::string className = "ProbeUI";
    UINT flags = 0;
    std::string interfaceName;
    void* interfaceAnswer = nullptr;
    // Runs in HandleEvent; false: the control is gone, touch nothing more.
    std::function<bool(TUIEvent&)> onEvent;
    bool passOn = true;  // events go on to the base (and the parent)
    COLORREF fill = CLR_INVALID;
    COLORREF overlay = CLR_INVALID;
    int paints = 0;
    std::vector<TUIEvent> events;

private:
    // Not owned by the probe; the journal must outlive it.
    Journal* m_journal;
};

class CPanelUI : public CControlUI {
public:
    explicit CPanelUI(const char* name = "") { SetName(name); }
    // The panel owns its children, so the ones still attached are deleted with it.
    ~CPanelUI() override {
        for (CControlUI* child : m_children) delete child;
    }

    // A child added to a panel that already has a manager is bound to it at once, then a layout is
    // requested.
    void Add(CControlUI* child) {
        m_children.push_back(child);
        if (m_manager)
            m_manager->BindControls(child, this);
        RequestLayout();
    }
    // Out of the tree; deleted by the manager's delayed clean-up.
    void Remove(CControlUI* child) {
        m_children.erase(std::find(m_children.begin(), m_children.end(), child));
        if (m_manager)
            m_manager->AddDelayedCleanup(child);
        else
            delete child;
    }

    // Out of the tree and handed to the caller.
    CControlUI* Take(CControlUI* child) {
        // Unlike Remove, the child is not deleted: the caller owns it from now on.
        m_children.erase(std::find(m_children.begin(), m_children.end(), child));
        return child;
    }

    void SetManager(CManagerUI* manager, CControlUI* parent, bool init) override {
        // The children get the manager, with the panel as their parent, before the panel itself
        // does.
        for (CControlUI* child : m_children) child->SetManager(manager, this, init);
        CControlUI::SetManager(manager, parent, init);
    }
    void SetPos(RECT rc) override {
        CControlUI::SetPos(rc);
        for (CControlUI* child : m_children) {
            const SIZE xy = child->GetFixedXY();
            // Each child's offset is relative to the panel's new rectangle: a panel at (100,50)
            // with a child fixed at (10,5), sized 20 by 8, places it at (110,55,130,63).
            RECT at = {rc.left + xy.cx, rc.top + xy.cy, rc.left + xy.cx + child->GetFixedWidth(),
                       rc.top + xy.cy + child->GetFixedHeight()};
            child->SetPos(at);
        }
    }
    CControlUI* FindControl(FINDCONTROLPROC proc, void* data, UINT flags) override {
        // The visibility, enabled and hit-test filters are checked on the panel first, so a
        // failing panel hides its whole subtree; the hit test reads data as a POINT.
        if ((flags & FindVisible) && !IsVisible())
            return nullptr;
        if ((flags & FindEnabled) && !IsEnabled())
            return nullptr;
        if ((flags & FindHitTest) && !::PtInRect(&m_itemRect, *static_cast<POINT*>(data)))
            return nullptr;
        // With FindMeFirst the panel tests itself before its children and not again afterwards;
        // otherwise it tests itself only after no child matched.
        if (flags & FindMeFirst) {
            if (CControlUI* found = CControlUI::FindControl(proc, data, flags))
                return found;
        }
        const std::vector<CControlUI*> order = Ordered(flags);
        for (CControlUI* child : order) {
            if (CControlUI* found = child->FindControl(proc, data, flags))
                return found;
        }
        return (flags & FindMeFirst) ? nullptr : CControlUI::FindControl(proc, data, flags);
    }
    void Paint(HDC hdc, const RECT& rcPaint) override {
        CControlUI::Paint(hdc, rcPaint);
        // Children paint after the panel and in the order they were added, so the last one added
        // is drawn on top.
        for (CControlUI* child : m_children) {
            if (child->IsVisible())
                child->Paint(hdc, rcPaint);
        }
    }
    // Records the event, then lets the base class handle it.
    void HandleEvent(TUIEvent& event) override {
        events.push_back(event);
        CControlUI::HandleEvent(event);
    }
    void PaintText(HDC hdc) override {
        if (fill == CLR_INVALID)
            return;
        HBRUSH brush = ::CreateSolidBrush(fill);
        ::FillRect(hdc, &m_paintRect, brush);
        ::DeleteObject(brush);
    }

    COLORREF fill = CLR_INVALID;
    std::vector<TUIEvent> events;

private:
    // Returns a copy in insertion order, or reversed with FindTopFirst so the child drawn on top
    // is tried first.
    std::vector<CControlUI*> Ordered(UINT flags) const {
        std::vector<CControlUI*> order = m_children;
        if (flags & FindTopFirst)
            std::reverse(order.begin(), order.end());
        return order;
    }

    std::vector<CControlUI*> m_children;
};

// Records the notifications a manager delivers, and runs a hook on each.
class CNotifyRecorder : public INotifyUI {
public:
    // The message is recorded before the hook runs, so the hook already sees it in seen.
    void Notify(TUINotify& msg) override {
        seen.push_back(msg);
        if (onNotify)
            onNotify(msg);
    }
    // Lists the types of the recorded notifications in the order they arrived.
    std::vector<std::string> Types() const {
        std::vector<std::string> types;
        for (const TUINotify& n : seen) types.push_back(n.type.GetData());
        return types;
    }

    std::vector<TUINotify> seen;
    std::function<void(TUINotify&)> onNotify;
};

}  // namespace uitest
