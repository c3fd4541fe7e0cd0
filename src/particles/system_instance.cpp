/*
 * Runs the particles of playing effects. An EffectSystems holds one ParticleSystemInstance for
 * each system it could set up from the definition; its Update turns the effect's time into a
 * 16-bit position in the cycle and passes it to them all. An instance then emits, applies
 * attractors, ages, moves and removes particles in its block list. Trail records and the optional
 * orientation array run parallel to that list, so whatever removes or shifts particles must treat
 * them alike. Definitions are shared and must outlive the instances that point at them.
 */
#include "particles/system_instance.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/console/cvar_table.h"
#include "core/files/page_pool.h"
#include "entity/save_game.h"
#include "particles/attractor.h"
#include "particles/emission_routines.h"
#include "particles/emitter.h"
#include "particles/trails.h"
#include "particles/visualizer.h"
#include "render/model/render_scene.h"
#include "world/scene.h"

namespace vk2::rend {
namespace {

constexpr uint32_t kPoolPage = 32768;
// Turns dt into the strength k of the update attractors. A dt of 0.0333 gives k of about 1, the
// constant strength that creation attractors get.
constexpr float kStepFactor = 29.999998f;
constexpr uint16_t kFirstDistanceTestedItem = 4;

PagePool& SystemInstancePool() {
    static PagePool pool(sizeof(ParticleSystemInstance), kPoolPage);
    return pool;
}
PagePool& SystemsPool() {
    static PagePool pool(sizeof(EffectSystems), kPoolPage);
    return pool;
}

size_t g_recordsCut = 0;
// Head of the linked list of living EffectSystems, which TotalParticles walks.
EffectSystems* g_live = nullptr;

// A visibility value left from an earlier frame does not count: the item's stamp must match the
// current frame counter. An absent item is unseen.
bool ItemSeenThisFrame(uint16_t index) {
    const SceneItem* item = Scene::GetItem(index);
    return item && item->frameStamp == GetSceneState().frameCounter && item->visibility != 0;
}

}  // namespace

// --- system instances -----------------------------------------------------------------

ParticleSystemInstance* ParticleSystemInstance::AllocFromPool() {
    void* p = SystemInstancePool().Take();
    if (!p) return nullptr;
    const size_t live = SystemInstancePool().LiveObjects();
    if (live > g_recordsCut) g_recordsCut = live;
    return new (p) ParticleSystemInstance();
}

size_t ParticleSystemInstance::RecordsCut() { return g_recordsCut; }

void ParticleSystemInstance::ReturnToPool(ParticleSystemInstance* instance) {
    if (!instance) return;
    instance->~ParticleSystemInstance();
    SystemInstancePool().Give(instance);
}

void ParticleSystemInstance::FreePool() {
    if (SystemInstancePool().FreePages()) g_recordsCut = 0;
}
size_t ParticleSystemInstance::LiveInPool() { return SystemInstancePool().LiveObjects(); }

void ParticleSystemInstance::Create(const ParticleSystem* definition) {
    system = definition;
    tmpl = definition->MakeTemplate();
    blocks = ParticleBlockList();
    // If the pool has no block to give, the list stays empty; Update and Save both handle a block
    // count of zero.
    blocks.AddBlock(tmpl);
    orientations = nullptr;
    emitting = true;
    initialEmitted = false;
    spawnCarry = 0.0f;
    if (definition->trails) definition->trails->AttachRecord(blocks);
    // One rotation per possible particle, found at block * kBlockParticles + index. When the
    // allocation fails the pointer is null, and the code here goes on as for a system without
    // orientations.
    if (definition->visualizer && definition->visualizer->UsesParticleOrientation())
        orientations = new (std::nothrow) Quat[kMaxSystemParticles];
}

void ParticleSystemInstance::Destroy() {
    if (system && system->trails) system->trails->DetachRecord(blocks);
    delete[] orientations;
    orientations = nullptr;
    blocks.ReleaseAll();
}

void ParticleSystemInstance::Restart() {
    emitting = true;
    initialEmitted = false;
    blocks.Reset(tmpl);
    if (system->trails) {
        system->trails->DetachRecord(blocks);
        system->trails->AttachRecord(blocks);
    }
}

void ParticleSystemInstance::Update(float dt, uint16_t time16, float k, const Matrix44& transform,
                                    const Vec3& ownerVelocity, float rate) {
    // startTime is a fraction of the cycle: 0.25 becomes 16384, so emission waits until a quarter
    // of the cycle has passed.
    const ParticleSystem& def = *system;
    // 1. Emission.
    if (emitting && time16 >= uint16_t(uint32_t(SaturateToInt(def.startTime * 65536.0f)))) {
        // Marks where new particles will begin, since emission appends. With two blocks and 10
        // particles in the last, that is block 1, index 10; all from there on is new.
        const uint32_t firstBlock = blocks.blockCount ? blocks.blockCount - 1 : 0;
        const uint32_t firstIndex = blocks.blockCount ? blocks.entries[firstBlock].count : 0;
        const uint32_t totalBefore = blocks.total;
        // Done once after Create or Restart. The definition stores these particles relative to the
        // effect, so they are brought into world space. If the slots run out, the rest are dropped
        // and not tried again.
        if (!initialEmitted) {
            for (const Particle& src : def.initialParticles) {
                Particle* slot = blocks.NextSlot(tmpl);
                if (!slot) break;
                *slot = src;
                slot->velocity = transform.TransformVector(src.velocity);
                slot->position = transform.TransformPoint(src.position);
            }
            initialEmitted = true;
        }
        if (def.emitter)
            def.emitter->Emit(blocks, tmpl, spawnCarry, dt, time16, transform, rate, ownerVelocity);
        const uint32_t created = blocks.total - totalBefore;
        if (created > 0) {
            for (uint32_t b = firstBlock; b < blocks.blockCount; ++b) {
                ParticleBlockEntry& e = blocks.entries[b];
                const uint32_t from = b == firstBlock ? firstIndex : 0;
                // True for the first block when it was already full, so the new particles start in
                // the next one.
                if (from >= e.count) continue;
                if (def.moveType == kVelocityInherit)
                    for (uint32_t i = from; i < e.count; ++i) e.particles[i].velocity += ownerVelocity;
                // Creation attractors touch the new particles alone, after any inherited velocity
                // has been added, so they work on the full velocity.
                for (uint32_t a = 0; a < def.creationCount; ++a)
                    def.creation[a]->Apply(e, transform, uint8_t(from), e.count, dt, time16, 1.0f);
                // A particle keeps the rotation the effect had at its birth; later turns of the
                // effect do not rewrite it.
                if (orientations) {
                    const Quat q = transform.GetQuat();
                    for (uint32_t i = from; i < e.count; ++i) orientations[b * kBlockParticles + i] = q;
                }
            }
            if (def.trails) def.trails->Spawn(blocks, created);
        }
    }
    // 2. Attractors, ageing, motion and death, block by block.
    uint32_t before = 0;
    for (uint32_t b = 0; b < blocks.blockCount; ++b) {
        ParticleBlockEntry& e = blocks.entries[b];
        for (uint32_t a = 0; a < def.updateCount; ++a) def.update[a]->Apply(e, transform, 0, e.count, dt, time16, k);
        DeadList dead;
        for (uint32_t i = 0; i < e.count; ++i) {
            Particle& p = e.particles[i];
            // Life runs from 0 to 65535. At age 65000 a step of 1000 gives 66000, so the particle
            // dies. The sum is 64-bit because a saturated step plus the age could overflow 32
            // bits.
            const int64_t age = int64_t(p.age) + SaturateToInt(p.ageRate * dt);
            if (age >= 65536 || age < 0) {
                // Deaths are noted here and carried out after the loop, so the indexes stay valid
                // while it runs.
                dead.index[dead.count++] = uint8_t(i);
            } else {
                p.age = uint16_t(age);
                p.position += p.velocity * dt;
            }
        }
        if (dead.count > 0) {
            // RemoveDead changes e.count, but the orientations need the old count to be closed up
            // in the same way. Blocks, trails and orientations all use one dead list, which keeps
            // them aligned.
            const uint32_t countBefore = e.count;
            blocks.RemoveDead(dead, b, tmpl);
            if (def.trails) def.trails->RemoveDead(blocks, dead, before);
            if (orientations)
                ParticleBlock::RemoveDeadRecords(dead, orientations + b * kBlockParticles, sizeof(Quat), countBefore);
        }
        // Adds the survivors, so before is the running index of the next block's first particle:
        // after blocks with 30 and 12 left it is 42.
        before += e.count;
    }
    // 3. Trails follow their particles.
    if (def.trails) def.trails->Update(blocks);
    // 4. Empty blocks go back, the last remaining one excepted.
    ParticlePools* pools = GetParticlePools();
    // Going from the back means the blocks shifted down have already been looked at. With counts
    // 5, 0, 8 the middle block goes back to the pool and the third moves to index 1, with its
    // orientations. The order of living particles does not change.
    for (uint32_t b = blocks.blockCount; b-- > 0 && blocks.blockCount > 1;) {
        if (blocks.entries[b].count != 0) continue;
        if (pools) pools->GiveBlock(blocks.entries[b].particles);
        for (uint32_t j = b + 1; j < blocks.blockCount; ++j) {
            blocks.entries[j - 1] = blocks.entries[j];
            if (orientations)
                std::memcpy(orientations + (j - 1) * kBlockParticles, orientations + j * kBlockParticles,
                            sizeof(Quat) * kBlockParticles);
        }
        --blocks.blockCount;
        // The vacated last entry still holds a copy of the pointer that moved down; clearing it
        // keeps a block from being listed twice.
        blocks.entries[blocks.blockCount] = {};
    }
}

// Writes living particles as raw memory, so the layout of Particle is part of the save format.
// Load must read the fields in this same order. Orientations are not saved; LoadedAt sets them
// again.
void ParticleSystemInstance::Save(ai::SaveGame& save) const {
    if (blocks.blockCount == 0) {
        // A list the pool left without a block saves as one empty block.
        save.WriteUInt(1);
        save.WriteUInt(0);
    } else {
        save.WriteUInt(blocks.blockCount);
        for (uint32_t b = 0; b < blocks.blockCount; ++b) {
            const ParticleBlockEntry& e = blocks.entries[b];
            save.WriteUInt(e.count);
            save.Write(e.particles, sizeof(Particle) * e.count);
        }
    }
    save.WriteUInt(blocks.total);
    save.Write(&tmpl, sizeof tmpl);
    save.WriteByte(emitting ? 1 : 0);
    save.WriteByte(initialEmitted ? 1 : 0);
    save.WriteFloat(spawnCarry);
    if (system->trails) system->trails->SaveRecord(blocks, save);
}

bool ParticleSystemInstance::Load(ai::SaveGame& save) {
    uint32_t count = 0;
    if (!save.ReadUInt(count) || count == 0 || count > kMaxListBlocks) return false;
    while (blocks.blockCount < count)
        if (!blocks.AddBlock(tmpl)) return false;
    uint32_t sum = 0;
    for (uint32_t b = 0; b < count; ++b) {
        ParticleBlockEntry& e = blocks.entries[b];
        uint32_t c = 0;
        // The count is checked before the read, so a damaged one cannot write past the end of the
        // block.
        if (!save.ReadUInt(c) || c > kBlockParticles) return false;
        if (c && !save.ReadBytes(e.particles, sizeof(Particle) * c)) return false;
        e.count = uint8_t(c);
        sum += c;
    }
    uint32_t total = 0;
    if (!save.ReadUInt(total) || total != sum) return false;
    blocks.total = total;
    // Read into locals first, so a save that ends here leaves the template and the emission state
    // as they were.
    Particle t;
    uint8_t emit = 0, initial = 0;
    float carry = 0.0f;
    if (!save.ReadBytes(&t, sizeof t) || !save.ReadByte(emit) || !save.ReadByte(initial) || !save.ReadFloat(carry))
        return false;
    tmpl = t;
    // Every record past the live ones holds the template.
    for (uint32_t b = 0; b < count; ++b)
        blocks.FillTemplate(blocks.entries[b].count, kBlockParticles, b, tmpl);
    emitting = emit != 0;
    initialEmitted = initial != 0;
    spawnCarry = carry;
    // Comes last because the trail record is read against the restored block list.
    if (system->trails && !system->trails->LoadRecord(blocks, save)) return false;
    return true;
}

// With a teleport or full inheritance, particles turn and move with the effect: moving it from x =
// 10 to x = 20 without a turn takes a particle from 11 to 21. With inherited position they shift
// but keep their velocity. Otherwise they stay where they are in the world.
void ParticleSystemInstance::SetTransform(const Matrix44& m, const Matrix44& old, bool teleport) {
    const uint32_t move = system->moveType;
    if (teleport || move == kFullInherit) {
        const Matrix44 r = Matrix44::Multiply(Matrix44::InvertRigid(old), m);
        const Vec3 ot = old.GetTranslation(), nt = m.GetTranslation();
        for (uint32_t b = 0; b < blocks.blockCount; ++b) {
            ParticleBlockEntry& e = blocks.entries[b];
            for (uint32_t i = 0; i < e.count; ++i) {
                Particle& p = e.particles[i];
                p.position = r.TransformVector(p.position - ot) + nt;
                p.velocity = r.TransformVector(p.velocity);
            }
        }
    } else if (move == kInheritPosition) {
        const Vec3 d = m.GetTranslation() - old.GetTranslation();
        for (uint32_t b = 0; b < blocks.blockCount; ++b) {
            ParticleBlockEntry& e = blocks.entries[b];
            for (uint32_t i = 0; i < e.count; ++i) e.particles[i].position += d;
        }
    }
    if (system->trails) system->trails->Transform(m, old, blocks, teleport);
}

void ParticleSystemInstance::GetBounds(Vec3& lo, Vec3& hi) const {
    if (blocks.total == 0) {
        lo = hi = Vec3();
        return;
    }
    // The box starts inverted at the largest float, so the first particle sets both corners.
    lo = Vec3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    hi = -lo;
    for (uint32_t b = 0; b < blocks.blockCount; ++b) {
        const ParticleBlockEntry& e = blocks.entries[b];
        for (uint32_t i = 0; i < e.count; ++i) {
            const Particle& p = e.particles[i];
            // The margin grows with scaleX; the default of 1024 gives about 0.36 on each side.
            const float h = 0.601035f * float(p.scaleX) * 0.000586948f;
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::fmin(lo[c], p.position[c] - h);
                hi[c] = std::fmax(hi[c], p.position[c] + h);
            }
        }
    }
}

