// Pick-up items and cocoons: what they give, when they stay, the dynamic
// ammunition box's type, the precache of dropped items, the cocoon's units,
// regrowth and the guard cocoon's puzzle.
#include <gtest/gtest.h>

#include "actors/cocoons.h"
#include "actors/items.h"
#include "actors/weapon_fixture.h"
#include "level/item_precache.h"

namespace vk2::ai::test {
namespace {

// Spawns pick-up items and cocoons from Lua defs written in the fixture, hands them to a player
// and reads back what changed. SetUp loads the defs on top of the weapon fixture and gives the
// human model a harvest animation that the regrowth test times. The item tests go through
// ItemBase::Take or Use, then look at the player's reserves and at whether the item was marked
// removed. The cocoon tests keep one order, StartHarvest, SetHarvestProgress, OnHarvested, then
// container frames, and follow m_state through it. The last two tests check the class records and
// the methods Lua can call.
class ItemsTest : public WeaponTest {
protected:
    // The numbers expected below come from these entries, so an amount changed here has to be
    // changed in the tests too: 25 rounds from rifle_box, 6 shells from dynamic_box. Keys left out
    // matter as well: cocoon has no gene_count and so yields no gene units.
    static constexpr const char* kOwnDefs = R"(
        Weapons_AKM = { class = 'WeaponAKM', model = 'gun', clip_size = 30 },
        Weapons_Shotgun = { class = 'WeaponShotgun', model = 'gun', clip_size = 8 },
        kit = { class = 'ItemHealthkit', model = 'gun', amount = 10, touch_sound = 'pick', physics = { solid_type = 2 } },
        bigkit = { class = 'ItemHealthkit', model = 'gun', amount = 50, player_only = false },
        rifle_box = { class = 'ItemAmmoBox', ammo_type = 1, amount = 25 },
        bad_box = { class = 'ItemAmmoBox', ammo_type = 7 },
        dynamic_box = { class = 'ItemAmmoBoxDynamic', amount_akm = 30, amount_shotgun = 6 },
        grenades = { class = 'ItemGrenadeBox', amount = 2 },
        cocoon = { class = 'Cocoon', model = 'human', health_charge = 10, soul_charge = 5 },
        gene_cocoon = { class = 'Cocoon', model = 'human', gene_count = 2 },
        guard = { class = 'GuardCocoon', model = 'human', health_charge = 10 },
        reactor = { class = 'GuardCocoon', model = 'human', alien_reactor_cocoon = true },
        hero = { class = 'TestMonster', health = 100 },
    )";
    // The base SetUp must run first, because the animation is added through Models()["human"],
    // which has to exist by then.
    void SetUp() override {
        WeaponTest::SetUp();
        ASSERT_TRUE(WeaponDefs(kOwnDefs));
        Models()["human"]->Add({"harvest", rend::GetActivityId("HARVEST_WAIT"), 0.5f});
    }
    template <typename T = ItemBase>
    T* Item(const char* def) {
        // The cast is unchecked, so T has to match the class named in the def.
        return static_cast<T*>(m_container->SpawnEntityByDefName(def, nullptr));
    }
};

TEST_F(ItemsTest, AHealthKitHealsUpToTheMaximumAndGoes) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    ItemBase* kit = Item("kit");
    ASSERT_NE(ItemBase::Cast(kit), nullptr);
    EXPECT_TRUE(kit->HasFlag(EntityFlags::kUsable));
    EXPECT_FALSE(kit->HasFlag(EntityFlags::kDamageable));
    ItemBase::Take(p, kit);
    EXPECT_FALSE(kit->IsRemoved()) << "full health: the kit stays";
    EXPECT_FLOAT_EQ(p->GetHealth(), 100.0f);
    // 95 + 10 would be 105; the heal is cut at 100, and a kit that was partly wasted is still used
    // up.
    p->SetHealth(95.0f);
    // Use is the other way to take an item. Its false result is no refusal: the kit heals and goes
    // all the same.
    EXPECT_FALSE(kit->Use(p, nullptr, 1));
    EXPECT_FLOAT_EQ(p->GetHealth(), 100.0f);
    EXPECT_TRUE(kit->IsRemoved());
}

