// The motor sound: loading a description, the cross-fade of overlapping
// samples, the overshoot in the air, the sweep of a gear change, the
// distance cut and the refused descriptions. The cue operations are
// watched through a recorder in place of the emitter.
#include <cmath>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "vehicle_fixture.h"
#include "vehicles/motor_sound.h"

namespace vk2::ai::test {
namespace {

// The last state given to one cue id, so that a test can read back what the motor asked for
// without any sound being played.
struct Cue {
    std::string name;
    bool playing = false;
    float volume = 1.0f;
    float pitch = 1.0f;
};

// One shared instance, because the cue operations are plain function pointers and have no argument
// through which a test could pass its own recorder.
struct Recorder {
    std::map<int, Cue> cues;
    std::set<int> touched;  // cue ids acted on since the last Clear
    Vec3 listener;
    bool hasListener = false;
    static Recorder& Get() {
        static Recorder r;
        return r;
    }
};

int32_t Play(SoundEmitter*, const char* name, int32_t id, int32_t) {
    Recorder& r = Recorder::Get();
    // Starting a cue replaces its whole entry, so volume and pitch are back at 1 until the motor
    // sets them again.
    r.cues[id] = Cue{name, true, 1.0f, 1.0f};
    r.touched.insert(id);
    return id;
}
void Stop(SoundEmitter*, int32_t id) {
    Recorder& r = Recorder::Get();
    // Stopping a cue that is already silent does not count as touching it. The lookup adds a
    // silent entry for an id not seen before.
    if (r.cues[id].playing) r.touched.insert(id);
    r.cues[id].playing = false;
}
void StopAll(SoundEmitter*) {
    for (auto& [id, cue] : Recorder::Get().cues) cue.playing = false;
}
bool Playing(SoundEmitter*, int32_t id) {
    // Uses find and not the index operator, so that asking about a cue does not add an entry for
    // it.
    auto& cues = Recorder::Get().cues;
    auto it = cues.find(id);
    return it != cues.end() && it->second.playing;
}
void SetVolume(SoundEmitter*, int32_t id, float v) {
    Recorder::Get().cues[id].volume = v;
    Recorder::Get().touched.insert(id);
}
float GetVolume(SoundEmitter*, int32_t id) { return Recorder::Get().cues[id].volume; }
void SetPitch(SoundEmitter*, int32_t id, float p) {
    Recorder::Get().cues[id].pitch = p;
    Recorder::Get().touched.insert(id);
}
// The position is written in either case; the result tells whether there is a listener at all. A
// fresh recorder has none.
bool Listener(Vec3& out) {
    out = Recorder::Get().listener;
    return Recorder::Get().hasListener;
}
// The initialisers are positional and must keep the field order of MotorCueOps. The table lives as
// long as the program, so the pointer handed over in SetUp stays valid.
const MotorCueOps kRecorderOps{&Play, &Stop, &StopAll, &Playing, &SetVolume, &GetVolume, &SetPitch, &Listener};

class MotorSoundTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        // The recorder outlives the test, so the cues and the listener of the previous one are
        // wiped here.
        Recorder::Get() = Recorder{};
        SetMotorCueOps(&kRecorderOps);
        // Every Update in these tests stands for 0.1 seconds: a rate of 0.5 per second moves a
        // value by 0.05 a call.
        GameClock::delta = 0.1f;
    }
    void TearDown() override {
        SetMotorCueOps(nullptr);
        VehicleWorldTest::TearDown();
    }
    // A script error is reported by the EXPECTs, while the result is that of Load alone, so a test
    // can also ask for a refusal.
    bool LoadTable(MotorSound& motor, const std::string& body) {
        EXPECT_TRUE(Run("M = " + body)) << g_scriptServer.GetLastError();
        ScriptDict t;
        EXPECT_TRUE(ScriptDict::GetGlobalTable(t, "M"));
        return motor.Load(t);
    }
    // 'low' covers 1000 to 3000 rpm and 'high' 2500 to 5000, so they overlap for 500 rpm. With
    // max_rpm 10000 and min_rpm 0, a fraction is simply rpm / 10000.
    static constexpr const char* kTwo =
        "{ min_rpm = 0, max_rpm = 10000, gear_up = 6000, def_gear_up_lower = 1000,"
        " gear_up_lower_1_2 = 2000, gear_up_lower_2_3 = 3000, gear_up_lower_3_4 = 3500, gear_up_lower_4_5 = 4000,"
        " on_load = { { sample = 'low', start = 1000, length = 2000, natural = 2000 },"
        "             { sample = 'high', start = 2500, length = 2500, natural = 4000 } },"
        " off_load = { { sample = 'idle', start = 0, length = 10000, natural = 1000 } } }";
    // An id that was not played yields a new silent cue, so checking that it is not playing also
    // works for a cue that was not started.
    Cue& CueOf(int id) { return Recorder::Get().cues[id]; }
};