// --- the systems of an effect -----------------------------------------------------------

void* EffectSystems::operator new(size_t) noexcept { return SystemsPool().Take(); }
void EffectSystems::operator delete(void* p) {
    if (p) SystemsPool().Give(p);
}
void EffectSystems::FreePool() { SystemsPool().FreePages(); }
size_t EffectSystems::LiveInPool() { return SystemsPool().LiveObjects(); }

uint32_t EffectSystems::TotalParticles() {
    uint32_t n = 0;
    for (const EffectSystems* s = g_live; s; s = s->m_nextLive) n += s->GetParticleCount();
    return n;
}

// Stops early at the limit or when the pool is empty, and the effect then plays with the systems
// made so far. Their order is that of the definition, which Load relies on.
EffectSystems::EffectSystems(const ParticleEffect& effect, const Matrix44&) : m_effect(&effect) {
    m_nextLive = g_live;
    if (g_live) g_live->m_prevLive = this;
    g_live = this;
    for (ParticleSystem* s : effect.systems) {
        if (m_count >= kMaxEffectSystems) break;
        ParticleSystemInstance* instance = ParticleSystemInstance::AllocFromPool();
        if (!instance) break;
        instance->Create(s);
        m_systems[m_count++] = instance;
    }
}

EffectSystems::~EffectSystems() {
    (m_prevLive ? m_prevLive->m_nextLive : g_live) = m_nextLive;
    if (m_nextLive) m_nextLive->m_prevLive = m_prevLive;
    for (uint32_t i = 0; i < m_count; ++i) {
        m_systems[i]->Destroy();
        ParticleSystemInstance::ReturnToPool(m_systems[i]);
    }
    m_count = 0;
    // The scene item must not keep reading a list that is gone.
    if (SceneItem* item = Scene::GetItem(m_item))
        if (item->lights == &m_lights) item->lights = nullptr;
}

