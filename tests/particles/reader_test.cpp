// The effect text reader: grammar, defaults, corrections, limits and its
// messages.
#include <string>

#include "particles/emitter.h"
#include "particles/trails.h"
#include "particles/visualizer.h"
#include "particles_fixture.h"

namespace vk2::rend::test {
namespace {

using ReaderTest = ParticlesTest;

// Each copy has its own index in place of every "%d", which gives the generated systems and
// emitters distinct names. The search restarts from the beginning after each replacement and ends
// because digits never form a new "%d".
std::string Repeat(const std::string& format, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        std::string s = format;
        for (size_t at; (at = s.find("%d")) != std::string::npos;) s.replace(at, 2, std::to_string(i));
        out += s;
    }
    return out;
}

// The effect's name comes from the second argument of Parse, here its default "test", and not from
// the text.
TEST_F(ReaderTest, EmptyBlockHasTheDefaults) {
    ParticleEffect* e = Parse("effect { }");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->systems.empty());
    EXPECT_EQ(e->cycleTime, 1.0f);
    EXPECT_EQ(e->playbackMode, 0u);
    EXPECT_EQ(e->boundMin, Vec3(-1, -1, -1));
    EXPECT_EQ(e->boundMax, Vec3(1, 1, 1));
    EXPECT_STREQ(e->name, "test");
}

TEST_F(ReaderTest, PlaybackModesAndBound) {
    struct Case {
        const char* text;
        uint32_t mode;
    };
    // An unknown mode word does not fail the effect; it ends up as mode 1, the same as "once".
    for (const Case& c : {Case{"effect { playback_mode looped }", 0}, Case{"effect { playback_mode once }", 1},
                          Case{"effect { playback_mode foo }", 1}}) {
        ParticleEffect* e = Parse(c.text);
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_EQ(e->playbackMode, c.mode) << c.text;
    }
    // The bound is a block of its own after the effect block, with the three minimum coordinates
    // first and the three maximum ones after them.
    ParticleEffect* e = Parse("effect { cycle_time 2.5 } effect_bound { (-2 -3 -4 5 6 7) }");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cycleTime, 2.5f);
    EXPECT_EQ(e->boundMin, Vec3(-2, -3, -4));
    EXPECT_EQ(e->boundMax, Vec3(5, 6, 7));
}

// lifetime_rrange is the full width around lifetime, so 0.5 with a range of 2 spans -0.5 to 1.5.
// The low end is raised to 1/60 and both values are worked out again: the middle is (1/60 + 1.5) /
// 2 = 0.7583333 and the width 1.5 - 1/60 = 1.4833333.
TEST_F(ReaderTest, SystemKeysAndTheLifetimeCorrection) {
    ParticleEffect* e = Parse(
        "effect { system s { lifetime 0.5 lifetime_rrange 2 scaleX 0.5 scaleY 2 twist -1 color 0xFF804020 "
        "start_time -3 move_type full_inherit } }");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->systems.size(), 1u);
    const ParticleSystem& s = *e->systems[0];
    EXPECT_NEAR(s.lifetime, 0.7583333f, 1e-6f);
    EXPECT_NEAR(s.lifetimeRange, 1.4833333f, 1e-6f);
    // Scales are stored in units of 1/1024, so 0.5 is 512 and 2 is 2048, while twist has 512 units
    // to one, so -1 is -512.
    EXPECT_EQ(s.scaleX, 512);
    EXPECT_EQ(s.scaleY, 2048);
    EXPECT_EQ(s.twist, -512);
    EXPECT_EQ(s.color, 0xFF804020u);
    // A negative start time is raised to 0 and does not fail the effect.
    EXPECT_EQ(s.startTime, 0.0f);
    EXPECT_EQ(s.moveType, uint32_t(kFullInherit));
}

TEST_F(ReaderTest, InitialParticles) {
    ParticleEffect* e = Parse(
        "effect { system s { lifetime 2 color 0x80FFFFFF particles 2 { 0.5 (1 2 3) (0 1 0) 1 (4 5 6) (1 0 0) } } }");
    ASSERT_NE(e, nullptr);
    const auto& p = e->systems[0]->initialParticles;
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].age, 16384);
    EXPECT_EQ(p[1].age, 32768);
    EXPECT_EQ(p[0].position, Vec3(1, 2, 3));
    EXPECT_EQ(p[1].velocity, Vec3(1, 0, 0));
    EXPECT_EQ(p[0].ageRate, 32768.0f);
    EXPECT_EQ(p[0].color, 0x80FFFFFFu);

    // Two particles are announced and one is given, so the reader meets the closing brace where
    // the second should start and refuses the whole effect.
    EXPECT_EQ(Parse("effect { system s { particles 2 { 0 (0 0 0) (0 0 0) } } }"), nullptr);
    EXPECT_TRUE(m_log.Contains("Expected '}' - number or some properties of particles can be incompatible"));
    EXPECT_EQ(Parse("effect { system s { particles 5000 { } } }"), nullptr);
    EXPECT_EQ(Parse("effect { system s { particles -1 { } } }"), nullptr);
}

