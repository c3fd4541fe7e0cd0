// The race announcer: the HUD messages and speech of a race event for this
// machine's views, and the announcement a server sends its clients.
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "app/clock/game_clock.h"
#include "audio/sound_system.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/player_input.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

// Stands for the racer when an event belongs to nobody; event 27 takes it as an update of the lap
// counter in both views.
constexpr int kNoRacer = 10;
// PlayAnnouncement drops events above this number, so a new case beyond 38 stays silent until it
// is raised.
constexpr int kLastEvent = 38;
// The flag HUD's state {2 seized, 1 stolen, 0 lost or returned, 0}.
constexpr int32_t kMsgFlagState = 50032;
// How long a wrong-checkpoint warning keeps quiet after a checkpoint speech.
constexpr float kCheckpointQuiet = 7.0f;

// Calls UI:name(args...) when the "UI" table has it.
template <typename... Args>
void CallUi(const char* name, Args... args) {
    // The call is dropped without a word when scripts are not running or the table or method is
    // missing, so callers need no checks of their own.
    if (!g_scriptServer.IsRunning()) return;
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI") || !ui.BeginMethodCall(name)) return;
    // Text is pushed as a string and everything else as a float, so view 1 reaches the script as
    // the number 1. The arguments go in from left to right, in the order the script method takes
    // them.
    auto push = [&ui](auto a) {
        if constexpr (std::is_same_v<decltype(a), const char*>) ui.PushString(a);
        else ui.PushFloat(float(a));
    };
    (push(args), ...);
    ui.Call();
}

void Message(const char* textId, int view) { CallUi("ShowWowMsgById", textId, view); }
void InfoText(const char* textId) { CallUi("ShowInfoTextById", textId); }

// A value the event reads as a whole number; false for one that is not
// finite or lies outside int (a peer's announcement may carry anything).
bool WholeValue(float value, int& out) {
    // Converting a float outside int is undefined, so the range is tested first. 2147483648 is the
    // first float too large for int. On false, out keeps its old value; on true the fraction is
    // cut, so 2.9 gives 2.
    if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483648.0f) return false;
    out = int(value);
    return true;
}

// Returns the buffer so that the text can be passed on within one expression. The text lasts only
// until the buffer is next written; an overlong one is cut to size.
const char* Formatted(char* buffer, size_t size, const char* format, int n) {
    std::snprintf(buffer, size, format, n);
    return buffer;
}

// The racer's relations to this machine's views.
struct Relations {
    bool split = false;
    int viewed = 0;       // the racer of view 0
    int local = 0;
    bool isViewed = false;
    bool isSecond = false;  // the racer of view 1 (split screen only)
    // "To the racer": viewed or second, in view 1 when second.
    bool ToRacer() const { return isViewed || isSecond; }
    // When the racer is both the viewed one and the second one, view 1 wins.
    int View() const { return isSecond ? 1 : 0; }
};

// Without game logic the defaults stand, so racer 0 counts as the viewed one. Watching another
// racer changes viewed but not local: with local slot 0 watching slot 3 in state 4, events of
// racer 3 count as viewed, while the single-view results of events 3, 12 and 25 still go by slot
// 0.
Relations RelationsOf(int racer) {
    Relations r;
    if (GameLogic* logic = GetGameLogic()) {
        r.split = logic->splitScreen;
        r.local = logic->localSlot;
        r.viewed = logic->localSlot;
        const int spectated = logic->spectatorTarget;
        if (spectated >= 0 && spectated < GameLogic::kPlayerSlots && logic->playerSlots[spectated].state == 4)
            r.viewed = spectated;
    }
    r.isViewed = racer == r.viewed;
    r.isSecond = r.split && racer == 1;
    return r;
}

void SendFlagState(int32_t state) {
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgFlagState, state, 0});
}

}  // namespace

// Plays the event here first; only the server of a network game then passes the same values on.
// PlayAnnouncement takes event before racer, the reverse of this method, and both are ints, so the
// compiler won't notice a swap.
void GameplayRules::Announce(int racer, int event, float value) {
    PlayAnnouncement(event, racer, value);
    GameLogic* logic = GetGameLogic();
    if (logic && logic->isNetworkGame && logic->isServer)
        if (NetworkHooks* network = GetNetworkHooks()) network->SendAnnouncement(racer, event, value);
}

// Goes straight to PlayAnnouncement, so unlike Announce it sends nothing over the network. A
// vehicle that belongs to no player slot gives a negative slot and is ignored.
void GameplayRules::AnnounceWheelBroken(BaseEntity* vehicle) {
    const int slot = GetPlayerSlotOfEntity(vehicle);
    if (slot >= 0) PlayAnnouncement(28, slot, 0.0f);
}

