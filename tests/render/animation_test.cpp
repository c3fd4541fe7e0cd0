// Animation files, track sampling, pose operations, sequences and their
// grammar, blending by pose parameters and the weighted choice.
#include <cmath>

#include "model_fixture.h"
#include "platform/random.h"

namespace vk2::rend::test {
namespace {

using writer::Key;
using writer::Track;

// Looks for the text anywhere in a line, so the expected messages may leave out what stands before
// or after them.
bool HasLine(const LogCapture& log, const std::string& text) {
    for (const std::string& line : log.Errors())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

Key PosKey(float t, float x) { return {t, {x, 0, 0}, {}}; }

class AnimationTest : public ModelTest {
protected:
    // Writes the file again on each call, always under the same name, so a later call replaces the
    // earlier file. It returns a value and therefore checks with EXPECT, not ASSERT; the tests
    // call Free on the result when done.
    SourceAnimation Load(const writer::Animation& a) {
        Write("anims/a.anim", writer::BuildAnimationFile(a));
        SourceAnimation anim;
        EXPECT_TRUE(anim.Load("a", "anims\\a.anim"));
        return anim;
    }
};

TEST_F(AnimationTest, SamplingTracks) {
    writer::Animation a;
    a.length = 2.0f;
    // A track is given as bone, key type and keys. The tests use type 1 for positions, 2 for
    // rotations and 0 for both.
    Track pos{3, 1, {PosKey(0, 0), PosKey(0.5f, 2), PosKey(1, 4)}};
    const Quat turn = Quat::FromAxisAngle({0, 1, 0}, 1.0f);
    Track rot{7, 2, {{0.0f, {}, turn}}};
    // Two keys share the time 0.5. At exactly 0.5 the check below expects x = 3, the first of
    // them; the second, x = 5, begins the span that follows.
    Track same{40, 0, {PosKey(0, 1), PosKey(0.5f, 3), PosKey(0.5f, 5), PosKey(1, 7)}};
    a.tracks = {pos, rot, same};
    SourceAnimation anim = Load(a);
    ASSERT_EQ(anim.trackCount, 3);
    EXPECT_EQ(anim.TrackOf(3), 0);
    EXPECT_EQ(anim.TrackOf(7), 1);
    EXPECT_EQ(anim.TrackOf(40), 2);
    // Bone 8 has no track, which is reported as -1.
    EXPECT_EQ(anim.TrackOf(8), -1);
    // 0.75 is halfway between the keys at 0.5 (x = 2) and 1 (x = 4), which gives 3.
    EXPECT_NEAR(anim.SampleTrack(0, 0.75f).position.x, 3.0f, 1e-6f);
    EXPECT_NEAR(anim.SampleTrack(0, 0.25f).position.x, 1.0f, 1e-6f);
    EXPECT_EQ(anim.SampleTrack(0, 1.5f).position.x, 4.0f);  // past the last key: that key
    // A track with a single key holds it at any time, and the rotation must come back exactly, not
    // merely close.
    for (float t : {0.0f, 0.3f, 1.0f}) {
        const BonePose p = anim.SampleTrack(1, t);
        EXPECT_TRUE(p.position.IsZero());
        EXPECT_TRUE(p.rotation == turn);
    }
    // Equal key times give the later key.
    EXPECT_EQ(anim.SampleTrack(2, 0.5f).position.x, 3.0f);
    // Halfway from the second key at 0.5 (x = 5) to the key at 1 (x = 7): 6.
    EXPECT_NEAR(anim.SampleTrack(2, 0.75f).position.x, 6.0f, 1e-6f);
    anim.Free();

    a.length = 0.0f;  // static: always the first keys
    anim = Load(a);
    // A length of 0 is replaced on loading, so code that divides by the length does not meet a
    // zero.
    EXPECT_EQ(anim.length, kStaticAnimationLength);
    // With the length of 2 the same track gave 3 at this time.
    EXPECT_EQ(anim.SampleTrack(0, 0.75f).position.x, 0.0f);
    anim.Free();
}

TEST_F(AnimationTest, PoseOperations) {
    writer::Animation a;
    a.tracks = {Track{1, 0, {{0.0f, {1, 0, 0}, Quat::FromAxisAngle({0, 0, 1}, 0.5f)}}}};
    SourceAnimation anim = Load(a);
    PoseBuffer pose;
    pose.Reset();
    pose.bones[1].position = {0, 1, 0};
    pose.bones[2].position = {5, 5, 5};
    AddAnimation(anim, 0.5f, pose);
    // Adding combines with what the pose holds: (0, 1, 0) + (1, 0, 0).
    EXPECT_EQ(pose.bones[1].position, Vec3(1, 1, 0));
    // A quaternion stores the sine of half the angle, so a turn of 0.5 about z has z = sin(0.25).
    EXPECT_NEAR(pose.bones[1].rotation.z, std::sin(0.25f), 1e-6f);
    EXPECT_EQ(pose.bones[2].position, Vec3(5, 5, 5));  // not in the bone set
    SampleAnimationInto(anim, 0.5f, pose);
    // Sampling into the pose replaces the bone's earlier value instead of adding to it.
    EXPECT_EQ(pose.bones[1].position, Vec3(1, 0, 0));
    anim.Free();
}

TEST_F(AnimationTest, Refusals) {
    // Each case spoils one thing in an otherwise valid animation and names the text that the log
    // must then contain. The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* what;
        void (*spoil)(writer::Animation&);
        const char* message;
    } cases[] = {
        {"header 104", [](writer::Animation& a) { a.headerSize = 104; },
         "Wrong animation header (may animation file anims\\a.anim out of date?). Animation can be corrupt"},
        {"track count off", [](writer::Animation& a) { a.trackCountDelta = 1; },
         "Bones animation chunk data corrupted in file anims\\a.anim"},
        {"key type 3", [](writer::Animation& a) { a.tracks[0].keyType = 3; }, "Bones animation chunk data corrupted"},
    };
    for (const Case& c : cases) {
        writer::Animation a;
        // Built anew for each case, so that one case's damage does not carry over to the next.
        a.tracks = {Track{2, 1, {PosKey(0, 1)}}};
        c.spoil(a);
        Write("anims/a.anim", writer::BuildAnimationFile(a));
        LogCapture log;
        SourceAnimation anim;
        EXPECT_FALSE(anim.Load("a", "anims\\a.anim")) << c.what;
        EXPECT_TRUE(HasLine(log, c.message)) << c.what;
        // A refused load must leave no track data behind.
        EXPECT_EQ(anim.tracks, nullptr);
    }
    // Two tracks of one bone would share one slot and leave another empty.
    writer::Animation a;
    a.tracks = {Track{2, 1, {PosKey(0, 1)}}, Track{2, 1, {PosKey(0, 1)}}};
    std::vector<uint8_t> bytes = writer::BuildAnimationFile(a);
    // Bit 4 of the byte stands for bone 4. The set then holds bones 2 and 4, two bones for two
    // tracks, so comparing the counts finds nothing and the bone of each track has to be checked.
    bytes[44 + 8] |= 0x10;  // bone 4 in the set: the count agrees, the bones do not
    Write("anims/a.anim", bytes);
    LogCapture log;
    SourceAnimation anim;
    EXPECT_FALSE(anim.Load("a", "anims\\a.anim"));
    EXPECT_TRUE(HasLine(log, "track bone"));
    EXPECT_FALSE(anim.Load("a", "anims\\missing.anim"));
    EXPECT_TRUE(HasLine(log, "Failed to open 'anims\\missing.anim' animation file!"));
    EXPECT_FALSE(anim.Load(std::string(40, 'n').c_str(), "anims\\a.anim"));
    EXPECT_TRUE(HasLine(log, "too long"));
}

// A model "models/s/s" whose description is the given text; animation files
// w0 ... w8 of length 2 s, file i moving bone i % 2 to x = i.
class SequenceTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        Write("models/s/s.mdl", writer::BuildModelFile(BoxModel(3)));
        Write("models/s/s.mdf", writer::BuildSkinFile({"p"}));
        for (int i = 0; i < 9; ++i) {
            writer::Animation a;
            a.length = 2.0f;
            // Both keys hold the same x, so the sampled position does not depend on the time and
            // shows only which files were blended and by how much.
            a.tracks = {Track{uint32_t(i % 2), 1, {PosKey(0, float(i)), PosKey(1, float(i))}}};
            Write("models/s/w" + std::to_string(i) + ".anim", writer::BuildAnimationFile(a));
        }
    }
    RenderModel* Model(const std::string& anims) {
        Write("models/s/s.model", "mesh s\nskin default s\n" + anims);
        return Manager().GetModel("models/s/s");
    }
};

