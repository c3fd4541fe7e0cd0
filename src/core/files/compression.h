#pragma once
// One-shot raw deflate and inflate (no zlib header or checksum) whose coder
// state lives in the temporary read buffers. Results are zlib status codes.
#include <cstdint>

namespace vk2 {

// Deflates at level 1 with the Huffman-only strategy (memory level 9, 32 KB
// window) in one call; *destinationSize holds the room on entry and the
// produced size on success. A stream that does not fit gives Z_BUF_ERROR.
int Compress(void* destination, uint32_t* destinationSize, const void* source, uint32_t sourceSize);

// Inflates a raw stream in one call; *destinationSize holds the room on entry
// and the produced size on success. A stream that needs a dictionary, or that
// ends before it is complete, gives Z_DATA_ERROR.
int Uncompress(void* destination, uint32_t* destinationSize, const void* source, uint32_t sourceSize);

// Uncompress, true on Z_OK.
bool Inflate(void* destination, uint32_t* destinationSize, const void* source, uint32_t sourceSize);

}  // namespace vk2
