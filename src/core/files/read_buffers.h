#pragma once
// Temporary read buffers: four 512 KB blocks and an optional 12 MB block
// that receive whole-file reads and the compression wrappers' working
// memory, so that loading a file does not allocate. Claims are atomic, so
// any thread may take and give back buffers.
#include <cstdint>

namespace vk2 {

constexpr uint32_t kReadBufferSize = 524288;         // 512 KB
constexpr int kReadBufferCount = 4;
constexpr uint32_t kUltimateBufferSize = 12582912;  // 12 MB

namespace ReadBuffers {
// Allocates the four 512 KB buffers and marks the ultimate buffer absent.
void Init();
}  // namespace ReadBuffers

// Allocates the 12 MB buffer unless it exists.
void AllocUltimateBuffer();
// A buffer of at least size bytes: a free 512 KB buffer for sizes up to
// 512 KB, else the ultimate buffer when present, free and big enough, else a
// new heap block.
void* GetTempBuffer(uint32_t size);
// Gives a buffer from GetTempBuffer back; null is ignored.
void ReleaseTempBuffer(void* buffer);
// Frees every buffer (at shutdown).
void FreeTempBuffers();

// Which buffer a pointer is: 0..3 one of the 512 KB buffers, 4 the ultimate
// buffer, -1 anything else.
int TempBufferSlot(const void* buffer);

}  // namespace vk2
