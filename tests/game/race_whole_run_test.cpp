// The race as a person plays it, in the running application (SDL
// off-screen, 0.05 s steps, seeded) on the generated level "levels/work/race",
// one lap: Title, Extras, Race start it; the player's car is driven by a
// virtual pad, steered by the test toward points ahead on the road (as a
// person steers by the picture), with the three computer cars racing too.
// Put back before the finish gate, the car passes it first: a gate out of
// turn does not count, and the lap counts the gates in order. On the way the
// car runs over a zombie (it dies, blood on the car), takes a boost bonus and
// the artifact (each sends 50030 and is back after its respawn time), drives
// into a wall on the outside of a bend (a dent) and asks for a repair with the pad's
// Back: "speech_repairing", then "Repair_in_3_sec" to
// "Repair_in_1_sec", and the car is whole again. The GPS arrow points at the
// next gate. The final screen lists the four racers with places and times,
// and its "Title" goes back to the title, with no ERROR logged.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../chess/virtual_pad.h"
#include "app/clock/game_clock.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "menu_driving.h"
#include "platform/random.h"
#include "race_run_helpers.h"
#include "script/script_server.h"
#include "vehicles/race_entities.h"
#include "vehicles/vehicle.h"
#include "vehicles/zombie.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kEnter = 13, kDown = 40;
// Turns a count of gates into a gate name: the names run from "gate_1" to "gate_8", and a ninth
// count would be due at "gate_1" again.
constexpr int kGates = 8;
// A pick-up leaving the minimap is read as taken, and one returning to it as respawned. The bus
// listener in the test times both by these ids.
constexpr int32_t kMsgOnMinimap = 50029, kMsgOffMinimap = 50030;

// The marks painted on render objects: (object, kind) counts.
std::map<std::pair<void*, int>, int> g_marks;
// The hooks that were installed before the counting ones. They stay null until the step "the pad
// and the watches" stores them, and the counters pass each call on so that the marks are still
// painted.
void (*g_addDecal)(void*, const float[3], float, float, int, int) = nullptr;
void (*g_clearDecals)(void*) = nullptr;
void CountClear(void* r)
{
    // Clears share the map with the decals under kind -1, which keeps them apart from the kinds
    // read here, 0 for dents and 2 for blood.
    ++g_marks[{r, -1}];
    if (g_clearDecals) g_clearDecals(r);
}
void CountDecal(void* r, const float point[3], float radius, float strength, int bone, int kind)
{
    ++g_marks[{r, kind}];
    if (g_addDecal) g_addDecal(r, point, radius, strength, bone, kind);
}

// The usual path is Drive, Crash, Repair and back to Drive. Reverse is entered from Drive or Crash
// when the car is stuck, and always leads back to Drive.
enum class Phase { Drive, Crash, Repair, Reverse };

// The state of one run, shared by the test's steps and the bus listener through one shared_ptr.
// Times are in seconds of GameClock::gameTime, and a negative pick-up time means that it has not
// happened yet.
struct Lap {
    std::unique_ptr<test::VirtualPad> pad;
    FrameWait wait;
    std::vector<Vec3> road;
    size_t at = 0;  // the road point nearest the car
    Phase phase = Phase::Drive;
    float phaseSince = 0.0f;
    float reportedAt = 0.0f;
    // Headway: where the car was when last measured.
    Vec3 mark;
    float markAt = 0.0f;
    // The gates: the first passed out of turn, then each count.
    bool pastFinishGate = false;
    int passedAtFinishGate = -1;
    // How many of the counted gates DriveTick has already checked for order. It trails
    // GatesPassed(0) and catches up on the next tick.
    int seen = 0;
    int outOfOrder = 0;
    // The pick-ups: 50030 and 50029 times.
    float bonusTaken = -1.0f, bonusBack = -1.0f;
    float artifactTaken = -1.0f, artifactBack = -1.0f;
    bool artifactByPlayer = false;
    // The zombie.
    bool zombieDead = false, zombieByPlayer = false;
    std::string zombieDeath;
    // Blood marks on the car while the zombie is still being approached, refreshed on each such
    // tick. A higher count at the zombie's death shows that this car hit it.
    int bloodBefore = 0;
    // The wall and the repair.
    size_t wallAt = 0;
    Vec3 wall;
    float healthBefore = 0.0f, healthAfterCrash = 0.0f, healthAfterRepair = 0.0f;
    int dentsBefore = 0, dentsAfterCrash = 0;
    // Ticks of the pad's Back button used so far, presses and releases together.
    int backTicks = 0;
    bool boosting = false;
    int clearsBefore = 0, clearsAfterRepair = 0;
    float zombieNearest = 1e9f;
    bool crashed = false, repairAsked = false, repairing = false, repaired = false;
    // The arrow.
    bool arrowChecked = false;
    bool arrowAtNextGate = false;
    // Starts at -2, which no dot product of two unit vectors can give, so an arrow that was never
    // measured reads as "pointing away".
    float arrowDot = -2.0f;
};

