/*
 * Packs a GrassFile into bytes: signature, description, areas, table sizes, instance counts, then
 * the instances in the same cell order as their counts. Numbers are copied in the machine's own
 * byte order.
 */
#include "world/grass/grass_writer.h"

#include <cstring>

namespace vk2::rend::grass {

namespace {

struct Out {
    std::vector<uint8_t> b;
    void Raw(const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    void U32(uint32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void Text(const std::string& s) {
        // The length includes the closing zero: "abc" is stored as 4 followed by four bytes.
        U32(uint32_t(s.size() + 1));
        Raw(s.c_str(), s.size() + 1);
    }
};

}  // namespace

std::vector<uint8_t> BuildGrassFile(const GrassFile& f) {
    Out o;
    o.U32(uint32_t(f.signature));
    o.Text(f.description);
    o.U32(uint32_t(f.areas.size()));
    for (const Area& a : f.areas) {
        o.Text(a.texture);
        for (float v : {a.centerX, a.value1, a.centerZ, a.halfSizeX, a.value4, a.halfSizeZ, a.angle}) o.F32(v);
    }
    const uint32_t rows = f.rows ? f.rows : uint32_t(f.areas.size());
    const size_t entries = size_t(rows) * f.kindCount;
    size_t total = 0;
    // Cells missing from the vector count as empty, and cells beyond rows * kindCount are left out
    // here and in both loops below.
    for (size_t j = 0; j < entries; ++j) total += j < f.cells.size() ? f.cells[j].size() : 0;
    o.U32(rows);
    o.U32(f.kindCount);
    o.U32(total ? 1u : 0u);
    for (size_t j = 0; j < entries; ++j) o.U32(uint32_t(j < f.cells.size() ? f.cells[j].size() : 0));
    for (size_t j = 0; j < entries && j < f.cells.size(); ++j)
        for (const Instance& i : f.cells[j]) o.Raw(&i, sizeof i);
    return o.b;
}

}  // namespace vk2::rend::grass
