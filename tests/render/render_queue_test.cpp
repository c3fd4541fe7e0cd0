// The render queue, the global shader parameters, the scene targets and the
// render option callbacks, on the recording backend.
#include <fstream>
#include <sstream>

#include "core/console/cvar_table.h"
#include "render/commands/debug_draw.h"
#include "render/commands/global_params.h"
#include "render/commands/render_commands.h"
#include "render/commands/tracked_states.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/device/render_device.h"
#include "render/material_fixture.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"

namespace vk2::rend::test {
namespace {

// Base of the tests below. Each test queues draws of one shared quad, runs ExecuteRenderQueue and
// then checks either the sorted index windows or the calls the recording device noted. The base
// fixture supplies the device and the pattern parser; this class adds the geometry and keeps the
// material instances alive until the queue has been emptied.
class QueueTest : public MaterialFixture {
protected:
    // The base SetUp goes first, because the materials and the geometry depend on the services it
    // starts. A failed ASSERT here keeps the test body from running, but gtest still calls
    // TearDown.
    void SetUp() override {
        MaterialFixture::SetUp();
        ASSERT_GE(InitMaterials(), 2);
        m_geometry = CreateXcQuadGeometry();
        ASSERT_NE(m_geometry, nullptr);
        DeviceBeginScene();
    }
    // Undoes SetUp from the inside out. The queue is emptied first, before the instances and the
    // geometry its draws were queued with are released, and the base fixture is torn down last.
    void TearDown() override {
        EmptyRenderQueue();
        for (MaterialInstance* i : m_instances) ReleaseInstanceRef(i);
        DestroyGeometry(m_geometry);
        delete m_geometry;
        DestroyParsed();
        MaterialFixture::TearDown();
    }
    // An instance of a new material of a pattern parsed from the text.
    MaterialInstance* Instance(MaterialPattern* p) {
        // Each call builds its own material, so two instances from this helper never share one.
        // The reference taken here is the one TearDown releases through m_instances, so a test
        // must not release it itself.
        MaterialInstance* i = CreateMaterialInstance(CreateMaterialFromPattern(p));
        AddInstanceRef(i);
        m_instances.push_back(i);
        return i;
    }
    // Takes only the technique's text, such as "pass opacity", and lets PlainPattern supply the
    // rest of the pattern with no extra parameters.
    MaterialInstance* Instance(const std::string& technique) { return Instance(ParsePattern(PlainPattern("", technique))); }
    // One call queues the shared quad once, but it may add several records: one for each technique
    // of the instance's pattern that draws in a pass. The defaults give distance 0, window set 0
    // and order byte 0.
    void Queue(MaterialInstance* i, float distance = 0, uint32_t set = 0, uint32_t order = 0) {
        QueueGeometryDraw(nullptr, m_geometry, i, 0, 0, distance, nullptr, 0, set, order);
    }
    // Copies a window's index range, begin included and end excluded. The entries are record
    // numbers in the order they were queued, counted from 0 after EmptyRenderQueue. They show the
    // drawing order only once ExecuteRenderQueue has sorted the window.
    std::vector<uint16_t> Window(uint32_t w) {
        return std::vector<uint16_t>(RenderQueueIndices() + RenderQueueWindowBegin(w),
                                     RenderQueueIndices() + RenderQueueWindowEnd(w));
    }

