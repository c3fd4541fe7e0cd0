/*
 * Collects named byte blobs in memory and lays them out as one pack image. The adding functions
 * refuse duplicate names and copy the data, and blocks are deflated at that moment. Build leaves
 * the collected entries unchanged, so more can be added and the image built again. It fills the
 * register, file table, block records and data separately, because they refer to each other by
 * position, and joins them last. Save writes that image in one call.
 */
#include "core/files/pack_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/files/pack_format.h"
#include "core/text/path.h"
#include "platform/fs/file_io.h"

namespace vk2 {

namespace {

// Shifting out the low byte first keeps the file little-endian on every host: 0x00060000 becomes
// 00 00 06 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 24));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Pads with zeros to a multiple of 4 from the start of the buffer, so 5 bytes grow to 8 and 8 stay
// 8. Positions match the file only when the buffer is the whole image.
void Align(std::vector<uint8_t>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

// XORs the mask in little-endian byte order: mask 0x0102 changes byte 0 by 02 and byte 1 by 01.
// Data shorter than one word stays unmasked.
void MaskFirstWord(std::vector<uint8_t>& packed, uint32_t mask)
{
    if (packed.size() < 4)
        return;
    for (int i = 0; i < 4; ++i)
        packed[i] = static_cast<uint8_t>(packed[i] ^ (mask >> (8 * i)));
}

// Duplicates are found by comparing keys, so spellings that normalize alike count as one name.
std::string KeyForm(const char* name)
{
    PathString path(name);
    PathNormalize(path);
    return std::string(path.CStr(), path.Length());
}

}  // namespace

std::vector<uint8_t> PackWriter::Deflate(const uint8_t* data, size_t size, int level)
{
    z_stream z{};
    std::vector<uint8_t> out;
    // Negative window bits select raw deflate, without the zlib header and checksum.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return out;
    // Room for the worst case lets a single Z_FINISH call complete the stream.
    out.resize(deflateBound(&z, static_cast<uLong>(size)) + 16);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&z, Z_FINISH);
    // An empty result means failure, since even empty input deflates to some bytes. The total must
    // be read before deflateEnd.
    out.resize(status == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

bool PackWriter::HasName(const std::string& name) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.name == name; });
}

bool PackWriter::IsAcceptedName(const char* name)
{
    return name && IsPackEntryName(KeyForm(name).c_str());
}

bool PackWriter::AddEntry(const char* name, const void* data, uint32_t size)
{
    if (!IsAcceptedName(name))
        return false;
    return AddEntryAsIs(KeyForm(name).c_str(), data, size);
}

// Null data is accepted only with size 0, which gives an empty entry. The name is compared and
// kept exactly as passed; AddEntry normalizes it first.
bool PackWriter::AddEntryAsIs(const char* name, const void* data, uint32_t size)
{
    if (!name || (!data && size))
        return false;
    std::string key = name;
    if (HasName(key))
        return false;
    Entry entry{key, size, {}, {}};
    if (size)
        entry.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    m_entries.push_back(std::move(entry));
    return true;
}

bool PackWriter::AddBlockEntry(const char* name, const void* data, uint32_t size,
                               uint32_t blockSize, BlockMode mode)
{
    if (!IsAcceptedName(name) || (!data && size) || blockSize == 0)
        return false;
    std::string key = KeyForm(name);
    if (HasName(key))
        return false;
    // Rounds up in 64 bits so the sum cannot wrap: 10 bytes in blocks of 4 give (10 + 3) / 4 = 3
    // blocks. Empty data gives 0 and is refused, because a block count of 0 marks an entry in one
    // piece.
    uint64_t count = (static_cast<uint64_t>(size) + blockSize - 1) / blockSize;
    // The file table holds the block count and first block index in 16 bits each, hence both
    // limits.
    if (count == 0 || count > 0xFFFF || m_blockTotal + count > 0xFFFF)
        return false;
    Entry entry{key, size, {}, {}};
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t at = 0; at < size; at += blockSize) {
        uint32_t n = std::min(blockSize, size - at);
        Block block{n, {}};
        std::vector<uint8_t> packed;
        if (mode != BlockMode::kStored)
            packed = Deflate(bytes + at, n);
        // Equal sizes mark a stored block, so a deflated result of exactly n bytes can't be used.
        // For n = 100, a result of 105 bytes is kept under kDeflated but stored under kAuto; 90 is
        // kept under both. A failed deflate also falls back to storing.
        bool deflated = mode != BlockMode::kStored && !packed.empty() && packed.size() != n &&
                        (mode == BlockMode::kDeflated || packed.size() < n);
        if (deflated)
            block.stored = std::move(packed);
        else
            block.stored.assign(bytes + at, bytes + at + n);
        entry.blocks.push_back(std::move(block));
    }
    m_blockTotal += static_cast<uint32_t>(count);
    m_entries.push_back(std::move(entry));
    return true;
}

