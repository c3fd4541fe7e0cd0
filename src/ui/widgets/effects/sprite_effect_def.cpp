#include "ui/widgets/effects/sprite_effect_def.h"

namespace vk2 {

namespace {
SpriteEffectDef::LoadHook g_loadHook = nullptr;
}  // namespace

void SpriteEffectDef::SetLoadHook(LoadHook hook) { g_loadHook = hook; }
SpriteEffectDef::LoadHook SpriteEffectDef::GetLoadHook() { return g_loadHook; }

bool SpriteEffectDef::Load(const char* path) { return g_loadHook && path && *path && g_loadHook(*this, path); }

}  // namespace vk2
