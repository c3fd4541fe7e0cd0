#pragma once
// The console's argument candidates: at most 100 completed command lines of
// 49 characters, kept when they start with the filter prefix (ignoring
// case), with an overflow flag and an index array in sorted order.
#include <cstdint>

#include "core/console/console_commands.h"

namespace vk2 {

class ConsoleCompletionList : public CompletionList {
public:
    static constexpr int kMaxEntries = 100;
    static constexpr int kEntryBytes = 50;

    // Empties the list and sets the filter prefix.
    void Reset(const char* prefix);
    int Count() const { return count_; }
    bool Overflowed() const { return overflow_; }
    // Sorts the index array by text (byte order).
    void Sort();
    // The entry at sorted position i (after Sort), or in added order.
    const char* Sorted(int i) const { return entries_[index_[i]]; }
    const char* Entry(int i) const { return entries_[i]; }

protected:
    void AddLine(const char* line) override;

private:
    int count_ = 0;
    char entries_[kMaxEntries][kEntryBytes] = {};
    char prefix_[1024] = {};
    int prefixLength_ = 0;
    bool overflow_ = false;
    int index_[kMaxEntries] = {};
};

}  // namespace vk2