uint32_t EffectSystems::GetParticleCount() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < m_count; ++i) n += m_systems[i]->blocks.total;
    return n;
}

void EffectSystems::Save(ai::SaveGame& save) const {
    save.WriteUInt(m_count);
    for (uint32_t i = 0; i < m_count; ++i) m_systems[i]->Save(save);
}

// A save with fewer systems than the effect has is accepted, and the others keep their state; one
// with more is refused.
bool EffectSystems::Load(ai::SaveGame& save) {
    uint32_t count = 0;
    if (!save.ReadUInt(count) || count > m_count) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!m_systems[i]->Load(save)) return false;
    return true;
}

float EffectSystems::GetCycleTime() const { return m_effect->cycleTime; }

// To be called after Load, as it uses the restored counts. The rotations from birth are lost, so
// living particles get the effect's present one.
void EffectSystems::LoadedAt(const Matrix44& world) {
    const Quat q = world.GetQuat();
    for (uint32_t i = 0; i < m_count; ++i) {
        ParticleSystemInstance& s = *m_systems[i];
        if (!s.orientations) continue;
        for (uint32_t b = 0; b < s.blocks.blockCount; ++b)
            for (uint32_t j = 0; j < s.blocks.entries[b].count; ++j) s.orientations[b * kBlockParticles + j] = q;
    }
}

