/*
 * Opens a pack file, decodes and checks its tables, and then serves entries by index. Open drives
 * ReadTables, which fills the name register, block table, entries and sorted lookup array, and
 * finishes with LeaveOutUnsafeNames. FindEntry turns a name into an index, which ReadEntry uses to
 * load the whole entry and OpenEntry uses to wrap it in a stream. Both rely on the offsets and
 * sizes checked while opening and do not check them again. The arrays point into one another, so
 * Close drops them together.
 */
#include "core/files/pack.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/files/compression.h"
#include "core/files/file_handle.h"
#include "core/files/file_stream.h"
#include "core/files/pack_format.h"
#include "core/files/pak_entry_stream.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"

namespace vk2 {

namespace {

// Limits that no sound pack comes near; they keep a damaged header from
// asking for absurd allocations.
constexpr uint32_t kMaxRegisterBytes = 64u << 20;

// Assembles a little-endian value byte by byte, so p needs no alignment: bytes 01 02 00 00 give
// 513.
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Sequential reads of the pack file with bounds checks.
struct Cursor {
    FileStream* file;
    uint32_t position;
    uint32_t size;

    // Relies on position never exceeding size; otherwise the unsigned subtraction would wrap and
    // each bounds check built on it would pass.
    uint32_t Left() const { return size - position; }
    bool Read(void* out, uint32_t count)
    {
        if (count > Left())
            return false;
        if (count && file->ReadPositional(out, position, count) != count)
            return false;
        position += count;
        return true;
    }
    bool ReadU32(uint32_t* value)
    {
        uint8_t bytes[4];
        if (!Read(bytes, 4))
            return false;
        *value = U32(bytes);
        return true;
    }
    // Capped at size, because rounding up near the end of the file could otherwise step past it
    // and break Left().
    void Align() { position = std::min(PackAlign(position), size); }
};

// Reads a packed table: sizes already read; the first packed word is stored
// XORed with mask. The output must come out at exactly unpackedSize bytes.
bool ReadPacked(Cursor& cursor, uint32_t packedSize, uint32_t mask, uint8_t* out,
                uint32_t unpackedSize)
{
    if (packedSize > cursor.Left())
        return false;
    void* packed = GetTempBuffer(packedSize);
    if (!packed)
        return false;
    bool ok = cursor.Read(packed, packedSize);
    if (ok && packedSize >= 4) {
        // Undoes the mask on the first four packed bytes only, writing them back in the same
        // little-endian order, since Inflate needs the plain data.
        auto* b = static_cast<uint8_t*>(packed);
        uint32_t word = U32(b) ^ mask;
        b[0] = static_cast<uint8_t>(word);
        b[1] = static_cast<uint8_t>(word >> 8);
        b[2] = static_cast<uint8_t>(word >> 16);
        b[3] = static_cast<uint8_t>(word >> 24);
    }
    // Inflate updates produced, so output that stops short of the size the table promised is
    // refused as well.
    uint32_t produced = unpackedSize;
    ok = ok && Inflate(out, &produced, packed, packedSize) && produced == unpackedSize;
    ReleaseTempBuffer(packed);
    return ok;
}

}  // namespace

// Accepts a relative name in key form and refuses whatever could climb out of the pack or never be
// looked up. For example "data\a.txt" and ".cfg" pass, while "data\..\a.txt", "data\\a.txt",
// "Data\a.txt" and "data\" do not.
bool IsPackEntryName(const char* name)
{
    if (!name || !name[0] || name[0] == ' ' || name[0] == '\\' || name[0] == '/')
        return false;
    if (name[1] == ':')
        return false;  // a drive prefix
    const char* component = name;
    for (const char* p = name;; ++p) {
        const char c = *p;
        if (c == '/' || (c >= 'A' && c <= 'Z'))
            return false;  // not the key form: no lookup reaches it
        if (c == '\\' || c == 0) {
            const size_t length = static_cast<size_t>(p - component);
            if (length == 0)
                return false;  // a doubled or a trailing separator
            // Only a component that is exactly "." or ".." is refused; a longer one such as ".cfg"
            // or "..." is an ordinary name.
            if (component[0] == '.' && (length == 1 || (length == 2 && component[1] == '.')))
                return false;
            if (c == 0)
                break;
            component = p + 1;
        }
    }
    return name[std::strlen(name) - 1] != ' ';
}

PackBlockTable* PackBlockTable::Create(uint32_t count)
{
    // The structure already has room for one record, so a count of 3 adds two more behind it. A
    // count of 0 must not reach the subtraction, which would wrap.
    size_t bytes = sizeof(PackBlockTable) + (count ? count - 1 : 0) * sizeof(PackBlock);
    void* memory = ::operator new(bytes, std::nothrow);
    if (!memory)
        return nullptr;
    auto* table = new (memory) PackBlockTable;
    // This first reference belongs to the caller, who gives it up with Release.
    table->refs.store(1);
    table->count = count;
    return table;
}

void PackBlockTable::Release()
{
    // fetch_sub returns the value before the subtraction, so 1 marks the last holder. The
    // acquire-release order makes the other holders' work on the table complete before it is
    // destroyed.
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~PackBlockTable();
        ::operator delete(this);
    }
}

