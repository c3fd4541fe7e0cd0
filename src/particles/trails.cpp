/*
 * Keeps a short ring of past positions for the leading particles of a list and turns it into
 * batched ribbon draws. A TrailRecord is found by the address of its block list, so AttachRecord
 * has to come before the other calls have any effect, and without a record they do nothing. Spawn
 * and RemoveDead keep entries lined up with particle order; Update and Transform then pair them by
 * position alone. Draw packs the rings into scratch registers, and its batch counter runs on
 * across lists until ResetBatches. Records pass between a system's chain and one global free list
 * through the same next field.
 */
#include "particles/trails.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "entity/save_game.h"
#include "particles/batch_geometry.h"
#include "particles/emission_routines.h"
#include "particles/particle_encoding.h"
#include "particles/particle_pools.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/technique.h"
#include "render/model/render_scene.h"
#include "render/queue/render_queue.h"

namespace vk2::rend {
namespace {

TrailRecord* g_freeRecords = nullptr;

void ReleaseMaterial(Material* m) {
    // fetch_sub gives the count before the drop, so subtracting 1 tells whether this was the last
    // reference.
    if (m && m->refCount.fetch_sub(1) - 1 <= 0) {
        m->Destroy();
        delete m;
    }
}

// Moves a point (or direction) rigidly from the old transform to the new.
struct RigidMove {
    Matrix44 r;  // rotation of inverse(old) x new
    Vec3 oldT, newT;
    RigidMove(const Matrix44& m, const Matrix44& old) {
        // Points are taken relative to the old origin, turned by this product, then put at the new
        // origin. A point lying on the old origin therefore lands exactly on the new one.
        r = Matrix44::Multiply(Matrix44::InvertRigid(old), m);
        oldT = old.GetTranslation();
        newT = m.GetTranslation();
    }
    Vec3 Point(const Vec3& p) const { return r.TransformVector(p - oldT) + newT; }
};

}  // namespace

TrailRecord* AllocTrailRecord() {
    TrailRecord* r = g_freeRecords;
    if (r) {
        g_freeRecords = r->next;
    } else {
        r = new (std::nothrow) TrailRecord();
        if (!r) return nullptr;
    }
    // A reused record still holds its former entries; a count of 0 keeps them from being read
    // until Spawn or LoadRecord fills them.
    r->count = 0;
    r->next = nullptr;
    r->list = nullptr;
    return r;
}

void FreeTrailRecord(TrailRecord* record) {
    if (!record) return;
    // Overwrites the link of whatever chain the record was in, so a caller unlinks it or reads
    // next beforehand.
    record->next = g_freeRecords;
    g_freeRecords = record;
}

// Deletes only records lying on the free list; those still attached to a system get here after
// Release or DetachRecord.
void FreeTrailRecordPool() {
    while (g_freeRecords) {
        TrailRecord* next = g_freeRecords->next;
        delete g_freeRecords;
        g_freeRecords = next;
    }
}

namespace {

// After a bad value inside the block: the rest of the block up to its
// closing brace is passed over, so the system's reading goes on after it.
bool SkipRestOfBlock(Lexan& lexer) {
    lexer.ClearError();
    LexanToken t;
    // Starts at 1 because Parse has already consumed the block's opening brace; nested blocks
    // raise it, so their closing braces don't end the skip. The result is false so that Parse can
    // return it directly.
    int depth = 1;
    while (depth > 0 && lexer.ReadToken(&t)) {
        if (t.IsChar('{')) ++depth;
        if (t.IsChar('}')) --depth;
    }
    return false;
}

}  // namespace

bool ParticleTrails::Parse(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    bool named = false;
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) break;
        const auto word = t.Text();
        if (word == "segment_length") {
            float v = 0.0f;
            if (!lexer.ReadFloat(&v)) return SkipRestOfBlock(lexer);
            // Written as a negated comparison so that NaN is refused too; isfinite then catches
            // infinity. Update multiplies by the reciprocal, so both fields change together: a
            // length of 4 stores 0.25.
            if (!(v > 0.0f) || !std::isfinite(v)) {
                lexer.Error("segment_length must be above 0");
                return SkipRestOfBlock(lexer);
            }
            segmentLength = v;
            invSegmentLength = 1.0f / v;
        } else if (word == "move_type") {
            LexanToken w;
            // An unknown word is reported but leaves moveType at its earlier value, and parsing
            // goes on.
            if (!lexer.ReadToken(&w)) return false;
            if (w.Equals("inherit_position"))
                moveType = 1;
            else if (w.Equals("full_inherit"))
                moveType = 0;
            else if (w.Equals("free"))
                moveType = 3;
            else
                lexer.Error("Unknown movement type '%s'", w.Text().CStr());
        } else if (word == "material") {
            LexanToken n;
            if (!lexer.ReadToken(&n)) return false;
            // With a repeated material key the last one wins, and the earlier reference is dropped
            // here.
            ReleaseMaterial(m_material);
            m_material = ParticleVisualizer::MaterialFromPattern(n.Text().CStr());
            named = true;
            LexanToken next;
            // The brace is only peeked at, since the parameter block is optional and the next
            // token may be another key. When no material was found, the block is still read
            // through so the keys after it parse normally.
            if (lexer.PeekToken(&next) && next.IsChar('{')) {
                if (m_material) {
                    if (!m_material->ParseDefaults(lexer)) return false;
                } else {
                    std::string skipped;
                    if (!lexer.ReadBlockText(0, &skipped)) return false;
                }
            }
        }
    }
    // Trails without a material draw with the bundled trail pattern.
    if (!named) m_material = ParticleVisualizer::MaterialFromPattern(kDefaultTrailMaterial);
    if (m_material) {
        // One instance is made up front; Draw adds more when a frame needs more batches.
        MaterialInstance* instance = CreateMaterialInstance(m_material);
        if (instance) {
            AddInstanceRef(instance);
            m_instances[m_instanceCount++] = instance;
        }
    }
    return true;
}

