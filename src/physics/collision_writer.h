/*
 * Collects bodies, shapes and geometry blocks in plain lists and lays them out as one image. Build
 * sizes the record area up front, gathers texts and blocks in two side buffers while it fills the
 * records, then appends both. Text and block offsets count from the start of their own area, so
 * they can be written before that area has its place. The lists aren't checked, so indices and
 * counts must already agree.
 */
#pragma once
// Writes collision model images: header, records, text area and data area
// laid out as the exporter writes them, and the model physics file (".mdp")
// that carries one. The data tools write the game's collision models with
// it; the tests build their images in memory.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/chunk_file.h"

namespace vk2 {

// The chunk type of a model physics file that holds the collision image.
constexpr uint32_t kModelPhysicsChunk = 9;


class CollisionWriter {
public:
    struct Body {
        float transform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        std::string name = "body";
        std::string second = "";
        int32_t first = 0;
        int32_t count = 1;
    };
    struct Shape {
        float transform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        int32_t type = 2;
        std::string name = "shape";
        std::string material = "wood";
        // A non-empty block replaces the first two words with its size and offset; only the third
        // is then kept.
        uint32_t params[3] = {};
        std::vector<uint8_t> block;  // hull or mesh data, placed in the data area
    };

    int32_t version = 10;
    int32_t reserved = 0;
    std::vector<Body> bodies;
    std::vector<Shape> shapes;
    int32_t joints = 0;
    std::string jointText = "joint";
    // Overrides of the stored counts (-1: the real count).
    int32_t storedBodies = -1;
    // Only the header word changes, the layout still follows the real lists: one shape with
    // storedShapes 0 gives a header count of 0 and still one 76-byte record.
    int32_t storedShapes = -1;

    static uint32_t Bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    static Shape Box(float x, float y, float z)
    {
        Shape s;
        s.type = 2;
        s.params[0] = Bits(x);
        s.params[1] = Bits(y);
        s.params[2] = Bits(z);
        return s;
    }
    static CollisionWriter OneBox()
    {
        CollisionWriter image;
        image.bodies.push_back(Body());
        image.shapes.push_back(Box(0.5f, 1.0f, 1.5f));
        return image;
    }

    // Low byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01. The vector
    // isn't grown, so at + 4 must not exceed its size.
    static void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    static void PutF(std::vector<uint8_t>& out, size_t at, float f) { Put32(out, at, Bits(f)); }