    // Made in SetUp and shared by the draws of a test; owned here and deleted in TearDown.
    Geometry* m_geometry = nullptr;
    // Holds one reference for each entry, released in TearDown.
    std::vector<MaterialInstance*> m_instances;
};

// Window 0 starts with room for 512 entries, so the 513th draw is the first that doesn't fit and
// makes it grow to 576. The windows behind it must shift by the same 64, or their ranges would
// overlap: the last one moves from 4772 to 4836.
TEST_F(QueueTest, RecordLimitAndWindowGrowth) {
    MaterialInstance* shadow = Instance("pass shadow");
    for (int i = 0; i < 513; ++i) Queue(shadow);
    EXPECT_EQ(RenderQueueWindowEnd(0), 513u);
    EXPECT_EQ(RenderQueueWindowBegin(1), 576u);  // grown by 64, the later windows moved up
    EXPECT_EQ(RenderQueueWindowBegin(kQueueWindows - 1), 4772u + 64u);
    EmptyRenderQueue();
    EXPECT_EQ(RenderQueueWindowBegin(1), 576u);  // the grown layout stays
    // One draw more than the record limit: the 8193rd is dropped, and both the record count and
    // the window stay at 8192.
    for (int i = 0; i < 8193; ++i) Queue(shadow);
    EXPECT_EQ(RenderQueueRecordCount(), 8192u);
    EXPECT_EQ(RenderQueueWindowEnd(0) - RenderQueueWindowBegin(0), 8192u);
}

// Covers two sort rules: transparent draws go by distance, opaque ones by their key. It also shows
// that a draw in window set 1 is kept in its own window but not executed.
TEST_F(QueueTest, SortRulesAndWindowSets) {
    MaterialInstance* glass = Instance("pass transparency");
    uint32_t w = RenderPassWindow(10);
    // These become records 0, 1 and 2. A strict far-to-near sort would give {2, 1, 0}, as 10.0005
    // is farther than 10; the expected {2, 0, 1} shows that so small a difference counts as equal.
    Queue(glass, 10.0f);
    Queue(glass, 10.0005f);
    Queue(glass, 20.0f);
    Queue(glass, 5.0f, 1);  // set 1: never drawn
    m_system->ClearCalls();
    ExecuteRenderQueue();
    EXPECT_EQ(Window(w), (std::vector<uint16_t>{2, 0, 1}));  // farther first, near-equal keep queue order
    EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 3u);
    // The same pass in set 1 lies kWindowsPerSet windows further on. Its record is still there
    // after the run, since executing the queue does not empty it.
    EXPECT_EQ(RenderQueueWindowEnd(kWindowsPerSet + w) - RenderQueueWindowBegin(kWindowsPerSet + w), 1u);
    // The key rule: technique word, then the material key, then the order byte.
    EmptyRenderQueue();
    // Both draws use the same instance, so technique and material key are equal and the order byte
    // alone decides: record 1 with order 1 comes before record 0 with order 3.
    MaterialInstance* opaque = Instance("pass opacity");
    Queue(opaque, 0, 0, 3);
    Queue(opaque, 0, 0, 1);
    ExecuteRenderQueue();
    EXPECT_EQ(Window(RenderPassWindow(4)), (std::vector<uint16_t>{1, 0}));
}

TEST_F(QueueTest, CubeFacesAndRefusedPlacements) {
    MaterialInstance* cube = Instance("pass cubemap_processing");
    // The offset is added to the pass's first window, so this draw lands in the fourth window of
    // pass 1. It is global state that applies to each later draw until it is changed or reset.
    RenderQueueCubeFaceOffset() = 3;
    Queue(cube);
    EXPECT_EQ(Window(RenderPassWindow(1) + 3).size(), 1u);
    // A pass with one window takes no cube-face draws: they are left out
    // quietly, neither queued nor logged.
    const uint32_t opaqueBefore = uint32_t(Window(RenderPassWindow(4)).size());
    Queue(Instance("pass opacity"));
    EXPECT_EQ(Window(RenderPassWindow(4)).size(), opaqueBefore);
    EXPECT_EQ(CountLines("cube-face"), 0);
    // Back to zero, so that the next draw can be refused only for its window set. That refusal is
    // logged, unlike the quiet one above, and neither refused draw takes a record: the count stays
    // at 1.
    RenderQueueCubeFaceOffset() = 0;
    Queue(cube, 0, 2);
    EXPECT_EQ(CountLines("window set 2 does not exist"), 1);
    EXPECT_EQ(RenderQueueRecordCount(), 1u);
    EmptyRenderQueue();
    EXPECT_EQ(RenderQueueCubeFaceOffset(), 0u);
}

// The pattern has two techniques in different passes, so one queued draw produces two records. The
// query belongs to record 0, and the second record must carry kNoOcclusionQuery.
TEST_F(QueueTest, OnlyTheFirstRecordOfADrawCarriesTheQuery) {
    MaterialPattern* p = ParsePattern("technique d { vs test/plain ps test/plain pass depth }\n"
                                      "technique o { vs test/plain ps test/plain pass opacity }\n");
    MaterialInstance* i = Instance(p);
    uint16_t q = AllocOcclusionQuery();
    ASSERT_NE(q, kNoOcclusionQuery);
    Queue(i);
    ASSERT_EQ(RenderQueueRecordCount(), 2u);
    EXPECT_EQ(RenderQueueRecord(0).query, q);
    EXPECT_EQ(RenderQueueRecord(1).query, kNoOcclusionQuery);
    // Freeing makes the number available at once: the very next allocation returns q again.
    FreeOcclusionQuery(q);
    EXPECT_EQ(AllocOcclusionQuery(), q);  // freed numbers come back first
}

// Passed to RecordCallback as its user pointer. The log must outlive the registration, so a test
// that uses a local one has to clear the pass callback before it returns.
struct CallbackLog {
    std::vector<std::string> calls;
    bool answer = false;
};

// Writes one line per call, for example "3/0 begin 1" for pass 3, subpass 0, at the start, with
// one entry. What it returns comes from the log's answer, so a test can switch between skipping
// and drawing without registering again.
bool RecordCallback(int pass, int sub, int, bool begin, int entries, void* user) {
    auto* log = static_cast<CallbackLog*>(user);
    log->calls.push_back(std::to_string(pass) + "/" + std::to_string(sub) + (begin ? " begin " : " end ") +
                         std::to_string(entries));
    return log->answer;
}

// With an answer of false at the begin call, the window's draws and the matching end call are left
// out, yet the work at the end of the pass goes on. With true, both calls arrive.
TEST_F(QueueTest, AFalsePassCallbackSkipsTheWindowButNotThePassEnd) {
    Queue(Instance("pass depth"));
    CallbackLog log;
    SetPassCallback(3, RecordCallback, &log);
    // Indexed by the value of g_drawDepthTex. Other copies of the frame occur in both runs and
    // cancel out, so the difference of one is the depth copy alone.
    size_t copies[2];
    for (int depthTex = 1; depthTex >= 0; --depthTex) {
        cvars::g_drawDepthTex.SetInt(depthTex);
        m_system->ClearCalls();
        ExecuteRenderQueue();
        EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 0u);
        copies[depthTex] = m_system->CountCalls("StretchRect");
    }
    EXPECT_EQ(log.calls, (std::vector<std::string>{"3/0 begin 1", "3/0 begin 1"}));
    EXPECT_EQ(copies[1], copies[0] + 1);  // the depth copy of the pass end still runs
    log.answer = true;
    log.calls.clear();
    ExecuteRenderQueue();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"3/0 begin 1", "3/0 end 1"}));
    // The registered pointer refers to the local log, so it has to be cleared before the test
    // ends.
    SetPassCallback(3, nullptr, nullptr);
    // The loop ends with the variable at 0. Console variables are global and outlive the test, so
    // it is set back for the tests that follow.
    cvars::g_drawDepthTex.SetInt(1);
}

