// The rules' own HUD: the views' race timers (through the "UI" scripts),
// the racers' floating nicknames, the score table and the lobby's summary
// of the next game's settings.
#include <algorithm>

#include "app/debug_text/debug_text.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "core/math/vec2.h"
#include "entity/base_entity.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/racer_tables.h"
#include "entity/traces.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "script/script_server.h"
#include "world/scene.h"
#include "world/scene_item.h"

namespace vk2::ai {

namespace {

// Feeds the race timers to the UI scripts and draws nicknames, the score table and the lobby
// summary with debug text. UpdateClient decides which nicknames may be seen and stores that in a
// flag byte of each slot; DrawHud only reads the flag, so its names are as fresh as the last
// update. The viewed slot, spectated or local, determines both the first view's timer and whether
// the local racer's own name appears.
constexpr uint32_t kPanelGrey = 0x808080u;
constexpr float kPanelAlpha = 0.7f;
// The slot byte that says whether the racer's nickname is shown.
constexpr int kNicknameFlag = 2;

// The spectated slot when it is active, else the local slot.
int ViewedSlot(const GameLogic& logic) {
    const int s = logic.spectatorTarget;
    // The bounds are tested before the slot is read, because the spectator target may lie outside
    // the array.
    if (s >= 0 && s < GameLogic::kPlayerSlots && logic.playerSlots[s].state == 4) return s;
    return logic.localSlot;
}

void CallUi(const char* function, const float* seconds, int view) {
    if (!g_scriptServer.IsRunning()) return;
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI") || !ui.BeginMethodCall(function)) return;
    // The script receives the seconds first and the view second; a null pointer leaves the seconds
    // out, as TimerReset needs. If scripts are not running or the function cannot be found, the
    // call is silently dropped.
    if (seconds) ui.PushFloat(*seconds);
    ui.PushInt(view);
    ui.Call();
}

Vec3 ImageOffset(const BaseEntity& e) {
    const float* o = rend::Scene::GetItemImageOffset(0, e.GetSceneItem());
    // An item without an image offset is treated as drawn at its own position.
    return o ? Vec3(o[0], o[1], o[2]) : Vec3(0.0f, 0.0f, 0.0f);
}

// The entity of an active slot when it lives and was drawn this frame.
BaseEntity* DrawnSlotEntity(const PlayerSlot& s) {
    if (s.state != 4) return nullptr;
    BaseEntity* e = GetEntityByHandle(s.entity);
    return e && e->IsRenderedThisFrame(0xFFFFFFFFu) ? e : nullptr;
}

float ScreenWidth() { return float(cvars::r_width.GetInt()); }
float ScreenHeight() { return float(cvars::r_height.GetInt()); }

}  // namespace

ScoreTableLayout GetScoreTableLayout(int racers, float height) {
    ScoreTableLayout l;
    // Places the table near the bottom edge, ten units per racer. For 8 racers at height 1080 the
    // top is 900 and the panel runs from 908 to 1020. On a screen too low for the table the top
    // stops at 0 and the lower rows may run off.
    l.top = std::max(0.0f, height - 10.0f * float(racers) - 100.0f);
    l.rectTop = l.top + 8.0f;
    l.rectBottom = l.top + 40.0f + 10.0f * float(racers);
    return l;
}

void GameplayRules::UpdateClient() {
    // Comes before the mode test because nicknames are wanted in untimed modes too.
    UpdateNicknameVisibility();
    if (!IsTimedGameplay(m_gameMode)) return;
    GameLogic* logic = GetGameLogic();
    if (!logic) return;
    UpdateViewTimer(0, GetRaceTimer(ViewedSlot(*logic)));
    // The second view of a split screen is tied to slot 1, whereas the first follows the spectated
    // racer.
    if (logic->splitScreen) UpdateViewTimer(1, GetRaceTimer(1));
}

void GameplayRules::UpdateViewTimer(int view, float timer) {
    // A negative time means that no timer is running. TimerSet is sent on every update, but
    // TimerReset only once, on the change from shown to hidden.
    if (timer >= 0.0f) {
        CallUi("TimerSet", &timer, view);
        m_timerShown[view] = true;
    } else if (m_timerShown[view]) {
        CallUi("TimerReset", nullptr, view);
        m_timerShown[view] = false;
    }
}

void GameplayRules::UpdateNicknameVisibility() {
    GameLogic* logic = GetGameLogic();
    if (!logic) return;
    const rend::Camera* camera = rend::GetActiveCamera();
    for (PlayerSlot& s : logic->playerSlots) {
        // Slots skipped here or for lack of an entity keep their old flag, which is why DrawHud
        // checks state and entity again before it draws.
        if (s.state != 4) continue;
        BaseEntity* e = GetEntityByHandle(s.entity);
        if (!e) continue;
        bool visible = false;
        if (e->IsRenderedThisFrame(0xFFFFFFFFu)) {
            // The value 2 shows names through walls. Other values need a clear line from the
            // camera, so without a camera the name stays hidden.
            if (cvars::cl_showNickNames.GetInt() == 2) {
                visible = true;
            } else if (camera) {
                TraceResult tr;
                const Vec3 from = rend::Scene::WrapPosition(camera->position);
                // The line has to end at the copy of the racer that was drawn. Across the world's
                // edge, the entity's own position could be far from what the camera sees.
                visible = TraceLineOfSight(from, e->GetBoundsCenter() + ImageOffset(*e), tr);
            }
        }
        s.flags[kNicknameFlag] = visible ? 1 : 0;
    }
}

void GameplayRules::DrawHud() {
    // Has its own setting and is drawn before the nickname test, so turning nicknames off does not
    // remove the table.
    if (cvars::cl_drawGameplayInfo.GetInt() != 0) DrawScoreTable();
    if (cvars::cl_showNickNames.GetInt() == 0) return;
    GameLogic* logic = GetGameLogic();
    if (!logic) return;
    const int viewed = ViewedSlot(*logic);
    for (int slot = 0; slot < GameLogic::kPlayerSlots; ++slot) {
        const PlayerSlot& s = logic->playerSlots[slot];
        if (!s.flags[kNicknameFlag]) continue;
        // The own name only while the screen follows another racer.
        if (slot == logic->localSlot && viewed == logic->localSlot) continue;
        BaseEntity* e = DrawnSlotEntity(s);
        if (!e) continue;
        Vec3 min, max;
        e->GetWorldBounds(min, max);
        // Raises the name by half the box diagonal: a box of 2 by 1 by 2 has a diagonal of 3, so
        // the text sits 1.5 above the centre, clear of the box's top.
        const Vec3 point = e->GetBoundsCenter() + ImageOffset(*e) + Vec3(0.0f, (max - min).Length() * 0.5f, 0.0f);
        DebugDraw::TextAt3DCentered(point, s.colour, 0, "%s", s.name.CStr());
    }
}

void GameplayRules::DrawScoreTable() {
    GameLogic* logic = GetGameLogic();
    if (!logic) return;
    int order[GameLogic::kPlayerSlots];
    int n = 0;
    for (int slot = 0; slot < GameLogic::kPlayerSlots; ++slot)
        if (logic->playerSlots[slot].state != 0) order[n++] = slot;
    if (n == 0) return;
    // Sorts by the number printed in the first column. The stable sort keeps racers with equal
    // values in slot order, so their rows do not swap between frames.
    std::stable_sort(order, order + n,
                     [&](int a, int b) { return logic->playerSlots[a].kind < logic->playerSlots[b].kind; });
    const ScoreTableLayout l = GetScoreTableLayout(n, ScreenHeight());
    rend::DrawRect2D(Vec2(148.0f, l.rectTop), Vec2(450.0f, l.rectBottom), 0, kPanelAlpha, kPanelGrey);
    const float x = 150.0f;
    // Flush pops the blend mode pushed here.
    rend::CmdPushBlendMode(2);
    DebugText::TextColour() = DebugText::kColourTable[0];
    DebugText::Printf(x, l.top + 10.0f, "^0Gameplay %s", GetGameplayTypeName(m_gameMode));
    DebugText::Printf(x, l.top + 20.0f, "^0 # | score | racer name");
    DebugText::Printf(x, l.top + 27.0f, "^0---+-------+------------");
    for (int i = 0; i < n; ++i) {
        const PlayerSlot& s = logic->playerSlots[order[i]];
        DebugText::TextColour() = s.colour;
        // The last row begins 13 units above the panel's lower edge: with n racers it is at top +
        // 27 + 10n and the edge at top + 40 + 10n.
        DebugText::Printf(x, l.top + 37.0f + 10.0f * float(i), "%2d | %4d  | %d %s %s %s", s.kind,
                          int(s.values[0]), s.state, s.name.CStr(), s.definitionName.CStr(),
                          s.flags[0] ? "+" : "-");
    }
    DebugText::Flush();
}

void GameplayRules::DrawLevelSummary() {
    // Clamped so that the panel stays at the left or top edge on a screen smaller than its
    // margins.
    const float x0 = std::max(0.0f, ScreenWidth() - 300.0f);
    const float y0 = std::max(0.0f, ScreenHeight() - 100.0f);
    rend::DrawRect2D(Vec2(x0 - 2.0f, y0 + 8.0f), Vec2(x0 + 200.0f, y0 + 62.0f), 0, kPanelAlpha, kPanelGrey);
    rend::CmdPushBlendMode(2);
    DebugText::TextColour() = DebugText::kColourTable[0];
    const int mode = cvars::sv_gameMode.GetInt();
    float y = y0 + 10.0f;
    DebugText::Printf(x0, y, "^0Level:        %s", cvars::sv_nextLevel.GetString());
    // The position moves down inside the argument itself, so y already holds this line's place
    // when the next one adds to it.
    DebugText::Printf(x0, y += 10.0f, "^0Game Mode:    %s", GetGameplayTypeName(mode));
    DebugText::Printf(x0, y += 10.0f, "^0Bots:         %s", cvars::sv_numBots.GetInt() != 0 ? "true" : "false");
    DebugText::Printf(x0, y += 10.0f, "^0Vehicle clas: %s", GetVehicleClassName(cvars::sv_vehicleClass.GetInt()));
    const char* format = "^0Max score:    %d";
    // Stays null for modes that the switch does not list, and the last line is then left out.
    // Modes that do not replace the format are labelled as a score.
    CVar* setting = nullptr;
    switch (mode) {
    case 1: case 2: format = "^0Lap count:    %d"; setting = &cvars::sv_lapCount; break;
    case 3: setting = &cvars::sv_maxScoreDestruction; break;
    case 4: setting = &cvars::sv_maxScoreInsane; break;
    case 5: case 6: format = "^0Max gates:    %d"; setting = &cvars::sv_maxGates; break;
    case 7: setting = &cvars::sv_maxScoreMarkGate; break;
    case 8: setting = &cvars::sv_maxScoreJamboree; break;
    case 9: setting = &cvars::sv_maxScoreCaptureFlag; break;
    case 10: setting = &cvars::sv_maxScoreReturnFlag; break;
    case 11: setting = &cvars::sv_maxScoreChaseFlag; break;
    case 12: setting = &cvars::sv_maxScoreGreed; break;
    case 13: setting = &cvars::sv_maxScoreTimeAttack; break;
    case 14: format = "^0Knock time:   %d"; setting = &cvars::sv_knockoutTime; break;
    default: break;
    }
    // The cast is needed because the format expects an integer; a fractional setting such as 2.5
    // is shown as 2.
    if (setting) DebugText::Printf(x0, y + 10.0f, format, int(setting->GetFloat()));
    DebugText::Flush();
}

}  // namespace vk2::ai