void ParticleTrails::Release() {
    for (uint32_t i = 0; i < m_instanceCount; ++i) ReleaseInstanceRef(m_instances[i]);
    m_instanceCount = 0;
    ReleaseMaterial(m_material);
    m_material = nullptr;
    while (m_records) {
        TrailRecord* next = m_records->next;
        FreeTrailRecord(m_records);
        m_records = next;
    }
}

// Only the list's address is kept, so the list must stay where it is until DetachRecord or
// Release.
TrailRecord* ParticleTrails::AttachRecord(const ParticleBlockList& list) {
    TrailRecord* r = AllocTrailRecord();
    if (!r) return nullptr;
    r->list = &list;
    r->next = m_records;
    m_records = r;
    return r;
}

void ParticleTrails::DetachRecord(const ParticleBlockList& list) {
    // Walks the links rather than the records, so removing the first record needs no special case.
    for (TrailRecord** p = &m_records; *p; p = &(*p)->next)
        if ((*p)->list == &list) {
            TrailRecord* r = *p;
            *p = r->next;
            FreeTrailRecord(r);
            return;
        }
}

TrailRecord* ParticleTrails::FindRecord(const ParticleBlockList& list) const {
    for (TrailRecord* r = m_records; r; r = r->next)
        if (r->list == &list) return r;
    return nullptr;
}

void ParticleTrails::SaveRecord(const ParticleBlockList& list, ai::SaveGame& save) const {
    const TrailRecord* r = FindRecord(list);
    const uint32_t n = r ? r->count : 0;
    // A list without a record saves a plain 0, which LoadRecord accepts with or without a record.
    save.WriteUInt(n);
    if (n) save.Write(r->entries, sizeof(TrailEntry) * n);
}

bool ParticleTrails::LoadRecord(const ParticleBlockList& list, ai::SaveGame& save) {
    uint32_t n = 0;
    if (!save.ReadUInt(n)) return false;
    TrailRecord* r = FindRecord(list);
    // Compares against list.total, so the list's particles must be loaded before its trails.
    if (n > kMaxTrails || n > list.total || (n > 0 && !r)) return false;
    if (n > 0 && !save.ReadBytes(r->entries, sizeof(TrailEntry) * n)) return false;
    // Draw divides by a value built from used, hence the range check. The head byte needs none, as
    // it is masked to 0 .. 7 wherever it indexes points.
    for (uint32_t i = 0; i < n; ++i)
        if (r->entries[i].used < 1 || r->entries[i].used > 8) return false;
    if (r) r->count = n;
    return true;
}

