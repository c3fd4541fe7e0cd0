// The post-effects script interface on the recording device: the life
// cycle, the natives' arguments and records, handle numbers, exposure and
// the histogram overlay.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/files/file_server.h"
#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"
#include "render/material/technique.h"
#include "render/post_effects/post_effects.h"
#include "render/texture/texture.h"
#include "render/material_fixture.h"
#include "script/script_server.h"

namespace vk2::rend::test {
namespace {

// Feeds small Lua scripts to the post-effects code and looks at the result from both sides. Start
// writes the script and loads it, Error runs a line of Lua that calls the natives, Global reads
// back what the script stored, and Recorded returns the render commands those calls left. Scripts
// see textures and materials as numbers, which TextureOfId and InstanceOfId turn back into
// objects. Commands are inspected as recorded and are not executed here.
class PostEffectsTest : public MaterialFixture {
protected:
    void SetUp() override {
        MaterialFixture::SetUp();
        // Written before InitMaterials so that the pattern can be found. The default (1 2 3 4)
        // gives each component its own value to recognise when it is read back, and the sampler
        // gives SetTexParam a parameter to name.
        WriteFile("materials/test/pe.mmp",
                  PlainPattern("param UserParam0_Float4 { perInstance default (1 2 3 4) }\n"
                               "param DiffuseSampler { perInstance }\n"));
        ASSERT_GT(InitMaterials(), 0);
        ASSERT_TRUE(g_scriptServer.Init());
        cvars::r_exposureResolveMode.SetInt(1);
        cvars::g_showHistogram.SetInt(0);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the post effects go while the script server
        // they run on is still up.
        PostEffects::Release();
        g_scriptServer.Shutdown();
        MaterialFixture::TearDown();
    }
    // RegisterNatives also loads the script and, when it defines a PostEffects table, runs its
    // Initialize. The file therefore has to be written first.
    void Start(const std::string& script) {
        WriteFile("scripts/PostEffects.lua", script);
        PostEffects::RegisterNatives();
    }
    // A global the script never set reads as -1, which keeps it apart from a counter still at 0.
    int Global(const char* name) { return g_scriptServer.Globals().GetIntDefault(name, -1); }
    // Runs script text; the error it raises, "" for none.
    std::string Error(const std::string& body) {
        // pcall turns a raised error into text in __err, so ExecString itself fails only if the
        // chunk does not compile. Names the body assigns without local become globals, which is
        // how later calls and Global see them.
        const std::string text = "local ok, e = pcall(function() " + body + " end) __err = ok and '' or tostring(e)";
        EXPECT_TRUE(g_scriptServer.ExecString(text.c_str(), "test")) << g_scriptServer.GetLastError();
        return g_scriptServer.Globals().GetStringDefault("__err", "?");
    }
    std::vector<RenderCommand> Recorded(uint32_t from) {
        // Copies the records from index from to the end, so the result stays valid when later
        // commands make the list grow.
        return {RecordingCommands() + from, RecordingCommands() + RecordingCommandCount()};
    }
};

// The two counters tell how often a function ran. The other names are set only when their function
// runs, and read as -1 until then.
constexpr const char* kCounting =
    "applied = 0 resets = 0\n"
    "PostEffects = {\n"
    "  Initialize = function(self) initialised = 1 end,\n"
    "  Shutdown = function(self) shut = 1 end,\n"
    "  Apply = function(self) applied = applied + 1 end,\n"
    "  AfterReset = function(self) resets = resets + 1 end,\n"
    "  Reset = function(self) reset = 1 end,\n"
    "  SetExposurePickTexture = function(self, t) pick = t end,\n"
    "}\n";

TEST_F(PostEffectsTest, LifeCycleAndDeviceRestore) {
    Start(kCounting);
    EXPECT_TRUE(PostEffects::IsInitialised());
    EXPECT_EQ(Global("initialised"), 1);
    PostEffects::Apply();  // the frame after Initialize runs nothing
    EXPECT_EQ(Global("applied"), 0);
    PostEffects::Apply();
    EXPECT_EQ(Global("applied"), 1);
    // The script was handed a number, not a pointer. It must map back to the very texture the
    // engine holds.
    EXPECT_EQ(PostEffects::TextureOfId(Global("pick")), PostEffects::ExposurePickTexture(0));
    // Bus message 107 runs no script by itself. AfterReset waits for the next Apply, which then
    // also applies as usual: resets goes to 1 and applied to 2 in the same call.
    GetMessageBus()->Send(BusMessage{107, 0, 0});
    EXPECT_EQ(Global("resets"), 0);
    PostEffects::Apply();
    EXPECT_EQ(Global("resets"), 1);
    EXPECT_EQ(Global("applied"), 2);
    PostEffects::Reset();
    EXPECT_EQ(Global("reset"), 1);
    PostEffects::Shutdown();
    EXPECT_EQ(Global("shut"), 1);
    EXPECT_FALSE(PostEffects::IsInitialised());
    // After Shutdown, Apply no longer reaches the script, so the counter stays at 2.
    PostEffects::Apply();
    EXPECT_EQ(Global("applied"), 2);
    PostEffects::Initialize();  // the reload
    EXPECT_TRUE(PostEffects::IsInitialised());
}

TEST_F(PostEffectsTest, WithoutTableOrScriptPostEffectsAreOff) {
    Start("Other = {}\n");
    EXPECT_FALSE(PostEffects::IsInitialised());
    PostEffects::Apply();
    // Called twice because the first Apply after a start runs nothing even with a working script.
    // Only the second would show a mistaken call.
    PostEffects::Apply();
    // With no script, the exposure stays at the neutral factor 1.
    EXPECT_EQ(PostEffects::AdaptedExposure(), 1.0f);
    PostEffects::Release();
    // The name has to go from the disk and from the file server's list, so that the next load
    // finds no script. The log is then cleared so that the messages checked below come from that
    // load alone.
    std::filesystem::remove(m_root / "scripts" / "PostEffects.lua");
    FileServer::RemoveFile("scripts/PostEffects.lua");
    m_log.Clear();
    PostEffects::RegisterNatives();
    EXPECT_FALSE(PostEffects::IsInitialised());
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Can't load post effects script file 'scripts/PostEffects.lua'"));
    EXPECT_TRUE(m_log.Contains(LogLevel::CONSOLE, "Script error: "));
}

TEST_F(PostEffectsTest, NativeArgumentsAndHandles) {
    Start("PostEffects = {}\n");
    struct Case {
        const char* call;
        const char* error;
    };
    // The "Bad #n" texts count arguments from 0, so SetPin's complaint about #1 is its second
    // argument. The "invalid argument index" texts count from 1: CreateRtTexture(4) lacks its
    // height, index 2. The last two calls pass the argument checks and fail on a number that
    // belongs to no object.
    const Case cases[] = {
        {"DrawFullscreen()", "Not enough arguments: 1 expected, but got just 0"},
        {"DrawFullscreen('x')", "Bad #0 argument type: float expected"},
        {"CreateMaterial(3)", "Bad #0 argument type: string expected"},
        {"SetFloat4Param(1, 'Transparency', 1, 2, 3)", "Not enough arguments: 6 expected, but got just 5"},
        {"SetPin(1, 2, 3)", "Bad #1 argument type: string expected"},
        {"CreateRtTexture(4)", "invalid argument index '2'"},
        {"RemapTexture()", "invalid argument index '1'"},
        {"DrawFullscreen(12345)", "invalid material handle 12345"},
        {"GetTextureName(999)", "invalid texture handle 999"},
    };
    // Searches for the text instead of comparing it whole, as Lua may put the position of the
    // error in front.
    for (const Case& c : cases) EXPECT_NE(Error(c.call).find(c.error), std::string::npos) << c.call << ": " << Error(c.call);

    // Render targets are named in turn; numbers go back with their objects.
    ASSERT_EQ(Error("a = CreateRtTexture(8, 8) b = CreateRtTexture(8, 8) c = CreateRtTexture(8, 8, true)"), "");
    for (const char* v : {"a", "b", "c"}) ASSERT_GT(Global(v), 0) << v;
    // The third target gets suffix 2 because numbering starts at 0. Number 0 names no texture and
    // gives an empty string, while an unknown number such as 999 raises an error.
    ASSERT_EQ(Error("na = GetTextureName(a) nc = GetTextureName(c) nz = GetTextureName(0)"), "");
    EXPECT_STREQ(g_scriptServer.Globals().GetStringDefault("na", ""), "dyntexture_PostEffect_0");
    EXPECT_STREQ(g_scriptServer.Globals().GetStringDefault("nc", ""), "dyntexture_PostEffect_2");
    EXPECT_STREQ(g_scriptServer.Globals().GetStringDefault("nz", "?"), "");
    Texture* a = PostEffects::TextureOfId(Global("a"));
    ASSERT_NE(a, nullptr);
    // Clamping is needed in both directions, so the U and V fields are compared together under one
    // mask.
    EXPECT_EQ(a->flags & (kTexAddressUMask | kTexAddressVMask), kAddressClamp | (kAddressClamp << kTexAddressVShift));
    EXPECT_EQ(Error("DestroyTexture(a)"), "");
    // The number stops resolving once its texture is destroyed, and a second destroy raises an
    // error instead of releasing something twice.
    EXPECT_EQ(PostEffects::TextureOfId(Global("a")), nullptr);
    EXPECT_NE(Error("DestroyTexture(a)").find("invalid texture handle"), std::string::npos);
}

TEST_F(PostEffectsTest, MaterialNativesRecordCommands) {
    Start("PostEffects = {}\n");
    // The four backslashes reach Lua as two and the native as one, so the name is test\pe. It
    // still finds the pattern written under materials/test/pe.
    ASSERT_EQ(Error("m = CreateMaterial('test\\\\pe') t = CreateRtTexture(4, 4)"), "");
    MaterialInstance* m = PostEffects::InstanceOfId(Global("m"));
    ASSERT_NE(m, nullptr);
    // Two pins are set directly in the word, so that GetPins has non-zero values to hand to
    // SetPins.
    m->pinWord = SetPin(1, kPinTransparent, SetPin(2, kPinUser1, m->pinWord));

    uint32_t from = RecordingCommandCount();
    ASSERT_EQ(Error("SetPins(m, GetPins(m))"), "");
    int pins = 0;
    for (const RenderCommand& c : Recorded(from)) {
        ASSERT_EQ(c.opcode, kOpSetPin);
        EXPECT_NE(c.b, uint32_t(kPinCubepass));
        EXPECT_NE(c.b, uint32_t(kPinNotDraw));
        // Field b is the pin and c its value. Putting the value back into the same word must
        // change nothing, which proves that it matches what the instance holds.
        EXPECT_EQ(SetPin(uint32_t(c.c), int(c.b), m->pinWord), m->pinWord) << "pin " << c.b;
        ++pins;
    }
    // One command per pin: cubepass and not-draw are left out, and 14 remain.
    EXPECT_EQ(pins, 14);

    from = RecordingCommandCount();
    EXPECT_EQ(Error("SetTexParam(m, 'NoSuchParam', t)"), "SetTexParam: invalid input parameter name 'NoSuchParam'");
    // The name is checked before anything is recorded, so a failed call leaves no half-finished
    // command behind.
    EXPECT_EQ(RecordingCommandCount(), from);
    struct Clear {
        const char* call;
        uint32_t colour;
    };
    // A single argument fills all four channels: 0.5 * 255 = 127.5, which rounds to 0x80 in each
    // byte. No argument, and also two arguments, give 0.
    for (const Clear& c : {Clear{"ClearRtColor()", 0u}, Clear{"ClearRtColor(0.5)", 0x80808080u},
                           Clear{"ClearRtColor(1)", 0xFFFFFFFFu}, Clear{"ClearRtColor(0.5, 1)", 0u}}) {
        from = RecordingCommandCount();
        ASSERT_EQ(Error(c.call), "") << c.call;
        std::vector<RenderCommand> r = Recorded(from);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].opcode, kOpClear);
        EXPECT_EQ(r[0].a, 1u);
        EXPECT_EQ(r[0].b, c.colour) << c.call;
    }
    from = RecordingCommandCount();
    ASSERT_EQ(Error("SetTexParam(m, 'DiffuseSampler', t) SetColorParam(m, 'UserParam0_Float4', 0x80FF0000) "
                    "DrawFullscreen(m) StartRenderToTexture(t) FinishRenderToTexture() PushBlendMode(3) PopBlendMode()"),
              "");
    std::vector<RenderCommand> r = Recorded(from);
    // Seven calls leave seven records in call order.
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].opcode, kOpSetTextureParam);
    EXPECT_EQ(r[1].opcode, kOpSetFloat4Param);
    // The record holds an index into the float4 pool, not the colour itself. 0x80FF0000 has alpha
    // first: red FF becomes 1.0 in v[0], and alpha 80 becomes 128/255 in v[3].
    const Float4* colour = RecordingFloat4(uint32_t(r[1].c));
    EXPECT_FLOAT_EQ(colour->v[0], 1.0f);
    EXPECT_FLOAT_EQ(colour->v[3], 128.0f / 255.0f);
    EXPECT_EQ(r[2].opcode, kOpDrawGeometry);
    EXPECT_EQ(r[2].b, CommandWord(m));
    EXPECT_EQ(r[3].opcode, kOpRenderToTexStart);
    EXPECT_EQ(r[4].opcode, kOpRenderToTexEnd);
    EXPECT_EQ(r[5].opcode, kOpPushState);
    EXPECT_EQ(r[6].opcode, kOpPopState);

    // Reading back: a float4 the instance holds; nothing for one it lacks.
    ASSERT_EQ(Error("r, g, b, a = GetFloat4Param(m, 'UserParam0_Float4') x = GetFloat3Param(m, 'FogColor')"), "");
    // These are the pattern's defaults, not the colour set above: that command is only recorded,
    // and an instance changes when the list is executed.
    EXPECT_EQ(Global("a"), 4);
    EXPECT_EQ(Global("g"), 2);
    // A parameter the instance lacks returns nil without an error, so x is never set.
    EXPECT_EQ(Global("x"), -1);
    ASSERT_EQ(Error("DestroyMaterial(m)"), "");
    EXPECT_EQ(PostEffects::InstanceOfId(Global("m")), nullptr);
}

