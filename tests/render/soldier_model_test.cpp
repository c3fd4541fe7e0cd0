// The soldier's model as actordata writes it: the description loads without
// an error, with its two foot chains, a sequence per activity the soldier's
// states play and the frame commands of its strike, shot, throw, evades and
// fatalities.
#include <cstring>
#include <filesystem>

#include "model_fixture.h"
#include "render/model/anim_names.h"
#include "render/model/sequence.h"

namespace vk2::rend::test {
namespace {

namespace fs = std::filesystem;

// Copies the generated soldier files into the scratch folder, loads the model through the model
// manager and checks its legs, bones, activities and frame commands. CopyGenerated must run before
// GetModel, because it also enters the files in the file server. Find then leads from an activity
// name to a sequence, and HasCommand looks through that sequence's frame commands.
class SoldierModelTest : public ModelTest {
protected:
    // The generated files, entered below the scratch folder.
    bool CopyGenerated() {
        const fs::path from = fs::path(VK2_CHESS_DATA_DIR) / "models" / "actors";
        const fs::path to = m_dir / "models" / "actors";
        fs::create_directories(to);
        int copied = 0;
        for (const auto& entry : fs::directory_iterator(from)) {
            const std::string name = entry.path().filename().string();
            // rfind from position 0 can match only at the start, so this keeps the names that
            // begin with "soldier".
            if (name.rfind("soldier", 0) != 0) continue;
            fs::copy_file(entry.path(), to / name, fs::copy_options::overwrite_existing);
            FileServer::AddFile((to / name).c_str());
            ++copied;
        }
        // False when no file matched, so missing data stops the test here and not as a failed
        // model load.
        return copied > 0;
    }
    // Gives null both when the model has no sequence for the activity and when the index is
    // negative.
    static const Sequence* Find(const RenderModel& model, const char* activity) {
        int index = -1;
        if (!model.FindSequenceForActivity(GetActivityId(activity), &index) || index < 0) return nullptr;
        return model.sequences[index];
    }
    static bool HasCommand(const Sequence& s, const char* command) {
        for (const FrameCommand& c : s.frameCommands)
            if (std::strcmp(GetFrameCommandName(static_cast<int>(c.command)), command) == 0) return true;
        return false;
    }
};

TEST_F(SoldierModelTest, TheGeneratedModelHasTwoLegsAndEveryActivityWithItsCommands) {
    ASSERT_TRUE(CopyGenerated());
    // Set up before the load, so that errors logged while the description is read are caught.
    LogCapture log;
    RenderModel* model = Manager().GetModel("models/actors/soldier");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    ASSERT_EQ(model->legCount, 2);
    for (int i = 0; i < 2; ++i) {
        const ModelLeg& leg = model->legs[i];
        // A bone index of 0 is valid; a negative one means the bone was not found.
        EXPECT_GE(leg.hip, 0);
        EXPECT_GE(leg.knee, 0);
        EXPECT_GE(leg.foot, 0);
        EXPECT_GE(leg.toe, 0);
    }
    EXPECT_GE(model->GetBoneIndex("LP_left"), 0);
    EXPECT_GE(model->GetBoneIndex("r_hand_low_joint"), 0);
    for (const char* activity :
         {"IDLE", "AGGRESSIVE_IDLE", "WALK", "WALK_AIM", "RUN", "RUN_AIM", "RUN_AIM_FIRE", "STAND_AIM",
          "STAND_AIM_FIRE", "AIM_ROT_LEFT", "AIM_ROT_RIGHT", "AIM_LOOKING", "STAND_RELOAD_AG", "ROT_LEFT", "ROT_RIGHT",
          "ROT_BACK_LEFT", "ROT_BACK_RIGHT", "EVADE_LEFT", "EVADE_RIGHT", "ATTACK", "THROW", "SOLDIER_FATALITY",
          "SOLDIER_FATALITY2"})
        EXPECT_NE(Find(*model, activity), nullptr) << activity;
    struct Case {
        const char* activity;
        const char* command;
    };
    for (const Case& c : {Case{"ATTACK", "ai_attack1"}, Case{"STAND_AIM_FIRE", "ai_attack2"},
                          Case{"THROW", "ai_attack3"}, Case{"EVADE_LEFT", "leg_ik_disable"},
                          Case{"EVADE_RIGHT", "leg_ik_enable"}, Case{"SOLDIER_FATALITY", "start_ragdoll"},
                          Case{"SOLDIER_FATALITY2", "start_ragdoll"}}) {
        const Sequence* s = Find(*model, c.activity);
        // Ends the test before a null sequence is dereferenced below.
        ASSERT_NE(s, nullptr) << c.activity;
        EXPECT_TRUE(HasCommand(*s, c.command)) << c.activity << " " << c.command;
    }
}

}  // namespace
}  // namespace vk2::rend::test
