// The screen blob part of the player view: the description table, the blob
// textures, the queue of delayed blobs and their drawing over the screen.
#include <cstring>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "render/commands/render_commands.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/material/technique.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// Least real time, in seconds, between two started blobs. A request that comes sooner is dropped,
// not postponed.
constexpr float kMinBlobInterval = 0.15f;
constexpr uint32_t kBlobTextureLoadFlags = 16;

// Drops an extension (a '.' after the last separator), then normalises.
FixedString<251> ReduceTextureName(const char* name) {
    FixedString<251> reduced(name ? name : "");
    // Searching from the end stops at the last separator, so a dot in a folder name survives:
    // "fx/spot.dds" becomes "fx/spot", while "fx.v2/spot" stays whole. An empty or null name never
    // enters the body.
    for (uint32_t i = reduced.Length(); i-- > 0;) {
        const char c = reduced.CStr()[i];
        if (c == '/' || c == '\\') break;
        if (c == '.') {
            reduced = FixedString<251>(reduced.CStr(), reduced.CStr() + i);
            break;
        }
    }
    PathString path(reduced.CStr());
    PathNormalize(path);
    return FixedString<251>(path.CStr());
}

// The running check comes first, so no global is looked up while the script server is down.
bool GetBlobTable(ScriptDict& out) { return g_scriptServer.IsRunning() && ScriptDict::GetGlobalTable(out, "ScreenBlobs"); }

}  // namespace

void PlayerView::Init() {
    rend::MaterialInstance* instance = nullptr;
    // If the pattern is not found, instance stays null and Init carries on; DrawBlobs then skips
    // its blobs for lack of an overlay.
    if (rend::MaterialPattern* pattern = rend::FindMaterialPattern(kOverlayPattern))
        instance = rend::CreateMaterialInstance(rend::CreateMaterialFromPattern(pattern));
    // The reference taken here passes to overlay and is given back by Shutdown or by the next
    // Init.
    if (instance) rend::AddInstanceRef(instance);
    if (overlay) rend::ReleaseInstanceRef(overlay);
    overlay = instance;
    if (!g_scriptServer.IsRunning() || !g_scriptServer.ExecFile(kBlobScript)) {
        VK2_ERROR("Failed to load screen blobs descriptions from '%s'", kBlobScript);
        return;
    }
    LoadBlobTextures();
}

void PlayerView::Shutdown() {
    PlayerViewInterface& self = *this;
    self.Reset();
    // Gives back the reference LoadBlobTextures took for each entry. The blob slots hold plain
    // pointers to these textures, so they must not be drawn from afterwards.
    for (int i = 0; i < blobTextureCount; ++i) {
        rend::ReleaseTexture(blobTextures[i].texture);
        blobTextures[i] = BlobTexture{};
    }
    blobTextureCount = 0;
    if (overlay) rend::ReleaseInstanceRef(overlay);
    overlay = nullptr;
}

// The match is exact, so the caller has to pass a name that went through ReduceTextureName, as the
// stored names did.
rend::Texture* PlayerView::FindBlobTexture(const char* reduced) const {
    for (int i = 0; i < blobTextureCount; ++i)
        if (std::strcmp(blobTextures[i].name.CStr(), reduced) == 0) return blobTextures[i].texture;
    return nullptr;
}

void PlayerView::LoadBlobTextures() {
    ScriptDict table;
    if (!GetBlobTable(table)) {
        VK2_ERROR("PlayerView::LoadBlobTextures: script table ScreenBlobs = nil");
        return;
    }
    ScriptDictIterator it(table);
    if (!it.Begin()) return;
    // A continue inside this do-while still evaluates it.Next(), so a skipped description moves
    // the iterator on instead of repeating.
    do {
        ScriptDict description;
        if (!it.GetValueDict(description)) continue;
        if (description.GetFieldType("texture") != kScriptString) continue;
        const char* texture = nullptr;
        if (!description.GetString("texture", texture) || !texture) continue;
        const FixedString<251> reduced = ReduceTextureName(texture);
        bool known = false;
        // Descriptions may share a texture. Reduced names are compared, so "spot.dds" and
        // "spot.tga" count as one and load once.
        for (int i = 0; i < blobTextureCount && !known; ++i) known = blobTextures[i].name == reduced;
        if (known) continue;
        if (blobTextureCount >= kMaxBlobTextures) {
            VK2_ERROR("PlayerView::LoadBlobTextures: too many textures, ignoring '%s'", texture);
            // Leaves the loop rather than the method, so the iterator is still ended below.
            break;
        }
        // The count grows only after a successful load, so a failed texture takes no room in the
        // array.
        if (rend::Texture* loaded = rend::LoadTextureFromFile(reduced.CStr(), kBlobTextureLoadFlags)) {
            rend::AddTextureRef(loaded);
            blobTextures[blobTextureCount].name = reduced;
            blobTextures[blobTextureCount].texture = loaded;
            ++blobTextureCount;
        }
    } while (it.Next());
    it.End();
}

