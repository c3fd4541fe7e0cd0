// Monster kinds on the generated arena "levels/work/arena", one run a kind,
// the other monsters switched off: the player shows itself where the
// monster can see it and the monster takes it for its enemy (wakes); the
// player steps far away, out where the monster has to walk to, and the
// monster's routes run over two or more of the world graph's nodes (kinds
// that stand still, the sentry gun and the disrupter, skip this, and so does
// the parasite, which bursts when it reaches the player); the player stands up to it
// (before it, then behind it, then where it was first seen) and its health
// falls while only that monster is awake (attacks); bullets from the player
// kill it (the terminator they bring to its knees, and a blast's damage
// finishes it).
//
// A soldier falls as its ragdoll: the def's ragdoll with one body a bone of
// the ragdoll model's collision bodies, which drops and comes to rest. A
// kind whose def names no ragdoll dies as before and leaves none.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "app/clock/game_clock.h"
#include "arena_run_helpers.h"
#include "core/console/console_commands.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level/ragdoll.h"
#include "level_run_helpers.h"
#include "physics/model_physics.h"
#include "physics/physics_object.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

struct Kind {
    const char* name;  // the monster's entity name in the arena
    Vec3 seen;         // where the player shows itself to it
    Vec3 away;         // where the player waits for it (none: it stands still)
    bool ragdoll;      // whether it falls as a ragdoll
    float reach = 0;   // how far before it the player stands to be attacked (0: by its def's reach)
    bool blast = false;  // only an explosion finishes it once bullets have brought it down
    Vec3 trigger{};      // the level's trigger that wakes it, stepped through first (none: awake from the start)
};

// The yard lies south of z = 10, the building's three rooms north of it
// (room 1 x -18..-6, room 2 -6..6, room 3 6..18; z 10..22).
const Kind kKinds[] = {
    {"soldier2", {-15.5f, 0.05f, -3}, {-30, 0.05f, 20}, true, 8.0f},
    {"marauder", {-1, 0.05f, 13.5f}, {-12, 0.05f, -4}, true},
    {"sentry", {10, 0.05f, 2}, {}, false},
    {"surgeon", {13, 0.05f, 14}, {-12, 0.05f, -4}, false},
    {"explorer", {20, 0.05f, -23}, {-12, 0.05f, -32}, false},
    {"sparg", {-20, 0.05f, -44}, {10, 0.05f, -24}, false},
    {"gunner", {4, 0.05f, 14.5f}, {-12, 0.05f, -4}, false},
    {"kamikadze", {-26, 0.05f, -33}, {2, 0.05f, -12}, false},
    {"hunter", {0, 0.05f, 11}, {-12, 0.05f, -4}, false},
    // Its swings strike a player beyond too_close_dist (5): nearer, its kick
    // only throws the player back.
    {"colossus", {20, 0.05f, -28}, {-12, 0.05f, -32}, false, 6.5f},
    // An emplacement: it turns and fires where it stands.
    {"disrupter", {26, 0.05f, -5}, {}, false},
    // Its attack is its burst on touching the player, which is also its
    // death; it runs at the player where it first saw it (no route step).
    {"parasite_1", {12, 0.05f, 10.8f}, {}, false},
    // Bullets bring it to its knees; a blast finishes it.
    {"terminator", {-3, 0.05f, 14}, {-12, 0.05f, -4}, false, 0, true},
    // Out of its sight it comes over the graph. Its ram only throws the
    // player aside: it hurts with its bolt, so the player stands a dozen
    // units before it, beyond the reach at which it flees or stamps. It
    // waits for the squad's trigger.
    {"annihilator", {-24, 0.05f, -8}, {35, 0.05f, -40}, false, 12.0f, false, {-12, 0.05f, -14}},
};
// Left out, for what their runs showed:
// - soldier1: behind the barrier by the building it takes cover and does
//   not shoot at the player standing before it; soldier2 shows the kind.

// The kind by its name in the tests' names and messages.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

constexpr float kPlayerHealth = 100000.0f;

struct Watch {
    float since = 0.0f;
    float health = 0.0f;
    int ragdollsBefore = 0;
    ai::EntityHandle ragdoll = ai::kNoEntity;
    float ragdollTop = 0.0f;
    int inTrigger = 0;       // ticks the player has stood in the kind's trigger
    Vec3 front, behind;      // where the player stands up to it
    std::vector<int> nodes;  // the graph nodes of its routes
};
Watch g_watch;

void PutPlayer(const Vec3& at) {
    ai::PlayerCharacter* player = ai::PlayerCharacter::s_player;
    player->SetPosition(at);
    player->TeleportPhysics();
}

