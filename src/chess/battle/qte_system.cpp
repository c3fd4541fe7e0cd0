/*
 * Runs a duel of timed button presses between two spawned pieces, from preparation to the result
 * handed to the mission script. Update drives a state machine: readiness, greeting, countdown,
 * prompts, hit and finish. Each round, Prompt asks both sides for a button, Press or a timeout
 * fills in the answer, and PlayStep acts out the outcome. In a network game the server decides and
 * sends steps, beats and rage, while the client plays them back and reports its own presses. Both
 * machines hold their own player as side 0, so received data is mirrored.
 */
#include "chess/battle/qte_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "app/input/controller_rumble.h"
#include "app/input/input_devices.h"
#include "app/input/key_names.h"
#include "audio/sound_system.h"
#include "chess/battle/chess_piece_entity.h"
#include "chess/battle/split_screen.h"
#include "chess/chess_hooks.h"
#include "core/net/bit_stream.h"
#include "core/console/cvar_table.h"
#include "core/kernel/heap.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "entity/animated_entity.h"
#include "entity/base_entity.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/frame_commands.h"
#include "entity/game_logic.h"
#include "platform/random.h"
#include "render/model/anim_names.h"
#include "script/native_args.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::ai {
namespace {

// Serves twice: as the pause before the prompts and as the least time a hit is given to play out.
constexpr float kCountdown = 1.0f;
// A beat is the time in seconds from a prompt to the ideal moment to press; it shrinks from the
// full to the shortest value during a run of shared successes.
constexpr float kFullBeat = 1.0f;
constexpr float kShortestBeat = 0.5f;
constexpr int kMaxRage = 100;
constexpr int kCamModeQte = 9;

int Activity(const char* name)
{
    return rend::GetActivityId(name);
}

float Uniform() { return float(plat::Random()) / float(plat::kRandMax + 1); }

// The args count says how many of a, b and c are pushed, in that order. A missing UI table or
// method makes the call do nothing.
void CallUi(const char* name, int a, int b, float c, int args)
{
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI") || !ui.BeginMethodCall(name))
        return;
    if (args > 0) ui.PushInt(a);
    if (args > 1) ui.PushInt(b);
    if (args > 2) ui.PushFloat(c);
    ui.Call();
}

void PlayGradeSound(int grade)
{
    if (SoundSystem* sound = SoundSystem::Get())
        sound->PlayCue(0, QteSystem::GradeSound(grade), Vec3{0.0f, 0.0f, 0.0f});
}

// Gives null both for a null entity and for one that is not animated, so callers need a single
// test.
AnimatedEntity* AsAnimated(BaseEntity* e)
{
    return e ? ClassCast<AnimatedEntity>(e, AnimatedEntity::s_classInfo) : nullptr;
}

void Play(BaseEntity* e, const char* activity)
{
    if (AnimatedEntity* a = AsAnimated(e))
        a->PlayActivity(Activity(activity), false, true, false);
}

// Builds a placement from a facing direction. Facing (0,0,-1) with up (0,1,0) gives back (0,0,1)
// and side (1,0,0), which is the unrotated frame.
Matrix44 Facing(const Vec3& position, const Vec3& facing, const Vec3& up)
{
    // -row 2 is where an entity faces; row 0 = row 1 x row 2.
    const Vec3 back = -facing;
    const Vec3 side = up.Cross(back).GetNormalized();
    Matrix44 m;
    m.SetRow(0, side, 0.0f);
    m.SetRow(1, up, 0.0f);
    m.SetRow(2, back, 0.0f);
    m.SetRow(3, position, 1.0f);
    return m;
}

}  // namespace

QteSystem& GetQteSystem()
{
    // Built on first use and shared, which lets the frame hook and the script natives reach it
    // without a pointer.
    static QteSystem system;
    return system;
}

// The limits are strict, so exactly 0.8 is grade 3. Grade 1 never comes from here: Update passes
// it for a timeout, and it sounds like grade 0.
int QteSystem::GradeOf(float result)
{
    if (result > 0.8f) return 4;
    if (result > 0.5f) return 3;
    if (result > 0.0f) return 2;
    return 0;
}

// The score falls evenly from 1 at the beat to 0 at 0.15 s before or after it: 0.06 s off gives
// 0.6, which is grade 3.
float QteSystem::PressResult(float sinceBeat)
{
    return 1.0f - std::min(std::fabs(sinceBeat) * 6.6666665f, 1.0f);
}

const char* QteSystem::GradeSound(int grade)
{
    switch (grade) {
    case 2: return "vd/ui_sounds/ok";
    case 3: return "vd/ui_sounds/good";
    case 4: return "vd/ui_sounds/perfect";
    default: return "vd/ui_sounds/miss";
    }
}

// Looks the handle up on each call instead of keeping a pointer, so callers must expect null. The
// mask keeps the index at 0 or 1.
BaseEntity* QteSystem::GetPiece(int side) const
{
    EntityContainer* c = GetEntityContainer();
    return c ? c->GetEntity(m_sides[side & 1].piece) : nullptr;
}

float QteSystem::GetPieceHealth(int side) const
{
    BaseEntity* e = GetPiece(side);
    // Written as a negated test so that a maximum that is zero, negative or NaN ends here and not
    // in the division.
    if (!e || !(e->GetMaxHealth() > 0.0f))
        return 0.0f;
    return std::clamp(e->GetHealth() / e->GetMaxHealth(), 0.0f, 1.0f);
}

void QteSystem::Register()
{
    // The id guards against a second listener when Register is called again; after a failed
    // attempt it stays negative, so a later call can retry.
    if (m_listenerId < 0) {
        if (MessageBus* bus = GetMessageBus()) {
            m_listenerId = bus->AddListener(this);
            if (m_listenerId >= 0) {
                bus->Subscribe(m_listenerId, kMsgKeyDown);
                bus->Subscribe(m_listenerId, kMsgDeviceKeyDown);
            }
        }
    }
    // The hooks are read, changed in one field and written back, so that the ones set by other
    // code stay in place.
    FrameCommandHooks hooks = GetFrameCommandHooks();
    hooks.qteAttack = [](AnimatedEntity* e) { GetQteSystem().OnAttackFrame(e); };
    SetFrameCommandHooks(hooks);
    RegisterQteNatives();
}

