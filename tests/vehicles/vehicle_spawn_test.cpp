// The vehicle made from its def: the spawn's steps, the part slots, the
// upgrades, the glass and headlight parameters, the material bindings.
#include <cfloat>

#include "vehicle_fixture.h"

namespace vk2::ai::test {
namespace {

class VehicleSpawnTest : public VehicleWorldTest {
protected:
    // Upgrade grades are positions counted from 0. The body has tables for grades 0 and 1, and the
    // engine has four, of which grade 3 names a part. An empty string asks for the slot's default
    // part, while nil leaves the slot as it is.
    void UpgradeDefs() {
        AddDefs("Def.up_car = { class = 'Vehicle', model = 'car', settings = 'test',"
                        " slot_bones = { 'FL', 'FR', 'RL', 'RR', 'S5' },"
                        " default_parts = { 'wheel', 'wheel', 'wheel', 'wheel' },"
                        " body_upgrade = { { '', '', '', '', 'wing' }, { 'big_wheel', '', '', '', '' } },"
                        " engine_upgrade = { {}, {}, {}, { nil, 'big_wheel' } } }");
    }
};

TEST_F(VehicleSpawnTest, AVehicleWithoutRenderModelIsRemoved) {
    Vehicle* v = SpawnVehicle("modelless_car");
    // A failed spawn still hands back the object, marked as removed, so a null check alone does
    // not tell a caller that the vehicle is usable.
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "modelless_car without render model! Spawn failed!"));
    EXPECT_TRUE(v->IsRemoved());
}

TEST_F(VehicleSpawnTest, TheSpawnMakesTheEffectsDefaultPartsAndBindings) {
    Vehicle* v = SpawnVehicle("car");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->IsRemoved());
    // The vehicle stores handles, not pointers, for its effects, so they are resolved before their
    // parent and flags can be checked.
    BaseEntity* crush = GetEntityByHandle(v->crushEffect);
    BaseEntity* scratch = GetEntityByHandle(v->scratchEffect);
    ASSERT_NE(crush, nullptr);
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(crush->GetParent(), v);
    EXPECT_TRUE(crush->HasFlag(EntityFlags::kSpawnedByParent));
    for (int s = 0; s < 4; ++s) {
        BaseEntity* part = v->GetPart(s);
        ASSERT_NE(part, nullptr) << s;
        EXPECT_EQ(part->GetParentHandle(), v->GetHandle());
        // Slot s hangs on bone 1 + s of the car model, so slot 0 is on bone 1 and slot 3 on bone
        // 4.
        EXPECT_EQ(part->GetBoneIndex(), 1 + s);
        EXPECT_EQ(v->partDefs[s], part->GetDef()->index);
        // 1.6 times the part's width of 0.5.
        EXPECT_FLOAT_EQ(v->wheels[s].skidWidth, 0.8f);
    }
    // Slot 4 has a bone but no default part, so it starts out empty.
    EXPECT_EQ(v->GetPart(4), nullptr);
    // Parameters 32..34 follow the dirt fields.
    const auto& bound = BoundParams::Get().params;
    // Exactly three, so the mounted parts of this car add no bindings of their own.
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(bound[0].first, 32u);
    // The bound value is the address of the vehicle's field, so the material follows the dirt
    // without being bound again.
    EXPECT_EQ(bound[0].second, &v->cleanFactors.x);
    EXPECT_EQ(bound[1].first, 33u);
    EXPECT_EQ(bound[1].second, &v->dustColor.x);
    EXPECT_EQ(bound[2].first, 34u);
    EXPECT_EQ(bound[2].second, &v->mudColor.x);
    // No default crush effect named, none missing.
    EXPECT_FALSE(m_log.Contains(LogLevel::ERROR, "not set 'crush_effect'"));
    Vehicle* bare = SpawnVehicle("bare_car");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "'bare_car': not set 'crush_effect'"));
}

TEST_F(VehicleSpawnTest, TheEditorGetsNoDefaultParts) {
    // Has to be set before the spawn, because that is when the default parts are mounted.
    GetEntityViewWorld().SetEditor(true);
    Vehicle* v = SpawnVehicle("car");
    ASSERT_NE(v, nullptr);
    // The stored handles are checked rather than GetPart, which shows that nothing was put into
    // any slot, not even a part that is gone by now.
    for (int s = 0; s < kVehiclePartSlots; ++s) EXPECT_EQ(v->parts[s], kNoEntity) << s;
}

