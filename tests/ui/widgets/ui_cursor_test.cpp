// The animated cursor: frames, its clock, its script methods, and the
// device cursor the UI manager drives with it.
#include "core/lexan/lexan.h"
#include "script/lua_api.h"
#include "script/object_binding.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/cursor/ui_cursor.h"
#include "widget_fixture.h"

namespace vk2::test {

namespace {

// Parses one cursor from text. The caller owns the result and deletes it; null means that the
// lexer did not open or that the cursor did not read. The lexer works on the caller's string and
// lives only within this call, so the string outlasts it.
UiCursor* ReadCursor(const std::string& text, UiResourceManager* store) {
    Lexan lexer;
    if (!lexer.OpenMemory(uint32_t(text.size()), "cursor", text.c_str(), 0)) return nullptr;
    auto* c = new UiCursor();
    if (!c->Read(lexer, store)) {
        // A cursor that failed to read is not handed out, so it has to be deleted here.
        delete c;
        return nullptr;
    }
    return c;
}

}  // namespace

using UiCursorTest = WidgetTest;

TEST_F(UiCursorTest, FramesAreLookedUpByBaseNameAndGivenBack) {
    WriteBytes("ui\\c.dds", SolidDds(32, 32));
    // Three names share one picture file, and cur_02 is left out on purpose so that the middle
    // frame has no texture.
    for (const char* n : {"cur", "cur_01", "cur_03"})
        ASSERT_NE(store.DefineTexture(n, "ui\\c.dds", {}, false, false, false, kResTexture, 0, nullptr), -1);
    UiCursor* c = ReadCursor("name \"arrow\" texture \"cur\" numFrames 3", &store);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetNumFrames(), 3);
    // Frames count from 0 but the names count from 1 with two digits, so frame 0 of "cur" looks
    // for cur_01 and frame 2 for cur_03.
    EXPECT_EQ(c->GetTextureForFrame(0), Find(kResTexture, "cur_01"));
    // A missing frame gives -1, the same answer as an index out of range, and does not make the
    // cursor fail to read.
    EXPECT_EQ(c->GetTextureForFrame(1), -1);
    EXPECT_EQ(c->GetTextureForFrame(2), Find(kResTexture, "cur_03"));
    EXPECT_EQ(c->GetTextureForFrame(-1), -1);
    // One reference is the store's own from defining the texture, the other is the cursor's.
    // Deleting the cursor below brings the count back to 1.
    EXPECT_EQ(store.GetResource(Find(kResTexture, "cur_01"))->GetRefCount(), 2);
    // A frame without a texture can still be selected: only the range of the index counts, not
    // whether there is a picture.
    c->SetCurFrame(1);
    EXPECT_EQ(c->GetTexture(), -1);
    delete c;
    EXPECT_EQ(store.GetResource(Find(kResTexture, "cur_01"))->GetRefCount(), 1);
    // With no frames, one frame or no count given, the cursor has a single frame and uses the
    // plain base name without a number.
    for (const char* frames : {"numFrames 0", "numFrames 1", ""}) {
        UiCursor* one = ReadCursor(std::string("name \"a\" texture \"cur\" ") + frames, &store);
        ASSERT_NE(one, nullptr) << frames;
        EXPECT_EQ(one->GetNumFrames(), 1) << frames;
        EXPECT_EQ(one->GetTextureForFrame(0), Find(kResTexture, "cur")) << frames;
        delete one;
    }
}

