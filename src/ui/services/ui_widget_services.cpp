/*
 * Hands out widget objects whose concrete classes are defined elsewhere: each Create forwards to a
 * function pointer that the matching SetFactory stores, and gives null while that pointer is null.
 * The class records carry no factory, so they describe a type and its parent without being a
 * second way to build it. Two helpers pass cue handles on to the sound system.
 */
#include "ui/services/ui_widget_services.h"

#include "audio/sound_system.h"

namespace vk2 {

namespace {
// Plain pointers without a lock. A SetFactory call replaces the earlier pointer, and passing null
// turns creation off again.
Animation::Factory g_animationFactory = nullptr;
UiSound::Factory g_soundFactory = nullptr;
Effect::Factory g_effectFactory = nullptr;
EffectsPool::Factory g_poolFactory = nullptr;
Cursor::Factory g_cursorFactory = nullptr;
}  // namespace

ClassInfo Animation::s_classInfo("Animation", sizeof(Animation), nullptr, DestroyClassInstance,
                                 &vk2Unk::s_classInfo);
ClassInfo UiSound::s_classInfo("UiSound", sizeof(UiSound), nullptr, DestroyClassInstance,
                               &vk2Unk::s_classInfo);
ClassInfo Cursor::s_classInfo("Cursor", sizeof(Cursor), nullptr, DestroyClassInstance, &vk2Unk::s_classInfo);
ClassInfo Effect::s_classInfo("Effect", sizeof(Effect), nullptr, DestroyClassInstance,
                              &vk2Unk::s_classInfo);
ClassInfo EffectsPool::s_classInfo("EffectsPool", sizeof(EffectsPool), nullptr, DestroyClassInstance,
                                   &vk2Unk::s_classInfo);
ClassInfo VertexStream::s_classInfo("VertexStream", sizeof(VertexStream), nullptr, DestroyClassInstance,
                                    &vk2Unk::s_classInfo);
// PacketDrawing has no C++ type here, so its record is given the size of vk2Unk.
ClassInfo g_packetDrawingClassInfo("PacketDrawing", sizeof(vk2Unk), nullptr, DestroyClassInstance,
                                   &vk2Unk::s_classInfo);

Animation* Animation::Create() { return g_animationFactory ? g_animationFactory() : nullptr; }
void Animation::SetFactory(Factory factory) { g_animationFactory = factory; }

UiSound* UiSound::Create() { return g_soundFactory ? g_soundFactory() : nullptr; }
void UiSound::SetFactory(Factory factory) { g_soundFactory = factory; }

Cursor* Cursor::Create() { return g_cursorFactory ? g_cursorFactory() : nullptr; }
void Cursor::SetFactory(Factory factory) { g_cursorFactory = factory; }

Effect* Effect::Create(int32_t resourceHandle, int32_t param) {
    return g_effectFactory ? g_effectFactory(resourceHandle, param) : nullptr;
}
void Effect::SetFactory(Factory factory) { g_effectFactory = factory; }

EffectsPool* EffectsPool::Create() { return g_poolFactory ? g_poolFactory() : nullptr; }
void EffectsPool::SetFactory(Factory factory) { g_poolFactory = factory; }

void StopUiSoundCue(int32_t cueHandle) {
    // -1 is the cueHandle a UiSound starts with, so a sound without a cue ends here.
    if (cueHandle == -1) return;
    if (SoundSystem* sound = SoundSystem::Get()) sound->StopCue(cueHandle);
}

bool IsUiSoundCuePlaying(int32_t cueHandle) {
    // The order matters: SoundCue::IsPlaying is reached only with a handle other than -1 and a
    // running sound system.
    return cueHandle != -1 && SoundSystem::Get() && SoundCue::IsPlaying(cueHandle);
}

}  // namespace vk2
