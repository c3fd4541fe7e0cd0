// The arena in the running application (SDL off-screen, software GL), on a
// small stand-in level the test writes as levels/work/arena (a floor, the
// player's start spot, an autosave, the exit's script entity, a HUD message
// a monster far off and two levers) with the bundled mission script and
// interface: Title, Extras, Arena start the level behind the loading
// screen; the player stands at the start under the character camera with
// the HUD; keys and the virtual pad walk, turn, jump, crouch (a slower
// walk), fire, throw and roll grenades, switch weapons and use a lever;
// Escape gives the pause menu and
// its Quit to title goes back to the title. In the level: the autosave then
// the player's death show the death screen and its red tint, then the
// autosave loads and play goes on; F1 shows the action game's controls; a
// LogicHudMessage's text shows on the HUD for its time; the exit's call
// shows "Level complete", then the title follows.
#include <SDL2/SDL.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "actors/player_state.h"
#include "actors/weapons/weapon_base.h"
#include "app/cameras/cameras.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/game_logic.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level/levers.h"
#include "level_run_helpers.h"
#include "menu_driving.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// One size serves the game's settings, the frame capture, the projection of the player and the
// mouse positions. Pixel samples are fractions of it, so x = kWidth / 10 is column 40 and y =
// kHeight * 9 / 10 is row 270.
constexpr int kWidth = 400, kHeight = 300;
// Virtual key codes as plat::PushKeyEvent and Key take them. The letters equal their upper-case
// ASCII codes, so E is 69 and J is 74.
constexpr int kEscape = 27, kEnter = 13, kUp = 38, kDown = 40, kSpace = 32, kKeyE = 69, kKeyJ = 74, kKeyW = 87,
              kF1 = 112, kKeyC = 67, kKeyF = 70, kKeyG = 71, kKeyQ = 81, kKeyV = 86;

// The stand-in for the generated arena: the names the mission and the
// level's entities share.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="80 2 80"/>
  <Entity Name="player_start" Def="SpawnSpot" Pos="0 0.05 6"/>
  <Entity Name="autosave" Def="LogicAutoSave" Pos="0 0 0"/>
  <Entity Name="exit_script" Def="LogicEvalScript" Pos="0 0 0"/>
  <Entity Name="welcome" Def="LogicHudMessage" Pos="0 0 0" message="Welcome to the arena" time_to_show="2"/>
  <Entity Name="raider" Def="Marauder" Pos="0 0.05 -30"/>
  <Entity Name="lever_key" Def="Arena_Lever" Pos="12 0 12"/>
  <Entity Name="lever_pad" Def="Arena_Lever" Pos="-12 0 12"/>
</EntityContainer></Scene>
)";

// Filled by OnPresented and read by the Capture steps, so both have to use this one object.
FrameCapture g_capture{kWidth, kHeight};
// Raised in the presentation hook and zeroed and read in the steps. Being atomic, it stays correct
// even if frames are presented on another thread than the steps run on.
std::atomic<int> g_loadingFrames{0};
void OnPresented(const char* kind)
{
    if (std::strcmp(kind, "loading") == 0) ++g_loadingFrames;
    g_capture.OnPresented(kind);
}

ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }
// Gives -1 while there is no player, so a step can poll the state without a null check of its own.
int StateOf() { return Player() ? Player()->CurrentStateId() : -1; }
// Looks the ranged weapon up afresh at each call instead of keeping a pointer, since the player
// and the weapons come and go with level loads and give commands. Callers test for null before
// they read the clip.
ai::WeaponBase* Rifle() { return Player() ? ai::WeaponBase::Cast(Player()->RangedWeapon()) : nullptr; }

Vec3 Flat(const Vec3& v)
{
    // Dropping the height before normalising makes a camera that looks down count the same as a
    // level one: (3, 5, 4) becomes (0.6, 0, 0.8). A vector with almost no horizontal part gives
    // zero instead of a division by nearly nothing.
    const Vec3 f{v.x, 0.0f, v.z};
    const float len = f.Length();
    return len > 1e-6f ? f * (1.0f / len) : Vec3{};
}

Vec3 ViewDirection()
{
    // With no active camera the result is the zero vector, and a distance measured along it comes
    // out as 0.
    rend::Camera* camera = rend::GetActiveCamera();
    return camera ? Flat(camera->GetViewDirection()) : Vec3{};
}

bool LevelStands(const char* level)
{
    // The order matters: the game logic and the player are tested for null before their members
    // are read. A dead player does not pass, so after a death the same test waits for the loaded
    // game instead of accepting the old scene. Ground contact and a finished cameraIn keep the
    // walking steps from starting while the player still drops or the view still moves.
    ai::GameLogic* logic = ai::GetGameLogic();
    return logic && logic->levelRunning && LuaString("GetLevelName()") == level && Player() &&
           !Player()->IsDead() && Player()->m_standingOnCollision && LuaString("ActionHud.active") == "true" &&
           cvars::cam_mode.GetInt() == 6 && LuaString("ActionHud.cameraIn") == "nil";
}

bool OnScreen(const char* path)
{
    // A window that does not exist counts as not on screen, so steps can ask before the interface
    // has made it.
    Wnd* w = UiWindow(path);
    return w && w->IsOnScreen();
}

