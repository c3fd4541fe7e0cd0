// The effect entity over a recording particle backend: playing, stopping and
// removing itself, motion, properties, level files, the save image, and the
// places that make effect entities (defs, the fade list, bound impacts).
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "entity/effect_entity.h"
#include "entity/entity_list.h"
#include "entity/game_materials.h"
#include "entity/save_game.h"
#include "entity/variant.h"
#include "entity_fixture.h"

namespace vk2::ai::test {
namespace {

// A set the recording backend knows: a name and a box.
struct TestSet {
    std::string name;
    Vec3 lo{-2, -2, -2}, hi{2, 2, 2};
};

// EffectSet is just an opaque pointer here. The backend hands out TestSet pointers under that type
// and casts them back, and nothing may read through the pointer as an EffectSet.
const EffectSet* AsSet(const TestSet* set) { return reinterpret_cast<const EffectSet*>(set); }
const TestSet* FromSet(const EffectSet* set) { return reinterpret_cast<const TestSet*>(set); }

// One list shared by all instances, so the tests can check the order of calls across them. SetUp
// empties it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class RecordingSystems : public ParticleSystems {
public:
    // These are static because the systems are made inside the entity. A test can set the particle
    // count or read the last velocity without reaching the instance.
    static inline uint32_t s_particles = 0;  // what every instance reports
    static inline Vec3 s_lastVelocity;
    static inline std::vector<uint8_t> s_loaded;

    uint32_t GetSystemCount() const override { return 2; }
    uint32_t GetParticleCount() const override { return s_particles; }
    void Update(ParticleEffectInstance&, float, const Vec3& velocity) override {
        s_lastVelocity = velocity;
        Calls().push_back("update");
    }
    void Draw(const ParticleEffectInstance&) override { Calls().push_back("draw"); }
    void Teleport(const Matrix44&, const Matrix44&) override { Calls().push_back("teleport"); }
    void SetTransform(const Matrix44&, const Matrix44&) override { Calls().push_back("move"); }
    void StartEmitting() override { Calls().push_back("start"); }
    void PauseEmitting() override { Calls().push_back("pause"); }
    void StopEmitting() override { Calls().push_back("stop"); }
    void Restart() override { Calls().push_back("restart"); }
    // Drops the reported particles as well, so an effect that is reset at once has nothing left to
    // wait for.
    void Reset() override {
        s_particles = 0;
        Calls().push_back("reset");
    }
    // A count and three bytes stand for the systems' records.
    void Save(SaveGame& save) const override {
        // Four bytes of count and three of data, the 4 + 3 in the size sum of the save test.
        save.WriteUInt(3);
        const uint8_t bytes[3] = {7, 8, 9};
        save.Write(bytes, 3);
    }
    bool Load(SaveGame& save) override {
        uint32_t n = 0;
        // The count is checked against what is left before the buffer is sized, so a cut or
        // damaged image fails here instead of asking for a huge buffer.
        if (!save.ReadUInt(n) || n > save.Remaining()) return false;
        s_loaded.assign(n, 0);
        return save.ReadBytes(s_loaded.data(), n);
    }
};

class RecordingBackend : public ParticleBackend {
public:
    RecordingBackend() {
        for (const char* n : {"default", "sparks", "smoke"}) sets[n] = TestSet{n};
    }
    const EffectSet* FindEffect(const char* name) override {
        auto it = sets.find(name);
        // An unknown name gives the default set, never null. The pointers stay valid because a
        // std::map does not move its elements.
        return AsSet(it != sets.end() ? &it->second : &sets["default"]);
    }
    const char* GetEffectName(const EffectSet* set) const override { return FromSet(set)->name.c_str(); }
    void GetEffectBounds(const EffectSet* set, Vec3& lo, Vec3& hi) const override {
        lo = FromSet(set)->lo;
        hi = FromSet(set)->hi;
    }
    // Each call makes a new object, and the backend keeps no pointer to it.
    ParticleSystems* CreateSystems(const EffectSet*, const Matrix44&) override { return new RecordingSystems; }
    // Effects spawned without an entity leave no trace here. The impact test uses this to tell
    // them from bound ones, which do add an entity.
    void SpawnEffect(const Matrix44&, const char*, float) override {}
    std::map<std::string, TestSet> sets;
};

// SetUp does not install the backend. Each test that wants particles does so itself, and the
// others run as if there were none.
class EffectEntityTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // The three definitions are an effect without defaults, one with its own effect and static
        // behaviour off, and a plain entity whose keys name effects, one of them empty.
        ASSERT_TRUE(LoadDefs(R"(Def = {
            EffectEntity = { class = 'EffectEntity' },
            torch = { class = 'EffectEntity', effect = 'smoke', static_behavior = false },
            gunner = { class = 'Crate', muzzle = 'sparks', empty = '' },
        })"));
        Calls().clear();
        // Statics keep their values from the test before, so they are cleared here.
        RecordingSystems::s_particles = 0;
        RecordingSystems::s_lastVelocity = {};
        // The two values must agree: 1 / 0.1 = 10. Velocities are a distance times invDelta.
        GameClock::delta = 0.1f;
        GameClock::invDelta = 10.0f;
    }
    void TearDown() override {
        // m_backend is a member of the fixture and dies with it, so the global pointer must not
        // outlast the test.
        SetParticleBackend(nullptr);
        GameClock::delta = 0.0f;
        GameClock::invDelta = 0.0f;
        EntityTest::TearDown();
    }
    // Passing null for the effect leaves the entity as its definition made it.
    EffectEntity* Make(const char* effect, const char* name = nullptr) {
        EffectEntity* e = EffectEntity::Cast(m_container->SpawnEntityByDefName("EffectEntity", name));
        if (e && effect) e->SetEffectByName(effect);
        return e;
    }
    // Live and not removed.
    bool Alive(EntityHandle h) {
        // Tests look the entity up by its handle, because a pointer may be dangling after a frame
        // that removed it.
        BaseEntity* e = m_container->GetEntity(h);
        return e && !e->IsRemoved();
    }

    RecordingBackend m_backend;
};