TEST_F(PostEffectsTest, ExposureTargetsAndAdaptation) {
    cvars::g_exposureScale.SetFloat(0.5f);
    cvars::g_exposure.SetFloat(1.0f);
    cvars::g_exposureAdaptationSpeed.SetFloat(0.8f);
    EXPECT_FLOAT_EQ(PostEffects::PickLuminance(0x00FF0000u), 2.0f);
    struct Case {
        float lum, target;
    };
    // The targets fit the scale divided by the luminance, capped at 8. With scale 0.5, luminance 2
    // gives 0.25 and 0.5 gives 1, while 0.01 would give 50 and is cut to 8. Luminance 0 ends at
    // the same cap.
    for (const Case& c : {Case{2.0f, 0.25f}, Case{0.5f, 1.0f}, Case{0.01f, 8.0f}, Case{0.0f, 8.0f}})
        EXPECT_FLOAT_EQ(PostEffects::ExposureTarget(c.lum), c.target) << c.lum;
    // Both steps start at 1 with a target one unit away and the same 0.1 time step, so only the
    // direction differs. Exposure falls six times as fast as it rises.
    const float up = PostEffects::AdaptExposure(1.0f, 2.0f, 0.1f) - 1.0f;
    const float down = 1.0f - PostEffects::AdaptExposure(1.0f, 0.0f, 0.1f);
    EXPECT_NEAR(down, 6.0f * up, 1e-5);
    // A black pick with no exposure scale gives no target at all.
    cvars::g_exposureScale.SetFloat(0.0f);
    // Here 0 is divided by 0, and the cap does not turn the NaN into a number.
    EXPECT_TRUE(std::isnan(PostEffects::ExposureTarget(0.0f)));
    cvars::g_exposureScale.SetFloat(0.5f);
}