// What the steps carry from one to the next.
struct Seen {
    // Written when a hold step begins and read by Walked. The next hold overwrites them, so a
    // distance has to be taken before another key or axis is held.
    Vec3 pos, view;
    // Rounds in the clip before a shot; -1 stands for no rifle.
    int clip = 0;
    // Has two uses in the death test: first a whole pixel for the flash, later the redness raised
    // by 1000 for the tint. Each is read back before the next one is stored.
    uint32_t before = 0;
    float keysWalk = 0.0f, padWalk = 0.0f;  // how far 20 ticks walked
    // The reserve before the first grenade step, so that the final count gives what the throws
    // took from it.
    int grenades = 0;
};
// Global because the steps are separate lambdas that run on different ticks; what one measures has
// to outlive it.
Seen g_seen;

// Adds the pad to the tick counter `wait` that the steps share. A step takes wait == 0 as its
// first tick, so one that counts by hand puts it back to 0 when it finishes, as the two fire steps
// do. The pad is opened in the first test alone; steps that touch it, PressStep included, belong
// there.
struct Driver : FrameWait {
    test::VirtualPad* pad = nullptr;
};
// Set before StartSteps in each test, because the steps use it without a null check.
Driver* g_driver = nullptr;

// A key held for `frames` ticks (its binding's + and - commands), then how
// far the player went along the camera's view.
RunStep HoldKey(const char* name, int vk, int frames)
{
    // For 20 frames the key goes down at tick 0 and up at tick 20, and the step ends about tick
    // 30, well inside its limit of 60. The ten ticks after the release belong to the measured
    // distance, so walks are comparable only between holds of the same length.
    return {name, frames + 40, [vk, frames] {
                Driver& d = *g_driver;
                if (d.wait == 0) {
                    // Position and view are taken before the key goes down, so the whole walk is
                    // counted, and along the direction the player set off in even if the camera
                    // turns meanwhile.
                    g_seen.pos = Player()->GetPos();
                    g_seen.view = ViewDirection();
                    plat::PushKeyEvent(GetMainWindow()->Native(), vk, true);
                }
                if (d.wait == frames) plat::PushKeyEvent(GetMainWindow()->Native(), vk, false);
                return d.After(frames + 10);
            }};
}

// A pad axis held for `frames` ticks.
RunStep HoldAxis(const char* name, int axis, int value, int frames)
{
    // SDL axes run from -32768 to 32767 with up negative on the Y axis, so -32767 on the left
    // stick's Y is a full push forward and 32767 on the right stick's X a full turn right.
    return {name, frames + 40, [axis, value, frames] {
                Driver& d = *g_driver;
                if (d.wait == 0) {
                    g_seen.pos = Player()->GetPos();
                    g_seen.view = ViewDirection();
                    d.pad->Axis(axis, value);
                }
                // The stick stays where it was put until told otherwise, so without this the
                // player would walk or turn on through the following steps.
                if (d.wait == frames) d.pad->Axis(axis, 0);
                return d.After(frames + 10);
            }};
}

// How far the player went along the view the step began with.
float Walked()
{
    // Projects the horizontal movement on the starting view. With the view (0, 0, -1) a move of
    // (1, 0.2, -3) counts as 3: the sideways and upward parts drop out, and walking backwards
    // gives a negative number that fails the thresholds.
    const Vec3 d = Player()->GetPos() - g_seen.pos;
    return Vec3{d.x, 0.0f, d.z}.Dot(g_seen.view);
}

// A jump seen within the step (the key or the button pressed first).
RunStep Jumped(const char* what)
{
    return {std::string("jump ") + what, 60, [what] {
                // Polled on each tick, since the press was made in the step before and the jump
                // may begin some ticks later. If it never begins, the step runs to its limit and
                // the JUMP line is missing.
                if (StateOf() != ai::PlayerState::kJump) return false;
                Reportf("JUMP %s", what);
                return true;
            }};
}

RunStep Landed()
{
    // Waits both for the end of the jump state and for ground contact. Otherwise the next Jumped
    // step could take the tail of this jump for its own, and the second press would prove nothing.
    return {"landed", 200, [] { return StateOf() != ai::PlayerState::kJump && Player()->m_standingOnCollision; }};
}

// The pad buttons the new commands' steps press, let go four ticks later.
constexpr int kStepButtons[] = {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_RIGHTSTICK};
// Presses without letting go; PressStep does the release. A button used through here must
// therefore be listed in kStepButtons, or it stays down for the rest of the run.
void PadButton(int button) { g_driver->pad->Button(button, true); }

// A step that presses once (when `ready`), lets the pad go four ticks on
// and is done when `done` says so (its line reported then).
RunStep PressStep(const std::string& name, std::function<bool()> ready, std::function<void()> press,
                  std::function<bool()> done, int frames)
{
    // Held by shared_ptr because the step's function object may be copied, and the copies must
    // count the same ticks. -1 means not pressed yet.
    auto ticks = std::make_shared<int>(-1);
    return {name, frames, [ready, press, done, ticks] {
                if (*ticks < 0) {
                    // Asked on each tick until it agrees, and not again after the press, so
                    // `ready` is also the place where callers prepare or record something.
                    if (!ready()) return false;
                    press();
                    *ticks = 0;
                }
                // The tick of the press already counts as 1, so the release comes on the fourth
                // call with the press's own included. Holding for a few ticks gives the game time
                // to see the button down.
                if (++*ticks == 4)
                    for (int b : kStepButtons) g_driver->pad->Button(b, false);
                // `done` is first asked on the fifth call, after the release. A state it has to
                // witness must therefore still be there by then.
                return *ticks > 4 && done();
            }};
}

