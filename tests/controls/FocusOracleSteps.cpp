// The steps of the focus oracle (FocusOracle.h): what a user does, each
// drawn from the seed and told in the line the seed prints for it.
#include "FocusOracle.h"

#include "UIBoxLayout.h"
#include "UITabLayout.h"

#include "WindowHarness.h"

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace focusoracle {

namespace {

// Reads at most 255 characters of the window's text; it is compared before and after a letter is
// typed into the plain window.
std::string WindowText(HWND hwnd) {
    char text[256] = "";
    ::GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

}  // namespace

// Picks a point to click in three ways: one time in six inside either window's plain child window;
// otherwise a placed item that shows some part of itself; and, when no item shows or one time in
// three, a filler, the header or the dock. The targets are gathered before any draw, so the draws
// a seed makes stay the same from run to run.
void Oracle::Click(std::ostringstream& what) {
    // An item that shows, or the filler, the header, the dock.
    struct Target {
        Window* w;
        CControlUI* c;
        std::string name;
    };
    std::vector<Target> targets;
    for (Item* item : Placed()) {
        RECT shown = ShownOnScreen(*item->window, item->control);
        if (!::IsRectEmpty(&shown))
            targets.push_back(Target{item->window, item->control, item->name});
    }
    // Every caret is forgotten, even when the click below is never sent, since a click may move
    // the caret of whatever control it lands in.
    for (Item& item : m_items) item.caret = -1;
    if (Pick(6) == 0) {
        Window& w = AnyWindow();
        RECT at;
        ::GetWindowRect(w.plain, &at);
        // Kept one pixel inside each edge. For the 70 x 20 plain window, x runs from left+1 to
        // left+68 and y from top+1 to top+18.
        POINT pt = {at.left + 1 + Pick(at.right - at.left - 2),
                    at.top + 1 + Pick(at.bottom - at.top - 2)};
        what << " click " << w.name << ".plain at " << pt.x << "," << pt.y;
        // The window is activated first, as a real click would do, so that the hit test below sees
        // it in that state.
        if (::GetActiveWindow() != w.Hwnd()) {
            what << " (activates " << w.name << ")";
            winharness::ActivateWindow(w.Hwnd());
        }
        // Another window may cover the point; then no click is sent and the line only says so.
        if (::WindowFromPoint(pt) != w.plain) {
            what << ": something else lies there";
            return;
        }
        ::ScreenToClient(w.plain, &pt);
        winharness::SendClick(w.plain, pt.x, pt.y, true);
        return;
    }
    if (targets.empty() || Pick(3) == 0) {
        Window& w = AnyWindow();
        std::vector<CControlUI*> others = w.fillers;
        others.push_back(w.header);
        others.push_back(w.dock);
        CControlUI* c = others[Pick(static_cast<int>(others.size()))];
        targets.clear();
        targets.push_back(Target{&w, c, w.name + ".filler"});
    }
    Target t = targets[Pick(static_cast<int>(targets.size()))];
    RECT shown = ShownOnScreen(*t.w, t.c);
    // The header, dock or a filler may show nothing, for instance when the dock is hidden.
    if (::IsRectEmpty(&shown)) {
        what << " click on " << t.name << ": nothing of it shows";
        return;
    }
    // Pick(n) gives 0..n-1, so the point stays inside a RECT whose right and bottom are exclusive.
    // With left 10 and right 50, x runs from 10 to 49.
    POINT pt = {shown.left + Pick(shown.right - shown.left),
                shown.top + Pick(shown.bottom - shown.top)};
    what << " click " << t.name << " at " << pt.x << "," << pt.y;
    // A click activates the window it lands in.
    if (::GetActiveWindow() != t.w->Hwnd()) {
        what << " (activates " << t.w->name << ")";
        winharness::ActivateWindow(t.w->Hwnd());
    }
    // WindowFromPoint gives the topmost window at the point. GetAncestor maps a native child, such
    // as an edit, a date picker or a browser host, to its top-level window. Anything else means
    // another window covers the target.
    HWND under = ::WindowFromPoint(pt);
    if (under == nullptr || ::GetAncestor(under, GA_ROOT) != t.w->Hwnd()) {
        what << " lands on no window of ours";
        return;
    }
    char cls[64] = "";
    ::GetClassNameA(under, cls, sizeof cls);
    // A native child lying over the control takes the click itself, as it would from a real mouse.
    if (under != t.w->Hwnd())
        what << " on " << cls;
    ::ScreenToClient(under, &pt);
    winharness::SendClick(under, pt.x, pt.y, true);
}

// Types one letter where the keys go now, then checks every control that types. Only the focused
// item of the active window may have changed, at its caret or over its selection. Returns the
// problems as lines, empty when none, and updates each item's text and caret.
std::string Oracle::Type(std::ostringstream& what) {
    const char letter = static_cast<char>('a' + Pick(26));
    // With no keyboard focus, the key goes to the active window. With neither, nothing is typed.
    HWND target = ::GetFocus();
    if (target == nullptr)
        target = ::GetActiveWindow();
    char cls[64] = "";
    if (target != nullptr)
        ::GetClassNameA(target, cls, sizeof cls);
    what << " type '" << letter << "' into " << (target != nullptr ? cls : "nothing");
    Item* focused = FocusedInActiveWindow();
    if (focused != nullptr)
        what << " (focus: " << focused->name << ")";
    if (target == nullptr)
        return "";
    // Keys the user sent into a plain window go there.
    const bool plain = IsPlain(target);
    const std::string plainBefore = plain ? WindowText(target) : "";
    // A letter only has a receiver when the active window's focused item is an edit or a rich
    // edit. With the focus on a date picker or a combo, any text that changes is stray.
    Item* receiver = !plain && focused != nullptr && Types(focused->kind) ? focused : nullptr;
    long start = 0, end = 0;
    // Read before the key is sent, because the letter replaces this selection.
    const bool selected = receiver != nullptr && Selection(*receiver, start, end);
    const std::string before = receiver != nullptr ? receiver->text : "";
    // A letter's virtual-key code is its upper-case ASCII code, so 'c' becomes 'C' (0x43).
    const WORD vk = static_cast<WORD>('A' + (letter - 'a'));
    const UINT scan = ::MapVirtualKeyA(vk, 0);
    // These are captured so that a change of activation while the key is being pumped can be
    // noticed.
    const HWND foreground = ::GetForegroundWindow();
    const int deactivations = g_deactivations;
    ::PostMessageA(target, WM_KEYDOWN, vk, 1 | (scan << 16));
    ::PostMessageA(target, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
    Pump();
    // Tests of other programs run beside this one: when one of them took
    // the activation meanwhile, where the key went is not judged.
    if (::GetForegroundWindow() != foreground || ::GetActiveWindow() != foreground ||
        g_deactivations != deactivations) {
        what << " (another program took the activation: not judged)";
        m_stepExcused = true;
        // A control the letter reached anyway has its caret where that
        // letter left it, which this step did not follow.
        for (Item& item : m_items) {
            if (!Types(item.kind))
                continue;
            const std::string text = Text(item.control->GetText());
            if (text != item.text)
                item.caret = -1;
            item.text = text;
        }
        return "";
    }
    // No other control takes it.
    std::string stray;
    // A change in any other control means the letter went astray. Its text is taken over, so the
    // stray is reported once and not again by Check.
    for (Item& item : m_items) {
        if (&item == receiver || !Types(item.kind))
            continue;
        const std::string text = Text(item.control->GetText());
        if (text != item.text) {
            stray += "the letter '" + std::string(1, letter) + "' landed in " + item.name +
                     " (now \"" + text +
                     "\"), which does not hold the focus of the active window\n";
            item.text = text;
        }
    }
    if (plain && WindowText(target) != plainBefore + letter)
        stray += "the letter '" + std::string(1, letter) +
                 "' typed into the plain window did not land there\n";
    if (receiver == nullptr)
        return stray;
    const std::string now = Text(receiver->control->GetText());
    std::string expected = before;
    // Right after the letter typed before, when nothing moved the caret
    // since; else over the selection the control shows.
    long from = -1, to = -1;
    // The bounds check keeps substr inside the text. Before "abc", caret 1, letter 'x': expected
    // "axbc", and the caret becomes 2.
    if (receiver->caret >= 0 && static_cast<size_t>(receiver->caret) <= before.size()) {
        from = to = receiver->caret;
    } else if (selected && start >= 0 && end >= start &&
               static_cast<size_t>(end) <= before.size()) {
        from = start;
        to = end;
    }
    bool landed;
    // Without a known position, any single inserted copy of the letter counts. Before "ab", now
    // "axb": removing index 1 gives "ab", so the letter landed.
    if (from >= 0) {
        expected = before.substr(0, from) + letter + before.substr(to);
        landed = now == expected;
    } else {
        // Without a selection to go by, anywhere in the text will do.
        expected = before + letter;
        landed = false;
        for (size_t i = 0; !landed && i < now.size(); ++i)
            landed = now[i] == letter && now.substr(0, i) + now.substr(i + 1) == before;
        if (landed)
            from = static_cast<long>(now.find(letter));
    }
    if (landed) {
        receiver->text = now;
        receiver->caret = from + 1;
        return stray;
    }
    // A miss leaves the caret unknown, so the next letter is judged by the selection or by the
    // fallback.
    receiver->caret = -1;
    return stray + "the letter '" + std::string(1, letter) + "' typed with the focus on " +
           receiver->name + " did not land in it: it reads \"" + now + "\", expected \"" +
           expected + "\"\n";
}

void Oracle::Wheel(std::ostringstream& what) {
    Window& w = AnyWindow();
    RECT shown = ShownOnScreen(w, w.box);
    if (::IsRectEmpty(&shown)) {
        what << " wheel over " << w.name << ".box: it does not show";
        return;
    }
    const int notches = 1 + Pick(3);
    // Between one and three notches in either direction, for example -3 x 120 = -360.
    const int delta = (Pick(2) == 0 ? -1 : 1) * notches * WHEEL_DELTA;
    const POINT pt = {shown.left + Pick(shown.right - shown.left),
                      shown.top + Pick(shown.bottom - shown.top)};
    what << " wheel " << delta << " over " << w.name << ".box at " << pt.x << "," << pt.y;
    // The point is in screen coordinates, as WM_MOUSEWHEEL carries it. The high word of wParam
    // holds the signed delta. The message goes to the host window, not to the window under the
    // point.
    w.host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                MAKELPARAM(pt.x, pt.y));
}

void Oracle::ScrollTo(std::ostringstream& what) {
    Window& w = AnyWindow();
    // One time in four the box scrolls back to the top; otherwise it goes to a position from 0 to
    // 399.
    const int to = Pick(4) == 0 ? 0 : Pick(400);
    what << " " << w.name << ".box.SetScrollPos(0," << to << ")";
    w.box->SetScrollPos(SIZE{0, to});
}

void Oracle::HideOrShow(std::ostringstream& what) {
    std::vector<Item*> placed = Placed();
    // With nothing placed, or one time in four, the box or the dock is toggled instead of an item.
    if (placed.empty() || Pick(4) == 0) {
        Window& w = AnyWindow();
        CControlUI* c = Pick(2) == 0 ? static_cast<CControlUI*>(w.box) : w.dock;
        what << " " << w.name << (c == w.box ? ".box" : ".dock")
             << (c->IsVisible() ? " hidden" : " shown");
        c->SetVisible(!c->IsVisible());
        return;
    }
    Item* item = placed[Pick(static_cast<int>(placed.size()))];
    what << " " << item->name << (item->control->IsVisible() ? " hidden" : " shown");
    item->control->SetVisible(!item->control->IsVisible());
}

// A handler's busy guard: the control, or the box it stands in, disabled
// or hidden and back in one go. One that held its window's focus holds it
// again once the step is settled (checked in Step).
void Oracle::Busy(std::ostringstream& what) {
    std::vector<Item*> placed = Placed();
    if (placed.empty()) {
        what << " nothing to guard";
        return;
    }
    Item* item = placed[Pick(static_cast<int>(placed.size()))];
    // One time in three the control's parent, the box it stands in, is guarded instead.
    CControlUI* guarded = Pick(3) == 0 ? item->control->GetParent() : item->control;
    const bool hide = Pick(2) == 0;
    // Something already off is left alone: switching it off and back on would tell nothing.
    if (guarded == nullptr || !guarded->IsVisible() || !guarded->IsEnabled()) {
        what << " " << item->name << " not guarded (off already)";
        return;
    }
    // Recorded only when the item held its window's focus, so that Step can check it holds the
    // focus again.
    if (item->window->Manager().GetFocus() == item->control)
        m_guarded = item;
    what << " " << item->name << (m_guarded != nullptr ? " (focused)" : "")
         << (guarded == item->control ? "" : "'s box")
         << (hide ? " hidden and shown" : " disabled and enabled") << " by a busy handler";
    // Both calls run with no message pumped between them, as within one handler.
    if (hide) {
        guarded->SetVisible(false);
        guarded->SetVisible(true);
    } else {
        guarded->SetEnabled(false);
        guarded->SetEnabled(true);
    }
}

void Oracle::SwitchPage(std::ostringstream& what) {
    Window& w = AnyWindow();
    const int page = w.tab->GetCurSel() == 0 ? 1 : 0;
    what << " " << w.name << ".tab page " << page;
    w.tab->SelectItem(page);
}

void Oracle::Resize(std::ostringstream& what) {
    Window& w = AnyWindow();
    // Width from 120 to 280, height from 50 to 250.
    const int width = 120 + Pick(161);
    const int height = 50 + Pick(201);
    what << " " << w.name << " resized to " << width << "x" << height;
    ::SetWindowPos(w.Hwnd(), nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The user types, the window is resized under the keys (a letter typed
// before the paint that follows the resize, one after it).
std::string Oracle::ResizeWhileTyping(std::ostringstream& what) {
    // The first letter is typed before the resize, the second right after it, and the third after
    // Settle's layout and paint. Problems from all three are joined.
    std::string problems = Type(what);
    HWND active = ::GetActiveWindow();
    Window* w = nullptr;
    // Only the active window of ours is resized, since that is where the keys go.
    for (auto& each : m_windows) {
        if (each->Hwnd() == active)
            w = each.get();
    }
    if (w == nullptr) {
        what << "; no window of ours is active to resize";
        return problems;
    }
    const int width = 120 + Pick(161);
    const int height = 50 + Pick(201);
    what << "; " << w->name << " resized to " << width << "x" << height << ";";
    ::SetWindowPos(w->Hwnd(), nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    problems += Type(what);
    Settle();
    what << ";";
    return problems + Type(what);
}

void Oracle::HeaderHeight(std::ostringstream& what) {
    Window& w = AnyWindow();
    // From 5 to 124 pixels.
    const int height = 5 + Pick(120);
    what << " " << w.name << ".header height " << height;
    w.header->SetFixedHeight(height);
}

// Out and in again somewhere, in one handler, perhaps focused at once.
bool Oracle::Move(std::ostringstream& what) {
    std::vector<Item*> placed = Placed();
    // With nothing placed this becomes PutBack, which becomes FocusControl when nothing is kept.
    // The result tells whether the step set a focus.
    if (placed.empty())
        return PutBack(what);
    Item* item = placed[Pick(static_cast<int>(placed.size()))];
    Window& w = AnyWindow();
    CContainerUI* into = AnyContainer(w);
    const bool focus = Pick(2) == 0;
    // Read before TakeOutOf, since taking the control out may clear its window's focus.
    const bool hadFocus = item->window->Manager().GetFocus() == item->control;
    TakeOutOf(*item);
    // Drawn after the item is out, so that when into is its old container the position counts
    // without it. 0..count lets it go at the end.
    const int at = Pick(into->GetCount() + 1);
    what << " " << item->name << (hadFocus ? " (focused)" : "") << " moved into "
         << ContainerName(w, into) << "@" << at << (focus ? ", focused at once" : "");
    PutInto(*item, w, into, at);
    // Focused in the same handler, with no pump between placing and focusing.
    if (focus)
        w.Manager().SetFocus(item->control);
    return focus;
}

void Oracle::TakeOut(std::ostringstream& what) {
    std::vector<Item*> placed = Placed();
    if (placed.empty()) {
        PutBack(what);
        return;
    }
    Item* item = placed[Pick(static_cast<int>(placed.size()))];
    const bool hadFocus = item->window->Manager().GetFocus() == item->control;
    what << " " << item->name << (hadFocus ? " (focused)" : "") << " taken out and kept";
    TakeOutOf(*item);
}

bool Oracle::PutBack(std::ostringstream& what) {
    std::vector<Item*> kept = Kept();
    if (kept.empty()) {
        FocusControl(what);
        return true;
    }
    Item* item = kept[Pick(static_cast<int>(kept.size()))];
    Window& w = AnyWindow();
    CContainerUI* into = AnyContainer(w);
    const int at = Pick(into->GetCount() + 1);
    const bool focus = Pick(2) == 0;
    what << " " << item->name << " put back into " << ContainerName(w, into) << "@" << at
         << (focus ? ", focused at once" : "");
    PutInto(*item, w, into, at);
    if (focus)
        w.Manager().SetFocus(item->control);
    return focus;
}

void Oracle::FocusNothing(std::ostringstream& what) {
    Window& w = AnyWindow();
    what << " " << w.name << ".SetFocus(nullptr)";
    w.Manager().SetFocus(nullptr);
}

void Oracle::FocusControl(std::ostringstream& what) {
    std::vector<Item*> placed = Placed();
    if (placed.empty()) {
        what << " nothing to focus";
        return;
    }
    Item* item = placed[Pick(static_cast<int>(placed.size()))];
    what << " " << item->window->name << ".SetFocus(" << item->name << ")";
    item->window->Manager().SetFocus(item->control);
}

void Oracle::Activate(std::ostringstream& what) {
    Window& w = AnyWindow();
    what << " activate " << w.name;
    winharness::ActivateWindow(w.Hwnd());
}

// A pop-up owned by a window opens, takes the activation and closes, as
// a message box does; the owner is active again.
void Oracle::PopUp(std::ostringstream& what) {
    Window& w = AnyWindow();
    what << " a pop-up of " << w.name << " opened and closed";
    // For a popup, the parent argument makes w its owner.
    HWND popup = ::CreateWindowExA(0, "STATIC", "pop-up", WS_POPUP | WS_VISIBLE, At(100, 100).x,
                                   At(100, 100).y, 80, 40, w.Hwnd(), nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
    winharness::ActivateWindow(popup);
    // Pumped after it opens and after it closes, so that w learns of losing and regaining the
    // activation. If it is not active again, it is activated.
    Pump();
    ::DestroyWindow(popup);
    Pump();
    if (::GetActiveWindow() != w.Hwnd())
        winharness::ActivateWindow(w.Hwnd());
}

// The user goes to another program and comes back: a window of another
// thread (another input queue, as another program's) takes the
// activation, closes, and the window is activated again.
void Oracle::Away(std::ostringstream& what) {
    Window& w = AnyWindow();
    what << " away to another program and back to " << w.name;
    std::atomic<HWND> other{nullptr};
    std::atomic<bool> back{false};
    const POINT at = At(480, 150);
    // The window is made on another thread, so it has its own input queue. The thread destroys it
    // itself, since only the creating thread can destroy a window. The lambda holds references to
    // the two atomics, which stay alive because of the join below.
    std::thread program([&other, &back, at] {
        HWND hwnd =
            ::CreateWindowExA(0, "STATIC", "elsewhere", WS_POPUP | WS_VISIBLE, at.x, at.y, 80, 40,
                              nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
        winharness::ActivateWindow(hwnd);
        other = hwnd;
        while (!back) winharness::PumpMessages(5);
        ::DestroyWindow(hwnd);
    });
    // Ours learn of it meanwhile, as from another program.
    while (other == nullptr) Pump();
    Pump();
    // When ours is still active or still has a keyboard focus, the switch did not take, and the
    // line says so.
    if (::GetActiveWindow() == w.Hwnd() || ::GetFocus() != nullptr)
        what << " (ours stayed active)";
    back = true;
    program.join();
    Pump();
    winharness::ActivateWindow(w.Hwnd());
}

// What a message loop does between two steps: the queued messages (the
// delayed clean-up, a posted close), a layout and paint of each window.
void Oracle::Settle() {
    // Queued messages run first. Then each window is invalidated without erasing and painted at
    // once; a second pass paints anything the first paint, or the messages after it, left invalid.
    Pump();
    for (auto& w : m_windows) {
        ::InvalidateRect(w->Hwnd(), nullptr, FALSE);
        ::UpdateWindow(w->Hwnd());
    }
    Pump();
    for (auto& w : m_windows) ::UpdateWindow(w->Hwnd());
    Pump();
}

}  // namespace focusoracle
