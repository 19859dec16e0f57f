// Delegates and delegate lists.
//
// A delegate is a callback taking one untyped parameter and answering true
// (go on) or false (stop): CDelegateStatic wraps a free function, CDelegate<O, T>
// an object and a member function of T (O is T or derives from it). Two
// delegates are equal when their object and their function are.
//
// CDelegateList owns copies of the delegates added to it and calls them in
// order until one answers false. It stays consistent when a delegate changes
// the list while it is being invoked:
//   - a delegate removed during Invoke is taken out of the running order at
//     once (it is not called if its turn has not come) but deleted only when
//     the outermost Invoke returns, so a delegate may remove itself;
//   - a delegate added during Invoke is first called by the next Invoke;
//   - when the list itself is destroyed by a delegate, Invoke notices, touches
//     nothing more and answers false.
#pragma once

#include "UICommon.h"

#include "UILifeWatch.h"
#include "UIPtrArray.h"

#include <cstring>

namespace ProbeUI {

class CDelegateBase {
public:
    CDelegateBase(void* object, void* function);
    CDelegateBase(const CDelegateBase& rhs);
    virtual ~CDelegateBase();
    // A heap copy of the same kind.
    virtual CDelegateBase* Copy() const = 0;
    virtual bool Invoke(void* param) = 0;

    bool Equals(const CDelegateBase& rhs) const;
    bool operator()(void* param);
    void* GetObject() const;
    void* GetFunction() const;

private:
    CDelegateBase& operator=(const CDelegateBase&) = delete;

    void* m_pObject;
    void* m_pFn;
};

class CDelegateStatic : public CDelegateBase {
public:
    typedef bool (*Fn)(void* param);

    CDelegateStatic(Fn fn);
    CDelegateStatic(const CDelegateStatic& rhs);
    CDelegateBase* Copy() const override;
    bool Invoke(void* param) override;
};

template <class O, class T>
class CDelegate : public CDelegateBase {
public:
    typedef bool (T::*Fn)(void* param);

    CDelegate(O* object, Fn fn) : CDelegateBase(object, FunctionWord(fn)), m_pFn(fn) {}
    CDelegate(const CDelegate& rhs) : CDelegateBase(rhs), m_pFn(rhs.m_pFn) {}
    CDelegateBase* Copy() const override { return new CDelegate(*this); }
    // Through the full member-function pointer, so a virtual handler runs
    // the object's own override and the this-adjustment is applied.
    bool Invoke(void* param) override { return (static_cast<O*>(GetObject())->*m_pFn)(param); }

private:
    // The pointer's first word (the function's address, or its virtual table
    // slot) is the delegate's function for comparisons.
    static void* FunctionWord(Fn fn) {
        static_assert(sizeof(Fn) >= sizeof(void*),
                      "member-function pointer smaller than a pointer");
        void* word;
        memcpy(&word, &fn, sizeof(word));
        return word;
    }

    Fn m_pFn;
};

inline CDelegateStatic MakeDelegate(bool (*fn)(void* param)) {
    return CDelegateStatic(fn);
}

template <class O, class T>
CDelegate<O, T> MakeDelegate(O* object, bool (T::*fn)(void* param)) {
    return CDelegate<O, T>(object, fn);
}

class CDelegateList {
public:
    typedef bool (*Fn)(void* param);

    CDelegateList();
    ~CDelegateList();
    // Owns its delegates: not copyable.
    CDelegateList(const CDelegateList&) = delete;
    CDelegateList& operator=(const CDelegateList&) = delete;

    // At least one delegate (not counting those removed during an Invoke).
    bool HasHandlers() const;
    operator bool() const;

    // Appends a copy of d unless an equal delegate is present.
    void Add(const CDelegateBase& d);
    void AddFunction(Fn fn);
    // Deletes the first equal delegate; absent: nothing.
    void Remove(const CDelegateBase& d);
    void RemoveFunction(Fn fn);
    void operator+=(const CDelegateBase& d);
    void operator+=(Fn fn);
    void operator-=(const CDelegateBase& d);
    void operator-=(Fn fn);

    // Each delegate in order; the first false ends the call with false; all
    // true, or no delegate, gives true.
    bool Invoke(void* param);
    bool operator()(void* param);

    // Delegates held, counting any removed during a running Invoke whose
    // deletion waits for its end (for tests and checks).
    int GetSlotCount() const { return m_aDelegates.GetSize(); }

private:
    class InvokeScope;

    void Compact();

    // CDelegateBase*, in the order added; a slot is null while its delegate,
    // removed during an Invoke, waits in m_aRemoved.
    CUIPtrArray m_aDelegates;
    CUIPtrArray m_aRemoved;
    int m_nInvokeDepth;
    // Watched by each running Invoke.
    CUILifeToken m_life;
};

}  // namespace ProbeUI
