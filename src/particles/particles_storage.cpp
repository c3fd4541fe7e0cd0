/*
 * Owns the effect definitions and the effects spawned by name, and connects both to the entities.
 * Create loads the definitions into a list sorted by name, then installs a backend and a spawn
 * hook that look the storage up through g_storage at each call. A spawned effect takes a pooled
 * record and a scene item, stays in m_instances while Update runs it, and gives both back once it
 * has stopped and its last particle is gone. Playing effects point into the definitions, so
 * Release drops the spawned ones first.
 */
#include "particles/particles_storage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/files/page_pool.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "entity/def_names_check.h"
#include "entity/entity_defs.h"
#include "entity/frame_commands.h"
#include "entity/particle_effect.h"
#include "entity/save_game.h"
#include "particles/batch_geometry.h"
#include "particles/particle_pools.h"
#include "particles/particle_system.h"
#include "particles/system_instance.h"
#include "particles/trails.h"
#include "particles/visualizer.h"
#include "render/geometry/geometry.h"
#include "world/scene.h"

namespace vk2::rend {

const char* const kDefaultEffectName = "default_effect";
const char* const kDefaultEffectText =
    "effect\n"
    "{\n"
    "    playback_mode looped\n"
    "    system particleShape1\n"
    "    {\n"
    "        lifetime 1.0\n"
    "        move_type free\n"
    "        type sprites\n"
    "        {\n"
    "            material \"particles/Default\"\n"
    "            {\n"
    "                param DiffuseSampler { sampler { texture \"textures/misc/no_model.dds\" } }\n"
    "            }\n"
    "        }\n"
    "        scaleX 1\n"
    "        scaleY 1\n"
    "        twist 0\n"
    "    }\n"
    "    omni_emitter emitter1\n"
    "    {\n"
    "        rate 20\n"
    "        velocity 3\n"
    "    }\n"
    "    binders\n"
    "    {\n"
    "        emitter1 particleShape1\n"
    "    }\n"
    "}\n";

namespace {

ParticlesStorage* g_storage = nullptr;

// The pool hands out raw memory: AllocInstance constructs the record in place and FreeInstance
// runs the destructor by hand.
PagePool& InstancePool() {
    static PagePool pool(sizeof(ai::ParticleEffectInstance), 32768);
    return pool;
}
size_t g_instancesCut = 0;

// The entities hold a definition as an opaque EffectSet pointer. A set given to FromSet must have
// come from AsSet.
const ai::EffectSet* AsSet(const ParticleEffect* e) { return reinterpret_cast<const ai::EffectSet*>(e); }
const ParticleEffect* FromSet(const ai::EffectSet* s) { return reinterpret_cast<const ParticleEffect*>(s); }

// FindEffect's binary search relies on this same strcmp order, so the two must change together.
bool NameLess(const ParticleEffect* a, const ParticleEffect* b) { return std::strcmp(a->name, b->name) < 0; }

// The entities' view of the storage.
class StorageBackend final : public ai::ParticleBackend {
public:
    // An unknown name gets the default effect, so null comes back just when there is no storage or
    // the default failed to parse. HasEffect below has no such fallback.
    const ai::EffectSet* FindEffect(const char* name) override {
        ParticlesStorage* s = GetParticlesStorage();
        if (!s) return nullptr;
        ParticleEffect* e = s->FindEffect(name);
        if (!e) {
            // A name a definition gives was told once, naming the definition.
            if (!ai::IsMissingNameTold(ai::kMissingEffect, name)) VK2_ERROR("Effect '%s' unavailable", name ? name : "");
            e = s->DefaultEffect();
        }
        return AsSet(e);
    }
    bool HasEffect(const char* name) override {
        ParticlesStorage* s = GetParticlesStorage();
        return s && s->FindEffect(name) != nullptr;
    }
    const char* GetEffectName(const ai::EffectSet* set) const override { return set ? FromSet(set)->name : ""; }
    void GetEffectBounds(const ai::EffectSet* set, Vec3& lo, Vec3& hi) const override {
        if (!set) return;
        lo = FromSet(set)->boundMin;
        hi = FromSet(set)->boundMax;
    }
    // The caller owns the result. EffectSystems has a noexcept operator new backed by a pool, so
    // an exhausted pool yields null here instead of an exception.
    ai::ParticleSystems* CreateSystems(const ai::EffectSet* set, const Matrix44& world) override {
        if (!set) return nullptr;
        return new EffectSystems(*FromSet(set), world);
    }
    void SpawnEffect(const Matrix44& world, const char* name, float distance) override {
        if (ParticlesStorage* s = GetParticlesStorage()) s->SpawnEffect(name, world, distance);
    }
    void SaveRuntime(ai::SaveGame& save) override {
        if (ParticlesStorage* s = GetParticlesStorage())
            s->SaveRuntime(save);
        else
            ai::ParticleBackend::SaveRuntime(save);
    }
    bool LoadRuntime(ai::SaveGame& save) override {
        if (ParticlesStorage* s = GetParticlesStorage()) return s->LoadRuntime(save);
        return ai::ParticleBackend::LoadRuntime(save);
    }
};
// Holds no state of its own, so one static object serves repeated Create and Destroy rounds. Its
// address tells Destroy whether it is still the installed backend.
StorageBackend g_backend;

}  // namespace

ParticlesStorage* GetParticlesStorage() { return g_storage; }

// A second call returns the running storage unchanged. Loading comes before the backend is
// installed, so entities cannot search a half-filled, unsorted list through it.
ParticlesStorage* ParticlesStorage::Create() {
    if (g_storage) return g_storage;
    g_storage = new ParticlesStorage();
    g_storage->LoadAll();
    ai::SetParticleBackend(&g_backend);
    ai::FrameCommandHooks hooks = ai::GetFrameCommandHooks();
    hooks.spawnEffect = [](const Matrix44& m, const char* name, float distance) {
        if (ParticlesStorage* s = GetParticlesStorage()) s->SpawnEffect(name, m, distance);
    };
    ai::SetFrameCommandHooks(hooks);
    return g_storage;
}

// A backend that someone else has installed since is left in place. The hooks are read, changed in
// one member and written back, which keeps the others.
void ParticlesStorage::Destroy() {
    if (!g_storage) return;
    if (ai::GetParticleBackend() == &g_backend) ai::SetParticleBackend(nullptr);
    ai::FrameCommandHooks hooks = ai::GetFrameCommandHooks();
    hooks.spawnEffect = nullptr;
    ai::SetFrameCommandHooks(hooks);
    delete g_storage;
    g_storage = nullptr;
}

ParticlesStorage::~ParticlesStorage() { Release(); }

// The order matters. Spawned effects go first, because their systems point at the definitions and
// hold pooled blocks and trail records. Then go the record pools, the definitions, the geometries,
// and last the trail record and particle pools.
void ParticlesStorage::Release() {
    KillUnattachedEffects();
    m_instances.clear();
    m_instances.shrink_to_fit();
    InstancePool().FreePages();
    g_instancesCut = 0;
    EffectSystems::FreePool();
    ParticleSystemInstance::FreePool();
    for (size_t i = m_effects.size(); i-- > 0;) delete m_effects[i];
    m_effects.clear();
    m_default = nullptr;
    SetBatchGeometries(nullptr, nullptr);
    if (m_sprites) ReleaseGeometry(m_sprites);
    if (m_trails) ReleaseGeometry(m_trails);
    m_sprites = m_trails = nullptr;
    FreeTrailRecordPool();
    DestroyParticlePools();
}

void ParticlesStorage::LoadAll() {
    CreateParticlePools();
    m_sprites = BuildSpriteQuadGeometry();
    m_trails = BuildTrailChainGeometry();
    SetBatchGeometries(m_sprites, m_trails);
    m_instances.reserve(100);
    Lexan lexer;
    auto* def = new ParticleEffect();
    if (lexer.OpenMemory(uint32_t(std::strlen(kDefaultEffectText)), kDefaultEffectName, kDefaultEffectText,
                         kLexanPathMode) &&
        ParticleEffect::Parse(lexer, *def, kDefaultEffectName)) {
        m_default = def;
        m_effects.push_back(def);
    } else {
        VK2_ERROR("Failed to load particle effect '%s'", kDefaultEffectName);
        delete def;
    }
    lexer.Close();
    // The list is unsorted until the next line, so known names are not looked up here:
    // FindEffect's binary search needs sorted names.
    LoadFolder("particles", false);
    SortEffects();
}

void ParticlesStorage::SortEffects() { std::sort(m_effects.begin(), m_effects.end(), NameLess); }

// The search state is kept inside FileServer, so all names are gathered before the first load and
// no load runs in the middle of the walk. New effects are appended; the caller sorts afterwards.
void ParticlesStorage::LoadFolder(const char* folder, bool skipKnown) {
    const std::string pattern = std::string(folder ? folder : "") + "/*.psys";
    std::vector<std::string> files;
    for (const char* f = FileServer::FindFirst(pattern.c_str()); f; f = FileServer::FindNext()) files.emplace_back(f);
    for (const std::string& file : files) {
        PathString path(file.c_str());
        PathNormalize(path);
        if (skipKnown && FindEffect(ParticleEffect::NameOfPath(path.CStr()).c_str())) continue;
        auto* effect = new ParticleEffect();
        if (ParticleEffect::Load(path.CStr(), *effect)) {
            m_effects.push_back(effect);
            ai::CallLoadingHook(2);
        } else {
            delete effect;
            VK2_ERROR("Failed to load particle effect '%s'", path.CStr());
        }
    }
}

// Needs m_effects in SortEffects order. Null, overlong and unknown names all give null, and
// nothing is logged or loaded.
ParticleEffect* ParticlesStorage::FindEffect(const char* name) const {
    if (!name) return nullptr;
    // A name longer than the path capacity is refused, never cut.
    if (std::strlen(name) > kMaxEffectPathLength) return nullptr;
    PathString key(name);
    PathNormalize(key);
    // The file's name finds its effect too: "particles/x.psys" is "particles/x".
    const std::string stem = ParticleEffect::NameOfPath(key.CStr());
    // For "particles/x.psys" the stem has 11 characters and 11 + 5 equals the full length of 16,
    // so the key becomes "particles/x". For "particles/x.dds" the full length is 15, so the key
    // keeps its extension.
    if (stem.size() + 5 == std::strlen(key.CStr()) && std::strcmp(key.CStr() + stem.size(), ".psys") == 0)
        key = stem.c_str();
    auto it = std::lower_bound(m_effects.begin(), m_effects.end(), key.CStr(),
                               [](const ParticleEffect* e, const char* n) { return std::strcmp(e->name, n) < 0; });
    // lower_bound gives the first name not less than the key, which may be another one: searching
    // "b" among "a" and "c" stops at "c".
    if (it != m_effects.end() && std::strcmp((*it)->name, key.CStr()) == 0) return *it;
    return nullptr;
}

ParticleEffect* ParticlesStorage::GetEffect(const char* name) {
    if (ParticleEffect* e = FindEffect(name)) return e;
    if (!name || std::strlen(name) > kMaxEffectPathLength) return nullptr;
    PathString path(name);
    PathNormalize(path);
    PathSetExtension(path, "psys");
    auto* effect = new ParticleEffect();
    if (!ParticleEffect::Load(path.CStr(), *effect)) {
        delete effect;
        return nullptr;
    }
    // Sorting at once lets the next search find the new entry. It moves pointers, not effects, so
    // addresses held elsewhere stay valid.
    m_effects.push_back(effect);
    SortEffects();
    return effect;
}

bool ParticlesStorage::LoadEffects(const char* folder) {
    LoadFolder(folder, true);
    SortEffects();
    return true;
}

// live is read before Take, so live + 1 counts the new record: with 7 in use, the eighth raises a
// lower mark to 8.
ai::ParticleEffectInstance* ParticlesStorage::AllocInstance() {
    const size_t live = InstancePool().LiveObjects();
    void* p = InstancePool().Take();
    if (!p) return nullptr;
    if (live + 1 > g_instancesCut) g_instancesCut = live + 1;
    return new (p) ai::ParticleEffectInstance();
}

void ParticlesStorage::FreeInstance(ai::ParticleEffectInstance* instance) {
    if (!instance) return;
    Scene::FreeItem(instance->sceneItem);
    instance->~ParticleEffectInstance();
    InstancePool().Give(instance);
}

void ParticlesStorage::SpawnEffect(const char* name, const Matrix44& transform, float distance) {
    // The item is taken before the effect is known, so both early returns below must give it back.
    const uint16_t item = Scene::AllocItem(0, false);
    ParticleEffect* effect = FindEffect(name);
    if (!effect) {
        if (!ai::IsMissingNameTold(ai::kMissingEffect, name)) VK2_ERROR("Effect '%s' unavailable", name ? name : "");
        effect = m_default;
    }
    if (!effect) {
        Scene::FreeItem(item);
        return;
    }
    ai::ParticleEffectInstance* instance = AllocInstance();
    if (!instance) {
        Scene::FreeItem(item);
        return;
    }
    instance->Init(AsSet(effect), item, transform, distance);
    instance->killAfterPlay = true;
    const Vec3 t = transform.GetTranslation();
    BoundingBox box;
    // The definition's bound is relative to the effect's position: -1 to 1 on x, for an effect at
    // x = 10, becomes 9 to 11.
    box.min = effect->boundMin + t;
    box.max = effect->boundMax + t;
    Scene::SetItemBounds(box, item, t);
    m_instances.push_back(instance);
}

void ParticlesStorage::SaveRuntime(ai::SaveGame& save) const {
    save.WriteUInt(uint32_t(m_instances.size()));
    for (const ai::ParticleEffectInstance* instance : m_instances) instance->Save(save);
}

// A missing or zero count means there are no saved effects and is answered as success.
bool ParticlesStorage::LoadRuntime(ai::SaveGame& save) {
    uint32_t n = 0;
    if (!save.ReadUInt(n) || n == 0) return true;
    // Every record takes a byte at least.
    if (n > save.Remaining()) {
        VK2_ERROR("Damaged saved effect '%s'", "");
        return false;
    }
    m_instances.reserve(m_instances.size() + n);
    for (uint32_t i = 0; i < n; ++i) {
        ai::ParticleEffectInstance* instance = AllocInstance();
        if (!instance) {
            VK2_ERROR("Damaged saved effect '%s'", "");
            return false;
        }
        // The record joins the list before it is read, so one that fails to load is still owned
        // and freed with the rest.
        m_instances.push_back(instance);
        if (!instance->Load(save)) return false;
        // The item is allocated afresh, since an index belongs to the running scene.
        const uint16_t item = Scene::AllocItem(0, false);
        instance->sceneItem = item;
        if (instance->effectSet) {
            const ParticleEffect* effect = FromSet(instance->effectSet);
            const Vec3 t = instance->world.GetTranslation();
            BoundingBox box;
            box.min = effect->boundMin + t;
            box.max = effect->boundMax + t;
            Scene::SetItemBounds(box, item, t);
        }
    }
    return true;
}

void ParticlesStorage::SpawnEffectAt(const Vec3& point, const char* name) {
    SpawnEffect(name, Matrix44::FromTranslation(point), 100.0f);
}

void ParticlesStorage::Update(float dt) {
    if (ParticlePools* pools = GetParticlePools()) {
        pools->ResetScratch();
        pools->NewFrame();
    }
    // Visualizers and trails belong to the definitions, which playing effects share, so their
    // batches are emptied once here and not per effect.
    if (cvars::g_drawEffects.GetInt() != 0)
        for (ParticleEffect* e : m_effects)
            for (ParticleSystem* s : e->systems) {
                if (s->visualizer) s->visualizer->ResetBatches();
                if (s->trails) s->trails->ResetBatches();
            }
    // A stopped effect stays until its last particle has died. After an erase i does not advance,
    // because the next record has moved into its place: removing index 1 of 3 leaves the former
    // index 2 at index 1.
    for (size_t i = 0; i < m_instances.size();) {
        ai::ParticleEffectInstance* instance = m_instances[i];
        if (instance->playing || instance->GetParticleCount() > 0) {
            instance->Update(dt, Vec3());
            ++i;
            continue;
        }
        FreeInstance(instance);
        m_instances.erase(m_instances.begin() + ptrdiff_t(i));
    }
}

void ParticlesStorage::Draw() {
    if (cvars::g_drawEffects.GetInt() == 0) return;
    for (ai::ParticleEffectInstance* instance : m_instances) instance->Draw();
}

// Frees the spawned effects even while they play; effects attached to entities are not in this
// list.
void ParticlesStorage::KillUnattachedEffects() {
    for (ai::ParticleEffectInstance* instance : m_instances) FreeInstance(instance);
    m_instances.clear();
}

// Counts the spawned effects alone, while Stats uses EffectSystems::TotalParticles, which covers
// the attached ones as well.
uint32_t ParticlesStorage::GetTotalParticleCount() const {
    uint32_t n = 0;
    for (const ai::ParticleEffectInstance* instance : m_instances) n += instance->GetParticleCount();
    return n;
}

ParticleStats ParticlesStorage::Stats() const {
    ParticleStats s;
    s.particles = EffectSystems::TotalParticles();
    s.instancesInUse = uint32_t(InstancePool().LiveObjects());
    s.instancesCut = uint32_t(g_instancesCut);
    if (const ParticlePools* pools = GetParticlePools()) {
        s.blocksInUse = pools->BlocksInUse();
        s.blocksAllocated = pools->BlocksAllocated();
    }
    s.systemRecordsCut = uint32_t(ParticleSystemInstance::RecordsCut());
    return s;
}

}  // namespace vk2::rend
