// printf-style formatting into rotating static buffers, without allocation.
#pragma once

#include <cstdarg>

namespace vk2 {

constexpr int kFormatTempBuffers = 16;
constexpr int kFormatTempSize = 1024;

// Formats into the next of 16 static 1024-byte buffers and returns it (at most 1023
// characters, always terminated). A result stays valid for 16 further calls, so up
// to 16 results may be combined in one expression; copy a result you keep.
// A null format leaves the buffer's old text and still returns (and uses) it.
// The buffers are shared and unlocked: main thread only.
char* FormatTemp(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* FormatTempV(const char* format, va_list args);

// Wide form over UTF-16 text: 16 rotating buffers of 1024 char16_t.
// Conversions follow printf; %s and %ls take char16_t text, %hs takes 8-bit text,
// %c takes a UTF-16 code unit (passed as int).
char16_t* FormatTempW(const char16_t* format, ...);
char16_t* FormatTempWV(const char16_t* format, va_list args);

}  // namespace vk2