void QteSystem::Unregister()
{
    if (m_listenerId >= 0) {
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(m_listenerId);
        // Back to -1 so that a later Register adds a listener again.
        m_listenerId = -1;
    }
    FrameCommandHooks hooks = GetFrameCommandHooks();
    hooks.qteAttack = nullptr;
    SetFrameCommandHooks(hooks);
}

// Ends any running fight, builds the arena frame, spawns both pieces and moves to state 1, where
// the fight waits for Start. False means that nothing was set up and the state is still 0.
bool QteSystem::Prepare(const QteSettings& s)
{
    Stop();
    EntityContainer* container = GetEntityContainer();
    if (!container)
        return false;
    const char* defs[2] = {s.piece1Def, s.piece2Def};
    const Vec3 dir = s.arenaDir.GetNormalized();
    const Vec3 worldUp{0.0f, 1.0f, 0.0f};
    Vec3 side = worldUp.Cross(dir);
    // A vertical direction has no cross product with the world's up, so a fixed side axis takes
    // its place.
    if (side.LengthSq() < 1e-8f)
        side = {1.0f, 0.0f, 0.0f};
    side = side.GetNormalized();
    // Up is derived again from the other two axes, so the frame stays square even when the
    // direction slopes. For (0,0,1) the rows come out as x, y and z.
    const Vec3 up = dir.Cross(side).GetNormalized();
    m_arena.SetRow(0, up.Cross(dir).GetNormalized(), 0.0f);
    m_arena.SetRow(1, up, 0.0f);
    m_arena.SetRow(2, dir, 0.0f);
    m_arena.SetRow(3, s.arenaPos, 1.0f);

    BaseEntity* pieces[2] = {nullptr, nullptr};
    // Both pieces must exist before the sides are touched; if the second fails, the first is
    // removed again.
    for (int i = 0; i < 2; ++i) {
        // Named, so that a game saved during a fight can find them again.
        pieces[i] = defs[i] && *defs[i] ? container->SpawnEntityByDefName(defs[i], kQteFighterNames[i]) : nullptr;
        if (!pieces[i]) {
            VK2_ERROR("QTE_Prepare: bad piece def '%s'", defs[i] ? defs[i] : "");
            for (BaseEntity* p : pieces)
                if (p) p->Remove();
            return false;
        }
    }
    for (int i = 0; i < 2; ++i) {
        QteSide& q = m_sides[i];
        q = QteSide{};
        q.piece = pieces[i]->GetHandle();
        // Side 0 stands 2 units behind the centre and looks along dir, side 1 stands 2 units ahead
        // and looks back, so they face each other 4 units apart.
        const float sign = i == 0 ? -1.0f : 1.0f;
        const Vec3 at = s.arenaPos + dir * (2.0f * sign);
        q.placement = Facing(at, dir * -sign, up);
        q.damage = i == 0 ? s.damage1 : s.damage2;
        // -1 makes AimPoint use the piece's centre.
        q.aimBone = s.aimBone ? pieces[i]->FindBone(s.aimBone) : -1;
        pieces[i]->SetTransform(q.placement);
    }
    m_secondPlayerLocal = s.headToHead;
    m_sidesSwapped = s.swapSides;
    m_step = 0;
    m_beat = kFullBeat;
    m_timer = 0.0f;
    m_cameraAim = s.arenaPos;
    // The old mode is saved only when it is not already the fight's own, so that Stop has a real
    // mode to return to.
    if (cvars::cam_mode.GetInt() != kCamModeQte) {
        m_savedCamMode = cvars::cam_mode.GetInt();
        cvars::cam_mode.SetInt(kCamModeQte);
    }
    m_arenaLights.Light(m_arena, s.lights, s.lightCount);
    SetState(1);
    return true;
}

bool QteSystem::PrepareFromScript(const ScriptDict& t)
{
    QteSettings s;
    if (!t.IsValid()) {
        VK2_ERROR("QTE_Prepare: bad piece def '%s'", "");
        return false;
    }
    t.GetString("piece1_def", s.piece1Def);
    t.GetString("piece2_def", s.piece2Def);
    t.GetBool("head_to_head", s.headToHead);
    t.GetBool("swap_sides", s.swapSides);
    t.GetVec3("arena_pos", s.arenaPos);
    t.GetVec3("arena_dir", s.arenaDir);
    s.damage1 = t.GetFloatDefault("damage1", 1.0f);
    s.damage2 = t.GetFloatDefault("damage2", 1.0f);
    const char* bone = nullptr;
    if (t.GetString("aim_bone", bone))
        s.aimBone = bone;
    ScriptDict lights;
    // A value of the wrong type is logged but does not prevent the fight; a missing one is silent.
    if (t.GetDict(lights, "arena_lights"))
        s.lightCount = ArenaLights::Read(lights, s.lights);
    else if (t.GetFieldType("arena_lights") != kScriptNil)
        VK2_ERROR("QTE_Prepare: arena_lights is not a list; the arena stays unlit");
    return Prepare(s);
}

// Marks this side as ready; Update leaves state 1 once both are. Without both pieces it ends the
// fight instead.
void QteSystem::Start()
{
    if (!GetPiece(0) || !GetPiece(1)) {
        Stop();
        return;
    }
    m_sides[0].ready = true;
    // A network game's other side reports its readiness itself.
    m_sides[1].ready = !IsNet();
    if (IsNet())
        SendReady();
}

// Can be called at any time, also twice. Once the state is 0 only the lights are restored, so no
// second stop message is sent and no second HUD call is made.
void QteSystem::Stop()
{
    m_arenaLights.Restore();
    if (m_state == 0)
        return;
    for (int i = 0; i < 2; ++i) {
        if (BaseEntity* p = GetPiece(i))
            p->Remove();
        // The handle is cleared so that GetPiece no longer refers to the removed piece.
        m_sides[i].piece = kNoEntity;
        m_sides[i].ready = false;
        m_sides[i].input = 0;
    }
    m_state = 0;
    m_step = 0;
    if (IsNet())
        SendStop();
    // The camera is given back only while it is still in the fight's mode; a mode chosen by other
    // code in the meantime is kept.
    if (m_savedCamMode >= 0 && cvars::cam_mode.GetInt() == kCamModeQte)
        cvars::cam_mode.SetInt(m_savedCamMode);
    m_savedCamMode = -1;
    CallUi("HideQteHud", 0, 0, 0.0f, 0);
}

