/*
 * Turns a flash request into a change of one material parameter over time. StartFlash notes the
 * picture and the game time and switches updating on; Think then writes the curve value plus the
 * picture number until the flash is over and switches updating off again. Requests come from the
 * script method directly, or through the static Thunderbolt, which finds the dome by the file's
 * registered pointer and takes the picture from the bag. PrepareRender is separate from this and
 * submits the model once per cube face.
 */
#include "level/sky_dome.h"

#include <cmath>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_classes.h"
#include "entity/entity_render.h"
#include "level/level_register.h"
#include "platform/random.h"
#include "render/queue/render_queue.h"
#include "script/script_method_args.h"
#include "world/scene.h"

namespace vk2::ai {

ClassInfo* SkyDome::s_record = nullptr;

namespace {

SkyDome* g_registered = nullptr;

// Brightness over the flash, 49 steps of 1.3 s / 49 (two spare zeros at the
// end so that the step after the last sample can be read).
constexpr float kCurve[51] = {
    0.0f,      0.0f,      0.0f,      1.0f,      0.915939f, 0.872731f, 0.856368f, 0.852842f, 0.893495f,
    0.99537f,  0.867812f, 0.75167f,  0.646409f, 0.551491f, 0.466381f, 0.390544f, 0.323443f, 0.264542f,
    0.213305f, 0.169196f, 0.13168f,  0.10022f,  0.07428f,  0.053325f, 0.036818f, 0.024224f, 0.015006f,
    0.008629f, 0.004556f, 0.002251f, 0.001179f, 0.000804f, 0.00059f,  0.0f,      0.0f,      0.0f,
    0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,
    0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,
};

// Each place from the last swapped with a random one at or before it.
void Shuffle(int32_t* bag, int count) {
    for (int i = count - 1; i > 0; --i) {
        const int j = plat::Random() % (i + 1);
        const int32_t t = bag[i];
        bag[i] = bag[j];
        bag[j] = t;
    }
}

int ScriptThunderbolt(ScriptMethodArgs* a) {
    // The picture is read from index 1 when more than one argument is counted, and is 1 otherwise.
    if (SkyDome* self = a->Self<SkyDome>(*SkyDome::s_record)) self->StartFlash(a->Count() > 1 ? a->GetInt(1) : 1);
    return 0;
}

const ScriptMethod kSkyDomeMethods[] = {
    {"Thunderbolt", ScriptThunderbolt},
    {nullptr, nullptr},
};

ClassInfo* FillSkyDomeRecord() {
    return FillEntityClassRecord("SkyDome", sizeof(SkyDome), &CreateClassInstance<SkyDome>, kSkyDomeMethods);
}

}  // namespace

SkyDome* SkyDome::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<SkyDome*>(entity) : nullptr;
}

SkyDome::SkyDome() {
    // A dome built before registration fills the class record itself.
    if (!s_record) s_record = FillSkyDomeRecord();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kAlwaysVisible, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetUpdating(false);
    Shuffle(m_bag, kPictures);
    g_registered = this;
}

SkyDome::~SkyDome() {
    // An older dome going away leaves the newest one registered.
    if (g_registered == this) g_registered = nullptr;
}

SkyDome* SkyDome::Registered() { return g_registered; }

float SkyDome::FlashCurve(float seconds) {
    // Scales the time to sample steps: 0.65 s gives s = 24.5, halfway between samples 24 and 25,
    // so the result is (0.036818 + 0.024224) / 2 = 0.030521.
    float s = seconds / kFlashTime * 49.0f;
    // The negated test also sends NaN to 0; a NaN would pass both plain comparisons and reach the
    // array index.
    if (!(s > 0.0f)) s = 0.0f;
    // At s = 49 the interpolation reads samples 49 and 50, the last two of the array.
    if (s > 49.0f) s = 49.0f;
    const int i = static_cast<int>(std::floor(s));
    return kCurve[i] + (kCurve[i + 1] - kCurve[i]) * (s - static_cast<float>(i));
}

void SkyDome::SetParam(int slot, float value) {
    // Without a render entity or the hook the value is dropped, not kept for later, so PostSpawn's
    // values arrive only if the render entity exists by then.
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (m_renderInstance && m_renderInstance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(m_renderInstance->renderEntity, slot, value);
}

void SkyDome::StartFlash(int picture) {
    m_flashPicture = picture;
    m_flashStart = GameClock::gameTime;
    SetUpdating(true);
}

int SkyDome::NextPicture() {
    // The constructor shuffled the first bag, so a refill comes only after four draws.
    if (m_bagIndex >= kPictures) {
        // A bag of distinct numbers: the first differs after a few shuffles.
        do {
            Shuffle(m_bag, kPictures);
        } while (m_bag[0] == m_flashPicture);
        m_bagIndex = 0;
    }
    return m_bag[m_bagIndex++];
}

void SkyDome::Thunderbolt() {
    SkyDome* sky = g_registered;
    // m_flashStart is 0 before the first flash, so this also holds thunder back during the first 3
    // s of game time. A flash started by a script counts for the gap too.
    if (!sky || GameClock::gameTime - sky->m_flashStart < kMinFlashGap) return;
    sky->StartFlash(sky->NextPicture());
}

void SkyDome::Think() {
    const float elapsed = GameClock::gameTime - m_flashStart;
    if (elapsed / kFlashTime > 1.0f) {
        // Clears the parameter before updating stops; otherwise the last value written would stay
        // on the material.
        SetParam(2, 0.0f);
        SetUpdating(false);
        return;
    }
    // Picture and brightness share one number: picture 2 at 0.65 s writes 2.030521.
    SetParam(2, FlashCurve(elapsed) + static_cast<float>(m_flashPicture));
}

bool SkyDome::PostSpawn() {
    SetLocalBounds(Vec3{-1.0f, -1.0f, -1.0f}, Vec3{1.0f, 1.0f, 1.0f});
    const rend::SceneState& scene = rend::GetSceneState();
    SetParam(0, scene.worldSize.x);
    SetParam(1, scene.wrapHeightStep);
    return BaseEntity::PostSpawn();
}

void SkyDome::PrepareRender() {
    if (cvars::g_drawSky.GetInt() == 0) return;
    BaseEntity::PrepareRender();
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (!m_renderInstance || IsRemoved() || !m_renderInstance->renderEntity || !hooks.draw) return;
    // One submission for each face of the reflection cube.
    uint32_t& face = rend::RenderQueueCubeFaceOffset();
    for (uint32_t i = 0; i < 6; ++i) {
        face = i;
        hooks.draw(m_renderInstance->renderEntity, GetBoneWorldArray(), m_sceneItem, true);
    }
    // The offset is the render queue's own variable, held by reference; without this reset it
    // would stay at 5 after the loop.
    face = 0;
}

void RegisterSkyDomeClass() { SkyDome::s_record = FillSkyDomeRecord(); }

}  // namespace vk2::ai
