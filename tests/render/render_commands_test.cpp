// Render command lists, the executor, tracked render states and the matrix
// stacks, on the recording backend.
#include <cstring>

#include "render/commands/global_params.h"
#include "render/commands/render_commands.h"
#include "render/commands/tracked_states.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/render_fixture.h"
#include "render/texture/texture_ref.h"

namespace vk2::rend::test {
namespace {

// A pattern with one per-instance float4 parameter and the techniques a
// test adds, an instance of it, and a small geometry to draw.
class CommandsTest : public RecordingDeviceFixture {
protected:
    // Puts pattern, material and instance together by hand, in an order that matters:
    // BuildSlotMaps works from the declarations, and the slot arrays take their sizes from the
    // maps it fills. The scene is begun last, so that a test can draw straight away.
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        MaterialParamValue decl;
        decl.id = kParamUserParam0Float4;
        decl.type = kValueFloat4;
        decl.storage = kStorageInstance;
        m_pattern.declarations.push_back(decl);
        m_pattern.BuildSlotMaps();
        m_material.pattern = &m_pattern;
        m_material.slots.resize(m_pattern.perMaterial.size());
        m_instance.pattern = &m_pattern;
        m_instance.material = &m_material;
        m_instance.slots.resize(m_pattern.perInstance.size());
        // The slot is only given its id here. Its data arrives when a parameter command is
        // executed.
        m_instance.slots[0].id = kParamUserParam0Float4;
        m_geometry = CreateXcQuadGeometry();
        ASSERT_NE(m_geometry, nullptr);
        DeviceBeginScene();
    }
    void TearDown() override {
        // Executed parameter commands may have left data in the slots, so they are cleared before
        // the instance goes.
        for (MaterialParamValue& v : m_instance.slots) ClearMaterialParam(&v);
        // DestroyGeometry gives up what the geometry holds but not the object, hence the separate
        // delete. The techniques made by AddTechnique are also the test's to delete.
        DestroyGeometry(m_geometry);
        delete m_geometry;
        for (Technique* t : m_pattern.techniques) delete t;
        RecordingDeviceFixture::TearDown();
    }
    // Each bit of stateMask stands for one tracked state slot that the technique sets, and value
    // is stored for slot. With a mask of 0 both are ignored. Techniques and conditions are
    // parallel arrays, so each technique gets an entry, empty unless a test fills it in. Advancing
    // the stamp makes instances choose again with the new technique among the candidates.
    Technique* AddTechnique(uint32_t stateMask, int slot = 0, int32_t value = 0) {
        auto* t = new Technique();
        t->pattern = &m_pattern;
        t->stateMask = stateMask;
        t->valid = 1;
        if (stateMask) t->stateValues[slot] = value;
        m_pattern.techniques.push_back(t);
        m_pattern.conditions.push_back({});
        AdvanceMaterialSelectionStamp();
        return t;
    }
    // The swap turns the recorded list into the one to execute. Commands have no effect on the
    // device before this.
    void Frame() {
        SwapRenderCommandLists();
        ExecuteRenderCommands();
    }

