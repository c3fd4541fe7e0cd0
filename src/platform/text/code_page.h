// Conversion between multi-byte text in a Windows code page and UTF-16, and
// the code page / character set numbers the font code compares.
// Code page 0 (and 3, the thread's page) is the system ANSI page, 1252 here;
// 65001 is UTF-8. Invalid source bytes become U+FFFD, characters the target
// page lacks become '?'. Every byte of 1252 round-trips: the five bytes the
// page leaves undefined map to the controls of the same number and back.
#pragma once

#include <cstddef>

namespace vk2::plat {

enum : int {
    kCodePageAnsi = 0,
    kCodePageOem = 1,
    kCodePageThreadAnsi = 3,
    kCodePageWestern = 1252,
    kCodePageUtf8 = 65001,
};

// The page a number stands for: 0 and 3 give 1252, 1 gives 437; others as given.
int ResolveCodePage(int codePage);
// Whether the page can be converted here.
bool IsCodePageSupported(int codePage);

// Converts the zero-terminated text into out, which holds `capacity` units:
// at most capacity - 1 units of whole characters (a surrogate pair is never
// split), always followed by a zero. Returns the number of units written
// before the zero. A null text, a capacity of 0 or an unsupported page gives
// the empty text (nothing is written when capacity is 0).
size_t MultiByteToUtf16(int codePage, const char* text, char16_t* out, size_t capacity);
// The same from zero-terminated UTF-16 into bytes: at most capacity - 1 bytes
// of whole characters (no multi-byte sequence is split), then a zero. An
// unpaired surrogate is a character the target lacks.
size_t Utf16ToMultiByte(int codePage, const char16_t* text, char* out, size_t capacity);

// The Windows character set whose code page this is (ANSI_CHARSET 0 for 1252,
// 204 for 1251, 128 for 932, ...); 0 for a page not in the table.
int GetCharsetForCodePage(int codePage);
// The code page of a character set, 0 when the set has none.
int GetCodePageForCharset(int charset);
// True for the pages whose characters take more than one byte: 932, 936,
// 949, 950 and 1361.
bool IsMultiByteCodePage(int codePage);

}  // namespace vk2::plat