TEST_F(SequenceTest, OneLineFormAndBlockValues) {
    RenderModel* m = Model(
        "anim walk w0 WALK 3\n"
        "anim idle\n{\n file w1\n activity IDLE\n defaultBlendFrames 12\n randTime 1.7\n speed 2\n"
        " blendTimeTo WALK 0\n blendFramesTo RUN 6\n transition IDLE WALK\n}\n"
        "anim snap\n{\n file w2\n defaultBlendTime 0\n fc\n {\n  frame 12 sound a b\n  locTime 0.3 event\n"
        "  time 1 bogus x\n }\n}\n"
        "anim bad w0 walk\n");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->sequences.size(), 4u);
    const Sequence& walk = *m->sequences[0];
    // The one-line form gives name, file, activity and weight in that order; the file's own 2 s
    // become the duration.
    EXPECT_EQ(walk.activity, GetActivityId("WALK"));
    EXPECT_EQ(walk.weight, 3);
    EXPECT_EQ(walk.files.size(), 1u);
    EXPECT_EQ(walk.duration, 2.0f);
    EXPECT_EQ(walk.GetBlendTimeTo(walk.activity), 0.0f);  // its own activity
    const Sequence& idle = *m->sequences[1];
    // Blend frames count 24 to the second: 12 frames are 0.5 s, and the 6 given for RUN are 0.25
    // s.
    EXPECT_EQ(idle.defaultBlendTime, 0.5f);
    // The 1.7 in the text is limited to 1.
    EXPECT_EQ(idle.randomStart, 1.0f);
    // Speed 2 plays the 2 s file in 1 s.
    EXPECT_EQ(idle.duration, 1.0f);
    // A blend time of 0 is raised to the minimum, here as for the default of snap below.
    EXPECT_EQ(idle.GetBlendTimeTo(GetActivityId("WALK")), kBlendTimeMinimum);
    EXPECT_EQ(idle.GetBlendTimeTo(GetActivityId("RUN")), 0.25f);
    // FALL has no entry of its own, so it gets the default.
    EXPECT_EQ(idle.GetBlendTimeTo(GetActivityId("FALL")), 0.5f);
    EXPECT_EQ(idle.transitionTo, GetActivityId("WALK"));
    const Sequence& snap = *m->sequences[2];
    EXPECT_EQ(snap.defaultBlendTime, kBlendTimeMinimum);
    // The line with the unknown command is dropped and the two before it stay.
    ASSERT_EQ(snap.frameCommands.size(), 2u);
    // Positions are fractions of the sequence: frame 12 at 24 a second is 0.5 s, a quarter of 2 s.
    // locTime gives the fraction directly.
    EXPECT_EQ(snap.frameCommands[0].position, 0.25f);
    EXPECT_EQ(GetFrameCommandName(int(snap.frameCommands[0].command)), std::string("sound"));
    EXPECT_STREQ(snap.frameCommands[0].text, "a b");
    EXPECT_NEAR(snap.frameCommands[1].position, 0.3f, 1e-6f);
    // A command without text keeps a null pointer, not an empty string.
    EXPECT_EQ(snap.frameCommands[1].text, nullptr);
    // "walk" is no activity: the sequence stays without one.
    EXPECT_EQ(m->sequences[3]->activity, kActivityCount);
    // Names are case-sensitive: WALK is known, walk is not and gives 353, one past the id of
    // RR_DEATH.
    EXPECT_EQ(GetActivityId("walk"), 353);
    EXPECT_EQ(GetActivityId("RR_DEATH"), 352);
    EXPECT_EQ(GetPoseParameterId("WindYaw"), 23);
}

