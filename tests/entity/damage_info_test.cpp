// Damage records: constructors, type names and the damage log line.
#include "entity/damage_info.h"
#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

TEST(DamageInfoTest, TypeNames) {
    struct Case {
        uint32_t type;
        const char* name;
    };
    // Modifier bits are appended to the base name with '|'. A value with modifiers but no known
    // base still starts with "<BAD TYPE>". With all bits set the text is cut in the middle of a
    // name, after 67 characters.
    const Case cases[] = {
        {0x6, "DMG_SWORD"},
        {0x100000, "<BAD TYPE>|DMG_NEVERGIB"},
        {0x401 | 0x300000, "DMG_GENERIC|DMG_NEVERGIB|DMG_ALWAYSGIB"},
        {0x800 | 0x4000000, "DMG_POISON|DMG_STRONG_ATTACK"},
        {0, "<BAD TYPE>"},
        {0xFFFFFFFF, "DMG_GENERIC|DMG_NEVERGIB|DMG_ALWAYSGIB|DMG_IGNORE_DAMAGE_SCALE|DMG_"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(GetDamageTypeName(c.type)), c.name) << std::hex << c.type;
}

TEST(DamageInfoTest, Constructors) {
    BaseEntity a, b;
    DamageInfo d;
    EXPECT_EQ(d.inflictor, nullptr);
    EXPECT_EQ(d.amount, 0.0f);
    d.InitWithDirection(Vec3(0, 0, 1), Vec3(1, 2, 3), 5.0f, &a, &b, DamageType::kBullet);
    d.extra = 9;
    // The same record is filled again on purpose: Init must clear the point, direction and extra
    // left by the lines above.
    d.Init(&b, &a, 2.0f, DamageType::kClub);
    EXPECT_EQ(d.inflictor, &b);
    EXPECT_EQ(d.attacker, &a);
    EXPECT_EQ(d.point.x, 0.0f);
    EXPECT_EQ(d.direction.z, 0.0f);
    EXPECT_EQ(d.extra, 0);
    d.InitAtPoint(Vec3(1, 2, 3), 4.0f, &a, nullptr, DamageType::kFall);
    EXPECT_EQ(d.point.y, 2.0f);
    EXPECT_EQ(d.direction.z, 0.0f);
    EXPECT_EQ(d.type, DamageType::kFall);
    const ClassDesc& desc = DamageInfo::StaticClassDesc();
    // The inflictor is the one member described for saving, so the other fields are not covered by
    // this class record.
    ASSERT_EQ(desc.count, 1);
    EXPECT_EQ(std::string(desc.entries[0].memberName), "m_inflictor");
    EXPECT_EQ(desc.entries[0].flags, DescFlags::kSaved);
    EXPECT_EQ(desc.parent, nullptr);
}

class LogDamageTest : public EntityTest {};

// An inflictor without a name is shown by its definition, 'crate', and one with neither as 'n/a'.
// The damaged entity has no such fallback: the unnamed crate is 'n/a' as a target in the third
// line.
TEST_F(LogDamageTest, NamesFallBackToDefsAndNA) {
    ASSERT_TRUE(LoadDefs("Def = { crate = { class = 'Crate' } }"));
    Crate* target = Spawn("crate", "target");
    Crate* unnamed = Spawn("crate", nullptr);
    BaseEntity loose;
    // Captures the console level alone, so other log output cannot add lines to the comparison.
    LogCapture log(static_cast<uint32_t>(LogLevel::CONSOLE));
    DamageInfo d;
    d.Init(unnamed, &loose, 12.5f, DamageType::kSword);
    LogDamage(target, d);
    d.Init(nullptr, target, 1.0f, 0);
    LogDamage(nullptr, d);
    LogDamage(unnamed, d);
    EXPECT_EQ(log.Console(),
              (std::vector<std::string>{
                  "Damage to 'target': inflictor 'crate', attacker 'n/a', type 'DMG_SWORD', value 12.500",
                  "Damage to 'n/a': inflictor 'n/a', attacker 'target', type '<BAD TYPE>', value 1.000",
                  "Damage to 'n/a': inflictor 'n/a', attacker 'target', type '<BAD TYPE>', value 1.000"}));
}

}  // namespace
}  // namespace vk2::ai::test
