#pragma once
// The render side of the blade trails. A trail's first draw makes its own
// dynamic strip geometry of 140 vertices ("XT": the world position, u the
// sample's age as a fraction of the lifetime, v 0 at the tip and 1 at the
// base) and an instance of the "SlashTail" pattern holding its two textures
// and its colour; every draw rewrites the vertices and queues the strip in
// the pattern's pass. The owners' PrepareRender draws, between the previous
// frame's render job and the next one.
#include "entity/slash_tail.h"

namespace vk2::ai {

constexpr const char* kSlashTailPattern = "SlashTail";

// Draws the vertices of one trail (BuildVertices' list); nothing without a
// device, the material manager or the pattern (one ERROR names it).
void DrawSlashTail(const SlashTail& trail, const SlashTailVertex* vertices, int count);

}  // namespace vk2::ai