    MaterialPattern m_pattern;
    Material m_material;
    MaterialInstance m_instance;
    Geometry* m_geometry = nullptr;
};

TEST_F(CommandsTest, ListGrowsByHalfItsCapacity) {
    for (int i = 0; i < 512; ++i) CmdClear(0, 0);
    // 512 records fit exactly. The 513th makes the list grow by half, 512 + 256 = 768.
    EXPECT_EQ(RecordingCommandCapacity(), 512u);
    CmdClear(0, 0);
    EXPECT_EQ(RecordingCommandCapacity(), 768u);
    EXPECT_EQ(RecordingCommandCount(), 513u);
}

TEST_F(CommandsTest, Float4PoolGrowsForALargeRequest) {
    uint32_t first = AllocFloat4(10);
    uint32_t big = AllocFloat4(5000);  // more than capacity * 3 / 2
    EXPECT_EQ(first, 0u);
    // The result is the index of the first entry of the block. The second block starts at 10 and
    // ends at 5009, so at least 5010 entries are needed.
    EXPECT_EQ(big, 10u);
    EXPECT_GE(RecordingFloat4Capacity(), 5010u);
    EXPECT_NE(RecordingFloat4(5009), nullptr);
}

TEST_F(CommandsTest, UnknownOpcodesArePassedOver) {
    AppendRenderCommand(30, 1, 2, 3, 4);
    AppendRenderCommand(kOpNop);
    CmdClear(1, 0xFF112233u);
    m_system->ClearCalls();
    Frame();
    EXPECT_EQ(m_system->CountCalls("Draw"), 0u);
    // The clear behind the unknown record must still run, which shows that the executor steps over
    // that record and carries on with the list.
    EXPECT_EQ(m_system->CountCalls("Clear(1, 0xFF112233, 1, 0)"), 1u) << m_system->CallText();
}

TEST_F(CommandsTest, PopRestoresTheValueBelowATechniqueOverride) {
    AddTechnique(1u << kSlotBlend, kSlotBlend, 1);
    // Three values meet in the blend slot: 0 at the bottom, 2 pushed, and 1 from the technique
    // during the draw. After the pop the slot has to hold 0 again, neither the override nor the
    // pushed value.
    CmdPushBlendMode(2);
    CmdDrawGeometry(m_geometry, &m_instance, 0, 0);
    CmdPopBlendMode();
    m_system->ClearCalls();
    Frame();
    EXPECT_EQ(GetTrackedStates().depth[kSlotBlend], 0);
    EXPECT_EQ(TrackedTop(kSlotBlend), 0);
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_ALPHABLENDENABLE), 0u);
    // The draw ran with the technique's blend (ONE, ONE).
    int draw = m_system->FindCall("DrawIndexedPrimitive");
    ASSERT_GE(draw, 0);
    // The search starts at the first call, so the comparison with draw tells whether the blend was
    // set before it.
    int blendOne = m_system->FindCall("SetRenderState(DESTBLEND, 2)");
    EXPECT_GE(blendOne, 0);
    EXPECT_LT(blendOne, draw);
}

TEST_F(CommandsTest, OverrideEndsWhenTheNextTechniqueDoesNotSetTheState) {
    Technique* cullNone = AddTechnique(1u << kSlotCull, kSlotCull, 0);
    Technique* plain = AddTechnique(0);
    // Select one technique at a time through conditions on the User0 pin.
    m_pattern.conditions[0] = {SetPin(1, kPinUser0, 0), PinMask(kPinUser0)};
    m_pattern.conditions[1] = {SetPin(2, kPinUser0, 0), PinMask(kPinUser0)};
    (void)cullNone;
    (void)plain;
    AppendRenderCommand(kOpPushState, kSlotCull, 2);
    const uint32_t pins[2][4] = {{0, 0, SetPin(1, kPinUser0, 0), PinMask(kPinUser0)},
                                 {0, 0, SetPin(2, kPinUser0, 0), PinMask(kPinUser0)}};
    for (const auto& p : pins) {
        uint32_t entry = AllocFloat4(1);
        // The pool holds floats but these are pin words. Copying the 16 bytes keeps their bits,
        // where an assignment would convert the numbers.
        std::memcpy(RecordingFloat4(entry)->v, p, 16);
        AppendRenderCommand(kOpDrawGeometryPins, CommandWord(m_geometry), CommandWord(&m_instance), entry);
    }
    m_system->ClearCalls();
    Frame();
    // Draw 1 with CULLMODE NONE (1), then back to the pushed CCW (3) before draw 2.
    int d1 = m_system->FindCall("DrawIndexedPrimitive");
    int d2 = m_system->FindCall("DrawIndexedPrimitive", size_t(d1 + 1));
    ASSERT_GE(d2, 0) << m_system->CallText();
    int none = m_system->FindCall("SetRenderState(CULLMODE, 1)");
    // The search starts at the first draw because the push has already sent CULLMODE 3 before it.
    // Only the restore between the two draws counts.
    int back = m_system->FindCall("SetRenderState(CULLMODE, 3)", size_t(d1));
    EXPECT_LT(none, d1);
    EXPECT_GT(back, d1);
    EXPECT_LT(back, d2);
}

TEST_F(CommandsTest, EmptyListReappliesEveryTop) {
    SetRenderStateCached(plat::CULL_NONE, plat::RS_CULLMODE);  // the device drifted from the tracked state
    // Nothing was recorded, yet the frame sends the tracked tops to the device again. That repairs
    // a state which was changed behind the tracker's back.
    Frame();
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_CULLMODE), uint32_t(plat::CULL_CW));
}

TEST_F(CommandsTest, ResetGivesTheTableValues) {
    PushRenderState(kSlotCull, 0);
    PushRenderState(kSlotStencilMask, 5);
    ResetTrackedRenderStates();
    EXPECT_EQ(TrackedTop(kSlotCull), 1);
    EXPECT_EQ(TrackedTop(kSlotZFunc), 3);
    EXPECT_EQ(TrackedTop(kSlotColorWrite), 15);
    // Tops are signed, so a mask with all bits set is stored as -1 and reaches the device as
    // 0xFFFFFFFF.
    EXPECT_EQ(TrackedTop(kSlotStencilMask), -1);
    EXPECT_EQ(GetTrackedStates().depth[kSlotCull], 0);
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_CULLMODE), uint32_t(plat::CULL_CW));
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_STENCILMASK), 0xFFFFFFFFu);
}

