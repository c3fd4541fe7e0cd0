/*
 * Joins, splits and normalises file paths held in fixed-capacity strings, by text alone and
 * without touching the file system. Both slash kinds are recognised as separators, but the ones
 * added here are backslashes. The getters build new strings, while the append, extension and
 * normalising functions edit their argument. Collapsing parent steps normalises first and then
 * reuses the directory and append functions. Results beyond the string's capacity are cut.
 */
#include "core/text/path.h"

#include <cstring>

namespace vk2 {

void PathAppend(PathString& path, const char* text, uint32_t length) {
    if (!text || length == 0) return;
    if (path.IsEmpty()) {
        path.AssignRange(text, text + length);
        return;
    }
    // Exactly one separator ends up at the joint: "a\" with "\b", "a" with "\b" and "a" with "b"
    // all give "a\b".
    if (IsPathSeparator(path.Back())) {
        if (IsPathSeparator(text[0])) {
            ++text;
            --length;
        }
    } else if (!IsPathSeparator(text[0])) {
        path.Append('\\');
    }
    path.AppendRange(text, text + length);
}

void PathAppendCStr(PathString& path, const char* text) {
    if (text) PathAppend(path, text, static_cast<uint32_t>(std::strlen(text)));
}

namespace {

// Index of the last separator, or -1.
int LastSeparator(const PathString& path) {
    for (int i = static_cast<int>(path.Length()) - 1; i >= 0; --i)
        if (IsPathSeparator(path.CStr()[i])) return i;
    return -1;
}

// Index of the last '.' of the last component, or -1.
int LastDotOfName(const PathString& path) {
    for (int i = static_cast<int>(path.Length()) - 1; i >= 0; --i) {
        char c = path.CStr()[i];
        if (c == '.') return i;
        if (IsPathSeparator(c)) break;
    }
    return -1;
}

}  // namespace

PathString PathGetDirectory(const PathString& path) {
    int sep = LastSeparator(path);
    // Covers both a path without a separator and one whose only separator is its first character;
    // neither yields a directory.
    if (sep <= 0) return PathString();
    const char* s = path.CStr();
    uint32_t len = path.Length();
    // A drive root keeps its separator, so "c:\a" gives "c:\" and not "c:". The root "c:\" itself
    // has no parent and gives an empty string.
    if (s[sep - 1] == ':') {
        if (len >= 2 && s[len - 2] == ':') return PathString();
        return PathString(s, s + sep + 1);
    }
    return PathString(s, s + sep);
}

PathString PathGetFileName(const PathString& path) {
    int sep = LastSeparator(path);
    return PathString(path.CStr() + sep + 1, path.CStr() + path.Length());
}

PathString PathGetBaseName(const PathString& path) {
    PathString name = PathGetFileName(path);
    // Only the last dot counts: "a.tar.gz" becomes "a.tar", and a name such as ".cfg" becomes
    // empty.
    const char* dot = std::strrchr(name.CStr(), '.');
    if (dot) name.Truncate(static_cast<uint32_t>(dot - name.CStr()));
    return name;
}

PathString PathGetExtension(const PathString& path) {
    int dot = LastDotOfName(path);
    // The result includes the dot, as in ".txt". A name that ends in a bare dot has no extension.
    if (dot < 0 || static_cast<uint32_t>(dot) + 1 == path.Length()) return PathString();
    return PathString(path.CStr() + dot, path.CStr() + path.Length());
}

void PathSetExtension(PathString& path, const char* extension) {
    if (path.IsEmpty()) return;
    int dot = LastDotOfName(path);
    if (!extension) {
        if (dot >= 0) path.Truncate(static_cast<uint32_t>(dot));
        return;
    }
    // The extension may come with or without its dot: "a.txt" becomes "a.cfg" for both "cfg" and
    // ".cfg". An empty extension leaves "a.", whereas null removes the dot as well.
    if (extension[0] == '.') ++extension;
    if (dot >= 0) {
        path.Truncate(static_cast<uint32_t>(dot) + 1);
    } else {
        path.Append('.');
    }
    path.Append(extension);
}

bool PathIsAbsolute(const char* path) {
    if (!path) return false;
    while (*path == ' ') ++path;
    // The separator is required: "c:a" is relative to the drive's current directory and is not
    // absolute. The checks run left to right, so a short string is not read past its terminator.
    if (path[0] && path[1] == ':' && IsPathSeparator(path[2])) return true;
    if (path[0] == '\\' && path[1] == '\\') return true;
    if (path[0] == '/' && path[1] == '/') return true;
    return false;
}

void PathToBackslashes(PathString& path) {
    for (char& c : path)
        if (c == '/') c = '\\';
}

// Lowercases ASCII letters only, leaving other bytes as they are. Spaces are trimmed last, from
// both ends.
void PathNormalize(PathString& path) {
    char* s = path.Data();
    uint32_t len = path.Length();
    for (uint32_t i = 0; i < len; ++i) {
        char c = s[i];
        if (c == '/') c = '\\';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        s[i] = c;
    }
    // Collapse runs of backslashes; the first character takes no part.
    uint32_t w = len ? 1 : 0;
    // Starting prev at 0 instead of the first character preserves the double backslash of a
    // network path: "\\srv\\x" becomes "\\srv\x".
    char prev = 0;
    for (uint32_t r = 1; r < len; ++r) {
        char c = s[r];
        if (!(c == '\\' && prev == '\\')) s[w++] = c;
        prev = c;
    }
    path.Truncate(w);
    while (path.Length() > 0 && path.Back() == ' ') path.Truncate(path.Length() - 1);
    uint32_t lead = 0;
    while (lead < path.Length() && path.CStr()[lead] == ' ') ++lead;
    path.Erase(0u, lead);
}

void PathNormalizeCopy(const PathString& source, PathString& destination) {
    destination = source;
    PathNormalize(destination);
}

namespace {

// First ".." that forms a whole component (bounded by separators or the ends), or -1.
int FindParentStep(const PathString& path, int from) {
    const char* s = path.CStr();
    int len = static_cast<int>(path.Length());
    for (int i = from; i + 1 < len; ++i) {
        if (s[i] != '.' || s[i + 1] != '.') continue;
        bool startOk = i == 0 || IsPathSeparator(s[i - 1]);
        bool endOk = i + 2 == len || IsPathSeparator(s[i + 2]);
        if (startOk && endOk) return i;
    }
    return -1;
}

}  // namespace

void PathCollapseParents(PathString& path) {
    if (path.IsEmpty()) return;
    PathNormalize(path);
    int at = FindParentStep(path, 0);
    while (at >= 0) {
        // For "c:\a\b\..\d", before is "c:\a\b\" and after is "\d". Two directory steps give
        // "c:\a", and appending gives "c:\a\d". Each pass shortens the path by at least the two
        // dots, so the loop ends.
        PathString before(path.CStr(), path.CStr() + at);
        PathString after(path.CStr() + at + 2, path.CStr() + path.Length());
        // The first step drops the separator before "..", the second the level.
        PathString result = PathGetDirectory(PathGetDirectory(before));
        if (!after.IsEmpty()) PathAppend(result, after.CStr(), after.Length());
        path = result;
        if (path.Length() < 2) break;
        at = FindParentStep(path, 0);
    }
}

// Accepts names relative to some base: no leading separator, no drive letter, no control
// characters and no ".." component.
bool PathIsSafeName(const char* name) {
    if (!name || !*name) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':') return false;
    const char* component = name;
    for (const char* p = name;; ++p) {
        // Without the cast, bytes from 128 up could be negative where char is signed and would be
        // refused as control characters.
        if (*p && (static_cast<unsigned char>(*p) < 32 || *p == 127)) return false;
        if (*p == 0 || *p == '/' || *p == '\\') {
            // Whole components are compared, so "a/../b" is refused while "a..b" and "..." pass.
            // The terminator ends a component too, which covers a trailing "..".
            if (p - component == 2 && component[0] == '.' && component[1] == '.') return false;
            if (*p == 0) break;
            component = p + 1;
        }
    }
    return true;
}

}  // namespace vk2
