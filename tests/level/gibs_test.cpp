// Gibs: how many, where they fly, their mass, the screen splatter, the
// faults of a gib list, fading, and decals projected onto what lies behind.
#include <cmath>

#include <gtest/gtest.h>

#include "core/console/cvar_table.h"
#include "entity/effect_entity.h"
#include "level/blast_fixture.h"
#include "level/gibs.h"
#include "level/level_hooks.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"

namespace vk2::ai::test {
namespace {

// The scene hook reads this at the time of the call, so a test can change it without installing
// the hooks again. It outlives a test, which is why SetUp sets it back to true.
bool g_drawn = true;

// Records the decals it receives; its body drives bone 7.
class DecalCatcher : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    DecalCatcher() { SetClassInfo(&s_classInfo); }
    void AddDecal(const char* name, const Vec3& point, const Vec3& normal, const Vec3& tangent, float size,
                  int bone) override {
        // Names pile up, while the other fields keep just the latest decal.
        decals.push_back(name);
        lastPoint = point;
        lastNormal = normal;
        lastTangent = tangent;
        lastSize = size;
        lastBone = bone;
    }
    // The value 7 differs from the initial -1 of lastBone, so finding it there shows that the
    // struck body was really turned into a bone.
    int GetBoneForBody(PhysicsObject* object) override { return object == GetPhysicsObject() ? 7 : -1; }
    std::vector<std::string> decals;
    Vec3 lastPoint, lastNormal, lastTangent;
    float lastSize = 0.0f;
    int lastBone = -1;
};
ClassInfo DecalCatcher::s_classInfo("DecalCatcher", sizeof(DecalCatcher), &CreateClassInstance<DecalCatcher>,
                                    &DestroyClassInstance, &BaseEntity::s_classInfo);

// The camera sits at the origin, so a body's distance from it can be read straight from its
// position.
class GibsTest : public LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        // Must come before the defs are used to spawn, as 'catcher' refers to the class by its
        // name.
        RegisterClassInfo(DecalCatcher::s_classInfo);
        // A chain of three bones, each child one unit above its parent: b1 ends up at height 1 and
        // b2 at height 2.
        MakeModel({{}, {0, {0, 1, 0}, {}}, {1, {0, 1, 0}, {}}}, "body");
        MakeModel({}, "gib");
        // More entries than the limit of 12 the tests pass, so that the limit and not the list's
        // length ends the spawning.
        std::string twenty;
        for (int i = 0; i < 20; ++i) twenty += "{ model = 'gib', joint = 'b1' },";
        // In 'faulty' the good entry stands last, so it can only appear if the four before it are
        // skipped rather than ending the list. The empty lists of 'splatter' and 'plain_body'
        // leave the screen effect as the thing to observe.
        ASSERT_TRUE(Defs(R"(
            simple_gib = { class = 'SimpleGib', physics = { solid_type = 2, mass = 10 } },
            catcher = { class = 'DecalCatcher', physics = { solid_type = 2, static = true } },
            victim = { class = 'BaseEntity', model = 'body', gibs = {)" + twenty + R"(} },
            heavy = { class = 'BaseEntity', model = 'body', gibs = { { model = 'gib', joint = 'b1', mass = 1000 },
                                                                      { model = 'gib', joint = 'b2', mass = 0.5 },
                                                                      { model = 'gib', joint = 'b2', static = true } } },
            faulty = { class = 'BaseEntity', model = 'body', gib_material = 'velvet',
                       gibs = { { model = 'gib' }, { model = 'gib', joint = 'elbow' }, { model = 'nothing', joint = 'b1' },
                                'junk', { model = 'gib', joint = 'b2' } } },
            splatter = { class = 'BaseEntity', model = 'body', gib_screen_effect = 'blood_screen', gibs = {} },
            plain_body = { class = 'BaseEntity', model = 'body', gibs = {} },
            wrong_gib = { class = 'BaseEntity', model = 'body', gibs = { { model = 'gib', joint = 'b1' } } },
        )"));
        EntitySceneHooks scene;
        scene.drawnThisFrame = [](uint16_t, uint32_t) { return g_drawn; };
        SetEntitySceneHooks(scene);
        g_drawn = true;
        m_camera.position = Vec3{0, 0, 0};
        rend::PublishActiveCamera(&m_camera);
        // The slot counter is global and would otherwise carry on from an earlier test.
        ResetSplatterSlot();
    }
    // The camera pointer, both sets of hooks and the low violence setting are global, so all are
    // put back before the base fixture shuts the world down.
    void TearDown() override {
        rend::PublishActiveCamera(nullptr);
        SetEntitySceneHooks({});
        SetLevelHooks({});
        cvars::lowViolence.SetInt(0);
        LevelWorldTest::TearDown();
    }
    BaseEntity* Body(const char* def, const Vec3& at = {}, const char* name = nullptr) {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, name);
        EXPECT_NE(e, nullptr);
        if (e) {
            e->SetPosition(at);
            // Gibs are placed at bones, so the bones have to follow the move first; otherwise they
            // would still be where the body spawned.
            e->UpdateBoneTransforms();
        }
        return e;
    }
    // The splatter effects spawned so far.
    std::vector<EffectEntity*> Splatters() const {
        std::vector<EffectEntity*> out;
        // A removed effect can stay in the container for a while. Skipping those lets a test call
        // Remove and count again without running a frame.
        for (int i = 0; i < m_container->Entities().Count(); ++i)
            if (auto* fx = EffectEntity::Cast(m_container->Entities().At(i));
                fx && !fx->IsRemoved() && std::string(fx->GetName()) == "particleCom")
                out.push_back(fx);
        return out;
    }
    rend::Camera m_camera;
};