TEST_F(EffectEntityTest, ConstructionAndClassRecord) {
    // Built outside the container, so the checks see the constructor's state before any definition
    // or effect is applied.
    EffectEntity e;
    EXPECT_TRUE(e.HasFlag(EntityFlags::kNothingToRender));
    EXPECT_TRUE(e.HasFlag(EntityFlags::kNoPhysics));
    EXPECT_FALSE(e.HasFlag(EntityFlags::kUpdating));
    EXPECT_TRUE(e.m_startupPlay);
    EXPECT_FALSE(e.m_effectSet);
    EXPECT_FALSE(e.HasLocalTransform());
    EXPECT_EQ(e.GetClassDesc()->count, 9);
    EXPECT_EQ(FindClassInfo("EffectEntity"), &EffectEntity::s_classInfo);
    EXPECT_NE(BaseEntity::CreateEffectEntity(), nullptr);
}

TEST_F(EffectEntityTest, KillAfterPlayGoesOnlyWithTheLastParticle) {
    SetParticleBackend(&m_backend);
    EffectEntity* e = Make("sparks");
    const EntityHandle h = e->GetHandle();
    // The true asks for removal after play. Stopping alone does not remove the entity: it waits
    // until a think finds no particles.
    e->StartPlaying(true);
    RecordingSystems::s_particles = 3;
    e->StopPlaying();
    EXPECT_FALSE(e->IsPlaying());
    Frame();
    EXPECT_TRUE(Alive(h));  // particles left
    RecordingSystems::s_particles = 0;
    Frame();
    EXPECT_FALSE(Alive(h));
}

// An idle effect costs nothing per frame: once stopped and out of particles it leaves the updating
// list, and starting it puts it back.
TEST_F(EffectEntityTest, StoppedWithoutKillLeavesTheUpdatingListAndStartReturnsIt) {
    SetParticleBackend(&m_backend);
    EffectEntity* e = Make("sparks");
    EXPECT_NE(e->GetUpdateSlot(), kNoEntity);  // SetEffect puts it there
    e->StopPlaying();
    // The particle count is 0 here, so a single frame is enough to take the entity off the list.
    Frame();
    ASSERT_TRUE(Alive(e->GetHandle()));
    EXPECT_EQ(e->GetUpdateSlot(), kNoEntity);
    EXPECT_FALSE(e->HasFlag(EntityFlags::kUpdating));
    e->StartPlaying(false);
    EXPECT_NE(e->GetUpdateSlot(), kNoEntity);
    EXPECT_TRUE(e->IsPlaying());
    // StopAndKill on an effect off the list puts it back, so that it goes.
    e->StopPlaying();
    Frame();
    ASSERT_EQ(e->GetUpdateSlot(), kNoEntity);
    const EntityHandle h = e->GetHandle();
    // Removal happens in the entity's own think. Off the list it would never think again, so
    // StopAndKill has to put it back first.
    e->StopAndKill();
    EXPECT_NE(e->GetUpdateSlot(), kNoEntity);
    Frame();
    EXPECT_FALSE(Alive(h));
}