// A piece that is missing or can not be animated counts as idle, or the states that wait for both
// would never end.
bool QteSystem::IsIdle(BaseEntity* piece) const
{
    AnimatedEntity* a = AsAnimated(piece);
    if (!a)
        return true;
    const int activity = a->GetCurrentActivity();
    if (activity == kActivityNone || activity == Activity("QTE_IDLE"))
        return true;
    // A dead piece lies still once its death has played.
    return piece->HasFlag(EntityFlags::kDead) && a->IsActivityDone();
}

bool QteSystem::BothIdle() { return IsIdle(GetPiece(0)) && IsIdle(GetPiece(1)); }

void QteSystem::FinishInput(int player, int grade)
{
    CallUi("QteFinishInput", UiPlayer(player), grade, 0.0f, 2);
    PlayGradeSound(grade);
}

// Does three things in order: holds the pieces in place and idling, times out unanswered prompts,
// and advances the state machine. A piece that has vanished ends the fight.
void QteSystem::Update(float dt)
{
    if (m_state == 0)
        return;
    BaseEntity* pieces[2] = {GetPiece(0), GetPiece(1)};
    if (!pieces[0] || !pieces[1]) {
        Stop();
        return;
    }
    for (int i = 0; i < 2; ++i) {
        // Set again in each update, so that nothing that moved a piece in between carries it off
        // its mark.
        pieces[i]->SetTransform(m_sides[i].placement);
        AnimatedEntity* a = AsAnimated(pieces[i]);
        // A finished animation falls back to idle, which is what BothIdle waits for. The dead are
        // left out, or they would stand up again.
        if (a && !pieces[i]->HasFlag(EntityFlags::kDead) &&
            (a->IsActivityDone() || a->GetCurrentActivity() == kActivityNone))
            a->PlayActivity(Activity("QTE_IDLE"), true);
    }
    UpdateCameraAim(dt);
    const float now = GameClock::gameTime;
    for (int p = 0; p < 2; ++p) {
        QteSide& s = m_sides[p];
        // The server does not time out side 1: the client judges its own player and reports the
        // timeout itself.
        if (s.input != QteInput::kWaiting || (p == 1 && IsServerRole()))
            continue;
        // The small slack keeps a frame that lands on the limit from
        // missing it by the clock's rounding.
        if (now - s.promptTime >= s.window + kQteGrace - 1e-4f) {
            s.input = QteInput::kTimedOut;
            s.result = 0.0f;
            if (p == 0 && IsClientRole())
                SendInputResult();
            FinishInput(p, 1);
        }
    }
    // A client goes no further, since its states and steps arrive as messages.
    if (IsClientRole())
        return;

    // 1 waits for readiness, 2 for the greeting to end, 3 counts down, 4 waits for both answers, 5
    // lets a hit play out, and 6 is over and stays so until Stop.
    switch (m_state) {
    case 1:
        if (m_sides[0].ready && m_sides[1].ready) {
            SetState(2);
            // Healths, damages and rage go out before the first step, so that the client has the
            // server's numbers before anything is acted out.
            if (IsServerRole())
                SendHealths();
            PlayStep(1);
        }
        break;
    case 2:
        if (BothIdle()) {
            SetState(3);
            m_timer = kCountdown;
            m_step = 0;
            m_beat = kFullBeat;
        }
        break;
    case 3:
        m_timer -= dt;
        if (m_timer < 0.0f) {
            // Both sides are asked in the same update, so their times run from the same moment.
            Prompt(0);
            Prompt(1);
            m_step = 0;
            SetState(4);
        }
        break;
    case 4: {
        // The round is judged only when both sides have an answer, whether a press, a timeout or
        // the computer's choice.
        if (m_sides[0].input == QteInput::kWaiting || m_sides[1].input == QteInput::kWaiting)
            break;
        bool ok[2];
        for (int i = 0; i < 2; ++i)
            ok[i] = m_sides[i].input == m_sides[i].button && m_sides[i].result > 0.0f;
        // Exactly one success is a hit. Steps 2 and 3 are a hit by side 0 or 1, steps 4 and 5 the
        // same as a kill. So a win by side 1 that should kill is step 5.
        if (ok[0] != ok[1]) {
            const int winner = ok[0] ? 0 : 1;
            const QteSide& w = m_sides[winner];
            const float threshold = w.rage >= kMaxRage ? 2.0f : w.damage;
            const bool kill = pieces[1 - winner]->GetHealth() <= threshold;
            const int step = winner == 0 ? (kill ? 4 : 2) : (kill ? 5 : 3);
            // Rage is counted before the step is played, so a gain that reaches 100 already
            // doubles this blow in ApplyHit.
            AccountRage(step);
            PlayStep(step);
            m_timer = kCountdown;
            SetState(5);
        } else {
            // Both succeeded or both failed, so nobody is hurt. Side 0's result picks step 7 for a
            // shared success or step 6 for a miss.
            const int step = m_sides[0].result > 0.1f ? 7 : 6;
            AccountRage(step);
            PlayStep(step);
            // Each shared success takes 0.1 s off the beat, from 1.0 down to 0.5 after five in a
            // row; a miss sets it back to full. New prompts follow at once, without a countdown.
            m_beat = step == 6 ? kFullBeat : std::max(m_beat - 0.1f, kShortestBeat);
            Prompt(0);
            Prompt(1);
            m_step = 0;
        }
        break;
    }
    case 5:
        m_timer -= dt;
        // Both conditions are needed: right after the hit a piece may still look idle, and its
        // animation may outlast the second.
        if (m_timer <= 0.0f && BothIdle()) {
            const bool deadA = pieces[0]->HasFlag(EntityFlags::kDead) || pieces[0]->GetHealth() <= 0.0f;
            const bool deadB = pieces[1]->HasFlag(EntityFlags::kDead) || pieces[1]->GetHealth() <= 0.0f;
            // With both alive the fight returns to the countdown, and the beat starts from full
            // again.
            if (!deadA && !deadB) {
                SetState(3);
                m_timer = kCountdown;
                m_beat = kFullBeat;
                m_step = 0;
                break;
            }
            // Side 1 wins only if side 0 alone is dead; if both are, the win goes to side 0.
            const int winner = deadA && !deadB ? 1 : 0;
            PlayStep(winner == 1 ? 9 : 8);
            SetState(6);
            const float healthA = pieces[0]->GetHealth(), healthB = pieces[1]->GetHealth();
            if (IsServerRole())
                SendFinish(winner, healthA, healthB);
            CallMissionFinish(winner, healthA, healthB);
        }
        break;
    default:
        break;
    }
}

