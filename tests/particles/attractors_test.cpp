// Attractors: the factory's names, the forces, the value sources, the
// attribute and triple kinds, and how the effect reader takes them.
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <typeindex>

#include "attractor_names.h"
#include "particles/attractor.h"
#include "particles/attractors/value_sources.h"
#include "particles_fixture.h"

namespace vk2::rend::test {
namespace {

// Builds single attractors from text, runs them over a small particle array and compares the
// changed fields with numbers worked out by hand. Read creates the kind by name and parses its
// block, then Apply runs it on the leading particles of m_ps. The random seed is set to 1 before
// each test, because some expectations are exact draws. Particles keep their state between Apply
// calls, so a test that reuses one resets it first. The later tests parse whole effects through
// the ParticlesTest fixture instead, to check binding, limits and load failures.
class AttractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartParticleServices();
        plat::SeedRandom(1);
    }
    // The attractor of a kind with its block read; null when the kind is
    // unknown. ok: what Parse answered.
    std::unique_ptr<Attractor> Read(const char* kind, const std::string& block, bool* ok = nullptr) {
        // An unknown kind returns before ok is written, so the caller's value stays as it was.
        std::unique_ptr<Attractor> a(CreateAttractor(kind));
        if (!a) return nullptr;
        Lexan lexer;
        EXPECT_TRUE(lexer.OpenMemory(uint32_t(block.size()), "fx", block.c_str(), kLexanPathMode));
        const bool r = a->Parse(lexer);
        lexer.Close();
        if (ok) *ok = r;
        // The attractor is handed back even when Parse failed, which lets a test apply a half-read
        // one.
        return a;
    }
    // Applies to the first n particles of m_ps.
    void Apply(Attractor& a, uint8_t n, const Matrix44& m = Matrix44{}, float dt = 0.1f, uint16_t time = 0,
               float k = 1.0f) {
        // The entry and the range both use n, so the particles touched are 0 to n - 1; n must not
        // exceed kBlockParticles.
        ParticleBlockEntry e{n, m_ps};
        a.Apply(e, m, 0, n, dt, time, k);
    }
    Particle m_ps[kBlockParticles] = {};
    LogCapture m_log;
};

void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// A quarter turn about y plus a translation, so that a mix-up of local and world axes shows in the
// result.
Matrix44 TurnedY(const Vec3& at) {
    Matrix44 m;
    m.SetRotationY(1.5707963f);
    m.SetTranslation(at);
    return m;
}

// ---- Factory ----