TEST_F(MotorSoundTest, OverlappingSamplesCrossFadeAndASampleWithoutNeighboursPlaysFull) {
    MotorSound motor;
    ASSERT_TRUE(LoadTable(motor, kTwo));
    EXPECT_FLOAT_EQ(motor.onLoadSamples.fadeOut[0], 500.0f);
    EXPECT_FLOAT_EQ(motor.onLoadSamples.fadeIn[1], 500.0f);
    EXPECT_FLOAT_EQ(motor.gearUp, 0.6f);
    // Index 2 holds the shift from gear 2 to 3: 3000 / 10000 = 0.3.
    EXPECT_FLOAT_EQ(motor.gearUpLower[2], 0.3f);
    // The displayed fraction is set to the wanted one, so the rpm has no way to go and the mix is
    // taken at exactly 2600 rpm.
    motor.rpmFraction = 0.26f;
    motor.Update(Vec3(), 1, 0.26f, 4, true, 1.0f);
    ASSERT_TRUE(CueOf(kMotorOnLoadCue).playing);
    ASSERT_TRUE(CueOf(kMotorOnLoadCue + 1).playing);
    EXPECT_EQ(CueOf(kMotorOnLoadCue).name, "low");
    // At 2600 rpm 'low' has 400 of its 500 fade-out rpm left and 'high' is 100 into its fade-in.
    // The square roots keep the sum of the squared volumes at 0.8 + 0.2 = 1.
    EXPECT_NEAR(CueOf(kMotorOnLoadCue).volume, std::sqrt(400.0f / 500.0f), 1e-3f);
    EXPECT_NEAR(CueOf(kMotorOnLoadCue + 1).volume, std::sqrt(100.0f / 500.0f), 1e-3f);
    // Pitch is the current rpm over the sample's natural rpm, here 1.3.
    EXPECT_NEAR(CueOf(kMotorOnLoadCue).pitch, 2600.0f / 2000.0f, 1e-3f);
    // The off-load sample covers the whole range alone: level 1 at its start.
    motor.rpmFraction = 0.0f;
    motor.Update(Vec3(), 1, 0.0f, 4, false, 1.0f);
    EXPECT_TRUE(CueOf(kMotorOffLoadCue).playing);
    EXPECT_FLOAT_EQ(CueOf(kMotorOffLoadCue).volume, 1.0f);
}

TEST_F(MotorSoundTest, ReleasingTheThrottleFadesTheOnLoadSetAtTheLoadSmoothRate) {
    MotorSound motor;
    ASSERT_TRUE(LoadTable(motor, kTwo));
    motor.rpmFraction = 0.2f;
    motor.Update(Vec3(), 1, 0.2f, 4, true, 1.0f);
    // 2000 rpm lies in 'low' and below the start of 'high', so there is no cross-fade to lower the
    // volume before the throttle is released.
    ASSERT_FLOAT_EQ(CueOf(kMotorOnLoadCue).volume, 1.0f);
    motor.Update(Vec3(), 1, 0.2f, 4, false, 1.0f);
    EXPECT_NEAR(CueOf(kMotorOnLoadCue).volume, 1.0f - cvars::veh_motorSndLoadSmooth.GetFloat() * 0.1f, 1e-4f);
    EXPECT_TRUE(CueOf(kMotorOffLoadCue).playing);
    // With the update above this makes 1.3 seconds off the throttle. A cue that has faded out has
    // to be stopped, not left playing at volume 0.
    for (int i = 0; i < 12; ++i) motor.Update(Vec3(), 1, 0.2f, 4, false, 1.0f);
    EXPECT_FALSE(CueOf(kMotorOnLoadCue).playing);
}

