// CUIPtrArray and CUIValArray. Blocks come from malloc/realloc;
// moves inside a block use memmove (the ranges overlap).
#include "UICommon.h"

#include "UIPtrArray.h"

#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

// The doubled allocation (11 from empty), or 0 when it would pass the cap.
int NextAllocation(int allocated, long long cap) {
    // The doubling is done in long long so it cannot overflow int before it is tested against the
    // cap: 0 gives 11, 11 gives 22, 22 gives 44.
    const long long next = allocated == 0 ? 11 : 2LL * allocated;
    return next > cap ? 0 : static_cast<int>(next);
}

}  // namespace

// ---------------------------------------------------------------- CUIPtrArray

CUIPtrArray::CUIPtrArray(int preallocate)
    : m_ppVoid(nullptr), m_nCount(0), m_nAllocated(0), m_watchers(nullptr) {
    // A preallocation outside 1..MAX_SLOTS, or a failed malloc, leaves no block and an allocation
    // of 0, so the first Add allocates 11 slots.
    if (preallocate >= 1 && preallocate <= static_cast<int>(MAX_SLOTS)) {
        m_ppVoid = static_cast<void**>(malloc(preallocate * sizeof(void*)));
        if (m_ppVoid)
            m_nAllocated = preallocate;
    }
}

// The copy grows its own block through Add and starts with no watchers.
CUIPtrArray::CUIPtrArray(const CUIPtrArray& src)
    : m_ppVoid(nullptr), m_nCount(0), m_nAllocated(0), m_watchers(nullptr) {
    for (int i = 0; i < src.m_nCount; ++i) Add(src.m_ppVoid[i]);
}

CUIPtrArray& CUIPtrArray::operator=(const CUIPtrArray& src) {
    if (&src != this) {
        Empty();  // tells the watchers
        for (int i = 0; i < src.m_nCount; ++i) Add(src.m_ppVoid[i]);
    }
    return *this;
}

CUIPtrArray::~CUIPtrArray() {
    // Each watcher's link is read and cleared before ArrayGone is called, so the walk never
    // depends on a watcher that may already be gone.
    for (CUIPtrArrayWatcher* w = m_watchers; w != nullptr;) {
        CUIPtrArrayWatcher* next = w->m_nextWatcher;
        w->m_nextWatcher = nullptr;
        w->ArrayGone();
        w = next;
    }
    free(m_ppVoid);
}

// Pushes the watcher at the head of the list. The method is const because m_watchers is mutable,
// so a const array can be watched.
void CUIPtrArray::AddWatcher(CUIPtrArrayWatcher* watcher) const {
    watcher->m_nextWatcher = m_watchers;
    m_watchers = watcher;
}

void CUIPtrArray::RemoveWatcher(CUIPtrArrayWatcher* watcher) const {
    // A watcher that is not in the list leaves the list unchanged, but its own link is still
    // cleared.
    CUIPtrArrayWatcher** link = &m_watchers;
    while (*link != nullptr && *link != watcher) link = &(*link)->m_nextWatcher;
    if (*link == watcher)
        *link = watcher->m_nextWatcher;
    watcher->m_nextWatcher = nullptr;
}

void CUIPtrArray::TellWatchers() const {
    // A watcher may leave the list while it is told (a walk that only
    // needed telling once); the next one is read first.
    for (CUIPtrArrayWatcher* w = m_watchers; w != nullptr;) {
        CUIPtrArrayWatcher* next = w->m_nextWatcher;
        w->ArrayChanging(*this);
        w = next;
    }
}

void CUIPtrArray::Empty() {
    // The watchers are told before the block is freed, while they can still read the old contents.
    TellChanging();
    free(m_ppVoid);
    m_ppVoid = nullptr;
    m_nCount = 0;
    m_nAllocated = 0;
}

void CUIPtrArray::Resize(int n) {
    Empty();  // tells the watchers
    // When n is out of range, or calloc fails, the array is left empty.
    if (n <= 0 || n > static_cast<int>(MAX_SLOTS))
        return;
    m_ppVoid = static_cast<void**>(calloc(n, sizeof(void*)));
    if (!m_ppVoid)
        return;
    m_nCount = n;
    m_nAllocated = n;
}

bool CUIPtrArray::IsEmpty() const {
    return m_nCount == 0;
}

int CUIPtrArray::Find(void* p) const {
    for (int i = 0; i < m_nCount; ++i) {
        if (m_ppVoid[i] == p)
            return i;
    }
    return -1;
}

// Counts one more slot in use and grows the block when the count reaches the
// allocation; on failure the count goes back and the array is unchanged.
bool CUIPtrArray::Grow() {
    // Example: with 11 allocated and 10 in use, the count becomes 11, reaches the allocation and
    // grows the block to 22. So after each success the count stays below the allocation.
    ++m_nCount;
    if (m_nCount >= m_nAllocated) {
        const int next = NextAllocation(m_nAllocated, MAX_SLOTS);
        void** block =
            next ? static_cast<void**>(realloc(m_ppVoid, next * sizeof(void*))) : nullptr;
        if (!block) {
            --m_nCount;
            return false;
        }
        m_ppVoid = block;
        m_nAllocated = next;
    }
    return true;
}