// A half-float scene colour target of 320 x 240.
plat::GpuResourceDesc SceneTargetDesc() {
    // The starting point of both tables of cases below: the fields not set here keep their
    // defaults, and the description is accepted until a case changes it.
    plat::GpuResourceDesc target;
    target.kind = plat::GpuObjectKind::Surface;
    target.format = plat::FMT_A16B16G16R16F;
    target.usage = plat::USAGE_RENDERTARGET;
    target.width = 320;
    target.height = 240;
    return target;
}

// First checks the rule on plain descriptions, then its effect on the device for three setups:
// multisampled, single-sampled, and single-sampled with a texture of another size. Only the second
// one may do without the copy.
TEST_F(QueueTest, TheSceneDrawsIntoItsTextureAndSkipsTheCopyOnlyWhenTheCopyWouldReproduceIt) {
    using namespace plat;
    const GpuResourceDesc target = SceneTargetDesc();
    GpuResourceDesc texture = target;
    texture.kind = GpuObjectKind::Texture;
    texture.levels = 1;
    EXPECT_TRUE(SceneDrawsIntoItsTexture(target, texture));
    // The change is a plain function pointer, which works because the lambdas in the table capture
    // nothing.
    struct Case {
        const char* what;
        void (*change)(GpuResourceDesc& target, GpuResourceDesc& texture);
    };
    // Each entry breaks one condition of a pair that is otherwise accepted. The unknown format and
    // the empty target change both descriptions alike, so the refusal can't come from a mere
    // mismatch between the two.
    const Case cases[] = {
        {"a multisampled target (the copy resolves it)",
         [](GpuResourceDesc& t, GpuResourceDesc&) { t.multiSampleType = 4; }},
        {"a non-maskable multisampled target", [](GpuResourceDesc& t, GpuResourceDesc&) { t.multiSampleType = 1; }},
        {"a multisampled texture", [](GpuResourceDesc&, GpuResourceDesc& x) { x.multiSampleType = 2; }},
        {"another format (the copy converts)", [](GpuResourceDesc&, GpuResourceDesc& x) { x.format = FMT_A8R8G8B8; }},
        {"an unknown format", [](GpuResourceDesc& t, GpuResourceDesc& x) { t.format = x.format = FMT_UNKNOWN; }},
        {"a narrower texture", [](GpuResourceDesc&, GpuResourceDesc& x) { x.width = 160; }},
        {"a lower texture", [](GpuResourceDesc&, GpuResourceDesc& x) { x.height = 120; }},
        {"an empty target", [](GpuResourceDesc& t, GpuResourceDesc& x) { t.width = x.width = 0; }},
        {"a texture that is no render target", [](GpuResourceDesc&, GpuResourceDesc& x) { x.usage = USAGE_DYNAMIC; }},
        {"a cube texture", [](GpuResourceDesc&, GpuResourceDesc& x) { x.kind = GpuObjectKind::CubeTexture; }},
    };
    // Every case works on fresh copies, so no change carries over into the next one.
    for (const Case& c : cases) {
        GpuResourceDesc t = target, x = texture;
        c.change(t, x);
        EXPECT_FALSE(SceneDrawsIntoItsTexture(t, x)) << c.what;
    }

    // On the device. The fixture's scene target is multisampled 4 times:
    // drawn into it and resolved into the texture at the transparency
    // pass's end.
    ReadGlobalParamSection();
    // Without the depth texture there is no depth copy, so the StretchRect calls counted below are
    // those of the scene colour alone.
    cvars::g_drawDepthTex.SetInt(0);
    Queue(Instance("pass opacity"));
    m_system->ClearCalls();
    ExecuteRenderQueue();
    EXPECT_EQ(m_system->CountCalls("StretchRect"), 1u) << m_system->CallText();
    EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 1u);

    // Single-sampled: the scene's passes draw into the texture's level 0
    // and the pass end copies nothing; then the back buffer is the target
    // and the texture's surface is let go.
    cvars::r_msaa.SetInt(0);
    // Changing r_msaa does not by itself replace the surfaces in this test; releasing and creating
    // them applies it. The draw queued above is still in the queue and is used for the next two
    // runs as well.
    ReleaseSceneSurfaces();
    CreateSceneSurfaces();
    m_system->ClearCalls();
    ExecuteRenderQueue();
    EXPECT_EQ(m_system->CountCalls("StretchRect"), 0u) << m_system->CallText();
    EXPECT_EQ(m_system->CountCalls("GetSurfaceLevel"), 1u) << m_system->CallText();
    EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 1u);
    EXPECT_EQ(SceneTextureDrawSurface(), kNoGpuHandle);
    GpuHandle current = kNoGpuHandle;
    ASSERT_EQ(GetDevice()->GetRenderTarget(0, &current), GPU_OK);
    EXPECT_EQ(current, BackBufferSurface());
    // GetRenderTarget hands out a reference that the caller has to give back.
    GetDevice()->Release(current);

    // A scene texture of another size than the target: copied, as before.
    CreateScreenTargets(160, 120, 0);
    m_system->ClearCalls();
    ExecuteRenderQueue();
    EXPECT_EQ(m_system->CountCalls("StretchRect"), 1u) << m_system->CallText();
    // Brings back the texture size, the multisampled surfaces and the depth texture, which would
    // otherwise stay changed for later code.
    CreateScreenTargets(uint32_t(cvars::r_width.GetInt()), uint32_t(cvars::r_height.GetInt()), 0);
    cvars::r_msaa.SetInt(1);
    ReleaseSceneSurfaces();
    CreateSceneSurfaces();
    cvars::g_drawDepthTex.SetInt(1);
}

