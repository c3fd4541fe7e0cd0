#pragma once
// The text dump of the render queue: set 0's non-empty windows (already
// sorted) with each entry's sort key, distance and pattern name.
#include <string>

namespace vk2::rend {

// The dump's text; WriteRenderQueueDump writes it through the file server.
std::string FormatRenderQueueDump();
bool WriteRenderQueueDump(const char* fileName);

}  // namespace vk2::rend