// Each text must give null, which means that one bad part discards the whole effect. A case with
// an empty message checks only the null.
TEST_F(ReaderTest, FailuresAndTheirMessages) {
    struct Case {
        std::string text;
        std::string message;
    };
    // An unknown visualizer logs two errors, so the blobs text appears twice, once for each
    // message. 256 frames is a power of 2 and is refused all the same, so that rule is not the
    // only limit on num_frames.
    const Case cases[] = {
        {"effekt { }", "Expect 'effect'"},
        {"effect ( }", "Expect '{'"},
        {"effect { " + Repeat("system s%d { } ", 21) + "}", "Too many systems in effect test"},
        {"effect { " + Repeat("omni_emitter e%d { } ", 21) + "}", "Too many emitters in effect test"},
        {"effect { omni_emitter e { } binders { e nowhere } }", "Can't find particle system 'nowhere' for binding"},
        {"effect { system s { } binders { ghost s } }", "Can't find emitter/attractor 'ghost' for binding"},
        {"effect { system s { type blobs { } } }", "Unsupported particle system visualizer 'blobs'"},
        {"effect { system s { type blobs { } } }", "Unknown particle system type 'blobs'"},
        {"effect { system s { type anim_sprites { num_frames 6 } } }", "Number of frames should be power of 2"},
        {"effect { system s { type sprites { glow 1 } } }", "Unknown/bad token or material parameter 'glow'"},
        {"effect { cycle_time 0 }", "cycle_time must be above 0"},
        {"effect { cycle_time }", ""},
        {"effect { system s { lifetime } }", ""},
        {"effect { omni_emitter e { rate } }", ""},
        {"effect { system s { type anim_sprites { num_frames 256 } } }", ""},
        {"effect { system s { type streaks { tail_size } } }", ""},
    };
    for (const Case& c : cases) {
        // The log is emptied before each case; otherwise a message left by an earlier text could
        // satisfy a later one.
        m_log.Clear();
        EXPECT_EQ(Parse(c.text), nullptr) << c.text;
        if (!c.message.empty()) EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, c.message)) << c.text;
    }
}

// A name may have at most 63 characters: 64 fail and 63 load.
TEST_F(ReaderTest, LongNamesAreRefusedInUtf8) {
    const std::string name(64, 'n');
    EXPECT_EQ(Parse("effect { }", name.c_str()), nullptr);
    // The expected message is Cyrillic text in UTF-8, so this source has to be saved in UTF-8 for
    // the bytes to match.
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Слишком длинное имя эффекта '" + name + "'"));
    EXPECT_NE(Parse("effect { }", std::string(63, 'n').c_str()), nullptr);
}

// Only the unknown word itself is skipped and reading goes on with the next one, so the system
// after "sparkle" and the lifetime after "glitter" still take effect.
TEST_F(ReaderTest, UnknownKeysAreLoggedAndSkipped) {
    ParticleEffect* e = Parse("effect { sparkle system s { glitter lifetime 3 } }");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->systems[0]->lifetime, 3.0f);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Unknown token 'sparkle' in particle effect 'test'"));
    // The message about the system carries the effect's name 'test', not the system's own name s.
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Unknown token 'glitter' in particle system 'test'"));
}

// The line breaks inside binders matter: on_creation is optional, and the end of the line is what
// separates a missing word from the start of the next binder.
TEST_F(ReaderTest, BindersTakeAnOptionalWordOnTheirLine) {
    // The two systems give lifetime and lifetime_rrange in opposite orders, and both must load.
    // Their ranges differ, 0.5 and 0.25, so that the last check can tell which system the emitter
    // took its range from.
    ParticleEffect* e = Parse(
        "effect {\n system a { lifetime_rrange 0.5 lifetime 1 }\n system b { lifetime 1 lifetime_rrange 0.25 }\n"
        " omni_emitter e { rate 1 }\n direct_emitter d { }\n binders {\n  e a on_creation\n  d b\n  e b\n }\n}");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->systems[0]->emitter, e->emitters[0]);
    EXPECT_EQ(e->systems[1]->emitter, e->emitters[0]);  // the later binder replaces d
    // An emitter bound to two systems keeps the range of the last.
    EXPECT_EQ(e->emitters[0]->lifetimeRange, 0.25f);
}

// A segment length of 0 fails the trails but not the system. The reader still gets past the trails
// block, as the lifetime written after it is read.
TEST_F(ReaderTest, TrailsThatFailAreDroppedAlone) {
    ParticleEffect* e = Parse("effect { system s { trails { segment_length 0 } lifetime 2 } }");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->systems[0]->trails, nullptr);
    EXPECT_EQ(e->systems[0]->lifetime, 2.0f);
    e = Parse("effect { system s { trails { segment_length 0.5 move_type full_inherit } } }");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->systems[0]->trails, nullptr);
    EXPECT_EQ(e->systems[0]->trails->segmentLength, 0.5f);
    EXPECT_EQ(e->systems[0]->trails->moveType, 0u);
}

