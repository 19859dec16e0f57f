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
// The snapshot is taken only when it is needed. The walk watches the list
// (CUIPtrArrayWatcher) and, while nothing changes, goes through it by index:
// then the controls it has not reached are exactly those after its place,
// still there and alive (a control leaves a list before it is deleted). Only
// when something is about to change the list does the walk copy the part it
// has not reached, each control under a life watch, and go on through that
// copy. A walk over a list that stays as it is allocates nothing and costs
// a plain index loop; one that sees a change pays one copy of what was left.
//
// The snapshot's watches are quiet (UILifeWatch.h): holding a control in the
// snapshot does not make the delayed clean-up take it for one in use.
#pragma once

#include "UICommon.h"

#include "UILifeWatch.h"
#include "UIPtrArray.h"

#include <deque>
#include <memory>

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

// The state of one walk: where it stands in the list and, once the list
// changed, the snapshot of what it had not reached.
template <class T>
class CWalk : public CUIPtrArrayWatcher {
public:
    struct TEntry {
        explicit TEntry(T* c)
            : control(c), watch(c != nullptr ? &c->GetLifeToken() : nullptr, CUILifeWatch::Quiet) {}
        T* control;
        CUILifeWatch watch;
    };

    CWalk(const CUIPtrArray& list, bool backwards)
        : m_list(&list),
          m_backwards(backwards),
          m_next(backwards ? list.GetSize() - 1 : 0),
          m_end(backwards ? -1 : list.GetSize()),
          m_copied(false) {
        list.AddWatcher(this);
    }
    ~CWalk() {
        if (m_list != nullptr && !m_copied)
            m_list->RemoveWatcher(this);
    }
    CWalk(const CWalk&) = delete;
    CWalk& operator=(const CWalk&) = delete;

    // Nothing changed the list since the walk began.
    bool Unchanged() const { return !m_copied; }
    // The next index to visit while the list is unchanged; false at the end.
    bool NextIndex(int& index) {
        if (m_next == m_end)
            return false;
        index = m_next;
        m_next += m_backwards ? -1 : 1;
        return true;
    }
    // Where the first control of the snapshot stood when it was taken.
    int SnapshotHint() const { return m_next; }
    // Empty until the list changed.
    std::deque<TEntry>& Snapshot() { return *m_snapshot; }

    void ArrayChanging(const CUIPtrArray& list) override {
        // Appends move nothing and tell no one, so the controls not reached
        // yet still stand from m_next to m_end.
        m_snapshot.reset(new std::deque<TEntry>);
        for (int i = m_next; i != m_end; i += m_backwards ? -1 : 1)
            m_snapshot->emplace_back(static_cast<T*>(list.GetAt(i)));
        m_copied = true;
        // The snapshot's watches look after the rest.
        list.RemoveWatcher(this);
    }
    void ArrayGone() override { m_list = nullptr; }

private:
    const CUIPtrArray* m_list;
    const bool m_backwards;
    int m_next;
    const int m_end;
    bool m_copied;
    // A deque builds its elements in place and never moves them: the
    // watches are linked into the controls' tokens by address. Made only
    // when needed: an empty deque already takes two blocks from the heap.
    std::unique_ptr<std::deque<TEntry>> m_snapshot;
};

}  // namespace UIWalkDetail

// T: the type the list's pointers were stored as (it has GetLifeToken()).
template <class T, class OwnerGone, class Visit>
bool UIWalkControls(const CUIPtrArray& list, OwnerGone ownerGone, Visit visit,
                    bool backwards = false) {
    if (list.GetSize() == 0)
        return true;
    UIWalkDetail::CWalk<T> walk(list, backwards);
    int index = 0;
    while (walk.Unchanged() && walk.NextIndex(index)) {
        T* control = static_cast<T*>(list.GetAt(index));
        if (control == nullptr)
            continue;
        const bool more = visit(control, index);
        if (ownerGone())
            return false;
        if (!more)
            return true;
    }
    if (walk.Unchanged())
        return true;
    int hint = walk.SnapshotHint();
    for (auto& entry : walk.Snapshot()) {
        if (entry.control == nullptr || entry.watch.Dead())
            continue;
        const int at = UIWalkDetail::FindFrom(list, entry.control, hint);
        if (at < 0)
            continue;
        hint = backwards ? at - 1 : at + 1;
        const bool more = visit(entry.control, at);
        if (ownerGone())
            return false;
        if (!more)
            break;
    }
    return true;
}

}  // namespace ProbeUI