// Drawing straight into the back buffer needs three things at once: descriptions that match, a
// presentation recorded for the frame, and a scene being drawn. The parts below take one of them
// away in turn and expect the path through the texture.
TEST_F(QueueTest, ASceneShownAsItIsDrawsIntoTheBackBufferAndItsPresentationDrawsNothing) {
    using namespace plat;
    const GpuResourceDesc target = SceneTargetDesc();
    GpuResourceDesc back = target;
    // The format differs from the half-float target and the pair is still accepted. The rule for
    // the scene texture, in contrast, refuses a different format.
    back.format = FMT_X8R8G8B8;
    EXPECT_TRUE(SceneDrawsIntoBackBuffer(target, back));
    struct Case {
        const char* what;
        void (*change)(GpuResourceDesc& target, GpuResourceDesc& back);
    };
    // As in the previous test, each entry breaks one condition. The case with nothing to draw into
    // sets both widths to 0, so that they still match each other.
    const Case cases[] = {
        {"a multisampled target (the copy resolves it)", [](GpuResourceDesc& t, GpuResourceDesc&) { t.multiSampleType = 4; }},
        {"a multisampled back buffer", [](GpuResourceDesc&, GpuResourceDesc& b) { b.multiSampleType = 2; }},
        {"a narrower back buffer", [](GpuResourceDesc&, GpuResourceDesc& b) { b.width = 160; }},
        {"a lower back buffer", [](GpuResourceDesc&, GpuResourceDesc& b) { b.height = 120; }},
        {"nothing to draw into", [](GpuResourceDesc& t, GpuResourceDesc& b) { t.width = b.width = 0; }},
        {"an unknown back buffer format", [](GpuResourceDesc&, GpuResourceDesc& b) { b.format = FMT_UNKNOWN; }},
    };
    for (const Case& c : cases) {
        GpuResourceDesc t = target, b = back;
        c.change(t, b);
        EXPECT_FALSE(SceneDrawsIntoBackBuffer(t, b)) << c.what;
    }

    ReadGlobalParamSection();
    cvars::g_drawDepthTex.SetInt(0);
    cvars::r_msaa.SetInt(0);
    // Makes the surfaces again as single-sampled ones; with a multisampled target the direct path
    // would be ruled out from the start.
    ReleaseSceneSurfaces();
    CreateSceneSurfaces();
    const Vec2 screen(float(cvars::r_width.GetInt()), float(cvars::r_height.GetInt()));
    MaterialInstance* opaque = Instance("pass opacity");
    // Not shown as it is (a post effect reads the texture): the scene goes
    // into its texture.
    Queue(opaque);
    m_system->ClearCalls();
    ExecuteRenderQueue();
    EXPECT_FALSE(SceneDrawnIntoBackBuffer());
    EXPECT_EQ(m_system->CountCalls("GetSurfaceLevel"), 1u) << m_system->CallText();

    // Shown as it is but with no scene drawing (nothing clears the back
    // buffer): the texture path, and the presentation copies it.
    EmptyRenderQueue();
    Queue(opaque);
    // Recorded before the queue runs, because ExecuteRenderQueue has to know by then whether the
    // frame is shown as it is.
    DrawScenePresentation(screen);
    ExecuteRenderQueue();
    EXPECT_FALSE(SceneDrawnIntoBackBuffer());
    // The swap hands over the commands recorded so far, and ExecuteRenderCommands then runs them.
    // As the call log is cleared in between, the one draw counted is the presentation's.
    SwapRenderCommandLists();
    m_system->ClearCalls();
    ExecuteRenderCommands();
    EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 1u) << m_system->CallText();

    // Shown as it is with a scene: the passes draw into the back buffer,
    // nothing is copied, and the presentation draws nothing.
    SetPassCallback(4, [](int, int, int, bool, int, void*) { return true; }, nullptr);
    EmptyRenderQueue();
    Queue(opaque);
    DrawScenePresentation(screen);
    m_system->ClearCalls();
    ExecuteRenderQueue();
    EXPECT_TRUE(SceneDrawnIntoBackBuffer());
    EXPECT_EQ(m_system->CountCalls("StretchRect"), 0u) << m_system->CallText();
    EXPECT_EQ(m_system->CountCalls("GetSurfaceLevel"), 0u) << m_system->CallText();
    EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 1u);
    GpuHandle current = kNoGpuHandle;
    ASSERT_EQ(GetDevice()->GetRenderTarget(0, &current), GPU_OK);
    EXPECT_EQ(current, BackBufferSurface());
    GetDevice()->Release(current);
    SwapRenderCommandLists();
    m_system->ClearCalls();
    ExecuteRenderCommands();
    EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 0u) << m_system->CallText();

    // The note lasts one recorded frame.
    EmptyRenderQueue();
    Queue(opaque);
    ExecuteRenderQueue();
    EXPECT_FALSE(SceneDrawnIntoBackBuffer());

    // A multisampled scene target is resolved as before, and the
    // presentation copies the texture.
    cvars::r_msaa.SetInt(1);
    ReleaseSceneSurfaces();
    CreateSceneSurfaces();
    // Presentation and callback are both present again, so the multisampled target alone forces
    // the texture path: one StretchRect to resolve it and one draw to present it.
    EmptyRenderQueue();
    Queue(opaque);
    DrawScenePresentation(screen);
    m_system->ClearCalls();
    ExecuteRenderQueue();
    EXPECT_FALSE(SceneDrawnIntoBackBuffer());
    EXPECT_EQ(m_system->CountCalls("StretchRect"), 1u) << m_system->CallText();
    SwapRenderCommandLists();
    m_system->ClearCalls();
    ExecuteRenderCommands();
    EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 1u) << m_system->CallText();
    // Passes and console variables are global state; both are put back for the next test.
    SetPassCallback(4, nullptr, nullptr);
    cvars::g_drawDepthTex.SetInt(1);
}