bool CUIPtrArray::Add(void* p) {
    if (!Grow())
        return false;
    // Grow has already counted the new slot, so the slot is at index count - 1.
    m_ppVoid[m_nCount - 1] = p;
    return true;
}

bool CUIPtrArray::SetAt(int index, void* p) {
    if (index < 0 || index >= m_nCount)
        return false;
    TellChanging();
    m_ppVoid[index] = p;
    return true;
}

bool CUIPtrArray::InsertAt(int index, void* p) {
    // Appending moves nothing, so it goes through Add and tells no watcher.
    if (index == m_nCount)
        return Add(p);
    if (index < 0 || index > m_nCount)
        return false;
    TellChanging();
    if (!Grow())
        return false;
    // Example: the count is 5 after Grow and index is 2, so 5 - 2 - 1 = 2 pointers move from slots
    // 2..3 to slots 3..4.
    memmove(&m_ppVoid[index + 1], &m_ppVoid[index], (m_nCount - index - 1) * sizeof(void*));
    m_ppVoid[index] = p;
    return true;
}

bool CUIPtrArray::Remove(int index) {
    if (index < 0 || index >= m_nCount)
        return false;
    TellChanging();
    // Example: with a count of 5, removing index 1 leaves a count of 4 and moves the 3 pointers in
    // slots 2..4 down to 1..3. Removing the last pointer only lowers the count.
    --m_nCount;
    if (index < m_nCount)
        memmove(&m_ppVoid[index], &m_ppVoid[index + 1], (m_nCount - index) * sizeof(void*));
    return true;
}

int CUIPtrArray::GetSize() const {
    return m_nCount;
}

void** CUIPtrArray::GetData() {
    // Whoever takes the block may reorder it (a sort).
    TellChanging();
    return m_ppVoid;
}

void* CUIPtrArray::GetAt(int index) const {
    if (index < 0 || index >= m_nCount)
        return nullptr;
    return m_ppVoid[index];
}

void* CUIPtrArray::operator[](int index) const {
    return m_ppVoid[index];
}

// ---------------------------------------------------------------- CUIValArray

CUIValArray::CUIValArray(int elementSize, int preallocate)
    : m_pVoid(nullptr),
      m_iElementSize(elementSize > 0 ? elementSize : 1),
      m_nCount(0),
      m_nAllocated(0) {
    // The cap is tested in bytes, with a long long product so that preallocate times the element
    // size cannot overflow.
    if (preallocate >= 1 && static_cast<long long>(preallocate) * m_iElementSize <= MAX_BYTES) {
        m_pVoid =
            static_cast<unsigned char*>(malloc(static_cast<size_t>(preallocate) * m_iElementSize));
        if (m_pVoid)
            m_nAllocated = preallocate;
    }
}

CUIValArray::~CUIValArray() {
    free(m_pVoid);
}

void CUIValArray::Empty() {
    m_nCount = 0;
}

bool CUIValArray::IsEmpty() const {
    return m_nCount == 0;
}

bool CUIValArray::Add(const void* element) {
    ++m_nCount;
    if (m_nCount >= m_nAllocated) {
        // The cap in elements is MAX_BYTES divided by the element size, so a 16-byte element stops
        // at 33554431 elements.
        const int next = NextAllocation(m_nAllocated, MAX_BYTES / m_iElementSize);
        unsigned char* block = next ? static_cast<unsigned char*>(realloc(
                                          m_pVoid, static_cast<size_t>(next) * m_iElementSize))
                                    : nullptr;
        if (!block) {
            --m_nCount;
            return false;
        }
        m_pVoid = block;
        m_nAllocated = next;
    }
    // The new element is copied into slot count - 1 only after growth has succeeded, so a failed
    // add writes nothing.
    memcpy(m_pVoid + static_cast<size_t>(m_nCount - 1) * m_iElementSize, element, m_iElementSize);
    return true;
}

bool CUIValArray::Remove(int index) {
    if (index < 0 || index >= m_nCount)
        return false;
    --m_nCount;
    if (index < m_nCount) {
        // The ranges overlap, so memmove shifts the tail down one element.
        memmove(m_pVoid + static_cast<size_t>(index) * m_iElementSize,
                m_pVoid + static_cast<size_t>(index + 1) * m_iElementSize,
                static_cast<size_t>(m_nCount - index) * m_iElementSize);
    }
    return true;
}

int CUIValArray::GetSize() const {
    return m_nCount;
}

void* CUIValArray::GetData() {
    return m_pVoid;
}

void* CUIValArray::GetAt(int index) const {
    if (index < 0 || index >= m_nCount)
        return nullptr;
    return m_pVoid + static_cast<size_t>(index) * m_iElementSize;
}

void* CUIValArray::operator[](int index) const {
    return m_pVoid + static_cast<size_t>(index) * m_iElementSize;
}

}  // namespace ProbeUI