TEST_F(CommandsTest, ZbStateSetsTheDepthFunctionTop) {
    // One depth code drives several device states and also overwrites the top of the depth
    // function slot. Code 3 turns testing on with a function that always passes. Code 2 stops
    // depth writes and puts function 3 back.
    SetTrackedRenderState(kSlotZbState, 3);
    EXPECT_EQ(TrackedTop(kSlotZFunc), 7);
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_ZFUNC), uint32_t(plat::CMP_ALWAYS));
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_ZENABLE), 1u);
    SetTrackedRenderState(kSlotZbState, 2);
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_ZWRITEENABLE), 0u);
    EXPECT_EQ(TrackedTop(kSlotZFunc), 3);
}

TEST_F(CommandsTest, StacksClampAtBothEnds) {
    // Depth runs from 0 to 7, so seven pushes fit. The pushes with i = 7, 8 and 9 each overwrite
    // the top, which ends as 9 % 8 = 1. Of the ten pops, the last three find the stack empty and
    // leave it as it is.
    for (int i = 0; i < 10; ++i) PushRenderState(kSlotBlend, i % 8);
    EXPECT_EQ(GetTrackedStates().depth[kSlotBlend], 7);
    EXPECT_EQ(TrackedTop(kSlotBlend), 1);  // the last push replaced the top
    for (int i = 0; i < 10; ++i) PopRenderState(kSlotBlend);
    EXPECT_EQ(GetTrackedStates().depth[kSlotBlend], 0);
    EXPECT_GE(m_log.Count(uint32_t(LogLevel::ERROR), "stack of render state 0 is full"), 1);
    EXPECT_GE(m_log.Count(uint32_t(LogLevel::ERROR), "stack of render state 0 is empty"), 1);
    // Slots run from 0 to 15, so these two are the nearest numbers outside on either side.
    PushRenderState(-1, 0);  // not a slot: logged, nothing written
    PushRenderState(16, 0);
    EXPECT_GE(m_log.Count(uint32_t(LogLevel::ERROR), "no tracked render state"), 2);
    // Blend codes past the table leave the device alone.
    uint32_t before = Recorder()->RenderStateValue(plat::RS_SRCBLEND);
    SetTrackedRenderState(kSlotBlend, 99);
    EXPECT_EQ(Recorder()->RenderStateValue(plat::RS_SRCBLEND), before);
}

TEST_F(CommandsTest, ViewStackAtTheTopReplacesIt) {
    Matrix44 a, b;
    a.SetTranslation({1, 2, 3});
    b.SetTranslation({4, 5, 6});
    ResetMatrixStacks();
    // Seven pushes of a fill levels 1 to 7. The push of b finds no room and replaces level 7,
    // while level 6 keeps a.
    for (int i = 0; i < 7; ++i) CmdPushViewMatrix(a);
    CmdPushViewMatrix(b);
    GlobalParamDirtyBits() = 0;
    Frame();
    EXPECT_EQ(ViewStack().depth, 7);
    EXPECT_EQ(ViewStack().Top().GetTranslation(), Vec3(4, 5, 6));
    EXPECT_EQ(ViewStack().levels[6].GetTranslation(), Vec3(1, 2, 3));
    EXPECT_EQ(GlobalParamDirtyBits() & 7u, 7u);
    // The stacks keep their contents between frames, so the view stack still has seven levels to
    // pop and nine pops run past its end. For the projection, nine pushes overflow and ten pops
    // underflow. The errors appear only when Frame executes the commands.
    for (int i = 0; i < 9; ++i) CmdPopViewMatrix();
    for (int i = 0; i < 9; ++i) CmdPushProjMatrix(b);
    for (int i = 0; i < 10; ++i) CmdPopProjMatrix();
    Frame();
    EXPECT_EQ(ViewStack().depth, 0);
    EXPECT_EQ(ProjStack().depth, 0);
    EXPECT_GE(m_log.Count(uint32_t(LogLevel::ERROR), "PopViewMatrix: the matrix stack is empty"), 1);
    EXPECT_GE(m_log.Count(uint32_t(LogLevel::ERROR), "PushProjMatrix: the matrix stack is full"), 1);
    EXPECT_GE(m_log.Count(uint32_t(LogLevel::ERROR), "PopProjMatrix: the matrix stack is empty"), 1);
}