TEST_F(MotorSoundTest, InTheAirTheWantedRpmOvershootsToOnePointTwoAtHalfAPerSecond) {
    MotorSound motor;
    ASSERT_TRUE(LoadTable(motor, kTwo));
    // The fourth argument is 0 in the air and 4 on the ground. One update adds 0.5 * 0.1 to the
    // starting 1.0.
    motor.Update(Vec3(), 1, 0.5f, 0, true, 1.0f);
    EXPECT_NEAR(motor.overshoot, 1.05f, 1e-5f);
    // Without the limit, 21 updates would reach 2.05.
    for (int i = 0; i < 20; ++i) motor.Update(Vec3(), 1, 0.5f, 0, true, 1.0f);
    EXPECT_FLOAT_EQ(motor.overshoot, 1.2f);
    // Back on the ground it falls at 1 per second.
    motor.Update(Vec3(), 1, 0.5f, 4, true, 1.0f);
    EXPECT_NEAR(motor.overshoot, 1.1f, 1e-5f);
    // The wanted fraction is limited to 1: the displayed rpm never passes it.
    for (int i = 0; i < 100; ++i) motor.Update(Vec3(), 1, 0.95f, 0, true, 1.0f);
    EXPECT_FLOAT_EQ(motor.rpmFraction, 1.0f);
}

TEST_F(MotorSoundTest, AnUpshiftSweepsUpToGearUpThenDownAndAJumpIsTakenOneGearAFrame) {
    MotorSound motor;
    ASSERT_TRUE(LoadTable(motor, kTwo));
    // The gear is written directly, so no sweep for reaching gear 2 is waiting in the queue.
    motor.gear = 2;
    motor.rpmFraction = 0.5f;
    motor.Update(Vec3(), 3, 0.4f, 4, true, 1.0f);
    EXPECT_EQ(motor.gear, 3);
    // The sweep rises toward gear_up first, then falls to gear_up_lower_2_3.
    float top = 0.0f;
    // Leaves at the first update that empties the queue, before the rpm can move on toward the
    // wanted 0.4. The 40 updates are a bound; the check after the loop catches a sweep that is
    // still running.
    for (int i = 0; i < 40; ++i) {
        motor.Update(Vec3(), 3, 0.4f, 4, true, 1.0f);
        top = std::max(top, motor.rpmFraction);
        if (motor.rpmQueue.Empty()) break;
    }
    EXPECT_NEAR(top, 0.6f, 1e-4f);
    EXPECT_TRUE(motor.rpmQueue.Empty());
    EXPECT_NEAR(motor.rpmFraction, 0.3f, 1e-4f);
    motor.gear = 1;
    // Gear 4 is asked for from the first update on, yet the motor passes through 2 and 3.
    for (int expected : {2, 3, 4}) {
        motor.Update(Vec3(), 4, 0.4f, 4, true, 1.0f);
        EXPECT_EQ(motor.gear, expected);
    }
}

TEST_F(MotorSoundTest, AListenerFiftyOneUnitsAwayHearsNothingWhateverTheHeight) {
    MotorSound motor;
    ASSERT_TRUE(LoadTable(motor, kTwo));
    Recorder::Get().hasListener = true;
    // About 304 units away in space but 49 on the ground plane, which is still within hearing.
    Recorder::Get().listener = Vec3(49.0f, 300.0f, 0.0f);
    motor.rpmFraction = 0.2f;
    motor.Update(Vec3(), 1, 0.2f, 4, true, 1.0f);
    EXPECT_TRUE(CueOf(kMotorOnLoadCue).playing);
    Recorder::Get().listener = Vec3(0.0f, 0.0f, 51.0f);
    motor.Update(Vec3(), 1, 0.2f, 4, true, 1.0f);
    EXPECT_FALSE(CueOf(kMotorOnLoadCue).playing);
}