// The viewports of the near-plane depth clears made at the opacity pass's
// start, in the order made.
std::vector<std::string> NearDepthClears(const std::vector<std::string>& calls) {
    // The loop starts at 1 because each clear is judged together with the call before it. A depth
    // clear counts only when a SetViewport comes directly before it, and that viewport's text is
    // what is returned.
    std::vector<std::string> out;
    for (size_t i = 1; i < calls.size(); ++i)
        if (calls[i] == "Clear(2, 0x00000000, 0, 0)" && calls[i - 1].rfind("SetViewport(", 0) == 0)
            out.push_back(calls[i - 1]);
    return out;
}

// First checks how the noted rectangles are kept, then how a frame uses them: as depth clears
// ahead of the scene's draws, and only if the scene is shown as it is and never copied.
TEST_F(QueueTest, TheInterfacesOpaqueRectsFillTheNearDepthOnlyWhereTheyCoverWholePixels) {
    // The rule of the kept rectangles: the largest first, one inside a kept
    // one adds nothing, the empty and the off-screen parts are cut.
    EmptyRenderQueue();
    // The first rectangle covers 0.01 of the screen. The second is cut to 0.5 to 1.0 on both axes
    // and covers 0.25, so it moves to index 0 although it was noted later. The other two add
    // nothing, which leaves a count of 2.
    NoteOpaqueScreenRect(0.1f, 0.1f, 0.2f, 0.2f);
    NoteOpaqueScreenRect(0.5f, 0.5f, 1.5f, 1.5f);    // cut to the screen
    NoteOpaqueScreenRect(0.12f, 0.12f, 0.18f, 0.18f);  // inside the first
    NoteOpaqueScreenRect(0.3f, 0.3f, 0.3f, 0.6f);    // no width
    ASSERT_EQ(OpaqueScreenRectCount(), 2u);
    EXPECT_FLOAT_EQ(OpaqueScreenRectAt(0).left, 0.5f);
    EXPECT_FLOAT_EQ(OpaqueScreenRectAt(0).right, 1.0f);
    EXPECT_FLOAT_EQ(OpaqueScreenRectAt(1).left, 0.1f);
    // Strips in separate rows, each wider than the one before, so none lies inside another and
    // more are offered than can be kept. The count stops at the limit and the large rectangle
    // stays first.
    for (uint32_t i = 0; i < kMaxOpaqueScreenRects + 3; ++i)
        NoteOpaqueScreenRect(0.0f, 0.01f * float(i), 0.001f * float(i + 1), 0.01f * float(i) + 0.005f);
    EXPECT_EQ(OpaqueScreenRectCount(), kMaxOpaqueScreenRects);
    EXPECT_FLOAT_EQ(OpaqueScreenRectAt(0).left, 0.5f);

    ReadGlobalParamSection();
    cvars::g_drawDepthTex.SetInt(0);
    cvars::r_msaa.SetInt(0);
    ReleaseSceneSurfaces();
    CreateSceneSurfaces();
    // Stands for the scene being drawn, without which the frame would not go directly into the
    // back buffer.
    SetPassCallback(4, [](int, int, int, bool, int, void*) { return true; }, nullptr);
    const Vec2 screen(float(cvars::r_width.GetInt()), float(cvars::r_height.GetInt()));
    MaterialInstance* opaque = Instance("pass opacity");
    const uint32_t w = uint32_t(cvars::r_width.GetInt()), h = uint32_t(cvars::r_height.GetInt());
    // The pixel numbers expected below hold for this size only, so the test stops here if another
    // one is set.
    ASSERT_EQ(w, 320u);
    ASSERT_EQ(h, 240u);
    // A frame shown as it is: the pixels wholly inside each rectangle (the
    // edges that fall inside a pixel leave it to the scene), then the
    // viewport as it was, then the scene's draw.
    auto frame = [&](bool presented, bool copied) {
        // Emptying the queue also starts the notes afresh, so each frame has only the two
        // rectangles noted here.
        EmptyRenderQueue();
        Queue(opaque);
        if (presented) DrawScenePresentation(screen);
        // In pixels this runs from 10.5 to 100 across and from 20 to 60.7 down. Rounded inwards
        // that is 11 to 100 and 20 to 60: a viewport at (11, 20) of 89 by 40.
        NoteOpaqueScreenRect(10.5f / 320.0f, 20.0f / 240.0f, 100.0f / 320.0f, 60.7f / 240.0f);
        // Placed between the two notes, so the test shows that a copy rules out the rectangles
        // noted before it as well as those noted after it.
        if (copied) CmdCopyRenderTarget(nullptr);
        NoteOpaqueScreenRect(0.0f, 0.0f, 0.5f, 0.5f);
        m_system->ClearCalls();
        ExecuteRenderQueue();
        // Ends the recorded frame, so that its commands don't count towards the next one. They are
        // not executed here; the calls returned come from the queue alone.
        SwapRenderCommandLists();
        return NearDepthClears(m_system->Calls());
    };
    const std::vector<std::string> clears = frame(true, false);
    EXPECT_EQ(OpaqueScreenRectsApplied(), 2u);
    ASSERT_EQ(clears.size(), 2u) << m_system->CallText();
    // The larger rectangle comes first, 160 by 120 against 89 by 40, although it was noted second.
    // The compared text ends after the height, so the depth range is left open.
    EXPECT_EQ(clears[0].rfind("SetViewport(0, 0, 160, 120,", 0), 0u) << clears[0];
    EXPECT_EQ(clears[1].rfind("SetViewport(11, 20, 89, 40,", 0), 0u) << clears[1];
    // A reference to the live log: it has to be examined before the next frame() clears it.
    const std::vector<std::string>& calls = m_system->Calls();
    // Zero means not found. The scan takes the last near-depth clear, the first full-size viewport
    // after a clear and the first draw. A draw made before the clears, or a viewport that was
    // never restored, breaks the order required below.
    size_t lastClear = 0, draw = 0, restored = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == "Clear(2, 0x00000000, 0, 0)") lastClear = i;
        if (calls[i].rfind("DrawIndexedPrimitive", 0) == 0 && !draw) draw = i;
        if (lastClear && !restored && i > lastClear && calls[i].rfind("SetViewport(0, 0, 320, 240", 0) == 0) restored = i;
    }
    EXPECT_TRUE(restored > lastClear && draw > restored) << m_system->CallText();

    // A post effect reads the scene, or the frame copies it (a screenshot,
    // a script's copy): every pixel of the scene is drawn.
    EXPECT_TRUE(frame(false, false).empty());
    EXPECT_EQ(OpaqueScreenRectsApplied(), 0u);
    EXPECT_TRUE(frame(true, true).empty()) << m_system->CallText();
    EXPECT_EQ(OpaqueScreenRectCount(), 0u);
    // The next frame notes them again.
    EXPECT_EQ(frame(true, false).size(), 2u);
    SetPassCallback(4, nullptr, nullptr);
    cvars::g_drawDepthTex.SetInt(1);
    EmptyRenderQueue();
}