bool Pack::Open(const char* path)
{
    // Lets the same object be opened again without leaking the tables of the previous pack.
    Close();
    if (!path)
        return false;
    m_file = FileStream::Open(path, kStreamRead);
    if (!m_file)
        return false;
    // Set before the tables are read, because the messages logged there name the pack by this
    // path.
    m_path.Assign(path);
    // ReadTables may stop with some member arrays already allocated; Close is what frees them.
    if (!ReadTables(m_file->GetSize())) {
        Close();
        return false;
    }
    return true;
}

// Reads the parts in file order: header, name register, sorted index, file table, block table,
// data. The cursor carries the position from one to the next, so no step can be moved or skipped.
// Local arrays are freed here on each path, while member arrays are left to Close when this fails.
bool Pack::ReadTables(uint32_t fileSize)
{
    Cursor cursor{m_file, 0, fileSize};
    uint8_t header[kPackHeaderSize];
    if (!cursor.Read(header, sizeof header) || U32(header) != kPackMagic ||
        U32(header + 4) != kPackVersion)
        return false;  // not a pack of ours: refused without a message
    const uint32_t n = U32(header + 12);
    const char* path = m_path.CStr();

    // Name register.
    uint32_t registerSize = 0, registerPacked = 0;
    // Bounds n before it sizes any allocation. Each entry needs a 4-byte index value in the file,
    // and each register record at least 5 bytes (a 4-byte length and a zero byte), so 3 entries
    // need a register of 15 bytes or more. The product is taken in 64 bits so that it cannot wrap.
    bool ok = cursor.ReadU32(&registerSize) && cursor.ReadU32(&registerPacked) &&
              n <= fileSize / 4 && registerSize <= kMaxRegisterBytes &&
              static_cast<uint64_t>(n) * 5 <= registerSize && registerPacked <= cursor.Left();
    if (ok) {
        m_register = static_cast<char*>(::operator new(registerSize + 1, std::nothrow));
        ok = m_register != nullptr;
    }
    ok = ok && ReadPacked(cursor, registerPacked, n, reinterpret_cast<uint8_t*>(m_register),
                          registerSize);
    if (!ok) {
        VK2_FATAL("Failed to read name register for pak '%s'", path);
        return false;
    }
    m_register[registerSize] = 0;
    m_registerSize = registerSize;

    // Walk the register: every record must hold its text and its zero byte.
    // The texts are descrambled in place; their offsets are kept in order so
    // that entries can be checked to point at one.
    uint32_t* textOffsets = static_cast<uint32_t*>(::operator new(sizeof(uint32_t) * (n ? n : 1), std::nothrow));
    if (!textOffsets) {
        VK2_FATAL("Failed to read name register for pak '%s'", path);
        return false;
    }
    // at never passes registerSize, which keeps the subtractions below from wrapping. A record at
    // 0 with length 6 has its text at 4 to 9 and its zero byte at 10, so the next record starts at
    // 11.
    uint32_t at = 0;
    for (uint32_t i = 0; i < n && ok; ++i) {
        if (registerSize - at < 4) {
            ok = false;
            break;
        }
        uint32_t length = U32(reinterpret_cast<uint8_t*>(m_register) + at);
        // The first test must come first: it guarantees that the second subtraction does not go
        // below zero. The closing zero byte is not scrambled, so it can be checked before the text
        // is decoded.
        if (length > registerSize - at - 4 || registerSize - at - 4 - length < 1 ||
            m_register[at + 4 + length] != 0) {
            ok = false;
            break;
        }
        // Offsets are stored in rising order, which the binary search over them further down
        // requires.
        textOffsets[i] = at + 4;
        for (uint32_t j = 0; j < length; ++j)
            m_register[at + 4 + j] = static_cast<char>(m_register[at + 4 + j] ^ PackNameMask(i, length, j));
        at += 4 + length + 1;
    }
    if (!ok) {
        ::operator delete(textOffsets);
        VK2_FATAL("Failed to read name register for pak '%s'", path);
        return false;
    }

    // Sorted index and file table.
    cursor.Align();
    uint32_t* index = static_cast<uint32_t*>(::operator new(sizeof(uint32_t) * (n ? n : 1), std::nothrow));
    uint8_t* table = nullptr;
    uint32_t tableSize = 0, tablePacked = 0;
    ok = index != nullptr;
    if (ok && n > 0) {
        ok = static_cast<uint64_t>(n) * 4 <= cursor.Left();
        // Each index value is later used to subscript arrays of n elements, so it is range-checked
        // as it is read.
        for (uint32_t k = 0; ok && k < n; ++k)
            ok = cursor.ReadU32(&index[k]) && index[k] < n;
    }
    // The table must be exactly n records long, because the entry loop steps through it by i *
    // kPackEntrySize without further checks.
    ok = ok && cursor.ReadU32(&tableSize) && cursor.ReadU32(&tablePacked) &&
         static_cast<uint64_t>(tableSize) == static_cast<uint64_t>(n) * kPackEntrySize &&
         tablePacked <= cursor.Left();
    if (ok) {
        table = static_cast<uint8_t*>(::operator new(tableSize ? tableSize : 1, std::nothrow));
        ok = table != nullptr;
    }
    ok = ok && ReadPacked(cursor, tablePacked, n + tablePacked, table, tableSize);

    // Block table and the start of the data.
    uint32_t blockCount = 0;
    if (ok) {
        cursor.Align();
        ok = cursor.ReadU32(&blockCount) &&
             static_cast<uint64_t>(blockCount) * kPackBlockSize <= cursor.Left();
    }
    if (ok && blockCount > 0) {
        m_blocks = PackBlockTable::Create(blockCount);
        ok = m_blocks != nullptr;
        for (uint32_t b = 0; ok && b < blockCount; ++b) {
            uint8_t record[kPackBlockSize];
            ok = cursor.Read(record, sizeof record);
            m_blocks->records[b] = PackBlock{U32(record), U32(record + 4), U32(record + 8)};
        }
    }
    // The data begins at the aligned position after the last block record, and the stored offsets
    // of blocks and entries count from there.
    const uint32_t dataStart = PackAlign(cursor.position);
    ok = ok && dataStart <= fileSize;
    for (uint32_t b = 0; ok && b < blockCount; ++b) {
        PackBlock& block = m_blocks->records[b];
        // Turns the relative offset into a file position. With dataStart 8192, offset 100 and
        // packedSize 50, the block covers 8292 to 8342, and 8342 must not exceed fileSize. The sum
        // is 64-bit so a huge offset fails the test instead of wrapping, and a start that passes
        // fits in 32 bits again.
        uint64_t start = static_cast<uint64_t>(dataStart) + block.offset;
        ok = start + block.packedSize <= fileSize;
        block.offset = static_cast<uint32_t>(start);
    }

    // Entries: names must point at register texts, stored bytes must lie in
    // the file, blocks must lie in the block table and add up to the entry.
    if (ok) {
        m_entries = static_cast<PackEntry*>(::operator new(sizeof(PackEntry) * (n ? n : 1), std::nothrow));
        ok = m_entries != nullptr;
    }
    for (uint32_t i = 0; ok && i < n; ++i) {
        const uint8_t* e = table + i * kPackEntrySize;
        PackEntry& entry = m_entries[i];
        entry.size = U32(e);
        uint64_t start = static_cast<uint64_t>(dataStart) + U32(e + 4);
        uint32_t nameOffset = U32(e + 8);
        entry.blockCount = U16(e + 12);
        entry.firstBlock = U16(e + 14);
        // Requires the exact start of a register text, so a name can neither begin in the middle
        // of another nor point outside the register.
        ok = std::binary_search(textOffsets, textOffsets + n, nameOffset) && start <= fileSize;
        if (!ok)
            break;
        entry.offset = static_cast<uint32_t>(start);
        entry.name = m_register + nameOffset;
        // With no blocks the bytes lie in one piece, and their whole range must be inside the
        // file. Otherwise the block ranges were checked above, and only the block numbers and
        // sizes remain to be tested.
        if (entry.blockCount == 0) {
            ok = start + entry.size <= fileSize;
        } else {
            ok = static_cast<uint32_t>(entry.firstBlock) + entry.blockCount <= blockCount;
            uint64_t total = 0;
            // The unpacked sizes must add up to the entry size, for example 4096 + 4096 + 100 for
            // an entry of 8292 bytes. ReadEntry allocates entry.size and writes block after block
            // into it, so a larger total would overrun its buffer.
            for (uint32_t b = 0; ok && b < entry.blockCount; ++b) {
                const PackBlock& block = m_blocks->records[entry.firstBlock + b];
                ok = block.unpackedSize <= entry.size;
                total += block.unpackedSize;
            }
            ok = ok && total == entry.size;
        }
    }

    // Lookup array in the order of the sorted index; the order is checked,
    // since lookups depend on it.
    if (ok) {
        m_lookup = static_cast<Lookup*>(::operator new(sizeof(Lookup) * (n ? n : 1), std::nothrow));
        ok = m_lookup != nullptr;
    }
    // The index must name every entry once, in name order.
    uint8_t* seen = ok ? static_cast<uint8_t*>(::operator new(n ? n : 1, std::nothrow)) : nullptr;
    ok = ok && seen != nullptr;
    if (seen)
        std::memset(seen, 0, n ? n : 1);
    for (uint32_t k = 0; ok && k < n; ++k) {
        // With n values, all below n and none repeated, each entry is named exactly once.
        // LeaveOutUnsafeNames counts on this when it packs the lookup array.
        ok = !seen[index[k]];
        seen[index[k]] = 1;
        m_lookup[k] = Lookup{m_entries[index[k]].name, &m_entries[index[k]]};
        // Equal names are let through, since the binary search only needs an order that never
        // falls.
        ok = ok && (k == 0 || std::strcmp(m_lookup[k - 1].name, m_lookup[k].name) <= 0);
    }
    ::operator delete(seen);
    ::operator delete(textOffsets);
    ::operator delete(index);
    ::operator delete(table);
    if (!ok) {
        VK2_FATAL("Failed to read file table for pak '%s'", path);
        return false;
    }
    // The count is set last, so until every check has passed no index is accepted by ReadEntry or
    // OpenEntry.
    m_entryCount = LeaveOutUnsafeNames(n);
    return true;
}

