#include "particles/visualizer.h"

#include <cmath>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "particles/batch_geometry.h"
#include "particles/particle_encoding.h"
#include "particles/particle_pools.h"
#include "render/geometry/geometry.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/technique.h"
#include "render/model/model_manager.h"
#include "render/model/render_model.h"
#include "render/model/render_scene.h"
#include "render/queue/render_queue.h"

namespace vk2::rend {

const char* const kDefaultParticleMaterial = "particles/Default";
const char* const kDefaultTrailMaterial = "particles/Trail";

namespace {

struct KindName {
    const char* name;
    VisualizerKind kind;
};
constexpr KindName kKinds[] = {
    {"sprites", VisualizerKind::kSprites},
    {"streaks", VisualizerKind::kStreaks},
    {"sprites_rotation", VisualizerKind::kSpritesRotation},
    {"sprites_sizable", VisualizerKind::kSpritesSizable},
    {"sprites_rotation_sizable", VisualizerKind::kSpritesRotationSizable},
    {"models", VisualizerKind::kModels},
    {"anim_sprites", VisualizerKind::kAnimSprites},
    {"anim_sprites_rotation", VisualizerKind::kAnimSpritesRotation},
    {"anim_sprites_sizable", VisualizerKind::kAnimSpritesSizable},
    {"anim_sprites_rotation_sizable", VisualizerKind::kAnimSpritesRotationSizable},
    {"sprites_vel_rotated", VisualizerKind::kSpritesVelRotated},
    {"anim_sprites_vel_rotated", VisualizerKind::kAnimSpritesVelRotated},
};

constexpr uint32_t kFullInherit = 0;

void ReleaseMaterial(Material* m) {
    if (m && m->refCount.fetch_sub(1) - 1 <= 0) {
        m->Destroy();
        delete m;
    }
}

// The direction bytes of the vel_rotated kinds: 0 to 512 a component. A
// particle at rest points up.
void VelocityDirection(const Vec3& v, uint32_t& ax, uint32_t& ay, uint32_t& az) {
    const float len = v.Length();
    Vec3 d = len > 0.0f && std::isfinite(len) ? v * (256.0f / len) : Vec3(0.0f, 256.0f, 0.0f);
    ax = uint16_t(SaturateToInt(d.x + 256.0f));
    ay = uint16_t(SaturateToInt(d.y + 256.0f));
    az = uint16_t(SaturateToInt(d.z + 256.0f));
}

void Set4(float* r, float a, float b, float c, float d) {
    r[0] = a;
    r[1] = b;
    r[2] = c;
    r[3] = d;
}

}  // namespace

bool FindVisualizerKind(const char* name, VisualizerKind& kind) {
    if (!name) return false;
    for (const KindName& k : kKinds)
        if (std::strcmp(k.name, name) == 0) {
            kind = k.kind;
            return true;
        }
    return false;
}

uint32_t VisualizerRegisters(VisualizerKind kind) { return kind == VisualizerKind::kStreaks ? 3 : 2; }

bool IsAnimatedKind(VisualizerKind kind) {
    switch (kind) {
        case VisualizerKind::kAnimSprites:
        case VisualizerKind::kAnimSpritesRotation:
        case VisualizerKind::kAnimSpritesSizable:
        case VisualizerKind::kAnimSpritesRotationSizable:
        case VisualizerKind::kAnimSpritesVelRotated: return true;
        default: return false;
    }
}

void PackParticle(VisualizerKind kind, const Particle& p, float* out, uint16_t mask, float tailSize,
                  const Quat& effectRotation) {
    const uint32_t c = p.color;
    const uint32_t A = c >> 24, R = (c >> 16) & 0xFF, G = (c >> 8) & 0xFF, B = c & 0xFF;
    float* r0 = out;
    float* r1 = out + 4;
    const float x = p.position.x, y = p.position.y, z = p.position.z;
    const float pRB = PackP(R, B), pGA = PackP(G, A);
    using K = VisualizerKind;
    switch (kind) {
        case K::kSprites:
            Set4(r0, x, y, z, 0.0f);
            Set4(r1, pRB, pGA, PackS(p.scaleX), 0.0f);
            break;
        case K::kSpritesSizable:
            Set4(r0, x, y, z, 0.0f);
            Set4(r1, pRB, pGA, PackS(p.scaleX), PackS(p.scaleY));
            break;
        case K::kSpritesRotation:
            Set4(r0, x, y, z, 0.0f);
            Set4(r1, pRB, pGA, PackS(p.scaleX), PackT(p.twist));
            break;
        case K::kSpritesRotationSizable:
            Set4(r0, x, y, z, PackT(p.twist));
            Set4(r1, pRB, pGA, PackS(p.scaleX), PackS(p.scaleY));
            break;
        case K::kAnimSprites:
            Set4(r0, x, y, z, 0.0f);
            Set4(r1, pRB, pGA, PackS(p.scaleX), PackF(p.frameIdx, mask));
            break;
        case K::kAnimSpritesSizable:
            Set4(r0, x, y, z, PackF(p.frameIdx, mask));
            Set4(r1, pRB, pGA, PackS(p.scaleX), PackS(p.scaleY));
            break;
        case K::kAnimSpritesRotation:
            Set4(r0, x, y, z, PackF(p.frameIdx, mask));
            Set4(r1, pRB, pGA, PackS(p.scaleX), PackT(p.twist));
            break;
        case K::kAnimSpritesRotationSizable:
            Set4(r0, x, y, z, PackT(p.twist));
            Set4(r1, pRB, pGA, PackS(p.scaleX), PackG(p.scaleY, p.frameIdx, mask));
            break;
        case K::kSpritesVelRotated:
        case K::kAnimSpritesVelRotated: {
            uint32_t ax, ay, az;
            VelocityDirection(p.velocity, ax, ay, az);
            Set4(r0, x, y, z,
                 kind == K::kSpritesVelRotated ? PackS(p.scaleX) : PackG(p.scaleX, p.frameIdx, mask));
            Set4(r1, pRB, pGA, PackV(ax, ay), PackV(p.scaleY / 4u, az));
            break;
        }
        case K::kStreaks: {
            Set4(r0, x, y, z, PackS(p.scaleX));
            Set4(r1, float(R) / 255.0f, float(G) / 255.0f, float(B) / 255.0f, float(A) / 255.0f);
            const Vec3 t = p.velocity * (tailSize / 15.0f);
            Set4(out + 8, t.x, t.y, t.z, 0.0f);
            break;
        }
        case K::kModels: {
            Quat own;
            own.SetEuler(float(int16_t(p.frameIdx)) / 1024.0f, float(p.twist) / 1024.0f, float(p.rotationZ) / 1024.0f);
            const Quat q = Quat::Multiply(effectRotation, Quat(-own.x, -own.y, own.z, own.w));
            Set4(r0, x, y, z, PackM(p.scaleX, int16_t(p.scaleY)));
            Set4(r1, pRB, pGA, PackQ(q.x, q.z), PackQ(q.y, q.w));
            break;
        }
    }
}

Material* ParticleVisualizer::MaterialFromPattern(const char* name) {
    MaterialPattern* pattern = FindMaterialPattern(name);
    if (!pattern) return nullptr;
    Material* m = CreateMaterialFromPattern(pattern);
    if (m) m->refCount.fetch_add(1);
    return m;
}

ParticleVisualizer* ParticleVisualizer::Create(const char* name, uint32_t moveType) {
    VisualizerKind kind;
    if (!FindVisualizerKind(name, kind)) {
        VK2_ERROR("Unsupported particle system visualizer '%s'", name ? name : "");
        return nullptr;
    }
    return new ParticleVisualizer(kind, kind == VisualizerKind::kModels && moveType != kFullInherit);
}

ParticleVisualizer::ParticleVisualizer(VisualizerKind kind, bool orientationStore)
    : m_kind(kind), m_orientationStore(orientationStore) {
    m_perBatch = kind == VisualizerKind::kStreaks ? kStreaksPerBatch : kSpritesPerBatch;
    if (kind == VisualizerKind::kModels) m_perBatch = 0;
}

ParticleVisualizer::~ParticleVisualizer() {
    for (uint32_t i = 0; i < m_instanceCount; ++i) ReleaseInstanceRef(m_instances[i]);
    ReleaseMaterial(m_material);
    if (m_model) ReleaseModelReference(m_model);
    if (m_modelGeometry) ReleaseGeometry(m_modelGeometry);
}

bool ParticleVisualizer::Parse(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    bool named = false;
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) break;
        const auto word = t.Text();
        if (word == "material") {
            LexanToken n;
            if (!lexer.ReadToken(&n)) return lexer.Error("failed read expected token");
            ReleaseMaterial(m_material);
            m_material = MaterialFromPattern(n.Text().CStr());
            named = true;
            LexanToken next;
            if (lexer.PeekToken(&next) && next.IsChar('{')) {
                if (m_material) {
                    if (!m_material->ParseDefaults(lexer)) return false;
                } else {
                    std::string skipped;
                    if (!lexer.ReadBlockText(0, &skipped)) return false;
                }
            }
            continue;
        }
        if (!ParseKey(word.CStr(), lexer)) {
            VK2_ERROR("Unknown/bad token or material parameter '%s'", word.CStr());
            return false;
        }
    }
    // A block without a material draws with the bundled particle pattern.
    if (!named) m_material = MaterialFromPattern(kDefaultParticleMaterial);
    SetShaderKind();
    ReserveInstances(1);
    return true;
}

