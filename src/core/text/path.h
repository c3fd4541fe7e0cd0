// Path operations on PathString values. A separator is a backslash or a slash.
#pragma once

#include <cstdint>

#include "core/text/fixed_string.h"

namespace vk2 {

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Appends a path part with exactly one separator between path and part.
// A part of length 0 changes nothing; an empty path becomes the part.
void PathAppend(PathString& path, const char* text, uint32_t length);
void PathAppendCStr(PathString& path, const char* text);

// The text before the last separator (a trailing one counts), without it.
// No separator, or one only at the first character, gives "". A drive root keeps
// its separator (c:\x gives c:\), but the bare root c:\ gives "".
PathString PathGetDirectory(const PathString& path);
// The text after the last separator (the whole path when there is none).
PathString PathGetFileName(const PathString& path);
// The file name up to its last '.'.
PathString PathGetBaseName(const PathString& path);
// The last component's extension with its '.'; "" when there is none or the path ends in '.'.
PathString PathGetExtension(const PathString& path);
// Null removes the extension with its '.'; otherwise replaces (or adds) it.
// A leading '.' of the argument is ignored. An empty path stays empty.
void PathSetExtension(PathString& path, const char* extension);

// After leading blanks: "X:" plus a separator, two backslashes or two slashes.
bool PathIsAbsolute(const char* path);

// Normal key form: slashes to backslashes, ASCII lower case, runs of backslashes
// collapsed from the second character on (a leading pair stays), blanks trimmed.
void PathNormalize(PathString& path);
void PathNormalizeCopy(const PathString& source, PathString& destination);
void PathToBackslashes(PathString& path);
// A name that stays inside the folder it is joined to: not empty, no ".."
// component, no leading '/' or '\\', no drive prefix, no control character.
bool PathIsSafeName(const char* name);
// Normalises and removes each ".." component with the directory level before it.
void PathCollapseParents(PathString& path);

}  // namespace vk2
