// The scripts' sound natives of the game: a cue at a place of the world
// and the level's soundscape, with the argument lists a script may get
// wrong, and without a sound system (nothing plays, nothing breaks).
#include <gtest/gtest.h>

#include <string>

#include "audio/soundscape_manager.h"
#include "game/natives/sound_natives.h"
#include "script/script_dict.h"
#include "script/script_fixture.h"

namespace vk2::test {
namespace {

class SoundNativesTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        g_scriptServer.RegisterNative("PlaySoundAt", "", "", natives::PlaySoundAt);
        g_scriptServer.RegisterNative("SetSoundscape", "", "", natives::SetSoundscape);
    }
    void TearDown() override
    {
        SoundscapeManager::Destroy();
        ScriptTest::TearDown();
    }
};

TEST_F(SoundNativesTest, ACueAtAPlaceNeedsANameAndAPosition)
{
    EXPECT_NE(ErrorOf("PlaySoundAt('vd/board/move')"), "");
    EXPECT_NE(ErrorOf("PlaySoundAt('vd/board/move', 3)").find("vec3 expected"), std::string::npos);
    EXPECT_NE(ErrorOf("PlaySoundAt(Vec3(0, 0, 0), Vec3(0, 0, 0))"), "");
    // No sound system: no cue, and no error for the script.
    EXPECT_EQ(Show("PlaySoundAt('vd/board/move', Vec3(1, 0, -14))"), "-1");
}

TEST_F(SoundNativesTest, TheSoundscapeBecomesCurrentOnlyWhenItIsDefined)
{
    EXPECT_EQ(Show("SetSoundscape('Board')"), "false");  // no manager yet
    SoundscapeManager* scapes = SoundscapeManager::Create();
    ASSERT_TRUE(Run("__scapes = { Board = { { type = 'loop', name = 'vd/ambience/board', volume = 0.5 } } }"));
    ScriptDict table;
    ASSERT_TRUE(g_scriptServer.Globals().GetDict(table, "__scapes"));
    scapes->SetDefinitions(table);
    EXPECT_EQ(Show("SetSoundscape('Board')"), "true");
    EXPECT_STREQ(scapes->CurrentName(), "Board");
    EXPECT_EQ(Show("SetSoundscape('Nowhere')"), "false");
    EXPECT_STREQ(scapes->CurrentName(), "");
    EXPECT_EQ(Show("SetSoundscape('Board')"), "true");
    EXPECT_EQ(Show("SetSoundscape('')"), "true");
    EXPECT_STREQ(scapes->CurrentName(), "");
    EXPECT_NE(ErrorOf("SetSoundscape()"), "");
}

}  // namespace
}  // namespace vk2::test