// Opens a new round for one side. It overwrites the last answer, so the caller must have used that
// first.
void QteSystem::Prompt(int player)
{
    QteSide& s = m_sides[player];
    // Side 0 gets buttons 1..4 and side 1 gets 5..8; (button - 1) & 3 brings either back to 0..3,
    // so 6 and 2 both give 1.
    s.button = (plat::Random() & 3) + 1 + (player == 1 ? 4 : 0);
    s.input = QteInput::kWaiting;
    s.promptTime = GameClock::gameTime;
    s.window = m_beat;
    s.result = 0.0f;
    // The beat sent for side 1 is what makes the client prompt its own player, with a button it
    // draws itself.
    if (player == 1 && IsServerRole())
        SendBeat();
    // The computer answers at the moment of the prompt, so the round then waits only for the human
    // player.
    if (player == 1 && !IsNet() && !m_secondPlayerLocal) {
        const float beat = std::clamp(m_beat, kShortestBeat, kFullBeat);
        // The slower the beat, the better the computer: aiMaxChance at 1.0 s, aiMinChance at 0.5
        // s, and halfway between them at 0.75 s.
        const float chance = aiMinChance + (beat - kShortestBeat) * 2.0f * (aiMaxChance - aiMinChance);
        if (Uniform() < chance) {
            s.input = s.button;
            // A success scores between the chance and 1: with a chance of 0.6 and a draw of 0.5
            // the result is 0.8.
            s.result = chance + (1.0f - chance) * Uniform();
        } else {
            s.input = QteInput::kComputerWrong;
            s.result = 0.0f;
        }
    }
    // Only a player who sits at this machine is shown a prompt.
    if (player == 0 || m_secondPlayerLocal)
        CallUi("QteStartWaitInput", UiPlayer(player), (s.button - 1) & 3, m_beat, 3);
}

void QteSystem::OnMessage(const BusMessage& message)
{
    if (message.id == kMsgKeyDown || message.id == kMsgDeviceKeyDown)
        OnKeyDown(message.a);
}

void QteSystem::OnKeyDown(int keyCode)
{
    const char* name = KeyCodeToName(keyCode);
    if (!name)
        return;
    const int mode = cvars::sv_splitScreenControllerMode.GetInt();
    // Press ends the waiting, so the first mapped key decides the round and later ones are ignored
    // until the next prompt.
    if (m_sides[0].input == QteInput::kWaiting) {
        const int b = QteButtonForKey(mode, 0, m_secondPlayerLocal, name);
        if (b)
            Press(0, b);
    }
    // Tested separately from side 0, so one key event may serve either player. The 4 added moves
    // the button into side 1's range.
    if (!IsNet() && m_secondPlayerLocal && m_sides[1].input == QteInput::kWaiting) {
        const int b = QteButtonForKey(mode, 1, m_secondPlayerLocal, name);
        if (b)
            Press(1, b + 4);
    }
}

// Takes the press as the side's answer, right or wrong. The wrong button, or the right one earlier
// than the grace before the beat, scores 0; a press exactly on the beat scores 1.
void QteSystem::Press(int player, int button)
{
    QteSide& s = m_sides[player];
    s.input = button;
    const float since = GameClock::gameTime - s.promptTime;
    if (button == s.button && since > s.window - kQteGrace)
        s.result = PressResult(since - s.window);
    else
        s.result = 0.0f;
    if (player == 0 && IsClientRole())
        SendInputResult();
    FinishInput(player, GradeOf(s.result));
}

// A hit costs the victim 40 rage and earns the hitter 30 for a perfect press, 10 for a good one
// and nothing below that. From 80 and 30, a perfect hit leads to 100 and 0, since both ends are
// capped. In step 7 both sides earn, in step 6 neither.
void QteSystem::AccountRage(int step)
{
    auto gain = [](int grade) { return grade == 4 ? 30 : grade == 3 ? 10 : 0; };
    if (step >= 2 && step <= 5) {
        const int hitter = (step == 2 || step == 4) ? 0 : 1;
        QteSide& h = m_sides[hitter];
        QteSide& v = m_sides[1 - hitter];
        v.rage = std::max(v.rage - 40, 0);
        h.rage = std::min(h.rage + gain(GradeOf(h.result)), kMaxRage);
    } else if (step == 7) {
        for (QteSide& s : m_sides)
            s.rage = std::min(s.rage + gain(GradeOf(s.result)), kMaxRage);
    }
    if (IsServerRole())
        SendRage();
}

void QteSystem::PlayStep(int step)
{
    // Set before anything plays, because OnAttackFrame reads it to know whose blow is due.
    m_step = step;
    if (IsServerRole())
        SendStep();
    BaseEntity* a = GetPiece(0);
    BaseEntity* b = GetPiece(1);
    switch (step) {
    case 1:
        Play(a, "QTE_GREETING");
        Play(b, "QTE_GREETING");
        break;
    case 2:
    case 3:
    case 4:
    case 5: {
        BaseEntity* attacker = (step == 2 || step == 4) ? a : b;
        Play(attacker, "QTE_ATTACK1");
        AnimatedEntity* anim = AsAnimated(attacker);
        // Normally the blow lands when the attack animation reaches its frame command. An attack
        // without one would never land, so the hit is applied at once.
        if (!anim || !anim->FindFrameCommand(FrameCommandKind::kQteAttack))
            ApplyHit(step);
        break;
    }
    case 8:
        Play(a, "QTE_VICTORY");
        break;
    case 9:
        Play(b, "QTE_VICTORY");
        break;
    default:
        break;
    }
}

// The hook is called for any animated entity, so the step must be a hit and the entity must be the
// side that is striking.
void QteSystem::OnAttackFrame(AnimatedEntity* entity)
{
    if (!entity || m_step < 2 || m_step > 5)
        return;
    const int hitter = (m_step == 2 || m_step == 4) ? 0 : 1;
    if (entity->GetHandle() != m_sides[hitter].piece)
        return;
    ApplyHit(m_step);
}

