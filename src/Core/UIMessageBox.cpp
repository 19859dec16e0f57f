// The box's keys are judged on the way out of the thread's queue: a hook on
// the messages the thread takes (WH_GETMESSAGE, this thread only, for the
// box's life) turns every key message the box's record drops into a null
// message before the box's loop translates or dispatches it. Whatever runs
// the loop - the system's dialog loop, a window's nested one - the box
// sees only keys pressed while it stands. A box shown from inside another
// one's loop has a record of its own, which alone counts while it stands;
// the one hook serves them all and goes with the outermost box.
#include "UICommon.h"

#include "UIMessageBox.h"

#include "UIKeyPresses.h"

namespace ProbeUI {

namespace {

struct TBoxKeys {
    CUIKeyPresses presses;
    TBoxKeys* outer = nullptr;
};

// The innermost box standing on this thread, and the thread's hook.
thread_local TBoxKeys* standingBox = nullptr;
thread_local HHOOK boxHook = nullptr;

LRESULT CALLBACK DropKeysOfEarlierPresses(int code, WPARAM removal, LPARAM lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && removal == PM_REMOVE && standingBox != nullptr && msg != nullptr &&
        standingBox->presses.Drops(msg->message, msg->wParam, msg->lParam, true))
        msg->message = WM_NULL;
    return ::CallNextHookEx(boxHook, code, removal, lParam);
}

}  // namespace

int UIMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    TBoxKeys keys;
    keys.outer = standingBox;
    if (boxHook == nullptr)
        boxHook = ::SetWindowsHookExA(WH_GETMESSAGE, DropKeysOfEarlierPresses, nullptr,
                                      ::GetCurrentThreadId());
    standingBox = &keys;
    const int result = ::MessageBoxA(owner, text, caption, type);
    standingBox = keys.outer;
    if (standingBox == nullptr && boxHook != nullptr) {
        ::UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
    }
    return result;
}

}  // namespace ProbeUI
