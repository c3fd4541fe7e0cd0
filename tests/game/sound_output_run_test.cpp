// The game as a player hears it, in OpenAL Soft's wave-file output of whole
// runs on the bundled data (SDL off-screen, software GL, 640 x 480). The
// child stamps what it does and every cue the sound system starts with the
// audio device's own clock (the count of samples mixed, which is the wave
// file's time line), so the parent finds each sound in the output where it
// must begin. A click on the title menu, the moves, a capture and a check
// played by clicks on the board each start their cue and sound there; a
// move on the camera's left is louder on the left channel, one on its right
// on the right; the title's music plays until a game starts, the game's
// playlist takes over while the title's track fades out, and a fought
// capture plays the battle track; no sample reaches full scale and no cue
// fails to play.
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/input/key_names.h"
#include "audio/sound_system.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/audio/sound_decoder.h"
#include "platform/audio/sound_events.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "script/script_server.h"
#include "ui/manager/ui_manager.h"
#include "ui/window/wnd.h"
#include "menu_driving.h"
#include "wave_output.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

// ---- The child's side ----------------------------------------------------------

// The audio device's clock in seconds (0 before the device mixes).
double DeviceTime()
{
    static LPALCGETINTEGER64VSOFT get = nullptr;
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device) return 0;
    if (!get) {
        if (!alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) return 0;
        get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
        if (!get) return 0;
    }
    ALCint64SOFT ns = 0;
    get(device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    return double(ns) * 1e-9;
}

// Every cue the sound system starts, once: the device times of the tick
// before it and of the tick that sees it (it started in the frame between),
// its name, whether it has a place, and how far that place lies to the
// listener's right.
std::set<int32_t> g_seenCues;
double g_lastTick = 0;
void RecordCues()
{
    const double before = g_lastTick;
    g_lastTick = DeviceTime();
    SoundSystem* s = SoundSystem::Get();
    if (!s) return;
    for (int i = 0; i < kMaxSoundCues; ++i) {
        const SoundCue& c = SoundCueSlot(i);
        if (!c.inUse || !c.event || g_seenCues.count(c.handle)) continue;
        g_seenCues.insert(c.handle);
        const char* name = nullptr;
        int32_t position = 0, length = 0;
        c.event->GetInfo(&name, &position, &length);
        const Vec3 right = s->ListenerUp().Cross(s->ListenerForward()).GetNormalized();
        const float lateral = (c.position - s->ListenerPosition()).Dot(right);
        Reportf("CUE %.4f %.4f %s %s %.2f", before, g_lastTick, name ? name : "?", c.flags ? "at" : "plain",
                c.flags ? lateral : 0.0f);
    }
}

struct Driver : FrameWait {
    StepRun run;
    double until = -1;
    Vec3 lastCamera;
    int still = 0;
};
Driver* g_driver = nullptr;

// Waits `seconds` of the device's clock.
bool Hold(double seconds)
{
    Driver& d = *g_driver;
    if (d.until < 0) d.until = DeviceTime() + seconds;
    if (DeviceTime() < d.until) return false;
    d.until = -1;
    return true;
}

void Event(const char* what) { Reportf("EVENT %.4f %s", DeviceTime(), what); }

RunStep HoldStep(double seconds) { return {"hold", 100000, [seconds] { return Hold(seconds); }}; }

// The title stands with its menu, and the camera's listener is placed.
RunStep TitleStep()
{
    return {"title", 3000, [] {
                return UiWindow("UI.Menu_Title_NewGame") && Shown() == "Title" &&
                       LuaString("Mission and Mission.angle ~= nil") == "true" && DeviceTime() > 0;
            }};
}