// Deals the blow of a step on this machine. The server and the client each run it for their own
// copies of the pieces.
void QteSystem::ApplyHit(int step)
{
    const int hitter = (step == 2 || step == 4) ? 0 : 1;
    BaseEntity* attacker = GetPiece(hitter);
    BaseEntity* victim = GetPiece(1 - hitter);
    if (!attacker || !victim)
        return;
    QteSide& h = m_sides[hitter];
    float damage = h.damage;
    // Full rage doubles the damage and is used up by it: damage 1 with rage 100 becomes 2 with
    // rage 0.
    if (h.rage >= kMaxRage) {
        damage *= 2.0f;
        h.rage = 0;
    }
    // The kill was decided when the step was chosen, so the damage is raised to at least the
    // victim's health.
    if ((step == 4 || step == 5) && damage < victim->GetHealth())
        damage = victim->GetHealth();
    const QteRumble rumble = QteHitRumble(cvars::sv_splitScreenControllerMode.GetInt(), m_secondPlayerLocal);
    if (rumble.primary)
        AddPrimaryControllerRumble(-1, 0.4f, 0.3f);
    if (rumble.secondary)
        AddSecondaryControllerRumble(0.4f, 0.3f);
    DamageInfo info;
    info.Init(attacker, attacker, damage, DamageType::kGeneric);
    victim->TakeDamage(info);
    // No hit point is known here, so the mark goes on the side that faces the attacker.
    MarkBlow(victim, info, nullptr);
    // Looked at after the damage, since it decides which reaction is played.
    const bool dead = victim->HasFlag(EntityFlags::kDead) || victim->GetHealth() <= 0.0f;
    Play(victim, dead ? "QTE_DEATH" : "QTE_PAIN");
}

Vec3 QteSystem::AimPoint(int side) const
{
    BaseEntity* e = GetPiece(side);
    if (!e)
        return {};
    const int bone = m_sides[side & 1].aimBone;
    return bone >= 0 ? e->GetBoneTransform(bone).GetTranslation() : e->GetCenter();
}

bool QteSystem::LinkBeam(QteLinkBeam& beam) const
{
    if (m_state == 0)
        return false;
    // The first side still waiting: with two players here both wait, and
    // the beam turns to the second's colour once the first has answered.
    int side = -1;
    // Counts downward so that side 0 is kept when both are waiting.
    for (int p = 1; p >= 0; --p)
        if (m_sides[p].input == QteInput::kWaiting)
            side = p;
    if (side < 0 || !GetPiece(0) || !GetPiece(1))
        return false;
    const QteSide& s = m_sides[side];
    // The same limit as in Press, so the beam turns bright just when a press begins to count.
    const bool open = GameClock::gameTime - s.promptTime > s.window - kQteGrace;
    beam.start = AimPoint(side);
    beam.end = AimPoint(1 - side);
    beam.width = kQteBeamWidth;
    // The brightness goes into the top byte as alpha, above the side's colour.
    beam.colour = (open ? kQteBeamBright : kQteBeamDim) << 24 | kQteBeamColours[side];
    return true;
}

// Moves the aim smoothly towards a point between the fighters' middle and the arena's centre
// raised by the offset setting.
void QteSystem::UpdateCameraAim(float dt)
{
    if (!GetPiece(0) || !GetPiece(1))
        return;
    const Vec3 base = m_arena.GetTranslation() + Vec3{0.0f, 1.0f, 0.0f} * cvars::cam_qteAimOffset.GetFloat();
    const Vec3 a = AimPoint(0), b = AimPoint(1);
    const Vec3 mid = (a + b) * 0.5f;
    // The pull to the arena is half across the ground and three quarters in height: a middle at
    // height 2 over a base of 1 gives 1.25.
    const Vec3 target{mid.x + (base.x - mid.x) * 0.5f, mid.y + (base.y - mid.y) * 0.75f,
                      mid.z + (base.z - mid.z) * 0.5f};
    // Capped at 1, so a long frame lands on the target and does not swing past it.
    const float k = std::clamp(cvars::cam_qteInert.GetFloat() * dt, 0.0f, 1.0f);
    m_cameraAim += (target - m_cameraAim) * k;
}

// Places the camera in the arena's frame and then backs it off until both aim points fit. False
// means there is no fight to show, and the arguments are left unchanged.
bool QteSystem::PlaceCamera(Vec3& position, Vec3& target, Vec3& up, float fovX, float fovY)
{
    if (m_state == 0 || !GetPiece(0) || !GetPiece(1))
        return false;
    target = m_cameraAim;
    up = {0.0f, 1.0f, 0.0f};
    float f[3];
    Vec3 offset{5.0f, 5.0f, 0.0f};
    // The built-in offset stays unless the setting yields three numbers.
    if (ParseFloats(cvars::cam_qtePos.GetString(), f, 3) == 3)
        offset = {f[0], f[1], f[2]};
    position = m_arena.GetRow(0) * offset.x + m_arena.GetRow(1) * offset.y + m_arena.GetRow(2) * offset.z +
               m_arena.GetTranslation();
    // The narrower of the two angles decides, so the fighters fit in both directions.
    const float half = std::min(fovX, fovY) * 0.5f;
    const float tanHalf = std::tan(half);
    if (!(tanHalf > 0.0f))
        return true;
    // The second pass measures from the position the first one left, and the camera only moves
    // back along the same line of sight, so the first fighter still fits.
    for (int i = 0; i < 2; ++i) {
        const Vec3 toTarget = target - position;
        const float distance = toTarget.Length();
        if (!(distance > 0.0f))
            continue;
        const Vec3 view = toTarget / distance;
        const Vec3 rel = AimPoint(i) - target;
        const float along = rel.Dot(view);
        const Vec3 rest = rel - view * along;
        // Distance along the view, plus what the sideways offset needs at this angle, plus 2 units
        // of margin. With 0 along, 1.5 sideways and a tangent of 0.5 this is 5.
        const float needed = std::fabs(along) + rest.Length() / tanHalf + 2.0f;
        if (distance < needed)
            position = target - view * needed;
    }
    return true;
}

// --- Network.

bool QteSystem::IsNet() const
{
    // FromGame asks the game logic on each call, while the other roles are fixed; the server and
    // client tests below work alike.
    if (m_role == QteRole::FromGame) {
        GameLogic* logic = GetGameLogic();
        return logic && logic->isNetworkGame;
    }
    return m_role == QteRole::Server || m_role == QteRole::Client;
}