TEST_F(VehicleSpawnTest, SetPartCases) {
    Vehicle* car = SpawnVehicle("car");
    Vehicle* bare = SpawnVehicle("bare_car");
    ASSERT_NE(car, nullptr);
    ASSERT_NE(bare, nullptr);
    struct Case {
        const char* what;
        Vehicle* v;
        // Counted from 0 in the call, while the messages count from 1: index 2 is reported as slot
        // 3.
        int slot;
        const char* def;
        bool ok;
        const char* message;
    } cases[] = {
        {"no slot_bones", bare, 2, "wheel", false, "bare_car not support slot 3"},
        {"slot beyond the bones", car, 5, "wheel", false, "car not support slot 6"},
        {"unknown def", car, 4, "nothing", false, "not found def nothing"},
        {"not a part", car, 4, "not_a_part", false, "Def not_a_part is not kind of VehiclePart"},
        {"a new part", car, 4, "wing", true, nullptr},
        {"the same part again", car, 4, "wing", true, nullptr},
        {"empty name, no default: emptied", car, 4, "", true, nullptr},
        {"a wheel of another def", car, 0, "big_wheel", true, nullptr},
        {"empty name: the default again", car, 0, "", true, nullptr},
    };
    // Carries the handle left by one row into the next. The rows depend on their order, because
    // they change the same car step by step.
    EntityHandle previous = kNoEntity;
    for (const Case& c : cases) {
        m_log.Clear();
        // Read before the call, so that a refused one can be shown to have left the slot alone.
        const EntityHandle before = c.v->parts[c.slot];
        EXPECT_EQ(c.v->SetPart(c.slot, c.def, false, false), c.ok) << c.what;
        if (c.message)
            EXPECT_TRUE(m_log.Has(LogLevel::ERROR, c.message)) << c.what << ": " << m_log.All();
        else
            EXPECT_TRUE(Errors().empty()) << c.what << ": " << m_log.All();
        if (!c.ok) EXPECT_EQ(c.v->parts[c.slot], before) << c.what;
        // An equal handle means that the mounted wing was kept and not spawned afresh.
        if (std::string(c.what) == "the same part again") EXPECT_EQ(car->parts[4], previous);
        previous = c.v->parts[c.slot];
    }
    // The row with the empty name cleared the slot fully: no part handle, and -1 in place of the
    // def index.
    EXPECT_EQ(car->parts[4], kNoEntity);
    EXPECT_EQ(car->partDefs[4], -1);
    ASSERT_NE(car->GetPart(0), nullptr);
    EXPECT_STREQ(car->GetPart(0)->GetEntityDefName(), "wheel");
    // big_wheel names its skid mark width.
    car->SetPart(1, "big_wheel", false, false);
    // The width from the def takes the place of the 1.6 times part width used for the plain wheel.
    EXPECT_FLOAT_EQ(car->wheels[1].skidWidth, 0.7f);
}

TEST_F(VehicleSpawnTest, CascadedPartsFollowAndTheAnnouncementComesFirst) {
    Vehicle* v = SpawnVehicle("car");
    ASSERT_NE(v, nullptr);
    // Drops what the spawn itself announced, so the counts below belong to the SetPart calls.
    m_bus.messages.clear();
    // The spoiler goes into slot 3 and brings the wing into slot 4 with it, as the def of the
    // spoiler cascades. This changes two slots but announces once.
    ASSERT_TRUE(v->SetPart(3, "spoiler", true, true));
    ASSERT_NE(v->GetPart(4), nullptr);
    EXPECT_STREQ(v->GetPart(4)->GetEntityDefName(), "wing");
    EXPECT_EQ(Count(kMsgVehiclePartsChanging), 1);
    // The same def again still cascades: the wing comes back.
    v->GetPart(4)->Remove();
    m_container->DeleteRemovedEntities();
    ASSERT_TRUE(v->SetPart(3, "spoiler", true, true));
    // The count is still 1: mounting the def that is already there announces nothing, though the
    // cascade has run again.
    EXPECT_EQ(Count(kMsgVehiclePartsChanging), 1);
    ASSERT_NE(v->GetPart(4), nullptr);
    // An empty name mounts the slot's default, the wheel, which cascades
    // nothing: the wing stays.
    ASSERT_TRUE(v->SetPart(3, "", true, false));
    EXPECT_STREQ(v->GetPart(3)->GetEntityDefName(), "wheel");
    EXPECT_NE(v->GetPart(4), nullptr);
    // An empty name on a slot without default removes its part.
    ASSERT_TRUE(v->SetPart(3, "spoiler", true, false));
    ASSERT_NE(v->GetPart(4), nullptr);
    ASSERT_TRUE(v->SetPart(4, "", true, false));
    EXPECT_EQ(v->GetPart(4), nullptr);
}

