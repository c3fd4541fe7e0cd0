/*
 * Lays out write cursors over the locked vertex and index memory and converts floats into the
 * packed format of each vertex element. BeginVertexWrite gives every element of the vertex type a
 * pointer into the first vertex, and each element write then moves its own pointer on by one
 * stride. The elements of a vertex can therefore be written in any order. All state sits in one
 * global writer, whose bases and rooms must be set before BeginVertexWrite runs.
 */
#include "render/geometry/geometry_writer.h"

#include <cmath>
#include <cstring>

#include "platform/gpu/gpu_types.h"
#include "render/geometry/buffers_manager.h"
#include "render/geometry/vertex_types.h"

namespace vk2::rend {

namespace {

GeometryWriter g_writer;

// Truncation toward zero without the undefined conversions of NaN or
// out-of-range floats.
int32_t Trunc(float v) {
    // Only NaN differs from itself. The float 2147483647.0f is really 2^31, so the next test
    // catches exactly the values too large for the cast.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Round(float v) { return Trunc(std::floor(v * 255.0f + 0.5f)); }

bool Fits(const GeometryWriter* w, const uint8_t* p, uint32_t size) {
    if (!p || !w->vertexBase) return false;
    return p + size <= w->vertexBase + size_t(w->stride) * w->vertexRoom;
}

// The first element written for a vertex counts it, and the others find it already counted. With
// stride 24, a write at offset 0 moves that pointer to 24 and the count to 1; the write at offset
// 12 reaches 36, short of the 48 needed for 2.
void CountVertex(GeometryWriter* w, const uint8_t* p) {
    uint32_t n = w->verticesWritten;
    if (p >= w->vertexBase + size_t(w->stride) * (n + 1)) w->verticesWritten = n + 1;
}

}  // namespace

GeometryWriter& GetGeometryWriter() { return g_writer; }

void BeginVertexWrite(GeometryWriter* writer, uint32_t word) {
    uint32_t stride = 0;
    if (BuffersManager* m = GetBuffersManager()) {
        if (const VertexDeclarationRecord* d = m->GetVertexDeclaration(word)) stride = d->stride;
    }
    bool extended = IsExtendedVertexWord(word);
    uint32_t first = extended ? FirstVertexStream(word) : 0, last = extended ? LastVertexStream(word) : 0;
    // Without a declaration record the stride is summed from the streams' vertex types, so the
    // cursors still advance correctly.
    if (stride == 0)
        for (uint32_t s = first; s <= last && s < uint32_t(kVertexStreams); ++s)
            stride += VertexTypeStride(GetGeometryStreamFormat(word, int(s)));
    writer->stride = uint16_t(stride);
    writer->indexPointer = writer->indexBase;
    // Clearing every slot keeps elements of the previous vertex type from being written into this
    // one.
    for (int i = 0; i < kWriterSlots; ++i) {
        writer->sizes[i] = 0;
        writer->formats[i] = plat::DECLTYPE_UNUSED;
        writer->pointers[i] = nullptr;
    }
    uint8_t* p = writer->vertexBase;
    int texCoords = 0, colours = 0;
    for (uint32_t s = first; s <= last && s < uint32_t(kVertexStreams); ++s) {
        const VertexType& type = GetVertexType(GetGeometryStreamFormat(word, int(s)));
        uint32_t previous = 0;
        for (int i = 0; i < type.elementCount; ++i) {
            const VertexTypeElement& e = type.elements[i];
            uint32_t size = VertexFormatSize(e.format);
            // An element that shares its predecessor's offset steps back over it, so both slots
            // address the same bytes: after a 4-byte element at 12 the cursor is at 16 and returns
            // to 12.
            if (e.sameOffset && p) p -= previous;
            // Types with more than three texture coordinates or four colours do
            // not exist; such an element would get no slot.
            int slot = e.usage;
            if (e.usage == kUsageTexCoord) slot = texCoords < 3 ? kWriterTexCoord0 + texCoords : -1, ++texCoords;
            if (e.usage == kUsageColour) slot = colours < 4 ? kWriterColour0 + colours : -1, ++colours;
            if (slot >= 0 && slot < kWriterSlots) {
                writer->formats[slot] = e.format;
                writer->sizes[slot] = uint8_t(size);
                writer->pointers[slot] = p;
            }
            if (p) p += size;
            previous = size;
        }
    }
}

void WriteVertexElement(GeometryWriter* writer, int slot, float a, float b, float c, float d) {
    if (slot < 0 || slot >= kWriterSlots) return;
    uint8_t* p = writer->pointers[slot];
    uint32_t format = writer->formats[slot];
    // Half floats are not converted here; AppendElement can copy them as ready-made bytes. Slots
    // the vertex type lacks also stop here.
    if (format == plat::DECLTYPE_FLOAT16_2 || format == plat::DECLTYPE_FLOAT16_4 || format >= plat::DECLTYPE_UNUSED)
        return;
    uint32_t size = writer->sizes[slot];
    if (!Fits(writer, p, size)) return;
    const float v[4] = {a, b, c, d};
    switch (format) {
        case plat::DECLTYPE_FLOAT1:
        case plat::DECLTYPE_FLOAT2:
        case plat::DECLTYPE_FLOAT3:
        case plat::DECLTYPE_FLOAT4: std::memcpy(p, v, size); break;
        case plat::DECLTYPE_D3DCOLOR: {
            uint32_t r = uint32_t(Round(a)) & 255, g = uint32_t(Round(b)) & 255, bl = uint32_t(Round(c)) & 255,
                     al = uint32_t(Round(d)) & 255;
            // Red comes from a and alpha from d: (1, 0.5, 0, 1) packs to 0xFFFF8000, as 0.5 rounds
            // to 128.
            uint32_t packed = al << 24 | r << 16 | g << 8 | bl;
            std::memcpy(p, &packed, 4);
            break;
        }
        case plat::DECLTYPE_UBYTE4: {
            uint8_t q[4] = {uint8_t(Trunc(a)), uint8_t(Trunc(b)), uint8_t(Trunc(c)), uint8_t(Trunc(d))};
            std::memcpy(p, q, 4);
            break;
        }
        case plat::DECLTYPE_UBYTE4N: {
            uint8_t q[4] = {uint8_t(Round(a)), uint8_t(Round(b)), uint8_t(Round(c)), uint8_t(Round(d))};
            std::memcpy(p, q, 4);
            break;
        }
        case plat::DECLTYPE_SHORT2:
        case plat::DECLTYPE_SHORT4: {
            int16_t q[4] = {int16_t(Trunc(a)), int16_t(Trunc(b)), int16_t(Trunc(c)), int16_t(Trunc(d))};
            std::memcpy(p, q, size);
            break;
        }
        case plat::DECLTYPE_SHORT2N:
        case plat::DECLTYPE_SHORT4N: {
            int16_t q[4];
            // Scaled but truncated, unlike the rounded byte formats: 0.5 gives 16383 and -1 gives
            // -32767.
            for (int i = 0; i < 4; ++i) q[i] = int16_t(Trunc(v[i] * 32767.0f));
            std::memcpy(p, q, size);
            break;
        }
        case plat::DECLTYPE_USHORT2N:
        case plat::DECLTYPE_USHORT4N: {
            uint16_t q[4];
            for (int i = 0; i < 4; ++i) q[i] = uint16_t(Trunc(v[i] * 65535.0f));
            std::memcpy(p, q, size);
            break;
        }
        case plat::DECLTYPE_UDEC3: {
            // Takes whole numbers, ten bits each with a lowest, and ignores d: (1, 2, 3) packs to
            // 0x300801.
            uint32_t packed = (uint32_t(Trunc(a)) & 1023) | (uint32_t(Trunc(b)) & 1023) << 10 |
                              (uint32_t(Trunc(c)) & 1023) << 20;
            std::memcpy(p, &packed, 4);
            break;
        }
        case plat::DECLTYPE_DEC3N: {
            // The input is already scaled to whole numbers. Nine low bits are kept and bit 9
            // carries the sign, which is ten-bit two's complement for -512 to 511: -1 becomes
            // 0x3FF.
            auto field = [](float x) {
                int32_t i = Trunc(x);
                return (uint32_t(i) & 0x1FF) | (i < 0 ? 0x200u : 0u);
            };
            uint32_t packed = field(a) | field(b) << 10 | field(c) << 20;
            std::memcpy(p, &packed, 4);
            break;
        }
        default: return;
    }
    writer->pointers[slot] = p + writer->stride;
    CountVertex(writer, writer->pointers[slot]);
}

// Room is checked per quad, so a full buffer ends on a whole quad. Numbering restarts at vertex 0
// on each call; quad 1 with the flag gives 4, 5, 6, 4, 6, 7. Quad 16383 ends at 65535, the last
// vertex a 16-bit index can reach.
void WriteQuadIndices(GeometryWriter* writer, uint32_t quadCount, bool flag) {
    for (uint32_t q = 0; q < quadCount; ++q) {
        if (!writer->indexPointer || writer->indicesWritten + 6 > writer->indexRoom) return;
        uint16_t v = uint16_t(4 * q);
        const uint16_t with[6] = {v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3)};
        const uint16_t without[6] = {v, uint16_t(v + 2), uint16_t(v + 1), v, uint16_t(v + 3), uint16_t(v + 2)};
        std::memcpy(writer->indexPointer, flag ? with : without, sizeof(with));
        writer->indexPointer += 6;
        writer->indicesWritten += 6;
    }
}

void GeometryWriter::AppendElement(int texCoord, const void* source, GeometryWriter* writer) {
    int slot = kWriterTexCoord0 + texCoord;
    if (texCoord < 0 || slot >= kWriterColour0 || !source) return;
    uint8_t* p = writer->pointers[slot];
    uint32_t size = writer->sizes[slot];
    if (!size || !Fits(writer, p, size)) return;
    std::memcpy(p, source, size);
    writer->pointers[slot] = p + writer->stride;
    CountVertex(writer, writer->pointers[slot]);
}

void GeometryWriter::AppendColour(const void* source, GeometryWriter* writer) {
    uint8_t* p = writer->pointers[kWriterColour0];
    uint32_t size = writer->sizes[kWriterColour0];
    if (!source || !size || !Fits(writer, p, size)) return;
    std::memcpy(p, source, size);
    writer->pointers[kWriterColour0] = p + writer->stride;
    CountVertex(writer, writer->pointers[kWriterColour0]);
}

// The source must already have the locked layout, since bytes are copied unconverted. A batch that
// does not fit is dropped whole, and the 64-bit sum keeps a huge count from wrapping past that
// test.
void GeometryWriter::AppendVertices(const void* source, GeometryWriter* writer, uint32_t vertexCount) {
    if (!source || !writer->vertexBase) return;
    if (writer->verticesWritten + uint64_t(vertexCount) > writer->vertexRoom) return;
    size_t bytes = size_t(vertexCount) * writer->stride;
    std::memcpy(writer->vertexBase + size_t(writer->stride) * writer->verticesWritten, source, bytes);
    writer->verticesWritten += vertexCount;
    // Every slot moves on by the same amount, so element writes can continue after the copied
    // vertices.
    for (uint8_t*& p : writer->pointers)
        if (p) p += bytes;
}

}  // namespace vk2::rend