// The scene item points into this object. The old item is cleared just when it still points here,
// since another effect may have taken it over.
void EffectSystems::PointSceneItemAtLights(uint16_t index) {
    if (index != m_item)
        if (SceneItem* old = Scene::GetItem(m_item))
            if (old->lights == &m_lights) old->lights = nullptr;
    m_item = index;
    if (SceneItem* item = Scene::GetItem(index)) item->lights = &m_lights;
}

// Living particles are kept and age out through further updates; emission and the clock stop.
void EffectSystems::Stop(ai::ParticleEffectInstance& effect) {
    effect.playing = false;
    effect.time = 0.0f;
    for (uint32_t i = 0; i < m_count; ++i) m_systems[i]->StopEmitting();
}

void EffectSystems::Update(ai::ParticleEffectInstance& effect, float dt, const Vec3& velocity) {
    if (cvars::g_drawEffects.GetInt() == 0) return;
    PointSceneItemAtLights(effect.sceneItem);
    bool testDistance = effect.sceneItem == 0 || effect.sceneItem >= kFirstDistanceTestedItem;
    // A looped static effect stands still while its item is unseen, and distance does not stop it.
    if (m_effect->playbackMode == 0 && effect.staticBehavior) {
        if (!ItemSeenThisFrame(effect.sceneItem)) return;
        testDistance = false;
    }
    if (testDistance && effect.playing) {
        if (RenderScene* scene = GetRenderScene()) {
            const Vec3 eye = scene->ViewEye(0, 0);
            const Vec3 p = Scene::NearestWrappedPosition(effect.world.GetTranslation(), eye);
            if ((p - eye).LengthSq() > effect.lodDistanceSq) Stop(effect);
        }
    }
    if (effect.playing) effect.time += dt;
    const float cycle = m_effect->cycleTime;
    if (effect.time >= cycle) {
        // Takes off all whole cycles at once, so a long step works too: 2.5 with a cycle of 1
        // leaves 0.5.
        effect.time -= std::trunc(effect.time / cycle) * cycle;
        if (m_effect->playbackMode == 1) Stop(effect);
    }
    float f = effect.time / cycle;
    // The negated test also turns a NaN, such as 0 / 0, into 0.
    if (!(f >= 0.0f)) f = 0.0f;
    // Keeps the product below 65536, which would wrap to 0 in 16 bits. The limit gives 65535, and
    // half a cycle gives 32768.
    if (f > 0.999999f) f = 0.999999f;
    const uint16_t time16 = uint16_t(int32_t(f * 65536.0f));
    const float k = dt * kStepFactor;
    for (uint32_t i = 0; i < m_count; ++i)
        m_systems[i]->Update(dt, time16, k, effect.world, velocity, effect.rate);
}

