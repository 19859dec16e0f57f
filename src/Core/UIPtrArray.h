// CUIPtrArray and CUIValArray: growable arrays of untyped pointers and of
// fixed-size records copied by value. Neither owns what its pointers
// point to.
//
// Growth: an add first counts the new element; when the count then reaches
// the allocation, the block doubles (11 slots from empty), so a block always
// keeps one free slot. A failed reallocation, or one past the named cap,
// leaves the array as it was and the add reports false.
//
// Watchers: code that goes through an array by index while calling out
// (UIWalkControls) registers a CUIPtrArrayWatcher on it. Every change that
// moves, replaces or drops a pointer tells the watchers first, while the old
// contents can still be read; appending tells no one, as it moves nothing.
// The array's end tells them too. An array nobody watches pays one test of
// a null pointer per change.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

class CUIPtrArray;

class CUIPtrArrayWatcher {
public:
    // The array is about to change: its contents are still the old ones.
    virtual void ArrayChanging(const CUIPtrArray& array) = 0;
    // The array is going away; it must not be touched again.
    virtual void ArrayGone() = 0;

protected:
    CUIPtrArrayWatcher() = default;
    ~CUIPtrArrayWatcher() = default;

private:
    friend class CUIPtrArray;
    CUIPtrArrayWatcher* m_nextWatcher = nullptr;
};

class CUIPtrArray {
public:
    // Past this many slots an add fails rather than grow (a 2 GiB block).
    enum { MAX_SLOTS = 0x1FFFFFFF / sizeof(void*) };

    CUIPtrArray(int preallocate = 0);
    // Starts empty and adds the other's pointers one by one.
    CUIPtrArray(const CUIPtrArray& src);
    // Behaves like the copy constructor: empties, then adds src's pointers.
    CUIPtrArray& operator=(const CUIPtrArray& src);
    ~CUIPtrArray();

    void Empty();
    // Empties, then makes a block of n null slots with count and allocation n.
    void Resize(int n);
    bool IsEmpty() const;
    int Find(void* p) const;
    bool Add(void* p);
    bool SetAt(int index, void* p);
    bool InsertAt(int index, void* p);
    bool Remove(int index);
    int GetSize() const;
    // Tells the watchers: the block may be written through.
    void** GetData();
    void* GetAt(int index) const;
    // No range test.
    void* operator[](int index) const;

    // Slots in the block (for tests and checks).
    int GetAllocated() const { return m_nAllocated; }

    // Watchers may come and go in any order; a copy of the array starts
    // with none.
    void AddWatcher(CUIPtrArrayWatcher* watcher) const;
    void RemoveWatcher(CUIPtrArrayWatcher* watcher) const;

private:
    bool Grow();
    void TellChanging() const {
        if (m_watchers != nullptr)
            TellWatchers();
    }
    void TellWatchers() const;

    void** m_ppVoid;
    int m_nCount;
    int m_nAllocated;
    mutable CUIPtrArrayWatcher* m_watchers;
};

class CUIValArray {
public:
    // Past this many bytes an add fails rather than grow.
    enum { MAX_BYTES = 0x1FFFFFFF };

    CUIValArray(int elementSize, int preallocate = 0);
    ~CUIValArray();
    // Not copyable: the block is owned and would be freed twice.
    CUIValArray(const CUIValArray&) = delete;
    CUIValArray& operator=(const CUIValArray&) = delete;

    // count := 0; the block is kept for reuse.
    void Empty();
    bool IsEmpty() const;
    // Copies elementSize bytes from element to the end.
    bool Add(const void* element);
    bool Remove(int index);
    int GetSize() const;
    void* GetData();
    void* GetAt(int index) const;
    // No range test.
    void* operator[](int index) const;

    int GetElementSize() const { return m_iElementSize; }
    // Elements the block can hold (for tests and checks).
    int GetAllocated() const { return m_nAllocated; }

private:
    unsigned char* m_pVoid;
    int m_iElementSize;
    int m_nCount;
    int m_nAllocated;
};

}  // namespace ProbeUI
