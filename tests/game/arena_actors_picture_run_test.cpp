// The arena's figures on screen (llvmpipe, 800 x 600): every monster kind,
// the player and the weapons stand far apart on a level the test writes,
// with the bundled defs and the models of the actordata tool; a camera is
// put before each in turn, at a distance in proportion to its size. Each
// is drawn where it stands, in its own colour (the hue and saturation of
// actor_colours.h, nearer its own than any other kind's), and any two
// kinds' drawn outlines differ by 15 % or more in world width, height or
// area. A raised shield (its look pin) shows once formed; a dissolving
// soldier (its look pin and parameter) and a cloaked sparg drop most of
// their pixels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../tools/actordata/actor_colours.h"
#include "actors/player_character.h"
#include "actors/weapons/shield.h"
#include "ai/base_monster.h"
#include "ai/monsters/sparg.h"
#include "core/console/console_commands.h"
#include "entity/base_entity.h"
#include "entity/entity_render.h"
#include "arena_run_helpers.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "render/material/technique.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

namespace colours = actordata::colours;
constexpr int kWidth = 800, kHeight = 600;

struct Shown {
    const char* name;  // the entity's name and the kind's
    const char* def;
    uint32_t argb;
};

// Every kind (Spot places them): the monsters of group 2 have no enemy
// there (the level's table holds no relationship).
const Shown kShown[] = {
    {"Player", "Player", colours::kPlayerMutant},
    {"monster", "Monster", colours::kMonster},
    {"soldier", "Soldier", colours::kSoldier},
    {"marauder", "Marauder", colours::kMarauder},
    {"kamikadze", "Kamikadze", colours::kKamikadze},
    {"hunter", "Hunter", colours::kHunter},
    {"terminator", "Terminator", colours::kTerminator},
    {"sentry", "SentryGun", colours::kSentry},
    {"disrupter", "Disrupter", colours::kDisrupter},
    {"annihilator", "Annihilator", colours::kAnnihilator},
    {"colossus", "Colossus", colours::kColossus},
    {"surgeon", "Surgeon", colours::kSurgeon},
    {"parasite", "Parasite", colours::kParasite},
    {"explorer", "Explorer", colours::kExplorer},
    {"sparg", "Sparg", colours::kSparg},
    {"gunner", "Gunner", colours::kGunner},
    {"akm", "Weapons_AKM", colours::kAkm},
    {"shotgun", "Weapons_Shotgun", colours::kShotgun},
    {"sword", "Weapons_Sword", colours::kSword},
    {"shield", "PlayerShield", colours::kShield},
    {"grenade", "HandGrenade", colours::kHandGrenade},
    {"roller", "RollingGrenade", colours::kRollingGrenade},
};
constexpr size_t kCount = sizeof kShown / sizeof kShown[0];

// Where kind i stands: the colossus in the middle of the floor, the player
// before it, the rest on a grid 24 units apart round them (all within the
// zone that is drawn).
Vec3 Spot(size_t i) {
    if (std::string(kShown[i].name) == "colossus") return {0, 0, 0};
    if (std::string(kShown[i].name) == "Player") return {0, 0, 28};
    size_t n = 0;
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 6; ++column) {
            const float x = -60.0f + 24.0f * float(column), z = -60.0f + 24.0f * float(row);
            if (std::fabs(x) < 20 && std::fabs(z) < 20) continue;
            if (n++ == (i < 10 ? i - 1 : i - 2)) return {x, 0, z};
        }
    return {};
}

