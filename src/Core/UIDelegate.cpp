// Delegates and delegate lists. See UIDelegate.h for the rules
// that keep CDelegateList::Invoke safe while delegates change the list.
#include "UICommon.h"

#include "UIDelegate.h"

namespace ProbeUI {

// ------------------------------------------------------------- CDelegateBase

CDelegateBase::CDelegateBase(void* object, void* function) : m_pObject(object), m_pFn(function) {}

CDelegateBase::CDelegateBase(const CDelegateBase& rhs)
    : m_pObject(rhs.m_pObject), m_pFn(rhs.m_pFn) {}

CDelegateBase::~CDelegateBase() {}

bool CDelegateBase::Equals(const CDelegateBase& rhs) const {
    return m_pObject == rhs.m_pObject && m_pFn == rhs.m_pFn;
}

bool CDelegateBase::operator()(void* param) {
    return Invoke(param);
}

void* CDelegateBase::GetObject() const {
    return m_pObject;
}

void* CDelegateBase::GetFunction() const {
    return m_pFn;
}

// ----------------------------------------------------------- CDelegateStatic

CDelegateStatic::CDelegateStatic(Fn fn) : CDelegateBase(nullptr, reinterpret_cast<void*>(fn)) {}

CDelegateStatic::CDelegateStatic(const CDelegateStatic& rhs) : CDelegateBase(rhs) {}

CDelegateBase* CDelegateStatic::Copy() const {
    return new CDelegateStatic(*this);
}

bool CDelegateStatic::Invoke(void* param) {
    Fn fn = reinterpret_cast<Fn>(GetFunction());
    return fn(param);
}

// ------------------------------------------------------------- CDelegateList

// Marks one Invoke on the list: counts the depth, watches for the list's
// end, and on leaving (also by an exception) compacts the list after the
// outermost Invoke unless the list is gone.
class CDelegateList::InvokeScope {
public:
    explicit InvokeScope(CDelegateList& list) : m_list(list), m_watch(list.m_life) {
        ++m_list.m_nInvokeDepth;
    }
    ~InvokeScope() {
        if (m_watch.Dead())
            return;
        if (--m_list.m_nInvokeDepth == 0)
            m_list.Compact();
    }
    InvokeScope(const InvokeScope&) = delete;
    InvokeScope& operator=(const InvokeScope&) = delete;

    bool ListGone() const { return m_watch.Dead(); }

private:
    CDelegateList& m_list;
    CUILifeWatch m_watch;
};

CDelegateList::CDelegateList() : m_nInvokeDepth(0) {}

CDelegateList::~CDelegateList() {
    for (int i = 0; i < m_aDelegates.GetSize(); ++i)
        delete static_cast<CDelegateBase*>(m_aDelegates[i]);
    for (int i = 0; i < m_aRemoved.GetSize(); ++i)
        delete static_cast<CDelegateBase*>(m_aRemoved[i]);
}

bool CDelegateList::HasHandlers() const {
    for (int i = 0; i < m_aDelegates.GetSize(); ++i) {
        if (m_aDelegates[i])
            return true;
    }
    return false;
}

CDelegateList::operator bool() const {
    return HasHandlers();
}

void CDelegateList::Add(const CDelegateBase& d) {
    for (int i = 0; i < m_aDelegates.GetSize(); ++i) {
        CDelegateBase* p = static_cast<CDelegateBase*>(m_aDelegates[i]);
        if (p && p->Equals(d))
            return;
    }
    CDelegateBase* copy = d.Copy();
    if (!m_aDelegates.Add(copy))
        delete copy;
}

void CDelegateList::AddFunction(Fn fn) {
    Add(CDelegateStatic(fn));
}

void CDelegateList::Remove(const CDelegateBase& d) {
    for (int i = 0; i < m_aDelegates.GetSize(); ++i) {
        CDelegateBase* p = static_cast<CDelegateBase*>(m_aDelegates[i]);
        if (!p || !p->Equals(d))
            continue;
        if (m_nInvokeDepth == 0) {
            m_aDelegates.Remove(i);
            delete p;
        } else if (m_aRemoved.Add(p)) {
            m_aDelegates.SetAt(i, nullptr);
        } else {
            // No room to park it: leave it in place rather than delete a
            // delegate that may be running.
        }
        return;
    }
}

void CDelegateList::RemoveFunction(Fn fn) {
    Remove(CDelegateStatic(fn));
}

void CDelegateList::operator+=(const CDelegateBase& d) {
    Add(d);
}
void CDelegateList::operator+=(Fn fn) {
    AddFunction(fn);
}
void CDelegateList::operator-=(const CDelegateBase& d) {
    Remove(d);
}
void CDelegateList::operator-=(Fn fn) {
    RemoveFunction(fn);
}

bool CDelegateList::Invoke(void* param) {
    InvokeScope scope(*this);
    // Slots are never moved while an Invoke runs (removal only nulls them),
    // so indices stay valid; delegates added meanwhile lie past this end.
    const int end = m_aDelegates.GetSize();
    for (int i = 0; i < end; ++i) {
        CDelegateBase* d = static_cast<CDelegateBase*>(m_aDelegates[i]);
        if (!d)
            continue;
        const bool goOn = d->Invoke(param);
        if (scope.ListGone())
            return false;
        if (!goOn)
            return false;
    }
    return true;
}

bool CDelegateList::operator()(void* param) {
    return Invoke(param);
}

void CDelegateList::Compact() {
    for (int i = m_aDelegates.GetSize() - 1; i >= 0; --i) {
        if (!m_aDelegates[i])
            m_aDelegates.Remove(i);
    }
    for (int i = 0; i < m_aRemoved.GetSize(); ++i)
        delete static_cast<CDelegateBase*>(m_aRemoved[i]);
    m_aRemoved.Empty();
}

}  // namespace ProbeUI