// Expects the n new particles to be in the list already, as its last ones. With 290 trails, a
// total of 310 and n = 20, the test passes (310 - 20 = 290) and ten trails are added, reaching
// 300. A later spawn of 5 finds 315 - 5 = 310 against 300 and adds none.
void ParticleTrails::Spawn(const ParticleBlockList& list, uint32_t n) {
    TrailRecord* r = FindRecord(list);
    if (!r) return;
    // Entries stay a prefix of the particles: new particles get trails only
    // when every older one has its own.
    if (n > list.total || r->count != list.total - n) return;
    uint32_t m = n < kMaxTrails - r->count ? n : kMaxTrails - r->count;
    uint32_t first = list.total - n;  // index of the first new particle
    uint32_t index = 0;
    for (uint32_t b = 0; b < list.blockCount && m > 0; ++b) {
        const ParticleBlockEntry& e = list.entries[b];
        for (uint32_t i = 0; i < e.count && m > 0; ++i, ++index) {
            if (index < first) continue;
            const Particle& p = e.particles[i];
            TrailEntry& t = r->entries[r->count++];
            // The ring layout: head is the newest fixed point, head + 1 the live point that
            // follows the particle, head + 2 the oldest. With head 7 the live point is slot 0,
            // written below.
            t.head = 7;
            t.used = 1;
            t.width = p.scaleX;
            t.fraction = 0.0f;
            t.color = p.color;
            std::memcpy(t.points[0], &p.position, sizeof t.points[0]);
            for (int k = 1; k < 8; ++k) {
                // Lays a made-up past behind the particle, oldest first: slot 1 gets s = 8, or
                // 0.16 of the velocity back, and slot 7 gets s = 2, or 0.04. The tiny y step keeps
                // the points of a motionless particle apart while y is small enough for a float to
                // hold it.
                const float s = float(9 - k);
                const Vec3 q = p.position - p.velocity * (s * 0.02f) - Vec3(0.0f, s * 0.000002f, 0.0f);
                std::memcpy(t.points[k], &q, sizeof t.points[k]);
            }
            --m;
        }
    }
}

void ParticleTrails::RemoveDead(const ParticleBlockList& list, const DeadList& dead, uint32_t baseIndex) {
    TrailRecord* r = FindRecord(list);
    if (!r) return;
    // Goes from the last dead index down, relying on the indices rising: with 2 and 5 dead,
    // erasing 5 first leaves 2 valid.
    for (uint32_t k = dead.count; k-- > 0;) {
        const uint32_t i = baseIndex + dead.index[k];
        // A particle past the trails has none: its death erases nothing.
        if (i >= r->count) continue;
        // Closes the gap instead of swapping in the last entry, because order is what ties an
        // entry to its particle.
        std::memmove(&r->entries[i], &r->entries[i + 1], sizeof(TrailEntry) * (r->count - i - 1));
        --r->count;
    }
}

// Runs after the particles have moved and dead ones are removed, as entries are matched by index.
void ParticleTrails::Update(const ParticleBlockList& list) {
    TrailRecord* r = FindRecord(list);
    if (!r) return;
    uint32_t index = 0;
    for (uint32_t b = 0; b < list.blockCount && index < r->count; ++b) {
        const ParticleBlockEntry& e = list.entries[b];
        for (uint32_t i = 0; i < e.count && index < r->count; ++i, ++index) {
            const Particle& p = e.particles[i];
            TrailEntry& t = r->entries[index];
            t.color = p.color;
            t.width = p.scaleX;
            const float* h = t.points[t.head & 7];
            const Vec3 d3 = p.position - Vec3(h[0], h[1], h[2]);
            const float d = d3.Length();
            // Distance from the newest fixed point in segments: with length 2, a distance of 0.5
            // gives 0.25.
            t.fraction = d * invSegmentLength;
            // Past a full segment the ring advances by one slot, however far the particle went.
            // The slot that becomes head holds the position from the previous write, and the
            // oldest point becomes the new live slot, overwritten below.
            if (d > segmentLength) {
                t.used = uint8_t(t.used + 1 < 8 ? t.used + 1 : 8);
                t.head = uint8_t((t.head + 1) & 7);
                t.fraction = 0.0f;
            }
            std::memcpy(t.points[(t.head + 1) & 7], &p.position, sizeof t.points[0]);
        }
    }
}

void ParticleTrails::Transform(const Matrix44& m, const Matrix44& old, const ParticleBlockList& list, bool teleport) {
    TrailRecord* r = FindRecord(list);
    if (!r) return;
    // A teleport carries the points rigidly whatever the move type, so no ribbon stretches across
    // the jump. Otherwise type 0 turns and shifts them, type 1 only shifts them, and type 3 leaves
    // them in place.
    if (teleport || moveType == 0) {
        const RigidMove move(m, old);
        for (uint32_t i = 0; i < r->count; ++i)
            for (auto& pt : r->entries[i].points) {
                const Vec3 q = move.Point(Vec3(pt[0], pt[1], pt[2]));
                pt[0] = q.x, pt[1] = q.y, pt[2] = q.z;
            }
    } else if (moveType == 1) {
        const Vec3 d = m.GetTranslation() - old.GetTranslation();
        for (uint32_t i = 0; i < r->count; ++i)
            for (auto& pt : r->entries[i].points) pt[0] += d.x, pt[1] += d.y, pt[2] += d.z;
    }
}

