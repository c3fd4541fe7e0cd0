// Null-safe compares and bounded copies on zero-terminated 8-bit texts.
// In compares a null pointer behaves like the empty text.
#pragma once

#include <cstddef>
#include <string>

namespace vk2 {

// printf-style formatting into a new string of whatever length the result
// needs (thread-safe, unlike the rotating buffers of format_temp.h).
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool StrIsEmpty(const char* s);

// -1, 0 or 1 in byte order (bytes compared unsigned).
int StrCompare(const char* a, const char* b);
int StrCompareNoCase(const char* a, const char* b);  // ASCII letters fold to lower case
int StrCompareN(const char* a, const char* b, size_t n);  // n = 0 gives 0

bool StrEqualN(const char* a, const char* b, size_t n);  // true for n = 0
bool StrEqualNoCase(const char* a, const char* b);
bool StrEqualNoCaseN(const char* a, const char* b, size_t n);

size_t StrLength(const char* s);  // 0 for null

// Copies at most size - 1 bytes and terminates; returns dst.
// Null src or dst, or size 0, copies nothing and returns null.
char* StrCopy(size_t size, const char* src, char* dst);
// Copies at most count bytes and at most dstSize - 1, terminates; returns dst.
// Any null or zero argument gives null.
char* StrCopyN(size_t count, const char* src, char* dst, size_t dstSize);
// Appends src to dst inside a buffer of size bytes, terminated; returns dst.
// Returns null, changing nothing, when dst has no terminator within size bytes.
char* StrAppend(size_t size, const char* src, char* dst);

// First occurrence of needle in text, or null; an empty needle returns the needle.
const char* StrFind(const char* text, const char* needle);
char* StrFind(char* text, const char* needle);

// vsnprintf into buffer, always terminated when size > 0. Returns the length
// written, or -1 when buffer or format is null, size is 0, or the text was cut.
int StrPrintf(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// For the first n bytes: 'A'-'Z' to lower case, '/' to '\'.
void StrLowerBackslash(char* buffer, size_t n);

// False for null; otherwise an optional '-', then digits with at most one '.'.
// "" and "-" count as numbers.
bool IsNumberText(const char* s);
// Decimal text of value with '-' for negatives; buffer needs 12 bytes. Returns buffer.
char* IntToText(int value, char* buffer);

// Wide (UTF-16) texts.
// Copies at most 1023 units plus the terminator; dst must hold 1024. Null gives null.
char16_t* WStrCopy1024(const char16_t* src, char16_t* dst);
// Compares s with "0": 0 when equal, else -1 or 1 by the first differing unit; -1 for null.
int WStrCompareZeroText(const char16_t* s);

}  // namespace vk2