// One speech sounds at a time: the cue remembered in m_speechCue is stopped before the new one
// starts, so the latest announcement cuts off the one before. A negative cue means there is
// nothing to stop.
void GameplayRules::PlaySpeech(const char* cue) {
    VK2_DEBUG("Race speech '%s'", cue);
    SoundSystem* sound = SoundSystem::Get();
    if (!sound) return;
    if (m_speechCue >= 0) sound->StopCue(m_speechCue);
    m_speechCue = sound->PlayCue(0, cue, Vec3{0.0f, 0.0f, 0.0f});
}

// The racer is only compared with the views' racers and never used as an index, so an odd number
// matches no view instead of reading past an array.
void GameplayRules::PlayAnnouncement(int event, int racer, float value) {
    if (event < 0 || event > kLastEvent) return;
    const Relations r = RelationsOf(racer);
    const float now = GameClock::gameTime;
    // Room enough for the longest text: "Rival_Finish_" with an 11-character number takes 25 bytes
    // with its terminator.
    char text[48];
    int n = 0;
    switch (event) {
        case 0:
            // StateCountDown sends 0, 1 and 2 for the lights and 4 for go. The value 0 lands in
            // the last branch, which shows the HUD and starts the lights that the later values
            // advance.
            if (value >= 3.0f) {
                CallUi("SvetophoreNext");
                CallUi("SvetophoreHide");
                PlaySpeech("speech_go");
            } else if (value >= 2.0f) {
                CallUi("SvetophoreNext");
                PlaySpeech("speech_three");
            } else if (value >= 1.0f) {
                CallUi("SvetophoreNext");
                PlaySpeech("speech_two");
            } else {
                CallUi("ShowHud");
                CallUi("SvetophoreStart");
                PlaySpeech("speech_one");
            }
            break;
        case 1:
            if (r.ToRacer()) PlaySpeech("speech_repairing");
            break;
        case 2: {
            // Written as a negated test so that a NaN is refused too. A longer repair stays quiet
            // until its last five seconds.
            if (!r.ToRacer() || !(value <= 5.0f)) break;
            // Rounds up to a whole second between 1 and 5: 2.4 gives 3, and 0 or less gives 1.
            const int sec = value <= 1.0f ? 1 : value <= 2.0f ? 2 : value <= 3.0f ? 3 : value <= 4.0f ? 4 : 5;
            InfoText(Formatted(text, sizeof text, "Repair_in_%d_sec", sec));
            break;
        }
        case 3:
        case 12:
            // In split screen each view gets its own verdict, with one speech for both. With
            // kNoRacer both views read "Game_over". The isViewed test on view 1 keeps a single
            // winner from being shown as winning in both views.
            if (r.split) {
                Message(r.isViewed ? "You_win" : "Game_over", 0);
                Message(racer == 1 && !r.isViewed ? "You_win" : "Game_over", 1);
                PlaySpeech("speech_gameOver");
            } else if (racer == r.local) {
                CallUi("ShowWowMsgById", "You_win");
                PlaySpeech("speech_youWin");
            } else {
                CallUi("ShowWowMsgById", "Game_over");
                PlaySpeech("speech_gameOver");
            }
            break;
        case 4: CallUi("ShowFinalScreen"); break;
        case 5:
            if (!r.ToRacer()) break;
            PlaySpeech("speech_checkpoint");
            m_lastCheckpointSpeech = now;
            break;
        case 6:
            // Both the checkpoint speech and the warning itself set this time, so warnings also
            // keep apart from each other. After a speech at 100 s, a warning at 107 s is still
            // dropped and one at 107.1 s is given.
            if (now - m_lastCheckpointSpeech <= kCheckpointQuiet || !r.ToRacer()) break;
            Message("Wrong_checkpoint", r.View());
            PlaySpeech("speech_WrongCheckpoint");
            m_lastCheckpointSpeech = now;
            break;
        case 7:
        case 8:
            if (!r.ToRacer()) break;
            Message(event == 7 ? "New_Lap" : "Last_Lap", r.View());
            PlaySpeech("speech_lapComplete");
            break;
        case 11:
            if (r.ToRacer()) PlaySpeech("speech_youWrecked");
            break;
        case 13:
        case 14: PlaySpeech(r.ToRacer() ? "speech_bonusWon" : "speech_rivalGetBonus"); break;
        case 15:
        case 16: {
            const char* id = event == 15 ? "Infected" : "Disinfected";
            if (r.isViewed) Message(id, 0);
            else if (r.isSecond) Message(id, 1);
            break;
        }
        case 17:
            // The flag events 17 to 19 speak and update the flag HUD whoever the racer is.
            PlaySpeech("speech_flagSeized");
            SendFlagState(2);
            break;
        case 18:
            PlaySpeech("speech_flagLost");
            SendFlagState(0);
            break;
        case 19:
            PlaySpeech("speech_flagStolen");
            SendFlagState(1);
            break;
        case 20:
        case 21:
            PlaySpeech(r.ToRacer() ? "speech_youReturnFlag" : "speech_rivalReturnFlag");
            SendFlagState(0);
            break;
        case 22:
            // Events 22 and 23 are opposites: 22 speaks only to the racer who won the gate, 23
            // only when that racer has no view here.
            if (r.ToRacer()) PlaySpeech("speech_gateWon");
            break;
        case 23:
            if (!r.ToRacer()) PlaySpeech("speech_rivalWinsGate");
            break;
        case 24:
            if (!WholeValue(value, n) || !r.ToRacer()) break;
            // Numbered cues are used for 1 to 30: 7 plays "speech_gate7", while 0 or 31 falls back
            // to the general cue.
            if (n >= 1 && n <= 30) PlaySpeech(Formatted(text, sizeof text, "speech_gate%d", n));
            else PlaySpeech("speech_gateWon");
            break;
        case 25:
            if (r.split) {
                Message(r.isViewed ? "You_KnockedOut" : "Rival_KnockedOut", 0);
                Message(racer == 1 && !r.isViewed ? "You_KnockedOut" : "Rival_KnockedOut", 1);
                PlaySpeech("speech_youWrecked");
            } else if (racer == r.local) {
                CallUi("ShowWowMsgById", "You_KnockedOut");
                PlaySpeech("speech_youWrecked");
            } else {
                // In a single view another racer's knockout shows a message but plays no speech.
                CallUi("ShowWowMsgById", "Rival_KnockedOut");
            }
            break;
        case 26:
            CallUi("ShowLapsCounter", 0);
            CallUi("SetLapsCounterMaxVal", value, 0);
            if (r.split) {
                CallUi("ShowLapsCounter", 1);
                CallUi("SetLapsCounterMaxVal", value, 1);
            }
            break;
        case 27:
            if (r.isViewed || racer == kNoRacer) CallUi("SetLapsCounterCurVal", value, 0);
            if (r.split && (r.isSecond || racer == kNoRacer)) CallUi("SetLapsCounterCurVal", value, 1);
            break;
        case 28:
            if (r.isViewed) {
                PlaySpeech("broken_wheel");
                Message("Wheel_Broken", 0);
            }
            if (r.split && r.isSecond) {
                PlaySpeech("broken_wheel");
                Message("Wheel_Broken", 1);
            }
            break;
        case 29: {
            if (!WholeValue(value, n)) break;
            // View 0 for the viewed racer, view 1 for slot 1 in split screen.
            const int viewRacer[2] = {r.viewed, r.split ? 1 : -1};
            for (int view = 0; view < 2; ++view) {
                // A rival's place is shown whatever its number, but one's own only up to third:
                // finishing fourth puts no text in the racer's own view.
                if (racer != viewRacer[view]) Message(Formatted(text, sizeof text, "Rival_Finish_%d", n), view);
                else if (n <= 3) Message(Formatted(text, sizeof text, "You_Finish_%d", n), view);
            }
            break;
        }
        case 31: {
            // The value names the slot in second place. An unreadable one becomes -1, which no
            // view can match because views without a racer are skipped below; the leader still
            // gets the message. With racer 0 and value 1 in split screen, view 0 reads the lead
            // text and view 1 the second.
            if (!WholeValue(value, n)) n = -1;
            const int viewRacer[2] = {r.viewed, r.split ? 1 : -1};
            for (int view = 0; view < 2; ++view) {
                if (viewRacer[view] < 0) continue;
                if (viewRacer[view] == racer) Message("Knock_Two_Left_You_Lead", view);
                else if (viewRacer[view] == n) Message("Knock_Two_Left_You_Second", view);
            }
            break;
        }
        case 32:
            if (WholeValue(value, n)) InfoText(Formatted(text, sizeof text, "Gates_Left_%d", n));
            break;
        case 33:
        case 34:
        case 35:
        case 36:
        case 37:
        case 38: {
            static const char* const kIds[] = {"Drop_Bronze_Bonus",   "Drop_Silver_Bonus",   "Drop_Gold_Bonus",
                                               "Pickup_Bronze_Bonus", "Pickup_Silver_Bonus", "Pickup_Gold_Bonus"};
            // The table must keep the order of events 33 to 38: event 35 takes index 2,
            // "Drop_Gold_Bonus".
            InfoText(kIds[event - 33]);
            break;
        }
        default: break;  // 9, 10 and 30 say nothing
    }
}

}  // namespace vk2::ai
