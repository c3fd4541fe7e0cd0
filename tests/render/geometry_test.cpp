// Vertex types, the geometry writer, geometry and the buffers manager on
// the recording backend.
#include <cstring>

#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/render_fixture.h"

namespace vk2::rend::test {
namespace {

// A stride is the sum of its element sizes, so a wrong size for one letter shows up in each row
// that uses it. XT is 12 + 8 = 20 bytes; XNpApBpTTn is 12 + 4 + 4 + 4 + 8 + 4 = 36.
TEST(VertexTypes, TableStrides) {
    struct {
        const char* name;
        uint32_t stride;
    } cases[] = {{"X", 12},           {"XT", 20},     {"XNpApBpTTn", 36}, {"XNTIW", 40},
                 {"XNpApCCCT", 40},   {"C", 4},       {"XNpApBpTTnIW", 48}, {"X2TpC", 16},
                 {"XNATIW", 48},      {"X2I2", 12}};
    for (const auto& c : cases) EXPECT_EQ(VertexTypeStride(FindVertexType(c.name)), c.stride) << c.name;
    // The ids are table positions packed into vertex type words, so reordering the table would
    // change them. The tests below rely on 14 and 29.
    EXPECT_EQ(FindVertexType("XNT"), 14u);
    EXPECT_EQ(FindVertexType("NpAp"), 29u);
}

TEST(VertexTypes, TextForms) {
    EXPECT_EQ(ParseVertexType("XNT"), 14u);
    EXPECT_EQ(ParseVertexType("0XNT"), 14u);
    // In the text form a digit names the stream and an underscore separates streams, so this word
    // carries format 14 in stream 0 and format 29 in stream 1.
    uint32_t w = ParseVertexType("0XNT_1NpAp");
    EXPECT_EQ(GetGeometryStreamFormat(w, 0), 14u);
    EXPECT_EQ(GetGeometryStreamFormat(w, 1), 29u);
    EXPECT_EQ(FirstVertexStream(w), 0u);
    EXPECT_EQ(LastVertexStream(w), 1u);
    // Bit 15 is set for this two-stream word but clear for the single-stream word below, even
    // though that one uses stream 1. It therefore can't be read as "a stream other than 0 is
    // present".
    EXPECT_NE(w & (1u << 15), 0u);
    EXPECT_STREQ(GetVertexTypeName(w).CStr(), "0XNT_1NpAp");
    uint32_t one = ParseVertexType("1XT");
    EXPECT_EQ(GetGeometryStreamFormat(one, 1), 2u);
    EXPECT_EQ(FirstVertexStream(one), 1u);
    EXPECT_EQ(LastVertexStream(one), 1u);
    EXPECT_EQ(one & (1u << 15), 0u);
    EXPECT_EQ(CountVertexStreams(w), 2);
    // A plain id in stream 0 prints without its digit, so "0XNT" does not come back as the same
    // text, although both forms parse to 14.
    EXPECT_STREQ(GetVertexTypeName(14).CStr(), "XNT");
    EXPECT_EQ(ParseVertexType("Bogus"), 0u);
    // One unknown part rejects the whole word; the valid 0XT before it is not kept.
    EXPECT_EQ(ParseVertexType("0XT_Bogus"), 0u);
    EXPECT_EQ(ParseVertexType("7XT"), 0u);  // streams go up to 4
    EXPECT_EQ(ParseVertexType(nullptr), 0u);
    // Streams 3 and 4 sit above bit 15.
    uint32_t ids[5] = {0, 0, 0, 1, 2};
    // The array index is the stream and the value is the format id, with 0 for an unused stream:
    // here X goes to stream 3 and XT to stream 4.
    uint32_t high = ComposeVertexTypeWord(ids);
    EXPECT_EQ(GetGeometryStreamFormat(high, 3), 1u);
    EXPECT_EQ(GetGeometryStreamFormat(high, 4), 2u);
    EXPECT_STREQ(GetVertexTypeName(high).CStr(), "3X_4XT");
}

TEST(GeometryWriterTest, ElementFormats) {
    GeometryWriter w;
    alignas(4) uint8_t bytes[64] = {};
    w.vertexBase = bytes;
    w.vertexRoom = 1;
    // XNpApBpTTn has UBYTE4N normals, SHORT2N texture coordinate 1.
    BeginVertexWrite(&w, FindVertexType("XNpApBpTTn"));
    EXPECT_EQ(w.stride, 36);
    // Each component is scaled by 255 and rounded: 0.5 gives 127.5 and is stored as 128, 0.2 gives
    // 51. The normal starts at byte 12, right after the three position floats.
    WriteVertexElement(&w, kWriterNormal, 1.0f, 0.5f, 0.0f, 0.2f);
    EXPECT_EQ(bytes[12], 255);
    EXPECT_EQ(bytes[13], 128);
    EXPECT_EQ(bytes[14], 0);
    EXPECT_EQ(bytes[15], 51);
    // Signed components scale by 32767, and -0.5 gives -16383.5, stored as -16383. The element
    // sits at byte 32, after position (12), three packed vectors (12) and the first texture
    // coordinate (8).
    WriteVertexElement(&w, kWriterTexCoord0 + 1, 1.0f, -0.5f, 0, 0);
    int16_t tn[2];
    std::memcpy(tn, bytes + 32, 4);
    EXPECT_EQ(tn[0], 32767);
    EXPECT_EQ(tn[1], -16383);
    // Colours pack as ARGB words.
    GeometryWriter c;
    alignas(4) uint8_t cb[16] = {};
    c.vertexBase = cb;
    c.vertexRoom = 1;
    BeginVertexWrite(&c, FindVertexType("XC"));
    // The arguments come in red, green, blue, alpha order, while the stored word has alpha in its
    // top byte: FF, FF, 00, 80 reads as 0xFFFF0080.
    WriteVertexElement(&c, kWriterColour0, 1.0f, 0.0f, 0.5f, 1.0f);
    uint32_t argb;
    std::memcpy(&argb, cb + 12, 4);
    EXPECT_EQ(argb, 0xFFFF0080u);
}

TEST(GeometryWriterTest, NeverWritesPastTheLock) {
    GeometryWriter w;
    alignas(4) uint8_t bytes[40] = {};
    w.vertexBase = bytes;
    w.vertexRoom = 2;  // two XT vertices of 20 bytes
    BeginVertexWrite(&w, FindVertexType("XT"));
    // Five positions go into room for two, and the count stops at 2. Texture coordinates are never
    // written here, so the count follows the position writes and does not wait for a complete
    // vertex.
    for (int i = 0; i < 5; ++i) WriteVertexElement(&w, kWriterPosition, 1, 2, 3, 0);
    EXPECT_EQ(w.verticesWritten, 2u);
    uint16_t indices[6];
    w.indexBase = indices;
    w.indexRoom = 6;
    w.indexPointer = indices;
    // Three quads need 18 indices, but the room is 6, so one quad is written and the others are
    // dropped.
    WriteQuadIndices(&w, 3, true);
    EXPECT_EQ(w.indicesWritten, 6u);
}

using GeometryTest = RecordingDeviceFixture;

TEST_F(GeometryTest, QuadIndicesAndVertexCount) {
    Geometry* g = CreateDynamicGeometry(8, 12, kPrimTriangleList, FindVertexType("XT"));
    ASSERT_NE(g, nullptr);
    GeometryWriter* w = LockGeometry(g, 3, 0, 0, 12, 0);
    for (int i = 0; i < 3; ++i) {
        WriteVertexElement(w, kWriterPosition, float(i), 0, 0, 0);
        WriteVertexElement(w, kWriterTexCoord0, 0, float(i), 0, 0);
    }
    EXPECT_EQ(w->verticesWritten, 3u);
    // The base is taken while the geometry is locked, and the comparison below also runs before
    // the unlock, when the index memory can still be read.
    uint16_t* indices = w->indexBase;
    WriteQuadIndices(w, 2, true);
    // Quad n uses vertices 4n to 4n + 3, split into triangles (0, 1, 2) and (0, 2, 3) relative to
    // its first vertex. The second quad therefore starts at 4.
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(indices, expected, sizeof(expected)), 0);
    // Zero quads must add nothing: the index count checked after the unlock is still 2 * 6 = 12.
    WriteQuadIndices(w, 0, false);
    UnlockGeometry(g);
    // Unlocking carries the writer's totals over to the geometry, which is where a later draw
    // finds its counts.
    EXPECT_EQ(g->vertexCount, 3u);
    EXPECT_EQ(g->indexCount, 12u);
    // The comma expression takes a reference first and then yields g. The pair destroys a geometry
    // that nobody else has referenced yet.
    ReleaseGeometry((AddGeometryRef(g), g));
}

TEST_F(GeometryTest, StaticRefillFromTheFirstVertex) {
    Geometry* g = CreateGeometry(10, 0, kPrimTriangleList, FindVertexType("X"));
    // A vertex count of -1 leaves the amount open. The geometry has room for 10, and the count
    // after unlocking is the 4 vertices really written.
    LockGeometry(g, -1, 0, 0, 0, 0);
    GeometryWriter* w = &GetGeometryWriter();
    for (int i = 0; i < 4; ++i) WriteVertexElement(w, kWriterPosition, 1, 1, 1, 0);
    UnlockGeometry(g);
    EXPECT_EQ(g->vertexCount, 4u);
    AddGeometryRef(g);
    ReleaseGeometry(g);
}

TEST_F(GeometryTest, DrawCodeFiveUsesTheOwnPrimitive) {
    Geometry* g = CreateGeometry(24, 36, kPrimTriangleList, FindVertexType("XT"));
    // Nothing is locked or written here, so the counts are set by hand. 36 indices make 36 / 3 =
    // 12 triangles, the last argument of the recorded draw.
    g->vertexCount = 24;
    g->indexCount = 36;
    m_system->ClearCalls();
    DrawGeometry(kPrimOwn, g, 0, 0);
    int draw = m_system->FindCall("DrawIndexedPrimitive(TRIANGLELIST");
    ASSERT_GE(draw, 0) << m_system->CallText();
    EXPECT_NE(m_system->Calls()[size_t(draw)].find(", 12)"), std::string::npos) << m_system->Calls()[size_t(draw)];
    EXPECT_EQ(GetPrimitiveCount(kPrimTriangleStrip, 10), 8u);
    // An empty line strip must give 0, because subtracting one from an unsigned zero would wrap to
    // a huge count.
    EXPECT_EQ(GetPrimitiveCount(kPrimLineStrip, 0), 0u);
    AddGeometryRef(g);
    ReleaseGeometry(g);
}

TEST_F(GeometryTest, DynamicRingAppendsThenWraps) {
    Geometry* g = CreateDynamicGeometry(100, 0, kPrimTriangleList, FindVertexType("X"));
    m_system->ClearCalls();
    uint32_t offsets[3];
    for (int i = 0; i < 3; ++i) {
        // Each lock asks for 40 of 100 vertices. The first two land at 0 and 40; a third at 80
        // would end at 120, so it starts again at 0.
        LockGeometry(g, 40, 0, 0, 0, 0);
        offsets[i] = GetBuffersManager()->Row(g->vertexRows[0])->offset;
        UnlockGeometry(g);
    }
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_EQ(offsets[1], 40u);
    EXPECT_EQ(offsets[2], 0u);
    std::vector<std::string> locks;
    for (const std::string& c : m_system->Calls())
        if (c.rfind("LockBuffer", 0) == 0) locks.push_back(c);
    ASSERT_EQ(locks.size(), 3u);
    // The lock range is in bytes: 40 vertices of 12 bytes are 480. NOOVERWRITE promises not to
    // touch data already submitted, which holds while the ring appends.
    EXPECT_NE(locks[0].find(", 0, 480, NOSYSLOCK|NOOVERWRITE)"), std::string::npos) << locks[0];
    EXPECT_NE(locks[1].find(", 480, 480, NOSYSLOCK|NOOVERWRITE)"), std::string::npos) << locks[1];
    // After wrapping, the range may still be in use by earlier draws, so DISCARD asks for fresh
    // storage instead of overwriting it.
    EXPECT_NE(locks[2].find(", 0, 480, NOSYSLOCK|DISCARD)"), std::string::npos) << locks[2];
    AddGeometryRef(g);
    ReleaseGeometry(g);
}

TEST_F(GeometryTest, DynamicIndexLockOfMinusOneRepeatsTheLastBatch) {
    Geometry* g = CreateDynamicGeometry(16, 100, kPrimTriangleList, FindVertexType("X"));
    ASSERT_NE(g, nullptr);
    BuffersManager* m = GetBuffersManager();
    EXPECT_EQ(m->LockDynamicIndexBuffer(g->indexRow, -1), nullptr);  // no batch yet
    ASSERT_NE(m->LockDynamicIndexBuffer(g->indexRow, 30), nullptr);
    m->UnlockRowBuffer(g->indexRow);
    m_system->ClearCalls();
    // With -1 the size of the previous batch, 30, is used again, and the new batch is placed after
    // it instead of over it.
    ASSERT_NE(m->LockDynamicIndexBuffer(g->indexRow, -1), nullptr);
    EXPECT_EQ(m->LockedCount(), 30u);
    EXPECT_EQ(m->Row(g->indexRow)->offset, 30u);
    ASSERT_EQ(m_system->CountCalls("LockBuffer"), 1u);
    // Indices are 16 bits wide, so offset 30 and count 30 both become 60 bytes.
    EXPECT_NE(m_system->CallText().find(", 60, 60, NOSYSLOCK|NOOVERWRITE)"), std::string::npos) << m_system->CallText();
    m->UnlockRowBuffer(g->indexRow);
    AddGeometryRef(g);
    ReleaseGeometry(g);
}

TEST_F(GeometryTest, StaticGeometriesShareOneBufferAndOneBinding) {
    uint32_t xt = FindVertexType("XT");
    m_system->ClearCalls();
    Geometry* a = CreateGeometry(100, 30, kPrimTriangleList, xt);
    Geometry* b = CreateGeometry(50, 30, kPrimTriangleList, xt);
    // Two geometries lead to one creation call. The buffer's 1310720 bytes hold 65536 XT vertices
    // of 20 bytes, so both fit easily.
    EXPECT_EQ(m_system->CountCalls("CreateVertexBuffer(1310720, 0x8, MANAGED)"), 1u) << m_system->CallText();
    EXPECT_EQ(m_system->CountCalls("CreateIndexBuffer"), 1u);
    BuffersManager* m = GetBuffersManager();
    const BufferRow* ra = m->Row(a->vertexRows[0]);
    const BufferRow* rb = m->Row(b->vertexRows[0]);
    EXPECT_EQ(ra->owner, rb->owner);
    EXPECT_EQ(ra->offset, 0u);
    // Row offsets count vertices, not bytes: the second geometry starts right after the first
    // one's 100.
    EXPECT_EQ(rb->offset, 100u);
    a->vertexCount = 100;
    a->indexCount = 30;
    b->vertexCount = 50;
    b->indexCount = 30;
    // Forgetting the cached bindings makes the first draw really set its buffers, so the counts of
    // 1 below show that the second draw skipped them.
    m->ResetBufferBindings();
    m_system->ClearCalls();
    DrawGeometry(kPrimOwn, a, 0, 0);
    DrawGeometry(kPrimOwn, b, 0, 0);
    EXPECT_EQ(m_system->CountCalls("SetStreamSource"), 1u);
    EXPECT_EQ(m_system->CountCalls("SetIndices"), 1u);
    EXPECT_EQ(m_system->CountCalls("SetVertexDeclaration"), 1u);
    // The second draw differs in its arguments alone: base vertex 100, lowest index 0, 50
    // vertices, first index 30, and 30 / 3 = 10 triangles.
    EXPECT_NE(m_system->Calls().back().find("TRIANGLELIST, 100, 0, 50, 30, 10)"), std::string::npos)
        << m_system->Calls().back();
    // Freeing the first leaves a free row at offset 0 that a smaller request reuses.
    AddGeometryRef(a);
    ReleaseGeometry(a);
    Geometry* c = CreateGeometry(60, 0, kPrimTriangleList, xt);
    EXPECT_EQ(m->Row(c->vertexRows[0])->offset, 0u);
    EXPECT_EQ(m->Row(c->vertexRows[0])->owner, rb->owner);
    // Freeing every row destroys the buffer; its list slot is used again.
    AddGeometryRef(b);
    ReleaseGeometry(b);
    AddGeometryRef(c);
    ReleaseGeometry(c);
    EXPECT_EQ(m->VertexBufferCount(), 0);
    EXPECT_EQ(m->IndexBufferCount(), 0);
    Geometry* d = CreateGeometry(10, 0, kPrimTriangleList, xt);
    EXPECT_EQ(m->Row(d->vertexRows[0])->owner->listIndex, 0);
    AddGeometryRef(d);
    ReleaseGeometry(d);
}

TEST_F(GeometryTest, OversizedStaticRequestGetsNoRow) {
    BuffersManager* m = GetBuffersManager();
    // A static row must fit within one shared buffer, so a request one above the size is refused
    // instead of being split.
    EXPECT_EQ(m->CreateVertexRow(kStaticVertexBufferSize + 1, false, FindVertexType("X")), kNoRow);
    EXPECT_EQ(m->CreateIndexRow(kStaticIndexBufferSize + 1, false), kNoRow);
    // Format 0 describes no elements, so even a small request gets no row.
    EXPECT_EQ(m->CreateVertexRow(10, false, 0), kNoRow);
}

TEST_F(GeometryTest, BufferCreationFailureAddsNoRow) {
    BuffersManager* m = GetBuffersManager();
    uint32_t rowsBefore = m->RowsInUse();
    m_system->FailNext("CreateVertexBuffer", plat::GPUERR_OUTOFVIDEOMEMORY, 2);  // the first try and the retry
    EXPECT_EQ(m->CreateVertexRow(16, true, FindVertexType("X")), kNoRow);
    // A failed creation must give back whatever it took: neither the row count nor the buffer list
    // may grow.
    EXPECT_EQ(m->RowsInUse(), rowsBefore);
    EXPECT_EQ(m->VertexBufferCount(), 0);
    EXPECT_EQ(m_log.Count(uint32_t(LogLevel::FATAL), "Can't create vertex buffer :D3D out of video memory"), 1);
    EXPECT_EQ(m_system->CountCalls("EvictManagedResources"), 1u);
    // One failure is absorbed by the eviction and the second attempt.
    m_system->FailNext("CreateVertexBuffer", plat::GPUERR_OUTOFMEMORY, 1);
    uint16_t row = m->CreateVertexRow(16, true, FindVertexType("X"));
    EXPECT_NE(row, kNoRow);
    m->FreeVertexRow(row);
}

TEST_F(GeometryTest, ExtendedDeclarationTableIsBounded) {
    BuffersManager* m = GetBuffersManager();
    int made = 0;
    // All 256 words combine two non-zero formats in streams 0 and 1, so each is distinct and takes
    // its own record. The table is full when a is 9 and b is 8.
    for (uint32_t a = 1; a < 32 && made < 256; ++a)
        for (uint32_t b = 1; b < 32 && made < 256; ++b) {
            uint32_t ids[5] = {a, b, 0, 0, 0};
            ASSERT_NE(m->GetVertexDeclaration(ComposeVertexTypeWord(ids)), nullptr);
            ++made;
        }
    // Stream 2 is unused by the loop, so this word can't match a stored record and would need a
    // 257th.
    uint32_t ids[5] = {1, 0, 1, 0, 0};
    EXPECT_EQ(m->GetVertexDeclaration(ComposeVertexTypeWord(ids)), nullptr);
    EXPECT_EQ(m_log.Count(uint32_t(LogLevel::FATAL), "Not enouth space in extended vertex format buffer"), 1);
    // A known word is still found by its record.
    uint32_t known[5] = {1, 1, 0, 0, 0};
    const VertexDeclarationRecord* r = m->GetVertexDeclaration(ComposeVertexTypeWord(known));
    ASSERT_NE(r, nullptr);
    // The record's stride adds up both streams: two X elements of 12 bytes.
    EXPECT_EQ(r->stride, 24);
}

TEST_F(GeometryTest, MultiStreamGeometryBindsEachStream) {
    uint32_t word = ParseVertexType("0XNT_1NpAp");
    Geometry* g = CreateGeometry(10, 0, kPrimTriangleList, word);
    ASSERT_NE(g->vertexRows[0], kNoRow);
    ASSERT_NE(g->vertexRows[1], kNoRow);
    g->vertexCount = 10;
    GetBuffersManager()->ResetBufferBindings();
    m_system->ClearCalls();
    DrawGeometry(kPrimOwn, g, 0, 0);
    EXPECT_EQ(m_system->CountCalls("SetStreamSource(0"), 1u);
    EXPECT_EQ(m_system->CountCalls("SetStreamSource(1"), 1u);
    // Each element reads stream:offset:type:usage:index. Offsets restart at 0 in stream 1, and the
    // normal of XNT takes 8 bytes, which puts its texture coordinate at 12 + 8 = 20.
    EXPECT_EQ(m_system->CountCalls("CreateVertexDeclaration(0:0:2:0:0, 0:12:10:3:0, 0:20:1:5:0, 1:0:8:3:0, 1:4:8:6:0)"), 1u)
        << m_system->CallText();
    AddGeometryRef(g);
    ReleaseGeometry(g);
}

TEST_F(GeometryTest, GeometryListRefusesWhenFull) {
    std::vector<Geometry*> made;
    int before = GeometryCount();
    // Filling starts from the current count, since geometries may already exist. With no vertices,
    // indices or format they ask for no buffer space, so the list is the limit reached.
    for (uint32_t i = before; i < kGeometryListCapacity; ++i) made.push_back(CreateGeometry(0, 0, kPrimTriangleList, 0));
    EXPECT_EQ(CreateGeometry(0, 0, kPrimTriangleList, 0), nullptr);
    EXPECT_EQ(m_log.Count(uint32_t(LogLevel::ERROR), "geometry list is full"), 1);
    for (Geometry* g : made) {
        AddGeometryRef(g);
        ReleaseGeometry(g);
    }
    EXPECT_EQ(GeometryCount(), before);
}

TEST_F(GeometryTest, RowTableRefusesWhenFull) {
    BuffersManager* m = GetBuffersManager();
    std::vector<uint16_t> rows;
    // Static rows of one vertex: each takes a row id and its remainder one more.
    uint16_t r;
    while ((r = m->CreateVertexRow(1, false, FindVertexType("X"))) != kNoRow) rows.push_back(r);
    EXPECT_GE(m_log.Count(uint32_t(LogLevel::ERROR), "row table is full"), 1);
    EXPECT_LE(m->RowsInUse(), kRowTableSize);
    // The remainders were never handed out, so freeing the returned rows has to merge them back;
    // otherwise the buffers would not empty and be destroyed.
    for (uint16_t id : rows) m->FreeVertexRow(id);
    EXPECT_EQ(m->VertexBufferCount(), 0);
}

TEST(SwapWordBytes, ReversesEachWord) {
    uint32_t w[2] = {0x11223344u, 0xAABBCCDDu};
    // The swap works in place and returns the position after the last word, so a caller can
    // continue from there.
    EXPECT_EQ(SwapWordBytes(w, 2), w + 2);
    EXPECT_EQ(w[0], 0x44332211u);
    EXPECT_EQ(w[1], 0xDDCCBBAAu);
}

}  // namespace
}  // namespace vk2::rend::test
