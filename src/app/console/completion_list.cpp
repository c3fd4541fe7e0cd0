/*
 * Collects lines that match a prefix in a fixed array and sorts an index over them, so the text
 * never moves. Reset comes first, then AddLine, then Sort.
 */
#include "app/console/completion_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vk2 {

void ConsoleCompletionList::Reset(const char* prefix)
{
    count_ = 0;
    overflow_ = false;
    std::snprintf(prefix_, sizeof prefix_, "%s", prefix ? prefix : "");
    prefixLength_ = int(std::strlen(prefix_));
}

void ConsoleCompletionList::AddLine(const char* line)
{
    if (count_ >= kMaxEntries) {
        overflow_ = true;
        return;
    }
    char* entry = entries_[count_];
    std::snprintf(entry, kEntryBytes, "%s", line ? line : "");
    // A mismatch leaves count_ alone, so the next line overwrites this slot.
    if (prefixLength_ > 0 && strncasecmp(entry, prefix_, size_t(prefixLength_)) != 0)
        return;
    index_[count_] = count_;
    ++count_;
}

void ConsoleCompletionList::Sort()
{
    for (int i = 0; i < count_; ++i)
        index_[i] = i;
    // Unlike the prefix match, the order is case-sensitive: "Zoom" precedes "alpha".
    std::sort(index_, index_ + count_,
              [this](int a, int b) { return std::strcmp(entries_[a], entries_[b]) < 0; });
}

}  // namespace vk2