// Every other monster switched off, so that what the player meets is the
// kind's own.
void SwitchOffTheOthers(const char* kept) {
    ai::EntityContainer* c = ai::GetEntityContainer();
    std::vector<std::string> names;
    for (int i = 0; c && i < c->Entities().Count(); ++i) {
        ai::BaseEntity* e = c->Entities().At(i);
        if (e && !e->IsRemoved() && ai::BaseMonster::Cast(e) && std::string(e->GetName()) != kept)
            names.push_back(e->GetName());
    }
    for (const std::string& n : names) ExecuteCommandLine(("e_event " + n + " DeactivateMonster").c_str());
    ExecuteCommandLine("e_event turret Deactivate");
}

// The live ragdoll entity made last, or null.
ai::RagdollEntity* NewestRagdoll() {
    ai::EntityContainer* c = ai::GetEntityContainer();
    ai::RagdollEntity* found = nullptr;
    for (int i = 0; c && i < c->Entities().Count(); ++i) {
        ai::BaseEntity* e = c->Entities().At(i);
        if (e && !e->IsRemoved() && ai::RagdollEntity::s_record && e->IsKindOf(*ai::RagdollEntity::s_record))
            found = static_cast<ai::RagdollEntity*>(e);
    }
    return found;
}

float HighestBody(ai::RagdollEntity* r) {
    float top = -1e9f;
    for (int i = 0; i < r->BodyCount(); ++i) {
        Matrix44 m;
        r->BodyAt(i).object->GetTransform(m);
        top = std::max(top, m.GetTranslation().y);
    }
    return top;
}

