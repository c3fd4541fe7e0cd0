// Case-sensitive wildcard match of a name against a pattern.
#pragma once

namespace vk2 {

// '*' matches any run of bytes (also none), '?' exactly one byte, every other byte
// itself. A null pattern or name counts as the empty text.
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace vk2