bool ParticleVisualizer::ParseKey(const char* token, Lexan& lexer) {
    if (m_kind == VisualizerKind::kStreaks) {
        if (std::strcmp(token, "tail_size") == 0) return lexer.ReadFloat(&m_tailSize);
        return false;
    }
    if (m_kind == VisualizerKind::kModels) {
        if (std::strcmp(token, "model_name") != 0) return false;
        LexanToken n;
        if (!lexer.ReadToken(&n)) return false;
        const auto name = n.Text();
        if (m_model) ReleaseModelReference(m_model);
        if (m_modelGeometry) ReleaseGeometry(m_modelGeometry);
        m_model = nullptr;
        m_modelGeometry = nullptr;
        m_modelIndices = 0;
        m_perBatch = 0;
        ModelManager* models = GetModelManager();
        if (models) {
            m_model = models->GetModel(name.CStr());
            if (!m_model || models->WasDefaultModelUsed())
                VK2_ERROR("Can't initialize ParticleVisModels '%s' with model '%s'", lexer.GetSourceName(),
                          name.CStr());
        } else {
            VK2_ERROR("Can't initialize ParticleVisModels '%s' with model '%s'", lexer.GetSourceName(), name.CStr());
        }
        if (m_model) {
            ++m_model->refCount;
            // The default model stands in with its own copies.
            m_modelGeometry = GetModelInstancedGeometry(m_model);
            AddGeometryRef(m_modelGeometry);
            m_perBatch = m_model->instancedCopies;
            m_modelIndices = uint32_t(m_model->firstMeshCopy.indices.size());
        }
        return true;
    }
    if (std::strcmp(token, "num_frames") != 0) return false;
    int n = 0;
    if (!lexer.ReadInt(&n)) return false;
    if (n <= 0 || (n & (n - 1)) != 0) {
        lexer.Error("Number of frames should be power of 2");
        return false;
    }
    if (n > 128) {
        lexer.Error("Number of frames %d is above 128", n);
        return false;
    }
    m_frameCount = uint8_t(n);
    m_frameMask = uint16_t(~uint32_t(65536 / n - 1));
    return true;
}