TEST_F(UiCursorTest, TheClockWrapsIntoTheFrameList) {
    // The clock is counted in frames, not seconds: the new value is start + fps * dt, wrapped into
    // 0 to 4 for the four frames. A negative rate runs backwards, so -4 * 0.25 takes 0 to -1,
    // which wraps to 3.
    struct Case {
        float fps, start, dt, expected;
    };
    const Case cases[] = {
        {10.0f, 3.5f, 0.1f, 0.5f},   // 4.5 wraps
        {10.0f, 0.5f, -0.1f, 3.5f},  // a step back wraps to the end
        {-4.0f, 0.0f, 0.25f, 3.0f},
        {4.0f, 0.0f, 0.25f, 1.0f},
    };
    for (const Case& k : cases) {
        // No texture named "t" is defined, so this also shows that the clock runs without any
        // picture.
        UiCursor* c = ReadCursor("name \"a\" texture \"t\" numFrames 4 fps " + std::to_string(k.fps), &store);
        ASSERT_NE(c, nullptr);
        c->SetCurFrameValue(k.start);
        c->Update(k.dt);
        EXPECT_NEAR(c->CurFrameValue(), k.expected, 1e-5) << k.fps << " " << k.start << " " << k.dt;
        // The frame is the whole part of the clock. The two cases that end on a whole number use 4
        // * 0.25, which is exact in floating point, so the cut cannot land one frame too low.
        EXPECT_EQ(c->GetCurFrame(), uint32_t(k.expected));
        // The valid frames are 0 to 3. An index of 4 is ignored: it is neither clamped nor
        // wrapped, and the current frame stays.
        c->SetCurFrame(4);
        EXPECT_EQ(c->GetCurFrame(), uint32_t(k.expected));
        delete c;
    }
}

TEST_F(UiCursorTest, ScriptsReadTheCursorThroughItsMethods) {
    RegisterUiWidgets();
    RegisterClassInfo(Cursor::s_classInfo);
    WriteBytes("ui\\c.dds", SolidDds(32, 32));
    // Only the second frame gets a texture. The script can then tell the current frame 0, which
    // has none and gives -1, from frame 1, which gives a handle.
    ASSERT_NE(store.DefineTexture("cur_02", "ui\\c.dds", {}, false, false, false, kResTexture, 0, nullptr), -1);
    UiCursor* c = ReadCursor("name \"arrow\" texture \"cur\" numFrames 2 size 16 24 spot 2 3 fps 8", &store);
    ASSERT_NE(c, nullptr);
    PushScriptObject(g_scriptServer.GetState(), c);
    // Pops the object that the line above pushed, so the Lua stack is level again and the script
    // finds the cursor under the name cur.
    lua_setglobal(g_scriptServer.GetState(), "cur");
    // The expected handle is only known at run time, so it is spliced into the script text. The
    // update of 0.125 s at 8 frames a second advances exactly one frame; frame 7 of two is refused
    // and leaves the current one in place.
    ASSERT_TRUE(Run("assert(cur:GetName() == 'arrow')\n"
                    "assert(cur:GetNumFrames() == 2 and cur:GetTexture() == -1)\n"
                    "assert(cur:GetTextureForFrame(1) == " + std::to_string(Find(kResTexture, "cur_02")) + ")\n"
                    "assert(cur:GetTextureForFrame(-1) == -1)\n"
                    "assert(cur:GetWidth() == 16 and cur:GetHeight() == 24)\n"
                    "assert(cur:GetSpotPointX() == 2 and cur:GetSpotPointY() == 3 and cur:GetFps() == 8)\n"
                    "cur:Update(0.125) assert(cur:GetCurFrame() == 1)\n"
                    "cur:SetCurFrame(7) assert(cur:GetCurFrame() == 1)\n"
                    "cur:SetCurFrame(0) assert(cur:GetCurFrame() == 0)\n"))
        << g_scriptServer.GetLastError();
    // Handing the cursor to Lua did not pass on its ownership; the test still deletes it, once the
    // script is done.
    delete c;
}