bool QteSystem::IsServerRole() const
{
    if (m_role == QteRole::FromGame) {
        GameLogic* logic = GetGameLogic();
        return logic && logic->isNetworkGame && logic->isServer;
    }
    return m_role == QteRole::Server;
}

bool QteSystem::IsClientRole() const
{
    if (m_role == QteRole::FromGame) {
        GameLogic* logic = GetGameLogic();
        // A machine that is both server and client counts as the server, so the two roles never
        // hold together.
        return logic && logic->isNetworkGame && logic->isClient && !logic->isServer;
    }
    return m_role == QteRole::Client;
}

// Sends a finished stream either through the installed send function or through the game hook for
// this role. The copied buffer belongs to this method and is freed on the way out, whether or not
// anyone took it.
void QteSystem::Send(net::BitStream& stream)
{
    uint8_t* bytes = nullptr;
    const int bits = stream.CopyData(bytes);
    if (!bytes)
        return;
    // Rounds up to whole bytes: 25 bits travel as 4 bytes.
    const int count = (bits + 7) / 8;
    if (m_send) {
        m_send(m_sendContext, bytes, count);
    } else {
        const ChessGameHooks& hooks = GetChessGameHooks();
        if (IsServerRole() && hooks.sendToClients)
            hooks.sendToClients(bytes, count);
        else if (IsClientRole() && hooks.sendToServer)
            hooks.sendToServer(bytes, count);
    }
    GlobalHeap().Free(bytes);
}

namespace {

// The message id and the kind open each message, and further kinds may follow in the same stream.
void Begin(net::BitStream& s, uint8_t kind)
{
    s.WriteByte(kQteMessageId);
    s.WriteByte(kind);
}

}  // namespace

void QteSystem::SendReady()
{
    net::BitStream s;
    Begin(s, QteMsg::kReady);
    s.WriteBit(m_sides[0].ready);
    // The server also asks the client for its readiness. The client's reply carries no such
    // request, so the exchange ends there.
    if (IsServerRole())
        s.WriteByte(QteMsg::kAskReady);
    Send(s);
}

void QteSystem::SendStop()
{
    net::BitStream s;
    Begin(s, QteMsg::kStop);
    Send(s);
}

void QteSystem::SendState()
{
    net::BitStream s;
    Begin(s, QteMsg::kState);
    s.WriteByte(uint8_t(m_state));
    Send(s);
}

void QteSystem::SendStep()
{
    net::BitStream s;
    Begin(s, QteMsg::kStep);
    s.WriteByte(uint8_t(m_step));
    Send(s);
}

// Values go out in the sender's order, own side first; the receiver swaps them.
void QteSystem::SendHealths()
{
    BaseEntity* a = GetPiece(0);
    BaseEntity* b = GetPiece(1);
    net::BitStream s;
    Begin(s, QteMsg::kHealths);
    s.WriteFloat(a ? a->GetHealth() : 0.0f);
    s.WriteFloat(b ? b->GetHealth() : 0.0f);
    s.WriteFloat(m_sides[0].damage);
    s.WriteFloat(m_sides[1].damage);
    s.WriteByte(uint8_t(m_sides[0].rage));
    s.WriteByte(uint8_t(m_sides[1].rage));
    Send(s);
}

void QteSystem::SendRage()
{
    net::BitStream s;
    Begin(s, QteMsg::kRage);
    s.WriteByte(uint8_t(m_sides[0].rage));
    s.WriteByte(uint8_t(m_sides[1].rage));
    Send(s);
}

void QteSystem::SendBeat()
{
    net::BitStream s;
    Begin(s, QteMsg::kBeat);
    s.WriteFloat(m_beat);
    Send(s);
}

// Only side 0 is sent, being the client's own player, with buttons 1..4 that the server moves to
// 5..8.
void QteSystem::SendInputResult()
{
    const QteSide& side = m_sides[0];
    net::BitStream s;
    Begin(s, QteMsg::kInput);
    s.WriteByte(uint8_t(side.input));
    s.WriteByte(uint8_t(side.button));
    s.WriteFloat(side.result);
    Send(s);
}

void QteSystem::SendFinish(int winner, float healthA, float healthB)
{
    net::BitStream s;
    Begin(s, QteMsg::kFinish);
    s.WriteByte(uint8_t(winner));
    s.WriteFloat(healthA);
    s.WriteFloat(healthB);
    Send(s);
}

// The winner and the healths must be in this machine's numbering, where side 0 is the local
// player.
void QteSystem::CallMissionFinish(int winner, float healthA, float healthB)
{
    ScriptDict mission;
    if (ScriptDict::GetGlobalTable(mission, "Mission") && mission.BeginMethodCall("OnQteFinish")) {
        mission.PushInt(winner);
        mission.PushFloat(healthA);
        mission.PushFloat(healthB);
        mission.Call();
    }
}

// The other end has left. A running fight goes to state 6 and its pieces stay until Stop; a fight
// that is still waiting stays in state 1 but loses its readiness. Nothing is sent back, so two
// machines do not answer each other's stops.
void QteSystem::ApplyStopMessage()
{
    if (m_state != 0 && m_state != 1 && m_state != 6)
        SetState(6);
    if (IsClientRole())
        m_sides[0].ready = false;
    m_sides[1].ready = false;
}

// Fills side 1 from what the client reports; Update then judges it like a local answer. The
// padding that rounds a message to whole bytes is below 8 bits, so it is not taken for another
// kind.
void QteSystem::QteReceiveOnServer(net::BitStream& in)
{
    // Kinds follow one another until less than a byte is left; a kind cut
    // short ends the read.
    while (in.BitsLeft() >= 8) {
        uint8_t kind = 0;
        if (!in.ReadByte(kind))
            return;
        switch (kind) {
        case QteMsg::kReady: {
            const bool ready = in.ReadBit();
            // A bit read has no result of its own, so the stream is asked afterwards whether it
            // succeeded.
            if (!in.ReadOk())
                return;
            m_sides[1].ready = ready;
            break;
        }
        case QteMsg::kInput: {
            uint8_t input = 0, button = 0;
            float result = 0.0f;
            if (!in.ReadByte(input) || !in.ReadByte(button) || !in.ReadFloat(result))
                return;
            // The peer's press counts once, while its side waits, and only
            // in the shape a press has.
            QteSide& side = m_sides[1];
            const bool inputOk = (input >= 1 && input <= 4) || input == QteInput::kTimedOut;
            if (side.input != QteInput::kWaiting || !inputOk || button < 1 || button > 4 || !std::isfinite(result))
                break;
            // Moves the client's numbers into side 1's range: input 2 with button 2 become 6 and
            // 6, which still match. The timeout value is no button and stays as it is.
            side.input = input == QteInput::kTimedOut ? input : input + 4;
            side.button = button + 4;
            side.result = std::clamp(result, 0.0f, 1.0f);
            break;
        }
        case QteMsg::kStop:
            ApplyStopMessage();
            break;
        default:
            break;
        }
    }
}

