/*
 * Loads timed cutscene sequences from a script table and plays one of them at a time. Init runs
 * the script file and turns each table entry into a sequence with a time-ordered command list,
 * keeping the entry's table for its script callbacks. PlaySequence makes one sequence current,
 * Update advances its clock and performs the commands that fall due, and StopSequence ends it and
 * tells the message bus. The commands act through the player view, the script server, the entity
 * world and the console command buffer. Init must succeed before a name can be found, and Reset
 * drops the sequences along with their script references.
 */
#include "app/cameras/cinematics.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/cameras/player_view.h"
#include "app/cameras/view_world.h"
#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "render/commands/render_commands.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

Cinematics* g_cinematics = nullptr;

// Maps the type text of a script command to its command constant. ParseSequenceCmdDesc compares
// without regard to case, so "FadeOut" and "fadeout" give the same type.
struct TypeName {
    const char* name;
    int32_t type;
};
constexpr TypeName kTypes[] = {
    {"fadeout", kCineFadeOut},         {"fadein", kCineFadeIn},           {"flash", kCineFlash},
    {"phrase", kCinePhrase},           {"sound", kCineSound},             {"eval_script", kCineEvalScript},
    {"mission_script", kCineMissionScript}, {"entity_event", kCineEntityEvent}, {"console", kCineConsole},
    {"camera_anim", kCineCameraAnim},
};

// Without a message bus the message is silently dropped, so sequences also play when nobody can
// listen.
void Send(int32_t id, int32_t a, int32_t b) {
    if (MessageBus* bus = GetMessageBus()) bus->Send(BusMessage{id, a, b});
}

// Returns its own string, so a parsed command keeps its text independently of the script table.
std::string StringField(const ScriptDict& t, const char* name, const char* def) {
    return t.GetStringDefault(name, def);
}

// A number field: absent -> false; present -> true with its value.
bool NumberField(const ScriptDict& t, const char* name, float* out) {
    if (t.GetFieldType(name) == kScriptNil) return false;
    // A field that is present but can't be read as a number comes back as true with NaN. The
    // callers' range checks then reject it, rather than treating it as absent.
    float v = NAN;
    if (!t.GetFloat(name, v)) v = NAN;
    *out = v;
    return true;
}

}  // namespace

Cinematics* GetCinematics() { return g_cinematics; }

// Calling it again returns the existing instance, with its sequences untouched.
Cinematics* Cinematics::Create() {
    if (!g_cinematics) g_cinematics = new Cinematics();
    return g_cinematics;
}

// Reset runs while the global pointer is still set, so listeners that get the stop message of a
// playing sequence can still reach the instance through GetCinematics.
void Cinematics::Destroy() {
    if (!g_cinematics) return;
    g_cinematics->Reset();
    g_cinematics->table.Release();
    delete g_cinematics;
    g_cinematics = nullptr;
}

Cinematics::Cinematics() = default;
Cinematics::~Cinematics() {
    // A state closed before us leaves references that must not be touched.
    for (auto& s : sequences)
        if (!s->table.IsValid()) s->table.Forget();
    if (!table.IsValid()) table.Forget();
}

// The match is exact, including case, and a null name finds nothing. The sequence remains owned by
// the list, so the pointer is good only until Reset.
const CineSequence* Cinematics::FindSequence(const char* name) const {
    if (!name) return nullptr;
    for (const auto& s : sequences)
        if (std::strcmp(s->name.CStr(), name) == 0) return s.get();
    return nullptr;
}

