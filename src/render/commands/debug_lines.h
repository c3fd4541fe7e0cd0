#pragma once
// The look of the debug and immediate drawing records (opcodes 25 to 54 and
// 57): at each swap of the command lists, on the main thread, the records
// of the list about to run become vertex-coloured lines in one dynamic line
// geometry; the executor draws each record's range with the "misc\debug"
// instance, world points under the frame's view, screen shapes in pixels.
// Spheres are three circles, boxes and frustums their edges, axes red,
// green and blue, points crosses (the record's size their half width).
// Records whose points stay in the caller's memory (the pool forms) are
// passed over.
#include <cstdint>
#include <vector>

#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"

namespace vk2::rend {

struct DebugLineRange {
    uint32_t first = 0, count = 0;
    bool screen = false;
};

// The vertices of one record (appended); false when it has none.
bool AppendDebugRecordLines(const RenderCommand& c, const Float4* pool, uint32_t poolCount, const DebugVertex* vertices,
                            uint32_t vertexCount, std::vector<DebugVertex>& out, bool& screen);

// The ranges of a list's records (one per command, empty for the others)
// and the upload of their vertices.
void BuildDebugLines(const RenderCommand* commands, uint32_t count, const Float4* pool, uint32_t poolCount,
                     std::vector<DebugLineRange>& ranges);
void DrawDebugLines(const DebugLineRange& range);

constexpr uint32_t kDebugLineVertexCapacity = 16384;

}  // namespace vk2::rend
