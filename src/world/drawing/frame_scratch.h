#pragma once
// Per-frame memory: a chain of 16,384-byte blocks handed out front to back
// and rewound at the start of every frame's render. Nothing is freed
// singly; the chain lives until the scene shuts down.
#include <cstddef>
#include <cstdint>

namespace vk2::rend {

constexpr uint32_t kFrameScratchBlockSize = 16384;

namespace Scene {

// Null (and an ERROR) for a request over one block; 16-byte aligned.
void* AllocFrameScratch(uint32_t size);
// The first block becomes current with all its bytes free.
void RewindFrameScratch();
void FreeFrameScratch();
// Inspection: blocks in the chain, the current one (1 = the first) and the
// bytes left in it.
uint32_t FrameScratchBlockCount();
uint32_t FrameScratchCurrentBlock();
uint32_t FrameScratchBytesFree();

}  // namespace Scene

}  // namespace vk2::rend