// Fails before touching the stored table or the sequences if the script can't be run. Bad entries
// don't make it fail: they are left out and the rest still load.
bool Cinematics::Init() {
    if (!g_scriptServer.IsRunning() || !g_scriptServer.ExecFile(kScriptFile)) {
        VK2_ERROR("Failed loading Cinematics: %s", g_scriptServer.GetLastError());
        return false;
    }
    table.Release();
    if (!ScriptDict::GetGlobalTable(table, "Cinematics")) {
        VK2_ERROR("Cinematics::Init: Failed to find Cinematics table");
        return false;
    }
    ScriptDictIterator it(table);
    if (it.Begin()) {
        do {
            const char* key = nullptr;
            ScriptDict value;
            // In this do-while loop, continue jumps to it.Next(), so a skipped entry still
            // advances the iterator.
            if (!it.GetKeyString(key) || !key || !it.GetValueDict(value)) continue;
            if (static_cast<int>(sequences.size()) >= kMaxSequences) {
                VK2_ERROR("Cinematics::Init: more than %d sequences, ignoring '%s'", kMaxSequences, key);
                continue;
            }
            auto sequence = std::make_unique<CineSequence>();
            // The name is set before parsing because the parser's error messages quote it.
            sequence->name.Assign(key);
            if (!ParseSequenceDesc(sequence.get(), value)) continue;
            // Kept for later: playback looks up OnStart, OnStop, OnFinish and allowToSkip in this
            // table.
            sequence->table = value;
            sequences.push_back(std::move(sequence));
        } while (it.Next());
        it.End();
    }
    return true;
}

// Only a bad totalTime rejects the whole sequence. A bad command is dropped on its own, and a
// sequence with no commands is still valid and simply runs for its time.
bool Cinematics::ParseSequenceDesc(CineSequence* sequence, const ScriptDict& desc) {
    float total = NAN;
    if (!NumberField(desc, "totalTime", &total) || !std::isfinite(total) || total < 0.01f) {
        VK2_ERROR("Cinematics::ParseSequenceDesc: Bad field 'totalTime' value for sequence '%s'",
                  sequence->name.CStr());
        return false;
    }
    sequence->totalTime = total;
    const int length = desc.GetLength();
    // Just a capacity hint. The guard matters, because a length of 0 would make length - 1
    // negative and turn into a huge size_t.
    if (length > 1) sequence->commands.reserve(size_t(length - 1));
    ScriptDictIterator it(desc);
    if (it.Begin()) {
        do {
            ScriptDict commandTable;
            // Values that are not tables, such as totalTime itself, are passed over here.
            if (!it.GetValueDict(commandTable)) continue;
            CineCommand command;
            if (ParseSequenceCmdDesc(sequence, &command, commandTable))
                sequence->commands.push_back(std::move(command));
        } while (it.Next());
        it.End();
    }
    return true;
}

