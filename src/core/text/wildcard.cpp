#include "core/text/wildcard.h"

namespace vk2 {

bool WildcardMatch(const char* pattern, const char* name) {
    const char* p = pattern ? pattern : "";
    const char* n = name ? name : "";
    // Greedy scan that returns to the last '*' on a mismatch: linear in practice,
    // never exponential.
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*n) {
        if (*p == '*') {
            starP = ++p;
            starN = n;
        } else if (*p == '?' || *p == *n) {
            ++p;
            ++n;
        } else if (starP) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

}  // namespace vk2
