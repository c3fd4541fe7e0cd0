// Fuzzes Ogg Vorbis decoding through the file callbacks in 2048-byte
// blocks, as the sound layer reads its files.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/sound_file_source.h"

namespace {

struct MemoryFile {
    const uint8_t* data;
    uint32_t size;
    uint32_t pos;
};
// Open hands out this one object as every handle, so a second Open would rewind the first.
MemoryFile g_file;

int Open(const char*, int, uint32_t* size, void** handle, void**)
{
    g_file.pos = 0;
    *size = g_file.size;
    *handle = &g_file;
    return 0;
}
int Close(void*, void*) { return 0; }
int Read(void* h, void* buffer, uint32_t size, uint32_t* read, void*)
{
    auto* f = static_cast<MemoryFile*>(h);
    // Seek stores positions unchecked, so pos may lie past the end; the inner min keeps the
    // unsigned subtraction from wrapping. With size 100 and pos 130, n is 100 - 100 = 0.
    const uint32_t n = std::min(size, f->size - std::min(f->pos, f->size));
    std::memcpy(buffer, f->data + f->pos, n);
    f->pos += n;
    *read = n;
    // A short read still delivers its bytes: of a 3000-byte file, the second 2048-byte read copies
    // 952 and returns 22.
    return n < size ? 22 : 0;
}
int Seek(void* h, uint32_t position, void*)
{
    static_cast<MemoryFile*>(h)->pos = position;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    // Has to be set before source.Open, since the Open callback takes the size from here.
    g_file = {bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    vk2::plat::sound::CallbackSource source({Open, Close, Read, Seek}, 2048);
    std::string error;
    if (source.Open("fuzz.ogg", error) != 0)
        return 0;
    auto decoder = vk2::plat::sound::OpenOggDecoder(source, error);
    if (!decoder)
        return 0;
    std::vector<int16_t> out(4096 * 2);
    for (int i = 0; i < 256 && decoder->Read(out.data(), 4096) > 0; ++i) {
    }
    return 0;
}