void ParticleVisualizer::SetShaderKind() {
    if (m_material) m_material->pinWord = SetPin(uint32_t(m_kind), kPinType, m_material->pinWord);
}

void ParticleVisualizer::ReserveInstances(uint32_t n) {
    if (n > kMaxVisualizerBatches) n = kMaxVisualizerBatches;
    while (m_instanceCount < n && m_material) {
        MaterialInstance* instance = CreateMaterialInstance(m_material);
        if (!instance) break;
        AddInstanceRef(instance);
        m_instances[m_instanceCount++] = instance;
    }
}

float* ParticleVisualizer::BeginBatch() {
    ParticlePools* pools = GetParticlePools();
    ScratchConstantBlock* block = pools ? pools->AllocScratchBlock() : nullptr;
    m_block = block ? &block->registers[0][0] : nullptr;
    return m_block;
}

void ParticleVisualizer::SubmitBatch(uint32_t n, const VisualizerDrawContext& context) {
    MaterialInstance* instance = m_instances[m_batchCounter];
    const uint32_t regs = VisualizerRegisters(m_kind);
    if (MaterialParamValue* slot = instance->GetParam(kInstanceDataParam))
        BorrowMaterialParamFloat4Array(slot, m_block, n * regs);
    if (IsAnimatedKind(m_kind) && instance->slots.size() > 1)
        SetMaterialParamFloat(&instance->slots[1], 1.0f / float(m_frameCount ? m_frameCount : 1));
    const uint32_t pins = SetPin(context.lightCount & 7u, kPinLight, instance->pinWord);
    if (pins != instance->pinWord) {
        instance->pinWord = pins;
        instance->stamp = 255;
    }
    const Geometry* geometry = m_kind == VisualizerKind::kModels ? m_modelGeometry : GetSpriteQuadGeometry();
    const uint32_t indices = m_kind == VisualizerKind::kModels ? n * m_modelIndices : n * 6;
    RenderScene* scene = GetRenderScene();
    if (geometry && scene)
        for (uint32_t g = 0; g < 2; ++g)
            for (uint32_t i = 0; i < 4; ++i) {
                if (!((context.visibility >> (g * 4 + i)) & 1u)) continue;
                const float d2 = (scene->ViewEye(int(g), int(i)) - context.position).LengthSq();
                QueueGeometryDraw(nullptr, geometry, instance, 0, indices, d2, nullptr, 0, g, i);
            }
    ++m_batchCounter;
}

