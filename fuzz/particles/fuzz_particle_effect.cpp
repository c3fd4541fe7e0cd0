// libFuzzer target: an effect text of any content must be read or refused
// cleanly by the effect reader (without a render device, so visualizers
// and trails get no materials); a read effect is released again.
#include <cstddef>
#include <cstdint>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "particles/particle_pools.h"
#include "particles/particle_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        if (!vk2::AreStaticCVarsRegistered()) vk2::RegisterStaticCVars();
        vk2::CreateLogger();
        vk2::Lexan::InitPools();
        vk2::rend::CreateParticlePools();
        return true;
    }();
    (void)ready;
    if (size > 65536)
        return 0;
    // Animation keys are kept until the pools go: they are made afresh
    // now and then, so that a long run does not pile them up.
    static uint32_t inputs = 0;
    if (++inputs % 1024 == 0) {
        vk2::rend::DestroyParticlePools();
        vk2::rend::CreateParticlePools();
    }
    vk2::Lexan lexer;
    if (!lexer.OpenMemory(static_cast<uint32_t>(size), "fuzz.psys", reinterpret_cast<const char*>(data),
                          vk2::kLexanPathMode))
        return 0;
    vk2::rend::ParticleEffect effect;
    vk2::rend::ParticleEffect::Parse(lexer, effect, "fuzz");
    lexer.Close();
    return 0;
}
