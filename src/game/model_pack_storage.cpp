/*
 * Keeps loaded model packs in small per-slot lists ordered by recency. Load and IsLoaded both pass
 * the name through PackKey, so they compare against the same normalised form. Load then reuses a
 * pack the slot already holds or gets one from LoadPackFile, and puts it at the front. The storage
 * owns the packs in its lists: FreePack releases one pushed off the end, and Clear releases the
 * rest.
 */
#include "game/model_pack_storage.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/files/async_reads.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "entity/model_pack.h"
#include "game/app_main.h"

namespace vk2 {

namespace {

void FreePack(ai::ModelPack* pack)
{
    if (!pack)
        return;
    pack->Unload();
    delete pack;
}

// The slot's key form of a pack name: false (logged) when the name cannot
// be one.
bool PackKey(const char* name, int32_t slot, PathString& key, bool log)
{
    if (!name || !*name) {
        if (log)
            VK2_ERROR("Bad model pack name");
        return false;
    }
    if (slot < 0 || slot >= ModelPackStorage::kSlots) {
        if (log)
            VK2_ERROR("Can not load model pack %s, because slot %d does not exists", name, slot);
        return false;
    }
    // A cut name would name another pack.
    if (std::strlen(name) > PathString::kCapacity) {
        if (log)
            VK2_ERROR("Model pack name too long: '%.64s...'", name);
        return false;
    }
    key = name;
    PathNormalize(key);
    return true;
}

}  // namespace

void ModelPackStorage::Load(const char* name, int32_t slot)
{
    PathString key;
    if (!PackKey(name, slot, key, true))
        return;
    ai::ModelPack** entries = packs[slot];
    // The capacity is capped at kEntries, the real array length. Slot 0 has capacity 1 by default,
    // so a different pack loaded there releases the previous one.
    const uint32_t count = capacity[slot] < kEntries ? capacity[slot] : kEntries;
    ai::ModelPack* pack = nullptr;
    for (uint32_t i = 0; i < count && !pack; ++i) {
        // A hit is taken out of the list and leaves a hole for the insertion below to fill; left
        // in place, the pack could be listed twice and freed twice.
        if (entries[i] && entries[i]->path == key) {
            pack = entries[i];
            entries[i] = nullptr;
        }
    }
    if (!pack)
        pack = LoadPackFile(key.CStr());
    // A failed load returns before the list is touched, so the slot keeps its packs.
    if (!pack)
        return;
    // Front insertion: each entry moves back until an empty one is filled.
    for (uint32_t i = 0; i < count && pack; ++i) {
        // With A, B held, loading C gives C, A and leaves B to be freed; loading B instead gives
        // B, A and leaves null.
        ai::ModelPack* moved = entries[i];
        entries[i] = pack;
        pack = moved;
    }
    FreePack(pack);
}

bool ModelPackStorage::IsLoaded(const char* name, int32_t slot) const
{
    PathString key;
    if (!PackKey(name, slot, key, false))
        return false;
    for (uint32_t i = 0; i < kEntries; ++i)
        if (packs[slot][i] && packs[slot][i]->path == key)
            return true;
    return false;
}

void ModelPackStorage::Clear()
{
    for (auto& slot : packs) {
        for (ai::ModelPack*& pack : slot) {
            FreePack(pack);
            pack = nullptr;
        }
    }
}

ai::ModelPack* ModelPackStorage::LoadPackFile(const char* path)
{
    auto* pack = new ai::ModelPack();
    pack->Unload();
    // With "-filesLog", each pack's file accesses go to a file of their own.
    FileAccessLog* log = GetFileAccessLog();
    if (log) {
        std::string file = PathGetBaseName(PathString(path)).CStr();
        file += ".flog";
        log->Open(file.c_str());
    }
    if (pack->Load(path)) {
        // With the log present the call blocks, dispatching callbacks every 20 ms until the
        // dispatcher returns false; without it the pack is returned straight after Load.
        if (log) {
            StartAsyncLoading(log);
            while (DispatchAsyncLoadCallbacks())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return pack;
    }
    VK2_ERROR("Failed to load model pack '%s'", path);
    FreePack(pack);
    return nullptr;
}

}  // namespace vk2
