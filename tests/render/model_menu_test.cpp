// The models' developer menus on the selector: the model list, a model's
// sequences, a sequence's tuning entries and what choosing one binds and
// queues.
#include <string>
#include <vector>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "model_fixture.h"
#include "render/model/model_menu.h"

namespace vk2::rend::test {
namespace {

// Stands in for the selector. The hook set in SetUp copies each menu the code opens into g_opened,
// and Choose answers by calling the stored callback with an entry's index and text. That call
// opens the next menu, so a test walks the whole tree by alternating Choose with a look at
// g_opened.
struct Opened {
    SelectorChoice choice = nullptr;
    int32_t user = 0;
    std::string text;
};
Opened g_opened;

class ModelMenuTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        Write("models/t/t.mdl", writer::BuildModelFile(BoxModel(1)));
        Write("models/t/s.mdf", writer::BuildSkinFile({"p"}));
        writer::Animation a;
        a.length = 2.0f;
        a.tracks = {writer::Track{0, 1, {{0.0f, {}, {}}}}};
        Write("models/t/w.anim", writer::BuildAnimationFile(a));
        Write("models/t/t.model",
              "mesh t\nskin default s\n"
              "anim run\n{\n\tfile w\n\tspeed 1.0\n\tblendFramesTo WALK 6\n\tfc\n\t{\n\t\tframe 12 sound a\n\t}\n}\n"
              "anim idle\n{\n\tfile w\n}\n");
        g_opened = Opened{};
        SetSelectorHook(SelectorHook{[](SelectorChoice choice, int32_t user, const char* text) {
            g_opened = Opened{choice, user, text};
        }});
        ClearCommandBuffer();
    }
    void TearDown() override {
        SetSelectorHook(SelectorHook{});
        // The variable outlives the test, so the callback that choosing a tuning entry put on it
        // is taken off before the models go. Left in place, a later SetFloat would still run it.
        cvars::anim_paramValue.SetChangeCallback(nullptr);
        ClearCommandBuffer();
        ModelTest::TearDown();
    }
    void Choose(int index, const std::string& text) {
        ASSERT_NE(g_opened.choice, nullptr);
        // The callback opens another menu and so overwrites g_opened while it runs. Calling
        // through a copy keeps its arguments intact.
        Opened now = g_opened;
        now.choice(now.user, index, text.c_str());
    }
};

TEST_F(ModelMenuTest, FromTheModelsToATunedSpeed) {
    RenderModel* m = Manager().GetModel("models/t/t");
    ASSERT_NE(m, nullptr);
    ExecuteCommandLine("cl_listModels");
    Manager().OpenModelMenu();
    EXPECT_EQ(g_opened.text, "t;");
    // A stale entry reopens the list.
    Choose(0, "other");
    EXPECT_EQ(g_opened.text, "t;");
    Choose(0, "t");
    EXPECT_EQ(g_opened.text, "<-back;SAVE MODEL FILE;            run-;           idle-;");
    // Indexes count the entries between semicolons from 0: back, save, then run at 2 and idle at
    // 3. The text is passed back with its padding.
    Choose(2, "            run-");
    ASSERT_EQ(g_opened.text.compare(0, 47, "<-back;speed;defaultBlendTime;blendTimeTo WALK;"), 0) << g_opened.text;
    // The blend entries follow back, speed and defaultBlendTime, so the first frame command has
    // index 3 plus their number, 4 for one blend.
    const size_t blends = m->sequences[0]->blendTimes.size();
    EXPECT_NE(g_opened.text.find(";fc "), std::string::npos) << g_opened.text;

    Choose(1, "speed");
    EXPECT_FLOAT_EQ(cvars::anim_paramValue.GetFloat(), 1.0f);
    // SetUp emptied the command buffer, so this is all that the walk has queued, not yet executed.
    const std::string queued(CommandBufferText(), size_t(CommandBufferLength()));
    EXPECT_EQ(queued, "set adjuster_enable 1;adjuster_addCvar anim_paramValue 0.500000 2.000000;\n");
    cvars::anim_paramValue.SetFloat(1.25f);
    // Writing the variable reaches the loaded sequence at once, without saving or reloading the
    // model.
    EXPECT_FLOAT_EQ(m->sequences[0]->speed, 1.25f);
    // The frame command's position in seconds of the sequence.
    Choose(3 + int(blends), "fc");
    EXPECT_FLOAT_EQ(cvars::anim_paramValue.GetFloat(), m->sequences[0]->frameCommands[0].position *
                                                           m->sequences[0]->duration);
    // Back to the sequences, then to the models.
    Choose(0, "<-back");
    EXPECT_EQ(g_opened.text.compare(0, 23, "<-back;SAVE MODEL FILE;"), 0);
    Choose(0, "<-back");
    EXPECT_EQ(g_opened.text, "t;");

    // With the model gone the variable writes nowhere.
    Manager().UnloadAll();
    // The write itself is the check, and nothing is read through m after UnloadAll.
    cvars::anim_paramValue.SetFloat(1.5f);
}

}  // namespace
}  // namespace vk2::rend::test
