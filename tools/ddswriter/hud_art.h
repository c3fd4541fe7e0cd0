#pragma once
// The quick-time overlay's pictures (see hud_art.cpp). Each returns the
// process's exit status: 0 written, 1 the file could not be written.
#include <cstdint>

namespace ddswriter {

// A glass orb of the colour (ARGB; its alpha is the orb's).
int WriteOrb(const char* path, uint32_t size, uint32_t argb);
// A keycap with an arrow: direction 0 down, 1 right, 2 left, 3 up.
int WriteKeyCap(const char* path, uint32_t size, int direction);
// A pad's round face button of the colour; its letter is the UI's text.
int WritePadButton(const char* path, uint32_t size, uint32_t argb);
// "down", "right", "left", "up" as 0..3; -1 for anything else.
int KeyDirection(const char* name);

}  // namespace ddswriter
