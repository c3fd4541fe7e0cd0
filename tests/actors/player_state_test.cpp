// The player state entities: the one EnvPlayerState of a level, its
// ability actions and events, and LogicChangePlayer.
#include "player_fixture.h"

namespace vk2::ai::test {
namespace {

// Checks the level entities through which a map changes the player: one that switches abilities
// and reports player events, and one that replaces the player by another definition. A test reads
// a small level, sends actions the way a map would, and then looks at the player's members, the
// posted messages and a counter entity that records what reaches it. Only one EnvPlayerState may
// be registered at a time, and its static entry points go through that instance. Fired events
// reach their targets only after a delivery step, and removed entities are gone only after further
// frames.
class PlayerStateTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_TRUE(PlayerDefs());
        // The script side: post effects and the gene puzzle, counting calls.
        ASSERT_TRUE(Run(R"(
            calls = {}
            PostEffects = { EndAlienView = function() calls.EndAlienView = (calls.EndAlienView or 0) + 1 return true end }
            UI = { PuzzleGetNumActiveGenes = function(ability, row) return ability + row * 10 end }
        )"));
    }
    // A function that was never called has no entry in the table, and the "or 0" turns that into a
    // count of zero.
    int Calls(const char* name) { return std::atoi(Show(std::string("calls.") + name + " or 0").c_str()); }
    // The cast is not checked, so the name has to belong to an EnvPlayerState; an unknown name
    // gives null.
    EnvPlayerState* State(const char* name = "state") {
        return static_cast<EnvPlayerState*>(m_container->GetEntityByName(name));
    }
    // The action carries neither activator nor sender, so an activator seen later must have been
    // filled in by the entity itself.
    void Act(BaseEntity* e, const char* action) { ASSERT_TRUE(e->AcceptEvent(action, nullptr, nullptr, Variant())); }
};

TEST_F(PlayerStateTest, ASecondEnvPlayerStateGoesAndTheFirstStillFires) {
    // The action list ties the pain event to the counter, which makes it visible whether the event
    // was really sent.
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="counter" Def="counter" Pos="0 0 0"/>
        <Entity Name="state" Def="EnvPlayerState" Pos="0 0 0">
          <ActionList Name="m_onPlayerPain"><FireAction Target="counter" Action="Pain" TimesToFire="-1"/></ActionList>
        </Entity>)"));
    EnvPlayerState* first = State();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EnvPlayerState::s_instance, first);
    {
        LogCapture log;
        BaseEntity* second = m_container->SpawnEntityByDefName("EnvPlayerState", "extra");
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(log.Has(LogLevel::ERROR,
                            "EnvPlayerState: Only single entity of this class is allowed (entity 'extra' ignored)"));
        // The extra entity is still handed to its caller, but already marked for removal.
        EXPECT_TRUE(second->IsRemoved());
    }
    // The marked entity stays in the container for now, so frames must pass before its name can be
    // looked up in vain.
    Frame();
    Frame();
    EXPECT_EQ(m_container->GetEntityByName("extra"), nullptr);
    // The extra one's end must not clear a registration that belongs to the first.
    EXPECT_EQ(EnvPlayerState::s_instance, first);
    PlayerCharacter* p = SpawnPlayer();
    EnvPlayerState::FireOnPain(p);
    // Until this step the action is only queued and the counter has seen nothing.
    Deliver();
    auto* counter = static_cast<EventCounter*>(m_container->GetEntityByName("counter"));
    ASSERT_EQ(counter->actions.size(), 1u);
    EXPECT_EQ(counter->actions[0], "Pain");
    EXPECT_EQ(counter->lastActivator, p);
    // The level's end clears the registration.
    first->Remove();
    // From here on the pointer to the first entity must not be used, as these frames clear it
    // away.
    Frame();
    Frame();
    EXPECT_EQ(EnvPlayerState::s_instance, nullptr);
    EnvPlayerState::FireOnPain(p);  // nothing without an instance
}

