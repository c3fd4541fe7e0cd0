// Fuzzes the WAV reader: the header walk and the decoding of every frame.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/sound_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Declared before source and decoder, so the bytes are destroyed after both.
    std::vector<uint8_t> bytes(data, data + size);
    vk2::plat::sound::MemorySource source(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::string error;
    auto decoder = vk2::plat::sound::OpenWavDecoder(source, error);
    if (!decoder)
        return 0;
    std::vector<int16_t> out(4096 * 2);
    // Ends at the first result of zero or less; the cap of 1024 calls bounds long inputs.
    for (int i = 0; i < 1024 && decoder->Read(out.data(), 4096) > 0; ++i) {
    }
    // Rewinds even when the loop ended on a failed read.
    decoder->Rewind();
    decoder->Read(out.data(), 16);
    return 0;
}
