#pragma once
// The running executable's file path.
#include <cstddef>

namespace vk2::plat {

// Copies the executable's full path into `out`, cut to capacity and always
// terminated. Returns the length copied; 0 (an empty text) on failure.
size_t ReadExecutablePath(char* out, size_t capacity);

}  // namespace vk2::plat