// The pointer over a menu button (the menu sounds its hover when the focus
// moves there), then the left button pressed and released on it.
std::vector<RunStep> ClickSteps(const std::string& path, bool hoverOnly)
{
    std::vector<RunStep> steps;
    steps.push_back({"point at " + path, 60, [path] {
                         Wnd* w = UiWindow(path);
                         if (!w) return false;
                         int x = 0, y = 0;
                         WindowCentre(w, kWidth, kHeight, x, y);
                         Event("hover");
                         PushMotion(x, y);
                         return true;
                     }});
    steps.push_back(HoldStep(0.6));
    if (hoverOnly) return steps;
    steps.push_back({"press " + path, 60, [path] {
                         Wnd* w = UiWindow(path);
                         if (!w) return false;
                         int x = 0, y = 0;
                         WindowCentre(w, kWidth, kHeight, x, y);
                         if (g_driver->wait == 0) {
                             Event("click");
                             PushMouseButton(x, y, SDL_BUTTON_LEFT, true);
                         }
                         if (g_driver->wait == 5) PushMouseButton(x, y, SDL_BUTTON_LEFT, false);
                         return g_driver->After(8);
                     }});
    steps.push_back(HoldStep(0.8));
    return steps;
}

// From the title to the chess level, both sides played here.
std::vector<RunStep> StartGameSteps(const std::string& fen, const std::string& captureMode)
{
    std::vector<RunStep> steps;
    steps.push_back({"new game", 1, [] {
                         Event("game");
                         g_scriptServer.ExecString(
                             "ChessNewGame = { opponent = 'human', side = 0, difficulty = 0 } UiMenu.Hide() "
                             "RuleConsole('map levels/work/chess')",
                             "sound test");
                         return true;
                     }});
    steps.push_back({"the board", 3000, [] {
                         return LuaString("Mission and Mission.HumanMayAct and Mission:HumanMayAct()") == "true" &&
                                rend::GetActiveCamera();
                     }});
    steps.push_back({"fixture", 1, [fen, captureMode] {
                         g_scriptServer.ExecString(
                             ("Mission.captureMode = '" + captureMode + "' Mission:NewGame('" + fen + "')").c_str(),
                             "sound test");
                         return true;
                     }});
    steps.push_back({"settled", 3000, [] {
                         Driver& d = *g_driver;
                         if (LuaString("#board.slides == 0 and Mission:HumanMayAct()") != "true") return false;
                         const Vec3 p = rend::GetActiveCamera()->position;
                         d.still = (p - d.lastCamera).Length() < 1e-4f ? d.still + 1 : 0;
                         d.lastCamera = p;
                         return d.still >= 5;
                     }});
    return steps;
}

// A move by clicks: the pointer to the piece, press, release; the same on
// the target square (the move's event is the target's press).
RunStep MoveStep(const std::string& move)
{
    return {"move " + move, 120, [move] {
                Driver& d = *g_driver;
                const bool second = d.wait >= 3;
                const int column = move[second ? 2 : 0] - 'a' + 1, row = move[second ? 3 : 1] - '0';
                int x = 0, y = 0;
                if (!SquareOnScreen(row, column, kWidth, kHeight, x, y)) return false;
                switch (d.wait % 3) {
                case 0: PushMotion(x, y); break;
                case 1:
                    if (second) Event(("move " + move).c_str());
                    PushMouseButton(x, y, SDL_BUTTON_LEFT, true);
                    break;
                case 2: PushMouseButton(x, y, SDL_BUTTON_LEFT, false); break;
                }
                if (++d.wait < 6) return false;
                d.wait = 0;
                return true;
            }};
}

RunStep PlayedStep(int count)
{
    return {"played", 600, [count] {
                return LuaString("#Mission.moves") == std::to_string(count) &&
                       LuaString("#board.slides == 0 and Mission.fight == nil") == "true";
            }};
}

void StartDriver(const std::string& outPath, std::vector<RunStep> steps)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_driver = new Driver();
    g_driver->run.steps = std::move(steps);
    ListenToTicks([] {
        RecordCues();
        g_driver->run.Tick();
    });
}

// ---- The parent's side ---------------------------------------------------------


struct Cue {
    double earliest;  // the tick before the cue started
    double time;      // the tick that saw it
    std::string name;
    bool positioned;
    double lateral;
};