// An entry whose name could reach outside the pack once the file server
// lists it (an absolute or parent path) or that no lookup can reach is left
// out; the other entries keep their data and their order.
uint32_t Pack::LeaveOutUnsafeNames(uint32_t n)
{
    // place[i]: the new index of entry i, or n when it is left out.
    uint32_t* place = static_cast<uint32_t*>(::operator new(sizeof(uint32_t) * (n ? n : 1), std::nothrow));
    // Counts the entries kept so far, which is also the next free index. If entry 1 of 4 is left
    // out, place becomes 0, 4, 1, 2 and kept ends at 3.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const bool safe = IsPackEntryName(m_entries[i].name);
        if (!safe)
            VK2_ERROR("Pak '%s': entry '%s' has an unsafe name and is left out", m_path.CStr(),
                      m_entries[i].name);
        if (place)
            place[i] = safe ? kept : n;
        kept += safe ? 1 : 0;
    }
    if (kept == n || !place) {
        ::operator delete(place);
        // Without memory for the renumbering nothing is mounted rather than
        // an unsafe name.
        return kept == n ? n : 0;
    }
    uint32_t lookups = 0;
    // Repoints each lookup to its entry's future position and closes the gaps; walking in order
    // keeps the names sorted. The old index comes from the pointer difference, so each pointer is
    // read before it is replaced.
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t to = place[m_lookup[k].entry - m_entries];
        if (to != n)
            m_lookup[lookups++] = Lookup{m_lookup[k].name, m_entries + to};
    }
    // place[i] is never greater than i, so moving upwards through the array overwrites only
    // entries that were already copied or left out.
    for (uint32_t i = 0; i < n; ++i)
        if (place[i] != n)
            m_entries[place[i]] = m_entries[i];
    ::operator delete(place);
    return kept;
}

