// Running effects in the save image: the record's layout, loading back into
// a fresh storage and running on exactly as the original, and the damaged
// records that are refused.
#include <cmath>
#include <cstring>
#include <vector>

#include "entity/save_game.h"
#include "particles/trails.h"
#include "particles_fixture.h"

namespace vk2::rend::test {
namespace {

// Three particles at once, nothing emitted later.
const char* kSpark =
    "effect { system s { lifetime 10 move_type free particles 3 { 0 (0 0 0) (1 0 0) 0 (1 0 0) (0 1 0) "
    "0.5 (2 0 0) (0 0 1) } } }";
// The same three particles as in kSpark with trails added, and a file name of the same length, so
// any difference in size between the two images comes from the trails alone.
const char* kTrail =
    "effect { system s { lifetime 10 move_type free trails { } particles 3 { 0 (0 0 0) (1 0 0) 0 (1 0 0) (0 1 0) "
    "0.5 (2 0 0) (0 0 1) } } }";
// Emitting, with random directions, a force, a random table and trails.
const char* kFountain =
    "effect { cycle_time 2 system s { lifetime 1 lifetime_rrange 0.5 trails { } } "
    "omni_emitter e { rate 60 velocity 2 } gravity g { force 3 } "
    "scaleX_table1d_rand size { num_points 2 { 0.5 1 } } "
    "binders {\n e s\n g s\n size s on_creation\n } }";

// Offsets in a storage block of one "particles\spark" (15 characters) whose
// single block holds three particles.
constexpr size_t kNameLength = 15;
// The count of effects (4), a presence byte (1), the name's length (4) and its 15 characters put
// S, the number of systems, at offset 24.
constexpr size_t kSystems = 4 + 1 + 4 + kNameLength;  // S
// B, the number of particle blocks of the first system, follows at 28, and the particle count of
// its first block at 32.
constexpr size_t kBlocks = kSystems + 4;               // B
constexpr size_t kCount = kBlocks + 4;                 // c of block 0
// The particles of the block come right after its count, 3 * 48 bytes, so the total stands at 32 +
// 4 + 144 = 180.
constexpr size_t kTotal = kCount + 4 + 48 * 3;
// Apart from its particles, a system with one block and no trails takes 66 bytes, so the time of
// the effect is at 24 + 4 + 66 + 144 = 238. Other texts or names shift all of these offsets.
constexpr size_t kAfterSystem = kSystems + 4 + 66 + 48 * 3;  // time

// The image is taken by value, so the caller's copy stays intact and can be patched again for the
// next case. The four bytes at the offset have to lie inside the image, as nothing here checks it.
std::vector<uint8_t> Patch(std::vector<uint8_t> b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
}

class SaveTest : public ParticlesTest {
protected:
    // SetUp calls this before it starts the file server and creates the storage, so the effects
    // are on disk when the folder is read. They are later spawned with a backslash and without the
    // extension.
    void WriteFiles() override {
        WriteFile("particles/spark.psys", kSpark);
        WriteFile("particles/trail.psys", kTrail);
        WriteFile("particles/fountain.psys", kFountain);
    }
    std::vector<uint8_t> SaveStorage() {
        ai::SaveGame s;
        m_storage->SaveRuntime(s);
        return s.Bytes();
    }
    // Goes through a new SaveGame holding a copy of the bytes, with reading set to the start, and
    // returns the storage's own verdict.
    bool LoadStorage(const std::vector<uint8_t>& bytes) {
        ai::SaveGame s;
        s.Assign(bytes.data(), bytes.size());
        s.SetReadPos(0);
        return m_storage->LoadRuntime(s);
    }
    // A storage made afresh over the same folder.
    void FreshStorage() {
        // Every pointer taken from the old storage, such as an instance from FreeStandingAt, is
        // invalid after this; m_storage is set again for that reason.
        ParticlesStorage::Destroy();
        Scene::ResetItems();
        m_storage = ParticlesStorage::Create();
    }
    void Run(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) m_storage->Update(dt);
    }
    // The image holds this one effect only when no other free-standing effect is running, which is
    // what the fixed offsets above rely on.
    std::vector<uint8_t> Spark() {
        m_storage->SpawnEffect("particles\\spark", Matrix44::FromTranslation({1, 2, 3}), 100.0f);
        Run(1);
        return SaveStorage();
    }
};

TEST_F(SaveTest, RecordLayout) {
    // An empty storage saves just its count of effects, four zero bytes.
    EXPECT_EQ(SaveStorage(), std::vector<uint8_t>(4, 0));

    const std::vector<uint8_t> b = Spark();
    // 238 bytes up to the time and 63 for the rest of the instance.
    ASSERT_EQ(b.size(), 301u);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    EXPECT_EQ(u32(0), 1u);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(u32(5), kNameLength);
    EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 9 + kNameLength), "particles\\spark");
    EXPECT_EQ(u32(kSystems), 1u);
    EXPECT_EQ(u32(kBlocks), 1u);
    EXPECT_EQ(u32(kCount), 3u);
    EXPECT_EQ(u32(kTotal), 3u);
    EXPECT_EQ(b[kAfterSystem + 4], 1);  // playing
    EXPECT_EQ(b[kAfterSystem + 5], 1);  // kill after play
    float x;
    // The instance's matrix closes the record with its translation, so x of (1, 2, 3) is 12 bytes
    // before the end.
    std::memcpy(&x, b.data() + b.size() - 12, 4);
    EXPECT_EQ(x, 1.0f);  // the translation row

    // The spark has to go first, or the image would hold two effects and its size would say
    // nothing about the trails.
    m_storage->KillUnattachedEffects();
    m_storage->SpawnEffect("particles\\trail", Matrix44{}, 100.0f);
    Run(1);
    // Trails add a 4-byte count and 108 bytes for each of the three trail records, 629 bytes in
    // all.
    EXPECT_EQ(SaveStorage().size(), 301u + 4 + 108 * 3);
}