// The UI manager over the store, with the "default" cursor of four frames.
class UiCursorScreenTest : public WidgetTest {
protected:
    // Writes the data but does not create the manager. A test can therefore change files, settings
    // or the frame size first and then call StartManager(), which is when they are read.
    void SetUp() override {
        WidgetTest::SetUp();
        RegisterUiWidgets();
        RegisterClassInfo(UiManager::s_classInfo);
        WriteData();
        WriteList("UI\\UiResources.txt", {});
        cvars::ui_enableStatus.SetInt(4);
    }
    // Uses frameSize as it is at the time of the call. SetUp() has already run it once with 32, so
    // a test that changes the size has to call it again.
    void WriteData() {
        std::string textures;
        for (int i = 1; i <= 4; ++i) {
            const std::string file = "ui\\cursor\\arrow_0" + std::to_string(i) + ".dds";
            // The colour carries the frame number in its low bits, so no two of the four pictures
            // have the same content.
            WriteBytes(file, SolidDds(frameSize, frameSize, 0xFF000000u | uint32_t(i)));
            textures += "Texture { name \"arrow_0" + std::to_string(i) + "\" fileName \"" + file + "\" }\n";
        }
        WriteText("ui\\cursor\\textures.txt", textures);
        // The hot spot 40 lies outside the 32 wide picture on purpose, so that the clamping can be
        // checked.
        WriteText("ui\\cursor\\cursors.txt",
                  "Cursor { name \"default\" texture \"arrow\" numFrames 4 size 32 32 spot 40 1 fps 4 }");
        WriteList("UI\\SysUiResources.txt", {{"ui\\cursor\\textures.txt", "TEXTURE", "BASE"},
                                            {"ui\\cursor\\cursors.txt", "CURSOR", "BASE"}});
    }
    // Call it once per test, after the data is in place. An ASSERT that fails in here leaves only
    // this function, not the test that called it.
    void StartManager() {
        manager = UiManager::Create();
        g_uiManager = manager;
        manager->Init(-1, -1, nullptr, nullptr);
        ASSERT_NE(manager->DefaultCursor(), -1);
        // Drops the device calls made while starting up, so that tests count only their own.
        m_system->ClearCalls();
    }
    void TearDown() override {
        // The manager goes before the base fixture is taken down. Deleting null is harmless if a
        // test never started it.
        delete manager;
        g_uiManager = nullptr;
        SetUiResourceManagerFactory(nullptr);
        WidgetTest::TearDown();
    }
    // Filters the recorded device calls by the word "Cursor" and keeps their order, which covers
    // both the showing and hiding and the changes of image and position.
    std::vector<std::string> CursorCalls() {
        std::vector<std::string> out;
        for (const std::string& c : m_system->Calls())
            if (c.find("Cursor") != std::string::npos) out.push_back(c);
        return out;
    }
    // Side length in pixels of the square frame pictures that WriteData() writes.
    uint32_t frameSize = 32;
    // Null until StartManager(); the fixture owns it and deletes it in TearDown().
    UiManager* manager = nullptr;
};

TEST_F(UiCursorScreenTest, TheDeviceCursorRunsThroughTheFrames) {
    StartManager();
    std::vector<int> changedAt;
    std::vector<std::string> images;
    int shows = 0;
    for (int call = 1; call <= 8; ++call) {
        m_system->ClearCalls();
        // At 4 frames a second 0.125 s is half a frame, so the clock reaches a new whole frame on
        // every second call.
        manager->Render(0.125f);
        // The image is known by the texture whose level the cursor takes.
        std::string level;
        // Keeps the last such call of this render. Cutting it at the closing bracket leaves the
        // texture and its arguments, which is enough to compare images.
        for (const std::string& c : m_system->Calls())
            if (c.rfind("GetSurfaceLevel", 0) == 0) level = c.substr(0, c.find(')'));
        for (const std::string& c : CursorCalls()) {
            if (c.rfind("SetCursorProperties", 0) == 0) {
                changedAt.push_back(call);
                images.push_back(level);
                EXPECT_EQ(c.rfind("SetCursorProperties(31, 1, ", 0), 0u) << c;
            }
            shows += c == "ShowCursor(1)";
            EXPECT_NE(c, "ShowCursor(0)");
        }
    }
    // (The hot spot 40, 1 is clamped into the 32 x 32 image.)
    EXPECT_EQ(changedAt, (std::vector<int>{1, 2, 4, 6, 8}));
    // Changing the image does not show the cursor again: one ShowCursor(1) serves all eight
    // renders.
    EXPECT_EQ(shows, 1);
    ASSERT_EQ(images.size(), 5u);
    EXPECT_EQ(images[4], images[0]);
    // Compares each pair of the first four images, so a frame used twice would be noticed.
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(images[i], images[j]);
}