// Leaves the object as if it had never been opened, and may be called on a closed or half-read
// pack, since deleting null does nothing. The block table only loses this pack's reference and
// lives on while another holder has one.
void Pack::Close()
{
    if (m_file)
        m_file->Release();
    m_file = nullptr;
    ::operator delete(m_entries);
    ::operator delete(m_register);
    ::operator delete(m_lookup);
    m_entries = nullptr;
    m_register = nullptr;
    m_lookup = nullptr;
    if (m_blocks)
        m_blocks->Release();
    m_blocks = nullptr;
    m_entryCount = 0;
    m_registerSize = 0;
}

// Binary search with a case-sensitive comparison, so the name must already be in key form. The
// result is a position in m_entries, not in the sorted array, and is what ReadEntry and OpenEntry
// expect.
int Pack::FindEntry(const char* name) const
{
    if (!name || !m_lookup)
        return -1;
    const Lookup* begin = m_lookup;
    const Lookup* end = m_lookup + m_entryCount;
    const Lookup* it = std::lower_bound(begin, end, name, [](const Lookup& l, const char* key) {
        return std::strcmp(l.name, key) < 0;
    });
    // lower_bound gives the first name not less than the key: looking for "b" among "a", "c", "e"
    // stops at "c", so equality still has to be tested.
    if (it == end || std::strcmp(it->name, name) != 0)
        return -1;
    return static_cast<int>(it->entry - m_entries);
}