TEST_F(PlayerStateTest, AbilityActionsSetTheBitOnceAndPostTheChange) {
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="state" Def="EnvPlayerState" Pos="0 0 0"/>)"));
    EnvPlayerState* s = State();
    // Without a player nothing happens.
    Act(s, "EnableRageMode");
    // The change is posted only when there is a player whose bit can change.
    EXPECT_TRUE(Posted(50026).empty());
    PlayerCharacter* p = SpawnPlayer();
    Act(s, "EnableRageMode");
    Act(s, "EnableRageMode");
    // Posted returns what has come in since it was last asked, so both enables are covered here
    // and only the first made a message.
    const std::vector<BusMessage> got = Posted(50026);
    ASSERT_EQ(got.size(), 1u);
    // The first number is the ability, 1 for rage mode, and the second is 1 for on and 0 for off.
    EXPECT_EQ(got[0].a, 1);
    EXPECT_EQ(got[0].b, 1);
    // Ability 1 is bit 1, so the mask is 1 << 1 = 2.
    EXPECT_EQ(p->m_alowedAbilities, 0x2);
    // The gene puzzle's counts, clamped to 0..5: row 1 gives 11, row 2 21.
    EXPECT_EQ(p->m_abilityLevels1[1], 5);
    EXPECT_EQ(p->m_abilityLevels2[1], 5);
    // Disabling while raging ends rage mode; a disallowed ability has levels 0.
    p->rageMode = true;
    Act(s, "DisableRageMode");
    EXPECT_FALSE(p->rageMode);
    EXPECT_EQ(p->m_abilityLevels1[1], 0);
    const std::vector<BusMessage> off = Posted(50026);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].b, 0);
    Act(s, "DisableRageMode");
    // Switching off what is already off changes no bit, so it posts nothing, just like the second
    // enable above.
    EXPECT_TRUE(Posted(50026).empty());
    // Each action names its ability's bit.
    const std::pair<const char*, int> table[] = {{"Harvest", 0}, {"AlienView", 2}, {"Shield", 3},
                                                 {"SwarmIsolate", 4}, {"AbilityEvolution", 5},
                                                 {"AbilityTransformation", 6}};
    for (const auto& [name, bit] : table) {
        Act(s, (std::string("Enable") + name).c_str());
        // The whole mask is compared, not one bit. This works because each round ends with the
        // mask at 0, and it shows that no action touches another ability.
        EXPECT_EQ(p->m_alowedAbilities, 1 << bit) << name;
        Act(s, (std::string("Disable") + name).c_str());
        EXPECT_EQ(p->m_alowedAbilities, 0) << name;
    }
}

TEST_F(PlayerStateTest, DisableShieldAndAlienViewEndWhatRuns) {
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="counter" Def="counter" Pos="0 0 0"/>
        <Entity Name="state" Def="EnvPlayerState" Pos="0 0 0">
          <ActionList Name="m_onDeactivateAlienView"><FireAction Target="counter" Action="Off" TimesToFire="-1"/></ActionList>
        </Entity>)"));
    EnvPlayerState* s = State();
    auto* counter = static_cast<EventCounter*>(m_container->GetEntityByName("counter"));
    PlayerCharacter* p = SpawnPlayer();
    Act(s, "EnableShield");
    p->m_wantBlocking = true;
    // Blocking is what the shield runs on, so taking the ability away must also drop a block that
    // is being asked for.
    Act(s, "DisableShield");
    EXPECT_FALSE(p->m_wantBlocking);

    // Off already: only the bit.
    Act(s, "EnableAlienView");
    Act(s, "DisableAlienView");
    Deliver();
    EXPECT_EQ(p->m_alowedAbilities, 0);
    EXPECT_EQ(Calls("EndAlienView"), 0);
    EXPECT_TRUE(counter->actions.empty());
    // On: switched off, the post effect and one event.
    Act(s, "EnableAlienView");
    // The view is switched on by hand, so neither a script call nor an event of its start mixes
    // into the counts.
    p->m_alienView = true;
    Act(s, "DisableAlienView");
    Deliver();
    EXPECT_FALSE(p->m_alienView);
    EXPECT_EQ(Calls("EndAlienView"), 1);
    // Exactly one entry also proves that the earlier disable, with the view off, sent nothing.
    EXPECT_EQ(counter->actions, std::vector<std::string>{"Off"});
    // The action came without an activator, so the player is put in as the one who caused the
    // event.
    EXPECT_EQ(counter->lastActivator, p);
}