TEST_F(GibsTest, AtMostTheCountAndEvenGibsFlyAgainstTheBlowOddOnesAlong) {
    BaseEntity* out[12] = {};
    const int n = SpawnGibs(Body("victim"), Vec3{1, 0, 0}, 12, out);
    EXPECT_EQ(n, 12);
    for (int i = 0; i < n; ++i) {
        const Vec3 v = Velocity(out[i]);
        // The blow points along +x: gibs 1, 3, 5 must move with it, gibs 0, 2, 4 must not.
        EXPECT_EQ(v.x > 0.0f, i % 2 == 1) << i << " " << v.x;
        EXPECT_GT(v.y, 0.0f) << i;  // away from the body's centre, up to bone b1
    }
    AutoFadeRemoveList& fades = GetAutoFadeRemoveList();
    ASSERT_GE(fades.Count(), 12);
    for (int i = 0; i < fades.Count(); ++i) {
        // Each gib draws its own delay between 10 and 15, so a range is checked and not a value.
        EXPECT_GE(fades.At(i).hideDelay, 10.0f);
        EXPECT_LE(fades.At(i).hideDelay, 15.0f);
    }
    EXPECT_EQ(out[0]->GetPhysicsObject()->GetGroup(), 1u << 4);
}

TEST_F(GibsTest, MassIsClampedAndStaticGibsStay) {
    BaseEntity* out[3] = {};
    ASSERT_EQ(SpawnGibs(Body("heavy"), Vec3{0, 0, 1}, 12, out), 3);
    // The def's 1000 is cut down to 500 and its 0.5 is raised to 1, while the static gib gets a
    // body that physics doesn't move.
    EXPECT_FLOAT_EQ(out[0]->GetPhysicsObject()->GetMass(), 500.0f);
    EXPECT_FLOAT_EQ(out[1]->GetPhysicsObject()->GetMass(), 1.0f);
    EXPECT_TRUE(out[2]->GetPhysicsObject()->IsKinematic());
    // Placed at their bones: b1 one unit up, b2 two.
    EXPECT_NEAR(out[0]->GetPos().y, 1.0f, 1e-4f);
    EXPECT_NEAR(out[2]->GetPos().y, 2.0f, 1e-4f);
}