ai::Vehicle* PlayerCar() { return ai::Vehicle::Cast(RacerCar(0)); }
void* RenderOf(ai::BaseEntity* e)
{
    // Null is a valid answer, for an entity that is null or has no render instance. Marks then
    // looks under the null key and normally finds 0.
    ai::EntityRenderInstance* r = e ? e->GetRenderInstance() : nullptr;
    return r ? r->renderEntity : nullptr;
}
int Marks(ai::BaseEntity* e, int kind) { return g_marks[{RenderOf(e), kind}]; }
// Marks of a kind on any object (a car's dents land on its body or on the
// parts the blow reaches).
int AllMarks(int kind)
{
    // Sums over every object because a dent may be counted on a part rather than on the body.
    // Callers compare two totals, so dents of the computer cars in between are included as well.
    int n = 0;
    for (const auto& [key, count] : g_marks)
        if (key.second == kind) n += count;
    return n;
}

bool Racing()
{
    // Ready only when the level runs, the race has started and the player has a car. The rules are
    // tested for null before IsStarted is called.
    ai::GameLogic* logic = ai::GetGameLogic();
    return logic && logic->levelRunning && RaceRules() && RaceRules()->IsStarted() &&
           LuaString("GetLevelName()") == "race" && PlayerCar();
}

// The road point `metres` on from point i.
size_t RoadAhead(const std::vector<Vec3>& road, size_t i, float metres)
{
    // Adds up the segments until the sum reaches `metres`, so the result lies at or just past that
    // distance. With points 4 m apart, 10 m gives the third point on. The index wraps at the end
    // of the loop road. The road must not be empty and must have some length, or the walk cannot
    // end.
    for (float d = 0.0f; d < metres;) {
        const size_t j = (i + 1) % road.size();
        d += Flat(road[j] - road[i]).Length();
        i = j;
    }
    return i;
}

size_t NearestRoadPoint(const std::vector<Vec3>& road, const Vec3& p, size_t from, bool everywhere)
{
    // Looks from 10 points behind `from` to 39 ahead, or at the whole road when `everywhere` is
    // set. The narrow window keeps the car from jumping to another stretch of the loop that
    // happens to pass close by. On equal distances the first point found stays.
    size_t best = from;
    float bestD = 1e9f;
    const long n = long(road.size());
    for (long k = everywhere ? 0 : -10; k < (everywhere ? n : 40); ++k) {
        // The remainder is taken twice because it is negative for a negative number in C++. On a
        // road of 200 points, from 3 and k -10 give -7, then 193.
        const size_t i = size_t(((long(from) + k) % n + n) % n);
        const float d = Flat(road[i] - p).Length();
        if (d < bestD) bestD = d, best = i;
    }
    return best;
}

float Share(const Lap& l) { return float(l.at) / float(l.road.size()); }

