/*
 * Hands out sound emitters and keeps the list of cues each one has started. Create takes a
 * recycled emitter from the free list or carves one from the newest page; Release puts it back,
 * and the pages return to the heap together in FreeAllPages. Cues are held as SoundCue handles,
 * which go stale when a cue ends. SetPosition writes the new place into the cue records, from
 * where SoundSystem::UpdateCues passes it on to the events.
 */
#include "audio/sound_emitter.h"

#include <cstring>

#include "audio/sound_system.h"
#include "core/kernel/heap.h"
#include "core/kernel/logger.h"

namespace vk2 {
namespace {

struct EmitterPage {
    EmitterPage* next;
    uint8_t* freeByte;
};

EmitterPage* g_pages = nullptr;
SoundEmitter* g_freeList = nullptr;
int32_t g_inUse = 0;
SoundEmitter g_dummy{};

// Released emitters are linked through their first word.
SoundEmitter* NextFree(SoundEmitter* e)
{
    SoundEmitter* next;
    // memcpy is used because an emitter need not be aligned for a pointer. The link overwrites
    // part of position, which is why Create sets that anew.
    std::memcpy(&next, static_cast<const void*>(e), sizeof(next));
    return next;
}
void SetNextFree(SoundEmitter* e, SoundEmitter* next) { std::memcpy(static_cast<void*>(e), &next, sizeof(next)); }

bool NewPage()
{
    auto* page = static_cast<EmitterPage*>(GlobalHeap().Alloc(kEmitterPageBytes));
    if (!page)
        return false;
    page->next = g_pages;
    page->freeByte = reinterpret_cast<uint8_t*>(page) + sizeof(EmitterPage);
    g_pages = page;
    return true;
}

uint32_t PageRoom(const EmitterPage* page)
{
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(page) + kEmitterPageBytes - page->freeByte);
}

void RemoveEntry(SoundEmitter* e, uint32_t i)
{
    // Shifts the later entries down in order: removing 0 of three moves 1 to 0 and 2 to 1. A
    // caller looping upwards must look at the same index again. i has to be below cueCount.
    for (uint32_t j = i; j + 1 < e->cueCount; ++j)
        e->cues[j] = e->cues[j + 1];
    --e->cueCount;
}

void StopHandle(int32_t handle)
{
    if (SoundSystem* s = SoundSystem::Get())
        s->StopCue(handle);
}

}  // namespace

SoundEmitter* SoundEmitter::Create()
{
    if (!SoundSystem::IsAvailable())
        return &g_dummy;
    if (g_inUse >= kMaxSoundEmitters) {
        VK2_ERROR("Too many sound emitters (%d max allowed)", kMaxSoundEmitters);
        return &g_dummy;
    }
    SoundEmitter* e = nullptr;
    if (g_freeList) {
        e = g_freeList;
        g_freeList = NextFree(e);
    } else {
        // Only the newest page is carved, so another is taken once its rest is too small for a
        // whole emitter.
        if ((!g_pages || PageRoom(g_pages) < sizeof(SoundEmitter)) && !NewPage())
            return &g_dummy;
        e = reinterpret_cast<SoundEmitter*>(g_pages->freeByte);
        g_pages->freeByte += sizeof(SoundEmitter);
    }
    ++g_inUse;
    e->position = Vec3{};
    e->cueCount = 0;
    return e;
}

void SoundEmitter::Release(SoundEmitter* emitter)
{
    if (!emitter || emitter == &g_dummy)
        return;
    // Cues still listed play on at their last position; a caller that wants silence calls StopAll
    // first. An emitter may be released only once, or it would be on the free list twice.
    --g_inUse;
    emitter->cueCount = 0;
    SetNextFree(emitter, g_freeList);
    g_freeList = emitter;
}

void SoundEmitter::SetPosition(SoundEmitter* e, const Vec3& position)
{
    e->position = position;
    for (uint32_t i = 0; i < e->cueCount;) {
        if (SoundCue* c = SoundCue::Get(e->cues[i].handle)) {
            c->position = position;
            ++i;
        } else {
            RemoveEntry(e, i);
        }
    }
}

int32_t SoundEmitter::PlayCue(SoundEmitter* e, const char* name, int32_t id, int32_t flags)
{
    // A nonzero id names one cue at a time. The old one is stopped first, which also frees its
    // entry before the limit is tested.
    if (id != 0)
        StopCue(e, id);
    // Entries of ended cues count here until SetPosition, StopCue or StopAll removes them.
    if (e->cueCount >= kMaxEmitterCues)
        return -1;
    SoundSystem* s = SoundSystem::Get();
    // A cue of an emitter sounds from the emitter's place (and follows it),
    // whatever the caller's flags: without bit 0 a positional event would
    // play at the world's origin.
    const int32_t handle = s ? s->PlayCue(flags | 1, name, e->position) : -1;
    if (handle == -1)
        return -1;
    e->cues[e->cueCount++] = {handle, id};
    return handle;
}

void SoundEmitter::StopCue(SoundEmitter* e, int32_t id)
{
    for (uint32_t i = 0; i < e->cueCount;) {
        if (e->cues[i].id != id) {
            ++i;
            continue;
        }
        if (SoundCue::IsValid(e->cues[i].handle))
            StopHandle(e->cues[i].handle);
        RemoveEntry(e, i);
    }
}

void SoundEmitter::StopAll(SoundEmitter* e)
{
    for (uint32_t i = 0; i < e->cueCount; ++i)
        if (SoundCue::IsValid(e->cues[i].handle))
            StopHandle(e->cues[i].handle);
    e->cueCount = 0;
}

bool SoundEmitter::IsCuePlaying(SoundEmitter* e, int32_t id)
{
    for (uint32_t i = 0; i < e->cueCount; ++i)
        if (e->cues[i].id == id && SoundCue::IsPlaying(e->cues[i].handle))
            return true;
    return false;
}

void SoundEmitter::SetCueVolume(SoundEmitter* e, int32_t id, float volume)
{
    for (uint32_t i = 0; i < e->cueCount; ++i)
        if (e->cues[i].id == id)
            SoundCue::SetVolume(e->cues[i].handle, volume);
}

float SoundEmitter::GetCueVolume(SoundEmitter* e, int32_t id)
{
    for (uint32_t i = 0; i < e->cueCount; ++i)
        if (e->cues[i].id == id && SoundCue::IsValid(e->cues[i].handle))
            return SoundCue::GetVolume(e->cues[i].handle);
    return 0.0f;
}

void SoundEmitter::SetCuePitch(SoundEmitter* e, int32_t id, float pitch)
{
    for (uint32_t i = 0; i < e->cueCount; ++i)
        if (e->cues[i].id == id)
            SoundCue::SetPitch(e->cues[i].handle, pitch);
}

void SoundEmitter::EnsurePage()
{
    if (!g_pages)
        NewPage();
}

void SoundEmitter::FreeAllPages()
{
    while (g_pages) {
        // The link lies inside the page, so it is read before the page is freed.
        EmitterPage* next = g_pages->next;
        GlobalHeap().Free(g_pages);
        g_pages = next;
    }
    // Emitter pointers handed out earlier are dead from here on, and the free list must not lead
    // back into the freed pages.
    g_freeList = nullptr;
    g_inUse = 0;
    g_dummy.cueCount = 0;
}

SoundEmitter* SoundEmitter::Dummy() { return &g_dummy; }
int32_t SoundEmitter::InUse() { return g_inUse; }

}  // namespace vk2