// Two instances of one material, drawn one after the other: shaders and material constants are set
// once, while the instance's own constants are set for each draw.
TEST_F(QueueTest, ConsecutiveDrawsChangeOnlyWhatDiffers) {
    MaterialPattern* p = ParsePattern(
        PlainPattern("param UserParam1_Float4 { perMaterial default (1 2 3 4) }\n"
                     "param BonesTransform { float4x3 perInstance default ((1 0 0 0) (0 1 0 0) (0 0 1 0)) }\n",
                     "pass opacity"));
    // Built by hand, because the Instance helper would give each instance a material of its own
    // and nothing would be shared.
    Material* m = CreateMaterialFromPattern(p);
    MaterialInstance* a = CreateMaterialInstance(m);
    MaterialInstance* b = CreateMaterialInstance(m);
    AddInstanceRef(a);
    AddInstanceRef(b);
    Queue(a);
    Queue(b);
    m_system->ClearCalls();
    ExecuteRenderQueue();
    // The opening bracket keeps calls such as SetPixelShaderConstantF out of the count.
    EXPECT_EQ(m_system->CountCalls("SetPixelShader("), 1u) << m_system->CallText();
    EXPECT_EQ(m_system->CountCalls("SetVertexShader("), 1u);
    EXPECT_EQ(m_system->CountCalls("SetVertexShaderConstantF(32, 1"), 1u);  // per material, once
    EXPECT_EQ(m_system->CountCalls("SetVertexShaderConstantF(40, 3"), 2u);  // per instance, each draw
    EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 2u);
    // The queue is emptied before the references go. These two instances are not in m_instances,
    // so TearDown does not release them.
    EmptyRenderQueue();
    ReleaseInstanceRef(a);
    ReleaseInstanceRef(b);
}

TEST_F(QueueTest, DumpListsTheSortedWindows) {
    Queue(Instance("pass opacity"), 2.5f);
    std::string path = (m_root / "queue_dump.txt").string();
    // Only asks for the dump: the file is written by the next ExecuteRenderQueue, once the windows
    // are sorted.
    RequestRenderQueueDump(path.c_str());
    ExecuteRenderQueue();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    EXPECT_NE(dump.find("-==\n-== Log category  : Render queue dumping\n-== Build         :  "), std::string::npos);
    EXPECT_NE(dump.find("Pass - opacity; subpass - 0 \n"), std::string::npos);
    // The queued distance of 2.5, written with two digits before the point and two after it.
    EXPECT_NE(dump.find(" 02.50 "), std::string::npos);
    EXPECT_NE(dump.find("Render objects in pass: 1\n"), std::string::npos);
    EXPECT_NE(dump.find("Total render objects: 1\n"), std::string::npos);
    EXPECT_EQ(m_log.Console().back(), "Dump complete");
}

TEST_F(QueueTest, DumpToAFullDeviceReportsTheFailure) {
    // /dev/full opens for writing but every flushed byte fails with ENOSPC.
    Queue(Instance("pass opacity"), 2.5f);
    // Opening the file succeeds here, so the failure shows only if the writer checks the result of
    // its output. Without that check the dump would be reported as complete.
    RequestRenderQueueDump("/dev/full");
    m_system->ClearCalls();
    ExecuteRenderQueue();
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Can't write render queue dump file '/dev/full'")) << m_log.All();
    EXPECT_FALSE(m_log.Contains(LogLevel::CONSOLE, "Dump complete"));
    // The queue is drawn as usual after the failed dump.
    EXPECT_EQ(m_system->CountCalls("DrawIndexedPrimitive"), 1u);
}

// --- global parameters -------------------------------------------------------------

