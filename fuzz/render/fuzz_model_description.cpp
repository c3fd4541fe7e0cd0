// libFuzzer target: model description texts of any content must parse or
// fail cleanly (files they name do not exist, so only the grammar runs).
#include <cstddef>
#include <cstdint>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "render/model/render_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), vk2::Lexan::InitPools(), true);
    (void)ready;
    if (size == 0 || size > 65536)
        return 0;
    vk2::Lexan lexer;
    if (!lexer.OpenMemory(static_cast<uint32_t>(size), "fuzz.model", reinterpret_cast<const char*>(data),
                          vk2::kLexanPathMode))
        return 0;
    vk2::rend::RenderModel model;
    model.Init(false);
    model.ParseDescription(lexer, "fuzz");
    model.Destroy();
    return 0;
}