// A grenade command: the state it starts, then the player back out of it.
RunStep GrenadeStep(const char* what, std::function<void()> press, int state)
{
    // Remembers that the throwing state was entered. The player stands idle both before and after
    // a throw, so without this flag the step would pass before anything was thrown.
    auto seen = std::make_shared<bool>(false);
    return PressStep(
        what, [] { return StateOf() == ai::PlayerState::kIdle || StateOf() == ai::PlayerState::kMove; }, press,
        [what, state, seen] {
            *seen = *seen || StateOf() == state;
            // Two phases: wait for the state to appear, then for it to go. Because the step ends
            // only when the player is out of it, the next grenade command does not fall into the
            // middle of this one.
            if (!*seen || StateOf() == state) return false;
            Reportf("%s thrown", what);
            return true;
        },
        160);
}

// A weapon switch: the other form taken up.
RunStep SwitchStep(const char* what, std::function<void()> press)
{
    // Filled by `ready` on the tick of the press, so the comparison is with the weapon held just
    // before the switch and not with the one held when the steps were listed.
    auto from = std::make_shared<int>(-1);
    return PressStep(
        std::string(what) + " switch",
        [from] {
            *from = Player()->m_curWeaponIdx;
            return true;
        },
        press,
        [what, from] {
            // Any change of index ends the step; the form then goes into the report. The two
            // switches in a row are expected to give melee and then ranged, which shows that the
            // second one leads back.
            if (Player()->m_curWeaponIdx == *from) return false;
            Reportf("%s weapon %s", what, Player()->m_meleeMode ? "melee" : "ranged");
            return true;
        },
        40);
}

// The player set down beside a lever, then the use pulls it.
RunStep UseStep(const char* what, const char* lever, std::function<void()> press)
{
    // The player is set down once. Doing it on each tick would keep resetting the position while
    // the game looks for something in reach.
    auto placed = std::make_shared<bool>(false);
    return PressStep(
        std::string(what) + " use",
        [lever, placed] {
            ai::BaseEntity* l = LevelEntity(lever);
            if (!l) return false;
            if (!*placed) {
                // One unit along z from the lever and slightly above its base: for lever_key at
                // (12, 0, 12) the player lands at (12, 0.05, 13).
                Player()->SetPosition(l->GetPos() + Vec3{0.0f, 0.05f, 1.0f});
                Player()->TeleportPhysics();
                *placed = true;
            }
            // The press waits until the game itself has picked this lever as the thing to use;
            // pressed earlier, the command would have no target.
            return Player()->m_wouldBeUsedEntity == l->GetHandle();
        },
        press,
        [what, lever] {
            // The cast gives null for a missing entity and for one of another type, and both keep
            // the step waiting. The proof is the lever's own m_used, not a state of the player.
            auto* l = dynamic_cast<ai::SwitchLever*>(LevelEntity(lever));
            if (!l || !l->m_used) return false;
            Reportf("%s use: the lever pulled", what);
            return true;
        },
        80);
}

