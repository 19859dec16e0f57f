/*
 * Builds blocks of test memory whose data ends right against a no-access page, and drives a reader
 * through byte-level variants of an input inside such blocks. ForEachCorruption builds each
 * variant as a string, stores a description of it under a mutex, copies it into a fresh
 * GuardedBlock and calls check. A watchdog thread waits on a condition variable for the whole
 * sweep and ends the process when the deadline comes first. The description string and the
 * finished flag are the state both threads share, always under that mutex.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "CorruptionSweep.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace sweep {

GuardedBlock::GuardedBlock(const std::string& bytes, bool readOnly)
    : m_region(nullptr), m_data(nullptr), m_size(static_cast<unsigned>(bytes.size())) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const size_t page = si.dwPageSize;
    // Rounds the size up to whole pages: with 4096-byte pages, 5000 bytes need 8192 and 0 bytes
    // need 0.
    const size_t dataPages = (bytes.size() + page - 1) / page * page;
    // The one page past the data pages becomes the guard page.
    m_region = VirtualAlloc(nullptr, dataPages + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (m_region == nullptr) {
        fprintf(stderr, "GuardedBlock: VirtualAlloc failed\n");
        abort();
    }
    char* region = static_cast<char*>(m_region);
    // The data sits flush against the end of the data pages, so its last byte borders the guard
    // page; 5000 bytes in 8192 start at offset 3192.
    m_data = region + dataPages - bytes.size();
    if (!bytes.empty())
        memcpy(m_data, bytes.data(), bytes.size());
    DWORD old;
    VirtualProtect(region + dataPages, page, PAGE_NOACCESS, &old);
    // Made read-only only after the memcpy, which would fault on a read-only page; with no data
    // pages there is nothing to protect.
    if (readOnly && dataPages > 0)
        VirtualProtect(region, dataPages, PAGE_READONLY, &old);
}

GuardedBlock::~GuardedBlock() {
    VirtualFree(m_region, 0, MEM_RELEASE);
}

void ForEachCorruption(const std::string& base, const std::vector<unsigned char>& extraValues,
                       const std::function<void(const GuardedBlock& variant)>& check, int seconds) {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::string current;

    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        // With a predicate, wait_for returns false only when the time ran out while finished was
        // still false; the lock is held while current is printed, so run cannot rewrite it
        // meanwhile.
        if (!done.wait_for(hold, std::chrono::seconds(seconds), [&] { return finished; })) {
            fprintf(stderr, "corruption sweep still running after %d s, at: %s\n", seconds,
                    current.c_str());
            fflush(stderr);
            // _Exit ends the process at once, without destructors or atexit handlers, so a hung
            // check on the main thread cannot hold up the exit.
            std::_Exit(3);
        }
    });

    auto run = [&](const std::string& variant, const std::string& what) {
        {
            std::lock_guard<std::mutex> hold(lock);
            current = what;
        }
        // Each variant gets its own block, freed as soon as check returns.
        GuardedBlock block(variant);
        check(block);
    };
    for (size_t i = 0; i < base.size(); ++i) {
        std::string v = base;
        // v is rebuilt from base for each i, and the extra values then overwrite the flipped byte
        // one after another; a value equal to the original byte is skipped, since that variant
        // would be base itself.
        v[i] = static_cast<char>(v[i] ^ 0xFF);
        run(v, "byte " + std::to_string(i) + " flipped");
        for (unsigned char value : extraValues) {
            if (static_cast<unsigned char>(base[i]) == value)
                continue;
            v[i] = static_cast<char>(value);
            run(v, "byte " + std::to_string(i) + " set to " + std::to_string(value));
        }
    }
    // Lengths 0 up to size - 1: a 3-byte base gives cuts of 0, 1 and 2 bytes.
    for (size_t n = 0; n < base.size(); ++n)
        run(base.substr(0, n), "cut to " + std::to_string(n) + " bytes");

    {
        std::lock_guard<std::mutex> hold(lock);
        // Set under the lock so the watchdog's predicate sees it; notify_all wakes the watchdog
        // early, and join waits until it has left.
        finished = true;
    }
    done.notify_all();
    watchdog.join();
}

}  // namespace sweep