TEST_F(UiCursorScreenTest, AWindowWithoutCursorHidesIt) {
    StartManager();
    // The first render brings the cursor up, so that the next one has something to hide.
    manager->Render(0.01f);
    Wnd* root = manager->GetWindow(0);
    ASSERT_NE(root, nullptr);
    root->EnableCursor(false);
    m_system->ClearCalls();
    manager->Render(0.01f);
    EXPECT_EQ(Join(CursorCalls()), "ShowCursor(0)");
    EXPECT_EQ(manager->CurrentCursor(), -1);
    // The window allows the cursor again before the manager's own switch is turned off, so the
    // second -1 can only come from the manager. Either switch alone is enough to leave no current
    // cursor.
    root->EnableCursor(true);
    manager->EnableCursor(false);
    manager->Render(0.01f);
    EXPECT_EQ(manager->CurrentCursor(), -1);
}

TEST_F(UiCursorScreenTest, MouseMovesMoveTheDeviceCursorOnlyWhenItAsks) {
    StartManager();
    manager->Render(0.01f);
    m_system->ClearCalls();
    manager->OnMouseMove(5.0f, 5.0f);
    EXPECT_TRUE(CursorCalls().empty()) << Join(CursorCalls());
}

TEST_F(UiCursorScreenTest, AFullScreenDeviceIsMovedAlongForAFrameItCannotTake) {
    frameSize = 64;
    // SetUp() wrote the pictures at 32 pixels, so they are written again at 64 before the manager
    // loads them.
    WriteData();
    cvars::r_fullscreen.SetInt(1);
    StartManager();
    manager->Render(0.01f);
    m_system->ClearCalls();
    manager->OnMouseMove(5.0f, 5.0f);
    int moves = 0;
    // The comparison yields 0 or 1, so this counts the position calls; one mouse move has to give
    // exactly one.
    for (const std::string& c : CursorCalls()) moves += c.rfind("SetCursorPosition", 0) == 0;
    EXPECT_EQ(moves, 1);
    // The setting is global and outlives the test; left at 1 it would put later tests into full
    // screen.
    cvars::r_fullscreen.SetInt(0);
}

}  // namespace vk2::test

