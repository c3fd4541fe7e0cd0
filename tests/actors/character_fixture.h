// The level world of the level tests with the characters' classes: a test
// character that records the calls BaseCharacter makes on itself, a stand-in
// elevator and the defs of the floors, walls and items the mover meets.
#pragma once

#include <string>
#include <vector>

#include "actors/actor_classes.h"
#include "actors/base_character.h"
#include "entity/damage_info.h"
#include "level/blast_fixture.h"

namespace vk2::ai::test {

// A BaseCharacter on the human hull that records what is done to it.
class TestCharacter : public BaseCharacter {
public:
    static ClassInfo s_classInfo;
    TestCharacter() {
        SetClassInfo(&s_classInfo);
        m_hullType = 0;
    }
    void Killed(const DamageInfo& info) override {
        kills.push_back(info);
        BaseCharacter::Killed(info);
    }
    void TakeDamage(const DamageInfo& info) override {
        damage.push_back(info);
        BaseCharacter::TakeDamage(info);
    }
    void PickUpItem(BaseEntity* item) override { pickedUp.push_back(item); }
    void OnBumpEntity(BaseEntity* entity, const Vec3& velocity) override {
        bumped.push_back(entity);
        bumpVelocity = velocity;
    }
    void OnSteppedOn(BaseEntity* entity) override { steppedOnBy.push_back(entity); }

    std::vector<DamageInfo> kills;
    std::vector<DamageInfo> damage;
    std::vector<BaseEntity*> pickedUp;
    std::vector<BaseEntity*> bumped;
    std::vector<BaseEntity*> steppedOnBy;
    Vec3 bumpVelocity;
};
// The parent is the BaseCharacter record, set at SetUp.
inline ClassInfo TestCharacter::s_classInfo("TestCharacter", sizeof(TestCharacter),
                                            &CreateClassInstance<TestCharacter>, &DestroyClassInstance, nullptr);

// Stands in for the elevators: an entity of the "Elevator" record.
class FakeElevator : public AnimatedEntity {
public:
    FakeElevator() { SetClassInfo(FindClassInfo("Elevator")); }
    Vec3 velocity;
};

class CharacterTest : public LevelWorldTest {
protected:
    static constexpr const char* kCharacterDefs = R"(
        hero = { class = 'TestCharacter' },
        floor = { class = 'BaseEntity', physics = { solid_type = 2, static = true } },
        elevator = { class = 'Elevator', physics = { solid_type = 2, kinematic = true } },
        item = { class = 'BaseEntity', physics = { solid_type = 2, static = true } },
    )";

    void SetUp() override {
        LevelWorldTest::SetUp();
        RegisterActorClasses();
        TestCharacter::s_classInfo.parent = BaseCharacter::s_record;
        RegisterClassInfo(TestCharacter::s_classInfo);
        FillEntityClassRecord("Elevator", sizeof(FakeElevator), &CreateClassInstance<FakeElevator>, nullptr);
        GameClock::delta = 0.02f;
    }
    void TearDown() override {
        SetElevatorVelocityHook(nullptr);
        LevelWorldTest::TearDown();
        FillEntityClassRecord("Elevator", 0, nullptr, nullptr);
    }

    bool CharacterDefs(const std::string& own = "") { return Defs(std::string(kCharacterDefs) + own); }

    TestCharacter* Hero(const Vec3& at, const char* def = "hero") {
        auto* hero = static_cast<TestCharacter*>(m_container->SpawnEntityByDefName(def, "hero"));
        EXPECT_NE(hero, nullptr);
        if (hero) hero->SetPosition(at);
        return hero;
    }
    // A static box of the half extents centred at the point.
    BaseEntity* Block(const Vec3& centre, const Vec3& half, const char* def = "floor") {
        return Place(def, centre, half);
    }
    // A static box whose top face is the plane through the point, tilted
    // about the X axis by the angle (degrees): the ground falls away along +Z.
    BaseEntity* Slope(const Vec3& top, float degrees) {
        BaseEntity* e = m_container->SpawnEntityByDefName("floor", nullptr);
        if (!e) return nullptr;
        const float a = degrees * 3.14159265f / 180.0f;
        Matrix44 m;
        m.SetRotationAxis(Vec3{1, 0, 0}, -a);
        const Vec3 up = m.GetRow(1);
        m.SetRow(3, top - up * 0.5f, 1.0f);
        e->SetTransform(m);
        e->SetLocalBounds({-20, -0.5f, -20}, {20, 0.5f, 20});
        EXPECT_TRUE(e->CreatePhysics());
        return e;
    }
};

}  // namespace vk2::ai::test
