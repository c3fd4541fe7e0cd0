// The nine-part frame: four corners, four edges and a background, each a
// texture resource named in the frame's block; sizes are given in pixels of
// the screen's reference resolution and kept in virtual units.
#pragma once

#include "core/text/fixed_string.h"
#include "ui/widgets/frames/wnd_frame.h"

namespace vk2 {

enum BorderFramePart : int32_t {
    kFrameCornerLT = 0,
    kFrameCornerRT,
    kFrameCornerLB,
    kFrameCornerRB,
    kFrameBorderL,
    kFrameBorderT,
    kFrameBorderR,
    kFrameBorderB,
    kFrameBackground,
    kFramePartCount,
};

class BorderFrame : public WndFrame {
public:
    // "BorderFrame": parent WndFrame, created by name.
    static ClassInfo s_classInfo;

    BorderFrame();
    ~BorderFrame() override;

    void Draw(const UiRect& rect, const UiRect& clip, uint32_t colour) override;
    // Reads the keys to the end of the source; false when a part names no
    // texture (that part is not drawn).
    bool Load(Lexan& lexer) override;

    // The part's texture handle; -1 outside the parts in use.
    UiResourceHandle GetTexture(int32_t index) const {
        return index >= 0 && index < m_handleCount ? m_handles[index] : kUiResourceNone;
    }
    const char* GetTextureName(int32_t index) const {
        return index >= 0 && index < m_nameCount ? m_names[index].CStr() : "";
    }
    float BorderWidth() const { return m_border[0]; }
    float BorderHeight() const { return m_border[1]; }
    float VisibleBorderWidth() const { return m_visibleBorder[0]; }
    float VisibleBorderHeight() const { return m_visibleBorder[1]; }
    float CornerWidth() const { return m_corner[0]; }
    float CornerHeight() const { return m_corner[1]; }
    bool IsBgInner() const { return m_innerBg; }

private:
    void ReleaseTextures();

    int32_t m_nameCount = 0;
    FixedString<59> m_names[kFramePartCount];
    int32_t m_handleCount = 0;
    UiResourceHandle m_handles[kFramePartCount];
    float m_border[2] = {0, 0};
    float m_visibleBorder[2] = {0, 0};
    float m_corner[2] = {0, 0};
    bool m_innerBg = false;
};

void InstallFrameClasses();

}  // namespace vk2
