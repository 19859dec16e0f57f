// Delegates and delegate lists, including lists changed by their
// own delegates while they are invoked.
#include "UICommon.h"

#include "UIDelegate.h"

#include <gtest/gtest.h>

#include <string>

using ProbeUI::CDelegate;
using ProbeUI::CDelegateBase;
using ProbeUI::CDelegateList;
using ProbeUI::CDelegateStatic;
using ProbeUI::MakeDelegate;

namespace {

// Each function appends its letter to the std::string passed as the parameter.
bool A(void* p) {
    *static_cast<std::string*>(p) += 'a';
    return true;
}
bool B(void* p) {
    *static_cast<std::string*>(p) += 'b';
    return true;
}
bool C(void* p) {
    *static_cast<std::string*>(p) += 'c';
    return true;
}
bool Stop(void* p) {
    *static_cast<std::string*>(p) += 'S';
    // Stop is the one free function that answers false; the list tests expect that answer to end
    // an Invoke before any delegate added after it.
    return false;
}

class Handler {
public:
    explicit Handler(char tag) : m_tag(tag) {}
    virtual ~Handler() {}
    // OnCall is virtual, so a delegate built from &Handler::OnCall on a LoudHandler reaches the
    // override; Refuse is not virtual and answers false.
    virtual bool OnCall(void* p) {
        *static_cast<std::string*>(p) += m_tag;
        return true;
    }
    bool Refuse(void* p) {
        *static_cast<std::string*>(p) += '!';
        return false;
    }

protected:
    char m_tag;
};

// The override uppercases the tag: for 'y', 'y' - 'a' + 'A' gives 'Y', so the trace shows which
// body ran.
class LoudHandler : public Handler {
public:
    explicit LoudHandler(char tag) : Handler(tag) {}
    bool OnCall(void* p) override {
        *static_cast<std::string*>(p) += static_cast<char>(m_tag - 'a' + 'A');
        return true;
    }
};

// Invokes the list with a fresh trace string as its parameter and returns what the delegates
// appended; when result is given it also receives the list's answer, so a test can check both the
// order of the calls and where they stopped.
std::string Fire(CDelegateList& list, bool* result = nullptr) {
    std::string trace;
    const bool r = list(&trace);
    if (result)
        *result = r;
    return trace;
}

}  // namespace

TEST(UIDelegate, StaticAndMemberDelegates) {
    CDelegateStatic s = MakeDelegate(&A);
    std::string trace;
    EXPECT_TRUE(s(&trace));
    EXPECT_EQ("a", trace);
    EXPECT_EQ(nullptr, s.GetObject());
    // A static delegate has no object, and its function is compared as the address of A cast to
    // void*.
    EXPECT_EQ(reinterpret_cast<void*>(&A), s.GetFunction());
    EXPECT_TRUE(s.Equals(MakeDelegate(&A)));
    EXPECT_FALSE(s.Equals(MakeDelegate(&B)));

    Handler h('x');
    LoudHandler loud('y');
    // The template arguments match the object's type and the class of the member pointer; v below
    // pairs LoudHandler with Handler::OnCall.
    CDelegate<Handler, Handler> d = MakeDelegate(&h, &Handler::OnCall);
    EXPECT_EQ(&h, d.GetObject());
    // Copy gives a separately owned delegate bound to the same object and function, which the
    // caller deletes after invoking it.
    CDelegateBase* copy = d.Copy();
    trace.clear();
    EXPECT_TRUE((*copy)(&trace));
    delete copy;
    // Through the virtual table: the derived override runs.
    CDelegate<LoudHandler, Handler> v = MakeDelegate(&loud, &Handler::OnCall);
    EXPECT_TRUE(v(&trace));
    // 'x' comes from the copy bound to h, then 'Y' from LoudHandler's override.
    EXPECT_EQ("xY", trace);
    EXPECT_FALSE(MakeDelegate(&h, &Handler::Refuse)(&trace));
    EXPECT_TRUE(d.Equals(MakeDelegate(&h, &Handler::OnCall)));
    EXPECT_FALSE(d.Equals(MakeDelegate(&h, &Handler::Refuse)));
    // Same member function on another object: Equals also compares the object, so this is false.
    EXPECT_FALSE(d.Equals(MakeDelegate(static_cast<Handler*>(&loud), &Handler::OnCall)));
}