// An instance without an effect is saved as a single 0 byte. Loading that byte succeeds and leaves
// the fields alone, which the sceneItem set after the save shows.
TEST_F(SaveTest, EmptyAndDeadInstances) {
    ai::ParticleEffectInstance none;
    ai::SaveGame s;
    none.Save(s);
    EXPECT_EQ(s.Bytes(), std::vector<uint8_t>{0});
    s.SetReadPos(0);
    none.sceneItem = 9;
    EXPECT_TRUE(none.Load(s));
    EXPECT_EQ(none.effectSet, nullptr);
    EXPECT_EQ(none.sceneItem, 9);

    // The particles of a looping effect died: one empty block.
    ParticleEffect* e = Parse("effect { system s { lifetime 0.1 particles 1 { 0 (0 0 0) (0 0 0) } } }", "test");
    ai::ParticleEffectInstance r;
    r.Init(reinterpret_cast<const ai::EffectSet*>(e), 0, Matrix44{}, 1000.0f);
    // Ten steps of 0.05 s make 0.5 s, well past the lifetime of 0.1 s and still inside the default
    // cycle of 1 s.
    Step(r, 10, 0.05f);
    ASSERT_EQ(r.GetParticleCount(), 0u);
    ai::SaveGame d;
    r.Save(d);
    // The presence byte, the name's length, the 4 characters of "test", S, then 66 bytes for a
    // system without particles and 63 for the instance: 142 in all.
    EXPECT_EQ(d.Size(), 1u + 4 + 4 + 4 + 66 + 63);
    uint32_t v[3];
    // Offset 13 is just behind S: 1 + 4 + 4 + 4. With no particles in between, B, the block's
    // count and the total are adjacent.
    std::memcpy(v, d.Bytes().data() + 13, 12);
    EXPECT_EQ(v[0], 1u);  // B
    EXPECT_EQ(v[1], 0u);  // c
    EXPECT_EQ(v[2], 0u);  // total
    // This instance is a local that the storage does not list, so the test clears it itself while
    // the effect and the pools still exist.
    r.Clear();
}