TEST_F(EffectEntityTest, TeleportHasNoVelocityAndAMoveHasItsSpeed) {
    SetParticleBackend(&m_backend);
    EffectEntity* e = Make("sparks");
    // SetTransform is a jump: the systems get a teleport and the velocity is 0, so particles are
    // not flung by the distance of 5.
    e->SetTransform(Matrix44::FromTranslation({5, 0, 0}));
    e->Think();
    EXPECT_EQ(RecordingSystems::s_lastVelocity, Vec3(0, 0, 0));
    // MoveTransform is real motion: from 5 to 6 in 0.1 s gives a speed of 10.
    e->MoveTransform(Matrix44::FromTranslation({6, 0, 0}));
    e->Think();
    EXPECT_NEAR(RecordingSystems::s_lastVelocity.x, 10.0f, 1e-4f);
    EXPECT_EQ(RecordingSystems::s_lastVelocity.y, 0.0f);
    // The list also shows that setting the effect in Make records no call, although the entity
    // counts as playing from then on.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"teleport", "update", "move", "update"}));
}

TEST_F(EffectEntityTest, SetEffectTakesTheViewDistanceTheBoxAndShowsTheEntity) {
    SetParticleBackend(&m_backend);
    cvars::ai_maxViewDist.SetFloat(400.0f);
    EffectEntity* e = Make("sparks");
    // The draw distance of the effect is 0.8 of the entity's view distance, 400 * 0.8 = 320, kept
    // squared for comparing.
    EXPECT_FLOAT_EQ(e->Instance().lodDistanceSq, 320.0f * 320.0f);
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_TRUE(e->m_effectSet);
    EXPECT_FALSE(e->HasFlag(EntityFlags::kNothingToRender));
    Vec3 lo, hi;
    e->GetLocalBounds(lo, hi);
    EXPECT_EQ(hi, Vec3(2, 2, 2));
    // A view distance of its own takes the place of the console variable: 100 * 0.8 = 80, seen
    // here after the next effect is set.
    e->SetMaxViewDist(100.0f);
    e->SetEffectByName("smoke");
    EXPECT_FLOAT_EQ(e->Instance().lodDistanceSq, 80.0f * 80.0f);
    // An unknown name plays the storage's default.
    e->SetEffectByName("nope");
    EXPECT_STREQ(e->GetEffectName(), "default");
}

TEST_F(EffectEntityTest, PropertiesAndRate) {
    SetParticleBackend(&m_backend);
    EffectEntity* e = Make("sparks", "fx");
    // An empty name is refused, and the effect set before stays.
    EXPECT_FALSE(e->SetProperty("effect", ""));
    Variant v;
    ASSERT_TRUE(e->GetProperty("effect", v));
    EXPECT_STREQ(v.ToString(), "sparks");
    struct Case {
        const char* text;
        Vec3 offset;
    };
    // Missing numbers count as 0, so "4" becomes (4, 0, 0) and an empty text the zero vector. The
    // value read back is a vector, not the text.
    for (const Case& c : {Case{"1 2 3", {1, 2, 3}}, Case{"", {0, 0, 0}}, Case{"4", {4, 0, 0}}}) {
        EXPECT_TRUE(e->SetProperty("local_offset", c.text));
        ASSERT_TRUE(e->GetProperty("local_offset", v));
        EXPECT_EQ(v.Type(), VALUE_VECTOR3) << c.text;
        EXPECT_EQ(v.AsVec3(), c.offset) << c.text;
    }
    EXPECT_TRUE(e->HasLocalTransform());
    // The property changes two things: whether the effect plays now and whether it plays at
    // startup.
    EXPECT_TRUE(e->SetProperty("isPlayed", "0"));
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_FALSE(e->m_startupPlay);
    EXPECT_TRUE(e->SetProperty("isPlayed", "1"));
    EXPECT_TRUE(e->IsPlaying());
    // The script methods.
    ASSERT_TRUE(Run("E = SystemGetGlobalObject('EntityContainer'):FindEntityByName('fx')"));
    // A negative rate, a NaN and minus infinity must all end as 0. The rate is set to 0.5 first,
    // so that the 0 cannot be left from the round before.
    for (const char* rate : {"-2", "0/0", "-1/0"}) {
        ASSERT_TRUE(Run("E:SetRate(0.5) E:SetRate(" + std::string(rate) + ")"));
        EXPECT_EQ(e->Instance().rate, 0.0f) << rate;
    }
    ASSERT_TRUE(Run("E:SetRate(0.5) E:Stop()"));
    // Stopping leaves the rate alone, so a later start goes on with 0.5.
    EXPECT_EQ(e->Instance().rate, 0.5f);
    EXPECT_EQ(Show("E:IsPlayed()"), "false");
    ASSERT_TRUE(Run("E:SetEffect('smoke') E:Start(true)"));
    EXPECT_STREQ(e->GetEffectName(), "smoke");
    EXPECT_TRUE(e->Instance().killAfterPlay);
}

