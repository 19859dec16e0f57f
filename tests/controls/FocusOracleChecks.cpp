// What the focus oracle (FocusOracle.h) reads back from the real windows:
// whose native window a window is, where the keys go, and the checks made
// after each step.
#include "FocusOracle.h"

#include "UICombo.h"
#include "UIRichEdit.h"
#include "UIWebBrowser.h"

#include "WindowReadback.h"

#include <sstream>
#include <string>

namespace focusoracle {

namespace {

// The framework's object of a window: a window of a system class that the
// framework made its own keeps it in a property, any other in its user data.
const void* WindowObjectOf(HWND hwnd) {
    if (const HANDLE object = ::GetPropA(hwnd, "WndX"))
        return object;
    return reinterpret_cast<const void*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

}  // namespace

// The item whose native window the window handle is, if any.
Item* Oracle::OwnerOf(HWND hwnd) {
    const void* object = WindowObjectOf(hwnd);
    for (Item& item : m_items) {
        if (NativeObject(item) != nullptr && NativeObject(item) == object)
            return &item;
        if (item.kind == Kind::Browser &&
            static_cast<CWebBrowserUI*>(item.control)->GetHostWindow() == hwnd)
            return &item;
    }
    return nullptr;
}

const void* Oracle::NativeObject(const Item& item) {
    if (item.kind == Kind::Edit)
        return static_cast<OracleEdit*>(item.control)->WindowObject();
    if (item.kind == Kind::DateTime)
        return static_cast<OracleDateTime*>(item.control)->WindowObject();
    return nullptr;
}

// The window that holds an item's native view (null: none open).
HWND Oracle::NativeOf(const Item& item) {
    if (item.kind == Kind::Browser)
        return static_cast<CWebBrowserUI*>(item.control)->GetHostWindow();
    const void* object = NativeObject(item);
    if (object == nullptr)
        return nullptr;
    for (auto& w : m_windows) {
        for (HWND child = ::GetWindow(w->Hwnd(), GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (WindowObjectOf(child) == object)
                return child;
        }
    }
    return nullptr;
}

// The selection a typed letter replaces, when the item has one now.
bool Oracle::Selection(Item& item, long& start, long& end) {
    if (item.kind == Kind::RichEdit) {
        static_cast<CRichEditUI*>(item.control)->GetSel(start, end);
        return true;
    }
    HWND native = NativeOf(item);
    if (native == nullptr)
        return false;
    DWORD s = 0, e = 0;
    ::SendMessageA(native, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<long>(s);
    end = static_cast<long>(e);
    return true;
}

// The item that holds the focus of the active window's manager.
Item* Oracle::FocusedInActiveWindow() {
    for (auto& w : m_windows) {
        if (::GetActiveWindow() != w->Hwnd())
            continue;
        CControlUI* focus = w->Manager().GetFocus();
        for (Item& item : m_items) {
            if (item.control == focus && item.window == w.get())
                return &item;
        }
    }
    return nullptr;
}

// The control is in its window's tree and it and every parent are
// visible (a tab's other page is not).
bool Oracle::Visible(const Item& item) {
    CControlUI* c = item.control;
    while (c != nullptr) {
        if (!c->IsVisible())
            return false;
        c = c->GetParent();
    }
    return true;
}

std::string Oracle::Check() {
    std::ostringstream out;
    // Every visible child window of either window belongs to a control
    // of that window and lies inside what shows of it.
    for (auto& w : m_windows) {
        for (HWND child = ::GetWindow(w->Hwnd(), GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (!::IsWindowVisible(child) || child == w->plain)
                continue;
            char cls[64] = "";
            ::GetClassNameA(child, cls, sizeof cls);
            Item* owner = OwnerOf(child);
            if (owner == nullptr) {
                out << "a visible " << cls << " in " << w->name << " belongs to no control\n";
                continue;
            }
            if (owner->window == nullptr) {
                out << owner->name << " was taken out, and its " << cls << " still shows in "
                    << w->name << "\n";
                continue;
            }
            if (owner->window != w.get()) {
                out << owner->name << " is in " << owner->window->name << ", its " << cls
                    << " shows in " << w->name << "\n";
                continue;
            }
            const RECT seen = winread::SeenOnScreen(child);
            const RECT shown = ShownOnScreen(*w, owner->control);
            RECT meet;
            if (!::IsRectEmpty(&seen) &&
                !(::IntersectRect(&meet, &seen, &shown) && ::EqualRect(&meet, &seen))) {
                out << owner->name << "'s " << cls << " shows at " << Text(seen)
                    << ", outside what shows of it " << Text(shown) << "\n";
                continue;
            }
            // Over its control, and cut to no less than what shows of it.
            RECT at;
            ::GetWindowRect(child, &at);
            RECT place = owner->control->GetPos();
            ::MapWindowPoints(w->Hwnd(), HWND_DESKTOP, reinterpret_cast<POINT*>(&place), 2);
            // (A window of no size stands nowhere: an edit not laid
            // out yet that holds the focus keeps one.)
            if (!::IsRectEmpty(&at) &&
                !(::IntersectRect(&meet, &at, &place) && ::EqualRect(&meet, &at)))
                out << owner->name << "'s " << cls << " stands at " << Text(at)
                    << ", not over its control at " << Text(place) << "\n";
            RECT wanted = {0, 0, 0, 0};
            ::IntersectRect(&wanted, &at, &shown);
            if (!::EqualRect(&wanted, &seen) && !(::IsRectEmpty(&wanted) && ::IsRectEmpty(&seen)))
                out << owner->name << "'s " << cls << " shows " << Text(seen) << " of " << Text(at)
                    << ", where " << Text(wanted) << " of it should show\n";
        }
    }
    for (Item& item : m_items) {
        // The browser's window stays a child of its first window when
        // the control moves: look for it wherever it is.
        if (item.kind == Kind::Browser) {
            HWND native = NativeOf(item);
            if (native != nullptr && ::IsWindowVisible(native) &&
                (item.window == nullptr || ::GetParent(native) != item.window->Hwnd()))
                out << item.name << "'s host window shows outside its control's window\n";
        }
        if (item.kind == Kind::Combo && (item.window == nullptr || !Visible(item))) {
            CComboWnd* drop = static_cast<CComboUI*>(item.control)->GetDropWindow();
            if (drop != nullptr && ::IsWindowVisible(drop->GetHWND()))
                out << item.name << "'s list is still down while it "
                    << (item.window == nullptr ? "is taken out" : "is hidden") << "\n";
        }
        // What was typed stays.
        if (Types(item.kind)) {
            const std::string now = Text(item.control->GetText());
            if (now != item.text)
                out << item.name << " reads \"" << now << "\", typed \"" << item.text << "\"\n";
        }
    }
    // The focus: never on a control that is hidden or out of the tree;
    // in the active window, where the keys go. With another program in
    // front, where the keys go is not judged.
    const HWND front = ::GetForegroundWindow();
    if (front == nullptr || ::GetWindowThreadProcessId(front, nullptr) != ::GetCurrentThreadId())
        m_stepExcused = true;
    for (auto& w : m_windows) {
        CControlUI* focus = w->Manager().GetFocus();
        for (Item& item : m_items) {
            if (item.control != focus)
                continue;
            if (item.window != w.get()) {
                out << w->name << "'s focus stays on " << item.name << ", which "
                    << (item.window == nullptr ? "was taken out" : "moved to another window")
                    << "\n";
            } else if (!Visible(item)) {
                out << w->name << "'s focus stays on " << item.name << ", which is hidden\n";
            } else if (::GetActiveWindow() == w->Hwnd() && ::GetForegroundWindow() == w->Hwnd() &&
                       (Types(item.kind) || item.kind == Kind::DateTime)) {
                HWND keys = ::GetFocus();
                HWND wanted = item.kind == Kind::RichEdit ? w->Hwnd() : NativeOf(item);
                // Keys in the plain window are where the user sent them
                // (judged after each step, in Step).
                if (keys != w->plain && (wanted == nullptr || keys != wanted)) {
                    char cls[64] = "none";
                    if (keys != nullptr)
                        ::GetClassNameA(keys, cls, sizeof cls);
                    out << item.name << " holds " << w->name << "'s focus, and the keys go to "
                        << cls << (wanted == nullptr ? " (it has no native window)" : "")
                        << "; it shows at " << Text(ShownOnScreen(*w, item.control)) << "\n";
                }
            }
        }
    }
    return out.str();
}

}  // namespace focusoracle
