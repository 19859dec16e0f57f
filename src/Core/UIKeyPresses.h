// CUIKeyPresses: one press, one action - the keys a window saw pressed.
//
// A key held down comes as its press, then auto-repeats (the press again,
// marked "was down"), then its release. Only the window that saw the press
// may act on the rest: a key pressed where the user aimed - a button that
// opened a dialog, a field whose Return showed a message box - and still
// held must not act on the window that came up meanwhile. Each place that
// takes the keys for a window keeps one record (the manager for its window
// and the native windows its controls open, the program's message boxes
// for their life) and asks it of every key message; the rule is here and
// nowhere else. Whether a repeat that passes may act is its handler's
// question: keys that move or edit go on repeating, an announcement is
// made once (CManagerUI::IsKeyRepeat).
#pragma once

#include "UICommon.h"

#include <bitset>

namespace ProbeUI {

class CUIKeyPresses {
public:
    // The message is an auto-repeat of a held key: a press, or the
    // shortcut character of one, whose key was down already.
    static bool IsAutoRepeat(UINT message, LPARAM lParam) {
        return (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_SYSCHAR) &&
               (lParam & kWasDown) != 0;
    }

    // True for a key message that acts on nothing: an auto-repeat or a
    // release of a key whose press was not seen since the record began or
    // was last forgotten. A press is noted; a release ends it when the
    // message goes no further (last).
    bool Drops(UINT message, WPARAM wParam, LPARAM lParam, bool last) {
        const size_t key = static_cast<size_t>(wParam & 0xFF);
        switch (message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (IsAutoRepeat(message, lParam))
                    return !m_pressed.test(key);
                m_pressed.set(key);
                return false;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                if (!m_pressed.test(key))
                    return true;
                if (last)
                    m_pressed.reset(key);
                return false;
            default:
                return false;
        }
    }

    // The keys went to another window: what is held now was pressed there.
    void Forget() { m_pressed.reset(); }

private:
    static const LPARAM kWasDown = 0x40000000;
    std::bitset<256> m_pressed;
};

}  // namespace ProbeUI