TEST_F(QueueTest, GlobalSectionBindings) {
    // The arguments of VSPS_REG and VSPS_SAMP are the vertex register, the pixel register and the
    // count. A 1024 leaves that side unbound, which reads back as 0xFFFF for the vertex and 0xFF
    // for the pixel register. For FogTerm[2] the count is 1, from the third argument and not from
    // the array size. The two refused lines leave the binding at none with a count of 0.
    const struct {
        const char* line;
        uint32_t id;
        uint16_t vertex;
        uint8_t pixel, count;
        const char* error;
    } kCases[] = {
        {"ViewProjMatrix : VSPS_REG(4, 1024, 4)", kParamViewProjMatrix, 4, 0xFF, 4, nullptr},
        {"float4 FogTerm[2] : VSPS_REG(1024, 3, 1);", kParamFogTerm, 0xFFFF, 3, 1, nullptr},
        {"sampler ShadowMapSampler : VSPS_SAMP(1024, 9, 1)", kParamShadowMapSampler, 0xFFFF, 9, 1, nullptr},
        {"DiffuseSampler : VSPS_SAMP(1024, 0, 1)", kParamDiffuseSampler, 0xFFFF, 0xFF, 0,
         "Parameter 'DiffuseSampler' from global param section in Global.fx is not global parameter"},
        {"LightDir : REGISTER(1, 2, 3)", kParamLightDir, 0xFFFF, 0xFF, 0,
         "Expected 'VSPS_REG' or 'VSPS_SAMP' but was 'REGISTER'"},
    };
    for (const auto& c : kCases) {
        // Resetting the bindings and the log for each case keeps an earlier result from passing
        // for the current one.
        InitGlobalShaderParams();  // every binding none
        m_log.Clear();
        std::string text = std::string("x /**BEGIN_GLOBAL_PARAMS**/\n") + c.line + "\n/**END_GLOBAL_PARAMS**/";
        ParseGlobalParamSection(text.c_str(), uint32_t(text.size()));
        const TechniqueBinding& b = GlobalParamBinding(c.id);
        EXPECT_EQ(b.vertexRegister, c.vertex) << c.line;
        EXPECT_EQ(b.pixelRegister, c.pixel) << c.line;
        EXPECT_EQ(b.registerCount, c.count) << c.line;
        if (c.error) {
            EXPECT_EQ(CountLines(c.error), 1) << c.line;
        }
    }
    ParseGlobalParamSection("no markers", 10);
    EXPECT_EQ(CountLines("No global parameter section in global.fx"), 1);
}

// Shows that uploads follow the dirty bits and not the values: the update clears the bits, and
// after that only what a new view matrix touches is sent again.
TEST_F(QueueTest, GlobalValuesAndDirtyUploads) {
    ReadGlobalParamSection();  // the fixture's global.fx
    cvars::g_exposure.SetFloat(4.0f);
    cvars::g_exposureAuto.SetInt(1);
    MarkGlobalParamsDirty(kAllGlobalParamsDirty);
    UpdateGlobalShaderParams();
    // The exposure of 4 arrives as 0.5 in the fourth component of FogColor.
    EXPECT_FLOAT_EQ(static_cast<const float*>(GlobalParamRecord(kParamFogColor).data)[3], 0.5f);
    EXPECT_EQ(GlobalParamDirtyBits(), 0u);
    // Changed on purpose just before an update with nothing marked: a new value in the console
    // variable does not cause a vertex constant upload here.
    cvars::g_exposure.SetFloat(1.0f);
    m_system->ClearCalls();
    UpdateGlobalShaderParams();  // nothing dirty: nothing uploaded
    EXPECT_EQ(m_system->CountCalls("SetVertexShaderConstantF"), 0u);
    Matrix44 view;
    // A view matrix that shifts the world by +5 along x belongs to a camera at x = -5, which is
    // the value expected in register 7 below.
    view.m[3][0] = 5;
    PushViewMatrix(view);
    UpdateGlobalShaderParams();
    EXPECT_EQ(m_system->CountCalls("SetVertexShaderConstantF(0, 4"), 1u) << m_system->CallText();
    EXPECT_EQ(m_system->CountCalls("SetVertexShaderConstantF(4, 3"), 1u);
    EXPECT_EQ(m_system->CountCalls("SetVertexShaderConstantF(7, 1, -5,"), 1u) << m_system->CallText();  // the camera position
    EXPECT_EQ(m_system->CountCalls("SetVertexShaderConstantF(10"), 0u);                 // FogTerm stays
    PopViewMatrix();
}

// Compares texture sizes after the screen targets are made and after the shadow option changes. In
// mode 3 the depth texture has half the size on each axis, 1280 x 720 becoming 640 x 360, while
// the back buffer texture keeps the full size.
TEST_F(QueueTest, SceneTargetSizes) {
    ReadGlobalParamSection();
    cvars::r_width.SetInt(1280);
    cvars::r_height.SetInt(720);
    CreateScreenTargets(1280, 720, 3);  // mode 3 is past the variable's range: given directly
    uint32_t w = 0, h = 0;
    GetTextureSize(SceneTexture(kSceneDepth), &w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 360u);
    GetTextureSize(SceneTexture(kSceneBackBuffer), &w, &h);
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 720u);
    cvars::r_shadowTexResolution.SetInt(768);
    // Going through 1 makes the step to 2 a real change, whatever value the variable had before.
    cvars::g_drawShadows.SetInt(1);
    cvars::g_drawShadows.SetInt(2);  // the callback recreates both shadow maps
    for (int i : {kSceneShadowMap1, kSceneShadowMap2}) {
        GetTextureSize(SceneTexture(i), &w, &h);
        EXPECT_EQ(w, 768u);
        EXPECT_EQ(h, 768u);
        // Two 16-bit channels (dynamic type 3) hold the two moments.
        EXPECT_EQ(SceneTexture(i)->texMap->desc.format, RenderTargetFormat(6));
    }
    // Switched off, the shadow map is not removed but shrinks to a width of 4, so its texture can
    // still be looked up.
    cvars::g_drawShadows.SetInt(0);
    GetTextureSize(SceneTexture(kSceneShadowMap1), &w, &h);
    EXPECT_EQ(w, 4u);
    cvars::g_drawShadows.SetInt(2);
    // Other tests count on 320 x 240, and the variables keep their values from one test to the
    // next.
    cvars::r_width.SetInt(320);
    cvars::r_height.SetInt(240);
}

