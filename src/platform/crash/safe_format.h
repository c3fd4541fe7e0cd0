#pragma once
// printf-style formatting for fault handlers: no heap, no locks, no locale,
// nothing but the caller's buffer. Understands the conversions the crash
// report uses: %s %c %d %i %u %x %X %p %%, with the flags '-' and '0', a
// width (or '*'), a precision (or '.*'; for %s the most characters taken)
// and the length modifiers hh h l ll z j t. Anything else is copied as it
// stands.
#include <cstdarg>
#include <cstddef>

namespace vk2::plat {

// Writes at most capacity - 1 characters and a terminator; returns the
// number of characters written (never more than capacity - 1).
size_t SafeFormat(char* out, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t SafeVFormat(char* out, size_t capacity, const char* format, va_list args);

}  // namespace vk2::plat
