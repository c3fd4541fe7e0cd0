// Fuzz target: bytes as a player profile file through the reader: header,
// the XORed raw deflate stream and the text run in its own environment.
// The first byte's bit 0 packs the rest as the text of a valid file (so that
// the text's own environment and limits are reached). Nothing may read past
// the file, hang, grow without bound or crash, and the script state must
// stay usable.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/compression.h"
#include "core/kernel/logger.h"
#include "entity/profile.h"
#include "script/script_server.h"

namespace {

vk2::ai::Profile* Setup()
{
    using namespace vk2;
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    g_scriptServer.Init();
    return new ai::Profile("/nonexistent-fuzz-user");
}

std::vector<uint8_t> Pack(const uint8_t* text, size_t size)
{
    if (size > vk2::ai::kMaxProfileText) size = vk2::ai::kMaxProfileText;
    std::vector<uint8_t> image(28 + size * 2 + 64);
    std::memcpy(image.data(), "RHPP", 4);
    const uint32_t version = 4, length = uint32_t(size);
    std::memcpy(image.data() + 4, &version, 4);
    std::memcpy(image.data() + 8, "fuzz", 4);
    std::memcpy(image.data() + 24, &length, 4);
    uint32_t produced = uint32_t(image.size() - 28);
    if (vk2::Compress(image.data() + 28, &produced, text, length) != 0 || produced < 4) return {};
    image.resize(28 + produced);
    for (int i = 0; i < 4; ++i) image[28 + size_t(i)] ^= uint8_t(length >> (8 * i));
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vk2::ai::Profile* profile = Setup();
    if (size == 0) return 0;
    std::vector<uint8_t> bytes = (data[0] & 1) ? Pack(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    profile->ParseFile(1, bytes.data(), bytes.size());
    vk2::g_scriptServer.ExecString("local t = {} t[1] = 1", "fuzz");
    return 0;
}
