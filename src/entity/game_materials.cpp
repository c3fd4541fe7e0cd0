// Game materials and their impact effects.
#include "entity/game_materials.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/cameras/player_view.h"
#include "audio/sound_system.h"
#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/collision_sounds.h"
#include "entity/effect_entity.h"
#include "app/clock/game_clock.h"
#include "entity/entity_defs.h"
#include "physics/physics_world.h"
#include "script/script_server.h"
#include "core/console/cvar_table.h"

namespace vk2::ai {

namespace {

// Turns the script table `Materials` into an array sorted by name, ties each entry to a physics
// material, and plays the particles, sounds, screen blobs and decals of the material that was hit.
// The manager has to be created first, then loaded, and physics materials can be made only for
// entries already loaded. Loading again deletes the old materials, so pointers and indices held
// from before go stale and InitPhysics has to run again. Effect rolls, decal picks and decal sizes
// draw from one shared random state, so adding or dropping a draw shifts the results that follow.
uint32_t g_randState = 1;
GameMaterialManager* g_manager = nullptr;

void DefaultDecalHook(BaseEntity* entity, const ImpactDecal& decal) {
    entity->AddDecal(decal.name, decal.position, decal.normal, decal.tangent, decal.size, decal.bone);
}
ImpactDecalHook g_decalHook = DefaultDecalHook;

}  // namespace

void SeedRandom(uint32_t seed) { g_randState = seed; }

int GameRand() {
    // The unsigned multiply wraps modulo 2^32, which the generator relies on. From state 1 the new
    // state is 2745024, and its upper half gives 41.
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7FFFu);
}

// Null restores the default, so the hook can be called without a null check.
void SetImpactDecalHook(ImpactDecalHook hook) { g_decalHook = hook ? hook : DefaultDecalHook; }

// --- GameMaterial.
float GameMaterial::GetDamageScale(uint32_t type) const {
    const char* key = nullptr;
    // The order of the tests decides when several bits are set: 0x12 holds both 0x10 and 0x2 and
    // is scaled as an explosion. The mask 0x404 matches if either of its two bits is set. Bits
    // outside the chain leave the key null and the scale at 1.
    if (type & 0x10) key = "dmg_explosion";
    else if (type & 0x2) key = "dmg_sword";
    else if (type & 0x8) key = "dmg_club";
    else if (type & 0x404) key = "dmg_bullet";
    else if (type & 0x80) key = "dmg_plasma";
    else if (type & 0x40) key = "dmg_heat";
    else if (type & 0x100) key = "dmg_physics";
    if (!key || !m_table.IsValid()) return 1.0f;
    return m_table.GetFloatDefault(key, 1.0f);
}

const char* GameMaterial::GetSkidmarkName() const {
    return m_table.IsValid() ? m_table.GetStringDefault("skidmark", kDefaultSkidmark) : kDefaultSkidmark;
}

const char* GameMaterial::GetBloodSkidmarkName() const {
    return m_table.IsValid() ? m_table.GetStringDefault("blood_skidmark", kDefaultSkidmark) : kDefaultSkidmark;
}

void GameMaterial::InitTireSounds() {
    // The flag lets the table be read only once per material; later calls keep the names already
    // chosen.
    if (m_tireSoundsReady) return;
    m_tireSoundsReady = true;
    m_skidSound = m_table.IsValid() ? m_table.GetStringDefault("skidding_sound", "skidSound_default")
                                    : "skidSound_default";
    m_tireSound = m_table.IsValid() ? m_table.GetStringDefault("tire_sound", "tireSound_Default")
                                    : "tireSound_Default";
}

bool GameMaterial::GetEffect(const char* effect, ScriptDict& out) const {
    // A null name, a missing material table and a missing entry all end in the same error, with
    // null printed as an empty string.
    if (effect && m_table.IsValid() && m_table.GetDict(out, effect)) return true;
    VK2_ERROR("Material 'Materials.%s' has no effect '%s'", m_name.CStr(), effect ? effect : "");
    return false;
}