    // A convex hull block of the given points (x, y, z each).
    static std::vector<uint8_t> HullBlock(const std::vector<float>& points)
    {
        const uint32_t n = static_cast<uint32_t>(points.size() / 3);
        // 80 bytes, then 16 per point with the fourth float left zero: 8 points give 80 + 128 =
        // 208 bytes. An incomplete last triple is dropped.
        std::vector<uint8_t> b(80 + 16 * n, 0);
        Put32(b, 48, n);
        for (uint32_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                PutF(b, 80 + 16 * i + 4 * k, points[3 * i + k]);
        return b;
    }
    // A triangle mesh block: three-component vertices, 32-bit indices, and
    // a few bytes standing for the stored tree.
    static std::vector<uint8_t> MeshBlock(const std::vector<float>& vertices,
                                          const std::vector<uint32_t>& indices)
    {
        const uint32_t v = static_cast<uint32_t>(vertices.size() / 3);
        const uint32_t t = static_cast<uint32_t>(indices.size() / 3);
        // Both lists must hold whole triples, since the index position comes from the rounded-down
        // vertex count. With 4 vertices and 2 triangles the vertices start at 240, the indices at
        // 240 + 48 = 288 and the closing 16 bytes at 312, 328 in all.
        std::vector<uint8_t> b(240 + 12 * v + 4 * indices.size() + 16, 0);
        b[176] = 1;
        b[177] = 0;
        Put32(b, 208, t);
        Put32(b, 216, 12);
        Put32(b, 220, v);
        Put32(b, 228, 12);
        Put32(b, 232, 2);
        for (size_t i = 0; i < vertices.size(); ++i)
            PutF(b, 240 + 4 * i, vertices[i]);
        for (size_t i = 0; i < indices.size(); ++i)
            Put32(b, 240 + 12 * v + 4 * i, indices[i]);
        return b;
    }

    std::vector<uint8_t> Build() const
    {
        std::string text;
        // Returns where the text starts within the text area. Equal texts aren't shared: each call
        // appends its own copy with a terminator.
        auto addText = [&text](const std::string& s) {
            const uint32_t at = static_cast<uint32_t>(text.size());
            text += s;
            text.push_back('\0');
            return at;
        };
        // Must count the same records as the loops below, which write into this space without
        // growing it: one body, one shape and no joint give 24 + 68 + 76 = 168.
        const size_t textBase = 24 + 68 * bodies.size() + 76 * shapes.size() + 136 * size_t(joints);
        std::vector<uint8_t> out(textBase, 0);
        Put32(out, 0, static_cast<uint32_t>(version));
        Put32(out, 4, static_cast<uint32_t>(storedBodies >= 0 ? storedBodies : int32_t(bodies.size())));
        Put32(out, 8, static_cast<uint32_t>(storedShapes >= 0 ? storedShapes : int32_t(shapes.size())));
        Put32(out, 12, static_cast<uint32_t>(joints));
        Put32(out, 16, static_cast<uint32_t>(reserved));
        for (size_t i = 0; i < bodies.size(); ++i) {
            const size_t at = 24 + 68 * i;
            for (int k = 0; k < 12; ++k)
                PutF(out, at + 4 * k, bodies[i].transform[k]);
            Put32(out, at + 52, addText(bodies[i].name));
            Put32(out, at + 56, addText(bodies[i].second));
            Put32(out, at + 60, static_cast<uint32_t>(bodies[i].first));
            Put32(out, at + 64, static_cast<uint32_t>(bodies[i].count));
        }
        std::vector<uint8_t> data;
        for (size_t i = 0; i < shapes.size(); ++i) {
            const Shape& s = shapes[i];
            const size_t at = 24 + 68 * bodies.size() + 76 * i;
            for (int k = 0; k < 12; ++k)
                PutF(out, at + 4 * k, s.transform[k]);
            Put32(out, at + 52, static_cast<uint32_t>(s.type));
            Put32(out, at + 56, addText(s.name));
            Put32(out, at + 60, addText(s.material));
            uint32_t params[3] = {s.params[0], s.params[1], s.params[2]};
            if (!s.block.empty()) {
                // The size is stored without padding, and the offset is taken before the block is
                // appended. Padding then starts the next block on a multiple of 16: after a first
                // block of 328 bytes it begins at 336.
                params[0] = static_cast<uint32_t>(s.block.size());
                params[1] = static_cast<uint32_t>(data.size());
                data.insert(data.end(), s.block.begin(), s.block.end());
                data.resize((data.size() + 15) & ~size_t(15), 0);
            }
            for (int k = 0; k < 3; ++k)
                Put32(out, at + 64 + 4 * k, params[k]);
        }
        for (int32_t j = 0; j < joints; ++j) {
            const size_t at = 24 + 68 * bodies.size() + 76 * shapes.size() + 136 * size_t(j);
            // The other bytes of the joint record stay zero.
            Put32(out, at + 120, addText(jointText));
        }
        out.insert(out.end(), text.begin(), text.end());
        // The data area starts on a multiple of 16, so a length of 185 becomes 192. Its offset can
        // go into the header only now, once all texts are in.
        out.resize((out.size() + 15) & ~size_t(15), 0);
        Put32(out, 20, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};


// A model physics file (chunk file of type "MODEL") holding the image.
inline std::vector<uint8_t> BuildModelPhysicsFile(const std::vector<uint8_t>& image)
{
    ChunkFileWriter writer;
    writer.typeName = "MODEL";
    const int chunk = writer.AddChunk(kModelPhysicsChunk);
    writer.AddData(chunk, static_cast<uint32_t>(image.size()), image.data());
    return writer.Build();
}

}  // namespace vk2
