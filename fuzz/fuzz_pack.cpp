// Fuzzes the pack reader: every input is a pack file. Entries that open are
// read whole, through their streams and block by block, and every name the
// pack keeps must be a safe entry name.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files/file_handle.h"
#include "core/files/pack.h"
#include "core/files/pack_format.h"
#include "core/files/pak_entry_stream.h"
#include "core/files/read_buffers.h"

namespace {

// One in-memory file for the whole run, reached by its /proc path.
const char* PackPath()
{
    static char path[64];
    static bool made = false;
    if (!made) {
        int fd = memfd_create("fuzz.pak", 0);
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        made = true;
    }
    return path;
}

int PackDescriptor()
{
    int fd = -1;
    std::sscanf(PackPath(), "/proc/self/fd/%d", &fd);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (vk2::ReadBuffers::Init(), true);
    (void)ready;
    int fd = PackDescriptor();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    vk2::Pack pack;
    if (!pack.Open(PackPath()))
        return 0;
    std::vector<uint8_t> block;
    for (int i = 0; i < pack.GetEntryCount() && i < 64; ++i) {
        const vk2::PackEntry& entry = pack.GetEntry(i);
        int found = pack.FindEntry(entry.name);
        if (found < 0 || std::strcmp(pack.GetEntry(found).name, entry.name) != 0)
            __builtin_trap();  // every entry must be found by its own name
        if (!vk2::IsPackEntryName(entry.name))
            __builtin_trap();  // an unsafe name must have been left out
        void* buffer = nullptr;
        uint32_t bytes = 0;
        if (entry.size < (1u << 22) && pack.ReadEntry(i, &buffer, &bytes, nullptr))
            vk2::ReleaseTempBuffer(buffer);
        vk2::FileHandle handle;
        if (!pack.OpenEntry(i, handle))
            continue;
        auto* stream = static_cast<vk2::PakEntryStream*>(handle.GetStream());
        uint8_t small[64];
        stream->Read(small, sizeof small);
        stream->Seek(entry.size / 2);
        stream->Read(small, sizeof small);
        for (uint16_t b = 0; b < stream->GetBlockCount() && b < 8; ++b) {
            stream->SetBlockCursor(b);
            uint32_t want = stream->GetBlock(b).unpackedSize;
            if (want > (1u << 22))
                continue;
            block.resize(want);
            stream->ReadAt(block.data(), 0, want);
            stream->ReadAt(small, 0, sizeof small);  // too small: refused, not overrun
        }
    }
    pack.FindEntry("textures\\a.dds");
    return 0;
}