struct Record {
    std::vector<Cue> cues;
    std::map<std::string, std::vector<double>> events;
    std::vector<std::string> other;
    void Read(const std::string& text)
    {
        for (const std::string& line : Lines(text)) {
            std::istringstream in(line);
            std::string kind;
            in >> kind;
            if (kind == "CUE") {
                Cue c;
                std::string where;
                in >> c.earliest >> c.time >> c.name >> where >> c.lateral;
                c.positioned = where == "at";
                cues.push_back(c);
            } else if (kind == "EVENT") {
                double t;
                std::string what;
                in >> t;
                std::getline(in >> std::ws, what);
                events[what].push_back(t);
            } else {
                other.push_back(line);
            }
        }
    }
    // The first cue of that name started within `window` seconds after t.
    const Cue* After(const std::string& name, double t, double window = 2.0) const
    {
        for (const Cue& c : cues)
            if (c.name == name && c.time >= t - 0.001 && c.time <= t + window) return &c;
        return nullptr;
    }
    std::string Text() const
    {
        std::ostringstream s;
        for (const Cue& c : cues) s << "CUE " << c.time << " " << c.name << " " << c.lateral << "\n";
        for (const auto& [what, times] : events)
            for (double t : times) s << "EVENT " << t << " " << what << "\n";
        for (const std::string& line : other) s << line << "\n";
        return s.str();
    }
};

// A mono sound the build synthesised (a path under its sound folder) as
// floats at the output's rate.
std::vector<float> Track(const std::string& name, int rate)
{
    const std::string bytes = ReadFile(fs::path(VK2_CHESS_DATA_DIR) / "sound" / name);
    plat::sound::MemorySource source(bytes.data(), uint32_t(bytes.size()));
    std::string error;
    std::unique_ptr<plat::sound::SoundDecoder> d = plat::sound::OpenSoundDecoder(source, error);
    if (!d || d->Format().channels != 1) return {};
    std::vector<float> pcm;
    std::vector<int16_t> block(4096);
    while (uint32_t n = d->Read(block.data(), 4096))
        for (uint32_t i = 0; i < n; ++i) pcm.push_back(block[i] / 32768.0f);
    // Linear resampling to the output's rate.
    const double step = double(d->Format().rate) / rate;
    std::vector<float> out;
    for (double p = 0; p + 1 < pcm.size(); p += step) {
        const size_t i = size_t(p);
        const double f = p - double(i);
        out.push_back(float(pcm[i] * (1 - f) + pcm[i + 1] * f));
    }
    return out;
}

// How much of `track`, started at output time `start`, the left channel
// holds over [from, to): the least-squares gains of the tracks given
// together (so that two tracks sounding at once are told apart).
std::vector<double> Gains(const WaveOutput& out, const std::vector<const std::vector<float>*>& tracks,
                          const std::vector<double>& starts, double from, double to)
{
    const size_t n = tracks.size();
    std::vector<double> m(n * n, 0), v(n, 0);
    for (size_t i = out.At(from); i < out.At(to); ++i) {
        std::vector<double> x(n, 0);
        for (size_t k = 0; k < n; ++k) {
            const double p = double(i) - starts[k] * out.rate;
            if (p >= 0 && size_t(p) < tracks[k]->size()) x[k] = (*tracks[k])[size_t(p)];
        }
        for (size_t a = 0; a < n; ++a) {
            v[a] += x[a] * out.left[i];
            for (size_t b = 0; b < n; ++b) m[a * n + b] += x[a] * x[b];
        }
    }
    // Gaussian elimination (n is 1 or 2).
    std::vector<double> g(n, 0);
    if (n == 1) {
        g[0] = m[0] > 0 ? v[0] / m[0] : 0;
    } else {
        const double det = m[0] * m[3] - m[1] * m[2];
        if (std::fabs(det) > 1e-12) {
            g[0] = (v[0] * m[3] - m[1] * v[1]) / det;
            g[1] = (m[0] * v[1] - m[2] * v[0]) / det;
        }
    }
    return g;
}