std::string Scene() {
    std::string s =
        "<Scene>\n<EntityContainer>\n"
        "  <Entity Name=\"ground\" Def=\"BaseClip\" Pos=\"0 -1 0\" clip_type=\"2\" box_size=\"200 2 200\"/>\n"
        "  <Entity Name=\"view\" Def=\"CameraEntity\" Pos=\"0 2 -10\"/>\n"
        "  <Entity Name=\"start\" Def=\"LogicMapLoad\" Pos=\"0 0 0\">\n"
        "    <ActionList Name=\"m_onLoad\"><FireAction Target=\"cmd\" Action=\"ExecCommand\" "
        "Params=\"set cam_mode 3; cam_set view\"/></ActionList>\n"
        "  </Entity>\n"
        "  <Entity Name=\"cmd\" Def=\"LogicConsoleCommand\" Pos=\"0 0 0\"/>\n"
        "  <Entity Name=\"sq\" Def=\"Squad\" Pos=\"0 0 0\"/>\n";
    for (size_t i = 0; i < kCount; ++i) {
        const Shown& k = kShown[i];
        const bool monster = i >= 1 && i <= 15;
        // The sentry's origin is its gun's pivot, 1.15 above its floor; the
        // weapons lie a little above the ground.
        const float y = std::string(k.name) == "sentry" ? 1.15f : (i >= 16 ? 0.3f : 0.05f);
        char line[400];
        const Vec3 at = Spot(i);
        const char* group = monster ? " Relationship=\"2\"" : (i == 0 ? " Relationship=\"1\"" : "");
        const bool squad = std::string(k.name) == "surgeon" || std::string(k.name) == "parasite";
        std::snprintf(line, sizeof line, "  <Entity Name=\"%s\" Def=\"%s\" Pos=\"%.1f %.2f %.1f\"%s%s/>\n", k.name,
                      k.def, double(at.x), double(y), double(at.z), group, squad ? " squad_name=\"sq\"" : "");
        s += line;
    }
    return s + "</EntityContainer></Scene>\n";
}

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// The kind whose colour lies nearest the pixel's.
size_t NearestKind(const Chroma& c) {
    size_t best = 0;
    float bestDistance = 1e9f;
    for (size_t i = 0; i < kCount; ++i) {
        const float d = ChromaDistance(c, ChromaOf(kShown[i].argb & 0xFFFFFFu));
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

struct Outline {
    int pixels = 0;      // of the kind's own colour (its nearest)
    ScreenBox box;       // round them
    int standX = -1, standY = -1;  // where the entity's bounds centre falls
    float distance = 0;  // of the camera
    // The outline's width and height in world units (up to the camera's
    // constant factor).
    float Width() const { return float(box.x1 - box.x0 + 1) * distance; }
    float Height() const { return float(box.y1 - box.y0 + 1) * distance; }
    float Area() const { return float(pixels) * distance * distance; }
};
Outline g_outlines[kCount];

// The frame kept as a picture when ARENA_ACTORS_FRAMES names a folder.
void KeepFrame(const std::string& name) { KeepFramePicture(g_capture, "ARENA_ACTORS_FRAMES", name); }

// The pixels of the frame nearest the kind's colour, bright enough to tell.
Outline Measure(size_t kind) {
    Outline o;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Chroma c = ChromaOf(g_capture.At(x, y));
            if (c.top < 24) continue;
            if (ChromaDistance(c, ChromaOf(kShown[kind].argb & 0xFFFFFFu)) > 0.22f) continue;
            if (NearestKind(c) != kind) continue;
            ++o.pixels;
            o.box.x0 = std::min(o.box.x0, x), o.box.y0 = std::min(o.box.y0, y);
            o.box.x1 = std::max(o.box.x1, x), o.box.y1 = std::max(o.box.y1, y);
        }
    return o;
}

// The camera before the entity, back and to its right (the figures face
// -z), at a distance in proportion to its size, looking at its centre.
float AimCamera(ai::BaseEntity* e) {
    Vec3 lo, hi;
    e->GetWorldBounds(lo, hi);
    const Vec3 centre = (lo + hi) * 0.5f;
    Reportf("PIX %s stands at %.1f %.1f %.1f", e->GetName(), double(e->GetPos().x), double(e->GetPos().y),
            double(e->GetPos().z));
    const float size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.3f});
    const float distance = 2.4f * size + 1.0f;
    const Vec3 eye = centre + Vec3(0.6f, 0.35f, 0.75f) * distance;
    // The camera looks along its +z, the way an entity's back faces.
    if (ai::BaseEntity* view = LevelEntity("view")) view->SetPositionDirection(eye - centre, eye);
    return distance;
}