TEST_F(AttractorTest, FactoryKnowsEveryNameAndNothingElse) {
    // Names served by the same class collapse into one entry here, so the size counts distinct
    // classes, not names.
    std::set<std::type_index> kinds;
    for (const char* name : kAttractorNames) {
        std::unique_ptr<Attractor> a(CreateAttractor(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(IsAttractorKind(name)) << name;
        kinds.insert(typeid(*a));
    }
    // The scale_ names are the scaleX_ kinds; two position names are the
    // all-time kinds.
    size_t aliases = 0;
    for (const char* name : kAttractorNames) aliases += std::string(name).rfind("scale_", 0) == 0;
    EXPECT_EQ(kinds.size(), std::size(kAttractorNames) - aliases - 2);

    // Lookup is by the exact whole name: a capital letter, a trailing space or the empty string is
    // enough to miss.
    for (const char* name : {"opacity_value", "propPP_table1d_propPP", "velocity_value_add_value_add_value_add_global",
                             "Gravity", "gravity ", "", "scale_value_mult", "position_value", "color_ramp_add"}) {
        std::unique_ptr<Attractor> a(CreateAttractor(name));
        EXPECT_EQ(a, nullptr) << name;
        EXPECT_FALSE(IsAttractorKind(name)) << name;
    }
}

TEST_F(AttractorTest, ScaleIsScaleX) {
    for (const char* n : kAttractorNames) {
        const std::string name(n);
        if (name.rfind("scale_", 0) != 0) continue;
        std::unique_ptr<Attractor> a(CreateAttractor(name.c_str()));
        // substr(6) drops "scale_", so scale_value is compared with scaleX_value.
        std::unique_ptr<Attractor> x(CreateAttractor(("scaleX_" + name.substr(6)).c_str()));
        ASSERT_NE(x, nullptr) << name;
        EXPECT_EQ(std::type_index(typeid(*a)), std::type_index(typeid(*x))) << name;
    }
    auto a = Read("scale_value", "{ value 1.5 }");
    // A marker value: it must survive, which shows that the plain scale name leaves the y axis
    // alone. The x scale is stored in 1024ths, so 1.5 becomes 1536.
    m_ps[0].scaleY = 777;
    Apply(*a, 1);
    EXPECT_EQ(m_ps[0].scaleX, 1536);
    EXPECT_EQ(m_ps[0].scaleY, 777);
}

// Time 32768 is half of the 16-bit range, so the table 0 to 10 gives 5. The ages 0 and 49152 would
// give 0 and 7.5 if the lifetime were sampled; 5 on all axes of both particles shows that the time
// is used instead.
TEST_F(AttractorTest, TimeLifetimeLifetimeSamplesTimeThrice) {
    const std::string table = "{ num_points 2 { 0 10 } }";
    const std::string block = "{ x " + table + " y " + table + " z " + table + " }";
    std::unique_ptr<Attractor> p(CreateAttractor("position_table1d_time_table1d_lifetime_table1d_lifetime"));
    std::unique_ptr<Attractor> all(CreateAttractor("position_table1d_time_table1d_time_table1d_time"));
    EXPECT_EQ(std::type_index(typeid(*p)), std::type_index(typeid(*all)));
    for (const char* kind : {"velocity_table1d_time_table1d_lifetime_table1d_lifetime",
                             "position_table1d_time_add_table1d_lifetime_add_table1d_lifetime_add"}) {
        auto a = Read(kind, block);
        m_ps[0] = {};
        m_ps[0].age = 0;
        m_ps[1] = {};
        m_ps[1].age = 49152;
        Apply(*a, 2, Matrix44{}, 0.1f, 32768);
        for (int i = 0; i < 2; ++i) {
            const Vec3 v = std::string(kind)[0] == 'v' ? m_ps[i].velocity : m_ps[i].position;
            ExpectVec(v, {5, 5, 5});
        }
    }
}

// ---- Forces ----

TEST_F(AttractorTest, Gravity) {
    // The velocity gains direction * force * dt: 9.8 * 0.1 = 0.98 downwards.
    auto g = Read("gravity", "{ direction (0 -1 0) force 9.8 }");
    Apply(*g, 1);
    ExpectVec(m_ps[0].velocity, {0, -0.98f, 0});

    m_ps[0] = {};
    Matrix44 m;
    // With no direction given, the local pull runs against row 1 of the matrix. That row is set to
    // -x here, so the particle gains speed along +x.
    m.SetRow(1, {-1, 0, 0}, 0);
    auto local = Read("gravity", "{ spatial_type local force 9.8 }");
    Apply(*local, 1, m);
    ExpectVec(m_ps[0].velocity, {0.98f, 0, 0});

    m_ps[0] = {};
    // A direction without a force gives no push, so the force counts as 0 until it is read.
    auto only = Read("gravity", "{ direction (1 2 3) }");
    Apply(*only, 1);
    ExpectVec(m_ps[0].velocity, {0, 0, 0});
}

// The first push is the offset 2 times force 2 times dt 0.1, or 0.4. The second particle sits
// exactly at max_distance and gets nothing, so the limit itself is outside the reach.
TEST_F(AttractorTest, RadialPushesInsideItsReach) {
    auto r = Read("radial", "{ force 2 max_distance 3 }");
    m_ps[0].position = {2, 0, 0};
    m_ps[1].position = {0, 3, 0};
    Apply(*r, 2);
    ExpectVec(m_ps[0].velocity, {2 * 2 * 0.1f, 0, 0});
    ExpectVec(m_ps[1].velocity, {0, 0, 0});
}

TEST_F(AttractorTest, VortexForceIsScaled) {
    // A written force of 4.5 and an empty block must give the same push: a speed gain of 0.1 in a
    // step of 0.1, which is an effective force of 1 at distance 1.
    for (const char* block : {"{ force 4.5 }", "{ }"}) {
        auto v = Read("vortex", block);
        m_ps[0] = {};
        m_ps[0].position = {1, 0, 0};
        Apply(*v, 1);
        ExpectVec(m_ps[0].velocity, {0, 0, 0.1f}, 1e-6f);
    }
}

TEST_F(AttractorTest, PlaneBounces) {
    struct Case {
        const char* block;
        Vec3 position, velocity, want;
    };
    // On a bounce the speed along the normal is reversed and multiplied by resilience, and the
    // speed along the plane is multiplied by 1 - friction: (1, -2) with 0.5 and 0.5 becomes (0.5,
    // 1). A particle exactly on the plane with no normal speed still feels friction, so 2 becomes
    // 1.5. A zero normal behaves like the upward default.
    const Case cases[] = {
        {"{ resilience 1 friction 0 }", {0, -0.1f, 0}, {1, -2, 0}, {1, 2, 0}},
        {"{ resilience 0.5 friction 0.5 }", {0, -0.1f, 0}, {1, -2, 0}, {0.5f, 1, 0}},
        {"{ resilience 0.5 friction 0.5 }", {0, -0.1f, 0}, {0, 0, 0}, {0, 0, 0}},
        {"{ resilience 1 friction 0.25 }", {0, 0, 0}, {2, 0, 0}, {1.5f, 0, 0}},
        {"{ }", {0, 1, 0}, {0, -2, 0}, {0, -2, 0}},            // in front: untouched
        {"{ }", {0, -1, 0}, {0, 2, 0}, {0, 2, 0}},             // moving away: untouched
        // The normal is taken at unit length: no speed is gained.
        {"{ normal (0 5 0) point (0 1 0) }", {0, 0.5f, 0}, {1, -2, 0}, {1, 2, 0}},
        {"{ normal (0 0 0) }", {0, -0.1f, 0}, {1, -2, 0}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        auto p = Read("plane", c.block);
        m_ps[0] = {};
        m_ps[0].position = c.position;
        m_ps[0].velocity = c.velocity;
        Apply(*p, 1);
        ExpectVec(m_ps[0].velocity, c.want);
        // The plane only changes the velocity; a particle behind it is not moved back to the
        // surface.
        EXPECT_EQ(m_ps[0].position, c.position) << c.block;
    }
}

TEST_F(AttractorTest, UnitCubeWrapsInWorldAxes) {
    auto u = Read("unit_cube", "{ size_xz 10 size_y 4 }");
    // The box is 10 wide, from -5 to 5. 5.5 comes back by one width and 27 by three in a single
    // pass, but -16 moves one width at a time: it is at -6 after the first Apply and at 4 after
    // the second.
    const float xs[] = {5.5f, 27, -16};
    const float want[] = {-4.5f, -3, -6};
    for (int i = 0; i < 3; ++i) m_ps[i].position = {xs[i], 0, 5};
    Apply(*u, 3);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m_ps[i].position.x, want[i]);
    Apply(*u, 3);
    EXPECT_FLOAT_EQ(m_ps[2].position.x, 4);

    // Turned about y at the origin: the box centre moves to (0, 0, 5)R, its
    // axes stay the world's.
    const Matrix44 m = TurnedY({0, 0, 0});
    const Vec3 c = m.TransformPoint({0, 0, 5});
    m_ps[0].position = c + Vec3{5.5f, 0, 0};
    Apply(*u, 1, m);
    EXPECT_NEAR(m_ps[0].position.x, c.x - 4.5f, 1e-4f);

    // An axis whose size is not given does not wrap: x and z stay at 100, while y goes from 3 to 3
    // - 4 = -1.
    auto half = Read("unit_cube", "{ size_y 4 }");
    m_ps[0].position = {100, 3, 100};
    Apply(*half, 1);
    ExpectVec(m_ps[0].position, {100, -1, 100});
}

TEST_F(AttractorTest, ForceReaderMessages) {
    bool ok = false;
    // Force kinds log an unknown key and read on, so Parse still succeeds. The reader cannot know
    // that 3 belonged to bogus and reports it as a second unknown token, then takes direction as
    // usual.
    auto g = Read("gravity", "{ force 2 bogus 3 direction (1 0 0) }", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Unknown token 'bogus' in particle system attractor 'fx'"));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Unknown token '3' in particle system attractor 'fx'"));
    Apply(*g, 1);
    ExpectVec(m_ps[0].velocity, {0.2f, 0, 0});

    auto v = Read("vortex", "{ spin 1 }", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Unknown token 'spin'"));

    // A missing opening brace is a failure even for the lenient force reader.
    Read("radial", "force 2 }", &ok);
    EXPECT_FALSE(ok);

    // An unknown key with a block: the block is skipped whole, the keys
    // after it still read.
    auto r = Read("gravity", "{ extra { force 100 } force 1 direction (0 0 1) }", &ok);
    EXPECT_TRUE(ok);
    m_ps[0] = {};
    Apply(*r, 1);
    // Had the inner force 100 been taken, the speed would not be 1 * 0.1.
    ExpectVec(m_ps[0].velocity, {0, 0, 0.1f});
}

// ---- Value sources ----

TEST_F(AttractorTest, Table1DSampling) {
    Table1D t;
    Lexan lexer;
    // Four blocks in one text: each Read consumes one and replaces the points of the block before.
    const std::string text = "{ num_points 2 { 0 10 } } { num_points 3 { 0 10 20 } } { num_points 1 { 7 } } { }";
    ASSERT_TRUE(lexer.OpenMemory(uint32_t(text.size()), "fx", text.c_str(), kLexanPathMode));
    ASSERT_TRUE(t.Read(lexer));
    EXPECT_EQ(t.Sample(0), 0.0f);
    EXPECT_EQ(t.Sample(32768), 5.0f);
    // Samples divide by 65536, so the largest input stops just short of the last point: 10 * 65535
    // / 65536.
    EXPECT_FLOAT_EQ(t.Sample(65535), 9.9998474f);
    ASSERT_TRUE(t.Read(lexer));
    EXPECT_EQ(t.Sample(32768), 10.0f);
    ASSERT_TRUE(t.Read(lexer));
    EXPECT_EQ(t.Sample(0), 7.0f);
    EXPECT_EQ(t.Sample(65535), 7.0f);
    // The empty block must clear the 7 left by the previous read, and sampling it answers 0.
    ASSERT_TRUE(t.Read(lexer));
    EXPECT_EQ(t.last, 0);
    EXPECT_EQ(t.Sample(40000), 0.0f);
}

TEST_F(AttractorTest, Table2DSampling) {
    Table2D t;
    Lexan lexer;
    // Values are stored row by row: {0 1}, {2 3}, {4 5}. The first argument of Sample runs down
    // the rows and the second across the columns.
    const std::string text = "{ num_columns 2 num_rows 3 { 0 1 2 3 4 5 } } { num_columns 1 num_rows 2 { 3 5 } }";
    ASSERT_TRUE(lexer.OpenMemory(uint32_t(text.size()), "fx", text.c_str(), kLexanPathMode));
    ASSERT_TRUE(t.Read(lexer));
    EXPECT_EQ(t.Sample(0, 0), 0.0f);
    // Halfway down three rows is exactly the second row, hence 2; halfway across the first row is
    // 0.5.
    EXPECT_EQ(t.Sample(32768, 0), 2.0f);
    EXPECT_EQ(t.Sample(0, 32768), 0.5f);
    ASSERT_TRUE(t.Read(lexer));  // one column: never past a row
    // Halfway between the rows 3 and 5 is 4, whatever the column input is.
    EXPECT_EQ(t.Sample(32768, 65535), 4.0f);
}

TEST_F(AttractorTest, RampEvaluation) {
    Ramp r;
    Lexan lexer;
    const std::string text =
        "{ min_value 2 max_value 4 num_points 2 { 0 0 1 1 } } { num_points 2 { 0 0 1 1 } min_value 5 }";
    ASSERT_TRUE(lexer.OpenMemory(uint32_t(text.size()), "fx", text.c_str(), kLexanPathMode));
    ASSERT_TRUE(r.Read(lexer));
    EXPECT_EQ(r.times[1], 65535);
    EXPECT_EQ(r.Evaluate(0), 2.0f);
    // Ramp times are stored with 1 as 65535, so 32768 lies slightly past the middle: 2 + 2 * 32768
    // / 65535. This differs from the tables, which divide by 65536.
    EXPECT_FLOAT_EQ(r.Evaluate(32768), 3.0000153f);
    EXPECT_EQ(r.Evaluate(65535), 4.0f);
    ASSERT_TRUE(r.Read(lexer));
    // The second block has no max_value, and the top comes out as 1, not as the 4 of the block
    // read before.
    EXPECT_EQ(r.Evaluate(65535), 1.0f);
}

// One draw is taken per particle, in array order. The table 0 to 1 and the 16-bit field cancel
// out, so propPP shows the raw draw. An extra or reordered draw would change these numbers.
TEST_F(AttractorTest, RandomTableDrawsInOrder) {
    auto a = Read("propPP_table1d_rand", "{ num_points 2 { 0 1 } }");
    Apply(*a, 3);
    EXPECT_EQ(m_ps[0].propPP, 82);
    EXPECT_EQ(m_ps[1].propPP, 36934);
    EXPECT_EQ(m_ps[2].propPP, 12668);

    // The three draws above moved the generator on; seeding again lets the position take the same
    // draws as its x, y and z, in that order.
    plat::SeedRandom(1);
    auto p = Read("position_table1d_rand_table1d_rand_table1d_rand_global",
                  "{ x { num_points 2 { 0 1 } } y { num_points 2 { 0 1 } } z { num_points 2 { 0 1 } } }");
    m_ps[0] = {};
    Apply(*p, 1);
    ExpectVec(m_ps[0].position, {82 / 65536.0f, 36934 / 65536.0f, 12668 / 65536.0f}, 1e-7f);
}

TEST_F(AttractorTest, SourceReaderFailures) {
    struct Case {
        const char* kind;
        const char* block;
        bool ok;
        const char* message;  // "" for none
    };
    // Source readers are stricter than force readers: an unknown key fails the block. Tables
    // forgive missing points, so "num_points 2" without a list passes, while a ramp in the same
    // state fails. Counts that are negative or too large are refused, and for a 2D table the
    // product counts (32 * 32). The repeated table block checks two messages logged by one
    // failure.
    const Case cases[] = {
        {"scaleX_value", "value 1 }", false, "Expected '{'"},
        {"scaleX_value", "{ valeu 1 }", false, "Unknown token 'valeu'"},
        {"scaleX_value", "{ value x }", false, ""},
        {"scaleX_table1d_time", "{ num_points 2 { 1 2 3 } }", false, "Too many points in Table"},
        {"scaleX_table1d_time", "{ num_points 2 { 1 2 3 } }", false, "Unknown token '3'"},
        {"scaleX_table2d_time_rand", "{ num_columns 1 num_rows 1 { 1 2 } }", false, "Unknown token '2'"},
        {"scaleX_ramp", "{ num_points 1 { 0 1 1 1 } }", false, "Unknown token '1'"},
        {"scaleX_table1d_time", "{ num_points 2 { 1 x } }", true, "Can't read point in Table"},
        {"scaleX_ramp", "{ num_points 2 }", false, ""},
        {"scaleX_ramp", "{ num_points 2 { } }", false, ""},
        {"scaleX_table1d_time", "{ num_points 2 }", true, ""},
        {"scaleX_table1d_time", "{ num_points 0 { } }", true, ""},
        {"scaleX_table1d_time", "{ num_points 1023 { 1 } }", false, "Too many points in Table"},
        {"scaleX_table1d_time", "{ num_points -1 { 1 } }", false, "Too many points in Table"},
        {"scaleX_table2d_time_rand", "{ num_columns 32 num_rows 32 { 1 } }", false, "Too many points in Table"},
        {"scaleX_ramp", "{ num_points 2000 { 0 1 } }", false, "Too many points in Table"},
        {"scaleX_table1d_time", "{ num_points 2 { 1 2 ", true, ""},
        {"color_ramp", "{ x { num_points 1 { 0 1 } } w { } }", false, "Unknown token 'w'"},
        {"color_ramp", "{ x { num_points 1 } }", false, ""},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so a message from an earlier row cannot satisfy a later
        // one.
        LogCapture log;
        // Starts as the opposite of the expected answer, so the check cannot pass unless Read
        // wrote it.
        bool ok = !c.ok;
        auto a = Read(c.kind, c.block, &ok);
        ASSERT_NE(a, nullptr) << c.kind;
        EXPECT_EQ(ok, c.ok) << c.kind << " " << c.block;
        if (*c.message) EXPECT_TRUE(log.Contains(LogLevel::ERROR, c.message)) << c.block;
        else EXPECT_TRUE(log.Errors().empty()) << c.block;
    }
}

// ---- Attributes ----

TEST_F(AttractorTest, SixteenBitAttributes) {
    struct Case {
        const char* kind;
        const char* block;
        float k;
        uint16_t before;
        uint16_t Particle::*field;
        uint16_t want;
    };
    // Scales count 1024 to the unit and fractions are cut: 1000 + 0.3 * 1024 = 1307.2 gives 1307,
    // and with k 0.5 it is 1153. Frame indices count 65536 to the unit, so 1.0 wraps to 0; a scale
    // of 100 wraps in the same way, as 102400 exceeds 16 bits. A negative factor has no real power
    // for k 0.5, and the particle keeps its 1000. A table without points writes 0 over the old
    // value.
    const Case cases[] = {
        {"scaleX_value", "{ value 1.5 }", 1, 0, &Particle::scaleX, 1536},
        {"scaleX_value_add", "{ value 0.3 }", 1, 1000, &Particle::scaleX, 1307},
        {"scaleX_value_add", "{ value 0.3 }", 0.5f, 1000, &Particle::scaleX, 1153},
        {"scaleY_value_mult", "{ value 0.5 }", 1, 1000, &Particle::scaleY, 500},
        {"scaleY_value_mult", "{ value 0.5 }", 1, 0, &Particle::scaleY, 0},
        {"scaleY_value_mult", "{ value -0.5 }", 0.5f, 1000, &Particle::scaleY, 1000},
        {"frameIdx_value", "{ value 1.0 }", 1, 5, &Particle::frameIdx, 0},
        {"frameIdx_value", "{ value 0.999 }", 1, 5, &Particle::frameIdx, 65470},
        {"scaleX_value", "{ value 100 }", 1, 0, &Particle::scaleX, uint16_t(102400)},
        {"scaleX_table1d_time", "{ num_points 2 }", 1, 9, &Particle::scaleX, 0},
    };
    for (const Case& c : cases) {
        auto a = Read(c.kind, c.block);
        m_ps[0] = {};
        m_ps[0].*c.field = c.before;
        Apply(*a, 1, Matrix44{}, 0.1f, 0, c.k);
        EXPECT_EQ(m_ps[0].*c.field, c.want) << c.kind << " " << c.block << " k " << c.k;
    }
    auto t = Read("twist_value", "{ value -0.5 }");
    Apply(*t, 1);
    // The twist is signed: -0.5 * 1024 = -512, which reads as 65536 - 512 = 65024 when taken as
    // unsigned.
    EXPECT_EQ(uint16_t(m_ps[0].twist), 65024);
}

TEST_F(AttractorTest, ColourAttributes) {
    auto o = Read("opacity_ramp", "{ num_points 2 { 0 1 1 0 } }");
    m_ps[0].color = 0x00123456;
    m_ps[1].color = 0x00123456;
    // Half of the life leaves an opacity just under 0.5, which ends up as 0x7F in the top byte;
    // the lower 24 bits must stay as they were.
    m_ps[1].age = 32768;
    Apply(*o, 2);
    EXPECT_EQ(m_ps[0].color, 0xFF123456u);
    EXPECT_EQ(m_ps[1].color, 0x7F123456u);

    auto c = Read("color_value_value_value", "{ x { value 1 } y { value 0.5 } z { value 0 } }");
    // The colour kinds must keep this alpha byte; x, y and z fill the following bytes from high to
    // low.
    m_ps[0].color = 0x80000000u | 0x123456;
    Apply(*c, 1);
    EXPECT_EQ(m_ps[0].color, 0x80FF8000u);

    // A negative component ends at 0 instead of wrapping, and the z that is not given also writes
    // 0.
    auto neg = Read("color_value_value_value", "{ x { value -1 } y { value 0.2 } }");
    Apply(*neg, 1);
    EXPECT_EQ(m_ps[0].color, 0x80003300u);
}

TEST_F(AttractorTest, VelocityAndPositionMult) {
    auto v = Read("velocity_value_mult", "{ value 0.9 }");
    m_ps[0].velocity = {1, -2, 4};
    // k comes to about 0.5, and the factor is raised to that power: 0.9 to the 0.5 is 0.9486833.
    // Two such half steps multiply to 0.9, so the damping depends on the elapsed time and not on
    // the step count.
    const float k = (1.0f / 60.0f) * 29.999998f;
    Apply(*v, 1, Matrix44{}, 1.0f / 60.0f, 0, k);
    ExpectVec(m_ps[0].velocity, Vec3{1, -2, 4} * 0.9486833f);

    auto p = Read("position_table1d_time_mult", "{ num_points 1 { 2 } }");
    const Matrix44 m = TurnedY({10, 0, 0});
    // Positions scale about the matrix origin, not the world's: the offset from (10, 0, 0) is (1,
    // 1, 2), which doubles to (2, 2, 4) and gives (12, 2, 4).
    m_ps[0].position = {11, 1, 2};
    Apply(*p, 1, m);
    ExpectVec(m_ps[0].position, {12, 2, 4}, 1e-4f);
}

TEST_F(AttractorTest, RotationOverwritesTwistAndFrame) {
    auto r = Read("rotation_value_value_value", "{ x { value 0.5 } y { value 1 } z { value -1 } }");
    m_ps[0].twist = 99;
    m_ps[0].frameIdx = 99;
    Apply(*r, 1);
    // The triple goes to twist, frameIdx and rotationZ, each at 1024 to the unit. The frame index
    // is thus scaled differently here than by frameIdx_value, which uses 65536.
    EXPECT_EQ(m_ps[0].twist, 512);
    EXPECT_EQ(m_ps[0].frameIdx, 1024);
    EXPECT_EQ(m_ps[0].rotationZ, -1024);
    auto add = Read("rotation_value_add_value_add_value_add", "{ x { value 0.5 } y { value 1 } z { value -1 } }");
    // Adding is weighted by k: 512 + 0.5 * 1024 * 0.5 = 768 for the twist.
    Apply(*add, 1, Matrix44{}, 0.1f, 0, 0.5f);
    EXPECT_EQ(m_ps[0].twist, 768);
    EXPECT_EQ(m_ps[0].frameIdx, 1536);
    EXPECT_EQ(m_ps[0].rotationZ, -1536);
}

// ---- Triples ----

TEST_F(AttractorTest, PositionAndVelocityTriples) {
    const Matrix44 m = TurnedY({10, 0, 0});
    const std::string one = "{ x { value 1 } y { value 0 } z { value 0 } }";
    auto p = Read("position_value_value_value", one);
    Apply(*p, 1, m);
    // A local position takes the rotation and the translation. The global one below takes the
    // translation only, giving 1 + 10 = 11.
    ExpectVec(m_ps[0].position, m.GetRow(0) + Vec3{10, 0, 0});
    auto g = Read("position_value_value_value_global", one);
    Apply(*g, 1, m);
    ExpectVec(m_ps[0].position, {11, 0, 0});
    auto vg = Read("velocity_value_value_value_global", one);
    Apply(*vg, 1, m);
    // A global velocity ignores the matrix entirely; the local one is rotated but never shifted by
    // the translation.
    ExpectVec(m_ps[0].velocity, {1, 0, 0});
    auto v = Read("velocity_value_value_value", one);
    Apply(*v, 1, m);
    ExpectVec(m_ps[0].velocity, m.GetRow(0));

    auto add = Read("position_value_add_value_add_value_add", one);
    m_ps[0].position = {0, 0, 0};
    Apply(*add, 1, m, 0.1f, 0, 1.0f);
    // An added position is an offset, so it is rotated but the translation is not added a second
    // time.
    ExpectVec(m_ps[0].position, m.GetRow(0));

    // first >= end changes nothing.
    m_ps[0].position = {3, 3, 3};
    ParticleBlockEntry e{1, m_ps};
    p->Apply(e, m, 1, 1, 0.1f, 0, 1.0f);
    p->Apply(e, m, 1, 0, 0.1f, 0, 1.0f);
    ExpectVec(m_ps[0].position, {3, 3, 3});

    // A repeated x: the later source.
    auto twice = Read("position_value_value_value_global", "{ x { value 1 } x { value 4 } }");
    Apply(*twice, 1, m);
    ExpectVec(m_ps[0].position, {14, 0, 0});

    bool ok = true;
    // Triples accept only x, y and z. The spatial_type key is for the force kinds; here the suffix
    // of the kind's name makes the choice.
    Read("position_value_value_value", "{ spatial_type global }", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Unknown token 'spatial_type'"));
    Read("position_value_value_value", "{ w { value 1 } }", &ok);
    EXPECT_FALSE(ok);
    Read("position_value_value_value", "x { value 1 } }", &ok);
    EXPECT_FALSE(ok);
}

TEST_F(AttractorTest, EveryKindReadsEveryCutOfItsBlock) {
    // A block of sources or force keys cut at many places: no crash, and
    // applying what was read stays in bounds.
    for (const char* name : kAttractorNames) {
        const std::string n(name);
        std::string block;
        if (n.find("table") != std::string::npos || n.find("ramp") != std::string::npos || n.find("value") != std::string::npos)
            block = "{ x { num_points 2 { 0 1 } } y { num_columns 2 num_rows 2 { 0 1 2 3 } } z { value 1 } }";
        else
            block = "{ spatial_type global force 2 direction (0 1 0) size_xz 4 size_y 4 normal (0 1 0) }";
        // The cuts advance by 7 characters, so they fall inside words and numbers as well as
        // between them.
        for (size_t cut = 1; cut <= block.size(); cut += 7) {
            // Seeding for each cut makes its random draws independent of the cuts before it.
            plat::SeedRandom(1);
            bool ok = false;
            // The answer is deliberately not checked: many cuts fail, and the half-read attractor
            // is applied all the same.
            auto a = Read(name, block.substr(0, cut), &ok);
            for (int i = 0; i < 4; ++i) {
                m_ps[i] = {};
                // The ages run from 0 to 60000 and propPP from 65535 down to 5535, so the lookups
                // meet both ends of the input range.
                m_ps[i].age = uint16_t(20000 * i);
                m_ps[i].propPP = uint16_t(65535 - 20000 * i);
            }
            Apply(*a, 4, TurnedY({1, 2, 3}), 0.1f, 65535, 0.5f);
        }
    }
}

// ---- The effect reader ----

using AttractorReaderTest = ParticlesTest;

// on_creation puts an attractor on the creation list, while the other word used here, later, leads
// to the update list. The lists hold the same pointers as the effect's own attractors, which stand
// in the order of the text.
TEST_F(AttractorReaderTest, BindersPutAttractorsOnTheirLists) {
    ParticleEffect* e = Parse(
        "effect {\n"
        " system s { lifetime 1 }\n"
        " scaleX_value grow { value 2 }\n"
        " gravity fall { force 1 }\n"
        " binders {\n"
        "  grow s on_creation\n"
        "  fall s later\n"
        " }\n"
        "}");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->attractors.size(), 2u);
    EXPECT_EQ(e->systems[0]->creationCount, 1u);
    EXPECT_EQ(e->systems[0]->creation[0], e->attractors[0]);
    EXPECT_EQ(e->systems[0]->updateCount, 1u);
    EXPECT_EQ(e->systems[0]->update[0], e->attractors[1]);
}

TEST_F(AttractorReaderTest, SixtyAttractorsAtMost) {
    std::string text = "effect {\n";
    // 61 is one over the limit, and that rejects the whole effect instead of dropping the extra
    // attractor.
    for (int i = 0; i < 61; ++i) text += "gravity g" + std::to_string(i) + " { force 1 }\n";
    EXPECT_EQ(Parse(text + "}"), nullptr);
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Too many attractors in effect test"));
}

TEST_F(AttractorReaderTest, MisspeltKindIsSkippedWithItsBlock) {
    ParticleEffect* e = Parse(
        "effect {\n"
        " gravty g { force 1 direction (0 1 0) }\n"
        " junk { }\n"
        " system s { lifetime 1 }\n"
        " gravity h { force 1 }\n"
        " binders { h s }\n"
        "}");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->systems.size(), 1u);
    EXPECT_EQ(e->systems[0]->updateCount, 1u);
    // Taken before the second Parse below, which would add its own errors to the log.
    const auto errors = m_log.Errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Unknown token 'gravty' in particle effect 'test'"), 1);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Unknown token 'junk' in particle effect 'test'"), 1);
    // Exactly two errors show that the skipped block was not read as keys: otherwise force,
    // direction and their values would be reported too.
    EXPECT_EQ(errors.size(), 2u);
    // A binder naming the misspelt one still fails.
    EXPECT_EQ(Parse("effect { gravty g { force 1 } system s { } binders { g s } }"), nullptr);
}

// Supplies one broken and one good effect file, which are already loaded into m_storage when the
// test body runs.
class AttractorStorageTest : public ParticlesTest {
protected:
    void WriteFiles() override {
        WriteFile("particles/broken.psys", "effect { scaleX_value a { valeu 1 } }");
        WriteFile("particles/fine.psys", "effect { scaleX_value a { value 1 } }");
    }
};

// A bad key inside a known source kind fails the whole effect, unlike an unknown kind, which is
// skipped. The failure stays with its own file: the other effect can still be found.
TEST_F(AttractorStorageTest, AFailingSourceFailsTheEffect) {
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Unknown token 'valeu'"));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Failed to load particle effect 'particles\\broken.psys'"));
    EXPECT_EQ(m_storage->FindEffect("particles\\broken"), nullptr);
    EXPECT_NE(m_storage->FindEffect("particles\\fine"), nullptr);
}

}  // namespace
}  // namespace vk2::rend::test