// The order is part of the test. The upright walks come before the crouched ones as their measure,
// the rifle before the sword so that there is a weapon to switch from, and the pause menu last
// because it leaves the level.
std::vector<RunStep> MenuToArenaSteps()
{
    return {
        {"title", 3000, [] { return Shown() == "Title" && LuaString("Mission and Mission.angle ~= nil") == "true"; }},
        {"to extras", 200,
         [] {
             // Keys is called on each tick and stays false until the whole sequence has been
             // played, so the report below is written once, from the menu that was reached.
             if (!g_driver->Keys(TitleKeysTo(kTitleExtras), 5, 10)) return false;
             Reportf("EXTRAS %s %s", Shown().c_str(),
                     LuaString("UI.Menu_Extras_RuneRunner.w:GetText(1, 0):ToMultiByte() .. ' / ' .. "
                               "UI.Menu_Extras_Arena.w:GetText(1, 0):ToMultiByte() .. ' / ' .. "
                               "UI.Menu_Extras_Back.w:GetText(1, 0):ToMultiByte()")
                         .c_str());
             // Cleared just before the arena is chosen, so that loading frames from the way to the
             // title do not count as this level's loading screen.
             g_loadingFrames = 0;
             return true;
         }},
        {"arena", 100, [] { return g_driver->Keys({kDown, kEnter}, 5, 5); }},
        {"the level", 3000,
         [] {
             // The camera settles behind the player.
             if (!LevelStands("arena") || !g_driver->After(10)) return false;
             int x = 0, y = 0;
             // Projects the player's centre through the camera to check that the view really
             // contains the player, which the camera mode alone does not prove.
             const bool seen = PointOnScreen(Player()->GetCenter(), kWidth, kHeight, x, y);
             const Vec3 p = Player()->GetPos();
             Reportf("ARENA loading %s camera %d hud %s player at the start %s on screen %s menu %s",
                     g_loadingFrames > 0 ? "shown" : "missing", cvars::cam_mode.GetInt(),
                     OnScreen("UI.ActionHud") ? "shown" : "hidden",
                     std::fabs(p.x) < 0.2f && std::fabs(p.z - 6.0f) < 0.2f ? "yes" : "no", seen ? "yes" : "no",
                     Shown().c_str());
             // Lines that begin with PIX carry measured numbers that may differ between machines.
             // LinesWithoutPixels keeps them out of the comparison, but they show up in the
             // failure text.
             if (Cameras* cams = GetCameras())
                 Reportf("PIX first look %.2f %.2f %.2f dir %.2f %.2f %.2f fixed '%s'", double(cams->characterLook.x),
                         double(cams->characterLook.y), double(cams->characterLook.z),
                         double(Player()->GetDirection().x), double(Player()->GetDirection().y),
                         double(Player()->GetDirection().z), cvars::cam_charFixedPos.GetString());
             Reportf("HUD health %s energy %s", LuaString("ActionHud.health").c_str(),
                     LuaString("ActionHud.energy").c_str());
             return true;
         }},
        Frames(10),
        HoldKey("keys walk", kKeyW, 20),
        Do("walked by keys", [] {
            // Kept as the measure for the crouched walk, since the next hold overwrites the
            // starting position.
            g_seen.keysWalk = Walked();
            Reportf("KEYS walk %s", Walked() > 0.5f ? "forward" : "not");
            rend::Camera* c = rend::GetActiveCamera();
            const Vec3 p = Player()->GetPos(), d = p - g_seen.pos;
            if (Cameras* cams = GetCameras())
                Reportf("PIX look %.2f %.2f %.2f remembered %.2f mode %d", double(cams->characterLook.x),
                        double(cams->characterLook.y), double(cams->characterLook.z), double(cams->rememberedDistance),
                        int(cams->currentMode));
            Reportf("PIX cam %.2f %.2f %.2f player %.2f %.2f %.2f moved %.2f %.2f view %.2f %.2f state %d", c ? double(c->position.x) : 0.0,
                    c ? double(c->position.y) : 0.0, c ? double(c->position.z) : 0.0, double(p.x), double(p.y), double(p.z),
                    double(d.x), double(d.z), double(g_seen.view.x), double(g_seen.view.z), StateOf());
        }),
        HoldAxis("pad walk", SDL_CONTROLLER_AXIS_LEFTY, -32767, 20),
        Do("walked by pad", [] {
            g_seen.padWalk = Walked();
            Reportf("PAD walk %s", Walked() > 0.5f ? "forward" : "not");
        }),
        HoldAxis("pad turn", SDL_CONTROLLER_AXIS_RIGHTX, 32767, 20),
        Do("turned by pad",
           [] { Reportf("PAD turn %s", ViewDirection().Dot(g_seen.view) < std::cos(0.15f) ? "turned" : "still"); }),
        {"mouse turn", 60,
         [] {
             Driver& d = *g_driver;
             if (d.wait == 0) g_seen.view = ViewDirection();
             // Ten motions, 8 pixels apart, take the pointer from x = 208 to x = 280 at an
             // unchanged height, so the turn is purely sideways. The other ten ticks let the
             // camera follow before the angle is measured.
             if (d.wait < 10) PushMotion(kWidth / 2 + 8 * (d.wait + 1), kHeight / 2);
             if (!d.After(20)) return false;
             Reportf("MOUSE turn %s", ViewDirection().Dot(g_seen.view) < std::cos(0.05f) ? "turned" : "still");
             return true;
         }},
        {"key e", 1, [] {
             Key(kKeyE);
             return true;
         }},
        Jumped("by the key"),
        Landed(),
        {"pad y", 1, [] {
             // Stays down while the next step watches for the jump; "release y" lets it go before
             // the landing is awaited.
             g_driver->pad->Button(SDL_CONTROLLER_BUTTON_Y, true);
             return true;
         }},
        Jumped("by the pad"),
        Do("release y", [] { g_driver->pad->Button(SDL_CONTROLLER_BUTTON_Y, false); }),
        Landed(),
        // C held (or the left stick's press) crouches: the walk is slower.
        Do("c down", [] { plat::PushKeyEvent(GetMainWindow()->Native(), kKeyC, true); }),
        HoldKey("crouched keys walk", kKeyW, 20),
        Do("c up", [] {
            // Read before C is let go, since afterwards the player may already be standing up.
            const bool crouched = Player()->IsCrouching();
            plat::PushKeyEvent(GetMainWindow()->Native(), kKeyC, false);
            // The lower bound rules out a player who did not move at all, which would also be
            // slower. After an upright walk of 4 units the crouched one must lie between 0.2 and
            // 3.
            Reportf("KEYS crouch %s, walk %s", crouched ? "held" : "not held",
                    Walked() > 0.2f && Walked() < 0.75f * g_seen.keysWalk ? "slower" : "not slower");
            Reportf("PIX crouched walk %.2f of %.2f", double(Walked()), double(g_seen.keysWalk));
        }),
        Frames(5),
        Do("stick press", [] { g_driver->pad->Button(SDL_CONTROLLER_BUTTON_LEFTSTICK, true); }),
        HoldAxis("crouched pad walk", SDL_CONTROLLER_AXIS_LEFTY, -32767, 20),
        Do("stick release", [] {
            const bool crouched = Player()->IsCrouching();
            g_driver->pad->Button(SDL_CONTROLLER_BUTTON_LEFTSTICK, false);
            Reportf("PAD crouch %s, walk %s", crouched ? "held" : "not held",
                    Walked() > 0.2f && Walked() < 0.75f * g_seen.padWalk ? "slower" : "not slower");
            Reportf("PIX crouched walk %.2f of %.2f", double(Walked()), double(g_seen.padWalk));
        }),
        Frames(5),
        {"standing again", 5, [] {
             Reportf("CROUCH %s", Player()->IsCrouching() ? "still held" : "let go");
             return true;
         }},
        Do("a rifle", [] { ExecuteCommandLine("give akm"); }),
        Frames(40),
        {"space fires", 100,
         [] {
             Driver& d = *g_driver;
             if (d.wait == 0) {
                 // Read before the key is pressed, so that the first shot already shows as a
                 // difference. With no rifle the value is -1, and the step waits to its limit
                 // instead of reporting a shot.
                 g_seen.clip = Rifle() ? Rifle()->GetAmmoInClip() : -1;
                 Key(kSpace);
             }
             ++d.wait;
             if (!Rifle() || Rifle()->GetAmmoInClip() >= g_seen.clip) return false;
             // Counted by hand, so it is cleared here; otherwise the next step would not see its
             // first tick.
             d.wait = 0;
             Reportf("KEYS fire");
             return true;
         }},
        Frames(5),
        Do("the ammunition", [] {
            const std::string clip = std::to_string(Rifle() ? Rifle()->GetAmmoInClip() : -1);
            // rfind with position 0 tests for a prefix: with 29 rounds in the clip the text has to
            // begin with "29 / ". The separator keeps 2 from matching a text that begins with 29.
            Reportf("HUD ammunition %s", LuaString("ActionHud.ammo").rfind(clip + " / ", 0) == 0 ? "the clip's" : "other");
        }),
        // The rifle fires on until its clip is out; with the reserve filled
        // pad A reloads and fires again.
        Frames(100),
        Do("ammunition", [] { ExecuteCommandLine("give ammo"); }),
        Frames(5),
        {"pad a attacks", 200,
         [] {
             Driver& d = *g_driver;
             if (d.wait == 0) {
                 g_seen.clip = Rifle() ? Rifle()->GetAmmoInClip() : -1;
                 d.pad->Button(SDL_CONTROLLER_BUTTON_A, true);
             }
             if (d.wait == 4) d.pad->Button(SDL_CONTROLLER_BUTTON_A, false);
             ++d.wait;
             // Tests for a different count rather than a smaller one, because a reload raises it.
             // A melee blow is accepted as well, through m_isHitting.
             const bool fired = Rifle() && Rifle()->GetAmmoInClip() != g_seen.clip;
             if (!fired && !Player()->m_isHitting) return false;
             // Holds the step open until the release at wait == 4 has been sent. An attack seen on
             // the first tick would otherwise end the step with A still down.
             if (d.wait < 6) return false;
             d.wait = 0;
             Reportf("PAD attack");
             return true;
         }},
        Frames(40),
        // The grenades: G or the right shoulder throws one, V or the left
        // shoulder rolls one (paid with energy).
        Do("grenades", [] {
            // The fire key is a press: an automatic weapon fires on through
            // its clips until the trigger is let go.
            Player()->SetWantFire(false);
            ExecuteCommandLine("give grenades");
            // Energy for two rolls, one for the key and one for the pad.
            Player()->m_weaponEnergy = Player()->m_rollGrenadeEnergy * 2.0f;
            // Read after the give command so that the new grenades are included. Four grenades
            // follow, but the rolls are paid with energy, so the reserve is expected to fall by 2.
            g_seen.grenades = Player()->m_grenadeCount;
        }),
        GrenadeStep("KEYS grenade", [] { Key(kKeyG); }, ai::PlayerState::kThrow),
        GrenadeStep("PAD grenade", [] { PadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER); }, ai::PlayerState::kThrow),
        GrenadeStep("KEYS roll", [] { Key(kKeyV); }, ai::PlayerState::kRollGrenade),
        GrenadeStep("PAD roll", [] { PadButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER); }, ai::PlayerState::kRollGrenade),
        Do("grenades thrown", [] {
            Reportf("GRENADES %d thrown from the reserve", g_seen.grenades - Player()->m_grenadeCount);
        }),
        // Q or the pad's right takes up the other weapon (the sword comes
        // into the hand).
        Do("a sword", [] { ExecuteCommandLine("give sword"); }),
        Frames(20),
        SwitchStep("KEYS", [] { Key(kKeyQ); }),
        SwitchStep("PAD", [] { PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); }),
        // F or the right stick's press uses the lever in reach.
        UseStep("KEYS", "lever_key", [] { Key(kKeyF); }),
        UseStep("PAD", "lever_pad", [] { PadButton(SDL_CONTROLLER_BUTTON_RIGHTSTICK); }),
        {"escape pauses", 60,
         [] {
             if (!g_driver->KeyPress(kEscape)) return false;
             Reportf("PAUSE %s paused %s items %s", Shown().c_str(), LuaString("GetCvarValue('timer_uiPause')").c_str(),
                     LuaString("#UiMenu.menus.ActionPause.items").c_str());
             return true;
         }},
        // Up from Resume round to Quit, then Quit to title.
        {"quit to title", 3000,
         [] {
             Driver& d = *g_driver;
             // Presses at ticks 0, 5 and 10, then from tick 14 on the level name and the menu are
             // polled until the title is back. The keys go out by tick number, so the long wait
             // for the load does not repeat them. As the last step, it does not clear the counter.
             if (d.wait == 0) Key(kUp);
             if (d.wait == 5) Key(kUp);
             if (d.wait == 10) Key(kEnter);
             if (d.wait++ < 14) return false;
             if (LuaString("GetLevelName()") != "mainmenu" || Shown() != "Title") return false;
             Reportf("BACK ON THE %s hud %s", Shown().c_str(), OnScreen("UI.ActionHud") ? "shown" : "hidden");
             return true;
         }},
    };
}

class ArenaMenuRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        // The screen size set here must be the one the capture and the pixel samples assume, so
        // both come from the same constants.
        UseBundledSettings(kWidth, kHeight);
        WriteWorkLevel(root, "arena", "mainmenu/table", kScene);
    }
    void ExpectNoError(const ChildResult& r)
    {
        // Errors may appear in the child's output or in its log, so both are searched. EXPECT lets
        // the loop go on, and a failure lists each offending line instead of the first.
        const std::string log = ReadFile(UserFolder() / "game.log");
        for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
    }
};

TEST_F(ArenaMenuRun, TitleExtrasArenaThenKeysPadPauseAndQuitToTitle)
{
    const std::string out = (root / "menu.txt").string();
    // A fixed step gives each tick the same share of game time, so 20 ticks of walking cover about
    // the same distance on a slow machine as on a quick one.
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05\"",
        [out]() {
            // The driver and its pad must exist before the steps start, since the first step
            // already goes through g_driver.
            g_driver = new Driver();
            g_driver->pad = OpenVirtualPad("arena test pad");
            StartSteps(out, MenuToArenaSteps())();
            // Without this hook no loading frame is counted, and the arena line would say "loading
            // missing".
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r);
    // Compared as a whole and in order. A step that never finishes leaves its line and the closing
    // DONE out, so the difference shows where the run stopped.
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{
                  "EXTRAS Extras Rune runner / Arena / Back",
                  "ARENA loading shown camera 6 hud shown player at the start yes on screen yes menu nil",
                  "HUD health 100 energy 0", "KEYS walk forward", "PAD walk forward", "PAD turn turned",
                  "MOUSE turn turned", "JUMP by the key", "JUMP by the pad", "KEYS crouch held, walk slower",
                  "PAD crouch held, walk slower", "CROUCH let go", "KEYS fire", "HUD ammunition the clip's",
                  "PAD attack", "KEYS grenade thrown", "PAD grenade thrown", "KEYS roll thrown", "PAD roll thrown",
                  "GRENADES 2 thrown from the reserve", "KEYS weapon melee", "PAD weapon ranged",
                  "KEYS use: the lever pulled", "PAD use: the lever pulled", "PAUSE ActionPause paused 1 items 7", "BACK ON THE Title hud hidden", "DONE"}))
        << ReadFile(out);
    const std::string log = ReadFile(UserFolder() / "game.log");
    // Exactly one, so a level started twice fails just as one that never started.
    EXPECT_EQ(Count(log, "Title: starting levels/work/arena"), 1) << log;
    EXPECT_EQ(Count(log, "Arena: started"), 1) << log;
    ExpectNoError(r);
}