TEST_F(CommandsTest, SetPinToItsValueKeepsTheSelection) {
    AddTechnique(0);
    m_instance.RefreshTechniques();
    // Written straight into the word, without a command, so that the first CmdSetPin finds the pin
    // already at 1.
    m_instance.pinWord = SetPin(1, kPinTextured, 0);
    uint8_t stamp = m_instance.stamp;
    CmdSetPin(&m_instance, kPinTextured, 1);
    Frame();
    EXPECT_EQ(m_instance.stamp, stamp);
    CmdSetPin(&m_instance, kPinTextured, 0);
    Frame();
    // A real change sets the stamp to 255, which marks the selection as out of date. Doing so for
    // an unchanged pin would force a needless new choice of technique.
    EXPECT_EQ(m_instance.stamp, 255);
    EXPECT_EQ(m_instance.pinWord, 0u);
}

TEST_F(CommandsTest, ParameterCommandsWriteTheInstanceSlot) {
    const float v[4] = {1, 2, 3, 4};
    CmdSetFloat4Param(&m_instance, kParamUserParam0Float4, v);
    // The instance has no slot for this parameter. The command must neither fail nor disturb the
    // slot written before it.
    CmdSetFloat4Param(&m_instance, kParamDiffuseSampler, v);  // no slot: passed over
    Frame();
    const MaterialParamValue* slot = m_instance.GetParam(kParamUserParam0Float4);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->data, nullptr);
    EXPECT_EQ(std::memcmp(slot->data, v, 16), 0);
    CmdSetFloatParam(&m_instance, kParamUserParam0Float4, 0.5f);
    Frame();
    // A float written to the float4 parameter reuses the slot and changes its type, so a reader
    // has to look at type before it uses data.
    EXPECT_EQ(slot->type, uint32_t(kValueFloat));
    EXPECT_EQ(static_cast<const float*>(slot->data)[0], 0.5f);
}

TEST_F(CommandsTest, TextureReferencesAreDroppedAfterTheCommandRuns) {
    Texture t;
    CmdCopyRenderTarget(&t);
    CmdDrawScreenRect(&t, 0, 0, 10, 10, 1.0f);
    // Each recorded command holds its own reference, which keeps the texture alive until the
    // command has run.
    EXPECT_EQ(t.refCount.load(), 2);
    Frame();
    EXPECT_EQ(t.refCount.load(), 0);
    // A reset between the swap and the execution drops the references too.
    CmdCopyRenderTarget(&t);
    SwapRenderCommandLists();
    // The first command now sits in the executing list and this one in the recording list. The
    // release has to empty both, or a reference would stay behind.
    CmdCopyRenderTarget(&t);
    EXPECT_EQ(t.refCount.load(), 2);
    ReleasePendingRenderCommands();
    EXPECT_EQ(t.refCount.load(), 0);
    EXPECT_EQ(RecordingCommandCount(), 0u);
    EXPECT_EQ(ExecutingCommandCount(), 0u);
}

TEST_F(CommandsTest, MoveLaterCommandsToFront) {
    CmdClear(1, 1);
    CmdClear(1, 2);
    // The split remembers the count at this point, 2. The commands after it move in front of the
    // earlier ones and each group keeps its order, so 1, 2, 3 becomes 3, 1, 2.
    SetRenderCommandSplit();
    CmdClear(1, 3);
    MoveLaterCommandsToFront();
    ASSERT_EQ(RecordingCommandCount(), 3u);
    EXPECT_EQ(RecordingCommands()[0].b, 3u);
    EXPECT_EQ(RecordingCommands()[1].b, 1u);
    EXPECT_EQ(RecordingCommands()[2].b, 2u);
    EXPECT_EQ(RenderCommandSplit(), 0u);
    // With the split at 3 of 3 there is nothing behind it to move, so the order stays and the
    // split returns to 0.
    SetRenderCommandSplit();  // split equal to the count: only cleared
    MoveLaterCommandsToFront();
    EXPECT_EQ(RecordingCommands()[0].b, 3u);
    EXPECT_EQ(RenderCommandSplit(), 0u);
}

TEST_F(CommandsTest, SwapMarksEveryGlobalParameterDirty) {
    GlobalParamDirtyBits() = 0;
    // The swap alone does this, before anything is executed, so each new frame starts with all
    // global parameters due to be set again.
    SwapRenderCommandLists();
    EXPECT_EQ(GlobalParamDirtyBits(), kAllGlobalParamsDirty);
}

}  // namespace
}  // namespace vk2::rend::test