TEST_F(GibsTest, DebugGibsAreKinematic) {
    cvars::cl_debugGibs.SetInt(1);
    BaseEntity* out[12] = {};
    ASSERT_EQ(SpawnGibs(Body("victim"), Vec3{1, 0, 0}, 2, out), 2);
    EXPECT_TRUE(out[0]->GetPhysicsObject()->IsKinematic());
    // Gibs spawned for debugging aren't queued for fading, so they stay to be looked at.
    EXPECT_EQ(GetAutoFadeRemoveList().Count(), 0);
}

TEST_F(GibsTest, FaultyEntriesAreLoggedAndSkipped) {
    LogCapture log;
    BaseEntity* out[12] = {};
    // One gib of five entries: no joint, an unknown joint, an unknown model and a bare string each
    // drop their own entry. The bad material is logged too but doesn't stop the good one.
    EXPECT_EQ(SpawnGibs(Body("faulty"), Vec3{1, 0, 0}, 12, out), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Bad material name 'velvet' for gibbed EntityDef 'faulty'"), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "SpawnGibs: empty joint name for def 'faulty'"), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "SpawnGibs: bad joint name 'elbow' for def 'faulty'"), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "SpawnGibs: Unknown model 'nothing'"), 1);
    // Two frames give anything marked for removal time to leave the container, so that the count
    // shows what really remains.
    Frame();
    Frame();
    int gibs = 0;
    for (int i = 0; i < m_container->Entities().Count(); ++i)
        if (m_container->Entities().At(i)->IsKindOf(*SimpleGib::s_record)) ++gibs;
    EXPECT_EQ(gibs, 1);
}

// The defs are rebuilt from nothing, because 'simple_gib' from SetUp has to be replaced by one of
// a class that isn't a gib.
TEST_F(GibsTest, ASimpleGibDefOfAnotherClassEndsTheList) {
    DestroyEntityDefs();
    CreateEntityDefs();
    ASSERT_TRUE(Defs("simple_gib = { class = 'BaseEntity' },"
                     "victim = { class = 'BaseEntity', model = 'body', gibs = { { model = 'gib', joint = 'b1' },"
                     " { model = 'gib', joint = 'b1' } } },"));
    LogCapture log;
    EXPECT_EQ(SpawnGibs(Body("victim"), Vec3{1, 0, 0}, 12), 0);
    // Two entries but one error: the list is given up at the first, since each further gib would
    // fail in the same way.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "SpawnGibs: Unknown error"), 1);
}

TEST_F(GibsTest, SplatterStrengthByDistanceAndSlotsInTurn) {
    struct Case {
        float distance;
        bool shows;
        float strength;
    };
    // Nearer means stronger, 0.8 at 5 units against 0.2 at 10, and from the tested 15 units on no
    // effect is spawned at all.
    for (const Case& c : {Case{10, true, 0.2f}, Case{5, true, 0.8f}, Case{15, false, 0}, Case{20, false, 0}}) {
        // Effects of the previous distance are removed so that the count belongs to this one.
        for (EffectEntity* fx : Splatters()) fx->Remove();
        SpawnGibs(Body("splatter", {c.distance, 0, 0}), Vec3{1, 0, 0}, 12);
        const std::vector<EffectEntity*> fx = Splatters();
        ASSERT_EQ(fx.size(), c.shows ? 1u : 0u) << c.distance;
        if (c.shows) EXPECT_NEAR(fx[0]->m_screenStrength, c.strength, 1e-4f) << c.distance;
    }
    // The distances above have already used up slots, so counting starts afresh.
    ResetSplatterSlot();
    std::vector<int> slots;
    for (int i = 0; i < 5; ++i) {
        // One query and one splatter together move the slot on by one step. After slot 3 it wraps
        // round to 0, which is why the query after the fifth splatter gives 1.
        slots.push_back(NextSplatterSlot());
        SpawnGibs(Body("splatter", {1, 0, 0}), Vec3{1, 0, 0}, 12);
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(NextSplatterSlot(), 1);
}

// All bodies stand one unit from the camera, where a splatter would show, so what suppresses it is
// the one condition changed each time.
TEST_F(GibsTest, NoSplatterUnderLowViolenceUnseenOrForOtherCharacters) {
    cvars::lowViolence.SetInt(1);
    SpawnGibs(Body("splatter", {1, 0, 0}), Vec3{1, 0, 0}, 12);
    EXPECT_TRUE(Splatters().empty());
    cvars::lowViolence.SetInt(0);
    g_drawn = false;
    SpawnGibs(Body("splatter", {1, 0, 0}), Vec3{1, 0, 0}, 12);
    EXPECT_TRUE(Splatters().empty());
    g_drawn = true;
    // Without its own effect only character types 4 and 8 splatter.
    LevelHooks hooks;
    // The character type is taken from the entity's name, so the same def can play every kind.
    // Names it doesn't know give -1, as for something that is no character.
    hooks.characterType = [](BaseEntity* e) {
        const std::string name = e->GetName();
        return name == "alien" ? 4 : (name == "beast" ? 8 : (name == "human" ? 2 : -1));
    };
    SetLevelHooks(hooks);
    struct Case {
        const char* name;
        bool shows;
    };
    for (const Case& c : {Case{"human", false}, Case{"nobody", false}, Case{"alien", true}, Case{"beast", true}}) {
        for (EffectEntity* fx : Splatters()) fx->Remove();
        SpawnGibs(Body("plain_body", {1, 0, 0}, c.name), Vec3{1, 0, 0}, 12);
        const std::vector<EffectEntity*> fx = Splatters();
        ASSERT_EQ(fx.size(), c.shows ? 1u : 0u) << c.name;
        // 'plain_body' names no screen effect, so this is the fallback for the two types.
        if (c.shows) EXPECT_STREQ(fx[0]->GetEffectName(), "particles/special/screenblobs");
    }
}

TEST_F(GibsTest, RandomDecalsLandWithinFiveUnitsAtTheBoneOfTheBody) {
    Run("Decals = { { decal = 'blood', size = 2 } } NoDecals = {}");
    ScriptDict decals, none;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(decals, "Decals"));
    ASSERT_TRUE(ScriptDict::GetGlobalTable(none, "NoDecals"));
    // The box reaches 0.5 to each side of x = 4, so its near face is at 3.5, where the decal is
    // expected.
    auto* near = static_cast<DecalCatcher*>(Place("catcher", {4, 0, 0}, {0.5f, 2, 2}));
    ProjectRandomDecal(decals, {0, 0, 0}, {1, 0, 0}, 1.0f);
    ASSERT_EQ(near->decals.size(), 1u);
    EXPECT_EQ(near->decals[0], "blood");
    EXPECT_EQ(near->lastBone, 7);
    EXPECT_NEAR(near->lastPoint.x, 3.5f, 1e-3f);
    EXPECT_NEAR(near->lastTangent.Dot(near->lastNormal), 0.0f, 1e-3f);
    EXPECT_GE(near->lastSize, 1.0f);  // (1 + r) × 2 × 0.5
    EXPECT_LE(near->lastSize, 2.0f);
    // With an empty table there is nothing to pick from; the call just has to return.
    ProjectRandomDecal(none, {0, 0, 0}, {1, 0, 0}, 1.0f);
    near->Remove();
    // Its near face is at 6 - 0.5 = 5.5, half a unit beyond the reach, so the decal must not
    // arrive.
    auto* far = static_cast<DecalCatcher*>(Place("catcher", {0, 0, 6}, {2, 2, 0.5f}));
    ProjectRandomDecal(decals, {0, 0, 0}, {0, 0, 1}, 1.0f);
    EXPECT_TRUE(far->decals.empty());
}

}  // namespace
}  // namespace vk2::ai::test