// Animations are stored as intervals, one fewer than the keys: 3 rate keys give 2 and 2 transform
// keys give 1. The first number of speed_rate_factor is kept as its inverse, 10 becoming 0.1, and
// the second as it stands.
TEST_F(ReaderTest, EmitterKeysAndAnimationLimits) {
    ParticleEffect* e = Parse(
        "effect { direct_emitter d { position (1 2 3) rate 5 velocity 2 velocity_rrange 1 min_dist 1 max_dist 2 "
        "direction (1 0 0) spread 0.5 spatial_type global speed_rate_factor 10 3 "
        "rate_animation 3 { 0 10 0 } trans_animation 2 { (0 0 0) (0 0 0 1) (1 1 1) (0 0 0 1) } } }");
    ASSERT_NE(e, nullptr);
    // The cast is valid because the text declares this emitter as a direct_emitter; the emitter
    // list holds base pointers.
    auto* d = static_cast<DirectEmitter*>(e->emitters[0]);
    EXPECT_EQ(d->position, Vec3(1, 2, 3));
    EXPECT_EQ(d->direction, Vec3(1, 0, 0));
    EXPECT_FALSE(d->local);
    EXPECT_EQ(d->rateIntervals, 2);
    EXPECT_EQ(d->keyIntervals, 1);
    EXPECT_FLOAT_EQ(d->invMaxSpeed, 0.1f);
    EXPECT_EQ(d->rateFactorAtMaxSpeed, 3.0f);

    struct Case {
        const char* text;
        bool loads;
        uint16_t rateIntervals;
    };
    // Rate animations are lenient about the number of keys: a single key or too few keys load with
    // no intervals, and a surplus key is ignored, so 2 announced and 3 given make 1 interval. A
    // transform animation with a missing key or half a key fails the effect instead. A negative
    // count is refused.
    const Case cases[] = {
        {"effect { omni_emitter e { rate_animation 1 { 7 } } }", true, 0},
        {"effect { omni_emitter e { rate_animation 3 { 1 2 } } }", true, 0},
        {"effect { omni_emitter e { rate_animation 2 { 1 2 3 } } }", true, 1},
        {"effect { omni_emitter e { rate_animation 1023 { } } }", false, 0},
        {"effect { omni_emitter e { rate_animation -1 { } } }", false, 0},
        {"effect { omni_emitter e { trans_animation 341 { } } }", false, 0},
        {"effect { direct_emitter e { trans_animation 147 { } } }", false, 0},
        {"effect { omni_emitter e { trans_animation 2 { (0 0 0) (0 0 0 1) } } }", false, 0},
        {"effect { omni_emitter e { trans_animation 1 { (0 0 0) } } }", false, 0},
    };
    for (const Case& c : cases) {
        ParticleEffect* x = Parse(c.text);
        EXPECT_EQ(x != nullptr, c.loads) << c.text;
        // The interval count is compared only where the effect was meant to load and did, since x
        // is null otherwise.
        if (x && c.loads) EXPECT_EQ(x->emitters[0]->rateIntervals, c.rateIntervals) << c.text;
    }
    // The log is not cleared between these cases, so the message may come from whichever of them
    // logged it.
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Too many keys in rate animations"));
}

// The order of the names is the numeric order of VisualizerKind. Inserting or moving an enumerator
// breaks this match and has to be done in both places.
TEST_F(ReaderTest, VisualizerKindsAndFrames) {
    const char* names[] = {"sprites",
                           "streaks",
                           "sprites_rotation",
                           "sprites_sizable",
                           "sprites_rotation_sizable",
                           "models",
                           "anim_sprites",
                           "anim_sprites_rotation",
                           "anim_sprites_sizable",
                           "anim_sprites_rotation_sizable",
                           "sprites_vel_rotated",
                           "anim_sprites_vel_rotated"};
    for (int i = 0; i < 12; ++i) {
        VisualizerKind kind;
        ASSERT_TRUE(FindVisualizerKind(names[i], kind)) << names[i];
        EXPECT_EQ(int(kind), i);
    }
    ParticleEffect* e = Parse("effect { system s { type anim_sprites { num_frames 4 } } }");
    ASSERT_NE(e, nullptr);
    // Four frames need two bits, and the mask 0xC000 is the top two of a 16-bit value. A mask of
    // leading bits can only tell apart a power of 2 of frames.
    EXPECT_EQ(e->systems[0]->visualizer->FrameCount(), 4);
    EXPECT_EQ(e->systems[0]->visualizer->FrameMask(), 0xC000);
    // models outside full_inherit keep each particle's rotation at emission.
    e = Parse("effect { system s { type models { } } system t { move_type full_inherit type models { } } }");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->systems[0]->visualizer->UsesParticleOrientation());
    EXPECT_FALSE(e->systems[1]->visualizer->UsesParticleOrientation());
}

// A model that cannot be set up is logged as an error, yet the effect itself still loads.
TEST_F(ReaderTest, ModelsWithoutTheModelManagerLogTheModel) {
    ASSERT_NE(Parse("effect { system s { type models { model_name missing } } }"), nullptr);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Can't initialize ParticleVisModels 'test' with model 'missing'"));
}

}  // namespace
}  // namespace vk2::rend::test