// Plays back what the server decided. The server's side 0 is side 1 here, so steps, healths, rage
// and the winner are swapped on arrival.
void QteSystem::QteReceiveOnClient(net::BitStream& in)
{
    while (in.BitsLeft() >= 8) {
        uint8_t kind = 0;
        if (!in.ReadByte(kind))
            return;
        switch (kind) {
        case QteMsg::kReady: {
            const bool ready = in.ReadBit();
            if (!in.ReadOk())
                return;
            m_sides[1].ready = ready;
            break;
        }
        case QteMsg::kAskReady:
            SendReady();
            break;
        case QteMsg::kState: {
            uint8_t state = 0;
            if (!in.ReadByte(state))
                return;
            // Values above the last state are ignored, and the state is set directly because the
            // server has already decided it.
            if (state <= 6)
                m_state = state;
            break;
        }
        case QteMsg::kStep: {
            uint8_t step = 0;
            if (!in.ReadByte(step))
                return;
            if (step < 1 || step > 9)
                break;
            // Swaps the steps that name a side: 4, a kill by the server's player, becomes 5 here.
            // Steps 1, 6 and 7 concern both sides and stay.
            static const int kMirror[10] = {0, 1, 3, 2, 5, 4, 6, 7, 9, 8};
            PlayStep(kMirror[step]);
            break;
        }
        case QteMsg::kHealths: {
            float v[4];
            uint8_t rageA = 0, rageB = 0;
            if (!in.ReadFloat(v[0]) || !in.ReadFloat(v[1]) || !in.ReadFloat(v[2]) || !in.ReadFloat(v[3]) ||
                !in.ReadByte(rageA) || !in.ReadByte(rageB))
                return;
            if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || !std::isfinite(v[3]))
                break;
            // Entry 0 is the server's own piece, so the local piece takes entry 1.
            if (BaseEntity* mine = GetPiece(0))
                mine->SetHealth(v[1]);
            if (BaseEntity* theirs = GetPiece(1))
                theirs->SetHealth(v[0]);
            m_sides[1].damage = v[2];
            m_sides[0].damage = v[3];
            m_sides[1].rage = std::min<int>(rageA, kMaxRage);
            m_sides[0].rage = std::min<int>(rageB, kMaxRage);
            break;
        }
        case QteMsg::kRage: {
            uint8_t rageA = 0, rageB = 0;
            if (!in.ReadByte(rageA) || !in.ReadByte(rageB))
                return;
            m_sides[1].rage = std::min<int>(rageA, kMaxRage);
            m_sides[0].rage = std::min<int>(rageB, kMaxRage);
            break;
        }
        case QteMsg::kBeat: {
            float beat = 0.0f;
            if (!in.ReadFloat(beat))
                return;
            if (!std::isfinite(beat))
                break;
            m_beat = beat;
            // The prompt time is taken from the local clock, so the message's travel time does not
            // shorten the player's beat.
            Prompt(0);
            break;
        }
        case QteMsg::kFinish: {
            uint8_t winner = 0;
            float healthA = 0.0f, healthB = 0.0f;
            if (!in.ReadByte(winner) || !in.ReadFloat(healthA) || !in.ReadFloat(healthB))
                return;
            if (winner > 1 || !std::isfinite(healthA) || !std::isfinite(healthB))
                break;
            CallMissionFinish(1 - winner, healthB, healthA);
            break;
        }
        case QteMsg::kStop:
            ApplyStopMessage();
            break;
        default:
            break;
        }
    }
}

// Draws a text column for each side while the debug setting is on and a fight exists.
void QteSystem::DrawDebugInfo()
{
    if (cvars::cl_debugQte.GetInt() == 0 || m_state == 0)
        return;
    const float width = float(cvars::r_width.GetInt());
    const float height = float(cvars::r_height.GetInt());
    const float base = 0.75f * height;
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = 0xFFFFFFFFu;
    const float lineHeight = DebugText::LineHeight();
    const float charWidth = DebugText::CharWidth();
    const float now = GameClock::gameTime;
    for (int i = 0; i < 2; ++i) {
        const QteSide& side = m_sides[i];
        // Side 0 is on the left unless the sides are swapped; the comparison flips both columns at
        // once.
        const float x = ((i == 0) != m_sidesSwapped ? 0.25f : 0.75f) * width;
        BaseEntity* piece = GetPiece(i);
        if (piece) {
            // Six rows are just enough when the accuracy and the skill line are both shown, so a
            // new line needs a larger array.
            char lines[6][96];
            int n = 0;
            const char* def = piece->GetEntityDefName();
            std::snprintf(lines[n++], sizeof lines[0], "%s", def ? def : "");
            std::snprintf(lines[n++], sizeof lines[0], "Health %0.1f", piece->GetHealth());
            std::snprintf(lines[n++], sizeof lines[0], "Rage %0d", side.rage);
            AnimatedEntity* a = AsAnimated(piece);
            std::snprintf(lines[n++], sizeof lines[0], "%s", a ? rend::GetActivityName(a->GetCurrentActivity()) : "");
            if (side.result >= 0.0f)
                std::snprintf(lines[n++], sizeof lines[0], "Accuracy %0.2f", side.result);
            if (i == 1 && (!m_secondPlayerLocal || IsNet())) {
                const float beat = std::clamp(m_beat, kShortestBeat, kFullBeat);
                std::snprintf(lines[n++], sizeof lines[0], "ai skill %0.2f",
                              aiMinChance + (beat - kShortestBeat) * 2.0f * (aiMaxChance - aiMinChance));
            }
            // Counts up from the base line, so the last line sits right above it however many
            // there are.
            for (int l = 0; l < n; ++l)
                DebugText::Printf(x, base - float(n - l) * lineHeight, "%s", lines[l]);
        }
        const bool asked = i == 0 || (m_secondPlayerLocal && !IsNet());
        if (asked && side.input == QteInput::kWaiting) {
            static const char* kGlyphs[4] = {"^2A", "^1B", "^4X", "^3Y"};
            DebugText::Printf(x, base, "^7|_|");
            // Runs from 0 at the prompt to 1 on the beat, so the letter slides in from five
            // characters to the left and reaches the box at the ideal moment.
            const float t = (now - side.promptTime) / std::max(side.window, 0.001f);
            DebugText::Printf(x - 5.0f * charWidth * (1.0f - t), base, "%s", kGlyphs[(side.button - 1) & 3]);
        }
        if (m_state == 3) {
            // The timer runs down, so the dots grow from one to three within the second.
            const float f = m_timer - std::floor(m_timer);
            DebugText::Printf(x, base + lineHeight, "%s", f < 0.33f ? "..." : f < 0.66f ? ".." : ".");
        } else if (m_state == 5) {
            const char* texts[2] = {nullptr, nullptr};
            switch (m_step) {
            case 2: texts[0] = "^2Hit"; texts[1] = "^1Pain"; break;
            case 3: texts[0] = "^1Pain"; texts[1] = "^2Hit"; break;
            case 6: texts[0] = texts[1] = "^1Miss"; break;
            case 7: texts[0] = texts[1] = "^1Hit"; break;
            default: break;
            }
            if (texts[i])
                DebugText::Printf(x, base + lineHeight, "%s", texts[i]);
        }
    }
    DebugText::Flush();
}

