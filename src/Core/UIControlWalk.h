// UIWalkControls: the one way to walk a list of controls while calling out
// to them.
//
// What a walk calls (a child's SetVisible, SetPos, SetManager, a lookup
// callback, a check box's Selected) may run handlers that remove, insert or
// move controls of the list, delete some of them, or delete the list's owner.
// A walk that kept its place by index would then skip the child after one
// that left, or visit one twice after an insertion in front of it. So the
// walk first takes a snapshot of the list, each control under a life watch,
// and then goes through the snapshot in order:
//   - a control is visited at most once, and only when, at its turn, it is
//     alive and still in the list (one that left, or was deleted, is passed
//     by);
//   - controls put into the list meanwhile are not visited;
//   - visit(control, index) gets the control's index in the list at that
//     moment;
//   - after each visit ownerGone() says whether the list's owner was deleted
//     with the list: then nothing of the list is read again and the walk
//     answers false. visit answering false ends the walk (answer true).
// Backwards walks the snapshot from the last control to the first.
//
// The snapshot's watches are quiet (UILifeWatch.h): holding a control in the
// snapshot does not make the delayed clean-up take it for one in use.
#pragma once

#include "UICommon.h"

#include "UILifeWatch.h"
#include "UIPtrArray.h"

#include <deque>

namespace ProbeUI {

namespace UIWalkDetail {

// The index of control in list, looked for at hint first (where it stands
// when nothing changed since the last step), then in the whole list; -1 when
// it is not there.
inline int FindFrom(const CUIPtrArray& list, void* control, int hint) {
    if (hint >= 0 && hint < list.GetSize() && list.GetAt(hint) == control)
        return hint;
    return list.Find(control);
}

}  // namespace UIWalkDetail

// T: the type the list's pointers were stored as (it has GetLifeToken()).
template <class T, class OwnerGone, class Visit>
bool UIWalkControls(const CUIPtrArray& list, OwnerGone ownerGone, Visit visit,
                    bool backwards = false) {
    struct TEntry {
        explicit TEntry(T* c)
            : control(c), watch(c != nullptr ? &c->GetLifeToken() : nullptr, CUILifeWatch::Quiet) {}
        T* control;
        CUILifeWatch watch;
    };
    const int count = list.GetSize();
    if (count == 0)
        return true;
    // A deque builds its elements in place and never moves them: the
    // watches are linked into the controls' tokens by address.
    std::deque<TEntry> snapshot;
    for (int n = 0; n < count; ++n)
        snapshot.emplace_back(static_cast<T*>(list.GetAt(backwards ? count - 1 - n : n)));
    int hint = backwards ? count - 1 : 0;
    for (TEntry& entry : snapshot) {
        if (entry.control == nullptr || entry.watch.Dead())
            continue;
        const int index = UIWalkDetail::FindFrom(list, entry.control, hint);
        if (index < 0)
            continue;
        hint = backwards ? index - 1 : index + 1;
        const bool more = visit(entry.control, index);
        if (ownerGone())
            return false;
        if (!more)
            break;
    }
    return true;
}

}  // namespace ProbeUI
