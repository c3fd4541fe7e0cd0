// Fuzzes Ogg Theora video through the read callbacks in 4096-byte blocks,
// as the video player reads its files: the headers, then the first frames;
// then, as its sound does, the file's Vorbis stream through the sound
// layer's decoder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/sound_decoder.h"
#include "platform/video/theora_decoder.h"

namespace {

struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int Read(void* user, void* buffer, int bytes)
{
    auto* f = static_cast<MemoryFile*>(user);
    const size_t n = std::min(size_t(bytes), f->size - f->pos);
    std::memcpy(buffer, f->data + f->pos, n);
    f->pos += n;
    return int(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile file{data, size, 0};
    vk2::plat::TheoraDecoder decoder;
    if (decoder.Open(vk2::plat::VideoSource{&file, Read}) != vk2::plat::TheoraDecoder::OpenResult::kOk)
        return 0;
    const int w = decoder.Width(), h = decoder.Height();
    if (w <= 0 || h <= 0)
        __builtin_trap();  // an open decoder always has a picture
    // The player refuses what is larger than 1280 x 720.
    if (w > 1280 || h > 720)
        return 0;
    std::vector<uint8_t> frame(size_t(w) * size_t(h) * 4);
    for (int i = 0; i < 8 && decoder.NextFrame(frame.data(), frame.size()); ++i) {
    }
    // A buffer one byte short is refused, never written past.
    std::vector<uint8_t> small(frame.size() - 1);
    if (decoder.NextFrame(small.data(), small.size()))
        __builtin_trap();
    if (!decoder.HasVorbis() || size > (1u << 20))
        return 0;
    vk2::plat::sound::MemorySource source(data, uint32_t(size));
    std::string error;
    auto sound = vk2::plat::sound::OpenOggDecoder(source, error);
    if (!sound)
        return 0;
    std::vector<int16_t> pcm(4096 * 2);
    for (int i = 0; i < 64 && sound->Read(pcm.data(), 4096) > 0; ++i) {
    }
    return 0;
}