static Matrix44 ImpactEffectMatrix(const Vec3& position, const Vec3& normal, int randomValue) {
    const Vec3 y = normal;
    Vec3 x{1.0f, 0.0f, 0.0f};
    // Builds a side axis at right angles to the normal. For (0, 1, 0) it gives (1, 0, 0). A normal
    // along z would make this vector zero length and impossible to normalize, so the preset x axis
    // stays, which is already perpendicular to z.
    if (std::fabs(normal.x) > 0.00001f || std::fabs(normal.y) > 0.00001f) x = Vec3(normal.y, -normal.x, 0.0f).GetNormalized();
    const Vec3 z = x.Cross(y);
    Matrix44 m;
    m.SetAxes(x, y, z);
    // A random roll about its own y axis (the normal), uniform in -pi..pi.
    Matrix44 roll;
    roll.SetRotationAxis(Vec3(0.0f, 1.0f, 0.0f), static_cast<float>(randomValue) * 0.00019175345f - 3.1415927f);
    // The roll goes in on the left so that it turns the effect in its own space before the axes
    // are applied. The translation is set afterwards, which keeps the roll from moving the impact
    // point.
    m = Matrix44::Multiply(roll, m);
    m.SetTranslation(position);
    return m;
}

void GameMaterial::PlayBoundImpactEffect(const Vec3& position, const Vec3& normal, const char* effect,
                                         BaseEntity* entity, int bone) {
    // The random draw happens before the entity is created, so a failed creation still uses up one
    // number.
    const Matrix44 placement = ImpactEffectMatrix(position, normal, GameRand());
    EffectEntity* fx = EffectEntity::Create();
    if (!fx) return;
    fx->SetEffectByName(effect);
    fx->SetKillAfterPlay();
    const Matrix44 boneWorld = entity->GetBoneTransform(bone);
    // The placement is in world space, while a bound entity needs one relative to its bone.
    // Multiplying by the inverse of the bone's transform makes the two cancel at the moment of
    // impact, and from then on the effect follows the bone.
    fx->SetLocalTransform(Matrix44::Multiply(placement, Matrix44::InvertRigid(boneWorld)));
    BaseEntity::BindToBone(bone, fx, entity);
}

void GameMaterial::PlayImpactEffect(const Vec3& position, const Vec3& normal, const char* effect,
                                    BaseEntity* entity, int bone, uint32_t flags) {
    ScriptDict table;
    if (!GetEffect(effect, table)) return;
    const char* particles = nullptr;
    // A table without the field counts as not violent. Under low violence only the particles are
    // held back; sound, blob and decal still follow.
    bool violent = false;
    table.GetBool("violence", violent);
    if ((flags & ImpactFlags::kParticles) != 0 && table.GetString("particle_effect", particles) && particles &&
        *particles && !(IsLowViolence() && violent)) {
        bool bind = false;
        table.GetBool("bindEffect", bind);
        // Binding needs an entity, a real bone and the table's consent. If one is lacking, the
        // effect is spawned at a fixed place in the world.
        if (entity && bone != -1 && bind)
            PlayBoundImpactEffect(position, normal, particles, entity, bone);
        else if (ParticleBackend* backend = GetParticleBackend())
            backend->SpawnEffect(ImpactEffectMatrix(position, normal, GameRand()), particles, 100.0f);
    }
    if ((flags & ImpactFlags::kSound) != 0) {
        const char* sound = nullptr;
        if (table.GetString("sound", sound) && sound && *sound && SoundSystem::Get())
            SoundSystem::Get()->PlayCue(kCuePositioned, sound, position);
    }
    const char* blob = nullptr;
    // No flag governs the blob: it appears whenever the table names one, even with flags of 0.
    if (table.GetString("blob", blob) && blob && *blob) GetPlayerView().AddScreenBlob(blob, 0.0f, 1.0f);
    if ((flags & ImpactFlags::kDecal) != 0) SpawnImpactDecal(effect, position, normal, entity, bone);
}

