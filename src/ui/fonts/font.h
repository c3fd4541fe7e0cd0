// The record behind one font handle: what was asked for (a pattern or a
// description, a height, whether it follows the screen width) and the glyph
// set that serves it now. Created and owned by the font manager; scripts
// query it.
#pragma once

#include "core/registry/class_registry.h"
#include "ui/fonts/font_desc.h"

namespace vk2 {

class FontInternal;

class Font : public vk2Unk {
public:
    // "Font": parent vk2Unk, a factory, the fifteen script methods.
    static ClassInfo s_classInfo;

    Font() { SetClassInfo(&s_classInfo); }
    ~Font() override = default;

    // The glyph set's size in points (0 without one).
    float GetFontSize() const;
    bool IsSecondary() const;

    int handle = -1;
    FontInternal* internalFont = nullptr;  // not owned
    FontDesc fontDesc;
    FontName patternName;
    float height = 0;
    bool scaledForResolution = false;
    int defaultCharSpacing = 0;
    int defaultWordSpacing = 0;
    int defaultLineSpacing = 0;
};

}  // namespace vk2
