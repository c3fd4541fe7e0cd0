#include "entity/particle_effect.h"

#include "entity/save_game.h"

namespace vk2::ai {
namespace {

ParticleBackend* g_backend = nullptr;

constexpr uint8_t kPlayingBit = 1;
constexpr uint8_t kKillAfterPlayBit = 2;
constexpr uint8_t kStaticBit = 4;

}  // namespace

void SetParticleBackend(ParticleBackend* backend) { g_backend = backend; }
ParticleBackend* GetParticleBackend() { return g_backend; }

const EffectSet* FindEffectSet(const char* name) {
    if (!g_backend || !name || !*name) return nullptr;
    return g_backend->FindEffect(name);
}

void ParticleEffectInstance::Init(const EffectSet* set, uint16_t item, const Matrix44& m, float lodDistance) {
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

void ParticleEffectInstance::SetTransform(const Matrix44& m) {
    if (systems) systems->SetTransform(m, world);
    world = m;
}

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

void ParticleEffectInstance::Save(SaveGame& save, const char* name) const {
    save.WriteCString(name);
    save.WriteFloat(time);
    save.WriteByte(static_cast<uint8_t>((playing ? kPlayingBit : 0) | (killAfterPlay ? kKillAfterPlayBit : 0) |
                                        (staticBehavior ? kStaticBit : 0)));
    save.WriteFloat(rate);
    save.WriteFloat(lodDistanceSq);
    std::vector<uint8_t> bytes;
    if (systems) systems->Save(bytes);
    save.WriteUInt(static_cast<uint32_t>(bytes.size()));
    save.Write(bytes.data(), bytes.size());
}

bool ParticleEffectInstance::Load(SaveGame& save, std::string& name) {
    std::string stored;
    if (!save.ReadString(stored)) return false;
    name = stored;
    float t = 0.0f, r = 1.0f, lod = 0.0f;
    uint8_t flags = 0;
    uint32_t count = 0;
    if (!save.ReadFloat(t) || !save.ReadByte(flags) || !save.ReadFloat(r) || !save.ReadFloat(lod) ||
        !save.ReadUInt(count))
        return false;
    // The systems' bytes must lie inside the image.
    if (count > save.Remaining()) return false;
    const uint8_t* bytes = save.Bytes().data() + save.ReadPos();
    save.SetReadPos(save.ReadPos() + count);

    const EffectSet* set = FindEffectSet(stored.c_str());
    if (set != effectSet || (set && !systems)) {
        const uint16_t item = sceneItem;
        Clear();
        effectSet = set;
        sceneItem = item;
        if (set && g_backend) systems = g_backend->CreateSystems(set, world);
    }
    time = t;
    playing = set && (flags & kPlayingBit) != 0;
    killAfterPlay = (flags & kKillAfterPlayBit) != 0;
    staticBehavior = (flags & kStaticBit) != 0;
    rate = r < 0.0f || r != r ? 0.0f : r;
    lodDistanceSq = lod;
    if (systems && count > 0) systems->Load(bytes, count);
    return true;
}

}  // namespace vk2::ai
