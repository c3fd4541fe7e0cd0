#pragma once
// Chunk files: a 44-byte header ("QuenorChunkFile ", a type name, version,
// chunk count N, directory offset D from the start of the file), the chunk
// data, then N directory entries {type id, size, offset, reserved} at D.
// The reader validates an image in memory and works on it in place; the
// writer assembles chunks from zero-padded pieces and saves them in one
// write.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"

namespace vk2 {

constexpr uint32_t kChunkHeaderSize = 44;
constexpr uint32_t kChunkEntrySize = 16;
extern const char kChunkMagic[16];  // "QuenorChunkFile " (no terminator)

// One directory entry as it lies in the file.
struct ChunkEntry {
    uint32_t typeId;
    uint32_t size;
    uint32_t offset;
    uint32_t reserved;
};

class ChunkFile {
public:
    // Validates an image: 0 when it is a chunk file whose directory and
    // every chunk lie inside the image, 2 otherwise. The image stays owned by
    // the caller and must outlive the reader.
    static int Open(const char* name, ChunkFile* reader, const void* image, uint32_t imageSize);

    bool IsValid() const { return m_validated != nullptr; }
    uint32_t GetEntryCount() const;
    uint32_t GetVersion() const;
    // The type name (at most 16 characters, zero-padded in the file).
    FixedString<16> GetTypeName() const;
    // Entry i, read field by field from the image.
    ChunkEntry GetEntry(uint32_t i) const;
    // Start of entry i's data inside the image.
    const uint8_t* GetChunkData(uint32_t i) const;
    const uint8_t* GetImage() const { return m_image; }
    const uint8_t* GetDirectory() const { return m_directory; }
    const PathString& GetName() const { return m_name; }

private:
    const uint8_t* m_image = nullptr;
    const uint8_t* m_directory = nullptr;
    const uint8_t* m_validated = nullptr;
    uint32_t m_imageSize = 0;
    PathString m_name;
};

class ChunkFileWriter {
public:
    ChunkFileWriter() = default;
    ~ChunkFileWriter() { Clear(); }
    ChunkFileWriter(const ChunkFileWriter&) = delete;
    ChunkFileWriter& operator=(const ChunkFileWriter&) = delete;

    // Appends an empty chunk; returns its index.
    int AddChunk(uint32_t typeId);
    // Copies the bytes as a new piece of the chunk, zero-padded to a
    // multiple of 4. False for an unknown chunk index.
    bool AddData(int chunk, uint32_t length, const void* bytes);
    // Writes the file through the file server in one write: 0 on success (the
    // writer is then empty), 1 when the file cannot be created (the chunks are
    // kept).
    int Save(const char* path);
    // Builds the file image (the writer is then empty).
    std::vector<uint8_t> Build();
    void Clear();

    uint32_t GetTotalBytes() const { return m_total; }
    int GetChunkCount() const { return static_cast<int>(m_chunks.size()); }
    bool swapBytes = false;  // byte-swap header and directory on save
    FixedString<15> typeName{"CAMERAS"};

private:
    struct Piece {
        uint32_t paddedLength;
        uint8_t* data;
    };
    struct Chunk {
        uint32_t typeId;
        std::vector<Piece> pieces;
    };
    uint32_t BuildInto(uint8_t* image);

    std::vector<Chunk> m_chunks;
    uint32_t m_total = 0;
};

// Byte-swaps count records laid out by format in place, starting at data and
// never touching bytes at or past end. Items: an optional decimal repeat
// count and a letter: 'c'/'p' skip bytes, 's' 16-bit, 'i'/'f' 32-bit,
// 'd'/'q' 64-bit values; "n(...)" repeats a group n times; other characters
// are ignored. Returns the position after the last byte processed; the
// format position reached is stored through formatEnd when given.
uint8_t* SwapBytesByFormat(uint8_t* data, const uint8_t* end, const char* format, int count,
                           const char** formatEnd);

}  // namespace vk2