// The normalised correlation of the left channel with a track started at
// output time `start`, over [from, to) on every `stride`th sample.
double Correlation(const WaveOutput& out, const std::vector<float>& track, double start, double from, double to,
                   size_t stride = 1)
{
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = out.At(from); i < out.At(to); i += stride) {
        const double p = double(i) - start * out.rate;
        const double x = p >= 0 && size_t(p) < track.size() ? track[size_t(p)] : 0;
        xy += x * out.left[i];
        xx += x * x;
        yy += double(out.left[i]) * out.left[i];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// The output time at which a track started near `guess`: the lag within
// ±range that fits it best over [from, to), first in steps of 0.5 ms on
// every fourth sample, then sample by sample round the best.
double TrackStart(const WaveOutput& out, const std::vector<float>& track, double guess, double from, double to,
                  double range = 0.6)
{
    auto score = [&](double start, size_t stride) { return Correlation(out, track, start, from, to, stride); };
    double best = guess, bestScore = -2;
    for (double lag = -range; lag <= range; lag += 0.0005) {
        const double v = score(guess + lag, 4);
        if (v > bestScore) bestScore = v, best = guess + lag;
    }
    const double coarse = best;
    bestScore = -2;
    for (int k = -int(0.001 * out.rate); k <= int(0.001 * out.rate); ++k) {
        const double v = score(coarse + double(k) / out.rate, 1);
        if (v > bestScore) bestScore = v, best = coarse + double(k) / out.rate;
    }
    return best;
}

class SoundOutput : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        fs::copy(BundledData() / "sound", root / "data" / "sound", fs::copy_options::recursive);
        WriteFile(root / "alsoft.conf", "[wave]\nfile = " + Wave() + "\n");
    }
    std::string Wave() const { return (root / "out.wav").string(); }
    std::string OutPath() const { return (root / "sounds.txt").string(); }
    ChildResult RunWithSound(const std::string& commands, std::vector<RunStep> steps)
    {
        const std::string conf = (root / "alsoft.conf").string();
        return Run("-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"" + commands + "\"",
                   [&]() {
                       setenv("ALSOFT_CONF", conf.c_str(), 1);
                       setenv("ALSOFT_DRIVERS", "wave", 1);
                       StartDriver(OutPath(), steps);
                   },
                   480);
    }
    // A run with sound that ends cleanly, its lines nothing but cues, events
    // and "DONE", then the sound it put out.
    void RecordedRun(const std::string& commands, std::vector<RunStep> steps, Record& rec, WaveOutput& out)
    {
        ChildResult r = RunWithSound(commands, std::move(steps));
        ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
        rec.Read(ReadFile(OutPath()));
        ASSERT_EQ(rec.other, std::vector<std::string>{"DONE"}) << rec.Text();
        ASSERT_TRUE(out.Read(ReadFile(Wave())));
    }
};

// ---- The board's and the interface's sounds -------------------------------------------

// Both sides by clicks from a fixture: a2-a3 on the camera's left, h7-h6 on
// its right, e4xd5, ...h6-h5, and the queen's check on the e-file.
const std::string kFixture = "4k3/7p/8/3p4/4P3/8/P7/3QK3 w - - 0 1";
const std::vector<std::string> kMoves = {"a2a3", "h7h6", "e4d5", "h6h5", "d1e2"};

