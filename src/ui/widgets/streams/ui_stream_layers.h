// The window layers that draw a vertex stream filled from the window
// definition and a packet drawing that scripts fill.
#pragma once

#include "ui/layers/wnd_layer.h"
#include "ui/widgets/streams/ui_vertex_stream.h"

namespace vk2 {

class UiVertexStreamLayer : public VertexStreamLayer {
public:
    // "VertexStreamLayer": parent WndLayer.
    static ClassInfo s_classInfo;

    UiVertexStreamLayer();
    ~UiVertexStreamLayer() override;

    vk2Unk* GetVertexStream() override { return m_stream; }
    UiVertexStream* Stream() const { return m_stream; }
    // Moves the vertices by the window's move since they were placed;
    // moves of 0.001 or less are ignored.
    void UpdatePosition(float x, float y) override;
    void Draw(const UiRect& screen, const UiRect& visible) override;
    // The common keys, then "texture", "capacity" and "quads" or "vertices"
    // (the aspect table first); false for a malformed entry, which is still
    // appended with defaults.
    bool Load(const ScriptDict& entry, bool stretch) override;
    bool CopyFrom(const WndLayer* source) override;

    float originX = 0.0f, originY = 0.0f;

private:
    bool ReadQuads(const ScriptDict& list, float refW, float refH, float ox, float oy);
    bool ReadVertices(const ScriptDict& list, float refW, float refH, float ox, float oy);
    UiVertexStream* m_stream;
};

class UiPacketLayer : public PacketLayer {
public:
    // "PacketLayer": parent WndLayer.
    static ClassInfo s_classInfo;

    UiPacketLayer();
    ~UiPacketLayer() override;

    vk2Unk* GetPacketDrawing() override { return m_packets; }
    void Draw(const UiRect& screen, const UiRect& visible) override;

private:
    UiPacketDrawing* m_packets;
};

}  // namespace vk2