// The mean red minus green of a few points off the banner.
int Redness(const FrameCapture& capture)
{
    int sum = 0;
    for (int i = 0; i < 4; ++i) {
        // Samples columns 40, 45, 50 and 55 of row 270, low on the left side.
        const uint32_t c = capture.At(kWidth / 10 + i * 5, kHeight * 9 / 10);
        // Red sits in bits 16 to 23 and green in bits 8 to 15, so 0xC03020 gives 192 - 48 = 144.
        // Taking green away keeps a scene that is merely bright from passing as red.
        sum += int(c >> 16 & 0xff) - int(c >> 8 & 0xff);
    }
    return sum / 4;
}

TEST_F(ArenaMenuRun, TheDeathScreenThenTheAutosaveAndPlayGoesOn)
{
    const std::string out = (root / "death.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "arena"),
        [out]() {
            g_driver = new Driver();
            StartSteps(
                out,
                {{"the level", 3000, [] { return LevelStands("arena"); }},
                 Frames(10),
                 // The explorer's flash whitens the screen, then goes: the
                 // scene shows as it is again.
                 Capture(g_capture, "unlit", [] { g_seen.before = g_capture.At(kWidth / 10, kHeight * 9 / 10); }),
                 Do("flash", [] { g_scriptServer.ExecString("PostEffects.StartBlind()", "arena_menu_run_test"); }),
                 Frames(2),
                 Capture(g_capture, "flashed",
                         [] {
                             const uint32_t c = g_capture.At(kWidth / 10, kHeight * 9 / 10);
                             // The channels are turned into int before the subtraction, so a
                             // darker frame gives a negative gain and not a huge unsigned one.
                             // From a grey of 100 per channel to full white the gain is 765 - 300
                             // = 465, well over 200.
                             const int gain = int(c & 0xff) + int(c >> 8 & 0xff) + int(c >> 16 & 0xff) -
                                              int(g_seen.before & 0xff) - int(g_seen.before >> 8 & 0xff) -
                                              int(g_seen.before >> 16 & 0xff);
                             Reportf("FLASH %s", gain > 200 ? "white" : "dim");
                             Reportf("PIX flash gain %d", gain);
                         }),
                 // The tint fades over two seconds of real time: however
                 // many frames a quick machine draws in them.
                 {"flash over", 3000,
                  [] {
                      if (LuaString("PostEffects.Apply == nil") != "true") return false;
                      Reportf("FLASH over");
                      return true;
                  }},
                 Do("autosave", [] { SendToEntity("autosave", "Save"); }),
                 {"saved", 200,
                  [] {
                      // Both are needed: the save must exist before the player may die, and the
                      // message must be up for its text to be reported.
                      if (LuaString("ActionHud.HasAutoSave()") != "true" || LuaString("ActionHud.message") == "nil")
                          return false;
                      // The spot to return to. The player walks away from it before dying, so that
                      // a reload that puts the player back can be told from one that does not.
                      g_seen.pos = Player()->GetPos();
                      Reportf("AUTOSAVE written, the HUD says '%s'", LuaString("ActionHud.message").c_str());
                      return ExecuteCommandLine("+char_move_fwd");
                  }},
                 Frames(20),
                 Do("stop", [] { ExecuteCommandLine("-char_move_fwd"); }),
                 Frames(10),
                 Capture(g_capture, "before", [] { g_seen.before = uint32_t(Redness(g_capture) + 1000); }),
                 Do("die", [] { ExecuteCommandLine("e_event Player Die"); }),
                 {"the death screen", 100,
                  [] {
                      // The dying takes some ticks, so the step polls for the banner instead of
                      // expecting it at once.
                      if (!OnScreen("UI.ActionBanner")) return false;
                      Reportf("DEATH screen '%s' tint %s", LuaString("UI.ActionBanner.w:GetText(1, 0):ToMultiByte()").c_str(),
                              LuaString("PostEffects.IsRunning('death')").c_str());
                      return true;
                  }},
                 // The death tint rises over 1.5 s of real time while the
                 // banner counts game time: the frame waits for the rise, so
                 // that a quick machine's frames do not outrun it.
                 Do("the tint rises", [] { std::this_thread::sleep_for(std::chrono::milliseconds(1700)); }),
                 Frames(3),
                 Capture(g_capture, "red",
                         [] {
                             // Undoes the offset of 1000 that let a possibly negative redness be
                             // kept in an unsigned field: -20 was stored as 980 and comes back as
                             // -20. The difference from the earlier frame is judged, so the
                             // scene's own colour does not count as tint.
                             const int gain = Redness(g_capture) - (int(g_seen.before) - 1000);
                             Reportf("TINT %s", gain > 30 ? "red" : "none");
                             Reportf("PIX redness gain %d", gain);
                         }),
                 {"the autosave again", 3000,
                  [] {
                      // LevelStands refuses a dead player, and Mission.dead must be cleared too,
                      // so the step passes only when both the player and the script are alive
                      // again.
                      if (!LevelStands("arena") || LuaString("Mission.dead") != "nil") return false;
                      const float off = (Player()->GetPos() - g_seen.pos).Length();
                      Reportf("LOADED the player %s, banner %s, tint %s", off < 0.3f ? "where it was saved" : "elsewhere",
                              OnScreen("UI.ActionBanner") ? "shown" : "gone",
                              LuaString("PostEffects.IsRunning('death')").c_str());
                      if (off >= 0.3f) Reportf("PIX off %.2f", double(off));
                      // Starts a new measure from the loaded position, so that the last step's
                      // Walked leaves out any small offset from the saved spot.
                      g_seen.pos = Player()->GetPos();
                      g_seen.view = ViewDirection();
                      return ExecuteCommandLine("+char_move_fwd");
                  }},
                 Frames(20),
                 {"play goes on", 1,
                  [] {
                      ExecuteCommandLine("-char_move_fwd");
                      // Measured on the tick the walk is stopped, without waiting for the player
                      // to come to rest; 0.5 units are enough to show that input works after the
                      // load.
                      Reportf("PLAY goes on: %s", Walked() > 0.5f ? "walked" : "stood");
                      return true;
                  }}})();
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r);
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{"FLASH white", "FLASH over", "AUTOSAVE written, the HUD says 'Game saved'", "DEATH screen 'You died' tint true",
                                        "TINT red", "LOADED the player where it was saved, banner gone, tint false",
                                        "PLAY goes on: walked", "DONE"}))
        << ReadFile(out);
    const std::string log = ReadFile(UserFolder() / "game.log");
    // The log confirms from the mission's side what the screen showed: one death, one load and one
    // return to play, none of them repeated.
    EXPECT_EQ(Count(log, "Arena: the player died"), 1) << log;
    EXPECT_EQ(Count(log, "Arena: loading the autosave"), 1) << log;
    EXPECT_EQ(Count(log, "Arena: the saved game goes on"), 1) << log;
    ExpectNoError(r);
}

