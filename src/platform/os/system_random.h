#pragma once
// Random bytes from the operating system's source (getrandom), for values
// that must not be predictable from the time-seeded game generator.
#include <cstddef>

namespace vk2::plat {

// Fills the buffer; false when the system gave fewer bytes.
bool SystemRandomBytes(void* data, size_t size);
// A value 0..32767 from the system's source.
int SystemRandom15();

}  // namespace vk2::plat
