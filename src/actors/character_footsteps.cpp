// The characters' footsteps: a step sounds the ground's footstep cue and
// puffs its footstep effect at the feet. Steps come from the walk
// animations' "footstep_left", "footstep_right" and "snd_footstep" frame
// commands; a sequence without them steps by the distance walked (one step
// a stride), so that every character that walks is heard.
#include <cmath>

#include "actors/base_character.h"
#include "core/math/matrix44.h"
#include "entity/game_materials.h"
#include "entity/particle_effect.h"
#include "render/model/anim_names.h"
#include "render/model/sequence.h"

namespace vk2::ai {

namespace {

// The footstep keys of a game material, for a surface without a name.
constexpr const char* kStepSoundKey = "footstep_snd_<none>";
constexpr const char* kStepEffectKey = "footstep_fx_<none>";

bool IsStepCommand(int kind) {
    static const int left = rend::GetFrameCommandId("footstep_left");
    static const int right = rend::GetFrameCommandId("footstep_right");
    static const int sound = rend::GetFrameCommandId("snd_footstep");
    return kind >= 0 && (kind == left || kind == right || kind == sound);
}

}  // namespace

void BaseCharacter::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    if (IsStepCommand(static_cast<int>(command.command))) PlayFootstep();
    AnimatedEntity::HandleFrameCommand(command, offset);
}

bool BaseCharacter::SequenceSendsSteps() const {
    const rend::Sequence* sequence = m_sequence;
    if (!sequence) return false;
    if (sequence == m_stepSequence) return m_stepSequenceSends;
    m_stepSequence = sequence;
    m_stepSequenceSends = false;
    for (const rend::FrameCommand& c : sequence->frameCommands)
        if (IsStepCommand(static_cast<int>(c.command))) {
            m_stepSequenceSends = true;
            break;
        }
    return m_stepSequenceSends;
}

void BaseCharacter::CountStride(float walked) {
    if (!m_standingOnCollision || m_footstepStride <= 0.0f || !(walked > 0.0f) || !std::isfinite(walked)) return;
    if (SequenceSendsSteps()) return;
    m_strideLeft -= walked;
    if (m_strideLeft > 0.0f) return;
    // A long move (a teleport, a shove) gives one step, not a run of them.
    m_strideLeft = std::fmod(-m_strideLeft, m_footstepStride);
    m_strideLeft = m_footstepStride - m_strideLeft;
    PlayFootstep();
}

const char* BaseCharacter::FootstepSound() const {
    const GameMaterialManager* materials = GameMaterialManager::Get();
    const GameMaterial* ground = materials && m_footMaterial >= 0 ? materials->At(m_footMaterial) : nullptr;
    const char* name = nullptr;
    if (!ground || !ground->GetTable().GetString(kStepSoundKey, name) || !name || !*name) return nullptr;
    return name;
}

bool BaseCharacter::PlayFootstep() {
    if (!m_standingOnCollision) return false;
    const GameMaterialManager* materials = GameMaterialManager::Get();
    const GameMaterial* ground = materials && m_footMaterial >= 0 ? materials->At(m_footMaterial) : nullptr;
    if (!ground) return false;
    bool played = false;
    if (const char* sound = FootstepSound()) {
        BaseEntity::PlaySound(this, 0, sound, 3);
        played = true;
    }
    const char* effect = nullptr;
    if (ground->GetTable().GetString(kStepEffectKey, effect) && effect && *effect)
        if (ParticleBackend* backend = GetParticleBackend())
            backend->SpawnEffect(Matrix44::FromTranslation(GetPos()), effect, 100.0f);
    return played;
}

}  // namespace vk2::ai