std::vector<uint8_t> PackWriter::Build() const
{
    const uint32_t n = static_cast<uint32_t>(m_entries.size());

    // Name register: {length, scrambled text, zero} per entry, in entry order.
    std::vector<uint8_t> reg;
    std::vector<uint32_t> nameOffsets;
    for (uint32_t i = 0; i < n; ++i) {
        const std::string& name = m_entries[i].name;
        uint32_t length = static_cast<uint32_t>(name.size());
        PutU32(reg, length);
        // The offset points past the length word. With names "ab" and "c", the first record takes
        // 4 + 2 + 1 = 7 bytes, so the offsets are 4 and 11.
        nameOffsets.push_back(static_cast<uint32_t>(reg.size()));
        for (uint32_t j = 0; j < length; ++j)
            reg.push_back(static_cast<uint8_t>(name[j]) ^ PackNameMask(i, length, j));
        reg.push_back(0);
    }

    // Data: entries in order; block entries as their blocks.
    std::vector<uint8_t> data;
    std::vector<uint8_t> table;
    std::vector<uint8_t> blocks;
    uint32_t blockIndex = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Entry& e = m_entries[i];
        PutU32(table, e.size);
        // Offsets count from the start of the data section, so they don't depend on the packed
        // table sizes, which are not known yet.
        PutU32(table, static_cast<uint32_t>(data.size()));
        PutU32(table, nameOffsets[i]);
        PutU16(table, static_cast<uint16_t>(e.blocks.size()));
        // Block indices run through the whole pack: after an entry of 3 blocks, the next block
        // entry starts at 3.
        PutU16(table, static_cast<uint16_t>(e.blocks.empty() ? 0 : blockIndex));
        if (e.blocks.empty()) {
            data.insert(data.end(), e.data.begin(), e.data.end());
            continue;
        }
        for (const Block& b : e.blocks) {
            PutU32(blocks, static_cast<uint32_t>(data.size()));
            PutU32(blocks, b.unpackedSize);
            PutU32(blocks, static_cast<uint32_t>(b.stored.size()));
            data.insert(data.end(), b.stored.begin(), b.stored.end());
            ++blockIndex;
        }
    }

    // Only the indices are sorted; the entries keep their adding order, which the name mask and
    // file table rely on. Adding "b" then "a" gives 1, 0.
    std::vector<uint32_t> sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
        return std::strcmp(m_entries[a].name.c_str(), m_entries[b].name.c_str()) < 0;
    });

    std::vector<uint8_t> out;
    PutU32(out, kPackMagic);
    PutU32(out, kPackVersion);
    PutU32(out, 0);
    PutU32(out, n);
    std::vector<uint8_t> packedRegister = Deflate(reg.data(), reg.size());
    MaskFirstWord(packedRegister, n);
    PutU32(out, static_cast<uint32_t>(reg.size()));
    PutU32(out, static_cast<uint32_t>(packedRegister.size()));
    out.insert(out.end(), packedRegister.begin(), packedRegister.end());
    Align(out);
    for (uint32_t k : sorted)
        PutU32(out, k);
    std::vector<uint8_t> packedTable = Deflate(table.data(), table.size());
    // The packed size is part of this mask, so masking has to follow deflating; it leaves the size
    // unchanged.
    MaskFirstWord(packedTable, n + static_cast<uint32_t>(packedTable.size()));
    PutU32(out, static_cast<uint32_t>(table.size()));
    PutU32(out, static_cast<uint32_t>(packedTable.size()));
    out.insert(out.end(), packedTable.begin(), packedTable.end());
    Align(out);
    PutU32(out, blockIndex);
    out.insert(out.end(), blocks.begin(), blocks.end());
    Align(out);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool PackWriter::Save(const char* path) const
{
    std::vector<uint8_t> image = Build();
    plat::FileError error;
    int fd = plat::FileOpen(path, plat::kFileWrite, &error);
    if (fd < 0)
        return false;
    // A short write counts as failure, and the descriptor is closed either way.
    bool ok = plat::FileWrite(fd, image.data(), image.size()) == static_cast<int64_t>(image.size());
    plat::FileClose(fd);
    return ok;
}

void PackWriter::Clear()
{
    m_entries.clear();
    // The total must be reset with the entries, or the old blocks would still count against the
    // 65535 limit.
    m_blockTotal = 0;
}

}  // namespace vk2
