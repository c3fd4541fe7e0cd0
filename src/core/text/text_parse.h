// Number, boolean and colour texts.
#pragma once

#include <cstdint>

namespace vk2 {

int StrToInt(const char* s);         // atoi; 0 for null; clamped to the int range
uint32_t StrToUInt(const char* s);   // strtoul base 0 as a 32-bit value; 0 for null
bool StrToBool(const char* s);       // "1", "true", "yes" in any case; false for null
int HexDigitValue(char c);           // 0 to 15 for 0-9, a-f, A-F; -1 for any other byte

// The engine's decimal parser: optional sign, digits, fraction, exponent.
// Stops at the first byte that does not fit; leading whitespace is not skipped.
// "12.5e2" = 1250, "-.5" = -0.5, "3x" = 3, "x3" = 0, null = 0.
float StrToFloat(const char* s);

// Reads up to n whitespace-separated numbers (whitespace = bytes 1 to 32) into out
// and returns how many were read. A word that is not a number stores 0 and counts.
int ParseFloats(const char* text, float* out, int n);

// One number (any base strtoul reads), three numbers r g b (alpha 255) or four
// numbers r g b a, packed as 0xAARRGGBB. Any other count fails and leaves out alone.
bool ParseColor(const char* text, uint32_t& out);

}  // namespace vk2