TEST_F(ItemsTest, OnlyThePlayerTakesAPlayerOnlyItem) {
    PlayerCharacter* p = SpawnPlayer();
    BaseEntity* other = m_container->SpawnEntityByDefName("hero", nullptr);
    ASSERT_TRUE(p && other);
    // At 40 health either kit could heal in full, so a refusal below can't come from full health.
    p->SetHealth(40.0f);
    ItemBase* kit = Item("kit");
    ItemBase::Take(other, kit);
    EXPECT_FALSE(kit->IsRemoved());
    ItemBase::Take(kit, kit);  // not a character
    EXPECT_FALSE(kit->IsRemoved());
    // Anyone may take the big kit; the player is the one healed.
    ItemBase* big = Item("bigkit");
    EXPECT_FALSE(big->m_onlyForPlayer);
    ItemBase::Take(other, big);
    EXPECT_TRUE(big->IsRemoved());
    // 40 + 50 = 90, which also shows that the two refused takes of the small kit added nothing.
    EXPECT_FLOAT_EQ(p->GetHealth(), 90.0f);
}

TEST_F(ItemsTest, AmmunitionAndGrenadeBoxesFillTheReserves) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    ItemBase* box = Item("rifle_box");
    ItemBase::Take(p, box);
    EXPECT_EQ(p->m_ammo[kAmmoRifle], 25);
    EXPECT_TRUE(box->IsRemoved());
    ItemBase* bad = Item("bad_box");
    // Ammunition type 7 gives the player nothing, and a box that gives nothing is not consumed.
    ItemBase::Take(p, bad);
    EXPECT_FALSE(bad->IsRemoved());
    // Filled from m_maxAmmo and not from a literal, so the case holds when the def's limit
    // changes.
    p->m_ammo[kAmmoRifle] = p->m_maxAmmo[kAmmoRifle];
    ItemBase* full = Item("rifle_box");
    ItemBase::Take(p, full);
    EXPECT_FALSE(full->IsRemoved()) << "a full reserve leaves the box";
    ItemBase::Take(p, Item("grenades"));
    EXPECT_EQ(p->m_grenadeCount, 2);
}

// The box settles its type when it spawns, from the ranged weapon held at that moment. That is why
// a new box is spawned after each change of weapon.
TEST_F(ItemsTest, TheDynamicBoxTakesTheTypeOfTheHeldWeapon) {
    {
        vk2::test::LogCapture log;
        // Has to come before SpawnPlayer: without a player the box still spawns, but with no type
        // and a line in the log.
        auto* orphan = Item<ItemAmmoBoxDynamic>("dynamic_box");
        ASSERT_NE(orphan, nullptr);
        EXPECT_EQ(orphan->m_ammoType, kAmmoNone);
        EXPECT_TRUE(log.Contains("Can't spawn ItemAmmoBoxDynamic EntityDef 'dynamic_box' when no player"));
    }
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Item<ItemAmmoBoxDynamic>("dynamic_box")->m_ammoType, kAmmoRifle) << "no ranged weapon";
    p->EquipRangedWeapon(Weapon("Weapons_Shotgun"));
    auto* shells = Item<ItemAmmoBoxDynamic>("dynamic_box");
    EXPECT_EQ(shells->m_ammoType, kAmmoShells);
    // The def holds an amount for each of the two weapons; a box that became shells gives 6, not
    // the 30 meant for the rifle.
    ItemBase::Take(p, shells);
    EXPECT_EQ(p->m_ammo[kAmmoShells], 6) << "amount_shotgun";
    // kAmmoRifle is also the fallback without a gun, but coming after the shotgun it shows that
    // the type changes back with the weapon.
    p->EquipRangedWeapon(Weapon("Weapons_AKM"));
    EXPECT_EQ(Item<ItemAmmoBoxDynamic>("dynamic_box")->m_ammoType, kAmmoRifle);
}

TEST_F(ItemsTest, ItemsJoinThePickUpGroup) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    ItemBase* kit = Item("kit");
    // Bounds are set by hand before CreatePhysics, so the body is a box 0.4 on a side whatever the
    // model's size.
    kit->SetLocalBounds({-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f});
    ASSERT_TRUE(kit->CreatePhysics());
    ASSERT_NE(kit->GetPhysicsObject(), nullptr);
    EXPECT_EQ(kit->GetPhysicsObject()->GetCollisionGroup(), kItemGroup);
}

// Precaching goes by def name and needs no player: even dynamic_box, which complains when spawned
// without one, returns true.
TEST_F(ItemsTest, PrecachingAnItemNeedsItsDef) {
    vk2::test::LogCapture log;
    EXPECT_TRUE(PrecacheItemDef("kit"));
    EXPECT_TRUE(PrecacheItemDef("dynamic_box"));
    EXPECT_FALSE(PrecacheItemDef("no_such_item"));
    EXPECT_TRUE(log.Contains("PrecacheItemDef: Failed to find EntityDef 'no_such_item'"));
}