// Steps that put the camera before kind i, let a few frames pass and
// measure it.
void AddKindSteps(std::vector<RunStep>& steps, size_t i) {
    steps.push_back(Do(std::string("aim at ") + kShown[i].name, [i] {
        ai::BaseEntity* e = LevelEntity(kShown[i].name);
        if (!e) {
            Reportf("MISSING %s", kShown[i].name);
            return;
        }
        g_outlines[i].distance = AimCamera(e);
    }));
    steps.push_back(Frames(i == 0 ? 30 : 4));
    steps.push_back(Capture(g_capture, std::string("capture ") + kShown[i].name, [i] {
        ai::BaseEntity* e = LevelEntity(kShown[i].name);
        if (!e) return;
        const float distance = g_outlines[i].distance;
        KeepFrame(kShown[i].name);
        g_outlines[i] = Measure(i);
        g_outlines[i].distance = distance;
        Vec3 lo, hi;
        e->GetWorldBounds(lo, hi);
        const Vec3 centre = (lo + hi) * 0.5f;
        PointOnScreen(centre, kWidth, kHeight, g_outlines[i].standX, g_outlines[i].standY);
        const Outline& o = g_outlines[i];
        Reportf("PIX %s pixels %d box %d %d %d %d stand %d %d distance %.2f at %.1f %.1f %.1f", kShown[i].name,
                o.pixels, o.box.x0, o.box.y0, o.box.x1, o.box.y1, o.standX, o.standY, double(o.distance),
                double(centre.x), double(centre.y), double(centre.z));
        const bool drawn = o.pixels >= 150 && o.box.Has(o.standX, o.standY, 6);
        Reportf("%s %s", kShown[i].name, drawn ? "drawn in its colour where it stands" : "not found");
    }));
}

class ArenaActorsPicture : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        WriteWorkLevel(root, "arena_actors", "mainmenu/table", Scene());
    }
};