void EffectSystems::Draw(const ai::ParticleEffectInstance& effect) {
    if (cvars::g_drawEffects.GetInt() == 0) return;
    PointSceneItemAtLights(effect.sceneItem);
    // This also answers false for an absent item, so item below is not null.
    if (!ItemSeenThisFrame(effect.sceneItem)) return;
    const SceneItem* item = Scene::GetItem(effect.sceneItem);
    for (uint32_t i = 0; i < m_count; ++i) {
        ParticleSystemInstance& s = *m_systems[i];
        VisualizerDrawContext context;
        context.visibility = item->visibility;
        context.lightCount = m_lights.count;
        context.position = effect.world.GetTranslation();
        context.orientations = s.orientations;
        context.transform = &effect.world;
        if (s.system->visualizer) s.system->visualizer->Draw(s.blocks, context);
        if (s.system->trails) s.system->trails->Draw(s.blocks, context);
    }
}

void EffectSystems::Teleport(const Matrix44& m, const Matrix44& old) {
    for (uint32_t i = 0; i < m_count; ++i) m_systems[i]->SetTransform(m, old, true);
}

void EffectSystems::SetTransform(const Matrix44& m, const Matrix44& old) {
    for (uint32_t i = 0; i < m_count; ++i) m_systems[i]->SetTransform(m, old, false);
}