TEST(UIDelegate, ListAddRemoveAndStop) {
    CDelegateList list;
    EXPECT_FALSE(list.HasHandlers());
    bool result = false;
    EXPECT_EQ("", Fire(list, &result));
    EXPECT_TRUE(result) << "an empty list answers true";

    list += &A;
    list += &A;
    EXPECT_EQ(1, list.GetSlotCount()) << "the same function twice is one delegate";
    list -= &A;
    EXPECT_FALSE(list.HasHandlers());
    // The list converts to bool, false once its last delegate is removed.
    EXPECT_FALSE(static_cast<bool>(list));

    list.AddFunction(&A);
    list += MakeDelegate(&B);
    list += &Stop;
    list += &C;
    EXPECT_TRUE(list);
    // Stop answers false, so C never runs and the whole Invoke answers false.
    EXPECT_EQ("abS", Fire(list, &result));
    EXPECT_FALSE(result) << "false stops the delegates after it";
    list.RemoveFunction(&Stop);
    EXPECT_EQ("abc", Fire(list, &result));
    EXPECT_TRUE(result);
    list -= MakeDelegate(&Stop);
    EXPECT_EQ(3, list.GetSlotCount()) << "removing an absent delegate does nothing";

    Handler h1('1'), h2('2');
    list += MakeDelegate(&h1, &Handler::OnCall);
    list += MakeDelegate(&h2, &Handler::OnCall);
    // The same object and member function a second time is ignored, so the trace holds one '1'.
    list += MakeDelegate(&h1, &Handler::OnCall);
    EXPECT_EQ("abc12", Fire(list)) << "one member function on two objects: both kept";
    list.Remove(MakeDelegate(&h1, &Handler::OnCall));
    EXPECT_EQ("abc2", Fire(list));
    // Refuse appends '!' after '2', and its false answer becomes the list's result.
    list.Add(MakeDelegate(&h1, &Handler::Refuse));
    EXPECT_EQ("abc2!", Fire(list, &result));
    EXPECT_FALSE(result);
}

// ------------------------------------------------ changes during Invoke

namespace {

// The list the reentrant helpers change; each test sets it before invoking and clears it
// afterwards, since the helpers dereference it.
CDelegateList* g_list = nullptr;

// Removes itself while running; the first trace "aRb" shows the delegates after it still run on
// that same call.
bool RemoveSelf(void* p) {
    *static_cast<std::string*>(p) += 'R';
    g_list->RemoveFunction(&RemoveSelf);
    return true;
}
// Removes B before B's turn; the trace "Nc" shows a removed delegate that has not yet been called
// is skipped in the same Invoke.
bool RemoveNextB(void* p) {
    *static_cast<std::string*>(p) += 'N';
    g_list->RemoveFunction(&B);
    return true;
}
// Adds C during the call; the traces show C runs only from the next Invoke, and on that call the
// second add of C is ignored, leaving 3 slots.
bool AddC(void* p) {
    *static_cast<std::string*>(p) += '+';
    g_list->AddFunction(&C);
    return true;
}
// Removes A (already called), B (not yet called) and itself, then adds A back; the first trace
// stops at "aX", the second runs only A, and one slot remains.
bool RemoveAllAndAddA(void* p) {
    *static_cast<std::string*>(p) += 'X';
    g_list->RemoveFunction(&A);
    g_list->RemoveFunction(&B);
    g_list->RemoveFunction(&RemoveAllAndAddA);
    g_list->AddFunction(&A);
    return true;
}
// Deletes the list in the middle of its own Invoke; the tests expect that Invoke to answer false
// and call nothing more.
bool DestroyList(void* p) {
    *static_cast<std::string*>(p) += 'D';
    delete g_list;
    g_list = nullptr;
    return true;
}
// Lets the reentrant helpers nest exactly once: only the first call sees 0.
int g_depth = 0;
// First call: removes A and invokes the list again from inside itself. The nested call skips A,
// runs this function without nesting, then B; the outer call then goes on to B, giving "a(()b)b".
// A later Fire gives "()b".
bool Reenter(void* p) {
    *static_cast<std::string*>(p) += '(';
    if (g_depth++ == 0) {
        g_list->RemoveFunction(&A);
        g_list->Invoke(p);
    }
    *static_cast<std::string*>(p) += ')';
    return true;
}
// The inner, nested call destroys the list; "<<D>>" shows B is skipped at both levels while each
// call of this function still finishes.
bool ReenterAndDestroy(void* p) {
    *static_cast<std::string*>(p) += '<';
    if (g_depth++ == 0)
        g_list->Invoke(p);
    else
        DestroyList(p);
    *static_cast<std::string*>(p) += '>';
    return true;
}

}  // namespace