TEST_F(PlayerStateTest, ToggleOffAbilitiesKeepsTheBitsAndDieKillsThePlayer) {
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="state" Def="EnvPlayerState" Pos="0 0 0"/>)"));
    EnvPlayerState* s = State();
    PlayerCharacter* p = SpawnPlayer();
    // 0x7F is bits 0 to 6, one for each of the seven abilities.
    p->m_alowedAbilities = 0x7F;
    p->rageMode = p->m_alienView = p->m_doSwarmIsolate = p->m_explosionRing = true;
    p->m_explosionRingStarted = 3.0f;
    Act(s, "ToggleOffAbilities");
    EXPECT_FALSE(p->rageMode);
    EXPECT_FALSE(p->m_alienView);
    EXPECT_FALSE(p->m_doSwarmIsolate);
    EXPECT_FALSE(p->m_explosionRing);
    // -1 marks a ring that is not running, so the old start time must not be left behind.
    EXPECT_EQ(p->m_explosionRingStarted, -1.0f);
    // The action ends what is running but takes nothing away: the player may start each ability
    // again.
    EXPECT_EQ(p->m_alowedAbilities, 0x7F);
    Act(s, "Die");
    EXPECT_TRUE(p->IsDead());
}

TEST_F(PlayerStateTest, LogicChangePlayerChecksItsDefAndThePlayer) {
    {
        LogCapture log;
        // A missing definition already fails the reading of the level, long before anyone asks for
        // the change.
        EXPECT_FALSE(ReadLevel(R"(<Entity Name="none" Def="LogicChangePlayer" Pos="0 0 0"/>)"));
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "'none': No player def specified"));
    }
    // The failed level may leave entities behind, so the next one starts from an empty container.
    m_container->Clear();
    {
        LogCapture log;
        EXPECT_FALSE(ReadLevel(R"(<Entity Name="bad" Def="LogicChangePlayer" Pos="0 0 0" new_player_def="Nope"/>)"));
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "'bad': Wrong player def specified"));
    }
    m_container->Clear();
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="change" Def="LogicChangePlayer" Pos="0 0 0" new_player_def="BigPlayer"/>)"));
    auto* change = static_cast<LogicChangePlayer*>(m_container->GetEntityByName("change"));
    ASSERT_NE(change, nullptr);
    {
        LogCapture log;
        Act(change, "ChangePlayer");
        // The level may load without a player; that is checked only when the action arrives.
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "No player found, ReplacePlayer disabled"));
    }
    PlayerCharacter* p = SpawnPlayer();
    p->SetFlag(EntityFlags::kDead, true);
    {
        LogCapture log;
        Act(change, "ChangePlayer");
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "Player is dead, ReplacePlayer disabled"));
        // Every refusal must leave the registered player as it was, not halfway replaced.
        EXPECT_EQ(PlayerCharacter::s_player, p);
    }
    p->SetFlag(EntityFlags::kDead, false);
    change->m_newPlayerDef = "";
    {
        LogCapture log;
        Act(change, "ChangePlayer");
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "Player def for replace not specified"));
        EXPECT_EQ(PlayerCharacter::s_player, p);
    }
    change->m_newPlayerDef = "BigPlayer";
    p->SetHealth(100);
    // The health is set to full and then to a quarter, so the old player is hurt when it is
    // replaced.
    p->SetHealth(25);
    Act(change, "ChangePlayer");
    PlayerCharacter* fresh = PlayerCharacter::s_player;
    ASSERT_NE(fresh, p);
    EXPECT_STREQ(fresh->GetEntityDefName(), "BigPlayer");
    // The new player has 50 and not 25, so the health is carried over in proportion and not as a
    // bare number.
    EXPECT_FLOAT_EQ(fresh->GetHealth(), 50.0f);
}

}  // namespace
}  // namespace vk2::ai::test