void GameMaterial::SpawnImpactDecal(const char* effect, const Vec3& position, const Vec3& n, BaseEntity* entity,
                                    int bone) {
    ScriptDict table;
    if (!GetEffect(effect, table)) return;
    if (!entity) return;
    const char* name = nullptr;
    // The field may be a single name or a list of names, from which one is drawn at random.
    if (table.GetFieldType("decal") == kScriptString) {
        table.GetString("decal", name);
    } else {
        ScriptDict list;
        if (table.GetDict(list, "decal")) {
            const int count = list.GetLength();
            // An empty list must leave here, since the remainder below would divide by zero. With
            // three names a draw of 41 picks index 2.
            if (count <= 0) return;
            list.GetStringAt(GameRand() % count, name);
        }
    }
    if (!name) return;
    ImpactDecal decal;
    decal.name = name;
    decal.position = position;
    decal.normal = n;
    // The normal is crossed with a shuffled copy of itself to get a direction in the surface. The
    // small offset matters when y and z are equal: (1, 0, 0) would otherwise be crossed with
    // itself and give zero length, but with it the tangent becomes (0, -1, 0).
    decal.tangent = Cross(n, Vec3{n.x, n.z, n.y + 0.0001f}).GetNormalized();
    decal.bitangent = Cross(decal.tangent, n).GetNormalized();
    // Scales the size by a random factor from 0.75 to 1, so a decal_size of 2 yields between 1.5
    // and 2.
    decal.size = table.GetFloatDefault("decal_size", 1.0f) *
                 (0.75f + 0.25f * static_cast<float>(GameRand()) / 32767.0f);
    decal.bone = bone;
    g_decalHook(entity, decal);
}

void GameMaterial::PlayVehicleCollisionSound(const Vec3& position) {
    const char* name = nullptr;
    if (m_table.IsValid() && m_table.GetString("vehicle_collision_sound", name) && name)
        CollisionSoundsList::PlaySound(position, name);
}

// --- The manager.
void GameMaterialManager::Create() {
    if (!g_manager) g_manager = new GameMaterialManager();
}

void GameMaterialManager::Destroy() {
    if (!g_manager) return;
    // This clears each physics pointer, so Release finds none left and does not remove the same
    // physics material twice.
    g_manager->ReleasePhysics();
    g_manager->Release();
    g_manager->m_table.Release();
    delete g_manager;
    g_manager = nullptr;
}

GameMaterialManager* GameMaterialManager::Get() { return g_manager; }

void GameMaterialManager::Release() {
    for (GameMaterial* m : m_materials) {
        if (m->m_physics) PhysicsWorld::RemovePhysicsMaterial(m->m_physics);
        delete m;
    }
    m_materials.clear();
    // Without this reset GetDefault could index into the next set of materials with an old
    // position.
    m_defaultIndex = -1;
}

bool GameMaterialManager::Load() {
    // The old materials go before the script runs, so a failed load leaves the manager empty, not
    // on its former set.
    Release();
    if (!g_scriptServer.ExecFile(kScript)) {
        VK2_ERROR("Failed loading game materials: %s", g_scriptServer.GetLastError());
        return false;
    }
    return LoadFromGlobals();
}