TEST_F(EffectEntityTest, Actions) {
    SetParticleBackend(&m_backend);
    EffectEntity* e = Make("sparks");
    Calls().clear();
    struct Case {
        const char* action;
        bool playing;
        const char* call;
    };
    // The cases run on one entity and build on each other: the second Toggle starts what the first
    // one stopped. Their order matters.
    for (const Case& c : {Case{"Toggle", false, "stop"}, Case{"Toggle", true, "start"}, Case{"Pause", false, "pause"},
                          Case{"StartKillAfterPlay", true, "start"}, Case{"StopImmediately", false, "reset"}}) {
        ASSERT_TRUE(e->AcceptEvent(c.action, nullptr, nullptr, Variant())) << c.action;
        EXPECT_EQ(e->IsPlaying(), c.playing) << c.action;
        EXPECT_EQ(Calls().back(), c.call) << c.action;
    }
    // StartKillAfterPlay set this flag two steps earlier, so false here is the work of
    // StopImmediately.
    EXPECT_FALSE(e->Instance().killAfterPlay);  // reset clears it
}

TEST_F(EffectEntityTest, WithoutParticlesTheNameIsKeptAndNothingPlays) {
    EffectEntity* child = Make("smoke");
    EXPECT_STREQ(child->GetEffectName(), "smoke");
    EXPECT_FALSE(child->m_effectSet);
    EXPECT_TRUE(child->HasFlag(EntityFlags::kNothingToRender));
    // With no particle system the effect cannot play, but the request to go after play is still
    // remembered, so the entity does not stay behind.
    child->StartPlaying(true);
    EXPECT_FALSE(child->IsPlaying());
    const EntityHandle ch = child->GetHandle();
    Frame();
    EXPECT_FALSE(Alive(ch));  // a child effect goes after its next think

    // Without that request the entity stays through the frame, even though it plays nothing, until
    // StopAndKill is called.
    EffectEntity* loop = Make("smoke");
    loop->StartPlaying(false);
    Frame();
    const EntityHandle lh = loop->GetHandle();
    ASSERT_TRUE(Alive(lh));
    loop->StopAndKill();
    Frame();
    EXPECT_FALSE(Alive(lh));
}

