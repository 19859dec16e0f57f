// CUIStringMap: chained hash table from CUIString keys to untyped pointers.
// The map owns its nodes and keys, never the values.
//
// Bucket of a key: HashKey(key) % bucket count, the hash h = h * 33 + c over
// the key from its last byte to its first, bytes taken as signed. Find with
// optimize moves a hit to the front of its chain, so GetAt's order (buckets
// from the last to the first, each chain from its head) follows the lookup
// history, not the insertion order. Keys are compared exactly (case matters).
#pragma once

#include "UICommon.h"

#include "UIString.h"

namespace ProbeUI {

class CUIStringMap {
public:
    enum { MIN_BUCKETS = 16, DEFAULT_BUCKETS = 83 };

    // Bucket count: the larger of buckets and 16.
    CUIStringMap(int buckets = DEFAULT_BUCKETS);
    ~CUIStringMap();
    // Not copyable: the nodes are owned and would be deleted twice.
    CUIStringMap(const CUIStringMap&) = delete;
    CUIStringMap& operator=(const CUIStringMap&) = delete;

    // Deletes every node and the table, then makes an empty table of buckets
    // chains (no minimum here; 0 or less leaves no table, and every
    // insertion then fails).
    void Resize(int buckets = DEFAULT_BUCKETS);
    // Resize with the current bucket count.
    void RemoveAll();

    void* Find(const char* key, bool optimize = true) const;
    // False when the key is present or there is no table.
    bool Insert(const char* key, void* value);
    // Replaces a present key's value and returns the old one; otherwise
    // inserts and returns null (no table: returns value, stores nothing).
    void* Set(const char* key, void* value);
    bool Remove(const char* key);

    int GetSize() const;
    // The key text of the index-th node in table order, or null.
    const char* GetAt(int index) const;
    const char* operator[](int index) const;

    int GetBucketCount() const { return m_nBuckets; }

    static unsigned int HashKey(const char* key);

private:
    struct TItem {
        CUIString key;
        void* value;
        TItem* prev;
        TItem* next;
    };

    void DeleteAll();
    // The key's node (moved to the front of its chain when optimize), or null.
    TItem* FindItem(const char* key, bool optimize) const;

    // Find's move to front reorders a chain; it is a lookup for the caller,
    // so Find stays const and the table mutable.
    mutable TItem** m_aT;
    int m_nBuckets;
    int m_nCount;
};

}  // namespace ProbeUI
