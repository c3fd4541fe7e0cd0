// Filters: negation through the asking trigger, classes, name patterns,
// the player and the player's vehicle.
#include "level/filters.h"
#include "level/triggers.h"
#include "trigger_fixture.h"

namespace vk2::ai::test {
namespace {

using FiltersTest = LevelTest;

// The base filter passes every entity it is asked about here. Test does not look at negate; the
// trigger's PassesFilter turns the answer round. Code that calls Test directly therefore gets the
// answer without the negation.
TEST_F(FiltersTest, NegateTurnsEveryAnswerForTheAsker) {
    auto* filter = Make<BaseFilter>("BaseFilter", "all");
    auto* loc = Make<Location>("Location", "loc");
    ASSERT_TRUE(loc->SetProperty("filter", "all"));
    auto* crate = Make("victim", "crate");
    EXPECT_TRUE(filter->Test(crate));
    EXPECT_TRUE(loc->PassesFilter(crate));
    ASSERT_TRUE(filter->SetProperty("negate", "true"));
    EXPECT_TRUE(filter->Test(crate));
    EXPECT_FALSE(loc->PassesFilter(crate));
    EXPECT_FALSE(loc->PassesFilter(loc));
    EXPECT_TRUE(filter->HasFlag(EntityFlags::kNothingToRender));
    EXPECT_FALSE(filter->HasFlag(EntityFlags::kUpdating));
}

// A filter without a class tests for BaseEntity, so the crate passes too. With exact_test off a
// derived class counts; with it on the class must be the same one, so the TestMonster fails an
// exact BaseMonster.
TEST_F(FiltersTest, FilterClassByKindOrExactly) {
    auto* filter = Make<FilterClass>("FilterClass", "monsters");
    auto* monster = Make("monster", "orc");
    auto* crate = Make("victim", "crate");
    EXPECT_EQ(filter->GetTestClass(), &BaseEntity::s_classInfo);
    EXPECT_TRUE(filter->Test(crate));
    struct Case {
        const char* className;
        const char* exact;
        bool monsterPasses, cratePasses;
    };
    for (const Case& c : {Case{"BaseMonster", "0", true, false}, Case{"BaseMonster", "1", false, false},
                          Case{"TestMonster", "1", true, false}, Case{"BaseEntity", "0", true, true},
                          Case{"BaseEntity", "1", false, false}}) {
        ASSERT_TRUE(filter->SetProperty("filter_class", c.className));
        ASSERT_TRUE(filter->SetProperty("exact_test", c.exact));
        EXPECT_EQ(filter->Test(monster), c.monsterPasses) << c.className << " " << c.exact;
        EXPECT_EQ(filter->Test(crate), c.cratePasses) << c.className << " " << c.exact;
    }
    EXPECT_FALSE(filter->Test(nullptr));
}

// The filter keeps both a name and the class resolved from it. SetProperty refuses an unknown name
// and changes neither.
TEST_F(FiltersTest, AnUnknownClassKeepsTheOldOne) {
    auto* filter = Make<FilterClass>("FilterClass", "f");
    ASSERT_TRUE(filter->SetProperty("filter_class", "BaseMonster"));
    const ClassInfo* monsters = filter->GetTestClass();
    EXPECT_FALSE(filter->SetProperty("filter_class", "Nonsense"));
    EXPECT_EQ(filter->m_className, "BaseMonster");

    // Writing the field skips that check and leaves the name and the resolved class in
    // disagreement. PostSpawn then fails with an error and keeps the old class, so Test still has
    // a valid one to work with.
    filter->m_className = "Nonsense";  // as a level attribute sets it
    {
        LogCapture log;
        EXPECT_FALSE(filter->PostSpawn());
        EXPECT_EQ(log.Count(LogLevel::ERROR, "Bad class name 'Nonsense' for filter 'f'"), 1);
        EXPECT_EQ(filter->GetTestClass(), monsters);
    }
    SaveGame save;
    save.Begin();
    // The image carries the name, so loading resolves it again and reports the same error a second
    // time, again without losing the old class.
    filter->SaveRuntime(save);
    save.Finish();
    ASSERT_TRUE(save.CheckHeader());
    {
        LogCapture log;
        filter->LoadRuntime(save);
        EXPECT_EQ(log.Count(LogLevel::ERROR, "Bad class name 'Nonsense' for filter 'f'"), 1);
        EXPECT_EQ(filter->GetTestClass(), monsters);
    }
    filter->m_className = "TestMonster";
    EXPECT_TRUE(filter->PostSpawn());
    EXPECT_EQ(filter->GetTestClass(), &TestMonster::s_classInfo);
}

// Matching respects case, and a star ends the comparison: "c*xyz" passes "cabc" because the text
// after the star is not read. What stands before it must be there in full, so "cra*" passes "cra"
// but not "cr". An empty pattern passes any name.
TEST_F(FiltersTest, NamePatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool passes;
    };
    const Case cases[] = {
        {"crate", "crate", true},   {"crate", "Crate", false},  {"crate", "crates", false},
        {"crate", "crat", false},   {"cra*", "crate", true},    {"cra*", "cra", true},
        {"cra*", "Crate", false},   {"cra*", "cr", false},      {"*", "anything", true},
        {"*", "", true},            {"", "anything", true},     {"c*xyz", "cabc", true},
        {"crate*", "crate", true},  {"a*", "b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NameMatchesPattern(c.pattern, c.name), c.passes) << c.pattern << " " << c.name;

    auto* filter = Make<FilterName>("FilterName", "named");
    ASSERT_TRUE(filter->SetProperty("filter_name", "cra*"));
    EXPECT_TRUE(filter->Test(Make("victim", "crate7")));
    EXPECT_FALSE(filter->Test(Make("victim", "Crate8")));
    EXPECT_FALSE(filter->Test(nullptr));
}

TEST_F(FiltersTest, FilterPlayerPassesTheLivingPlayerOnly) {
    auto* filter = Make<FilterPlayer>("FilterPlayer", "player");
    auto* hero = Make("character", "hero");
    auto* other = Make("character", "other");
    EXPECT_FALSE(filter->Test(hero));  // no player without the hooks
    TestPlayerHooks hooks;
    hooks.entity = hero;
    // The hooks object is a local whose address is registered globally, so it has to be
    // unregistered before the test returns. The checks in between are non-fatal and can't leave
    // early.
    SetPlayerCharacterHooks(&hooks);
    EXPECT_TRUE(filter->Test(hero));
    EXPECT_FALSE(filter->Test(other));
    EXPECT_FALSE(filter->Test(nullptr));
    hero->SetFlag(EntityFlags::kDead, true);
    EXPECT_FALSE(filter->Test(hero));
    SetPlayerCharacterHooks(nullptr);
}

// Unlike the player filter, this one needs no player hooks: it goes by the vehicle's own
// playerDriven flag. A character is no vehicle and fails, and so does a wreck that still has the
// flag set.
TEST_F(FiltersTest, FilterPlayerVehiclePassesALivingPlayerDrivenVehicle) {
    auto* filter = Make<FilterPlayerVehicle>("FilterPlayerVehicle", "pv");
    auto* car = Make<TestVehicle>("vehicle", "car");
    auto* walker = Make("character", "walker");
    EXPECT_FALSE(filter->Test(car));
    car->controls.playerDriven = true;
    EXPECT_TRUE(filter->Test(car));
    EXPECT_FALSE(filter->Test(walker));
    EXPECT_FALSE(filter->Test(nullptr));
    car->SetFlag(EntityFlags::kDead, true);
    EXPECT_FALSE(filter->Test(car));
}

}  // namespace
}  // namespace vk2::ai::test