TEST_F(VehicleSpawnTest, UpgradeCases) {
    // The defs have to exist before up_car is spawned by name.
    UpgradeDefs();
    Vehicle* v = SpawnVehicle("up_car");
    ASSERT_NE(v, nullptr);
    // The rows run in order on one vehicle. The check after engine grade 3 needs the big_wheel
    // that body grade 1 put into slot 0.
    struct Case {
        const char* what;
        int slot, grade;
        bool ok;
        const char* message;
    } cases[] = {
        {"slot 3", 3, 0, false, "Vehicle upgrade slot must be equal 0, 1 or 2. And got 3"},
        {"grade 6", 1, 6, false, "Vehicle upgrade has grade in range [ 0, 5 ]. And got 6"},
        {"body grade 2 of two tables", 0, 2, false, nullptr},
        {"body grade 1", 0, 1, true, nullptr},
        {"engine grade 3", 1, 3, true, nullptr},
        {"body grade 0", 0, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        m_log.Clear();
        // Messages are cleared for each row along with the log, so a count of 1 belongs to the
        // row's own call.
        m_bus.messages.clear();
        EXPECT_EQ(v->SetUpgrade(c.slot, c.grade), c.ok) << c.what;
        if (c.message)
            EXPECT_TRUE(m_log.Has(LogLevel::ERROR, c.message)) << c.what << ": " << m_log.All();
        else
            EXPECT_TRUE(Errors().empty()) << c.what << ": " << m_log.All();
        // An accepted upgrade is announced once however many slots it changes, and a refused one
        // is not announced. Body grade 2 is refused without an error line, since the def has
        // tables only for 0 and 1.
        EXPECT_EQ(Count(kMsgVehiclePartsChanging), c.ok ? 1 : 0) << c.what;
        if (std::string(c.what) == "body grade 1") {
            EXPECT_EQ(v->bodyGrade, 1);
            EXPECT_STREQ(v->GetPart(0)->GetEntityDefName(), "big_wheel");
            // Empty names: the slots' defaults.
            EXPECT_STREQ(v->GetPart(1)->GetEntityDefName(), "wheel");
            // The fifth name of this grade is empty and slot 4 has no default part, so the wing
            // mounted by grade 0 is gone.
            EXPECT_EQ(v->GetPart(4), nullptr);
        }
        if (std::string(c.what) == "engine grade 3") {
            EXPECT_EQ(v->engineGrade, 3);
            // The engine table for grade 3 holds nil and then 'big_wheel', so slot 1 changes and
            // slot 0 does not.
            EXPECT_STREQ(v->GetPart(1)->GetEntityDefName(), "big_wheel");
            EXPECT_STREQ(v->GetPart(0)->GetEntityDefName(), "big_wheel");  // nil: left alone
        }
    }
    // The last row went back to body grade 0, whose fifth name is the wing, so slot 4 is filled
    // again.
    EXPECT_EQ(v->bodyGrade, 0);
    EXPECT_STREQ(v->GetPart(4)->GetEntityDefName(), "wing");
    // 2 - 2 is 0, the body slot, so this asks for body grade 1, one of the two grades the def has.
    EXPECT_TRUE(v->EquipUpgrade(2 - 2, 1));  // the preview's interface
}

TEST_F(VehicleSpawnTest, LiveExhaustEffectsStayAndDeadOnesComeBackOnTheExhaustPart) {
    // Builds a model with a root and two children. The children are given the names Smoke_01 and
    // Smoke_02, so that a part made from this model offers its own places for the two exhaust
    // effects.
    std::vector<BoneShape> bones(3);
    bones[1].parent = bones[2].parent = 0;
    auto pipe = std::make_unique<AnimModel>("pipe", bones, 1);
    std::snprintf(pipe->model.skeleton.bones[1].name, sizeof pipe->model.skeleton.bones[1].name, "Smoke_01");
    std::snprintf(pipe->model.skeleton.bones[2].name, sizeof pipe->model.skeleton.bones[2].name, "Smoke_02");
    Models()["pipe"] = std::move(pipe);
    std::string slots = "{";
    // Makes 18 slot bones so that index 17, the slot of the exhaust part, exists: seventeen times
    // 'FL' and then 'S5'.
    for (int i = 0; i < 18; ++i) slots += i == 17 ? "'S5'" : "'FL',";
    slots += "}";
    AddDefs("Def.smoky_car = { class = 'Vehicle', model = 'car', settings = 'test', crush_effect = 'default_effect',"
            " exhaust_effect = 'default_effect', boost_effect = 'default_effect', slot_bones = " + slots + " }"
            " Def.pipe = { class = 'TestVehiclePart', model = 'pipe' }"
            " Def.pipe2 = { class = 'TestVehiclePart', model = 'pipe' }");
    Vehicle* v = SpawnVehicle("smoky_car");
    ASSERT_NE(v, nullptr);
    // A copy of both handles, because the vehicle's own array is overwritten once new effects are
    // made.
    const EntityHandle exhaust[2] = {v->exhaustEffects[0], v->exhaustEffects[1]};
    for (int i = 0; i < 2; ++i) {
        BaseEntity* fx = GetEntityByHandle(exhaust[i]);
        ASSERT_NE(fx, nullptr) << i;
        // With no exhaust part mounted yet, the effects hang on the car itself, on its bones 5 and
        // 6.
        EXPECT_EQ(fx->GetParent(), v);
        EXPECT_EQ(fx->GetBoneIndex(), 5 + i);
        EXPECT_NE(GetEntityByHandle(v->boostEffects[i]), nullptr) << i;
    }
    // Alive: the part's mounting keeps them.
    ASSERT_TRUE(v->SetPart(17, "pipe", false, false));
    EXPECT_EQ(v->exhaustEffects[0], exhaust[0]);
    EXPECT_EQ(v->exhaustEffects[1], exhaust[1]);
    // Gone: the next exhaust part's bones get new ones, the boost effects
    // with them.
    for (EntityHandle h : exhaust) GetEntityByHandle(h)->Remove();
    const EntityHandle oldBoost = v->boostEffects[0];
    // A second def with the same model, because mounting pipe again would count as the same part
    // and be kept.
    ASSERT_TRUE(v->SetPart(17, "pipe2", false, false));
    BaseEntity* part = v->GetPart(17);
    ASSERT_NE(part, nullptr);
    for (int i = 0; i < 2; ++i) {
        BaseEntity* fx = GetEntityByHandle(v->exhaustEffects[i]);
        ASSERT_NE(fx, nullptr) << i;
        EXPECT_FALSE(fx->IsRemoved());
        // The new effects belong to the part and not to the car, on the part's bones 1 and 2,
        // which carry the Smoke names.
        EXPECT_EQ(fx->GetParent(), part);
        EXPECT_EQ(fx->GetBoneIndex(), 1 + i);
    }
    // The old boost effect may be deleted already or just marked for removal; either counts as
    // gone.
    EXPECT_TRUE(GetEntityByHandle(oldBoost) == nullptr || GetEntityByHandle(oldBoost)->IsRemoved());
    EXPECT_NE(v->boostEffects[0], kNoEntity);
}

TEST_F(VehicleSpawnTest, GlassAndHeadlightParameters) {
    // A row gives keys for the def and the fields expected from them. Values not set by the keys
    // are the defaults: FLT_MAX for the impulse, 1.1 and 0.9 for the angles, 1 and 50 for the
    // distances. The glass impulse is taken only with an effect beside it and a positive number;
    // otherwise it stays at FLT_MAX and an error is logged.
    struct Case {
        const char* keys;
        // Angles come in degrees and are held between 25 and 165 before the change to radians: 10
        // becomes 25, about 0.436, and 200 becomes 165, about 2.880. Distances are at least 0.01,
        // so 0 and 0.001 both become 0.01. 1e39 is too large for a float and ends as FLT_MAX.
        float impulse, fovX, fovY, minDist, maxDist;
        const char* message;
    } cases[] = {
        {"glass = { effect = 'e', impulse = -1 }", FLT_MAX, 1.1f, 0.9f, 1.0f, 50.0f, "must be positive!"},
        {"glass = { effect = 'e', impulse = 40 }", 40.0f, 1.1f, 0.9f, 1.0f, 50.0f, nullptr},
        {"glass = { impulse = 40 }", FLT_MAX, 1.1f, 0.9f, 1.0f, 50.0f, "glass.effect' not defined or invalid!"},
        {"glass = { effect = 'e' }", FLT_MAX, 1.1f, 0.9f, 1.0f, 50.0f, "glass.impulse' not defined or invalid!"},
        {"headlight = { fov_x = 10, fov_y = 200 }", FLT_MAX, 25.0f * 0.017453293f, 165.0f * 0.017453293f, 1.0f,
         50.0f, nullptr},
        {"headlight = { min_dist = 0, max_dist = 0.001 }", FLT_MAX, 1.1f, 0.9f, 0.01f, 0.01f, nullptr},
        {"headlight = { min_dist = 5, max_dist = 1e39 }", FLT_MAX, 1.1f, 0.9f, 5.0f, FLT_MAX, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        m_log.Clear();
        // Each row gets a def of its own, lit0, lit1 and so on, so no row inherits keys from the
        // one before.
        const std::string name = "lit" + std::to_string(n++);
        // The crush effect is named because a def without one logs an error, which would fail the
        // rows that expect a clean log.
        AddDefs("Def." + name + " = { class = 'Vehicle', model = 'car', settings = 'test',"
                        " crush_effect = 'default_effect', " + c.keys + " }");
        Vehicle* v = SpawnVehicle(name.c_str());
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v->glassImpulse, c.impulse) << c.keys;
        // The angles went through a conversion from degrees, so a small absolute tolerance is used
        // here; the distances are compared as floats.
        EXPECT_NEAR(v->headlightFovX, c.fovX, 1e-5f) << c.keys;
        EXPECT_NEAR(v->headlightFovY, c.fovY, 1e-5f) << c.keys;
        EXPECT_FLOAT_EQ(v->headlightMinDist, c.minDist) << c.keys;
        EXPECT_FLOAT_EQ(v->headlightMaxDist, c.maxDist) << c.keys;
        if (c.message)
            EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, c.message)) << c.keys << ": " << m_log.All();
        else
            EXPECT_TRUE(Errors().empty()) << c.keys << ": " << m_log.All();
    }
}

