/*
 * Keeps a shadow stack for each tracked state and sends changes on to the device through
 * SetRenderStateCached. Push and pop move a slot's depth and record the value in current, while a
 * technique writes over the stack top and marks the slot in overrideMask. That split lets the next
 * technique, or a push, bring the older value back from current. The view and projection stacks
 * work alike but mark shader parameters dirty instead of setting device states. The data sits in
 * file-level globals without locking, so calls must not overlap between threads.
 */
#include "render/commands/tracked_states.h"

#include "core/kernel/logger.h"
#include "platform/gpu/gpu_types.h"
#include "render/commands/global_params.h"
#include "render/device/render_device.h"
#include "render/material/technique.h"

namespace vk2::rend {

namespace {

TrackedStates g_states;
MatrixStack g_view;
MatrixStack g_proj;

// Indexed by TrackedSlot, so the order must follow the enum: entry 3 is the cull value 1, which
// reaches the device as 2.
constexpr int32_t kResetValues[kTrackedSlots] = {0, 0, 0, 1, 3, 2, 0, 0, 1, 15, 0, 0, -1, 0, -1, 7};

// Source and destination factors of the blend codes 1..8 (0: blending off).
struct BlendPair {
    uint32_t src, dst;
};
// Entry 0 only fills the index, since ApplyBlend returns on code 0 before it reads the table.
constexpr BlendPair kBlendCodes[9] = {
    {0, 0},
    {plat::BLEND_ONE, plat::BLEND_ONE},
    {plat::BLEND_SRCALPHA, plat::BLEND_INVSRCALPHA},
    {plat::BLEND_ONE, plat::BLEND_INVSRCALPHA},
    {plat::BLEND_DESTCOLOR, plat::BLEND_ZERO},
    {plat::BLEND_DESTCOLOR, plat::BLEND_SRCCOLOR},
    {plat::BLEND_ONE, plat::BLEND_SRCCOLOR},
    {plat::BLEND_SRCCOLOR, plat::BLEND_INVSRCALPHA},
    {plat::BLEND_ZERO, plat::BLEND_ZERO},
};

bool ValidSlot(int slot, const char* what) {
    if (slot >= 0 && slot < kTrackedSlots) return true;
    VK2_ERROR("%s: no tracked render state %d", what, slot);
    return false;
}

void ApplyBlend(int32_t code, uint32_t enableState, uint32_t srcState, uint32_t dstState) {
    if (code == 0) {
        // The value comes first and the state second. Switching blending off leaves the factor
        // states as they were.
        SetRenderStateCached(0, enableState);
        return;
    }
    // Codes outside the table would read past it: they leave the states alone.
    if (code < 0 || code > 8) return;
    SetRenderStateCached(1, enableState);
    SetRenderStateCached(kBlendCodes[code].src, srcState);
    SetRenderStateCached(kBlendCodes[code].dst, dstState);
}

}  // namespace

TrackedStates& GetTrackedStates() { return g_states; }

int32_t TrackedResetValue(int slot) { return slot >= 0 && slot < kTrackedSlots ? kResetValues[slot] : 0; }

int32_t TrackedTop(int slot) {
    if (slot < 0 || slot >= kTrackedSlots) return 0;
    return g_states.stack[slot][g_states.depth[slot]];
}

void WriteTrackedTop(int slot, int32_t value) {
    if (slot < 0 || slot >= kTrackedSlots) return;
    g_states.stack[slot][g_states.depth[slot]] = value;
}

void ApplyTrackedRenderState(int slot, int32_t value) {
    if (!ValidSlot(slot, "ApplyTrackedRenderState")) return;
    uint32_t v = static_cast<uint32_t>(value);
    switch (slot) {
        case kSlotBlend: ApplyBlend(value, plat::RS_ALPHABLENDENABLE, plat::RS_SRCBLEND, plat::RS_DESTBLEND); break;
        case kSlotBlendAlpha:
            ApplyBlend(value, plat::RS_SEPARATEALPHABLENDENABLE, plat::RS_SRCBLENDALPHA, plat::RS_DESTBLENDALPHA);
            break;
        // The three enabled modes also choose a depth function, so this slot and kSlotZFunc share
        // RS_ZFUNC and the later call wins. Value 0 turns the depth test off and leaves the write
        // flag and the function alone.
        case kSlotZbState: {
            int32_t zfunc = -1;
            switch (value) {
                case 0: SetRenderStateCached(0, plat::RS_ZENABLE); break;
                case 1:
                    SetRenderStateCached(1, plat::RS_ZENABLE);
                    SetRenderStateCached(1, plat::RS_ZWRITEENABLE);
                    zfunc = 3;
                    break;
                case 2:
                    SetRenderStateCached(1, plat::RS_ZENABLE);
                    SetRenderStateCached(0, plat::RS_ZWRITEENABLE);
                    zfunc = 3;
                    break;
                case 3:
                    SetRenderStateCached(1, plat::RS_ZENABLE);
                    SetRenderStateCached(1, plat::RS_ZWRITEENABLE);
                    zfunc = 7;
                    break;
                default: break;
            }
            if (zfunc >= 0) {
                SetRenderStateCached(uint32_t(zfunc) + 1, plat::RS_ZFUNC);
                // Mode 3 gives zfunc 7: the device gets 8 and the top of kSlotZFunc gets 7, so
                // TrackedTop(kSlotZFunc) reports what was set here.
                WriteTrackedTop(kSlotZFunc, zfunc);
            }
            break;
        }
        case kSlotCull:
            // Tracked values count from 0 and the device's from 1, so 0..2 become 1..3; other
            // values are dropped without a log.
            if (value >= 0 && value <= 2) SetRenderStateCached(v + 1, plat::RS_CULLMODE);
            break;
        case kSlotZFunc:
            if (value >= 0 && value <= 7) SetRenderStateCached(v + 1, plat::RS_ZFUNC);
            break;
        case kSlotFillMode:
            if (value >= 0 && value <= 2) SetRenderStateCached(v + 1, plat::RS_FILLMODE);
            break;
        case kSlotZBias: SetRenderStateCached(v, plat::RS_DEPTHBIAS); break;
        case kSlotZBiasSlopeScale: SetRenderStateCached(v, plat::RS_SLOPESCALEDEPTHBIAS); break;
        case kSlotPointSize: SetRenderStateCached(v, plat::RS_POINTSIZE); break;
        case kSlotColorWrite: SetRenderStateCached(v & 15, plat::RS_COLORWRITEENABLE); break;
        case kSlotMsaa: SetRenderStateCached(v, plat::RS_MULTISAMPLEANTIALIAS); break;
        case kSlotStencilEnable: SetRenderStateCached(v, plat::RS_STENCILENABLE); break;
        case kSlotStencilMask: SetRenderStateCached(v, plat::RS_STENCILMASK); break;
        case kSlotStencilRef: SetRenderStateCached(v, plat::RS_STENCILREF); break;
        case kSlotStencilWriteMask: SetRenderStateCached(v, plat::RS_STENCILWRITEMASK); break;
        case kSlotStencilFunc:
            if (value >= 0 && value <= 7) SetRenderStateCached(v + 1, plat::RS_STENCILFUNC);
            break;
        default: break;
    }
}

void PushRenderState(int slot, int32_t value) {
    if (!ValidSlot(slot, "PushRenderState")) return;
    TrackedStates& s = g_states;
    // While a technique overrides the slot, the top holds the technique's value. It is put back to
    // current first: with current 2 and an override of 5, pushing 1 leaves 2 below it, and a later
    // pop returns to 2, not 5.
    if (s.overrideMask & (1u << slot)) {
        ApplyTrackedRenderState(slot, s.current[slot]);
        WriteTrackedTop(slot, s.current[slot]);
        s.overrideMask &= ~(1u << slot);
    }
    if (s.depth[slot] + 1 >= kStateStackLevels)
        VK2_ERROR("PushRenderState: the stack of render state %d is full; its top is replaced", slot);
    else
        ++s.depth[slot];
    WriteTrackedTop(slot, value);
    ApplyTrackedRenderState(slot, value);
    s.current[slot] = value;
}

void PopRenderState(int slot) {
    if (!ValidSlot(slot, "PopRenderState")) return;
    TrackedStates& s = g_states;
    if (s.depth[slot] == 0)
        VK2_ERROR("PopRenderState: the stack of render state %d is empty", slot);
    else
        --s.depth[slot];
    int32_t value = TrackedTop(slot);
    ApplyTrackedRenderState(slot, value);
    WriteTrackedTop(slot, value);
    s.current[slot] = value;
}

void SetTrackedRenderState(int slot, int32_t value) {
    if (!ValidSlot(slot, "SetTrackedRenderState")) return;
    ApplyTrackedRenderState(slot, value);
    WriteTrackedTop(slot, value);
}

void ResetTrackedRenderStates() {
    for (int slot = 0; slot < kTrackedSlots; ++slot) {
        g_states.depth[slot] = 0;
        g_states.stack[slot][0] = kResetValues[slot];
        // Slots run upwards, so kSlotZFunc (4) comes after kSlotZbState (2) and its own reset
        // value has the last word on RS_ZFUNC.
        ApplyTrackedRenderState(slot, kResetValues[slot]);
    }
}

MatrixStack& ViewStack() { return g_view; }
MatrixStack& ProjStack() { return g_proj; }

void ResetMatrixStacks() {
    g_view.depth = 0;
    g_proj.depth = 0;
    g_view.levels[0].SetIdentity();
    g_proj.levels[0].SetIdentity();
}

namespace {
// Bits of the global parameters to recompute: 0x7 for the view and 0x212 for the projection. Bit 1
// is in both, so a change of either matrix marks it.
constexpr uint32_t kViewDirty = (1u << 0) | (1u << 1) | (1u << 2);
constexpr uint32_t kProjDirty = (1u << 1) | (1u << 4) | (1u << 9);

void PushMatrix(MatrixStack& stack, const Matrix44& m, const char* name) {
    if (stack.depth + 1 >= kStateStackLevels)
        VK2_ERROR("%s: the matrix stack is full; its top is replaced", name);
    else
        ++stack.depth;
    // m may refer to the old top of the same stack: raising the depth does not move the levels, so
    // the copy still reads the right matrix.
    stack.Top() = m;
}

void PopMatrix(MatrixStack& stack, const char* name) {
    if (stack.depth == 0)
        VK2_ERROR("%s: the matrix stack is empty", name);
    else
        --stack.depth;
}
}  // namespace

void PushViewMatrix(const Matrix44& m) {
    PushMatrix(g_view, m, "PushViewMatrix");
    MarkGlobalParamsDirty(kViewDirty);
}

void PushProjMatrix(const Matrix44& m) {
    PushMatrix(g_proj, m, "PushProjMatrix");
    MarkGlobalParamsDirty(kProjDirty);
}

void PopViewMatrix() {
    PopMatrix(g_view, "PopViewMatrix");
    MarkGlobalParamsDirty(kViewDirty);
}

void PopProjMatrix() {
    PopMatrix(g_proj, "PopProjMatrix");
    MarkGlobalParamsDirty(kProjDirty);
}

// Example: slots 0 and 1 were overridden before and tech sets slots 1 and 2. The first loop writes
// 1 and 2, the second puts slot 0 back to current, and the mask goes from 0x3 to 0x6. tech is read
// without a null check.
void ApplyTechniqueStates(const Technique* tech) {
    TrackedStates& ts = GetTrackedStates();
    for (int s = 0; s < kTrackedSlots; ++s) {
        if (tech->stateMask & (1u << s)) {
            ApplyTrackedRenderState(s, tech->stateValues[s]);
            WriteTrackedTop(s, tech->stateValues[s]);
        }
    }
    for (int s = 0; s < kTrackedSlots; ++s) {
        if ((ts.overrideMask & (1u << s)) && !(tech->stateMask & (1u << s))) {
            ApplyTrackedRenderState(s, ts.current[s]);
            WriteTrackedTop(s, ts.current[s]);
        }
    }
    // Stored last because the second loop still needs the previous technique's mask; 0xFFFF keeps
    // the 16 existing slots.
    ts.overrideMask = tech->stateMask & 0xFFFF;
}

}  // namespace vk2::rend