TEST_F(ItemsTest, CocoonUnitsFollowTheHarvestLevels) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    // The units follow this second row: level 2 gives 3 units, and the script test below has level
    // 1 and reads 2. The charges of 10 and 5 in the def are not the unit counts.
    p->m_abilityLevels2[0] = 2;
    p->m_abilityLevels1[0] = 0;
    auto* c = Item<Cocoon>("cocoon");
    ASSERT_NE(Cocoon::Cast(c), nullptr);
    EXPECT_EQ(c->GetUseableType(), 3);
    Cocoon::StartHarvest(c);
    EXPECT_EQ(c->m_state, CocoonState::kHarvestStarted);
    EXPECT_EQ(c->m_healthUnit, 3);
    EXPECT_EQ(c->m_energyUnit, 3);
    EXPECT_EQ(c->m_geneUnit, 0) << "no genes in the def";
    auto* genes = Item<Cocoon>("gene_cocoon");
    Cocoon::StartHarvest(genes);
    EXPECT_EQ(genes->m_geneUnit, 3);
    // The gene count is the def's own 2, while the units come from the harvest level, so the two
    // numbers differ.
    EXPECT_EQ(Cocoon::GetGeneCount(genes), 2);
    auto* guard = Item<Cocoon>("guard");
    Cocoon::StartHarvest(guard);
    EXPECT_EQ(guard->m_healthUnit, 0) << "a puzzle cocoon gets no units";
    EXPECT_EQ(guard->GetPuzzleType(), 1);
    // Same class as the guard; the def's alien_reactor_cocoon key turns puzzle type 1 into 2.
    EXPECT_EQ(Item<Cocoon>("reactor")->GetPuzzleType(), 2);
}

TEST_F(ItemsTest, AHarvestedCocoonRegrowsAfterItsTimeoutOrStaysEmpty) {
    struct Case {
        float timeout;
        int finalState;
    };
    // A timeout of 1 leads through kRegrowing back to kReady; a negative one ends in kEmptied,
    // with updates switched off.
    for (const Case& c : {Case{1.0f, CocoonState::kReady}, Case{-1.0f, CocoonState::kEmptied}}) {
        auto* cocoon = Item<Cocoon>("cocoon");
        ASSERT_NE(cocoon, nullptr);
        cocoon->m_regenTimeout = c.timeout;
        Cocoon::StartHarvest(cocoon);
        Cocoon::SetHarvestProgress(cocoon, 0.5f);
        EXPECT_EQ(cocoon->m_state, CocoonState::kHarvesting);
        EXPECT_FLOAT_EQ(cocoon->MaterialParameter(0), 0.5f);
        // Parameter 0 carries the progress itself, parameter 1 a smaller value, 0.65 of it at this
        // point.
        EXPECT_FLOAT_EQ(cocoon->MaterialParameter(1), 0.325f);
        // With true the cocoon stops being usable at once, before its animation has ended.
        cocoon->OnHarvested(nullptr, true);
        EXPECT_FALSE(cocoon->HasFlag(EntityFlags::kUsable));
        // The harvest animation (0.5 s) ends, then the regrowth waits.
        float t = 0.0f;
        // The 5 s cap ends the loop if the state never changes, so the test fails at the checks
        // below instead of hanging.
        while (cocoon->m_state == CocoonState::kHarvesting && t < 5.0f) {
            ++GameClock::frameCount;
            m_container->Think(0.05f);
            t += 0.05f;
        }
        // 0.5 s of animation plus one frame of 0.05 s; the tolerance allows about two frames
        // either way.
        EXPECT_NEAR(t, 0.55f, 0.11f) << c.timeout;
        if (c.timeout < 0.0f) {
            EXPECT_EQ(cocoon->m_state, CocoonState::kEmptied);
            EXPECT_FALSE(cocoon->HasFlag(EntityFlags::kUpdating));
            continue;
        }
        ASSERT_EQ(cocoon->m_state, CocoonState::kRegrowing);
        float regrow = 0.0f;
        while (cocoon->m_state == CocoonState::kRegrowing && regrow < 5.0f) {
            ++GameClock::frameCount;
            m_container->Think(0.05f);
            regrow += 0.05f;
        }
        // A timeout of 1 still waits 2 s, about 40 steps of 0.05 s.
        EXPECT_NEAR(regrow, 2.0f, 0.11f) << "the larger of the timeout and 2 s";
        EXPECT_EQ(cocoon->m_state, c.finalState);
        EXPECT_TRUE(cocoon->HasFlag(EntityFlags::kUsable));
    }
}