// The pad's stick, triggers and speed toward `aim`.
// `ram`: no slowing for the turn (driven into a wall at speed).
void Steer(Lap& l, ai::Vehicle* car, const Vec3& aim, float speed, bool ram = false)
{
    // All speeds in here are metres per second; the car's own km/h are divided by 3.6. The stick
    // and both triggers are set on each call, so nothing stays pressed from the tick before.
    const Vec3 forward = Flat(car->GetDirection()).GetNormalized();
    // Positive steering turns toward the side the AI calls right.
    const Vec3 right = Flat(car->GetWorldTransform().GetRow(0) * -1.0f).GetNormalized();
    const Vec3 to = Flat(aim - car->GetPos());
    // The angle to the aim in radians: 0 is straight ahead, positive is to the right, and near pi
    // is behind. Full lock is reached at 0.5, so 0.25 gives half the stick.
    const float angle = std::atan2(to.Dot(right), to.Dot(forward));
    const float steer = std::clamp(angle / 0.5f, -1.0f, 1.0f);
    const float now = car->GetForwardSpeedKmh() / 3.6f;
    // The wider the angle, the lower the wanted speed: 15 m/s at 0.4 rad becomes 15 / 1.6, about
    // 9.4 m/s. Beyond 0.8 rad it is held to 6 m/s at most, so that the car can turn round on the
    // spot it has.
    const float want = ram                       ? speed
                       : std::fabs(angle) > 0.8f ? std::min(speed, 6.0f)
                                                 : speed / (1.0f + 1.5f * std::fabs(angle));
    l.pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, int(steer * 32767.0f));
    // Between the two limits the car coasts, which stops gas and brake from alternating every
    // tick. For a wanted 15 m/s it gives gas below 14.5 and brakes above 17.
    const bool gas = now < want - 0.5f, brake = now > want + 2.0f;
    l.pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, gas ? 32767 : -32768);
    l.pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, brake ? 32767 : -32768);
}

void Hold(Lap& l, bool brake)
{
    // A released trigger is -32768, not 0, which lies in the middle of the axis. With `brake`
    // false everything is let go.
    l.pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    l.pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    l.pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, brake ? 32767 : -32768);
}

// Every change of phase goes through here, since the time limits in DriveTick count from
// phaseSince.
void SetPhase(Lap& l, Phase p)
{
    l.phase = p;
    l.phaseSince = GameClock::gameTime;
}