namespace vk2::test {

// The script methods of the resource kinds and of UiSound, through the
// manager's natives.
TEST_F(UiCursorScreenTest, ScriptsReachTheResourcesAndSoundsThroughTheirMethods) {
    WriteBytes("ui\\w.dds", SolidDds(64, 32));
    WriteText("ui\\more\\t.txt", "Texture { name \"wide\" fileName \"ui\\w.dds\" rect \"16 8 32 16\" wrapVert 1 }");
    WriteText("ui\\more\\s.txt", "\"hello\" \"Hello\" \"bye\" \"Goodbye\"");
    WriteText("ui\\more\\c.txt", "Gold = 0xFFFFC020");
    WriteText("ui\\more\\f.txt", "Frame plain { class WndFrame }");
    // Replaces the empty list from SetUp(). It must be written before StartManager(), which loads
    // what it names.
    WriteList("UI\\UiResources.txt", {{"ui\\more\\t.txt", "TEXTURE", "BASE"},
                                      {"ui\\more\\s.txt", "STRING", "BASE"},
                                      {"ui\\more\\c.txt", "COLOR", "BASE"},
                                      {"ui\\more\\f.txt", "FRAME", "BASE"}});
    StartManager();
    PushScriptObject(g_scriptServer.GetState(), manager);
    lua_setglobal(g_scriptServer.GetState(), "ui");
    // The rect 16 8 32 16 in a 64 by 32 picture gives u from 16/64 to 48/64 and v from 8/32 to
    // 24/32, hence 0.25 and 0.75. Both strings come back in one shared object: after bye:GetStr()
    // the earlier w1 reads "Goodbye", so a script has to use a text before it fetches the next. A
    // texture's handle gives nil when asked for as a cursor. The sound has no handle (-1), so
    // Pause(true) and Play() leave it neither paused nor playing.
    ASSERT_TRUE(Run(R"(
local t = ui:GetResourceByHandle(ui:GetResourceHandleByName("wide", 2))
assert(t:GetName() == "wide" and t:GetResourceType() == 2 and t:GetRefCount() == 2)
assert(t:GetU0() == 0.25 and t:GetV0() == 0.25 and t:GetU1() == 0.75 and t:GetV1() == 0.75)
assert(not t:IsHorizontalWrap() and t:IsVerticalWrap())
assert(t:GetTextureWidth() == 64 and t:GetTextureHeight() == 32)
assert(t:GetTextureFile() == "ui\\w", t:GetTextureFile())
local s = ui:GetResourceByHandle(ui:GetResourceHandleByName("hello", 1))
local w1 = s:GetStr()
assert(w1:ToMultiByte() == "Hello")
local bye = ui:GetResourceByHandle(ui:GetResourceHandleByName("bye", 1))
assert(bye:GetStr() == w1 and w1:ToMultiByte() == "Goodbye")
assert(ui:GetResourceByHandle(ui:GetResourceHandleByName("Gold", 128)):GetColor() == 0xFFFFC020)
local f = ui:GetResourceByHandle(ui:GetResourceHandleByName("plain", 4))
assert(f:GetWndFrame() ~= nil)
f:GetWndFrame():Draw(0, 0, 10, 10, 0, 0, 10, 10, 0)
local h = ui:GetResourceHandleByName("default", 16)
local cr = ui:GetResourceByHandle(h)
assert(cr:GetCursor():GetName() == "default")
local c = ui:GetCursorByHandle(h)
assert(c:GetName() == "default" and c:GetNumFrames() == 4 and c:GetFps() == 4)
assert(ui:GetCursorByHandle(ui:GetResourceHandleByName("wide", 2)) == nil)

local snd = ui:CreateGlobalSound("vd/ui/click")
assert(snd:GetSound() == -1 and snd:GetSoundName() == "vd/ui/click")
snd:SetSound("vd/ui/other") assert(snd:GetSoundName() == "vd/ui/other")
assert(not snd:IsLooped()) snd:SetLooped(true) assert(snd:IsLooped())
assert(snd:IsPaused() == false) snd:Pause(true) assert(snd:IsPaused() == false)
assert(snd:IsPreviousIterruptingAllowed()) snd:AllowInterruptPrevious(false)
assert(not snd:IsPreviousIterruptingAllowed())
snd:Play() assert(not snd:IsPlaying()) snd:Stop()
)")) << g_scriptServer.GetLastError();
}

}  // namespace vk2::test

namespace vk2::test {

TEST_F(UiCursorScreenTest, ALanguageWithoutAResourceListIsRefusedAndSaysSo) {
    StartManager();
    // The new language has a code page but no uiResources entry, so SetLanguage() has to return
    // false and log the reason exactly once.
    ASSERT_TRUE(Run("locale.languages.FRENCH = { codePage = 1252 }"));
    EXPECT_FALSE(manager->SetLanguage("FRENCH"));
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "UiManager::SetLanguage(): language 'FRENCH' names no uiResources list"), 1);
}

}  // namespace vk2::test