TEST_F(SequenceTest, GrammarErrorsDropOnlyTheirSequence) {
    LogCapture log;
    RenderModel* m = Model(
        "anim\n"
        "anim gone missing\n"
        "anim a\n{\n file w0\n poseParameterX Nope 0 1\n dimension 3 y 3\n wiggle\n addLayer nobody\n}\n"
        "anim a w1\n");
    ASSERT_NE(m, nullptr);
    // The nameless line and gone, whose file is missing, leave no sequence. Both sequences called
    // a stay, although the first has bad lines in its block and the second repeats its name.
    ASSERT_EQ(m->sequences.size(), 2u);
    EXPECT_TRUE(HasLine(log, "models\\s\\s.model(3): Expected sequence name")) << ::testing::PrintToString(log.Errors());
    EXPECT_TRUE(HasLine(log, "Failed to open 'models\\s\\missing.anim' animation file!"));
    EXPECT_TRUE(HasLine(log, "Unknown pose parameter name 'Nope'"));
    EXPECT_TRUE(HasLine(log, "Expected dimension string in format X x Y"));
    EXPECT_TRUE(HasLine(log, "Unknown token 'wiggle'"));
    EXPECT_TRUE(HasLine(log, "Unknown sequence name 'nobody'"));
    EXPECT_TRUE(HasLine(log, "model 'models\\s\\s' has multiple anim with name 'a'"));
    // Sequences naming one file share one animation record.
    EXPECT_EQ(m->animations.size(), 2u);
}