bool Cinematics::ParseSequenceCmdDesc(CineSequence* sequence, CineCommand* command, const ScriptDict& t) {
    const char* seq = sequence->name.CStr();
    const char* typeText = nullptr;
    if (t.GetFieldType("type") != kScriptString || !t.GetString("type", typeText) || !typeText) {
        VK2_ERROR("Cinematics::ParseSequenceCmdDesc: No 'type' field for command in sequence '%s'", seq);
        return false;
    }
    // The previous time is that of the last accepted command, since rejected ones never enter the
    // list. With a command accepted at 2.0, a rejected one after it and then a time_delta of 1.0,
    // the result is 3.0.
    const bool hasPrevious = !sequence->commands.empty();
    const float previous = hasPrevious ? sequence->commands.back().time : 0.0f;
    float delta = 0.0f, time = 0.0f;
    // time_delta wins over time when both are given. An unusable time_delta rejects the command
    // and does not fall back to time.
    if (NumberField(t, "time_delta", &delta)) {
        // Written as a negated comparison so that NaN fails too.
        if (!(delta >= 0.0f) || !std::isfinite(delta)) {
            VK2_ERROR("Cinematics::ParseSequenceCmdDesc: 'time_delta' for command in sequence '%s' could not be "
                      "negative",
                      seq);
            return false;
        }
        // For the first command the delta counts from the start of the sequence.
        time = hasPrevious ? previous + delta : delta;
    } else if (!NumberField(t, "time", &time) || !std::isfinite(time) || time < 0.0f) {
        VK2_ERROR("Cinematics::ParseSequenceCmdDesc: Bad 'time' field for command in sequence '%s'", seq);
        return false;
    }
    // Update stops at the first command that is not yet due, so the list must never go back in
    // time. Equal times are allowed and run in list order; 2.0 after 3.0 is rejected.
    if (hasPrevious && previous > time) {
        VK2_ERROR("Cinematics::ParseSequenceCmdDesc: Time key for command in sequence '%s' should be greater or "
                  "equal to previous one",
                  seq);
        VK2_ERROR("(command type: '%s', command time: %.2f, previous command time: %.2f)", typeText, double(time),
                  double(previous));
        return false;
    }
    int32_t type = -1;
    for (const TypeName& n : kTypes)
        if (strcasecmp(n.name, typeText) == 0) type = n.type;
    if (type < 0) {
        VK2_ERROR("Cinematics::ParseSequenceCmdDesc: Unknown type '%s' for command in sequence '%s'", typeText, seq);
        return false;
    }
    command->type = type;
    command->time = time;
    switch (type) {
        case kCineFadeOut:
        case kCineFadeIn:
        case kCineFlash: command->parameter = t.GetFloatDefault("time_to_fade", 1.0f); break;
        case kCinePhrase:
            command->text1 = StringField(t, "msg", "<No text>");
            command->text2 = StringField(t, "snd", "");
            command->parameter = t.GetFloatDefault("timeout", -1.0f);
            break;
        case kCineSound: command->text1 = StringField(t, "file", "<bad sound file name>"); break;
        case kCineEvalScript:
            command->text1 = StringField(t, "cmd", "");
            // The default is empty, so a missing field and an empty one are handled alike. The
            // command stays in the list with a replacement text.
            if (command->text1.empty()) {
                VK2_ERROR("Cinematics::ParseSequenceCmdDesc: Empty 'cmd' field for command 'eval_script' in "
                          "sequence '%s'",
                          seq);
                command->text1 = "sys.out( 'dummy cinematics evan_script' )";
            }
            break;
        case kCineMissionScript:
            command->text1 = StringField(t, "method", "");
            if (command->text1.empty())
                VK2_ERROR("Cinematics::ParseSequenceCmdDesc: Empty 'method' field for command 'mission_script' in "
                          "sequence '%s'",
                          seq);
            break;
        case kCineEntityEvent:
            command->text1 = StringField(t, "entity", "<no entity>");
            command->text2 = StringField(t, "action", "<bad action>");
            command->text3 = StringField(t, "param", "");
            // Catches only an explicitly empty name. A missing field has become "<no entity>",
            // which is reported at play time if no entity bears that name.
            if (command->text1.empty())
                VK2_ERROR("Cinematics::ParseSequenceCmdDesc: Empty 'entity' field for command 'entity_event' in "
                          "sequence '%s'",
                          seq);
            if (command->text2.empty())
                VK2_ERROR("Cinematics::ParseSequenceCmdDesc: Empty 'action' field for command 'entity_event' in "
                          "sequence '%s'",
                          seq);
            break;
        case kCineConsole:
            command->text1 = StringField(t, "cmd", "");
            if (command->text1.empty()) {
                VK2_ERROR("Cinematics::ParseSequenceCmdDesc: Empty 'cmd' field for command 'console' in sequence "
                          "'%s'",
                          seq);
                command->text1 = "echo 'dummy cinematics evan_script'";
            }
            break;
        case kCineCameraAnim:
            command->text1 = StringField(t, "file", "");
            if (command->text1.empty())
                VK2_ERROR("Cinematics::ParseSequenceCmdDesc: Empty 'file' field for command 'camera_anim' in "
                          "sequence '%s'",
                          seq);
            break;
        default: break;
    }
    return true;
}

