// CUIStringMap: an array of chain heads; each node links to its
// neighbours both ways so it can be unlinked in place. A null key is never
// stored and never found.
#include "UICommon.h"

#include "UIStringMap.h"

#include <cstring>

namespace ProbeUI {

// The bucket count is raised to at least MIN_BUCKETS; Resize then allocates that many null chain
// heads.
CUIStringMap::CUIStringMap(int buckets) : m_aT(nullptr), m_nBuckets(0), m_nCount(0) {
    Resize(buckets < MIN_BUCKETS ? static_cast<int>(MIN_BUCKETS) : buckets);
}

CUIStringMap::~CUIStringMap() {
    DeleteAll();
}

// Frees every node and then the head array, leaving m_aT null: until Resize runs again, Insert
// refuses every key and Set hands its value back.
void CUIStringMap::DeleteAll() {
    if (m_aT) {
        for (int i = m_nBuckets - 1; i >= 0; --i) {
            TItem* item = m_aT[i];
            while (item) {
                TItem* next = item->next;
                delete item;
                item = next;
            }
        }
        delete[] m_aT;
        m_aT = nullptr;
    }
    m_nCount = 0;
}

// Discards all entries rather than rehashing them. A count of 0 or below leaves no head array, so
// the map stays empty.
void CUIStringMap::Resize(int buckets) {
    DeleteAll();
    if (buckets < 0)
        buckets = 0;
    m_nBuckets = buckets;
    if (buckets > 0)
        m_aT = new TItem*[buckets]();
}

void CUIStringMap::RemoveAll() {
    Resize(m_nBuckets);
}

unsigned int CUIStringMap::HashKey(const char* key) {
    unsigned int h = 0;
    if (!key)
        return h;
    // Walks the key from its last byte to its first: "ab" gives 98, then 98*33+97 = 3331. Bytes
    // above 127 add as negative values, wrapping in unsigned arithmetic.
    for (size_t i = strlen(key); i-- > 0;)
        h = h * 33u + static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(key[i])));
    return h;
}

CUIStringMap::TItem* CUIStringMap::FindItem(const char* key, bool optimize) const {
    if (!key || !m_aT || m_nCount == 0)
        return nullptr;
    const unsigned int slot = HashKey(key) % static_cast<unsigned int>(m_nBuckets);
    for (TItem* item = m_aT[slot]; item; item = item->next) {
        // The stored key is compared against the text byte by byte, so matching is exact and
        // case-sensitive.
        if (item->key == key) {
            // Moving a hit to its chain's head shortens later lookups of the same key, even
            // through the const Find, and changes the order GetAt reports.
            if (optimize && item != m_aT[slot]) {
                // Unlink (not the head, so item->prev is set) and put at the head.
                item->prev->next = item->next;
                if (item->next)
                    item->next->prev = item->prev;
                item->prev = nullptr;
                item->next = m_aT[slot];
                m_aT[slot]->prev = item;
                m_aT[slot] = item;
            }
            return item;
        }
    }
    return nullptr;
}

void* CUIStringMap::Find(const char* key, bool optimize) const {
    TItem* item = FindItem(key, optimize);
    return item ? item->value : nullptr;
}

bool CUIStringMap::Insert(const char* key, void* value) {
    if (!key || !m_aT)
        return false;
    // A duplicate key is refused and keeps its existing value.
    if (FindItem(key, true))
        return false;
    const unsigned int slot = HashKey(key) % static_cast<unsigned int>(m_nBuckets);
    TItem* item = new TItem;
    item->key = key;
    item->value = value;
    item->prev = nullptr;
    // New nodes go in front of the chain, so a fresh key is found first.
    item->next = m_aT[slot];
    if (item->next)
        item->next->prev = item;
    m_aT[slot] = item;
    ++m_nCount;
    return true;
}

// Returns the replaced value, or null when the key was new or was null and so not stored.
void* CUIStringMap::Set(const char* key, void* value) {
    if (!m_aT)
        return value;
    if (TItem* item = FindItem(key, false)) {
        void* old = item->value;
        item->value = value;
        return old;
    }
    Insert(key, value);
    return nullptr;
}

bool CUIStringMap::Remove(const char* key) {
    TItem* item = FindItem(key, false);
    if (!item)
        return false;
    // A node without prev is its chain's head, so the slot's head pointer moves on to the next
    // node instead.
    if (item->prev)
        item->prev->next = item->next;
    else
        m_aT[HashKey(key) % static_cast<unsigned int>(m_nBuckets)] = item->next;
    if (item->next)
        item->next->prev = item->prev;
    delete item;
    --m_nCount;
    return true;
}

int CUIStringMap::GetSize() const {
    return m_nCount;
}

const char* CUIStringMap::GetAt(int index) const {
    if (!m_aT || m_nCount == 0 || index < 0)
        return nullptr;
    // Nodes are counted bucket by bucket from the last bucket, head first, so each call is linear
    // and an index names a different key after an insert, a removal or a reordering lookup.
    int pos = 0;
    for (int i = m_nBuckets - 1; i >= 0; --i) {
        for (TItem* item = m_aT[i]; item; item = item->next) {
            if (pos == index)
                return item->key.GetData();
            ++pos;
        }
    }
    return nullptr;
}

const char* CUIStringMap::operator[](int index) const {
    return GetAt(index);
}

}  // namespace ProbeUI