void ParticleVisualizer::Draw(const ParticleBlockList& list, const VisualizerDrawContext& context) {
    if (!m_material || list.total == 0 || m_perBatch == 0) return;
    if (m_kind == VisualizerKind::kModels && !m_modelGeometry) return;
    uint32_t b = list.total / m_perBatch + 1;
    if (m_batchCounter >= kMaxVisualizerBatches) return;
    if (b > kMaxVisualizerBatches - m_batchCounter) b = kMaxVisualizerBatches - m_batchCounter;
    ReserveInstances(m_batchCounter + b);
    const uint32_t limit = m_instanceCount;
    if (m_batchCounter >= limit || !BeginBatch()) return;
    const uint32_t regs = VisualizerRegisters(m_kind);
    Quat effectRotation = context.transform ? context.transform->GetQuat() : Quat::Identity();
    uint32_t n = 0;
    for (uint32_t bi = list.blockCount; bi-- > 0;) {
        const ParticleBlockEntry& e = list.entries[bi];
        for (uint32_t pi = e.count; pi-- > 0;) {
            if (m_orientationStore && context.orientations)
                effectRotation = context.orientations[bi * kBlockParticles + pi];
            PackParticle(m_kind, e.particles[pi], m_block + size_t(n) * regs * 4, m_frameMask, m_tailSize,
                         effectRotation);
            if (++n < m_perBatch) continue;
            SubmitBatch(n, context);
            n = 0;
            if (m_batchCounter >= limit || !BeginBatch()) return;
        }
    }
    if (n > 0) SubmitBatch(n, context);
}

}  // namespace vk2::rend