// One tick of the lap: the pad steered along the road, with the detours.
bool DriveTick(Lap& l)
{
    // Returns true only once racer 0 has finished. Without rules, car or road it just waits, and
    // the step's own limit ends the wait. The road check also protects the remainders by
    // road.size() in the helpers.
    ai::RaceGameplayRules* rules = RaceRules();
    ai::Vehicle* car = PlayerCar();
    if (!rules || !car || l.road.empty()) return false;
    const float now = GameClock::gameTime;
    const Vec3 pos = car->GetPos();
    const size_t before = l.at;
    l.at = NearestRoadPoint(l.road, pos, l.at, false);
    // More than 25 m from the tracked point means that the window has lost the car, so the whole
    // road is searched.
    if (Flat(l.road[l.at] - pos).Length() > 25.0f) l.at = NearestRoadPoint(l.road, pos, l.at, true);
    (void)before;
    if (now - l.reportedAt >= 5.0f) {
        l.reportedAt = now;
        Reportf("PIX %.1f s: at %.3f of the lap, %.1f m off the road, phase %d, %.1f km/h, %d gates, health %.0f", now,
                Share(l), Flat(l.road[l.at] - pos).Length(), int(l.phase), car->GetForwardSpeedKmh(),
                rules->GatesPassed(0), car->GetVehicleHealth());
    }

    // The gates: the finish gate, passed before the lap began, counts nothing.
    ai::BaseEntity* finishGate = LevelEntity("gate_8");
    if (!l.pastFinishGate && finishGate && Share(l) < 0.5f && Share(l) > 0.0f &&
        Flat(pos - finishGate->GetPos()).Length() > 4.0f && Flat(pos - l.road[0]).Length() < 20.0f) {
        // The car starts 25 m before the gate with a high share of the lap, so a share under one
        // half means that it has wrapped past the road's first point. Being over 4 m from the gate
        // as well shows it is through, and the count read now tells whether the gate was wrongly
        // counted.
        l.pastFinishGate = true;
        l.passedAtFinishGate = rules->GatesPassed(0);
    }
    // Checks each gate counted since the last tick against the one due: with 7 seen, 7 % 8 + 1
    // makes "gate_8". The car must be within 12 m of it at that moment, or the count is noted as
    // out of order.
    for (; l.seen < rules->GatesPassed(0); ++l.seen) {
        const std::string due = "gate_" + std::to_string(l.seen % kGates + 1);
        ai::BaseEntity* gate = LevelEntity(due.c_str());
        if (!gate || Flat(gate->GetPos() - pos).Length() > 12.0f) ++l.outOfOrder;
    }

    // The zombie.
    ai::BaseZombie* zombie = ai::BaseZombie::Cast(LevelEntity("zombie_2"));
    if (zombie && !l.zombieDead) l.zombieNearest = std::min(l.zombieNearest, Flat(zombie->GetPos() - pos).Length());
    if (zombie && !l.zombieDead && zombie->HasFlag(ai::EntityFlags::kDead)) {
        l.zombieDead = true;
        // Either sign is enough: the car is within 8 m of the body, or it has more blood on it
        // than during the approach.
        l.zombieByPlayer = Flat(zombie->GetPos() - pos).Length() < 8.0f || Marks(car, 2) > l.bloodBefore;
        // Indexed by lastDeath without a range check, so the order and number of these names must
        // follow its values.
        const char* styles[] = {"gibs", "chopped", "ragdoll", "burning ragdoll"};
        l.zombieDeath = styles[int(zombie->lastDeath)];
    }

    // The arrow, once halfway round: the target is the next gate, and the
    // arrow points at it.
    if (!l.arrowChecked && Share(l) > 0.56f && Share(l) < 0.6f && l.phase == Phase::Drive) {
        // Measured a single time, in a short stretch and only in normal driving, because a detour
        // or reversing could change the picture. If the stretch is missed, the arrow is reported
        // as elsewhere and pointing away.
        l.arrowChecked = true;
        ai::BaseEntity* next = rules->NextGate(0);
        ai::BaseEntity* arrow = ai::GetEntityByHandle(rules->GetGpsArrow());
        l.arrowAtNextGate = next && rules->GetGpsTarget() == next->GetHandle();
        if (next && arrow)
            l.arrowDot = Flat(arrow->GetDirection()).GetNormalized().Dot(Flat(next->GetPos() - pos).GetNormalized());
    }

    // Tested before the phases so that a finish ends the lap in any of them. The step for the
    // final screen keeps calling this function, and this branch then holds the brake.
    if (rules->HasFinished(0)) {
        Hold(l, true);
        return true;
    }

    const float speed = car->GetForwardSpeedKmh() / 3.6f;
    // No headway for 3 s: back out for 2 s.
    if (l.phase == Phase::Drive || l.phase == Phase::Crash) {
        // Compares the position with the mark about every 3 s; under 1.5 m of movement counts as
        // stuck. The phase must itself be older than 3 s, so a fresh start is not mistaken for it.
        // Repair is left out because the car stands still there on purpose.
        if (now - l.markAt > 3.0f) {
            if (Flat(pos - l.mark).Length() < 1.5f && now > l.phaseSince + 3.0f) {
                SetPhase(l, Phase::Reverse);
            }
            l.mark = pos;
            l.markAt = now;
        }
    }
    switch (l.phase) {
        case Phase::Reverse: {
            l.pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
            l.pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
            l.pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
            // The mark is renewed on leaving, or the old one could send the car straight back into
            // Reverse. If the wall was not hit yet, Drive may start the crash again.
            if (now - l.phaseSince > 2.0f) {
                SetPhase(l, Phase::Drive);
                l.mark = pos;
                l.markAt = now;
            }
            return false;
        }
        case Phase::Crash: {
            const float health = car->GetVehicleHealth();
            // Ends at the first loss of health, after 10 s, or once the car stands after 2 s.
            // `crashed` is therefore also set by a failed attempt; whether the wall did damage is
            // judged by the dents.
            if (health < l.healthBefore || now - l.phaseSince > 10.0f || (now - l.phaseSince > 2.0f && speed < 1.0f)) {
                l.crashed = true;
                SetPhase(l, Phase::Repair);
                Hold(l, true);
                return false;
            }
            Steer(l, car, l.wall, 16.0f, true);
            return false;
        }
        case Phase::Repair: {
            Hold(l, true);
            // A second of standing lets the blow finish before health and dents are read.
            if (now - l.phaseSince < 1.0f) return false;
            // Runs once, before the button is touched, so that the readings show the damaged car
            // and the clears counted later belong to the repair.
            if (!l.repairAsked) {
                l.healthAfterCrash = car->GetVehicleHealth();
                l.dentsAfterCrash = AllMarks(0);
                l.repairAsked = true;
                l.clearsBefore = Marks(car, -1);
                // Empties the list kept by the ShowInfoTextById wrapper. The wrapper looks the
                // global up on each call, so texts from now on go into the new table and earlier
                // ones are dropped.
                LuaString("(function() RaceInfoIds = {} end)()");
            }
            // The pad's Back asks for the repair.
            if (l.backTicks < 6) {
                // The post-increment gives true for ticks 0 to 3 and false for 4 and 5: a press of
                // 0.2 s at the 0.05 s step, followed by a clear release.
                l.pad->Button(SDL_CONTROLLER_BUTTON_BACK, l.backTicks++ < 4);
                return false;
            }
            // The countdown is 0 both before and after the repair. `repairing` remembers that it
            // was once above 0, which makes the later 0 mean done.
            const float left = rules->GetRespawnCountdown(0);
            if (left > 0.0f) l.repairing = true;
            // The 4.5 s run from the start of the phase, and so cover the second of standing, the
            // button and the countdown from 3.
            if (l.repairing && left <= 0.0f && now - l.phaseSince > 4.5f) {
                l.repaired = true;
                l.healthAfterRepair = car->GetVehicleHealth();
                l.clearsAfterRepair = Marks(car, -1) - l.clearsBefore;
                SetPhase(l, Phase::Drive);
                // Searches the whole road, since the window around the old point would miss a car
                // that now stands elsewhere.
                l.at = NearestRoadPoint(l.road, car->GetPos(), l.at, true);
                l.mark = car->GetPos();
                l.markAt = now;
            }
            if (now - l.phaseSince > 15.0f) {
                // No repair came: drive on.
                SetPhase(l, Phase::Drive);
            }
            return false;
        }
        case Phase::Drive: break;
    }

    // The wall on the outside of the bend: driven into, nose first.
    if (!l.crashed && l.at + 20 >= l.wallAt && l.at < l.wallAt) {
        // Entered from 20 points before the bend; for a wall at point 60 that is 40 to 59. Health
        // and dents are noted just before the run-up as the base for the comparison. Since
        // `crashed` stays set afterwards, the wall is tried no more after the repair.
        l.healthBefore = car->GetVehicleHealth();
        l.dentsBefore = AllMarks(0);
        SetPhase(l, Phase::Crash);
        Steer(l, car, l.wall, 16.0f, true);
        return false;
    }
    if (l.boosting) {
        // Lets go of the boost pressed on an earlier tick. While the zombie is still ahead, the
        // branch below presses it again in the same tick.
        l.pad->Button(SDL_CONTROLLER_BUTTON_A, false);
        l.boosting = false;
    }
    const Vec3 forward = Flat(car->GetDirection()).GetNormalized();
    // True within the distance and within about 72 degrees of the nose, as the cosine must exceed
    // 0.3. Comparing against the length times 0.3 avoids a division, so a distance of zero simply
    // gives false.
    auto ahead = [&](ai::BaseEntity* e, float within) {
        const Vec3 to = Flat(e->GetPos() - pos);
        return to.Length() < within && to.Dot(forward) > to.Length() * 0.3f;
    };
    // The zombie by the road: run over.
    if (zombie && !l.zombieDead && !zombie->HasFlag(ai::EntityFlags::kDead) && ahead(zombie, 40.0f)) {
        // Fast, with the boost (pad A): a slow hit only hurts it.
        l.bloodBefore = Marks(car, 2);
        l.pad->Button(SDL_CONTROLLER_BUTTON_A, true);
        // Well above the 15 m/s of normal driving, though Steer still slows for a wide angle.
        Steer(l, car, zombie->GetPos(), 25.0f);
        l.boosting = true;
        return false;
    }
    // The artifact at the road's edge: driven through once it works.
    ai::Artifact* artifact = ai::Artifact::Cast(LevelEntity("artifact_1"));
    // artifactTaken is set by the bus listener only when the player's car is near, so a pick-up by
    // a computer car leaves this detour open. Once the artifact is behind the car, `ahead` fails
    // and the drive goes on.
    if (artifact && l.artifactTaken < 0.0f && ahead(artifact, 35.0f)) {
        if (artifact->IsWorking())
            Steer(l, car, artifact->GetPos(), 9.0f);
        else
            Hold(l, true);  // a computer car took it: it comes back
        return false;
    }
    // Aims 1.2 s ahead: 18 m at 15 m/s. Below about 8.3 m/s the 10 m minimum holds, since a very
    // near point would make the steering swing.
    const size_t aim = RoadAhead(l.road, l.at, std::max(10.0f, speed * 1.2f));
    Steer(l, car, l.road[aim], 15.0f);
    return false;
}