TEST_F(SequenceTest, FrameCommandTextIsBounded) {
    std::string fc;
    // Each text takes 41 bytes with its terminator, so the 40 commands ask for 1640 bytes.
    for (int i = 0; i < 40; ++i) fc += "  time 0 sound " + std::string(40, char('a' + i % 26)) + "\n";
    LogCapture log;
    RenderModel* m = Model("anim long\n{\n file w0\n fc\n {\n" + fc + " }\n}\n");
    ASSERT_NE(m, nullptr);
    const Sequence& s = *m->sequences[0];
    // 1024 / 41 is 24: that many texts use 984 bytes, and a 25th would need 1025. Commands that do
    // not fit are left out, not cut short.
    EXPECT_EQ(s.frameCommands.size(), 1024u / 41u);
    EXPECT_LE(s.commandTextUsed, 1024u);
    EXPECT_TRUE(HasLine(log, "need more than 1024 bytes"));
}

TEST_F(SequenceTest, PoseParameterBlending) {
    RenderModel* m = Model(
        "anim line\n{\n files { w0 w1 w2 }\n poseParameter MoveSpeed 0 4\n}\n"
        "anim grid\n{\n files { w0 w1 w2 w3 w4 w5 w6 w7 w8 }\n poseParameterX AimYaw 0 1\n"
        " poseParameterY AimPitch -1 1\n}\n"
        "anim one\n{\n file w0\n poseParameter MoveYaw 0 1\n}\n");
    ASSERT_NE(m, nullptr);
    float values[kPoseParameterCount] = {};
    values[GetPoseParameterId("MoveSpeed")] = 3.0f;  // u = 0.75
    const Sequence& line = *m->sequences[0];
    // Three files make two spans, so u = 0.75 lies at 0.75 * 2 = 1.5: files 1 and 2, blended by
    // 0.5.
    BlendSources s = line.GetBlendSources(values);
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(s.animations[0], line.File(1));
    EXPECT_EQ(s.animations[1], line.File(2));
    EXPECT_NEAR(s.x, 0.5f, 1e-5f);
    // Files 1 and 2 move bones 1 and 0 to x = 1 and 2: each is blended with
    // the other's rest position by half.
    PoseBuffer pose;
    pose.Reset();
    BoneSet animated, second;
    line.SamplePose(values, 0.5f, pose, animated, second);
    EXPECT_NEAR(pose.bones[1].position.x, 0.5f, 1e-4f);
    EXPECT_NEAR(pose.bones[0].position.x, 1.0f, 1e-4f);
    EXPECT_TRUE(animated.Has(0) && animated.Has(1));

    const Sequence& grid = *m->sequences[1];
    // The text has no dimension line, so the nine files are laid out as a square.
    EXPECT_EQ(grid.gridWidth, 3);
    EXPECT_EQ(grid.gridHeight, 3);
    // Both parameters stand at their upper ends. The cell chosen must still be the last one inside
    // the grid, with its far corner, file 8, as the fourth source and a blend of 1 toward it.
    values[GetPoseParameterId("AimYaw")] = 1.0f;
    values[GetPoseParameterId("AimPitch")] = 1.0f;
    s = grid.GetBlendSources(values);
    ASSERT_EQ(s.count, 4);
    EXPECT_EQ(s.animations[3], grid.File(8));
    EXPECT_NEAR(s.x, 1.0f, 1e-5f);
    float lo = 0, hi = 0;
    EXPECT_TRUE(grid.GetPoseParameterRange(GetPoseParameterId("AimPitch"), &lo, &hi));
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 1.0f);
    // An X parameter on one file is dropped.
    EXPECT_EQ(m->sequences[2]->poseX, kPoseParameterCount);
    // The sequence has one file and so nothing to blend; having lost the parameter, it must not
    // report that it uses it.
    EXPECT_FALSE(m->sequences[2]->UsesMoveYaw());
}