// --- Natives.
namespace {

// Checks for exactly one number and turns it into a side. Below 1 means the first player and
// anything else the second, exchanged when the sides are swapped. A nonzero rc is an argument
// error that the caller must return at once.
int PlayerArg(NativeArgs* a, int& rc)
{
    rc = 0;
    if (a->count < 1) {
        rc = a->NotEnough(1);
        return 0;
    }
    if (a->count > 1) {
        rc = a->WrongCount(1);
        return 0;
    }
    if (a->GetType(0) != kScriptNumber) {
        rc = a->BadType(0, "float");
        return 0;
    }
    const int p = static_cast<int>(a->GetFloat(0)) < 1 ? 0 : 1;
    return GetQteSystem().AreSidesSwapped() ? 1 - p : p;
}

int NativePrepare(NativeArgs* a)
{
    ScriptDict settings;
    // Without a table the settings stay invalid, which PrepareFromScript logs and answers with
    // false.
    if (a->count >= 1 && a->GetType(0) == kScriptTable)
        settings = a->GetDict(0);
    a->PushBool(GetQteSystem().PrepareFromScript(settings));
    return 1;
}

int NativeStart(NativeArgs*)
{
    GetQteSystem().Start();
    return 0;
}

int NativeStop(NativeArgs*)
{
    GetQteSystem().Stop();
    return 0;
}

int NativeWaitInputParam(NativeArgs* a)
{
    int rc = 0;
    const int p = PlayerArg(a, rc);
    if (rc) return rc;
    const QteSide& s = GetQteSystem().GetSide(p);
    ScriptDict t;
    ScriptDict::CreateTable(a->L, t);
    t.SetBool("active", s.input == QteInput::kWaiting);
    t.SetInt("button", (s.button - 1) & 3);
    t.SetFloat("startTime", s.promptTime);
    // Despite the key's name this is the time already passed since the prompt, to be compared with
    // targetTime.
    t.SetFloat("expireTime", GameClock::gameTime - s.promptTime);
    t.SetFloat("targetTime", s.window);
    // The same test that Update uses to decide a round, so the script sees a success exactly when
    // the fight does.
    t.SetBool("lastResult", s.input == s.button && s.result > 0.0f);
    a->PushDict(t);
    return 1;
}

int NativePieceHealth(NativeArgs* a)
{
    int rc = 0;
    const int p = PlayerArg(a, rc);
    if (rc) return rc;
    a->PushFloat(GetQteSystem().GetPieceHealth(p));
    return 1;
}

int NativePieceRage(NativeArgs* a)
{
    int rc = 0;
    const int p = PlayerArg(a, rc);
    if (rc) return rc;
    // Rage is kept as 0..100 and handed to the script as 0..1.
    a->PushFloat(std::clamp(GetQteSystem().GetSide(p).rage / 100.0f, 0.0f, 1.0f));
    return 1;
}

int NativeExpireTime(NativeArgs* a)
{
    int rc = 0;
    const int p = PlayerArg(a, rc);
    if (rc) return rc;
    const QteSide& s = GetQteSystem().GetSide(p);
    // The share of the beat that has passed: 0.4 s of a 0.8 s beat gives 0.5. It goes above 1
    // after the beat, and the floor of 0.5 keeps the divisor away from zero.
    a->PushFloat((GameClock::gameTime - s.promptTime) / std::max(s.window, 0.5f));
    return 1;
}

}  // namespace

void RegisterQteNatives()
{
    // One row per native, with its name, signature, help text and function; a new native needs
    // only a row here.
    static const ScriptNative kNatives[] = {
        {"QTE_Prepare", "void QTE_Prepare( table settings )", "", NativePrepare},
        {"QTE_Start", "void QTE_Start()", "", NativeStart},
        {"QTE_Stop", "void QTE_Stop()", "", NativeStop},
        {"QTE_GetWaitInputParam", "table QTE_GetWaitInputParam( playerIdx )", "", NativeWaitInputParam},
        {"QTE_GetPieceHealth", "float QTE_GetPieceHealth( playerIdx )", "return piece health (0..1)",
         NativePieceHealth},
        {"QTE_GetPieceRage", "float QTE_GetPieceRage( playerIdx )", "return piece rage (0..1)", NativePieceRage},
        {"QTE_GetExpireTime", "float QTE_GetExpireTime( playerIdx )",
         "time expired from last input request (local time)", NativeExpireTime},
    };
    for (const ScriptNative& n : kNatives)
        g_scriptServer.RegisterNative(n.name, n.signature, n.description, n.function);
}

}  // namespace vk2::ai