TEST_F(MotorSoundTest, AtMostTenCuesAreTouchedAFrame) {
    MotorSound motor;
    std::string full = "{ min_rpm = 0, max_rpm = 10000, on_load = {";
    for (int i = 0; i < 5; ++i) full += " { sample = 'a', start = 0, length = 10000, natural = 1000 },";
    full += " }, off_load = {";
    for (int i = 0; i < 5; ++i) full += " { sample = 'b', start = 0, length = 10000, natural = 1000 },";
    full += " } }";
    ASSERT_TRUE(LoadTable(motor, full));
    for (int frame = 0; frame < 6; ++frame) {
        // The set is emptied per frame and holds ids, so setting volume and pitch of one cue
        // counts once.
        Recorder::Get().touched.clear();
        // Throttle on in even frames and off in odd ones keeps both sets of five fading at the
        // same time, the case with the most cues in use.
        motor.Update(Vec3(), 1, 0.3f, 4, frame % 2 == 0, 1.0f);
        EXPECT_LE(Recorder::Get().touched.size(), 10u);
    }
}

TEST_F(MotorSoundTest, BadDescriptionsAreRefusedAndLeaveASilentMotor) {
    // The message is a part of the logged error. Five samples in a set load in the test above; six
    // are refused here. A missing natural rpm and one of 0 give the same error.
    struct Case {
        const char* table;
        const char* message;
    } cases[] = {
        {"{ off_load = {} }", "'on_load' not found!"},
        {"{ on_load = {} }", "'off_load' not found!"},
        {"{ on_load = { {sample='a',start=0,length=1,natural=1}, {sample='a',start=0,length=1,natural=1},"
         " {sample='a',start=0,length=1,natural=1}, {sample='a',start=0,length=1,natural=1},"
         " {sample='a',start=0,length=1,natural=1}, {sample='a',start=0,length=1,natural=1} }, off_load = {} }",
         "Too many motor sound samples in 'off_load! 10 is maximum!"},
        {"{ on_load = { { sample = 'a', start = 0, length = 10 } }, off_load = {} }",
         "Invalid motor sound sample definition!"},
        {"{ on_load = { { sample = 'a', start = 0, length = 10, natural = 0 } }, off_load = {} }",
         "Invalid motor sound sample definition!"},
        {"{ min_rpm = 5000, max_rpm = 5000, on_load = {}, off_load = {} }", "'max_rpm'"},
    };
    for (const Case& c : cases) {
        MotorSound motor;
        // Cleared for each case, so that the error of an earlier one cannot satisfy the check.
        m_log.Clear();
        EXPECT_FALSE(LoadTable(motor, c.table)) << c.table;
        EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, c.message)) << c.table << ": " << m_log.All();
        EXPECT_EQ(motor.onLoadCount, 0) << c.table;
        // The last case gives max_rpm as 5000, so 10000 here shows that a refused value does not
        // stick.
        EXPECT_FLOAT_EQ(motor.maxRpm, 10000.0f) << c.table;
        Recorder::Get().cues.clear();
        motor.Update(Vec3(), 1, 0.5f, 4, true, 1.0f);
        for (auto& [id, cue] : Recorder::Get().cues) EXPECT_FALSE(cue.playing) << c.table << " cue " << id;
    }
}

TEST(FloatQueueTest, GrowsFourfoldKeepingTheOrderAcrossTheWrap) {
    FloatQueue q;
    // Capacity is 2 with one value, 8 with two and 32 with eight: the queue grows before it is
    // completely full.
    q.Push(1.0f);
    EXPECT_EQ(q.Capacity(), 2u);
    q.Push(2.0f);
    EXPECT_EQ(q.Capacity(), 8u);
    // Moves the head off the first slot, so that the following pushes run round the end of the
    // buffer before it grows.
    q.Pop();
    for (float v : {3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f}) q.Push(v);
    EXPECT_EQ(q.Capacity(), 32u);
    for (float v = 2.0f; v <= 9.0f; v += 1.0f) {
        ASSERT_FALSE(q.Empty());
        EXPECT_FLOAT_EQ(q.Head(), v);
        q.Pop();
    }
    EXPECT_TRUE(q.Empty());
}

}  // namespace
}  // namespace vk2::ai::test
