/*
 * Reads an effect from text into systems, emitters and attractors and then wires them together.
 * ParticleEffect::Parse accepts the declarations in any order and resolves the binders only after
 * the effect block has ended, so a binder may stand before the objects it names. A binder either
 * sets the one emitter of a system or appends an attractor to its creation or update list. The
 * effect owns these objects and the systems merely point to the emitters and attractors. A failed
 * parse leaves what was already added in the effect, where Release frees it.
 */
#include "particles/particle_system.h"

#include <cmath>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "particles/attractor.h"
#include "particles/emission_routines.h"
#include "particles/emitter.h"
#include "particles/particle_pools.h"
#include "particles/trails.h"
#include "particles/visualizer.h"

namespace vk2::rend {
namespace {

// Lower limit of a lifetime, which keeps the age rate 65536 / lifetime finite: at 1/60 second it
// is 3932160 a second.
constexpr float kMinLifetime = 1.0f / 60.0f;

// An unknown word is reported but still returns true with moveType unchanged; only a missing token
// returns false.
bool ReadMoveType(Lexan& lexer, uint32_t& moveType) {
    LexanToken w;
    if (!lexer.ReadToken(&w)) return false;
    if (w.Equals("inherit_position"))
        moveType = kInheritPosition;
    else if (w.Equals("full_inherit"))
        moveType = kFullInherit;
    else if (w.Equals("velocity_inherit"))
        moveType = kVelocityInherit;
    else if (w.Equals("free"))
        moveType = kFreeMove;
    else
        lexer.Error("Unknown movement type '%s'", w.Text().CStr());
    return true;
}

// A word that the effect block reads as one of its keys (or its end).
bool IsEffectKey(const LexanToken& t) {
    if (t.IsChar('}') || t.Equals("system") || t.Equals("binders") || t.Equals("playback_mode") ||
        t.Equals("cycle_time"))
        return true;
    const auto word = t.Text();
    if (IsAttractorKind(word.CStr())) return true;
    // Creating an emitter serves as the test of its name, and the object is dropped at once;
    // deleting null does nothing.
    Emitter* e = Emitter::Create(word.CStr());
    delete e;
    return e != nullptr;
}

// After an unknown word of the effect block (logged): a block behind it, or
// behind a further word that is no key, is skipped to its matching "}",
// whose brace would else end the effect early. Further unknown words are
// logged as the block's reading would log them.
void SkipUnknownDeclaration(Lexan& lexer) {
    LexanToken n;
    // Tokens are peeked before they are taken, so a key stays in place for the loop in Parse. With
    // "foo bar { ... }", Parse has read foo, bar is taken here, and the brace behind it opens the
    // block to skip.
    while (lexer.PeekToken(&n)) {
        if (n.IsChar('{')) {
            lexer.ReadToken(&n);
            SkipToClosingBrace(lexer);
            return;
        }
        if (IsEffectKey(n)) return;
        lexer.ReadToken(&n);
        LexanToken m;
        if (!lexer.PeekToken(&m)) return;
        if (m.IsChar('{')) {
            lexer.ReadToken(&m);
            SkipToClosingBrace(lexer);
            return;
        }
        VK2_ERROR("Unknown token '%s' in particle effect '%s'", n.Text().CStr(), lexer.GetSourceName());
    }
}

// A vector "( x y z )" into v; a first token other than "(" leaves it zero.
bool ReadParticleVector(Lexan& lexer, Vec3& v) {
    LexanToken t;
    if (!lexer.ReadToken(&t)) return lexer.Error("failed read expected token");
    // The token is used up and v is not written; it is zero because MakeTemplate starts from a
    // zeroed particle.
    if (!t.IsChar('(')) return true;
    float f[3];
    for (float& x : f)
        if (!lexer.ReadFloat(&x)) return lexer.Error("failed read expected token");
    v = {f[0], f[1], f[2]};
    // The token after the third number is taken whatever it is.
    if (!lexer.ReadToken(&t)) return lexer.Error("failed read expected token");
    return true;
}

}  // namespace

Particle ParticleSystem::MakeTemplate() const {
    Particle p{};
    // This is the lifetime in seconds, not yet a rate: Emitter::DrawAgeRate expects it in the slot
    // of a new particle, and ParseParticles replaces it with 65536 / lifetime.
    p.ageRate = lifetime;
    p.color = color;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    p.twist = twist;
    return p;
}

void ParticleSystem::Release() {
    initialParticles.clear();
    delete visualizer;
    visualizer = nullptr;
    delete trails;
    trails = nullptr;
    // Attractors and the emitter belong to the effect, so they are unlinked here and not deleted.
    creationCount = updateCount = 0;
    emitter = nullptr;
}

bool ParticleSystem::ParseParticles(Lexan& lexer) {
    int n = 0;
    if (!lexer.ReadInt(&n)) return lexer.Error("failed read expected token");
    // The limit is 32 blocks of 128, or 4096 particles, as many as one block list can hold.
    if (n < 0 || uint32_t(n) > kMaxSystemParticles) return lexer.Error("Bad number of particles %d", n);
    initialParticles.clear();
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    // Takes the system's values as read so far: a color, scale or twist that stands after the
    // particles block does not reach these particles, nor does a later lifetime.
    const Particle tmpl = MakeTemplate();
    // Collected apart from initialParticles, which stays empty if a later token fails.
    std::vector<Particle> read;
    for (int i = 0; i < n; ++i) {
        // A closing brace in the place of an age ends the list early.
        LexanToken peek;
        if (!lexer.PeekToken(&peek)) return lexer.Error("failed read expected token");
        if (peek.IsChar('}')) break;
        float age = 0.0f;
        if (!lexer.ReadFloat(&age)) return lexer.Error("failed read expected token");
        Particle p = tmpl;
        // One unit in the text is 32768 steps, so 0.5 gives 16384, and 2.0 wraps to 0.
        p.age = ToFixed16(age, 32768.0f);
        if (!ReadParticleVector(lexer, p.position) || !ReadParticleVector(lexer, p.velocity)) return false;
        // With lifetime 2 and range 1, a draw of 0 gives 1.5 and a draw of 1 gives 2.5. The limit
        // has to be applied here because Parse adjusts the lifetime only after its last key.
        float l = lifetime + RandomUnit() * lifetimeRange - lifetimeRange * 0.5f;
        // Written as a negated test so that NaN becomes the shortest lifetime too.
        if (!(l >= kMinLifetime)) l = kMinLifetime;
        p.ageRate = 65536.0f / l;
        read.push_back(p);
    }
    // A list that a brace ended early fails here, as the number read must equal the number
    // declared.
    if (!lexer.ReadToken(&t) || !t.IsChar('}') || read.size() != size_t(n))
        return lexer.Error("Expected '}' - number or some properties of particles can be incompatible");
    initialParticles = std::move(read);
    return true;
}

bool ParticleSystem::Parse(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) break;
        const auto word = t.Text();
        float v = 0.0f;
        if (word == "lifetime") {
            if (!lexer.ReadFloat(&lifetime)) return false;
        } else if (word == "lifetime_rrange") {
            if (!lexer.ReadFloat(&lifetimeRange)) return false;
        } else if (word == "move_type") {
            if (!ReadMoveType(lexer, moveType)) return false;
        } else if (word == "type") {
            LexanToken kind;
            if (!lexer.ReadToken(&kind)) return false;
            // A repeated type key replaces the visualizer. The pointer is assigned right after the
            // delete, so no error return leaves it at the freed object.
            delete visualizer;
            visualizer = ParticleVisualizer::Create(kind.Text().CStr(), moveType);
            if (!visualizer) return lexer.Error("Unknown particle system type '%s'", kind.Text().CStr());
            if (!visualizer->Parse(lexer)) return false;
        } else if (word == "particles") {
            if (!ParseParticles(lexer)) return false;
        } else if (word == "scaleX") {
            if (!lexer.ReadFloat(&v)) return false;
            scaleX = ToFixed16(v, 1024.0f);
        } else if (word == "scaleY") {
            if (!lexer.ReadFloat(&v)) return false;
            scaleY = ToFixed16(v, 1024.0f);
        } else if (word == "twist") {
            if (!lexer.ReadFloat(&v)) return false;
            // The cast back to a signed type restores negative values: -1 becomes -512, is stored
            // as 65024 and reads as -512 again.
            twist = int16_t(ToFixed16(v, 512.0f));
        } else if (word == "color") {
            LexanToken c;
            if (!lexer.ReadToken(&c) || c.Kind() != kTokenNumber) return false;
            color = uint32_t(c.ToInt());
        } else if (word == "start_time") {
            if (!lexer.ReadFloat(&startTime)) return false;
            // The negated test sends NaN to 0 along with negative times.
            if (!(startTime >= 0.0f)) startTime = 0.0f;
        } else if (word == "trails") {
            delete trails;
            trails = new ParticleTrails();
            if (!trails->Parse(lexer)) {
                // Failed trails are dropped; the system goes on.
                delete trails;
                trails = nullptr;
                // The loop goes on with the same lexer, so its error state must not outlast the
                // dropped trails.
                lexer.ClearError();
            }
        } else {
            // Only the word itself is passed over; a value behind it comes round as the next key
            // and is logged as well.
            VK2_ERROR("Unknown token '%s' in particle system '%s'", word.CStr(), lexer.GetSourceName());
        }
    }
    // The shortest drawn lifetime is one frame at 60 per second.
    const float lo = lifetime - lifetimeRange * 0.5f;
    if (!(lo > 0.0f)) {
        const float shortest = kMinLifetime;
        float longest = lifetime + lifetimeRange * 0.5f;
        // A NaN lifetime also ends up here and leaves a lifetime of 1/60 with a range of 0.
        if (!(longest >= kMinLifetime)) longest = kMinLifetime;
        // Centre and width are rebuilt from the two ends. Lifetime 1 with range 4 would span -1 to
        // 3; it becomes about 1.508 with range 2.983, which spans 1/60 to 3.
        lifetime = (shortest + longest) * 0.5f;
        lifetimeRange = longest - shortest;
    }
    return true;
}