// Callbacks are optional: a sequence without the named function is passed over without a message.
// It works on the current sequence, so it must be called while current is set.
void Cinematics::CallSequenceMethod(const char* method) {
    if (!current || !current->table.IsValid()) return;
    ScriptDict fn;
    if (!current->table.GetFunction(fn, method)) return;
    ScriptDict self = current->table;
    if (self.BeginMethodCall(method) && !self.Call()) ConsolePrintf("Script error: %s", g_scriptServer.GetLastError());
}

// Returns true without starting anything when cinematics_ignore is set, so callers see success but
// no start message or callback follows. A sequence that is already playing is never replaced; it
// has to be stopped first.
bool Cinematics::PlaySequence(const char* name) {
    if (cvars::cinematics_ignore.GetInt() != 0) return true;
    if (current) {
        VK2_ERROR("Can't start cinematics sequence '%s' while another one '%s' is still active", name ? name : "",
                  current->name.CStr());
        return false;
    }
    CineSequence* found = const_cast<CineSequence*>(FindSequence(name));
    if (!found) {
        VK2_ERROR("Cinematics::PlaySequence: sequence '%s' not found", name ? name : "");
        return false;
    }
    // The whole playback state is set before the message and OnStart go out, so both see the
    // sequence as already running at time 0.
    current = found;
    currentTime = 0.0f;
    stopped = 0;
    nextCommand = 0;
    GameClock::timeFactor = 1.0f;
    Send(kMsgCinematicsStart, 0, 0);
    // Held at 1 while a sequence plays; StopSequence writes 0.
    cvars::timer_avoidFrameClamp.SetInt(1);
    CallSequenceMethod("OnStart");
    return true;
}

// The flags choose the callback: a skip passes stoppedByUser for OnStop, a natural end passes
// finished for OnFinish, and Reset passes neither. The stop message goes out in all three cases.
void Cinematics::StopSequence(bool stoppedByUser, bool finished) {
    if (current) {
        if (stoppedByUser) CallSequenceMethod("OnStop");
        if (finished) CallSequenceMethod("OnFinish");
        Send(kMsgCinematicsStop, 0, 0);
        cvars::timer_avoidFrameClamp.SetInt(0);
        stopped = 1;
    }
    // Cleared only after the callbacks, because CallSequenceMethod finds the table through
    // current.
    current = nullptr;
    currentTime = -1.0f;
}

// Has no effect during the first second of a sequence, or when its table sets allowToSkip to
// false. The field is read at each call, and a missing one counts as true.
void Cinematics::Skip() {
    if (!current) return;
    bool allow = true;
    if (current->table.IsValid()) allow = current->table.GetBoolDefault("allowToSkip", true);
    if (allow && currentTime >= 1.0f) StopSequence(true, false);
}

// A playing sequence is stopped first, while its entry still exists, so listeners get the stop
// message and current is never left pointing at a destroyed sequence.
void Cinematics::Reset() {
    if (current) StopSequence(false, false);
    while (!sequences.empty()) sequences.pop_back();
    current = nullptr;
    currentTime = -1.0f;
    stopped = 1;
    table.Release();
}

// Performs the commands from the current time up to and including the end of this frame. From time
// 0 with dt 0.1, commands at 0.0 and 0.1 both run now; nextCommand has then moved past them, so
// the one at 0.1 doesn't run again next frame.
void Cinematics::Update(float dt) {
    if (!current || stopped) return;
    CineSequence* sequence = current;
    const float t0 = currentTime, t1 = currentTime + dt;
    while (nextCommand < static_cast<int>(sequence->commands.size())) {
        const CineCommand& c = sequence->commands[size_t(nextCommand)];
        if (c.time > t1) break;
        if (c.time >= t0) PerformFrameCommand(c, nextCommand);
        // A command can run script or console text that ends this sequence or destroys it. The
        // saved pointer is therefore compared before the list is touched again.
        if (current != sequence || stopped) break;
        ++nextCommand;
    }
    if (current != sequence || stopped) return;
    // The end is tested after the commands, so those due in the last frame still run before
    // OnFinish. Reaching totalTime exactly does not end the sequence; the time must pass it.
    if (t1 > sequence->totalTime)
        StopSequence(false, true);
    else
        currentTime = t1;
}

