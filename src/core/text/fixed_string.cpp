/*
 * Edits a caller's character buffer in place and keeps its separate length word in step. Every
 * path leaves length at or below capacity with a zero byte at chars[length], which needs capacity
 * + 1 bytes of storage. Replacement is an erase followed by an insert. Sources that overlap the
 * buffer are copied aside first, on the stack up to 1024 bytes and on the heap beyond that.
 */
#include "core/text/fixed_string.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace vk2::detail {

namespace {

bool Overlaps(const char* buffer, uint32_t bufferSize, const char* first, const char* last) {
    auto b = reinterpret_cast<uintptr_t>(buffer);
    auto f = reinterpret_cast<uintptr_t>(first);
    auto l = reinterpret_cast<uintptr_t>(last);
    return f < b + bufferSize && l > b;
}

}  // namespace

void FixedInsert(char* chars, uint32_t& length, uint32_t capacity, uint32_t index,
                 const char* first, const char* last) {
    if (index > length) index = length;
    uint32_t count = 0;
    if (first && last > first) count = static_cast<uint32_t>(last - first);
    // Inserted characters that do not fit go first, then the old tail.
    uint32_t room = capacity - index;
    uint32_t keep = count < room ? count : room;
    uint32_t tail = length - index;
    // With capacity 8, inserting "XYZ" at index 2 of "abcdef" gives room 6, keep 3 and tailKeep 3,
    // so the result is "abXYZcde" and the 'f' is lost.
    uint32_t tailKeep = tail < room - keep ? tail : room - keep;

    if (keep > 0) {
        // A source inside this very string is copied aside before the tail moves.
        char local[1024];
        std::unique_ptr<char[]> big;
        const char* src = first;
        if (Overlaps(chars, capacity + 1, first, first + keep)) {
            char* tmp = local;
            if (keep > sizeof(local)) {
                big.reset(new char[keep]);
                tmp = big.get();
            }
            std::memcpy(tmp, first, keep);
            src = tmp;
        }
        std::memmove(chars + index + keep, chars + index, tailKeep);
        std::memcpy(chars + index, src, keep);
    }
    length = index + keep + tailKeep;
    chars[length] = 0;
}

void FixedErase(char* chars, uint32_t& length, uint32_t first, uint32_t last) {
    if (last > length) last = length;
    if (first >= last) return;
    // The tail moves down together with its terminator.
    std::memmove(chars + first, chars + last, length - last + 1);
    length -= last - first;
}

void FixedReplace(char* chars, uint32_t& length, uint32_t capacity, uint32_t first,
                  uint32_t last, const char* srcFirst, const char* srcLast) {
    if (first > length) first = length;
    if (last < first) last = first;
    uint32_t count = 0;
    if (srcFirst && srcLast > srcFirst) count = static_cast<uint32_t>(srcLast - srcFirst);
    if (count > capacity) count = capacity;
    char local[1024];
    std::unique_ptr<char[]> big;
    const char* src = srcFirst;
    // The erase below shifts the tail, so a source inside this buffer has to be saved before it.
    // FixedInsert then reads from the copy.
    if (count > 0 && Overlaps(chars, capacity + 1, srcFirst, srcFirst + count)) {
        char* tmp = local;
        if (count > sizeof(local)) {
            big.reset(new char[count]);
            tmp = big.get();
        }
        std::memcpy(tmp, srcFirst, count);
        src = tmp;
    }
    FixedErase(chars, length, first, last);
    FixedInsert(chars, length, capacity, first, src, src + count);
}

void FixedVPrintf(char* chars, uint32_t& length, uint32_t capacity, const char* format,
                  va_list args) {
    if (!format) {
        length = 0;
        chars[0] = 0;
        return;
    }
    // The return value is the full untruncated length: 12 characters formatted into capacity 8
    // give n = 12 and a stored length of 8. No argument may point into chars, because vsnprintf
    // leaves overlapping objects undefined.
    int n = std::vsnprintf(chars, capacity + 1, format, args);
    if (n < 0) n = 0;
    length = static_cast<uint32_t>(n) < capacity ? static_cast<uint32_t>(n) : capacity;
    chars[length] = 0;
}

}  // namespace vk2::detail