bool GameMaterialManager::LoadFromGlobals() {
    Release();
    m_table.Release();
    if (!ScriptDict::GetGlobalTable(m_table, "Materials")) {
        VK2_ERROR("Game materials: could not find global script table 'Materials'");
        return false;
    }
    ScriptDictIterator it(m_table);
    if (it.Begin()) {
        do {
            const char* key = nullptr;
            ScriptDict entry;
            // In a do-while loop, continue jumps to the Next() test, so a skipped entry still
            // advances the iterator.
            if (!it.GetKeyString(key) || !key || !it.GetValueDict(entry)) continue;
            GameMaterial* m = new GameMaterial();
            m->m_name = key;
            m->m_table = entry;
            entry.GetDict(m->m_wheelsEffect, "wheels_effect");
            m->m_suspensionOscillation = entry.GetBoolDefault("suspension_oscillation", true);
            Vec3 c;
            if (entry.GetVec3("effects_color", c)) {
                // Packs the colour with a fixed top byte: (255, 128, 0) becomes 0x7FFF8000.
                // Fractions are cut off and only the low eight bits of each component stay, so 256
                // turns into 0.
                m->m_effectsColor = 0x7F000000u | ((static_cast<uint32_t>(static_cast<int>(c.x)) & 0xFF) << 16) |
                                    ((static_cast<uint32_t>(static_cast<int>(c.y)) & 0xFF) << 8) |
                                    (static_cast<uint32_t>(static_cast<int>(c.z)) & 0xFF);
            }
            m_materials.push_back(m);
            CallLoadingHook(2);
        } while (it.Next());
        it.End();
    }
    // Find searches by halving and depends on exactly this strcmp order. Indices are handed out
    // only after the sort, since they are positions in the sorted array.
    std::sort(m_materials.begin(), m_materials.end(), [](const GameMaterial* a, const GameMaterial* b) {
        return std::strcmp(a->GetName(), b->GetName()) < 0;
    });
    for (size_t i = 0; i < m_materials.size(); ++i) {
        m_materials[i]->m_index = static_cast<int>(i);
        if (std::strcmp(m_materials[i]->GetName(), "Default") == 0) m_defaultIndex = static_cast<int>(i);
    }
    for (GameMaterial* m : m_materials) m->InitTireSounds();
    return true;
}

void GameMaterialManager::InitPhysics() {
    for (GameMaterial* m : m_materials) {
        // Materials that already have a physics material are passed over, so a repeated call only
        // fills the gaps.
        if (m->m_physics) continue;
        ScriptDict phys;
        bool ok = m->m_table.GetDict(phys, "phys");
        if (!ok)
            VK2_ERROR("Could not find physics material description ('phys' field) for material '%s'", m->GetName());
        else
            m->m_physics = PhysicsWorld::CreatePhysicsMaterial(m->GetName(), phys, m);
        // A failed material stays in the array with a null physics pointer; only its physics side
        // is skipped.
        if (!m->m_physics) VK2_ERROR("Failed to initialize game material '%s', skipping it", m->GetName());
    }
}

void GameMaterialManager::ReleasePhysics() {
    for (GameMaterial* m : m_materials) {
        if (m->m_physics) PhysicsWorld::RemovePhysicsMaterial(m->m_physics);
        m->m_physics = nullptr;
    }
}

GameMaterial* GameMaterialManager::Find(const char* name) const {
    if (!name) return nullptr;
    auto it = std::lower_bound(m_materials.begin(), m_materials.end(), name,
                               [](const GameMaterial* m, const char* n) { return std::strcmp(m->GetName(), n) < 0; });
    // The search returns the first name not below the wanted one, which may be a different name or
    // the end, hence the second comparison.
    return it != m_materials.end() && std::strcmp((*it)->GetName(), name) == 0 ? *it : nullptr;
}

PhysicsMaterial* GameMaterialManager::FindPhysicsMaterial(const char* name) const {
    GameMaterial* m = Find(name);
    return m ? m->m_physics : nullptr;
}

GameMaterial* GameMaterialManager::GetDefault() const { return At(m_defaultIndex); }

GameMaterial* GameMaterialManager::At(int index) const {
    // The range check also covers the index -1, so GetDefault returns null when no material is
    // named "Default".
    return index >= 0 && index < Count() ? m_materials[index] : nullptr;
}

GameMaterial* GameMaterialManager::FromPhysics(const PhysicsMaterial* material) {
    // Null has to be turned away here: a material whose physics failed holds a null pointer and
    // would match it.
    if (!material || !g_manager) return nullptr;
    for (GameMaterial* m : g_manager->m_materials)
        if (m->m_physics == material) return m;
    return nullptr;
}

}  // namespace vk2::ai