std::vector<RunStep> KindSteps(const Kind& k) {
    std::vector<RunStep> steps;
    const std::string name = k.name;
    steps.push_back({"the level", 3000, [k] {
                         ai::GameLogic* logic = ai::GetGameLogic();
                         if (!logic || !logic->levelRunning || !ai::PlayerCharacter::s_player) return false;
                         if (!ArenaMonster(k.name)) return Reportf("MISSING %s", k.name), true;
                         ai::PlayerCharacter::s_player->SetHealth(kPlayerHealth);
                         // Blows that take all the health it has (the
                         // colossus's trampling) leave it standing.
                         ai::PlayerCharacter::s_player->undying = true;
                         SwitchOffTheOthers(k.name);
                         // The ways out of the rooms open.
                         ExecuteCommandLine("e_event door_1 Open");
                         ExecuteCommandLine("e_event exit_door Open");
                         return true;
                     }});
    steps.push_back(Frames(60));
    steps.push_back({"wakes", 600, [k] {
                         ai::BaseMonster* m = ArenaMonster(k.name);
                         if (!m) return Reportf("%s gone", k.name), true;
                         // Through its trigger first, a few ticks.
                         if ((k.trigger.x != 0.0f || k.trigger.z != 0.0f) && g_watch.inTrigger < 5) {
                             PutPlayer(k.trigger);
                             ++g_watch.inTrigger;
                             return false;
                         }
                         if (g_watch.since == 0.0f) g_watch.since = GameClock::gameTime;
                         PutPlayer(k.seen);
                         const bool woke = m->GetEnemy() == ai::PlayerCharacter::s_player;
                         if (!woke && GameClock::gameTime - g_watch.since < 10.0f) return false;
                         Reportf("%s %s", k.name, woke ? "wakes" : "sleeps on");
                         // Its attacks count from here on.
                         g_watch.health = ai::PlayerCharacter::s_player->GetHealth();
                         g_watch.since = 0.0f;
                         return true;
                     }});
    if (k.away.x != 0.0f || k.away.z != 0.0f)
        steps.push_back({"route", 1500, [k] {
                             ai::BaseMonster* m = ArenaMonster(k.name);
                             if (!m) return Reportf("%s gone", k.name), true;
                             if (g_watch.since == 0.0f) {
                                 g_watch.since = GameClock::gameTime;
                                 PutPlayer(k.away);
                                 ExecuteCommandLine((std::string("e_event ") + k.name + " SetEnemy Player").c_str());
                             }
                             // The nodes its routes ran over while it went
                             // (a route drops the nodes it has passed).
                             int graphPoints = 0;
                             for (uint32_t i = 0; i < m->m_route.count; ++i) {
                                 const int node = m->m_route.points[i].node;
                                 if (node < 0) continue;
                                 ++graphPoints;
                                 if (std::find(g_watch.nodes.begin(), g_watch.nodes.end(), node) == g_watch.nodes.end())
                                     g_watch.nodes.push_back(node);
                             }
                             const bool found = g_watch.nodes.size() >= 2;
                             if (!found && GameClock::gameTime - g_watch.since < 20.0f) return false;
                             Reportf("%s %s", k.name, found ? "finds the player over the graph" : "finds no route");
                             if (!found)
                                 Reportf("PIX %s route %u points, %d on the graph, at %.1f %.1f %.1f", k.name,
                                         m->m_route.count, graphPoints, double(m->GetPos().x),
                                         double(m->GetPos().y), double(m->GetPos().z));
                             g_watch.since = 0.0f;
                             return true;
                         }});
    steps.push_back({"attacks", 1800, [k] {
                         ai::BaseMonster* m = ArenaMonster(k.name);
                         ai::PlayerCharacter* player = ai::PlayerCharacter::s_player;
                         // A kind whose attack ends its life (the kamikadze's
                         // burst) may have struck on the way.
                         if (!m || m->IsDead())
                             return Reportf("%s %s", k.name, player->GetHealth() < g_watch.health ? "attacks" : "gone"),
                                    true;
                         if (g_watch.since == 0.0f) {
                             // The player steps up before it, within its attack's reach.
                             g_watch.since = GameClock::gameTime;
                             // A blow that took all its health (the colossus's
                             // trampling) leaves it at 1, which would hide
                             // every later one: made whole again.
                             if (player->GetHealth() <= 1.0f) {
                                 player->SetHealth(kPlayerHealth);
                                 g_watch.health = kPlayerHealth;
                             }
                             Vec3 ahead = m->GetDirection();
                             ahead.y = 0.0f;
                             ahead = ahead.LengthSq() > 1e-4f ? ahead.GetNormalized() : Vec3{0, 0, -1};
                             const float reach = k.reach > 0 ? k.reach : std::clamp(m->m_distToAttack * 0.3f, 0.5f, 5.0f);
                             g_watch.front = m->GetPos() + ahead * reach;
                             g_watch.front.y = m->GetPos().y + 0.05f;
                             g_watch.behind = m->GetPos() - ahead * reach;
                             g_watch.behind.y = g_watch.front.y;
                         }
                         // Before it for 8 s, then behind it (some kinds'
                         // models face the other way) for 8 s, then where it
                         // first saw the player.
                         const float waited = GameClock::gameTime - g_watch.since;
                         PutPlayer(waited < 8.0f ? g_watch.front : waited < 16.0f ? g_watch.behind : k.seen);
                         const bool hurt = player->GetHealth() < g_watch.health;
                         if (!hurt && waited < 25.0f) return false;
                         Reportf("%s %s", k.name, hurt ? "attacks" : "does not attack");
                         if (!hurt)
                             Reportf("PIX state %d at %.1f %.1f %.1f player at %.1f %.1f %.1f enemy %d attack %.2f enemy2d %.2f "
                                     "yaw %.1f face %.1f flagsC %d",
                                     m->GetCurrentStateId(), double(m->GetPos().x), double(m->GetPos().y),
                                     double(m->GetPos().z), double(player->GetPos().x), double(player->GetPos().y),
                                     double(player->GetPos().z), int(m->GetEnemy() == player), double(m->m_distToAttack),
                                     double(m->m_distToEnemy2d), double(m->m_yawToEnemy), double(m->m_yawToFace),
                                     int(m->m_flagsC));
                         g_watch.since = 0.0f;
                         return true;
                     }});
    steps.push_back({"killed", 1200, [k] {
                         ai::BaseMonster* m = ArenaMonster(k.name);
                         ai::PlayerCharacter* player = ai::PlayerCharacter::s_player;
                         if (g_watch.since == 0.0f) {
                             g_watch.since = GameClock::gameTime;
                             g_watch.ragdollsBefore = ai::RagdollEntity::LiveCount();
                         }
                         const bool dead = !m || m->IsDead();
                         if (dead) {
                             Reportf("%s killed", k.name);
                             ai::RagdollEntity* r = ai::RagdollEntity::LiveCount() > g_watch.ragdollsBefore
                                                        ? NewestRagdoll()
                                                        : nullptr;
                             g_watch.ragdoll = r ? r->GetHandle() : ai::kNoEntity;
                             if (!k.ragdoll) Reportf("%s %s", k.name, r ? "leaves a ragdoll" : "leaves no ragdoll");
                             g_watch.since = 0.0f;
                             return true;
                         }
                         if (GameClock::gameTime - g_watch.since > 15.0f) return Reportf("%s lives on", k.name), true;
                         // Down on its knees: a blast's damage at its feet
                         // (explosive, gibbing, as a grenade's blast deals).
                         if (k.blast && m->GetHealth() <= 1.0f) {
                             ai::DamageInfo blast;
                             blast.InitWithDirection(Vec3{0, 1, 0}, m->GetPos(), 50.0f, player, player,
                                                     ai::DamageType::kExplosion | ai::DamageType::kAlwaysGib);
                             m->TakeDamage(blast);
                             return false;
                         }
                         // A bullet of the player's every fifth of a second
                         // into its chest.
                         static float next = 0.0f;
                         if (GameClock::gameTime < next) return false;
                         next = GameClock::gameTime + 0.2f;
                         Vec3 lo, hi;
                         m->GetWorldBounds(lo, hi);
                         const Vec3 chest = (lo + hi) * 0.5f;
                         ai::DamageInfo hit;
                         // A tenth of its health a bullet (and at least 40).
                         const float amount = std::max(40.0f, m->GetMaxHealth() * 0.1f);
                         hit.InitWithDirection((chest - player->GetPos()).GetNormalized(), chest, amount, player, player,
                                               ai::DamageType::kBullet);
                         m->TakeDamage(hit);
                         return false;
                     }});
    if (k.ragdoll) {
        steps.push_back({"ragdoll", 1, [k] {
                             ai::BaseEntity* e = ai::GetEntityByHandle(g_watch.ragdoll);
                             ai::RagdollEntity* r = e ? static_cast<ai::RagdollEntity*>(e) : nullptr;
                             const rend::ModelPhysics* physics = r ? r->GetCollisionModel() : nullptr;
                             const int bodies = physics ? physics->collision.BodyCount() : -1;
                             const bool whole = r && r->BodyCount() > 1 && r->BodyCount() == bodies;
                             Reportf("%s %s", k.name, whole ? "leaves a ragdoll of its model's bodies" : "leaves no ragdoll");
                             if (r) Reportf("PIX ragdoll %d bodies of %d", r->BodyCount(), bodies);
                             if (r) g_watch.ragdollTop = HighestBody(r);
                             return true;
                         }});
        steps.push_back(Frames(300));
        steps.push_back({"settles", 1, [k] {
                             ai::BaseEntity* e = ai::GetEntityByHandle(g_watch.ragdoll);
                             ai::RagdollEntity* r = e && !e->IsRemoved() ? static_cast<ai::RagdollEntity*>(e) : nullptr;
                             if (!r) return Reportf("%s ragdoll gone", k.name), true;
                             const float top = HighestBody(r);
                             float fastest = 0.0f;
                             for (int i = 0; i < r->BodyCount(); ++i)
                                 fastest = std::max(fastest, r->BodyAt(i).object->GetLinearVelocity().Length());
                             Reportf("PIX ragdoll top %.2f then %.2f, fastest %.3f", double(g_watch.ragdollTop),
                                     double(top), double(fastest));
                             Reportf("%s ragdoll %s", k.name,
                                     top < g_watch.ragdollTop - 0.5f && fastest < 0.2f ? "falls and settles"
                                                                                       : "stands or moves on");
                             return true;
                         }});
    }
    return steps;
}

