#pragma once
// The one write cursor for vertices and indices of the locked geometry: one
// slot per element usage with its format and write pointer, the stride, and
// the counts locked and written. Writes that would pass the end of the
// locked range are dropped.
#include <cstdint>

namespace vk2::rend {

enum WriterSlot : int {
    kWriterPosition = 0,
    kWriterBlendWeight = 1,
    kWriterBlendIndices = 2,
    kWriterNormal = 3,
    kWriterTangent = 5,
    kWriterBinormal = 6,
    kWriterTexCoord0 = 8,  // 8 + n: texture coordinate n (n < 3)
    kWriterColour0 = 11,   // 11 + n: colour n (n < 4)
    kWriterSlots = 15,
};

struct GeometryWriter {
    uint8_t sizes[kWriterSlots] = {};
    uint8_t formats[kWriterSlots] = {};
    uint8_t* pointers[kWriterSlots] = {};
    uint16_t stride = 0;
    int32_t verticesLocked = 0, indicesLocked = 0;
    uint32_t verticesWritten = 0, indicesWritten = 0;
    uint16_t* indexPointer = nullptr;
    uint8_t* vertexBase = nullptr;
    uint16_t* indexBase = nullptr;
    // Room of the locks, in vertices and indices.
    uint32_t vertexRoom = 0, indexRoom = 0;

    // Copies one vertex's texture coordinate n (slot 8 + n) or colour 0
    // from the source bytes, or whole vertices, and advances.
    static void AppendElement(int texCoord, const void* source, GeometryWriter* writer);
    static void AppendVertices(const void* source, GeometryWriter* writer, uint32_t vertexCount);
    static void AppendColour(const void* source, GeometryWriter* writer);
};

GeometryWriter& GetGeometryWriter();

void BeginVertexWrite(GeometryWriter* writer, uint32_t vertexTypeWord);
void WriteVertexElement(GeometryWriter* writer, int slot, float a, float b, float c, float d);
// Six indices per quad starting at 0: with the flag v, v+1, v+2, v, v+2,
// v+3, without it v, v+2, v+1, v, v+3, v+2.
void WriteQuadIndices(GeometryWriter* writer, uint32_t quadCount, bool flag);

}  // namespace vk2::rend