// The device is told to refuse the two-channel format. Shadow level 2 then falls back to four
// channels and stays at 2, whereas level 1 has no fallback and sets the variable itself to 0.
TEST_F(QueueTest, ShadowMapsTakeFourChannelsOnlyWhereTwoCannotBeDrawn) {
    ReadGlobalParamSection();
    cvars::r_shadowTexResolution.SetInt(256);
    m_system->Config().refusedFormats.push_back(plat::FMT_G16R16);
    cvars::g_drawShadows.SetInt(1);
    cvars::g_drawShadows.SetInt(2);
    uint32_t w = 0, h = 0;
    for (int i : {kSceneShadowMap1, kSceneShadowMap2}) {
        GetTextureSize(SceneTexture(i), &w, &h);
        EXPECT_EQ(w, 256u);
        EXPECT_EQ(SceneTexture(i)->texMap->desc.format, RenderTargetFormat(5));  // four 16-bit channels
    }
    EXPECT_EQ(cvars::g_drawShadows.GetInt(), 2);
    // The lowest shadow level asks for two channels alone: without them the
    // shadow is switched off, with an error.
    cvars::g_drawShadows.SetInt(1);
    EXPECT_EQ(cvars::g_drawShadows.GetInt(), 0);
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "Shadow maps of 256 x 256 could not be created"), 1) << m_log.All();
    // With the format accepted again, setting level 2 once more returns to two channels: the
    // fallback is chosen anew each time the maps are made.
    m_system->Config().refusedFormats.clear();
    cvars::g_drawShadows.SetInt(2);
    EXPECT_EQ(SceneTexture(kSceneShadowMap1)->texMap->desc.format, RenderTargetFormat(6));
    cvars::r_shadowTexResolution.SetInt(768);
}

// The same variable behaves differently before and after ReadGlobalParamSection: at first changing
// r_debugShading requests nothing, later it requests a material reload and changes other options.
TEST_F(QueueTest, OptionCallbacks) {
    MaterialManager* mm = GetMaterialManager();
    cvars::r_debugShading.SetInt(1);  // not ready: nothing happens
    EXPECT_FALSE(mm->ReloadRequested());
    cvars::r_debugShading.SetInt(0);
    ReadGlobalParamSection();
    // Any value other than 1 would do; it makes the reset to 1 by debug shading visible.
    cvars::g_exposure.SetFloat(3.0f);
    cvars::r_debugShading.SetInt(1);
    EXPECT_FLOAT_EQ(cvars::g_exposure.GetFloat(), 1.0f);
    EXPECT_FALSE(cvars::g_exposureAuto.GetBool());
    EXPECT_FALSE(cvars::g_drawPostEffects.GetBool());
    EXPECT_TRUE(mm->ReloadRequested() && mm->ReloadAll());
    cvars::r_debugShading.SetInt(0);
    EXPECT_TRUE(cvars::g_exposureAuto.GetBool() && cvars::g_drawPostEffects.GetBool());
    // The fixture subscribes its recorder to a few fixed messages, so this one is added here.
    // Clearing the list drops whatever arrived earlier, which would spoil the exact counts.
    GetMessageBus()->Subscribe(m_busSlot, kMsgSplitScreenChanged);
    m_bus.ids.clear();
    cvars::r_splitScreenMode.SetInt(1);
    // The recorder sees the queued messages only when they are dispatched, so the counts are
    // checked after this call.
    GetMessageBus()->DispatchQueued();
    EXPECT_EQ(m_bus.Count(kMsgDeviceClaim), 1);
    EXPECT_EQ(m_bus.Count(kMsgSplitScreenChanged), 1);
    cvars::r_splitScreenMode.SetInt(0);
}

// One query is allocated, so exactly one CreateQuery is expected from the reset. The number q must
// stay valid and refer to a query object again, so its holders need not allocate a new one, and
// the depth texture keeps its size.
TEST_F(QueueTest, AResetWithTheSameSizesOnlyRecreatesTheQueries) {
    ReadGlobalParamSection();
    uint16_t q = AllocOcclusionQuery();
    ASSERT_NE(q, kNoOcclusionQuery);
    uint32_t w = 0, h = 0;
    GetTextureSize(SceneTexture(kSceneDepth), &w, &h);
    m_system->ClearCalls();
    ASSERT_TRUE(ResetDevice());
    EXPECT_EQ(m_system->CountCalls("CreateQuery"), 1u);
    uint32_t w2 = 0, h2 = 0;
    GetTextureSize(SceneTexture(kSceneDepth), &w2, &h2);
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);
    EXPECT_TRUE(OcclusionQueryObject(q));
}

}  // namespace
}  // namespace vk2::rend::test
