// Helpers for the corruption sweeps of the readers of outside input: a block
// of memory with a no-access page right after it (a read past its end
// crashes at once instead of passing unseen), read-only unless asked
// otherwise (a write into the caller's bytes crashes too), and a driver that
// hands a reader every byte flipped and every cut length under a deadline.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace sweep {

class GuardedBlock {
public:
    explicit GuardedBlock(const std::string& bytes, bool readOnly = true);
    ~GuardedBlock();
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    const void* data() const { return m_data; }
    void* mutableData() const { return m_data; }
    unsigned size() const { return m_size; }

private:
    void* m_region;
    void* m_data;
    unsigned m_size;
};

// Calls check with each variant of base: every byte flipped (xor 0xFF), every
// byte set to each of extraValues, and base cut to every length below its
// own. The variant lies in a GuardedBlock. When the whole sweep takes longer
// than seconds, the variant in progress is printed and the process ends with
// exit code 3 (a hang must not look like a slow pass).
void ForEachCorruption(const std::string& base, const std::vector<unsigned char>& extraValues,
                       const std::function<void(const GuardedBlock& variant)>& check, int seconds);

}  // namespace sweep