TEST_F(VehicleSpawnTest, MotorSoundTablesAndAlarmJoints) {
    // Two cars that differ in the names they refer to: the first finds its motor table and its
    // alarm bone, the second finds neither.
    AddDefs("CarMotor = { on_load = {}, off_load = {}, min_rpm = 1000, max_rpm = 7000 }"
                    " Def.motor_car = { class = 'Vehicle', model = 'car', settings = 'test',"
                    " crush_effect = 'default_effect', motor_snd = 'CarMotor',"
                    " alarm = { jointName = 'S5', effect = 'default_effect' } }"
                    " Def.lost_motor_car = { class = 'Vehicle', model = 'car', settings = 'test',"
                    " crush_effect = 'default_effect', motor_snd = 'NoSuchTable',"
                    " alarm = { jointName = 'Nowhere', effect = 'default_effect' } }");
    Vehicle* v = SpawnVehicle("motor_car");
    ASSERT_NE(v, nullptr);
    // Checked before the second car is spawned, since that one logs errors on purpose.
    EXPECT_TRUE(Errors().empty()) << m_log.All();
    EXPECT_TRUE(v->motor.description.IsValid());
    BaseEntity* alarm = GetEntityByHandle(v->alarmEffect);
    ASSERT_NE(alarm, nullptr);
    // The alarm effect hangs on the bone named by jointName; S5 is bone 7 of the car model.
    EXPECT_EQ(alarm->GetBoneIndex(), 7);
    Vehicle* lost = SpawnVehicle("lost_motor_car");
    ASSERT_NE(lost, nullptr);
    // Unlike a missing render model, a missing motor table or alarm joint does not stop the spawn:
    // the vehicle stays and the log tells what was left out. The bad joint leads to two lines, one
    // for the joint and one for the alarm table.
    EXPECT_FALSE(lost->IsRemoved());
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "failed to get table 'NoSuchTable' defined for lost_motor_car.motor_snd"));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "joint Nowhere not found. effect default_effect will not be added"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "'lost_motor_car': table 'alarm' not found or invalid."));
}

}  // namespace
}  // namespace vk2::ai::test