TEST_F(SoundOutput, ClicksAndMovesSoundOnTimeAndSide)
{
    // The music is off and the board's ambience stays out, so that each
    // sound begins in silence.
    WriteFile(root / "data" / "sound" / "soundscapes.lua", "Soundscapes = { Board = {} }\n");
    std::vector<RunStep> steps = {TitleStep(), HoldStep(1.0)};
    for (RunStep& s : ClickSteps("UI.Menu_Title_LoadGame", true)) steps.push_back(s);
    for (RunStep& s : ClickSteps("UI.Menu_Title_NewGame", false)) steps.push_back(s);
    for (RunStep& s : StartGameSteps(kFixture, "none")) steps.push_back(s);
    steps.push_back(HoldStep(1.0));
    for (size_t i = 0; i < kMoves.size(); ++i) {
        steps.push_back(MoveStep(kMoves[i]));
        steps.push_back(PlayedStep(int(i) + 1));
        steps.push_back(HoldStep(1.0));
    }
    Record rec;
    WaveOutput out;
    ASSERT_NO_FATAL_FAILURE(RecordedRun("wait 1; set s_musicVolume 0", steps, rec, out));

    // Each event starts its cue within a few frames, and the output begins
    // that sound in the frame that started the cue (after a mixing period).
    struct Heard {
        const Cue* cue = nullptr;
        double onset = -1;
    };
    auto heard = [&](const std::string& event, size_t index, const std::string& cue) -> Heard {
        SCOPED_TRACE(event + " -> " + cue);
        const auto it = rec.events.find(event);
        if (it == rec.events.end() || it->second.size() <= index) {
            ADD_FAILURE() << "no event " << event << "\n" << rec.Text();
            return {};
        }
        const double t = it->second[index];
        const Cue* c = rec.After(cue, t);
        if (!c) {
            ADD_FAILURE() << "no cue " << cue << " after " << t << "\n" << rec.Text();
            return {};
        }
        const double onset = out.Onset(c->earliest - 0.02, c->time + 0.1);
        EXPECT_GE(onset, 0) << cue << " started between " << c->earliest << " and " << c->time << " is not heard";
        std::printf("%s: cue %.3f s after the event, heard %.3f s after the cue\n", cue.c_str(), c->time - t,
                    onset - c->time);
        return {c, onset};
    };
    heard("hover", 0, "vd/ui/hover");
    heard("click", 0, "vd/ui/click");
    std::vector<Heard> moves;
    for (const std::string& m : kMoves)
        moves.push_back(heard("move " + m, 0, m == "e4d5" ? "vd/board/capture" : "vd/board/move"));
    const Cue* check = rec.After("vd/board/check", rec.events["move d1e2"].empty() ? 0 : rec.events["move d1e2"][0]);
    ASSERT_TRUE(check) << rec.Text();
    EXPECT_GE(out.Onset(check->earliest - 0.02, check->time + 0.1), 0) << "the check is not heard";

    // The positional ones on their side: a2-a3 and h6-h5 (and h7-h6) lie
    // well to the listener's sides.
    for (const Heard& h : moves) {
        const Cue* c = h.cue;
        if (!c) continue;
        EXPECT_TRUE(c->positioned) << c->name;
        if (std::fabs(c->lateral) < 6 || h.onset < 0) continue;
        const double l = out.Rms(out.left, h.onset, h.onset + 0.15), rr = out.Rms(out.right, h.onset, h.onset + 0.15);
        const double louder = c->lateral < 0 ? l : rr, softer = c->lateral < 0 ? rr : l;
        std::printf("%s at %.1f to the right: left %.4f right %.4f\n", c->name.c_str(), c->lateral, l, rr);
        EXPECT_GT(louder, 1.25 * softer) << c->name << " at lateral " << c->lateral << ": left " << l << " right " << rr;
    }
    EXPECT_LT(moves[0].cue ? moves[0].cue->lateral : 0, -6) << "a2-a3 is on the camera's left";
    EXPECT_GT(moves[1].cue ? moves[1].cue->lateral : 0, 6) << "h7-h6 is on the camera's right";

    std::printf("peak %.3f\n", out.Peak());
    EXPECT_LT(out.Peak(), 0.99f) << "a sample at full scale";
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("Failed to play"), std::string::npos) << log;
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 800);
}

// ---- The music ----------------------------------------------------------------------

// Two players here fight head to head: the second player's prompts wait for
// the second pad, which never answers. The first player's right key near
// each beat wins the fight (a press that misses the beat only brings the
// next prompt).
RunStep FightStep()
{
    return {"the fight ends", 6000, [] {
                if (LuaString("Mission.fight == nil") == "true") return true;
                static double lastPrompt = -1;
                if (LuaString("QTE_GetWaitInputParam and QTE_GetWaitInputParam(0).active") != "true") return false;
                const double prompt = std::atof(LuaString("QTE_GetWaitInputParam(0).startTime").c_str());
                if (prompt == lastPrompt) return false;
                const double expire = std::atof(LuaString("QTE_GetWaitInputParam(0).expireTime").c_str());
                const double target = std::atof(LuaString("QTE_GetWaitInputParam(0).targetTime").c_str());
                if (expire < target - 0.08) return false;
                lastPrompt = prompt;
                static const char* kKeys[4] = {"downarrow", "rightarrow", "leftarrow", "uparrow"};
                const int button = std::atoi(LuaString("QTE_GetWaitInputParam(0).button").c_str());
                PressKey(kKeys[button & 3]);
                return false;
            }};
}

