// CUILifeToken and CUILifeWatch: how code that calls out learns whether an
// object it holds was deleted meanwhile.
//
// An object that the code it calls may delete (a control, a manager, a
// delegate list) keeps a CUILifeToken as a member. A function about to call
// out puts a CUILifeWatch on the stack over that token; afterwards Dead()
// says whether the object is gone, and nothing of it may be touched then.
// The token links the watches over it, innermost first, and its destructor
// marks every one of them, so watches may nest and an outer watch learns of
// the deletion even while an inner one is still on the stack.
//
// CUIWatchedPtr holds a pointer the same way and reads null once its object
// is gone; IsWatched tells the delayed clean-up that a handler of the object
// is still running. A quiet watch learns of the deletion like any other but
// does not count for IsWatched: a walk holds one over every control of its
// snapshot, and the controls it has not reached are not in use.
//
// Whoever waits for an object to be out of use (the delayed clean-up, for a
// removed control whose handler is still on the stack) asks the token to
// WakeWhenIdle: the watch that ends as the last one not quiet, or the
// token's end, then calls the process's idle hook once. Waiting costs
// nothing while the handler runs, and learning that it returned costs one
// call, however large the object is.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

class CUILifeWatch;

class CUILifeToken {
public:
    CUILifeToken() = default;
    ~CUILifeToken();
    CUILifeToken(const CUILifeToken&) = delete;
    CUILifeToken& operator=(const CUILifeToken&) = delete;

    // A watch over the object that is not quiet is on the stack right now.
    bool IsWatched() const;
    // The idle hook runs once the last watch not quiet ends (or the object
    // goes), then the request is spent.
    void WakeWhenIdle() { m_wakeWhenIdle = true; }
    // One hook for the process, set by whoever waits (the manager).
    static void SetIdleHook(void (*hook)());

private:
    friend class CUILifeWatch;
    void Wake();
    CUILifeWatch* m_innermost = nullptr;
    bool m_wakeWhenIdle = false;
};

class CUILifeWatch {
public:
    // Busy: code holding the object is running (IsWatched answers true).
    // Quiet: the holder only wants to learn whether the object goes.
    enum Use { Busy, Quiet };

    // A null token watches nothing: Dead() stays false.
    explicit CUILifeWatch(CUILifeToken* token, Use use = Busy);
    explicit CUILifeWatch(CUILifeToken& token, Use use = Busy) : CUILifeWatch(&token, use) {}
    ~CUILifeWatch();
    CUILifeWatch(const CUILifeWatch&) = delete;
    CUILifeWatch& operator=(const CUILifeWatch&) = delete;

    bool Dead() const { return m_dead; }

private:
    friend class CUILifeToken;
    CUILifeToken* m_token;  // null once the object is gone
    CUILifeWatch* m_outer;
    bool m_dead;
    bool m_quiet;
};

// A pointer to an object with GetLifeToken(), held across a callout.
template <class T>
class CUIWatchedPtr {
public:
    explicit CUIWatchedPtr(T* object)
        : m_object(object), m_watch(object != nullptr ? &object->GetLifeToken() : nullptr) {}
    CUIWatchedPtr(const CUIWatchedPtr&) = delete;
    CUIWatchedPtr& operator=(const CUIWatchedPtr&) = delete;

    // Null when the object was null or has been deleted. The raw pointer is
    // taken only by name: stored in a member it would look watched and not
    // be, so every place that keeps one says so with Get().
    T* Get() const { return m_watch.Dead() ? nullptr : m_object; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }

private:
    T* m_object;
    CUILifeWatch m_watch;
};

}  // namespace ProbeUI
