#pragma once
// A 5 x 7 pixel font of capitals, digits and some punctuation for the
// slide texts; lower-case letters draw as capitals.
#include <cstdint>

namespace slidemaker {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Seven rows of five bits (bit 4 the left column); null for a character
// the font lacks (drawn as a space).
const uint8_t* Glyph(char c);

}  // namespace slidemaker