TEST_F(SequenceTest, CrossFadeMovesUnanimatedBonesTowardTheBindPose) {
    RenderModel* m = Model("anim a w1\nanim b w2\n");  // bone 1, then bone 0
    ASSERT_NE(m, nullptr);
    PoseBuffer pose;
    pose.Reset();
    BoneSet animated, second;
    // Neither sequence has a pose parameter, so null can be passed for the values.
    m->sequences[0]->SamplePoseWithLayers(nullptr, 0.5f, pose, animated, second);
    EXPECT_EQ(pose.bones[1].position.x, 1.0f);
    m->sequences[1]->CrossFadeInto(nullptr, 0.5f, 0.5f, pose, animated, second);
    // Only the first sequence moves bone 1, so its x = 1 goes halfway to the rest position at 0.
    EXPECT_EQ(pose.bones[1].position.x, 0.5f);
    // Only the second moves bone 0, so that bone comes halfway from rest to x = 2.
    EXPECT_EQ(pose.bones[0].position.x, 1.0f);
    // A single bone sampled on its own shows the full 2, without the cross-fade.
    const BonePose bone = m->sequences[1]->SampleBone(0, 0.5f, nullptr);
    EXPECT_EQ(bone.position.x, 2.0f);
}

TEST_F(SequenceTest, WeightedChoiceFollowsTheWeights) {
    RenderModel* m = Model("anim a w0 WALK 1\nanim b w0 WALK 1\nanim c w0 WALK 2\nanim z w0 RUN 0\n");
    ASSERT_NE(m, nullptr);
    // A fixed seed makes the counts the same on every run, so the tolerances below cannot fail by
    // chance.
    plat::SeedRandom(12345);
    int counts[3] = {};
    for (int i = 0; i < 4000; ++i) {
        const Sequence* s = m->GetRandomSequenceForActivity(GetActivityId("WALK"));
        ASSERT_NE(s, nullptr);
        // The WALK sequences are named a, b and c, so the first letter gives the index 0 to 2; z
        // belongs to RUN and would fall outside the array.
        ++counts[s->name.CStr()[0] - 'a'];
    }
    // The weights 1, 1 and 2 add up to 4, so 4000 draws should split into about 1000, 1000 and
    // 2000.
    EXPECT_NEAR(counts[0], 1000, 100);
    EXPECT_NEAR(counts[1], 1000, 100);
    EXPECT_NEAR(counts[2], 2000, 120);
    // Weights of 0 only: nothing is chosen.
    EXPECT_EQ(m->GetRandomSequenceForActivity(GetActivityId("RUN")), nullptr);
    int index = -1;
    EXPECT_TRUE(m->FindSequenceForActivity(GetActivityId("WALK"), &index));
    // Of the three WALK sequences, the search reports the first.
    EXPECT_EQ(index, 0);
}

}  // namespace
}  // namespace vk2::rend::test
