/*
 * Connects an entity's playing effect to whichever particle backend is plugged in. An instance
 * gets its set and systems through Init or Load, forwards updates, drawing, movement and emission
 * to those systems, and deletes them in Clear. Every forwarding call does nothing when there are
 * no systems, so an instance works without a backend. Save and Load share one field order and have
 * to be changed together.
 */
#include "entity/particle_effect.h"

#include <cmath>
#include <cstring>

#include "core/kernel/logger.h"
#include "entity/save_game.h"

namespace vk2::ai {
namespace {

// Not owned: SetParticleBackend only stores the pointer, so the backend must outlive its use here.
ParticleBackend* g_backend = nullptr;

// No effect name is longer.
constexpr uint32_t kMaxSavedEffectName = 63;

}  // namespace

void SetParticleBackend(ParticleBackend* backend) { g_backend = backend; }
ParticleBackend* GetParticleBackend() { return g_backend; }

const EffectSet* FindEffectSet(const char* name) {
    if (!g_backend || !name || !*name) return nullptr;
    return g_backend->FindEffect(name);
}

void ParticleEffectInstance::Init(const EffectSet* set, uint16_t item, const Matrix44& m, float lodDistance) {
    // Releases the systems of an earlier effect first; without this a second Init would leak them.
    Clear();
    effectSet = set;
    sceneItem = item;
    world = m;
    if (set && g_backend) systems = g_backend->CreateSystems(set, m);
    playing = true;
    killAfterPlay = false;
    time = 0.0f;
    rate = 1.0f;
    lodDistanceSq = lodDistance * lodDistance;
}

void ParticleEffectInstance::Clear() {
    // Rate, level-of-detail distance, static flag, scene item and matrix are left as they were.
    delete systems;
    systems = nullptr;
    effectSet = nullptr;
    time = 0.0f;
    playing = false;
    killAfterPlay = false;
}

void ParticleEffectInstance::Update(float frameTime, const Vec3& velocity) {
    if (systems) systems->Update(*this, frameTime, velocity);
}

void ParticleEffectInstance::Draw() {
    if (systems) systems->Draw(*this);
}

// The systems move their particles from the old matrix, so they see it
// before the new one is stored.
void ParticleEffectInstance::Teleport(const Matrix44& m) {
    if (systems) systems->Teleport(m, world);
    world = m;
}

// As with Teleport, the systems get the old matrix before it is overwritten, here to emit along
// the way between the two.
void ParticleEffectInstance::SetTransform(const Matrix44& m) {
    if (systems) systems->SetTransform(m, world);
    world = m;
}

// Unlike Clear, this keeps the set and the systems, so the effect can be started again without a
// new Init.
void ParticleEffectInstance::Reset() {
    killAfterPlay = false;
    playing = false;
    time = 0.0f;
    if (systems) systems->Reset();
}

void ParticleEffectInstance::StartEmitting() {
    if (systems) systems->StartEmitting();
}

void ParticleEffectInstance::PauseEmitting() {
    if (systems) systems->PauseEmitting();
}

void ParticleEffectInstance::StopEmitting() {
    if (systems) systems->StopEmitting();
}

void ParticleEffectInstance::RestartEmitting() {
    if (systems) systems->Restart();
}

void ParticleEffectInstance::Save(SaveGame& save) const {
    if (!effectSet || !g_backend) {
        save.WriteByte(0);
        return;
    }
    save.WriteByte(1);
    const char* name = g_backend->GetEffectName(effectSet);
    if (!name) name = "";
    const uint32_t length = static_cast<uint32_t>(std::strlen(name));
    save.WriteUInt(length);
    save.Write(name, length);
    if (systems)
        systems->Save(save);
    else
        save.WriteUInt(0);
    save.WriteFloat(time);
    save.WriteByte(playing ? 1 : 0);
    save.WriteByte(killAfterPlay ? 1 : 0);
    save.WriteByte(staticBehavior ? 1 : 0);
    save.WriteFloat(rate);
    save.WriteFloat(lodDistanceSq);
    save.WriteMatrix(world);
}

bool ParticleEffectInstance::Load(SaveGame& save) {
    const uint16_t item = sceneItem;
    Clear();
    sceneItem = item;
    std::string name;
    const auto damaged = [&]() {
        VK2_ERROR("Damaged saved effect '%s'", name.c_str());
        const uint16_t keep = sceneItem;
        Clear();
        sceneItem = keep;
        return false;
    };
    uint8_t present = 0;
    if (!save.ReadByte(present)) return damaged();
    if (present == 0) return true;
    uint32_t length = 0;
    // The length is checked against the bytes left before the name is taken straight from the
    // image buffer.
    if (!save.ReadUInt(length) || length > kMaxSavedEffectName || length > save.Remaining()) return damaged();
    name.assign(reinterpret_cast<const char*>(save.Bytes().data() + save.ReadPos()), length);
    save.SetReadPos(save.ReadPos() + length);

    effectSet = FindEffectSet(name.c_str());
    // The matrix is still the instance's old one here; the saved one is read later and passed on
    // through LoadedAt.
    if (effectSet && g_backend) systems = g_backend->CreateSystems(effectSet, world);
    if (systems) {
        if (!systems->Load(save)) return damaged();
    } else {
        uint32_t count = 0;
        // Without systems nobody can tell how long the saved particle data is, so any count but 0
        // makes the rest unreadable.
        if (!save.ReadUInt(count) || count != 0) return damaged();
    }
    float t = 0.0f, r = 0.0f, distance = 0.0f;
    uint8_t play = 0, kill = 0, still = 0;
    Matrix44 m;
    if (!save.ReadFloat(t) || !save.ReadByte(play) || !save.ReadByte(kill) || !save.ReadByte(still) ||
        !save.ReadFloat(r) || !save.ReadFloat(distance) || !save.ReadMatrix(m))
        return damaged();
    const float cycle = systems ? systems->GetCycleTime() : 0.0f;
    // Negative, NaN and infinite times restart at 0, as does a time outside the cycle: with a
    // cycle of 2 seconds, 1.5 is kept and 2.0 becomes 0. The negated comparisons are what catch
    // NaN.
    time = !(t >= 0.0f) || (cycle > 0.0f && !(t < cycle)) || std::isinf(t) ? 0.0f : t;
    playing = play != 0;
    killAfterPlay = kill != 0;
    staticBehavior = still != 0;
    rate = !(r >= 0.0f) ? 0.0f : r;
    lodDistanceSq = distance;
    world = m;
    if (systems) systems->LoadedAt(world);
    return true;
}

void ParticleBackend::SaveRuntime(SaveGame& save) { save.WriteUInt(0); }

bool ParticleBackend::LoadRuntime(SaveGame& save) {
    uint32_t count = 0;
    // An image that ends before the count is taken as holding no free-standing effects.
    if (!save.ReadUInt(count)) return true;
    return count == 0;
}

}  // namespace vk2::ai
