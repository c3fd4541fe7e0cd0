#pragma once
// Quoting of texts written into configuration files. The command language
// has no escape character: a line ends at a line break or at ";" outside
// double quotes, "#" and "//" start a comment even inside quotes, and "$("
// outside double quotes is replaced by a variable's text. So a text is
// written in double quotes, or in single quotes when it holds a double
// quote, and a text that neither form can carry is refused.
#include <string>

namespace vk2 {

// The longest line the command buffer executes whole.
constexpr std::size_t kMaxConfigLineLength = 1023;

// Appends the quoted text to out and returns true, or returns false (out
// unchanged) when the text holds a line break, "#" or "//", both kinds of
// quote, or a double quote together with ";" or "$(" (which single quotes
// do not protect).
bool AppendConfigQuoted(const char* text, std::string& out);

}  // namespace vk2