TEST_F(PostEffectsTest, HistogramOverlayPlacement) {
    Start(kCounting);
    cvars::r_width.SetInt(800);
    cvars::r_height.SetInt(600);
    // Uses up the first Apply after the start, which runs nothing, so that each Apply in the loop
    // does its full work.
    PostEffects::Apply();
    for (int mode : {1, 2}) {
        cvars::g_showHistogram.SetInt(mode);
        const uint32_t from = RecordingCommandCount();
        PostEffects::Apply();
        bool found = false;
        for (uint32_t i = from; i < RecordingCommandCount(); ++i) {
            const RenderCommand& c = RecordingCommands()[i];
            if (c.opcode != kOpTexturedRect2D) continue;
            found = true;
            EXPECT_EQ(c.a, uint32_t(mode == 1 ? 3 : 4));
            const Float4* r = RecordingFloat4(uint32_t(c.c));
            // The entry holds x, y, width and height. At 800 by 600 the overlay starts at 524, 432
            // and ends at 780, 560. That makes it 256 by 128, with a margin of 20 on the right and
            // 40 below.
            EXPECT_EQ(r->v[0], 800.0f - 276);
            EXPECT_EQ(r->v[1], 600.0f - 168);
            EXPECT_EQ(r->v[0] + r->v[2], 800.0f - 20);
            EXPECT_EQ(r->v[1] + r->v[3], 600.0f - 40);
        }
        // Without this the loop would pass when no overlay was drawn at all.
        EXPECT_TRUE(found) << mode;
    }
    cvars::g_showHistogram.SetInt(0);
}

}  // namespace
}  // namespace vk2::rend::test
