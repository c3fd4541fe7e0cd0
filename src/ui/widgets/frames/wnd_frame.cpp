/*
 * Supplies the frame base, which draws nothing and accepts any block, and lets scripts draw a
 * frame of any derived class through the virtual Draw.
 */
#include "ui/widgets/frames/wnd_frame.h"

#include "script/script_method_args.h"

namespace vk2 {

namespace {

// Arguments 1 to 4 give the rectangle, 5 to 8 the clip and 9 the colour.
int FrameDraw(ScriptMethodArgs* a) {
    auto* f = a->Self<WndFrame>(WndFrame::s_classInfo);
    const float x = a->GetFloat(1), y = a->GetFloat(2), w = a->GetFloat(3), h = a->GetFloat(4);
    const float cx = a->GetFloat(5), cy = a->GetFloat(6), cw = a->GetFloat(7), ch = a->GetFloat(8);
    const uint32_t colour = a->GetUInt(9);
    if (f) f->Draw({x, y, (x + w) - x, (y + h) - y}, {cx, cy, (cx + cw) - cx, (cy + ch) - cy}, colour);
    return 0;
}

const ScriptMethod kFrameMethods[] = {{"Draw", FrameDraw}, {nullptr, nullptr}};

}  // namespace

ClassInfo WndFrame::s_classInfo("WndFrame", sizeof(WndFrame), CreateClassInstance<WndFrame>, DestroyClassInstance,
                                &vk2Unk::s_classInfo, kFrameMethods);

void WndFrame::Draw(const UiRect&, const UiRect&, uint32_t) {}

bool WndFrame::Load(Lexan&) { return true; }

}  // namespace vk2