class RaceWholeRun : public GeneratedRaceRun {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        SetUpRace(320, 240);
    }
};

TEST_F(RaceWholeRun, PadDrivesALapToTheFinalScreen)
{
    const std::string out = (root / "race_whole.txt").string();
    // The fixed step makes every tick 0.05 s of game time, which the step limits below rely on
    // when they divide seconds by 0.05. One lap keeps the run short.
    const std::string args = "-multiCopies -logFull -ds \"" + Sources() +
                             "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; set sv_lapCount 1\"";
    ChildResult r = Run(
        args,
        [out]() {
            // Seeded before any step runs, so that random choices repeat from run to run.
            plat::SeedRandom(1);
            auto l = std::make_shared<Lap>();
            StartSteps(
                out,
                {{"title", 3000, [] { return Shown() == "Title"; }},
                 Do("the pad and the watches",
                    [l] {
                        // The joystick subsystems must be up before the virtual pad is created.
                        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
                        l->pad = std::make_unique<test::VirtualPad>("race pad");
                        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) l->pad->Axis(axis, 0);
                        // Follows the zeroing of the axes because 0 would leave both triggers half
                        // pressed.
                        Hold(*l, false);
                        Reportf("PAD %s", l->pad->ok() ? "attached" : "missing");
                        // Works on a copy of the whole set of hooks, so the ones not replaced here
                        // stay as they were.
                        ai::EntityRenderHooks hooks = ai::GetEntityRenderHooks();
                        g_addDecal = hooks.addDecal;
                        hooks.addDecal = CountDecal;
                        g_clearDecals = hooks.clearDecals;
                        hooks.clearDecals = CountClear;
                        ai::SetEntityRenderHooks(hooks);
                        const int slot = ListenToBus([l](const BusMessage& m) {
                            if (m.id != kMsgOnMinimap && m.id != kMsgOffMinimap) return;
                            ai::BaseEntity* bonus = LevelEntity("bonus_boost_1");
                            ai::BaseEntity* artifact = LevelEntity("artifact_1");
                            const float now = GameClock::gameTime;
                            if (bonus && m.a == int32_t(bonus->GetHandle())) {
                                // Only the first taking and the first return after it are timed.
                                // Unlike the artifact, the bonus counts whichever car takes it.
                                if (m.id == kMsgOffMinimap && l->bonusTaken < 0.0f) l->bonusTaken = now;
                                if (m.id == kMsgOnMinimap && l->bonusTaken >= 0.0f && l->bonusBack < 0.0f)
                                    l->bonusBack = now;
                            }
                            if (artifact && m.a == int32_t(artifact->GetHandle())) {
                                ai::BaseEntity* car = PlayerCar();
                                // The distance from the artifact stands for who took it: within 9
                                // m the player is assumed.
                                const bool player = car && Flat(car->GetPos() - artifact->GetPos()).Length() < 9.0f;
                                if (m.id == kMsgOffMinimap && l->artifactTaken < 0.0f && player) {
                                    l->artifactTaken = now;
                                    l->artifactByPlayer = true;
                                }
                                if (m.id == kMsgOnMinimap && l->artifactTaken >= 0.0f && l->artifactBack < 0.0f)
                                    l->artifactBack = now;
                            }
                        });
                        GetMessageBus()->Subscribe(slot, kMsgOnMinimap);
                        GetMessageBus()->Subscribe(slot, kMsgOffMinimap);
                    }),
                 {"to extras", 200, [l] { return l->wait.Keys(TitleKeysTo(kTitleExtras), 5, 10); }},
                 {"race", 100, [l] { return l->wait.Keys({kDown, kDown, kEnter}, 5, 5); }},
                 {"the race level", 3000, Racing},
                 Do("the grid",
                    [l] {
                        l->road = LevelRoadPoints("road_1");
                        ai::Vehicle* car = PlayerCar();
                        Reportf("PIX road of %zu points", l->road.size());
                        // The wall stands 7 m off the road's middle, on the outside of the bend.
                        l->wallAt = size_t(float(l->road.size()) * 0.3f);
                        // `left` is the road's direction turned by a right angle. The outside is
                        // taken as the side pointing away from the world's origin, which holds for
                        // a loop laid around it.
                        const Vec3 t = RoadTangent(l->road, l->wallAt), left{t.z, 0.0f, -t.x};
                        const float side = left.Dot(Flat(l->road[l->wallAt])) > 0.0f ? 1.0f : -1.0f;
                        l->wall = l->road[l->wallAt] + left * (side * 7.0f);
                        // Put back 25 m before the finish gate, facing along the road.
                        ai::BaseEntity* gate = LevelEntity("gate_8");
                        const size_t g = gate ? NearestRoadPoint(l->road, gate->GetPos(), 0, true) : 0;
                        size_t back = g;
                        // Walks backwards along the road until at least 25 m are behind; adding
                        // the size before subtracting 1 keeps the unsigned index from wrapping at
                        // 0.
                        for (float d = 0.0f; d < 25.0f;) {
                            const size_t j = (back + l->road.size() - 1) % l->road.size();
                            d += Flat(l->road[back] - l->road[j]).Length();
                            back = j;
                        }
                        PlaceCar(car, l->road[back], RoadTangent(l->road, back));
                        // Without this the narrow search would start at point 0 rather than at the
                        // car.
                        l->at = back;
                        // Wraps the game's function: each id is noted, then the original is called
                        // with the same arguments, so the text still shows.
                        LuaString("(function() RaceInfoIds = {} local show = UI.ShowInfoTextById "
                                  "UI.ShowInfoTextById = function(self, id, ...) "
                                  "RaceInfoIds[#RaceInfoIds + 1] = tostring(id) return show(self, id, ...) end end)()");
                        Reportf("GRID %s", car ? "the player's car put back" : "no car");
                    }),
                 {"the lap", int(400.0f / 0.05f), [l] { return DriveTick(*l); }},
                 Do("the lap's checks",
                    [l] {
                        ai::RaceGameplayRules* rules = RaceRules();
                        ai::Vehicle* car = PlayerCar();
                        Reportf("PIX gates passed at the finish gate: %d", l->passedAtFinishGate);
                        // A gate that was never checked keeps its -1 and so is reported as
                        // "counted", which fails the test.
                        Reportf("OUT OF TURN %s", l->pastFinishGate && l->passedAtFinishGate == 0 ? "not counted"
                                                                                                    : "counted");
                        Reportf("LAP %d gates, %s, lap %d, %s", rules->GatesPassed(0),
                                l->outOfOrder == 0 ? "in order" : "out of order", rules->Lap(0),
                                rules->HasFinished(0) ? "finished" : "racing");
                        Reportf("ZOMBIE %s, %s", l->zombieDead ? "dead" : "alive",
                                l->zombieByPlayer ? "under the car" : "elsewhere");
                        Reportf("PIX zombie died as %s, nearest %.2f m", l->zombieDeath.c_str(), l->zombieNearest);
                        Reportf("BLOOD %s", Marks(car, 2) > 0 ? "on the car" : "none");
                        Reportf("PIX health %.1f, after the crash %.1f, after the repair %.1f of %.1f", l->healthBefore,
                                l->healthAfterCrash, l->healthAfterRepair, car->GetVehicleMaxHealth());
                        Reportf("PIX dents %d before, %d after", l->dentsBefore, l->dentsAfterCrash);
                        Reportf("WALL %s, %s", l->crashed ? "hit" : "missed",
                                l->dentsAfterCrash > l->dentsBefore ? "dented" : "whole");
                        Reportf("REPAIR shows %s", LuaString("table.concat(RaceInfoIds, ' ')").c_str());
                        Reportf("PIX cleared %d times after the repair was asked", l->clearsAfterRepair);
                        // Needs all three: the countdown ran out, the car's marks were cleared,
                        // and its health is at the maximum.
                        Reportf("REPAIRED %s", l->repaired && l->clearsAfterRepair > 0 &&
                                                       l->healthAfterRepair >= car->GetVehicleMaxHealth()
                                                   ? "whole again"
                                                   : "still damaged");
                        Reportf("PIX arrow dot %.3f", l->arrowDot);
                        // A dot product of 0.9 allows about 26 degrees between the arrow and the
                        // gate.
                        Reportf("ARROW %s, %s", l->arrowAtNextGate ? "at the next gate" : "elsewhere",
                                l->arrowDot > 0.9f ? "pointing at it" : "pointing away");
                    }),
                 {"the final screen", int(120.0f / 0.05f),
                  [l] {
                      // Keeps the brake held while the other cars finish and the screen comes up.
                      DriveTick(*l);
                      return Shown() == "RaceOver";
                  }},
                 Do("the results",
                    [] {
                        std::string rows;
                        for (int i = 2; i <= 5; ++i) {
                            const std::string line =
                                LuaString("UI.Menu_RaceOver.w:GetText(" + std::to_string(i) + ", 0):ToMultiByte()");
                            Reportf("PIX row %s", line.c_str());
                            // The first three characters hold the place, as in "1. ", and the time
                            // becomes a plain word because its digits are not fixed by the test. A
                            // row with a colon and without "did not finish" counts as a time.
                            rows += "|" + line.substr(0, 3) +
                                    (line.find(':') != std::string::npos && line.find("did not finish") == std::string::npos
                                         ? "time"
                                         : "dnf");
                        }
                        Reportf("FINAL %s rows %s", LuaString("#RaceHud.results").c_str(), rows.c_str());
                    }),
                 {"the pick-ups back", int(60.0f / 0.05f),
                  [l] { return l->bonusTaken < 0.0f || l->bonusBack >= 0.0f; }},
                 {"the artifact back", int(60.0f / 0.05f),
                  [l] { return l->artifactTaken < 0.0f || l->artifactBack >= 0.0f; }},
                 Do("the pick-ups",
                    [l] {
                        const float rate = float(std::atof(LuaString("Def.Race_Bonus_Boost.respawn_rate").c_str()));
                        ai::Artifact* artifact = ai::Artifact::Cast(LevelEntity("artifact_1"));
                        const float full = artifact ? artifact->m_fullRespawnTime : 0.0f;
                        Reportf("PIX bonus taken at %.2f, back at %.2f (rate %.1f); artifact taken at %.2f, back at %.2f "
                                "(%.1f)",
                                l->bonusTaken, l->bonusBack, rate, l->artifactTaken, l->artifactBack, full);
                        // The time away must match the respawn rate within 0.2 s, four ticks. With
                        // nothing taken both times are -1, and their difference of 0 misses any
                        // rate of 0.2 s or more.
                        Reportf("BONUS %s, %s", l->bonusTaken >= 0.0f ? "taken" : "missed",
                                std::fabs(l->bonusBack - l->bonusTaken - rate) < 0.2f ? "back on time" : "not back");
                        Reportf("ARTIFACT %s, %s", l->artifactByPlayer ? "taken by the player" : "missed",
                                std::fabs(l->artifactBack - l->artifactTaken - full) < 0.2f ? "back on time"
                                                                                           : "not back");
                    }),
                 {"title", 3000,
                  [l] {
                      // Called again on each tick until the screen changes; the step is done only
                      // when the main menu level is loaded and the title shows.
                      if (Shown() == "RaceOver") {
                          l->wait.Keys({kDown, kEnter}, 5, 5);
                          return false;
                      }
                      if (LuaString("GetLevelName()") != "mainmenu" || Shown() != "Title") return false;
                      Reportf("BACK ON THE %s", Shown().c_str());
                      // Detaches the pad here, since the steps and the bus listener share the Lap
                      // and would keep it alive.
                      l->pad.reset();
                      return true;
                  }}})();
        },
        900);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r);
    // Compares the whole report, so a missing, extra or reordered line fails. The measured values
    // are in the PIX lines, which the expected list leaves out.
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{"PAD attached", "GRID the player's car put back",
                                        "OUT OF TURN not counted", "LAP 8 gates, in order, lap 1, finished",
                                        "ZOMBIE dead, under the car", "BLOOD on the car", "WALL hit, dented",
                                                                                "REPAIR shows Repair_in_3_sec Repair_in_2_sec Repair_in_1_sec",
                                        "REPAIRED whole again", "ARROW at the next gate, pointing at it",
                                        "FINAL 4 rows |1. time|2. time|3. time|4. time", "BONUS taken, back on time",
                                        "ARTIFACT taken by the player, back on time", "BACK ON THE Title", "DONE"}))
        << ReadFile(out);
    const std::string log = ReadFile(UserFolder() / "game.log");
    // The announcer's word for the repair (its cue, logged as it is played).
    EXPECT_EQ(Count(log, "Race speech 'speech_repairing'"), 1) << log.substr(0, 20000);
    // Looks through both the process output and the log, line by line, so that a failure shows the
    // offending line.
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