// On success the caller owns the temporary buffer and must give it back with ReleaseTempBuffer. On
// failure the buffer is released here and the out parameters are left untouched.
bool Pack::ReadEntry(int index, void** buffer, uint32_t* size, uint64_t* time) const
{
    if (!m_file || index < 0 || static_cast<uint32_t>(index) >= m_entryCount || !buffer)
        return false;
    const PackEntry& entry = m_entries[index];
    auto* out = static_cast<uint8_t*>(GetTempBuffer(entry.size));
    if (!out)
        return false;
    bool ok = true;
    if (entry.blockCount == 0) {
        ok = m_file->ReadPositional(out, entry.offset, entry.size) == entry.size;
    } else {
        // Block-stored entries are assembled block by block.
        uint32_t at = 0;
        for (uint32_t b = 0; ok && b < entry.blockCount; ++b) {
            const PackBlock& block = m_blocks->records[entry.firstBlock + b];
            // Equal sizes mark a block stored without compression, which is read straight into its
            // place in the output.
            if (block.packedSize == block.unpackedSize) {
                ok = m_file->ReadPositional(out + at, block.offset, block.unpackedSize) ==
                     block.unpackedSize;
            } else {
                void* packed = GetTempBuffer(block.packedSize);
                uint32_t produced = block.unpackedSize;
                ok = packed &&
                     m_file->ReadPositional(packed, block.offset, block.packedSize) == block.packedSize &&
                     Inflate(out + at, &produced, packed, block.packedSize) &&
                     produced == block.unpackedSize;
                ReleaseTempBuffer(packed);
            }
            // Advances by the unpacked size, whichever way the block was stored, so the next block
            // lands directly behind this one.
            at += block.unpackedSize;
        }
    }
    if (!ok) {
        ReleaseTempBuffer(out);
        VK2_ERROR("Failed to read '%s' from pak '%s'", entry.name, m_path.CStr());
        return false;
    }
    *buffer = out;
    if (size)
        *size = entry.size;
    if (time)
        *time = 0;
    return true;
}

// A bad index or a closed pack closes the handle, so it does not go on showing the file it held
// before. The stream reads through the pack's own file and block table rather than opening the
// pack again.
bool Pack::OpenEntry(int index, FileHandle& handle) const
{
    if (!m_file || index < 0 || static_cast<uint32_t>(index) >= m_entryCount) {
        handle.Close();
        return false;
    }
    const PackEntry& entry = m_entries[index];
    PakEntryStream* stream = PakEntryStream::Create(m_file, entry.name, entry.offset, entry.size,
                                                    entry.blockCount, m_blocks, entry.firstBlock);
    handle.Adopt(stream);
    return stream != nullptr;
}

}  // namespace vk2
