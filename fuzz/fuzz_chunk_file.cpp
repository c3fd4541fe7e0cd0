// Fuzzes the chunk-file reader and the byte-order swap: every input is a
// chunk file image; the directory and every chunk it names are walked.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/chunk_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    // A copy of exactly the input's size, so that any read past it is seen.
    std::vector<uint8_t> image(data, data + size);
    vk2::ChunkFile reader;
    if (vk2::ChunkFile::Open("fuzz", &reader, image.data(), static_cast<uint32_t>(image.size())) == 0) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < reader.GetEntryCount(); ++i) {
            vk2::ChunkEntry entry = reader.GetEntry(i);
            const uint8_t* chunk = reader.GetChunkData(i);
            for (uint32_t k = 0; k < entry.size; ++k)
                sum += chunk[k];
        }
        volatile uint32_t keep = sum;
        (void)keep;
    }
    // The swap with a format taken from the input's first bytes.
    if (size > 2) {
        size_t formatLength = data[0] % 24;
        if (formatLength + 1 < size) {
            std::string format(reinterpret_cast<const char*>(data + 1), formatLength);
            format = format.c_str();
            std::vector<uint8_t> bytes(data + 1 + formatLength, data + size);
            const char* end = nullptr;
            vk2::SwapBytesByFormat(bytes.data(), bytes.data() + bytes.size(), format.c_str(), data[1] % 8, &end);
        }
    }
    return 0;
}
