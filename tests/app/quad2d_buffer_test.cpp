// The shared 2D quad buffer on the recording GPU backend: the quad limit of
// a frame, the draw command of a submitted range and the upload.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "platform/gpu/recording_device.h"
#include "render/commands/render_commands.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/material/material_instance.h"

namespace vk2 {
namespace {

// Builds a full render device on the recording backend for each test, so the quad buffer goes
// through its real create, flush and upload path while the draw commands stay readable.
class Quad2DBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Console variables, logger and message bus outlive a single test, so registration and bus
        // creation are skipped when an earlier test has already done them.
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        CreateLogger();
        if (!GetMessageBus())
            CreateMessageBus();
        cvars::r_msaa.SetInt(0);
        cvars::r_fullscreen.SetInt(0);
        rend::SetDeviceCapsLogFolder(std::filesystem::temp_directory_path().c_str());
        // The factory has to be in place before the device is made, as it decides which backend is
        // created.
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(64, 64, false));
        ASSERT_TRUE(DebugText::CreateBuffers());
    }
    void TearDown() override
    {
        // The buffers belong to the device and have to go before it.
        DebugText::DestroyBuffers();
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
    }
    static void Quad(float x)
    {
        // A unit square starting at x. Texture coordinates are integers in which 2048 stands for
        // 1.0.
        Quad2DVertex q[4] = {{x, 0, 0, 0, ~0u}, {x + 1, 0, 2048, 0, ~0u}, {x + 1, 1, 2048, 2048, ~0u},
                             {x, 1, 0, 2048, ~0u}};
        DebugText::AppendQuad(q);
    }
};

TEST_F(Quad2DBufferTest, AFrameHoldsAtMost8192Quads)
{
    Quad2DVertex q[4] = {};
    for (uint32_t i = 0; i < Quad2DBuffer::kMaxQuads; ++i)
        ASSERT_TRUE(DebugText::AppendQuad(q));
    // A full frame refuses the quad through its return value and leaves the count as it was.
    EXPECT_FALSE(DebugText::AppendQuad(q));
    EXPECT_EQ(GetQuad2DBuffer().count, Quad2DBuffer::kMaxVertices);
    // Upload moves the count to uploaded and sets it back to 0, which makes room for the next
    // frame.
    DebugText::UploadVertices();
    EXPECT_EQ(GetQuad2DBuffer().count, 0u);
    EXPECT_EQ(GetQuad2DBuffer().uploaded, Quad2DBuffer::kMaxVertices);
    EXPECT_TRUE(DebugText::AppendQuad(q));
}

TEST_F(Quad2DBufferTest, EachSubmitDrawsItsOwnRangeOfQuadIndices)
{
    rend::MaterialInstance instance;
    uint32_t before = rend::RecordingCommandCount();
    Quad(0);
    Quad(1);
    DebugText::FlushVertices(&instance);
    Quad(2);
    DebugText::FlushVertices(&instance);
    DebugText::FlushVertices(&instance);  // nothing new: no command
    // An ASSERT, because the checks below read two commands that must exist.
    ASSERT_EQ(rend::RecordingCommandCount(), before + 2);
    const rend::RenderCommand* c = rend::RecordingCommands() + before;
    EXPECT_EQ(c[0].opcode, rend::kOpDrawGeometry);
    EXPECT_EQ(c[0].a, rend::CommandWord(GetQuad2DBuffer().geometry));
    EXPECT_EQ(c[0].c, 0u);   // first index
    EXPECT_EQ(c[0].d, 12u);  // two quads, six indices each
    // The second flush starts where the first ended: quads 0 and 1 use indices 0 to 11, quad 2
    // uses 12 to 17.
    EXPECT_EQ(c[1].c, 12u);
    EXPECT_EQ(c[1].d, 6u);
    // The index buffer has a fixed size that does not depend on how many quads were drawn; the
    // vertex count does, 3 * 4 = 12.
    EXPECT_EQ(GetQuad2DBuffer().indices->indexCount, Quad2DBuffer::kQuadIndices);
    DebugText::UploadVertices();
    EXPECT_EQ(GetQuad2DBuffer().geometry->vertexCount, 12u);
    EXPECT_EQ(Quad2DCoord(0.5f), 1024);
    // -0.0004 * 2048 = -0.82 becomes 0 and -0.0006 * 2048 = -1.23 becomes -1; rounding down would
    // give -1 and -2.
    EXPECT_EQ(Quad2DCoord(-0.0004f), 0);  // toward zero
    EXPECT_EQ(Quad2DCoord(-0.0006f), -1);
}

}  // namespace
}  // namespace vk2