TEST(UIDelegateReentry, ChangesDuringInvoke) {
    using Setup = void (*)(CDelegateList&);
    // Each case gives its setup, the trace of the first and of the second Fire, and the slot count
    // after both.
    const struct {
        const char* what;
        Setup setup;
        const char* first;
        const char* second;
        int slotsAfter;
    } cases[] = {
        {"delegate removes itself",
         [](CDelegateList& l) {
             l += &A;
             l += &RemoveSelf;
             l += &B;
         },
         "aRb", "ab", 2},
        {"delegate removes a later one",
         [](CDelegateList& l) {
             l += &RemoveNextB;
             l += &B;
             l += &C;
         },
         "Nc", "Nc", 2},
        {"delegate adds one: called from the next Invoke",
         [](CDelegateList& l) {
             l += &A;
             l += &AddC;
         },
         "a+", "a+c", 3},
        {"delegate removes everything and adds back",
         [](CDelegateList& l) {
             l += &A;
             l += &RemoveAllAndAddA;
             l += &B;
         },
         "aX", "a", 1},
        {"nested Invoke removes an earlier delegate",
         [](CDelegateList& l) {
             l += &A;
             l += &Reenter;
             l += &B;
         },
         "a(()b)b", "()b", 2},
    };
    // A fresh list per case; g_list points at it only while the case runs, and g_depth is reset so
    // Reenter nests on the first Fire.
    for (const auto& c : cases) {
        CDelegateList list;
        g_list = &list;
        g_depth = 0;
        c.setup(list);
        EXPECT_EQ(c.first, Fire(list)) << c.what;
        EXPECT_EQ(c.second, Fire(list)) << c.what;
        EXPECT_EQ(c.slotsAfter, list.GetSlotCount()) << c.what;
        g_list = nullptr;
    }
}

TEST(UIDelegateReentry, ListDestroyedByItsDelegate) {
    g_list = new CDelegateList;
    *g_list += &A;
    *g_list += &DestroyList;
    *g_list += &B;
    std::string trace;
    // The false answer comes from the list being deleted during the call; 'a' shows the delegate
    // before it had run.
    EXPECT_FALSE(g_list->Invoke(&trace));
    EXPECT_EQ("aD", trace);
    EXPECT_EQ(nullptr, g_list);

    // The same from inside a nested Invoke: both levels stop.
    g_depth = 0;
    g_list = new CDelegateList;
    *g_list += &ReenterAndDestroy;
    *g_list += &B;
    trace.clear();
    EXPECT_FALSE(g_list->Invoke(&trace));
    // '<' from the outer and the inner call, 'D' from the inner one, then both '>' as the calls
    // unwind, with no 'b' at either level.
    EXPECT_EQ("<<D>>", trace);
    EXPECT_EQ(nullptr, g_list);
}