TEST_F(ArenaActorsPicture, EveryKindInItsColourAndOutline) {
    const std::string out = (root / "arena_actors_picture.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "arena_actors"),
        [out]() {
            plat::SeedRandom(3);
            std::vector<RunStep> steps;
            steps.push_back({"the level", 3000, [] {
                                 static int waited = 0;
                                 for (const Shown& k : kShown)
                                     if (!LevelEntity(k.name)) {
                                         if (++waited == 2990) Reportf("PIX no entity %s", k.name);
                                         return false;
                                     }
                                 // The player starts in its mutant form.
                                 if (ai::PlayerCharacter* p = ai::PlayerCharacter::s_player; p && !p->m_isMutant)
                                     Reportf("PIX the player is in its human form");
                                 // The monsters hold still, so that each is seen
                                 // from the same side in the same pose.
                                 return ExecuteCommandLine("set npc_think 0");
                             }});
            // The shield down (its look pin 1, nothing formed) shows nothing.
            steps.push_back(Do("aim at the lowered shield", [] {
                if (ai::BaseEntity* e = LevelEntity("shield")) g_outlines[19].distance = AimCamera(e);
            }));
            steps.push_back(Frames(30));
            steps.push_back(Capture(g_capture, "the lowered shield", [] {
                const Outline o = Measure(19);
                Reportf("PIX lowered shield pixels %d", o.pixels);
                Reportf("SHIELD %s while down", o.pixels == 0 ? "unseen" : "seen");
            }));
            // The shield raised, so that it forms (its look pin falls to 0
            // once whole).
            steps.push_back(Do("raise the shield", [] {
                if (ai::Shield* s = ai::Shield::Cast(LevelEntity("shield"))) s->Activate();
            }));
            steps.push_back(Frames(40));
            for (size_t i = 0; i < kCount; ++i) AddKindSteps(steps, i);
            steps.push_back(Do("outlines", [] {
                int alike = 0;
                for (size_t a = 0; a < kCount; ++a)
                    for (size_t b = a + 1; b < kCount; ++b) {
                        const Outline &p = g_outlines[a], &q = g_outlines[b];
                        if (p.box.Empty() || q.box.Empty()) continue;
                        const float w = std::fabs(p.Width() - q.Width()) / std::max(p.Width(), q.Width());
                        const float h = std::fabs(p.Height() - q.Height()) / std::max(p.Height(), q.Height());
                        const float s = std::fabs(p.Area() - q.Area()) / std::max(p.Area(), q.Area());
                        if (std::max({w, h, s}) < 0.15f) {
                            ++alike;
                            Reportf("PIX alike %s %s: width %.0f %.0f height %.0f %.0f area %.0f %.0f",
                                    kShown[a].name, kShown[b].name, double(p.Width()), double(q.Width()),
                                    double(p.Height()), double(q.Height()), double(p.Area()), double(q.Area()));
                        }
                    }
                Reportf("OUTLINES alike %d", alike);
            }));
            // The sparg cloaked: most of its pixels go.
            steps.push_back({"think again", 1, [] { return ExecuteCommandLine("set npc_think 1"); }});
            steps.push_back(Do("cloak the sparg", [] {
                if (ai::Sparg* s = ai::Sparg::Cast(LevelEntity("sparg"))) {
                    s->m_invisible = true;
                    g_outlines[14].distance = AimCamera(s);
                }
            }));
            steps.push_back(Frames(60));
            steps.push_back(Capture(g_capture, "the cloaked sparg", [] {
                const Outline o = Measure(14);
                Reportf("PIX cloaked sparg pixels %d of %d", o.pixels, g_outlines[14].pixels);
                Reportf("SPARG %s", o.pixels * 4 < g_outlines[14].pixels ? "cloaked" : "still seen");
            }));
            // A soldier dissolving: its look pin and parameter drop most of
            // its cells.
            steps.push_back(Do("dissolve the soldier", [] {
                ai::BaseEntity* e = LevelEntity("soldier");
                ai::EntityRenderInstance* instance = e ? e->GetRenderInstance() : nullptr;
                if (!instance) return;
                instance->pinWord = rend::SetPinMasked(&instance->pinMask, 1u, instance->pinWord, rend::kPinUser2);
                instance->changed = true;
                const ai::EntityRenderHooks& hooks = ai::GetEntityRenderHooks();
                if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, rend::kPinUser2, 1u);
                if (instance->renderEntity && hooks.setMaterialParam)
                    hooks.setMaterialParam(instance->renderEntity, 1, 0.8f);
                g_outlines[2].distance = AimCamera(e);
            }));
            steps.push_back(Frames(4));
            steps.push_back(Capture(g_capture, "the dissolving soldier", [] {
                const Outline o = Measure(2);
                Reportf("PIX dissolving soldier pixels %d of %d", o.pixels, g_outlines[2].pixels);
                Reportf("SOLDIER %s", o.pixels * 2 < g_outlines[2].pixels && o.pixels > 0 ? "dissolving" : "whole");
            }));
            StartSteps(out, steps)();
            GetShellObservers().framePresented = OnPresented;
        },
        400);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    std::vector<std::string> expected = {"SHIELD unseen while down"};
    for (const Shown& k : kShown) expected.push_back(std::string(k.name) + " drawn in its colour where it stands");
    expected.insert(expected.end(), {"OUTLINES alike 0", "SPARG cloaked", "SOLDIER dissolving", "DONE"});
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)), expected) << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