TEST_F(EffectEntityTest, LevelFilesKeepTheEffectAndAnyOffset) {
    pugi::xml_document doc;
    struct Case {
        const char* def;
        const char* effect;
        Vec3 offset;
        const char* writtenEffect;  // null: not written
        const char* writtenOffset;
    };
    // An effect is written only when it differs from the definition's: "smoke" on a torch is not,
    // "sparks" is. An EffectEntity definition has no effect, so its "smoke" is written. A zero
    // offset is left out.
    for (const Case& c : {Case{"torch", "smoke", {0, 20, 0}, nullptr, "0.000 20.000 0.000"},
                          Case{"torch", "sparks", {0, 0, 0}, "sparks", nullptr},
                          Case{"EffectEntity", "smoke", {40, 0, 0}, "smoke", "40.000 0.000 0.000"}}) {
        EffectEntity* e = EffectEntity::Cast(m_container->SpawnEntityByDefName(c.def, "placed"));
        ASSERT_NE(e, nullptr);
        e->SetEffectByName(c.effect);
        e->SetLocalOffset(c.offset);
        doc.reset();
        xml::Node node = doc.append_child("Entity");
        ASSERT_TRUE(e->Save(node));
        // as_string(nullptr) gives null for an attribute that is absent, and EXPECT_STREQ takes
        // two nulls as equal. That keeps "not written" apart from "written empty".
        EXPECT_STREQ(node.attribute("Effect").as_string(nullptr), c.writtenEffect) << c.effect;
        EXPECT_STREQ(node.attribute("local_offset").as_string(nullptr), c.writtenOffset) << c.effect;
        // The entity is really deleted before the next round, which spawns another one with the
        // same name.
        e->Remove();
        m_container->DeleteRemovedEntities();
    }
    // Loading: the effect, the offset, static behaviour always, quiet when
    // it does not play at start.
    SetParticleBackend(&m_backend);
    doc.reset();
    xml::Node node = doc.append_child("Entity");
    node.append_attribute("Name") = "placed";
    node.append_attribute("Def") = "torch";
    node.append_attribute("Pos") = "0 0 0";
    node.append_attribute("Effect") = "sparks";
    node.append_attribute("local_offset") = "1 2 3";
    node.append_attribute("isPlayed") = "0";
    EffectEntity* e = EffectEntity::Cast(m_container->SpawnEntityByDefName("torch", "placed"));
    // The torch turns static behaviour off. Checking it before the load proves that Load turns it
    // on, rather than that it was on all along.
    EXPECT_FALSE(e->Instance().staticBehavior);  // the def's
    ASSERT_TRUE(e->Load(node));
    EXPECT_TRUE(e->Instance().staticBehavior);
    EXPECT_STREQ(e->GetEffectName(), "sparks");
    EXPECT_EQ(e->GetLocalTransform().GetTranslation(), Vec3(1, 2, 3));
    EXPECT_FALSE(e->m_startupPlay);
    // An effect that must not play at start also stays off the updating list after loading.
    EXPECT_EQ(e->GetUpdateSlot(), kNoEntity);
}

TEST_F(EffectEntityTest, SaveImageRoundTrip) {
    SetParticleBackend(&m_backend);
    EffectEntity* e = Make("sparks");
    Matrix44 local = Matrix44::FromTranslation({1, 2, 3});
    // A matrix is saved as 48 bytes, 12 of its 16 floats. The last column is left out and comes
    // back as 0, 0, 0, 1.
    local.m[0][3] = 5.0f;  // not saved: comes back 0
    e->SetLocalTransform(local);
    e->SetRate(0.25f);
    e->StartPlaying(true);
    SaveGame base, save;
    // The qualified call saves the base class part alone. Its size is subtracted below, so the
    // test does not depend on what the base writes.
    e->BaseEntity::SaveRuntime(base);
    e->SaveRuntime(save);
    // present, name, systems, time, three flag bytes, rate, distance, matrix
    const uint32_t block = 1 + 4 + 6 + 4 + 3 + 4 + 3 + 4 + 4 + 48;
    EXPECT_EQ(save.Size() - base.Size(), block + 1 + 48);

    // The fields are changed before loading, so that the values found afterwards must come from
    // the image.
    e->SetRate(1.0f);
    e->SetLocalOffset({0, 0, 0});
    e->Instance().killAfterPlay = false;
    save.SetReadPos(0);
    e->LoadRuntime(save);
    // Reading has to use exactly the bytes written, or the next entity in a save would start at
    // the wrong place.
    EXPECT_EQ(save.Remaining(), 0u);
    EXPECT_EQ(e->Instance().rate, 0.25f);
    EXPECT_TRUE(e->Instance().killAfterPlay);
    EXPECT_EQ(RecordingSystems::s_loaded, (std::vector<uint8_t>{7, 8, 9}));
    const Matrix44& m = e->GetLocalTransform();
    EXPECT_EQ(m.GetTranslation(), Vec3(1, 2, 3));
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);

    EXPECT_FALSE(save.Refused());

    // An image cut inside the record is refused and leaves no effect.
    SaveGame cut;
    // Six bytes reach past the presence byte and the name's length and end after the first letter
    // of the name.
    cut.Assign(save.Bytes().data(), base.Size() + 6);
    cut.SetReadPos(0);
    e->LoadRuntime(cut);
    EXPECT_TRUE(cut.Refused());
    // The effect that was playing is dropped too. A refused load leaves no set and no systems
    // instead of a half-read mixture.
    EXPECT_EQ(e->Instance().effectSet, nullptr);
    EXPECT_EQ(e->Instance().systems, nullptr);
}

