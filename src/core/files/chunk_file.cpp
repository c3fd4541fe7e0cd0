/*
 * Reads and writes chunk images whose fields are little-endian unless the writer is told to swap
 * them. The reader checks the header, the directory and every chunk's bounds once in Open; its
 * accessors rely on that check and return empty results when it failed. The writer collects owned,
 * padded pieces per chunk, and Build and Save both lay them out through BuildInto. Byte swapping
 * is driven by a small format interpreter that walks the data and the format string together and
 * stops at the data's end.
 */
#include "core/files/chunk_file.h"

#include <cstring>
#include <new>

#include "core/files/file_handle.h"
#include "core/files/file_server.h"

namespace vk2 {

const char kChunkMagic[16] = {'Q', 'u', 'e', 'n', 'o', 'r', 'C', 'h',
                              'u', 'n', 'k', 'F', 'i', 'l', 'e', ' '};

namespace {

// Assembles the value byte by byte, so the result depends neither on the machine's byte order nor
// on p being aligned.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

int ChunkFile::Open(const char* name, ChunkFile* reader, const void* image, uint32_t imageSize)
{
    if (!reader)
        return 2;
    reader->m_image = static_cast<const uint8_t*>(image);
    reader->m_imageSize = imageSize;
    // Cleared before any check, so a reader reused for a bad image does not keep its earlier valid
    // state.
    reader->m_validated = nullptr;
    reader->m_directory = nullptr;
    if (name)
        reader->m_name.Assign(name);
    const uint8_t* bytes = reader->m_image;
    if (!bytes || imageSize < kChunkHeaderSize || std::memcmp(bytes, kChunkMagic, 16) != 0)
        return 2;
    // 64-bit arithmetic keeps the bounds check honest: 0x10000000 entries of 16 bytes would wrap
    // to 0 in 32 bits and pass.
    uint64_t count = ReadU32(bytes + 36);
    uint64_t directory = ReadU32(bytes + 40);
    if (count * kChunkEntrySize + directory > imageSize)
        return 2;
    // Every chunk must lie inside the image before any owner reads it.
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + directory + i * kChunkEntrySize;
        if (static_cast<uint64_t>(ReadU32(e + 8)) + ReadU32(e + 4) > imageSize)
            return 2;
    }
    reader->m_directory = bytes + directory;
    reader->m_validated = bytes;
    return 0;
}

uint32_t ChunkFile::GetEntryCount() const
{
    return m_validated ? ReadU32(m_image + 36) : 0;
}

uint32_t ChunkFile::GetVersion() const
{
    return m_validated ? ReadU32(m_image + 32) : 0;
}

FixedString<16> ChunkFile::GetTypeName() const
{
    FixedString<16> name;
    if (m_validated) {
        const char* p = reinterpret_cast<const char*>(m_image + 16);
        // A name that fills all 16 bytes has no terminator, so the length search is bounded.
        name.AssignRange(p, p + strnlen(p, 16));
    }
    return name;
}

ChunkEntry ChunkFile::GetEntry(uint32_t i) const
{
    // An index out of range, or a reader that is not valid, yields an entry of zeros.
    ChunkEntry entry{};
    if (!m_validated || i >= GetEntryCount())
        return entry;
    const uint8_t* e = m_directory + static_cast<size_t>(i) * kChunkEntrySize;
    entry.typeId = ReadU32(e);
    entry.size = ReadU32(e + 4);
    entry.offset = ReadU32(e + 8);
    entry.reserved = ReadU32(e + 12);
    return entry;
}

const uint8_t* ChunkFile::GetChunkData(uint32_t i) const
{
    if (!m_validated || i >= GetEntryCount())
        return nullptr;
    return m_image + GetEntry(i).offset;
}

int ChunkFileWriter::AddChunk(uint32_t typeId)
{
    m_chunks.push_back(Chunk{typeId, {}});
    return static_cast<int>(m_chunks.size()) - 1;
}

bool ChunkFileWriter::AddData(int chunk, uint32_t length, const void* bytes)
{
    if (chunk < 0 || chunk >= static_cast<int>(m_chunks.size()) || (!bytes && length))
        return false;
    // Rounds up to a multiple of 4: 5 bytes become 8. A length such as 0xFFFFFFFD wraps to 0,
    // which the comparison with length below catches.
    uint32_t padded = (length + 3u) & ~3u;
    if (padded < length || m_total + static_cast<uint64_t>(padded) > 0x7FFFFFFFu)
        return false;
    // An empty piece still allocates one byte. The writer owns the memory until Clear.
    auto* data = static_cast<uint8_t*>(::operator new(padded ? padded : 1, std::nothrow));
    if (!data)
        return false;
    if (length)
        std::memcpy(data, bytes, length);
    std::memset(data + length, 0, padded - length);
    m_chunks[chunk].pieces.push_back(Piece{padded, data});
    m_total += padded;
    return true;
}

uint32_t ChunkFileWriter::BuildInto(uint8_t* image)
{
    uint32_t n = static_cast<uint32_t>(m_chunks.size());
    std::memcpy(image, kChunkMagic, 16);
    // The zeros pad the type name, which is at most 15 characters, to its 16-byte field.
    std::memset(image + 16, 0, 16);
    std::memcpy(image + 16, typeName.CStr(), typeName.Length());
    WriteU32(image + 32, 2);
    WriteU32(image + 36, n);
    WriteU32(image + 40, m_total + kChunkHeaderSize);
    // The format skips the 32 bytes of magic and type name and reverses the three integers after
    // them, 44 bytes in all. Chunk data is never swapped.
    if (swapBytes)
        SwapBytesByFormat(image, image + kChunkHeaderSize, "16c16c3i", 1, nullptr);
    uint32_t at = kChunkHeaderSize;
    uint8_t* directory = image + kChunkHeaderSize + m_total;
    for (uint32_t c = 0; c < n; ++c) {
        uint32_t start = at;
        for (const Piece& piece : m_chunks[c].pieces) {
            std::memcpy(image + at, piece.data, piece.paddedLength);
            at += piece.paddedLength;
        }
        uint8_t* e = directory + c * kChunkEntrySize;
        WriteU32(e, m_chunks[c].typeId);
        // The recorded size is the sum of the padded pieces, so a chunk made of one 5-byte piece
        // reports 8.
        WriteU32(e + 4, at - start);
        WriteU32(e + 8, start);
        WriteU32(e + 12, 0);
    }
    if (swapBytes)
        SwapBytesByFormat(directory, directory + n * kChunkEntrySize, "4i", static_cast<int>(n), nullptr);
    return kChunkHeaderSize + n * kChunkEntrySize + m_total;
}

std::vector<uint8_t> ChunkFileWriter::Build()
{
    std::vector<uint8_t> image(kChunkHeaderSize + m_chunks.size() * kChunkEntrySize + m_total);
    BuildInto(image.data());
    Clear();
    return image;
}

int ChunkFileWriter::Save(const char* path)
{
    FileHandle handle;
    FileServer::OpenFile(path, handle, kStreamWrite);
    if (!handle.IsOpen())
        return 1;
    handle.SetUnbuffered();
    uint32_t size = kChunkHeaderSize + static_cast<uint32_t>(m_chunks.size()) * kChunkEntrySize + m_total;
    auto* image = static_cast<uint8_t*>(::operator new(size, std::nothrow));
    if (!image)
        return 1;
    BuildInto(image);
    bool written = handle.Write(image, size) == size;
    ::operator delete(image);
    handle.Close();
    // A failed write keeps the chunks too, so Save can be called again.
    if (!written)
        return 1;
    Clear();
    return 0;
}

// Pieces hold plain pointers without a destructor, so their memory must be freed before the
// vectors are emptied. Chunk indices handed out earlier are void afterwards; typeName and
// swapBytes stay as set.
void ChunkFileWriter::Clear()
{
    for (Chunk& chunk : m_chunks)
        for (Piece& piece : chunk.pieces)
            ::operator delete(piece.data);
    m_chunks.clear();
    m_total = 0;
}

namespace {

struct SwapState {
    const uint8_t* end;
    uint32_t budget;  // bounds the work of pathological repeat counts
};

// Expects f just past an opening parenthesis and leaves it on the matching closing one, or at the
// end of the string. In "i(2s)c)" it stops at the last character.
void SkipGroup(const char*& f)
{
    int depth = 1;
    while (*f && depth > 0) {
        if (*f == '(')
            ++depth;
        else if (*f == ')')
            --depth;
        if (depth > 0)
            ++f;
    }
}

// Interprets items until a closing parenthesis or the end of the format, leaving f there for the
// caller. Groups recurse with the same SwapState, so the data end and the budget hold across all
// levels.
uint8_t* ApplyItems(uint8_t* p, SwapState& s, const char*& f, int depth)
{
    while (*f && *f != ')') {
        uint32_t n = 0;
        bool counted = false;
        while (*f >= '0' && *f <= '9') {
            // Further digits are dropped once n reaches 100000000, so n stays below 1000000000 and
            // cannot overflow.
            if (n < 100000000u)
                n = n * 10 + static_cast<uint32_t>(*f - '0');
            counted = true;
            ++f;
        }
        if (!counted)
            n = 1;
        char c = *f;
        if (!c)
            break;
        ++f;
        int width = 0;
        switch (c) {
        case 'c':
        case 'p':
            // Compares the remaining length first, so p is never moved past the end.
            p = static_cast<size_t>(s.end - p) < n ? const_cast<uint8_t*>(s.end) : p + n;
            break;
        case 's': width = 2; break;
        case 'i':
        case 'f': width = 4; break;
        case 'd':
        case 'q': width = 8; break;
        case '(': {
            const char* start = f;
            // The depth limit bounds the recursion; a group nested deeper is skipped like one with
            // count 0.
            if (n == 0 || depth >= 32) {
                SkipGroup(f);
            } else {
                for (uint32_t k = 0; k < n && s.budget > 0; ++k) {
                    --s.budget;
                    f = start;
                    p = ApplyItems(p, s, f, depth + 1);
                }
                // The budget may run out inside a nested group or before the first pass, so the
                // group is rescanned from its start to find its own closing parenthesis.
                if (s.budget == 0) {
                    f = start;
                    SkipGroup(f);
                }
            }
            if (*f == ')')
                ++f;
            break;
        }
        // A count in front of such a character is used up by it: "2 i" swaps one integer, not two.
        default: break;  // blanks, tabs and anything else
        }
        for (uint32_t k = 0; width && k < n; ++k) {
            // A value cut off by the end stays untouched. With 6 bytes left, "2i" swaps the first
            // 4, leaves the last 2 and moves p to the end, so later items change nothing.
            if (s.end - p < width) {
                p = const_cast<uint8_t*>(s.end);
                break;
            }
            for (int a = 0, b = width - 1; a < b; ++a, --b) {
                uint8_t t = p[a];
                p[a] = p[b];
                p[b] = t;
            }
            p += width;
        }
    }
    return p;
}

}  // namespace

uint8_t* SwapBytesByFormat(uint8_t* data, const uint8_t* end, const char* format, int count,
                           const char** formatEnd)
{
    const char* f = format ? format : "";
    if (!data || !end || end < data)
        return data;
    // One budget of 1048576 group passes serves all records of the call. With "2(s)" each record
    // uses two, so it lasts for 524288 records.
    SwapState state{end, 1u << 20};
    for (int r = 0; r < count; ++r) {
        f = format ? format : "";
        data = ApplyItems(data, state, f, 0);
    }
    if (formatEnd)
        *formatEnd = f;
    return data;
}

}  // namespace vk2
