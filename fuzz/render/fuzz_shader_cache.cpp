// Fuzz target: a shader cache file through the reader (with the folder and
// global.fx checksums it carries, so the damage checks are reached), then
// the binding tables of every entry it loaded.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/kernel/logger.h"
#include "render/material/shader_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vk2::rend::ShaderTable* table = [] {
        vk2::CreateLogger();
        return new vk2::rend::ShaderTable();
    }();
    uint32_t folder = 0, globalFx = 0;
    if (size >= 12) {
        std::memcpy(&folder, data + 4, 4);
        std::memcpy(&globalFx, data + 8, 4);
    }
    table->globalFxChecksum = globalFx;
    table->LoadFromMemory(data, size, "fuzz.sc12", folder);
    for (uint32_t i = 0; i < table->EntryCount(); ++i) vk2::rend::ShaderEntryBindings(*table->Entry(i));
    for (const vk2::rend::ShaderLookupRecord& r : table->Lookup()) (void)std::strlen(r.name);
    return 0;
}