// --- effects -----------------------------------------------------------------------

std::string ParticleEffect::NameOfPath(const char* path) {
    std::string s = path ? path : "";
    const size_t dot = s.rfind('.');
    // A dot followed by a slash belongs to a directory and is kept: "fx.d/smoke" stays whole,
    // while "fx/smoke.v2.txt" becomes "fx/smoke.v2". The directory remains part of the name.
    if (dot != std::string::npos && s.find_first_of("/\\", dot) == std::string::npos) s.erase(dot);
    return s;
}

bool ParticleEffect::Load(const char* path, ParticleEffect& effect) {
    Lexan lexer;
    if (!lexer.OpenFile(path, kLexanPathMode)) return false;
    const std::string name = NameOfPath(path);
    const bool ok = Parse(lexer, effect, name.c_str());
    lexer.Close();
    return ok;
}

void ParticleEffect::Release() {
    // Systems go before the emitters and attractors they point to.
    for (size_t i = systems.size(); i-- > 0;) delete systems[i];
    systems.clear();
    for (Emitter* e : emitters) delete e;
    emitters.clear();
    for (Attractor* a : attractors) delete a;
    attractors.clear();
}

bool ParticleEffect::Parse(Lexan& lexer, ParticleEffect& effect, const char* name) {
    if (!name) name = "";
    // Equality is refused as well, because the ending zero needs a place; the strcpy below relies
    // on this test. The length counts bytes, not letters.
    if (std::strlen(name) >= kEffectNameCapacity) {
        VK2_ERROR("Слишком длинное имя эффекта '%s'", name);
        return false;
    }
    std::strcpy(effect.name, name);
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.Equals("effect")) return lexer.Error("Expect 'effect'");
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expect '{'");

    // Entry i of each name list belongs to entry i of the matching vector in the effect, so the
    // effect must come in with empty vectors, and both have to be pushed together.
    std::vector<std::string> systemNames, emitterNames, attractorNames;
    struct Binder {
        std::string source, system;
        bool onCreation;
    };
    std::vector<Binder> binders;

    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) break;
        const auto word = t.Text();
        if (word == "system") {
            LexanToken n;
            if (!lexer.ReadToken(&n)) return lexer.Error("failed read expected token");
            auto* system = new ParticleSystem();
            if (!system->Parse(lexer)) {
                delete system;
                return false;
            }
            // Tested before the push: Release frees only what the effect holds, so a system past
            // the limit must be deleted here.
            if (effect.systems.size() >= kMaxEffectSystems) {
                delete system;
                VK2_ERROR("Too many systems in effect %s", effect.name);
                return false;
            }
            effect.systems.push_back(system);
            systemNames.emplace_back(n.Text().CStr());
            continue;
        }
        // Create gives null for a word that is no emitter kind, so the call doubles as the keyword
        // test.
        if (Emitter* emitter = Emitter::Create(word.CStr())) {
            LexanToken n;
            if (!lexer.ReadToken(&n) || !emitter->Parse(lexer)) {
                delete emitter;
                return false;
            }
            if (effect.emitters.size() >= kMaxEffectEmitters) {
                delete emitter;
                VK2_ERROR("Too many emitters in effect %s", effect.name);
                return false;
            }
            effect.emitters.push_back(emitter);
            emitterNames.emplace_back(n.Text().CStr());
            continue;
        }
        if (Attractor* attractor = CreateAttractor(word.CStr())) {
            LexanToken n;
            if (!lexer.ReadToken(&n) || !attractor->Parse(lexer)) {
                delete attractor;
                return false;
            }
            if (effect.attractors.size() >= kMaxEffectAttractors) {
                delete attractor;
                VK2_ERROR("Too many attractors in effect %s", effect.name);
                return false;
            }
            effect.attractors.push_back(attractor);
            attractorNames.emplace_back(n.Text().CStr());
            continue;
        }
        if (word == "binders") {
            if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expect '{'");
            for (;;) {
                LexanToken a, b;
                if (!lexer.ReadToken(&a) || a.IsChar('}')) break;
                if (!lexer.ReadToken(&b) || b.IsChar('}')) break;
                // The source stands first and the system second; neither name is checked until the
                // binders are resolved.
                Binder binder{a.Text().CStr(), b.Text().CStr(), false};
                LexanToken extra;
                if (lexer.ReadToken(&extra)) {
                    // The third word counts only on the same line. After "pull smoke" the next
                    // binder's first word begins a line and goes back to the lexer, whereas in
                    // "pull smoke on_creation" it sets the flag. Another word there is used up and
                    // leaves the flag false.
                    if (extra.BeginsLine() || extra.IsChar('}'))
                        lexer.UnreadToken(extra);
                    else
                        binder.onCreation = extra.Equals("on_creation");
                }
                binders.push_back(binder);
            }
            continue;
        }
        if (word == "playback_mode") {
            LexanToken m;
            if (!lexer.ReadToken(&m)) return lexer.Error("failed read expected token");
            // Every word other than "looped" selects mode 1.
            effect.playbackMode = m.Equals("looped") ? 0 : 1;
            continue;
        }
        if (word == "cycle_time") {
            float c = 0.0f;
            if (!lexer.ReadFloat(&c)) return false;
            // The negated comparison refuses NaN; infinity is above 0 and needs the isfinite test.
            if (!(c > 0.0f) || !std::isfinite(c)) return lexer.Error("cycle_time must be above 0");
            effect.cycleTime = c;
            continue;
        }
        VK2_ERROR("Unknown token '%s' in particle effect '%s'", word.CStr(), lexer.GetSourceName());
        SkipUnknownDeclaration(lexer);
    }

    // The bounds are optional and stand behind the closing brace of the effect; a different token
    // there is ignored.
    if (lexer.ReadToken(&t)) {
        if (t.Equals("effect_bound")) {
            if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expect '{'");
            float b[6];
            if (!lexer.ReadFloatList(6, b)) return false;
            if (!lexer.ReadToken(&t) || !t.IsChar('}')) return lexer.Error("Expect '}'");
            effect.boundMin = {b[0], b[1], b[2]};
            effect.boundMax = {b[3], b[4], b[5]};
        }
    }

    for (const Binder& binder : binders) {
        ParticleSystem* system = nullptr;
        // The first system of that name is taken, so names should be unique within an effect.
        for (size_t i = 0; i < systemNames.size(); ++i)
            if (systemNames[i] == binder.system) {
                system = effect.systems[i];
                break;
            }
        if (!system) {
            VK2_ERROR("Can't find particle system '%s' for binding", binder.system.c_str());
            return false;
        }
        bool bound = false;
        // Emitters are searched first, so an attractor sharing an emitter's name is not reached.
        // The creation flag has no effect on emitters.
        for (size_t i = 0; i < emitterNames.size() && !bound; ++i)
            if (emitterNames[i] == binder.source) {
                system->emitter = effect.emitters[i];
                // Copied only now, since ParticleSystem::Parse may have changed the range at its
                // end. An emitter bound to two systems holds the range of the later binder.
                system->emitter->lifetimeRange = system->lifetimeRange;
                bound = true;
            }
        for (size_t i = 0; i < attractorNames.size() && !bound; ++i)
            if (attractorNames[i] == binder.source) {
                // A reference, so that count++ below raises the counter of the chosen list; each
                // list has its own limit.
                uint32_t& count = binder.onCreation ? system->creationCount : system->updateCount;
                Attractor** list = binder.onCreation ? system->creation : system->update;
                if (count >= kMaxSystemAttractors) {
                    VK2_ERROR("Too many attractors bound to particle system '%s'", binder.system.c_str());
                    return false;
                }
                list[count++] = effect.attractors[i];
                bound = true;
            }
        if (!bound) {
            VK2_ERROR("Can't find emitter/attractor '%s' for binding", binder.source.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace vk2::rend