TEST_F(ArenaMenuRun, AHudMessageThenLevelCompleteThenTheTitle)
{
    const std::string out = (root / "complete.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "arena"),
        [out]() {
            g_driver = new Driver();
            StartSteps(out,
                       {{"the level", 3000, [] { return LevelStands("arena"); }},
                        // F1: the action game's controls, over the held game.
                        {"help", 60,
                         [] {
                             // KeyPress stays false until its wait is over, so the menu and the
                             // pause flag are read after the game has had time to react.
                             if (!g_driver->KeyPress(kF1)) return false;
                             Reportf("HELP %s paused %s: %s", Shown().c_str(), LuaString("Mission.paused").c_str(),
                                     LuaString("UI.Menu_ActionHelp.w:GetText(6, 0):ToMultiByte()").c_str());
                             return true;
                         }},
                        {"help closed", 60,
                         [] {
                             if (!g_driver->KeyPress(kEscape)) return false;
                             Reportf("HELP closed: menu %s paused %s", Shown().c_str(),
                                     LuaString("Mission.paused").c_str());
                             return true;
                         }},
                        Do("the message", [] { SendToEntity("welcome", "ShowMessage"); }),
                        {"shown", 20,
                         [] {
                             // Polled because the message goes through the entity and the script
                             // before the window appears.
                             if (!OnScreen("UI.ActionHudText")) return false;
                             Reportf("MESSAGE '%s'", LuaString("UI.ActionHudText.w:GetText(1, 0):ToMultiByte()").c_str());
                             return true;
                         }},
                        {"its time", 100,
                         [] {
                             // The step before has seen the text on screen, so its absence now
                             // means that its time ran out and not that it never came. The limit
                             // of 100 ticks also catches a message that stays.
                             if (OnScreen("UI.ActionHudText")) return false;
                             Reportf("MESSAGE gone");
                             return true;
                         }},
                        Do("the exit", [] { SendToEntity("exit_script", "Eval", "ArenaMission.LevelComplete()"); }),
                        {"complete", 20,
                         [] {
                             if (!OnScreen("UI.ActionBanner")) return false;
                             Reportf("BANNER '%s'", LuaString("UI.ActionBanner.w:GetText(1, 0):ToMultiByte()").c_str());
                             return true;
                         }},
                        {"the title", 3000,
                         [] {
                             // Both conditions are needed, as the level name may change before the
                             // title menu is up.
                             if (LuaString("GetLevelName()") != "mainmenu" || Shown() != "Title") return false;
                             Reportf("TITLE %s hud %s banner %s", Shown().c_str(),
                                     OnScreen("UI.ActionHud") ? "shown" : "hidden",
                                     OnScreen("UI.ActionBanner") ? "shown" : "hidden");
                             return true;
                         }}})();
        },
        300);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r);
    // This test reports no PIX lines, so the file is compared as it stands.
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"HELP ActionHelp paused true:    W A S D or the arrows: walk",
                                        "HELP closed: menu nil paused nil", "MESSAGE 'Welcome to the arena'", "MESSAGE gone", "BANNER 'Level complete'",
                                        "TITLE Title hud hidden banner hidden", "DONE"}))
        << ReadFile(out);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "Arena: level complete"), 1) << log;
    ExpectNoError(r);
}