void EffectSystems::StartEmitting() {
    for (uint32_t i = 0; i < m_count; ++i) m_systems[i]->StartEmitting();
}

void EffectSystems::PauseEmitting() {
    for (uint32_t i = 0; i < m_count; ++i) m_systems[i]->ClearEmitting();
}

void EffectSystems::StopEmitting() {
    for (uint32_t i = 0; i < m_count; ++i) m_systems[i]->StopEmitting();
}

void EffectSystems::Restart() {
    for (uint32_t i = 0; i < m_count; ++i) m_systems[i]->Restart();
}

// Restart turns emission on, so StopEmitting has to come second.
void EffectSystems::Reset() {
    for (uint32_t i = 0; i < m_count; ++i) {
        m_systems[i]->Restart();
        m_systems[i]->StopEmitting();
    }
}

void EffectSystems::GetBounds(Vec3& lo, Vec3& hi) const {
    // With no systems the box is returned inverted, lo above hi.
    lo = Vec3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    hi = -lo;
    for (uint32_t i = 0; i < m_count; ++i) {
        Vec3 a, b;
        m_systems[i]->GetBounds(a, b);
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::fmin(lo[c], a[c]);
            hi[c] = std::fmax(hi[c], b[c]);
        }
    }
}

}  // namespace vk2::rend