// A switch of tracks: `old` (started at output time oldStart) fades out
// under `next` (started at nextStart) as a ramp over about a second, the
// music manager's fade, seen in the output as the old track's level
// against the new one's in tenths of a second.
void ExpectFade(const WaveOutput& out, const std::vector<float>& old, double oldStart, const std::vector<float>& next,
                double nextStart, const std::string& what, double until = 1e9)
{
    // Three seconds of the ramp, or up to the next switch of tracks (the
    // old one may start again then).
    const double end = std::min(nextStart + 3.0, until);
    std::vector<double> ratio;
    for (double t = nextStart; t + 0.1 <= end + 1e-9; t += 0.1) {
        const std::vector<double> g = Gains(out, {&old, &next}, {oldStart, nextStart}, t, t + 0.1);
        ratio.push_back(g[0] / std::max(1e-6, g[1]));
    }
    std::ostringstream ramp;
    for (double g : ratio) ramp << " " << std::fixed << std::setprecision(2) << g;
    std::printf("%s against its successor:%s\n", what.c_str(), ramp.str().c_str());
    // The fade runs on the frames' times (at most half a second a frame):
    // at least a second of the output, longer when frames stall.
    EXPECT_GT(ratio[0], 0.6) << what << " does not fade from full level:" << ramp.str();
    size_t high = 0, low = ratio.size();
    for (size_t i = 0; i < ratio.size(); ++i) {
        if (ratio[i] > 0.8 * ratio[0]) high = i;
        if (low == ratio.size() && ratio[i] < 0.15 * ratio[0]) low = i;
    }
    EXPECT_LT(low, ratio.size()) << what << " does not fade out in three seconds:" << ramp.str();
    // A frame that stalls as the next scene starts (a fight's set-up) moves
    // the fade on by up to half a second at once, so the ramp seen in the
    // output can be that much shorter; a cut would be a single step.
    EXPECT_GE(int(low) - int(high), 2) << what << " stops without a ramp:" << ramp.str();
    // Before the ramp the two tracks' levels wander a little round full
    // level; from its start on the old one only falls.
    for (size_t i = high + 1; i < ratio.size(); ++i)
        EXPECT_LT(ratio[i], ratio[i - 1] + 0.15) << what << " rises:" << ramp.str();
    for (size_t i = low; i < ratio.size(); ++i) EXPECT_LT(ratio[i], 0.2 * ratio[0]) << what << " comes back:" << ramp.str();
}