void PlayerView::AddScreenBlob(const char* name, float delay, float scale) {
    // A full queue drops the request without a message. The name is looked up in the script table
    // only when the delay has run out.
    if (blobQueueCount >= kBlobQueueSize) return;
    if (!name || !*name) {
        VK2_ERROR("PlayerView::AddScreenBlob: empty blob name");
        return;
    }
    QueuedBlob& q = blobQueue[blobQueueCount++];
    q.name.Assign(name);
    q.delay = delay;
    q.scale = scale;
}

void PlayerView::AddScreenBlob(const char* name, float scale) {
    ScriptDict table;
    if (!GetBlobTable(table)) {
        VK2_ERROR("PlayerView::AddScreenBlob: script table ScreenBlobs = nil");
        return;
    }
    ScriptDict description;
    if (!name || !table.RawGetDict(description, name)) {
        VK2_ERROR("PlayerView::AddScreenBlob: bad blob name '%s'", name ? name : "");
        return;
    }
    const float now = GameClock::realTime;
    if (now - lastBlobTime < kMinBlobInterval) return;
    // Stamped after the checks, so an unknown name or a dropped request does not hold back the
    // next blob.
    lastBlobTime = now;
    // Takes the slot with the earliest end: an expired one if there is one, otherwise the running
    // blob nearest its finish, which is replaced.
    BlobSlot* slot = &blobs[0];
    for (BlobSlot& b : blobs)
        if (b.end < slot->end) slot = &b;
    slot->start = now;
    // With no "time" field, a scale of 2 and g_blobTime at 1, the blob lasts 0.3 * 2 * 1 = 0.6
    // seconds.
    slot->end = now + description.GetFloatDefault("time", 0.3f) * scale * cvars::g_blobTime.GetFloat();
    slot->uScale = description.GetFloatDefault("u_scale", 1.0f);
    slot->vScale = description.GetFloatDefault("v_scale", 1.0f);
    slot->texture = nullptr;
    const char* texture = nullptr;
    if (description.GetFieldType("texture") == kScriptString && description.GetString("texture", texture) && texture)
        slot->texture = FindBlobTexture(ReduceTextureName(texture).CStr());
}

void PlayerView::ClearScreenBlobs() {
    for (BlobSlot& b : blobs) b = BlobSlot{};
    lastBlobTime = 0.0f;
    blobQueueCount = 0;
}

void PlayerView::RunBlobQueue() {
    // The index moves on only past blobs that still wait; after a removal the next blob has
    // shifted into the same place.
    for (int i = 0; i < blobQueueCount;) {
        QueuedBlob& q = blobQueue[i];
        q.delay -= GameClock::realDelta;
        if (q.delay > 0.0f) {
            ++i;
            continue;
        }
        // Copied out first, because the shift below overwrites the entry that q refers to.
        const QueuedBlob started = q;
        for (int j = i + 1; j < blobQueueCount; ++j) blobQueue[j - 1] = blobQueue[j];
        --blobQueueCount;
        // Blobs that fall due in the same run meet the minimum interval here, so at most one of
        // them starts.
        AddScreenBlob(started.name.CStr(), started.scale);
    }
}

void PlayerView::DrawBlobs() {
    const float now = GameClock::realTime;
    static const uint32_t kTransparency = rend::FindCommonShaderParam("Transparency", 12);
    for (const BlobSlot& b : blobs) {
        if (!(b.end > now)) continue;
        // Share of the lifetime still left, used as the Transparency value: a blob from 10.0 to
        // 10.4 gives 0.5 at 10.2. The end test above keeps the divisor positive as long as the
        // clock has not gone back behind start.
        float f = (b.end - now) / (b.end - b.start);
        if (f > 1.0f) f = 1.0f;
        if (f == 0.0f || !b.texture || !overlay) continue;
        rend::CmdSetTextureParam(b.texture, overlay, rend::kParamDiffuseSampler);
        rend::CmdSetPin(overlay, rend::kPinTransparent, 1);
        rend::CmdSetFloatParam(overlay, kTransparency, f);
        const float uv[4] = {b.uScale, b.vScale, 0.0f, 0.0f};
        rend::CmdSetFloat4Param(overlay, rend::kParamUserParam0Float4, uv);
        rend::CmdDrawGeometry(const_cast<rend::Geometry*>(rend::RenderQueueUnitQuad()), overlay, 0, 0);
    }
}

}  // namespace vk2
