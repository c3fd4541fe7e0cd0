// The animated cursor: read from a "Cursor" block, its frames are texture
// resources named after a base ("arrow" or "arrow_01" ... "arrow_NN"), each
// referenced while the cursor holds it.
#pragma once

#include <vector>

#include "core/text/fixed_string.h"
#include "ui/services/ui_widget_services.h"

namespace vk2 {

class Lexan;
class UiResourceManager;

class UiCursor : public Cursor {
public:
    static constexpr int32_t kMaxFrames = 256;

    UiCursor() = default;
    ~UiCursor() override;

    // Reads the keys of a block (to the end of the lexer's source) and looks
    // the frames up in the store; false without a name or a texture base, or
    // with a frame count outside 0 ... 256.
    bool Read(Lexan& lexer, UiResourceManager* store);
    void LoadFrames(const char* base, int32_t count);
    void ReleaseFrames();

    const char* GetName() const override { return m_name.CStr(); }
    int32_t GetNumFrames() const override { return int32_t(m_frames.size()); }
    UiResourceHandle GetTextureForFrame(int32_t index) const override {
        return uint32_t(index) < m_frames.size() ? m_frames[size_t(index)] : kUiResourceNone;
    }
    void Update(float dt) override;
    uint32_t GetCurFrame() const override { return static_cast<uint32_t>(m_curFrame); }
    void SetCurFrame(uint32_t frame) override {
        if (frame < m_frames.size()) m_curFrame = float(frame);
    }
    float GetWidth() const override { return m_width; }
    float GetHeight() const override { return m_height; }
    float GetSpotX() const override { return m_spotX; }
    float GetSpotY() const override { return m_spotY; }
    float GetFps() const override { return m_fps; }
    float CurFrameValue() const { return m_curFrame; }
    void SetCurFrameValue(float f) { m_curFrame = f; }

private:
    UiResourceManager* Store() const;

    FixedString<59> m_name;
    std::vector<UiResourceHandle> m_frames;
    float m_width = 0.0f, m_height = 0.0f;
    float m_spotX = 0.0f, m_spotY = 0.0f;
    float m_fps = 0.0f;
    float m_curFrame = 0.0f;
    UiResourceManager* m_store = nullptr;
};

// The class record with its 12 script methods and the factory.
void InstallCursorClass();

}  // namespace vk2
