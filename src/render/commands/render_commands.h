#pragma once
// Render command lists: everything drawn outside the pass-sorted scene
// queue, and every state change that must happen in order with such
// drawing, is recorded during the frame into a list of fixed-size commands
// and run later in the same frame by one executor. The lists are double
// buffered: the frame records into one while the other is executed, and
// SwapRenderCommandLists exchanges them once per frame.
//
// An argument word holds an integer, the bits of a float, a pointer to an
// engine object, an index into the float4 pool or two 16-bit integers
// packed low word first; words are pointer-sized so that a pointer fits.
#include <cstdint>

#include "core/math/matrix44.h"

namespace vk2::rend {

struct Geometry;
struct MaterialInstance;
struct Texture;

enum RenderOpcode : uint32_t {
    kOpDrawGeometry = 0,
    kOpDrawGeometryPins = 1,
    kOpSetTextureParam = 2,
    kOpSetTextureArrayParam = 3,
    kOpSetPin = 4,
    kOpSetFloatParam = 5,
    kOpSetFloat4Param = 6,
    kOpSetFloat4ArrayParam = 7,
    kOpPushState = 8,
    kOpPopState = 9,
    kOpSetState = 10,
    kOpPushViewMatrix = 11,
    kOpPopViewMatrix = 12,
    kOpPushProjMatrix = 13,
    kOpPopProjMatrix = 14,
    kOpCopyRenderTarget = 15,
    kOpRenderToTexStart = 16,
    kOpRenderToTexEnd = 17,
    kOpCopyTexMap = 18,
    kOpBeginEvent = 19,
    kOpEndEvent = 20,
    kOpClear = 21,
    kOpSetViewport = 22,
    kOpNop = 23,
    kOpScreenRect = 24,
    // Debug and immediate drawing records (debug_draw.h), drawn by the
    // executor as lines (debug_lines.h).
    kOpDebugLineBuffered = 25,
    kOpDebugLineStrip = 26,
    kOpDebugLineStripPool = 27,
    kOpDebugLines = 28,
    kOpDebugLinesPool = 29,
    kOpDebugPoints = 30,
    kOpDebugPointsPool = 31,
    kOpDebugLine = 36,
    kOpDebugLineAlt = 37,
    kOpDebugCapsule = 38,
    kOpDebugSphere = 39,
    kOpDebugRadius = 41,
    kOpDebugRadiusHeight = 43,
    kOpDebugBox = 44,
    kOpDebugFrustum = 45,
    kOpDebugAxes = 46,
    kOpDebugPoint = 47,
    kOpDebugBoxAlpha = 49,
    kOpDebugTexturedBox = 50,
    kOpLine2D = 52,
    kOpPolyline2D = 54,
    kOpTexturedRect2D = 55,
    kOpRect2D = 56,
    kOpTwoColourRect2D = 57,
};

// The mode byte of the 2D rectangle records (55, 56): 0 draws with the
// blend mode in force; 7 copies (no blending, the colour ignored), which is
// how the frame shows the scene colour target when post effects are off;
// 1 to 6 and 8 draw with that tracked blend code pushed for the draw.
constexpr uint32_t kRect2DModeCopy = 7;
// Above the mode byte of a textured rectangle (55): the frame's presentation
// of the scene texture, which draws nothing when the scene's passes drew
// straight into the back buffer.
constexpr uint32_t kRect2DScenePresentation = 0x100;

using CommandWord = uintptr_t;

struct RenderCommand {
    uint32_t opcode;
    CommandWord a, b, c, d;
};

struct Float4 {
    float v[4];
};

constexpr uint32_t kInitialCommandCapacity = 512;
constexpr uint32_t kInitialFloat4Capacity = 1024;

// --- lists ----------------------------------------------------------------------
// Allocates both lists and pools (render queue start, at device creation).
void InitRenderCommandLists();
// Drops the references recorded commands hold and frees the lists.
void ShutdownRenderCommandLists();
void GrowRenderCommandList(uint32_t newCapacity);
// Index of n consecutive free float4 entries of the recording pool.
uint32_t AllocFloat4(uint32_t n);
Float4* RecordingFloat4(uint32_t index);
const Float4* ExecutingFloat4(uint32_t index);
void SwapRenderCommandLists();
void ExecuteRenderCommands();
// Before a device reset: drops every texture reference of the recorded and
// the not yet executed commands and empties the lists.
void ReleasePendingRenderCommands();
// Appends one command (the inline recorders of opcodes 1, 10, 17 to 20, 22).
void AppendRenderCommand(uint32_t opcode, CommandWord a = 0, CommandWord b = 0, CommandWord c = 0,
                         CommandWord d = 0);

// The frame stores the recording count as the split count before the post
// effects record, and calls MoveLaterCommandsToFront after them.
void SetRenderCommandSplit();
uint32_t RenderCommandSplit();
void MoveLaterCommandsToFront();

// The last appended command of the recording list (none when empty).
RenderCommand* LastRecordedCommand();
uint32_t RecordingCommandCount();
uint32_t RecordingCommandCapacity();
const RenderCommand* RecordingCommands();
uint32_t ExecutingCommandCount();
uint32_t RecordingFloat4Count();
uint32_t RecordingFloat4Capacity();

// --- recorders -----------------------------------------------------------------
void CmdDrawGeometry(Geometry* geometry, MaterialInstance* instance, uint32_t first, uint32_t count);
void CmdSetTextureParam(Texture* texture, MaterialInstance* instance, uint32_t paramId);
void CmdSetTextureArrayParam(Texture* texture, MaterialInstance* instance, uint32_t element);
void CmdSetPin(MaterialInstance* instance, uint32_t pin, uint32_t value);
void CmdSetFloatParam(MaterialInstance* instance, uint32_t paramId, float value);
void CmdSetFloat4Param(MaterialInstance* instance, uint32_t paramId, const float value[4]);
void CmdSetFloat4ArrayParam(MaterialInstance* instance, const float* source, uint32_t count);
void CmdPushBlendMode(int32_t code);
void CmdPushDepthState(int32_t value);
void CmdPushMsaaState(int32_t value);
void CmdPopBlendMode();
void CmdPopDepthState();
void CmdPopMsaaState();
void CmdPushViewMatrix(const Matrix44& m);
void CmdPopViewMatrix();
void CmdPushProjMatrix(const Matrix44& m);
void CmdPopProjMatrix();
void CmdCopyRenderTarget(Texture* texture);
void CmdRenderToTexStart(Texture* texture);
void CmdClear(uint32_t flags, uint32_t colour);
void CmdDrawScreenRect(Texture* texture, int x0, int y0, int x1, int y1, float alpha);

// --- drawing -------------------------------------------------------------------
// Draws through every selected technique of the instance (or of the pin
// override when pinMask is not 0), applying technique states over the
// tracked states.
void DrawGeometryImmediate(const Geometry* geometry, MaterialInstance* instance, uint32_t first, uint32_t count,
                           uint32_t primitiveCode, uint32_t pinValue, uint32_t pinMask);

}  // namespace vk2::rend