std::vector<std::string> Expected(const Kind& k) {
    const std::string n = k.name;
    std::vector<std::string> out = {n + " wakes"};
    if (k.away.x != 0.0f || k.away.z != 0.0f) out.push_back(n + " finds the player over the graph");
    out.insert(out.end(), {n + " attacks", n + " killed"});
    if (k.ragdoll)
        out.insert(out.end(), {n + " leaves a ragdoll of its model's bodies", n + " ragdoll falls and settles"});
    else
        out.push_back(n + " leaves no ragdoll");
    out.push_back("DONE");
    return out;
}

class ArenaKinds : public ArenaRunTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(ArenaKinds, WakesFindsThePlayerAttacksAndIsKilled) {
    const Kind k = GetParam();
    const std::string out = (root / "arena_kind.txt").string();
    ChildResult r = Run(FixedStepLevelArgs(Sources(), "arena"), [out, k]() {
        // The fight's dice the same in every run, whenever it starts.
        SeedOnFirstTick(1);
        StartSteps(out, KindSteps(k))();
    }, 300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)), Expected(k)) << ReadFile(out);
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Arena, ArenaKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             std::string n = info.param.name;
                             n.erase(std::remove(n.begin(), n.end(), '_'), n.end());
                             return n;
                         });

}  // namespace
}  // namespace vk2::game_test
