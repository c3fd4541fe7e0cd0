// The window frame base: a decoration drawn into a rectangle, the payload
// of a FRAME resource. The base draws nothing and reads nothing; frame
// classes derive from it and are created by class name.
#pragma once

#include <cstdint>

#include "core/registry/class_registry.h"
#include "ui/layers/wnd_layer.h"

namespace vk2 {

class Lexan;

class WndFrame : public vk2Unk {
public:
    // "WndFrame": parent vk2Unk, created by name.
    static ClassInfo s_classInfo;

    WndFrame() { SetClassInfo(&s_classInfo); }
    ~WndFrame() override = default;

    virtual void Draw(const UiRect& rect, const UiRect& clip, uint32_t colour);
    // Reads the frame's own keys from the rest of its block; false when the
    // definition is unusable.
    virtual bool Load(Lexan& lexer);
};

}  // namespace vk2