TEST_F(SoundOutput, TitleGameAndBattleMusicWithTheFade)
{
    std::vector<RunStep> steps = {TitleStep(), HoldStep(4.0)};
    for (RunStep& s : StartGameSteps("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "qte")) steps.push_back(s);
    steps.push_back(HoldStep(4.0));
    steps.push_back(MoveStep("e4d5"));
    steps.push_back({"the fight", 600, [] { return LuaString("Mission.fight ~= nil") == "true"; }});
    steps.push_back(HoldStep(3.0));
    steps.push_back(FightStep());
    steps.push_back({"the board again", 600, [] { return LuaString("#board.slides == 0") == "true"; }});
    steps.push_back(HoldStep(3.0));
    Record rec;
    WaveOutput out;
    ASSERT_NO_FATAL_FAILURE(RecordedRun("wait 1", steps, rec, out));
    const std::vector<float> title = Track("music/title.ogg", out.rate), game = Track("music/game.ogg", out.rate),
                             battle = Track("music/battle.ogg", out.rate),
                             ambience = Track("fx/ambience/board.wav", out.rate);
    ASSERT_FALSE(title.empty() || game.empty() || battle.empty() || ambience.empty());

    // The cues: the title's track from the start, the game's once the game
    // stands, the battle's when the capture is fought, the game's after it.
    const double gameEvent = rec.events["game"].at(0), moveEvent = rec.events["move e4d5"].at(0);
    const Cue* titleCue = rec.After("vd/music/title", 0, 1e9);
    const Cue* gameCue = rec.After("vd/music/game", gameEvent, 60);
    const Cue* battleCue = rec.After("vd/music/battle", moveEvent, 5);
    ASSERT_TRUE(titleCue && gameCue && battleCue) << rec.Text();
    ASSERT_LT(titleCue->time, gameEvent) << rec.Text();
    const Cue* backCue = rec.After("vd/music/game", battleCue->time, 1e9);
    const Cue* ambienceCue = rec.After("vd/ambience/board", gameEvent, 60);
    ASSERT_TRUE(ambienceCue) << "the board level has no ambience\n" << rec.Text();
    ASSERT_TRUE(backCue) << rec.Text();
    // The title's track that is playing when the game's starts (a level
    // change may have started it again).
    const Cue* fading = titleCue;
    for (const Cue& c : rec.cues)
        if (c.name == "vd/music/title" && c.time <= gameCue->time) fading = &c;

    // The title plays alone on the title level.
    const double t0 = TrackStart(out, title, titleCue->time, titleCue->time + 0.5, titleCue->time + 3.5);
    EXPECT_NEAR(t0, titleCue->time, 0.6);
    EXPECT_GT(Correlation(out, title, t0, t0 + 0.5, t0 + 3.5), 0.6) << "the title's music is not heard";
    EXPECT_LT(std::fabs(Correlation(out, game, gameCue->time, t0 + 0.5, t0 + 3.5)), 0.2);

    // The game's playlist takes over: the title's track fades out as a ramp
    // over about a second (the fade time) while the game's plays on.
    const double g0 = TrackStart(out, game, gameCue->time, gameCue->time + 1.5, gameCue->time + 3.5);
    EXPECT_GT(Correlation(out, game, g0, g0 + 1.5, g0 + 3.5), 0.6) << "the game's music is not heard";
    const double f0 = TrackStart(out, title, fading->time, g0, g0 + 0.4);
    ExpectFade(out, title, f0, game, g0, "the title's track");
    // The board's ambience sounds under the music, lower.
    const double e0 = TrackStart(out, ambience, ambienceCue->time, g0 + 1.5, g0 + 3.5);
    const std::vector<double> bed = Gains(out, {&game, &ambience}, {g0, e0}, g0 + 1.5, g0 + 3.5);
    std::printf("music %.3f ambience %.3f\n", bed[0], bed[1]);
    EXPECT_GT(bed[1], 0.05) << "the ambience is not heard";
    EXPECT_LT(bed[1], bed[0]) << "the ambience drowns the music";

    // The battle track during the fight, the game's fading out under it;
    // then the game's again.
    const double b0 = TrackStart(out, battle, battleCue->time, battleCue->time + 1.2, battleCue->time + 3.0);
    EXPECT_GT(Correlation(out, battle, b0, b0 + 1.2, b0 + 3.0), 0.5) << "the battle track is not heard";
    ExpectFade(out, game, g0, battle, b0, "the game's track", backCue->time);
    // The fighters' blows and falls sound where they fight.
    int blows = 0;
    for (const Cue& c : rec.cues)
        if (c.name.rfind("vd/battle/", 0) == 0) {
            ++blows;
            EXPECT_TRUE(c.positioned) << c.name;
        }
    EXPECT_GT(blows, 0) << rec.Text();
    const double a0 = TrackStart(out, game, backCue->time, backCue->time + 1.2, backCue->time + 2.8);
    EXPECT_GT(Correlation(out, game, a0, a0 + 1.2, a0 + 2.8), 0.5) << "the game's music does not come back";

    EXPECT_LT(out.Peak(), 0.99f) << "a sample at full scale";
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("Failed to play"), std::string::npos) << log;
    EXPECT_NE(log.find("is fought out"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
