// A script-built list of 2D vertices with one texture, drawn in one piece by
// the drawer; and the packet drawing, a recorded little drawing program of
// state changes, textured rectangles and texts replayed every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "ui/services/ui_widget_services.h"

namespace vk2 {

class UiVertexStream : public VertexStream {
public:
    static constexpr uint32_t kMaxVertices = 1u << 22;

    UiVertexStream() = default;
    ~UiVertexStream() override;

    int32_t GetNumVertices() const override { return int32_t(vertices.size()); }
    void GetVertexXY(int32_t index, float& x, float& y) const override;

    // False (an ERROR, nothing changed) past the size limit.
    bool Reserve(uint32_t n);
    uint32_t Capacity() const { return uint32_t(vertices.capacity()); }
    bool SetSize(uint32_t n);
    void Clear() { vertices.clear(); }
    bool PushVertex(float x, float y, uint32_t colour, float u, float v);
    bool PushQuad(const UiRect& r, uint32_t colour, float u0, float v0, float u1, float v1);
    void PopVertices(uint32_t n);
    void PopQuads(uint32_t n);
    // Indices outside the stream change nothing.
    void SwapVertices(uint32_t i, uint32_t j);
    void SwapQuads(uint32_t i, uint32_t j);
    void SetVertex(uint32_t i, float x, float y, uint32_t colour, float u, float v);
    void SetQuad(uint32_t q, const UiRect& r, uint32_t colour, float u0, float v0, float u1, float v1);
    void SetPos(uint32_t i, float x, float y);
    void SetQuadRect(uint32_t q, const UiRect& r);
    void SetColor(uint32_t i, uint32_t colour);
    void SetQuadColor(uint32_t q, uint32_t colour);
    void SetColorOnRange(uint32_t first, uint32_t count, uint32_t colour);
    void SetTcs(uint32_t i, float u, float v);
    void SetQuadTcs(uint32_t q, float u0, float v0, float u1, float v1);
    void SetTexture(UiResourceHandle handle);
    bool HasQuad(uint32_t q) const { return q < vertices.size() / 4; }
    bool HasVertex(uint32_t i) const { return i < vertices.size(); }
    // Moves every vertex.
    void Offset(float dx, float dy);
    // Empties, takes the other's capacity, texture and vertices.
    void CopyFrom(const UiVertexStream& other);

    static float ReadCoord(int16_t c) { return float(c) * 0.00048829615f; }
};

enum PacketKind : int32_t {
    kPacketText = 0,
    kPacketTexture,
    kPacketColor,
    kPacketRect,
    kPacketClipRect,
    kPacketMaskTexture1,
    kPacketMaskRect1,
    kPacketMaskTexture2,
    kPacketMaskRect2,
    kPacketBlendMode,
    kPacketTextureUV,
    kPacketFont,
    kPacketTextFormatFlags,
    kPacketTextSpacings,
    kPacketAngle,
    kPacketUVAngle,
    kPacketRotationCenter,
    kPacketKindCount,
};

struct DrawPacket {
    int32_t kind = 0;
    float f[4] = {};  // rectangles, spacings, angles, centres
    int32_t i = 0;    // handles, blend mode
    uint32_t u = 0;   // colours, flags
    std::u16string text;
};

class UiPacketDrawing : public vk2Unk {
public:
    static constexpr uint32_t kMaxPackets = 1u << 20;

    UiPacketDrawing() { SetClassInfo(&g_packetDrawingClassInfo); }
    ~UiPacketDrawing() override = default;

    void Draw();
    bool Append(const DrawPacket& p);
    void Reserve(uint32_t n);
    void Reset();
    void PopItems(uint32_t n);
    void SwapItems(uint32_t a, uint32_t b);
    // The packet of that kind at the index, else null.
    DrawPacket* Find(uint32_t index, int32_t kind);
    uint32_t Size() const { return uint32_t(m_packets.size()); }

private:
    struct State {
        uint32_t colour = 0xFFFFFFFFu;
        UiRect rect{}, clip{0, 0, 1024, 768};
        UiResourceHandle mask1 = kUiResourceNone, mask2 = kUiResourceNone;
        UiRect maskRect1{}, maskRect2{};
        int32_t blend = 2;
        float uv[4] = {0, 0, 1, 1};
        int32_t font = -1;
        uint32_t format = 0;
        float spacing[3] = {};
        float angle = 0, uvAngle = 0;
        float centre[2] = {};
        bool textMode = false, maskActive = false, maskDirty = false;
    };
    void EndMasks();
    void ApplyMasks();
    void RefreshMasks();
    void DrawText(const std::u16string& text);
    void DrawTexture(UiResourceHandle handle);
    void Finish();

    std::vector<DrawPacket> m_packets;
    State m_s;
};

// The VertexStream and PacketDrawing records, the stream and packet layers.
void InstallStreamClasses();

}  // namespace vk2