TEST_F(ItemsTest, AGuardCocoonRefusesTheHarvestUntilItsPuzzleIsSolved) {
    {
        vk2::test::LogCapture log;
        auto* bare = Item<GuardCocoon>("guard");
        // A missing puzzle id is reported in the log, yet PostSpawn succeeds.
        EXPECT_TRUE(bare->PostSpawn());
        EXPECT_TRUE(log.Contains("not seted Puzzle Id"));
    }
    auto* guard = Item<GuardCocoon>("guard");
    guard->m_harvestPuzzleId = 4;
    guard->m_regenTimeout = 3.0f;
    EXPECT_TRUE(guard->PostSpawn());
    // PostSpawn replaces the 3 s set above with -1, the value that left a cocoon empty in the
    // regrowth test.
    EXPECT_FLOAT_EQ(guard->m_regenTimeout, -1.0f);
    Cocoon::StartHarvest(guard);
    Cocoon::SetHarvestProgress(guard, 0.8f);
    // With false the harvest is undone: the cocoon is ready and usable again, its material
    // parameter is back at 1 and it idles.
    guard->OnHarvested(nullptr, false);
    EXPECT_EQ(guard->m_state, CocoonState::kReady);
    EXPECT_TRUE(guard->HasFlag(EntityFlags::kUsable));
    EXPECT_FLOAT_EQ(guard->MaterialParameter(0), 1.0f);
    EXPECT_EQ(guard->GetCurrentActivity(), kActivityIdle);
    guard->OnHarvested(nullptr, true);
    EXPECT_FALSE(guard->HasFlag(EntityFlags::kUsable));
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

// The method table ends at an entry without a name. A null record or a record without a table
// counts as 0.
int MethodCount(const ClassInfo* record) {
    int n = 0;
    for (const ScriptMethod* m = record ? record->methods : nullptr; m && m->name; ++m) ++n;
    return n;
}

TEST_F(ItemsTest, TheRecordsCarryTheirSizesFactoriesAndMethods) {
    struct Case {
        const char* name;
        uint32_t size;
        int methods;
    };
    // Sizes come from sizeof and follow a class as it grows; the method counts are literals and
    // need an edit when a script method is added.
    for (const Case& c : {Case{"ItemBase", sizeof(ItemBase), 0}, Case{"ItemHealthkit", sizeof(ItemHealthkit), 0},
                          Case{"ItemAmmoBox", sizeof(ItemAmmoBox), 0},
                          Case{"ItemAmmoBoxDynamic", sizeof(ItemAmmoBoxDynamic), 0},
                          Case{"ItemGrenadeBox", sizeof(ItemGrenadeBox), 0}, Case{"Cocoon", sizeof(Cocoon), 5},
                          Case{"GuardCocoon", sizeof(GuardCocoon), 5},
                          // The player's 21 and the HUD's GetAmmo.
                          Case{"PlayerCharacter", sizeof(PlayerCharacter), 22}}) {
        const ClassInfo* record = FindClassInfo(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->instanceSize, c.size) << c.name;
        EXPECT_NE(record->create, nullptr) << c.name;
        EXPECT_EQ(MethodCount(record), c.methods) << c.name;
    }
}

TEST_F(ItemsTest, TheCocoonsScriptMethodsReadItsUnits) {
    PlayerCharacter* p = SpawnPlayer();
    ASSERT_NE(p, nullptr);
    p->m_abilityLevels2[0] = 1;
    auto* c = static_cast<Cocoon*>(m_container->SpawnEntityByDefName("gene_cocoon", "pod"));
    auto* g = static_cast<GuardCocoon*>(m_container->SpawnEntityByDefName("reactor", "guard"));
    ASSERT_TRUE(c && g);
    g->m_harvestPuzzleId = 7;
    Cocoon::StartHarvest(c);
    // C and G stay behind as Lua globals for the Show calls. The names given at the spawn are what
    // the lookup finds.
    ASSERT_TRUE(Run("C = SystemGetGlobalObject('EntityContainer'):FindEntityByName('pod')"
                    " G = SystemGetGlobalObject('EntityContainer'):FindEntityByName('guard')"));
    EXPECT_EQ(Show("C:GetGeneUnits()"), "2");
    // Health and energy read 0 because this def has no charge of either kind.
    EXPECT_EQ(Show("C:GetHealthUnits()"), "0");
    EXPECT_EQ(Show("C:GetEnergyUnits()"), "0");
    EXPECT_EQ(Show("C:GetPuzzleType()"), "0");
    EXPECT_EQ(Show("C:GetHarvestPuzzleId()"), "0");
    EXPECT_EQ(Show("G:GetPuzzleType()"), "2");
    EXPECT_EQ(Show("G:GetHarvestPuzzleId()"), "7");
}

}  // namespace
}  // namespace vk2::ai::test