void Cinematics::StartCineSound(const char*) {
    // Cinematic sounds play once the audio side joins; the limit holds already.
    if (activeSounds >= kMaxCineSounds)
        VK2_ERROR("StartCineSound: too many active cine sounds (%d max allowed)", kMaxCineSounds);
}

// Uses the assigned view if there is one, otherwise the global player view. The index is the
// command's place in its sequence and is what the bus messages carry.
void Cinematics::PerformFrameCommand(const CineCommand& c, int index) {
    PlayerViewInterface& pv = view ? *view : GetPlayerView();
    switch (c.type) {
        case kCineFadeOut:
            pv.FadeScreen(FadeColor{0, 0, 0, 1}, c.parameter);
            // Fade messages carry the direction in a, 1 for out and 0 for in, and the index in b.
            // The phrase message carries its index in a.
            Send(kMsgCinematicsFade, 1, index);
            break;
        case kCineFadeIn:
            pv.FadeScreen(FadeColor{0, 0, 0, 0}, c.parameter);
            Send(kMsgCinematicsFade, 0, index);
            break;
        case kCineFlash: pv.FlashScreen(FadeColor{1, 1, 1, 1}, c.parameter); break;
        case kCinePhrase:
            if (!c.text2.empty()) StartCineSound(c.text2.c_str());
            // With subtitles off only the message is withheld; the phrase's sound is still
            // requested.
            if (cvars::cinematics_subtitles.GetInt() != 0) Send(kMsgCinematicsPhrase, index, 0);
            break;
        case kCineSound: StartCineSound(c.text1.c_str()); break;
        case kCineEvalScript:
            if (!g_scriptServer.IsRunning() || !g_scriptServer.ExecString(c.text1.c_str(), "CineSequence_String"))
                VK2_ERROR("Script error: %s", g_scriptServer.GetLastError());
            break;
        case kCineMissionScript: break;
        case kCineEntityEvent: {
            ViewWorld& world = GetViewWorld();
            const EntityId target = world.FindByName(c.text1.c_str());
            if (target == kNoEntityId)
                VK2_ERROR("Cinematics::PerformFrameCommand: Bad entity name '%s' in sequence '%s'", c.text1.c_str(),
                          current ? current->name.CStr() : "");
            else
                world.DispatchAction(target, c.text1.c_str(), c.text2.c_str(), c.text3.c_str());
            break;
        }
        case kCineConsole:
            // The newline ends the command line. Executing the buffer at once makes the effect
            // take place before the next sequence command is performed.
            AppendCommandText((c.text1 + "\n").c_str());
            ExecuteCommandBuffer();
            break;
        case kCineCameraAnim:
            // Both lines are queued before one execution, so the camera is set before its
            // animation is played. A file of "intro" gives "cam_set intro", then "cam_animPlay
            // intro".
            AppendCommandText(("cam_set " + c.text1 + "\n").c_str());
            AppendCommandText(("cam_animPlay " + c.text1 + "\n").c_str());
            ExecuteCommandBuffer();
            break;
        default: break;
    }
}

// Draws nothing unless a sequence is playing.
void Cinematics::DrawDebug() {
    if (!current) return;
    rend::CmdPushBlendMode(2);
    DebugText::TextColour() = 0xFFFFFFFFu;
    DebugText::Printf(10, 10, "%s sequence '%s': %3.2f/%3.2f", "Playing", current->name.CStr(), double(currentTime),
                      double(current->totalTime));
    DebugText::Printf(10, 20, "Active cine sounds: %d", activeSounds);
    DebugText::Flush();
}

}  // namespace vk2