void ParticleTrails::Draw(const ParticleBlockList& list, const VisualizerDrawContext& context) {
    // Switches off drawing only; the rings are still kept up to date.
    if (cvars::g_drawTrails.GetInt() == 0) return;
    TrailRecord* r = FindRecord(list);
    if (!r || r->count == 0 || !m_material) return;
    // Rounds up: 50 trails at 24 a batch give 3 batches, holding 24, 24 and 2.
    uint32_t b = (r->count + kTrailsPerBatch - 1) / kTrailsPerBatch;
    if (b > kMaxVisualizerBatches) b = kMaxVisualizerBatches;
    // Counts batches already used by other lists of this system since ResetBatches, so each batch
    // gets an instance of its own. If creation fails, the loop below draws only as many batches as
    // there are instances.
    uint32_t want = m_batchCounter + b;
    if (want > kMaxVisualizerBatches) want = kMaxVisualizerBatches;
    while (m_instanceCount < want) {
        MaterialInstance* instance = CreateMaterialInstance(m_material);
        if (!instance) break;
        AddInstanceRef(instance);
        m_instances[m_instanceCount++] = instance;
    }
    ParticlePools* pools = GetParticlePools();
    RenderScene* scene = GetRenderScene();
    const Geometry* geometry = GetTrailChainGeometry();
    for (uint32_t first = 0; first < r->count && m_batchCounter < m_instanceCount; first += kTrailsPerBatch) {
        ScratchConstantBlock* block = pools ? pools->AllocScratchBlock() : nullptr;
        if (!block) return;
        const uint32_t n = r->count - first < kTrailsPerBatch ? r->count - first : kTrailsPerBatch;
        for (uint32_t k = 0; k < n; ++k) {
            const TrailEntry& t = r->entries[first + k];
            // Nine registers per trail: one for colour and width, then eight points from oldest to
            // live.
            float* reg = block->registers[9 * k];
            const uint32_t c = t.color;
            reg[0] = PackP((c >> 16) & 0xFF, c & 0xFF);
            reg[1] = PackP((c >> 8) & 0xFF, c >> 24);
            reg[2] = PackS(t.width);
            reg[3] = 0.0f;
            const float cnt = float(t.used);
            // The step of v per point. A full ring uses 1 / 5 = 0.2; a growing one with used 7 and
            // fraction 1 gives 1 / (8 * 0.625) = 0.2 as well, so v doesn't jump when the ring
            // fills.
            const float h = t.used == 8 ? 1.0f / (cnt - 3.0f) : 1.0f / ((t.fraction + cnt) * 0.625f);
            // For a full ring with fraction 0.5, v starts at 1.3 and falls by 0.2 to 0.1 at the
            // newest fixed point. The live point would get -0.1, so it is set to 0.
            float v = (t.fraction + 6.0f) * h;
            for (int j = 0; j < 8; ++j) {
                const float* pt = t.points[(t.head + 2 + j) & 7];
                float* out = block->registers[9 * k + 1 + j];
                out[0] = pt[0], out[1] = pt[1], out[2] = pt[2];
                out[3] = j == 7 ? 0.0f : v;
                v -= h;
            }
        }
        MaterialInstance* instance = m_instances[m_batchCounter];
        if (MaterialParamValue* slot = instance->GetParam(kInstanceDataParam))
            BorrowMaterialParamFloat4Array(slot, &block->registers[0][0], n * 9);
        const uint32_t pins = SetPin(context.lightCount & 7u, kPinLight, instance->pinWord);
        if (pins != instance->pinWord) {
            instance->pinWord = pins;
            instance->stamp = 255;
        }
        if (geometry && scene)
            for (uint32_t g = 0; g < 2; ++g)
                for (uint32_t i = 0; i < 4; ++i) {
                    // Bits 0 .. 3 are the views of g = 0 and bits 4 .. 7 those of g = 1; bit 6 is
                    // g = 1, i = 2.
                    if (!((context.visibility >> (g * 4 + i)) & 1u)) continue;
                    const float d2 = (scene->ViewEye(int(g), int(i)) - context.position).LengthSq();
                    QueueGeometryDraw(nullptr, geometry, instance, 0, n * 36, d2, nullptr, 0, g, i);
                }
        // Advances even when nothing was queued, so the instance just filled isn't refilled before
        // ResetBatches.
        ++m_batchCounter;
    }
}

}  // namespace vk2::rend