TEST_F(EffectEntityTest, DefEffectsAndTheFadeList) {
    SetParticleBackend(&m_backend);
    BaseEntity* gunner = m_container->SpawnEntityByDefName("gunner", "g");
    // A key with an empty text and a key that the definition lacks are treated alike: no entity is
    // made.
    EXPECT_EQ(BaseEntity::CreateDefEffect(gunner, "empty", true), nullptr);
    EXPECT_EQ(BaseEntity::CreateDefEffect(gunner, "missing", true), nullptr);
    EffectEntity* fx = BaseEntity::CreateDefEffect(gunner, "muzzle", true);
    ASSERT_NE(fx, nullptr);
    EXPECT_STREQ(fx->GetEffectName(), "sparks");
    EXPECT_TRUE(fx->IsPlaying());
    EXPECT_TRUE(fx->Instance().killAfterPlay);

    // A fade-list entry in its last two seconds: stopped, killed after play,
    // on the updating list, and out of the list.
    EffectEntity* fading = Make("smoke");
    // Taken off the updating list beforehand, so the check below shows that the fade list put it
    // back. Without that the effect would never think and never be removed.
    fading->SetUpdating(false);
    AutoFadeRemoveList& list = GetAutoFadeRemoveList();
    list.Add(fading, 100.0f, 2.5f);
    ASSERT_EQ(list.Count(), 1);
    // One second off 2.5 leaves 1.5, which is inside the last two seconds.
    list.Update(1.0f);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(fading->IsPlaying());
    EXPECT_TRUE(fading->Instance().killAfterPlay);
    EXPECT_NE(fading->GetUpdateSlot(), kNoEntity);
    EXPECT_EQ(Calls().back(), "stop");
}

TEST_F(EffectEntityTest, BoundImpactEffectFollowsTheBone) {
    SetParticleBackend(&m_backend);
    // The material manager is global. It is created for this test and destroyed at its end.
    GameMaterialManager::Create();
    ASSERT_TRUE(Run(R"(Materials = { flesh = { phys = {},
        gash = { particle_effect = 'sparks', bindEffect = true, violence = true },
        puff = { particle_effect = 'smoke' } } })"));
    ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
    GameMaterial* flesh = GameMaterialManager::Get()->Find("flesh");
    BaseEntity* victim = m_container->SpawnEntityByDefName("gunner", "victim");
    victim->SetPosition({0, 0, 5});
    struct Case {
        const char* effect;
        int bone;
        int lowViolence;
        bool made;
    };
    // Three cases make no entity: a bound effect without a bone (-1), an effect that is not bound
    // and goes to SpawnEffect instead, and a violent effect with low violence on. The last case
    // meets all the conditions.
    for (const Case& c : {Case{"gash", -1, 0, false}, Case{"puff", 0, 0, false}, Case{"gash", 0, 1, false},
                          Case{"gash", 0, 0, true}}) {
        cvars::lowViolence.SetInt(c.lowViolence);
        const int before = m_container->GetNumEntities();
        flesh->PlayImpactEffect({1, 0, 5}, {0, 1, 0}, c.effect, victim, c.bone, ImpactFlags::kParticles);
        ASSERT_EQ(m_container->GetNumEntities(), before + (c.made ? 1 : 0)) << c.effect << c.bone;
    }
    // Console variables are global, so the setting is put back to 0 for whatever runs afterwards.
    cvars::lowViolence.SetInt(0);
    // The entity just made is the last in the container's list.
    EffectEntity* fx = EffectEntity::Cast(m_container->Entities().At(m_container->GetNumEntities() - 1));
    ASSERT_NE(fx, nullptr);
    EXPECT_STREQ(fx->GetEffectName(), "sparks");
    EXPECT_TRUE(fx->Instance().killAfterPlay);
    EXPECT_EQ(fx->GetParentHandle(), victim->GetHandle());
    ASSERT_TRUE(fx->HasLocalTransform());
    const Vec3 offset = fx->GetLocalTransform().GetTranslation();
    // The offset is relative to the victim: the hit at (1, 0, 5) less its position (0, 0, 5) gives
    // (1, 0, 0). The world position below must come out as the hit point again.
    EXPECT_NEAR(offset.x, 1.0f, 1e-5f);
    EXPECT_NEAR(offset.z, 0.0f, 1e-5f);
    EXPECT_NEAR(fx->GetEffectPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(fx->GetEffectPosition().z, 5.0f, 1e-5f);
    // The local y axis is the normal, whatever the random roll.
    EXPECT_NEAR(fx->GetEffectMatrix().GetRow(1).y, 1.0f, 1e-5f);
    GameMaterialManager::Destroy();
}

}  // namespace
}  // namespace vk2::ai::test