// The image does not carry the state of the random generator, so both runs are seeded with 7 right
// before their ten frames. Seeding after the load also keeps anything the load might draw out of
// the comparison.
TEST_F(SaveTest, LoadsBackAndRunsOnAsTheOriginal) {
    m_storage->SpawnEffect("particles\\fountain", Matrix44::FromTranslation({0, 1, 0}), 100.0f);
    m_storage->SpawnEffect("particles\\spark", Matrix44{}, 100.0f);
    Run(25);
    const std::vector<uint8_t> saved = SaveStorage();
    plat::SeedRandom(7);
    Run(10);
    const std::vector<uint8_t> later = SaveStorage();
    // Makes sure that the fountain is really emitting, as comparing two nearly empty images would
    // prove little.
    ASSERT_GT(m_storage->FreeStandingAt(0)->GetParticleCount(), 10u);

    FreshStorage();
    ASSERT_TRUE(LoadStorage(saved));
    ASSERT_EQ(m_storage->FreeStandingCount(), 2u);
    // Saving again straight after the load must give the same bytes, before a single frame has
    // run.
    EXPECT_EQ(SaveStorage(), saved);
    // Trails came back with their particles.
    auto* systems = static_cast<EffectSystems*>(m_storage->FreeStandingAt(0)->systems);
    ParticleSystemInstance& s = *systems->SystemAt(0);
    // Trail records are looked up by the system's block list. The assert has to stop the test on
    // null, because the next line dereferences the result.
    ASSERT_NE(s.system->trails->FindRecord(s.blocks), nullptr);
    EXPECT_GT(s.system->trails->FindRecord(s.blocks)->count, 0u);
    plat::SeedRandom(7);
    Run(10);
    EXPECT_EQ(SaveStorage(), later);
}

// With emission stopped, the total may only fall, and the instance has to leave the storage once
// its last particle is gone. Sixty frames of 1/30 s are 2 s, more than the longest lifetime here,
// 1 + 0.5 / 2 = 1.25 s.
TEST_F(SaveTest, AStoppedEffectFadesOutAfterLoading) {
    m_storage->SpawnEffect("particles\\fountain", Matrix44{}, 100.0f);
    Run(20);
    ai::ParticleEffectInstance* r = m_storage->FreeStandingAt(0);
    r->StopEmitting();
    r->playing = false;
    const std::vector<uint8_t> saved = SaveStorage();
    FreshStorage();
    ASSERT_TRUE(LoadStorage(saved));
    uint32_t last = m_storage->GetTotalParticleCount();
    ASSERT_GT(last, 0u);
    for (int i = 0; i < 60 && m_storage->FreeStandingCount() > 0; ++i) {
        Run(1);
        EXPECT_LE(m_storage->GetTotalParticleCount(), last);
        last = m_storage->GetTotalParticleCount();
    }
    EXPECT_EQ(m_storage->FreeStandingCount(), 0u);
}

TEST_F(SaveTest, AnUnknownNamePlaysTheDefault) {
    std::vector<uint8_t> b = Spark();
    // The name starts at byte 9, and its character 12 is the 'a' of spark. The length stays the
    // same, so the rest of the record is still read at the right offsets.
    b[9 + 12] = 'x';  // particles\spxrk
    FreshStorage();
    ASSERT_TRUE(LoadStorage(b));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Effect 'particles\\spxrk' unavailable"));
    EXPECT_EQ(m_storage->FreeStandingAt(0)->effectSet,
              reinterpret_cast<const ai::EffectSet*>(m_storage->DefaultEffect()));
    // The saved particles are kept even though the default effect now plays them.
    EXPECT_EQ(m_storage->GetTotalParticleCount(), 3u);
}

TEST_F(SaveTest, TimeAndRateOutOfRange) {
    const std::vector<uint8_t> b = Spark();
    struct Case {
        size_t at;
        float value;
        float ai::ParticleEffectInstance::*field;
        float want;
    };
    // A time outside the cycle, here 1 s by default, a negative one or NaN becomes 0, and so does
    // a negative or NaN rate. Such values are corrected and the load still succeeds, unlike the
    // damaged counts in the next test.
    const Case cases[] = {
        {kAfterSystem, 5.0f, &ai::ParticleEffectInstance::time, 0.0f},
        {kAfterSystem, -0.5f, &ai::ParticleEffectInstance::time, 0.0f},
        {kAfterSystem, NAN, &ai::ParticleEffectInstance::time, 0.0f},
        {kAfterSystem, 0.5f, &ai::ParticleEffectInstance::time, 0.5f},
        {kAfterSystem + 7, -1.0f, &ai::ParticleEffectInstance::rate, 0.0f},
        {kAfterSystem + 7, NAN, &ai::ParticleEffectInstance::rate, 0.0f},
        {kAfterSystem + 7, 2.0f, &ai::ParticleEffectInstance::rate, 2.0f},
    };
    for (const Case& c : cases) {
        uint32_t bits;
        // Patch writes an integer, so the float's bits are copied over unchanged, which also
        // carries NaN through.
        std::memcpy(&bits, &c.value, 4);
        // Without this the instance at index 0 could be the one from an earlier case and not the
        // one just loaded.
        m_storage->KillUnattachedEffects();
        ASSERT_TRUE(LoadStorage(Patch(b, c.at, bits)));
        EXPECT_EQ(m_storage->FreeStandingAt(0)->*c.field, c.want) << c.at << " " << c.value;
    }
}