// Options, Controls, Action game keys: Jump takes J in place of E, kept in
// the user configuration's alias; in the arena J jumps and E no longer does.
TEST_F(ArenaMenuRun, TheJumpKeyIsReboundInOptionsAndJumpsInTheArena)
{
    const std::string out = (root / "keys.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05\"",
        [out]() {
            g_driver = new Driver();
            StartSteps(
                out,
                {{"title", 3000, [] { return Shown() == "Title" && LuaString("Mission and Mission.angle ~= nil") == "true"; }},
                 {"to the options", 200, [] { return g_driver->Keys(TitleKeysTo(kTitleOptions), 5, 10); }},
                 {"to the controls", 200, [] { return g_driver->Keys({kDown, kDown, kEnter}, 5, 10); }},
                 {"to the action keys", 200,
                  [] {
                      if (!g_driver->Keys({kUp, kUp, kEnter}, 5, 10)) return false;
                      // Reads the row's text before the change, which shows that E was the key at
                      // the start and gives the later line something to differ from.
                      Reportf("KEYS %s jump %s", Shown().c_str(),
                              LuaString("OptionsMenu.KeysText(OptionsMenu.ACTION_ACTIONS[7])").c_str());
                      return true;
                  }},
                 {"jump waits", 200,
                  [] {
                      // Lua counts from 1, so six steps down from the first row reach entry 7, the
                      // one whose text is read. A row added above it would shift both numbers.
                      if (!g_driver->Keys({kDown, kDown, kDown, kDown, kDown, kDown, kEnter}, 5, 10)) return false;
                      Reportf("WAITING %s", LuaString("OptionsMenu.KeysText(OptionsMenu.ACTION_ACTIONS[7])").c_str());
                      return true;
                  }},
                 {"press J", 60,
                  [] {
                      // The key goes to the waiting row as its new binding; the pad's button in
                      // the same row is expected to stay.
                      if (!g_driver->KeyPress(kKeyJ)) return false;
                      Reportf("JUMP %s", LuaString("OptionsMenu.KeysText(OptionsMenu.ACTION_ACTIONS[7])").c_str());
                      return true;
                  }},
                 Do("the arena", [] { ExecuteCommandLine("map levels/work/arena"); }),
                 {"the level", 3000, [] { return LevelStands("arena"); }},
                 Frames(10),
                 {"E", 30,
                  [] {
                      // Static, so that it lasts from tick to tick in a lambda that captures
                      // nothing. The state is sampled on each of the ticks before KeyPress
                      // finishes, so even a short jump is caught and not just one still going on
                      // at the end.
                      static bool jumped = false;
                      jumped = jumped || StateOf() == ai::PlayerState::kJump;
                      if (!g_driver->KeyPress(kKeyE, 20)) return false;
                      Reportf("E %s", jumped ? "jumps" : "stays");
                      return true;
                  }},
                 {"J", 1, [] {
                      // Pressed after E has been shown to do nothing, so the jump seen next can
                      // only come from J.
                      Key(kKeyJ);
                      return true;
                  }},
                 Jumped("by J")})();
        },
        300);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"KEYS OptionsActionControls jump E / Pad Y", "WAITING Press a key...",
                                        "JUMP J / Pad Y", "E stays", "JUMP by J", "DONE"}))
        << ReadFile(out);
    const std::string config = ReadFile(UserFolder() / "user_config.cfg");
    // Checks that the choice is written to the user's configuration and not just held in memory.
    // The alias has to name the old key as well as the new one, since E must lose its jump.
    EXPECT_NE(config.find("alias opt_keys \"bind e '' 16; bind j 'char_leap' 16\""), std::string::npos) << config;
    ExpectNoError(r);
}

}  // namespace
}  // namespace vk2::game_test