TEST_F(SaveTest, DamagedRecordsAreRefused) {
    const std::vector<uint8_t> spark = Spark();
    m_storage->KillUnattachedEffects();
    m_storage->SpawnEffect("particles\\trail", Matrix44{}, 100.0f);
    Run(1);
    const std::vector<uint8_t> trail = SaveStorage();
    m_storage->KillUnattachedEffects();
    // In the trail image T, the number of trail records, stands at 180 + 4 + 48 + 6 = 238, where
    // the spark image already has its time.
    const size_t trails = kTotal + 4 + 48 + 6;  // T
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* name;
    };
    // The name takes bytes 9 to 23, so 20 bytes end in the middle of it.
    std::vector<uint8_t> cut(spark.begin(), spark.begin() + 20);
    // The third member is the name the error must quote; it is empty where reading fails before
    // the name is known. In the last two cases the patched value is little-endian, so they differ
    // only in its second byte, the number of points in use: 0 and 9.
    const Case cases[] = {
        {"name of 64", Patch(spark, 5, 64), ""},
        {"name past the image", Patch(spark, 5, 290), ""},
        {"name cut", cut, ""},
        {"count above the bytes", Patch(spark, 0, 400), ""},
        {"S above the systems", Patch(spark, kSystems, 2), "particles\\spark"},
        {"B of 0", Patch(spark, kBlocks, 0), "particles\\spark"},
        {"B of 33", Patch(spark, kBlocks, 33), "particles\\spark"},
        {"c of 129", Patch(spark, kCount, 129), "particles\\spark"},
        {"total not the sum", Patch(spark, kTotal, 2), "particles\\spark"},
        {"T of 301", Patch(trail, trails, 301), "particles\\trail"},
        {"T above the total", Patch(trail, trails, 4), "particles\\trail"},
        {"no points in use", Patch(trail, trails + 4 + 96, 0x01000007), "particles\\trail"},
        {"nine points in use", Patch(trail, trails + 4 + 96, 0x01000907), "particles\\trail"},
    };
    for (const Case& c : cases) {
        // A capture of its own for each case, so that an error from an earlier case cannot pass
        // for this one.
        LogCapture log;
        EXPECT_FALSE(LoadStorage(c.bytes)) << c.what;
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, std::string("Damaged saved effect '") + c.name + "'")) << c.what;
        // A refused load may leave an instance in the list, but then it must be empty, with
        // neither systems nor an effect.
        for (uint32_t i = 0; i < m_storage->FreeStandingCount(); ++i) {
            EXPECT_EQ(m_storage->FreeStandingAt(i)->systems, nullptr) << c.what;
            EXPECT_EQ(m_storage->FreeStandingAt(i)->effectSet, nullptr) << c.what;
        }
        m_storage->KillUnattachedEffects();
        // The count covers the whole pool, so it also finds systems that a load built before it
        // reached the damaged part and did not give back. It can be 0 only because the trail
        // effect was killed before the loop.
        EXPECT_EQ(ParticleSystemInstance::LiveInPool(), 0u) << c.what;
    }
    // The valid trail record itself loads.
    EXPECT_TRUE(LoadStorage(trail));

    // Every cut of a valid image: refused or loaded, never a crash.
    for (size_t n = 0; n < trail.size(); ++n) {
        // Cuts that do load would otherwise pile up instances from one round to the next.
        m_storage->KillUnattachedEffects();
        LoadStorage(std::vector<uint8_t>(trail.begin(), trail.begin() + ptrdiff_t(n)));
    }
}

}  // namespace
}  // namespace vk2::rend::test
