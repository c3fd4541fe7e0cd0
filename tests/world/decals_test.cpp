// The decal system: descriptions, placements and the frame ring, the
// geometry builders and their mapping, persistent blocks and handles,
// expiry, the lit draw records and the frame decals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "render/texture/texture.h"
#include "support/log_capture.h"
#include "world/decals/decal_mapping.h"
#include "world/decals/decals_system.h"
#include "world/decals/scene_decals.h"
#include "world/occlusion_decals.h"
#include "world/scene.h"

namespace vk2::rend {
namespace {

using vk2::test::LogCapture;

// Counts lines, not occurrences: find returns npos for a miss, so the comparison adds 1 for a line
// holding the text once or several times. The tests compare the result with exactly 1, which also
// catches a message logged twice.
int CountContaining(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

// ---------------------------------------------------------------------------
// Descriptions

TEST(DecalDescriptions, NamesBlendsUvTexturesAndGroups)
{
    // The handle count is taken before the inner scope and compared after it, when the
    // descriptions have been cleared and destroyed. Two entries share one texture file, so a
    // handle taken twice and released once would show here as a difference.
    const int handlesBefore = TextureHandleCount();
    {
        LogCapture log;
        DecalDescriptions d;
        // A name of 40 characters against a limit of 31: the entry is kept under its first 31
        // characters with one error logged. Looking up the full 40 finds nothing, so callers must
        // use the shortened name.
        const std::string longName(40, 'x');
        const std::string text = longName + " { blend alpha }\n"
                                 "blood { diffuse { texture \"textures\\decals\\a\" } blend modulate }\n"
                                 "B { diffuse { texture \"textures\\decals\\b\" } blend modulate }\n"
                                 "A2 { diffuse { texture \"textures\\decals\\a\" } blend modulate uv (0.5 0.25 2 4) }\n"
                                 "odd { blend wobble violence default_size 3 }\n";
        d.LoadText("decals.dat", text.c_str(), false);
        ASSERT_EQ(d.Count(), 5u);
        const auto errors = log.Errors();
        EXPECT_EQ(CountContaining(errors, "Description name '" + longName + "' of decal too long. Accept only 31 symbols"), 1);
        EXPECT_NE(d.Find(std::string(31, 'x').c_str()), nullptr);
        EXPECT_EQ(d.Find(longName.c_str()), nullptr);
        // Lookup is case-sensitive: the entry is "blood", and "Blood" finds nothing.
        EXPECT_EQ(d.Find("Blood"), nullptr);
        const DecalDescription* blood = d.Find("blood");
        const DecalDescription* b = d.Find("B");
        const DecalDescription* a2 = d.Find("A2");
        ASSERT_TRUE(blood && b && a2);
        // No "uv": the whole texture.
        EXPECT_EQ(blood->uOffset, 0.0f);
        EXPECT_EQ(blood->vOffset, 0.0f);
        EXPECT_EQ(blood->uScale, 1.0f);
        EXPECT_EQ(blood->vScale, 1.0f);
        EXPECT_EQ(a2->uOffset, 0.5f);
        EXPECT_EQ(a2->vScale, 4.0f);
        // One diffuse file, one handle; A, B, A' give groups g, g+1, g.
        EXPECT_EQ(blood->diffuse, a2->diffuse);
        EXPECT_NE(blood->diffuse, b->diffuse);
        EXPECT_EQ(blood->group, a2->group);
        EXPECT_EQ(b->group, blood->group + 1);
        // The entry without a diffuse texture has group 0. The group follows the diffuse texture,
        // which is why blood and A2 share one although their uv values differ.
        EXPECT_EQ(d.Find(std::string(31, 'x').c_str())->group, 0);
        // An unknown blend word costs one error and leaves alpha as the blend. Reading then goes
        // on inside the same entry, so the bare flag violence and the size 3 after it still count.
        const DecalDescription* odd = d.Find("odd");
        EXPECT_EQ(odd->blend, kDecalBlendAlpha);
        EXPECT_EQ(odd->violence, 1);
        EXPECT_EQ(odd->defaultSize, 3.0f);
        EXPECT_EQ(CountContaining(errors, "Unknown blend mode 'wobble' "), 1);
        d.Clear();
    }
    EXPECT_EQ(TextureHandleCount(), handlesBefore);
}

TEST(DecalDescriptions, MissingBraceKeepsEarlierEntriesAndNoFileIsSilent)
{
    LogCapture log;
    DecalDescriptions d;
    // The second entry lacks its opening brace, which ends the reading: "first" stays, and the
    // well-formed "third" is not reached. One error is logged for the whole text.
    d.LoadText("decals.dat", "first { blend alpha }\nsecond blend alpha }\nthird { }\n", false);
    EXPECT_EQ(d.Count(), 1u);
    EXPECT_NE(d.Find("first"), nullptr);
    EXPECT_EQ(d.Find("third"), nullptr);
    EXPECT_EQ(CountContaining(log.Errors(), "Expected '{' "), 1);

    // A second capture is needed because the first already holds the brace error. A file that
    // cannot be found leaves an empty table and logs no error, and Find on that empty table
    // returns null.
    LogCapture quiet;
    DecalDescriptions none;
    none.LoadFile("no_such_folder/decals.dat", false);
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_EQ(none.Find("first"), nullptr);
    EXPECT_TRUE(quiet.Errors().empty());
}

// Numbers past the float range read as infinity: such a uv or size is
// refused with its decal named, and the rest of the entry is read.
TEST(DecalDescriptions, NonFiniteUvAndSizeAreRefused)
{
    LogCapture log;
    DecalDescriptions d;
    // 1e999 and 2e999 overflow to infinity, while 0e999 is plain zero whatever its exponent. So
    // entry b is accepted in full: the test is on the value read, not on how large the exponent
    // looks.
    d.LoadText("decals.dat",
               "a { uv (1e999 0 1 1) default_size 2e999 blend modulate }\n"
               "b { uv (0e999 0.5 2 1) default_size 3 }\n",
               false);
    ASSERT_EQ(d.Count(), 2u);
    const DecalDescription* a = d.Find("a");
    const DecalDescription* b = d.Find("b");
    ASSERT_TRUE(a && b);
    const DecalDescription plain;
    // One infinite number refuses the whole uv: the scale, given as a finite 1, is dropped with
    // the offset, and the fields keep the values of a default-built description.
    EXPECT_EQ(a->uOffset, plain.uOffset);
    EXPECT_EQ(a->uScale, plain.uScale);
    EXPECT_EQ(a->defaultSize, plain.defaultSize);
    EXPECT_EQ(a->blend, kDecalBlendModulate);
    EXPECT_EQ(CountContaining(log.Errors(), "uv of decal 'a' is not finite"), 1);
    EXPECT_EQ(CountContaining(log.Errors(), "default_size of decal 'a' is not finite"), 1);
    EXPECT_EQ(b->uOffset, 0.0f);
    EXPECT_EQ(b->vOffset, 0.5f);
    EXPECT_EQ(b->uScale, 2.0f);
    EXPECT_EQ(b->defaultSize, 3.0f);
}

TEST(DecalDescriptions, RepeatedKeysKeepHandlesCountedAndTheCountIsBounded)
{
    const int handlesBefore = TextureHandleCount();
    {
        DecalDescriptions d;
        // Entry x names the same texture twice, so its second diffuse block replaces a handle it
        // already holds. The replaced one must be released, or the count after the scope would be
        // too high. There is no Clear here, so the destructor alone has to give the handles back.
        d.LoadText("decals.dat",
                   "x { diffuse { texture \"textures/r/a\" } diffuse { texture \"textures/r/a\" } }\n"
                   "y { diffuse { texture \"textures/r/a\" } }\n",
                   false);
        ASSERT_EQ(d.Count(), 2u);
        EXPECT_EQ(d.Find("x")->diffuse, d.Find("y")->diffuse);
        EXPECT_EQ(d.Find("x")->group, d.Find("y")->group);
    }
    EXPECT_EQ(TextureHandleCount(), handlesBefore);

    LogCapture log;
    std::string text;
    // The loop includes its upper limit and so writes one entry too many: 65536 names, n0 to
    // n65535. The 65535th, n65534, is the last one kept; the next is refused with a single error.
    for (uint32_t i = 0; i <= kMaxDecalDescriptions; ++i) text += "n" + std::to_string(i) + "{}\n";
    DecalDescriptions many;
    many.LoadText("decals.dat", text.c_str(), false);
    EXPECT_EQ(many.Count(), kMaxDecalDescriptions);
    EXPECT_NE(many.Find("n65534"), nullptr);
    EXPECT_EQ(many.Find("n65535"), nullptr);
    EXPECT_EQ(CountContaining(log.Errors(), "more than 65535 decal descriptions"), 1);
}

// ---------------------------------------------------------------------------
// Placement and mapping

DecalDescription Plain()
{
    return DecalDescription{};
}

TEST(DecalPlacement, BoxPlanesAndRing)
{
    DecalDescription desc = Plain();
    DecalPlacement p;
    // The half sizes run along U, V and the direction in that order. With centre (1, 2, 3) and
    // half sizes (2, 3, 4) the box spans x from -1 to 3, z from 0 to 6 and y from -2 to 6.
    MakeDecalBox({1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {2, 3, 4}, &p, &desc);
    // V = direction x U = (0, 0, -1).
    const struct {
        Vec3 n;
        float d;
    } want[6] = {{{0, 1, 0}, 2 - 4.0f}, {{0, -1, 0}, -2 - 4.0f}, {{1, 0, 0}, 1 - 2.0f},
                 {{-1, 0, 0}, -1 - 2.0f}, {{0, 0, 1}, 3 - 3.0f}, {{0, 0, -1}, -3 - 3.0f}};
    // A point is inside when n dot p is at least d for all six planes. For the first, d = 2 - 4 =
    // -2 keeps y >= -2; its opposite has d = -2 - 4 = -6, so -y >= -6 keeps y <= 6.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.planes[i].n, want[i].n) << i;
        EXPECT_FLOAT_EQ(p.planes[i].d, want[i].d) << i;
    }
    EXPECT_EQ(p.vRepeat, 1.0f);
    EXPECT_EQ(p.alpha0, 1.0f);

    DecalsSystem sys;
    // The first call gives record 0, the loop takes 1 to 126 and the next call gives 127. Further
    // calls hand out record 127 again instead of wrapping to 0, so earlier placements stay intact
    // but a pointer to the last record may be overwritten.
    DecalPlacement* first = sys.NextPlacement();
    for (int i = 1; i < 127; ++i) sys.NextPlacement();
    DecalPlacement* r127 = sys.NextPlacement();
    EXPECT_EQ(r127 - first, 127);
    EXPECT_EQ(sys.NextPlacement(), r127);
    EXPECT_EQ(sys.NextPlacement(), r127);
}

TEST(DecalMapping, ParallelLimitInverseAndPencil)
{
    DecalPlane p{{1, 0, 0}, 0};
    Vec3 point, dir;
    // The square root completes a unit normal. A cosine of 0.999999 is about 0.08 degrees between
    // the planes and counts as parallel; 0.9999 is about 0.8 degrees and yields a line. The limit
    // lies between the two.
    const float c = 0.999999f;
    DecalPlane nearly{{c, std::sqrt(1 - c * c), 0}, 1};
    EXPECT_FALSE(IntersectPlanes(p, nearly, &point, &dir));
    const float c2 = 0.9999f;
    DecalPlane apart{{c2, std::sqrt(1 - c2 * c2), 0}, 1};
    EXPECT_TRUE(IntersectPlanes(p, apart, &point, &dir));

    // Two equal axes make the determinant zero. The inverse is then zero in all sixteen elements,
    // the last included, whereas a real inverse has 1 there. No division by zero may leak
    // infinities or NaN into the mapping.
    const Matrix44 singular = MatrixFromAxes({1, 2, 3}, {1, 2, 3}, {0, 0, 1});
    const Matrix44 inv = InvertAffine3(singular);
    for (auto& row : inv.m)
        for (float x : row) EXPECT_EQ(x, 0.0f);
    const Matrix44 id = InvertAffine3(MatrixFromAxes({2, 0, 0}, {0, 4, 0}, {0, 0, 1}));
    EXPECT_FLOAT_EQ(id.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(id.m[1][1], 0.25f);
    EXPECT_EQ(id.m[3][3], 1.0f);
}

// A frustum-like placement cast down: the U planes lean in and meet above.
DecalPlacement Frustum(const DecalDescription* desc)
{
    DecalPlacement p;
    // The box supplies all six planes and the U pair is then replaced, so the V and depth limits
    // stay those of the box. The depth reaches from y = -2 to 2, and the tilted planes meet within
    // it, at x = 0, y = 1.
    MakeDecalBox({1, 0, 0}, {0, -1, 0}, {0, 0, 0}, {1, 1, 2}, &p, desc);
    const float s = std::sqrt(0.5f);
    // +U keeps x <= ... : planes through (+-1, 0, 0) tilted by 45 degrees.
    p.planes[kPlanePosU] = {{-s, -s, 0}, -s * 1.0f};
    // s x - s y >= -s keeps x >= y - 1, and the other plane keeps x <= 1 - y. The width therefore
    // shrinks with height: x spans -1.5 to 1.5 at y = -0.5, and -0.5 to 0.5 at y = 0.5.
    p.planes[kPlaneNegU] = {{s, -s, 0}, -s * 1.0f};
    return p;
}

TEST(DecalMapping, MeetingUPlanesMapTheirOwnEdgesAtEveryDepth)
{
    DecalDescription desc = Plain();
    const DecalPlacement p = Frustum(&desc);
    DecalMapping m;
    m.Setup(p);
    ASSERT_EQ(m.variant, 1);
    // The three depths lie below the line where the planes meet, at y = 1, where the width would
    // be zero. A mapping with the fixed width of the box would give 0 and 1 at y = 0 and miss them
    // at the other two.
    for (float y : {-0.5f, 0.0f, 0.5f}) {
        float u, v;
        // On the -U plane: s x - s y = -s -> x = y - 1; +U: x = 1 - y.
        m.Map({y - 1.0f, y, 0.3f}, &u, &v);
        EXPECT_NEAR(u, 0.0f, 1e-4f) << y;
        m.Map({1.0f - y, y, 0.3f}, &u, &v);
        EXPECT_NEAR(u, 1.0f, 1e-4f) << y;
    }
}

// ---------------------------------------------------------------------------
// Builders

#pragma pack(push, 1)
struct TnVertex {
    // Twenty bytes without padding: three floats, four bytes and two shorts. The builders are told
    // by kDecalSourceXNpTn how to read this memory, so a change of order or size here would make
    // them read wrong fields.
    float x, y, z;
    uint8_t np[4];
    int16_t tn[2];
};
#pragma pack(pop)

// Triangles wound so that (c - a) x (b - a) faces out.
struct MeshPart {
    // The source holds plain pointers into these vectors. Adding a triangle can move their
    // storage, so Source has to be called again after an Add before the result is used.
    std::vector<TnVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<float> centres;
    DecalSource source;

    void Add(Vec3 a, Vec3 b, Vec3 c)
    {
        // Triangles share no vertices: each Add appends three and indexes them from here, which
        // limits a mesh to what a 16-bit index reaches. The fourth byte, 9, is a marker: the
        // builder tests expect 255 in its place, so a plain copy would show.
        const uint16_t base = uint16_t(vertices.size());
        for (const Vec3& v : {a, b, c}) vertices.push_back({v.x, v.y, v.z, {1, 2, 3, 9}, {int16_t(base), 7}});
        for (int i = 0; i < 3; ++i) indices.push_back(uint16_t(base + i));
        const Vec3 m = (a + b + c) / 3.0f;
        centres.insert(centres.end(), {m.x, m.y, m.z});
    }
    // An up-facing triangle in the plane y = h around (x, z).
    void AddUp(float x, float z, float r, float h = 0)
    {
        // With this order (c - a) x (b - a) is (0, 4 r r, 0), which points up. Swapping two
        // corners would make it a back face for a decal with direction +y.
        Add({x - r, h, z - r}, {x + r, h, z - r}, {x, h, z + r});
    }
    const DecalSource& Source()
    {
        source.vertexType = kDecalSourceXNpTn;
        source.vertices = vertices.data();
        source.indices = indices.data();
        source.colourIndices = indices.data();
        source.centres = centres.data();
        source.triangleCount = uint32_t(indices.size() / 3);
        // Reset because Source may run many times on one mesh. The loop then finds the largest
        // distance from a triangle's centre to one of its own corners, over the whole mesh.
        source.radius = 0;
        for (size_t t = 0; t < source.triangleCount; ++t)
            for (int k = 0; k < 3; ++k) {
                const TnVertex& v = vertices[indices[3 * t + k]];
                const Vec3 d = Vec3{v.x, v.y, v.z} - Vec3{centres[3 * t], centres[3 * t + 1], centres[3 * t + 2]};
                source.radius = std::max(source.radius, d.Length());
            }
        return source;
    }
};

uint32_t Build(const DecalPlacement& p, const DecalSource& s, std::vector<DecalVertex>* out, bool immediate = true,
               float time = 0)
{
    // The buffer starts at full capacity for the writer to fill and is then cut to the count
    // returned. After the call the vector holds just the built vertices, so its last element is
    // the decal's last vertex.
    out->assign(4096, DecalVertex{});
    DecalWriter w{out->data(), 0, 4096, time};
    const uint32_t n = BuildMeshDecal(&w, p, s, immediate);
    out->resize(n);
    return n;
}

TEST(DecalBuilders, FacingLimitBackFacesAndInsideTriangle)
{
    DecalDescription desc = Plain();
    DecalPlacement p;
    // Half sizes of 4 keep the small triangle clear of all planes at any tilt. The outcome then
    // depends on facing alone: either the triangle comes through whole as 3 vertices or nothing is
    // built.
    MakeDecalBox({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {4, 4, 4}, &p, &desc);
    std::vector<DecalVertex> v;
    // A small triangle inside the box, tilted about the z axis by the angle.
    struct Case {
        float degrees;
        bool back;
        uint32_t vertices;
    } cases[] = {{0, false, 3}, {75, false, 3}, {76, false, 0}, {0, true, 0}, {30, true, 0}};
    for (const Case& c : cases) {
        const float a = c.degrees * 3.14159265f / 180.0f;
        // The normal leans from +y towards +x, and t is perpendicular to it in the same plane. Its
        // dot product with the direction is the cosine of the angle: 0.259 at 75 degrees is kept,
        // 0.242 at 76 is refused.
        const Vec3 n{std::sin(a), std::cos(a), 0};
        const Vec3 t{std::cos(a), -std::sin(a), 0};
        const Vec3 b{0, 0, 1};
        MeshPart m;
        const Vec3 p0 = t * -0.5f + b * -0.5f, p1 = t * 0.5f + b * -0.5f, p2 = b * 0.5f;
        // (c - a) x (b - a) along n for the order p0, p1, p2 with these axes.
        if (((p2 - p0).Cross(p1 - p0).Dot(n) > 0) != c.back)
            m.Add(p0, p1, p2);
        else
            m.Add(p0, p2, p1);
        EXPECT_EQ(Build(p, m.Source(), &v), c.vertices) << c.degrees << " back " << c.back;
        if (c.vertices == 3) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(v[i].x, m.vertices[i].x);
                EXPECT_EQ(v[i].z, m.vertices[i].z);
                EXPECT_EQ(v[i].tn[0], m.vertices[i].tn[0]);
                EXPECT_EQ(v[i].np[0], 1);
                EXPECT_EQ(v[i].np[3], 255);  // uAxis.z >= 0
            }
        }
    }
}

TEST(DecalBuilders, FirstEightyFiveTrianglesAndFans)
{
    DecalDescription desc = Plain();
    DecalPlacement p;
    MakeDecalBox({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {20, 20, 1}, &p, &desc);
    MeshPart m;
    // A grid of ten by ten, 2 apart, with centres from -9 to 9, lies wholly inside half sizes of
    // 20, so clipping removes none. What cuts the result is the limit of 85 triangles, 255
    // vertices.
    for (int i = 0; i < 100; ++i) m.AddUp(float(i % 10) * 2 - 9, float(i / 10) * 2 - 9, 0.4f);
    std::vector<DecalVertex> v;
    EXPECT_EQ(Build(p, m.Source(), &v), 85u * 3);
    // Vertex 254 is the last corner of triangle 84: the triangles kept are the first 85 in source
    // order, not a choice by distance or size.
    EXPECT_EQ(v.back().x, m.vertices[84 * 3 + 2].x);

    // A square clipped by one U plane through its middle: a 4-vertex polygon
    // from a triangle gives 2 fan triangles round its last vertex.
    MeshPart big;
    big.Add({-1, 0, -1}, {1, 0, -1}, {-1, 0, 1});
    DecalPlacement half;
    // This box covers x from -2 to 0. It cuts the triangle at x = 0 into the corners (-1, -1), (0,
    // -1), (0, 0) and (-1, 1) in x and z. A fan of four corners makes 2 triangles, and the shared
    // corner stands third in both, at 2 and 5.
    MakeDecalBox({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 2, 1}, &half, &desc);
    EXPECT_EQ(Build(half, big.Source(), &v), 6u);
    EXPECT_EQ(v[2].x, v[5].x);
    EXPECT_EQ(v[2].z, v[5].z);
}

TEST(DecalBuilders, PackingOfBpAndT)
{
    DecalDescription desc = Plain();
    DecalPlacement p;
    MakeDecalBox({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 2}, &p, &desc);
    uint8_t bp[4];
    PackDecalBp(p, bp);
    EXPECT_EQ(bp[0], 16);
    EXPECT_EQ(bp[1], 16);
    EXPECT_EQ(bp[2], 255);
    EXPECT_EQ(bp[3], 127);
    // A half size of 1 gives 16, so 20 would give 320 at the same scale. The byte stays at 255
    // instead of wrapping to 64, which would make a large decal look small.
    p.halfSize.x = 20;
    PackDecalBp(p, bp);
    EXPECT_EQ(bp[0], 255);

    MakeDecalBox({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 2}, &p, &desc);
    // 104 is 6.5 times 16, and 6.5 is what 1030.5 leaves over 1024. The code stays a small whole
    // number, so it can share a float with the fraction that carries u.
    const uint32_t code = DecalTimeCode(1030.5f);
    EXPECT_EQ(code, 104u);
    float t[2];
    // Without the flag the whole part is the time code and the fraction is u: 104 + 0.25. With it
    // the value is -u and the code is left out, so the sign tells the two kinds apart. At u = 0
    // this needs a negative zero, hence the signbit check.
    PackDecalT(p, 0.25f, 0.5f, false, code, t);
    EXPECT_FLOAT_EQ(t[0], 104.25f);
    PackDecalT(p, 0.25f, 0.5f, true, code, t);
    EXPECT_FLOAT_EQ(t[0], -0.25f);
    PackDecalT(p, 0.0f, 0.5f, true, code, t);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_TRUE(std::signbit(t[0]));
    // u = 1 would carry into the whole part and read as the next time code with u = 0, so it is
    // held at 0.999.
    PackDecalT(p, 1.0f, 0.5f, false, 0, t);
    EXPECT_FLOAT_EQ(t[0], 0.999f);
    // V' 1.5 (v 0.5), alpha 1: 16 * 1536 + 1 + 8.
    PackDecalT(p, 0.5f, 0.5f, false, 0, t);
    // To unpack, 24585 / 16 gives 1536, which is 1.5 in steps of 1/1024, and the remainder 9 less
    // the offset 8 gives alpha 1.
    EXPECT_FLOAT_EQ(t[1], 24585.0f);
    // A long preview's alpha stays below the packed V step.
    p.alpha0 = 40.0f;
    // Alpha is held at 7.99, so with the offset it comes to 15.99, still under the step of 16.
    // Unclamped, 40 + 8 = 48 would raise the packed V by three steps and leave no alpha.
    p.alpha1 = 40.0f;
    PackDecalT(p, 0.5f, 0.5f, false, 0, t);
    EXPECT_FLOAT_EQ(t[1], 16.0f * 1536 + 7.99f + 8.0f);
    MakeDecalBox({0, 0, -1}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, &p, &desc);
    std::vector<DecalVertex> out(64);
    DecalWriter w{out.data(), 0, 64, 0};
    const float box[6] = {-10, -10, -10, 10, 10, 10};
    EXPECT_EQ(BuildBoxDecal(&w, p, box, true), 6u);
    EXPECT_EQ(out[0].np[0], 0);
    EXPECT_EQ(out[0].np[1], 255);
    EXPECT_EQ(out[0].np[3], 0);  // uAxis.z < 0
    EXPECT_EQ(out[0].tn[0], 0);
    // A writer without room for a whole fan triangle writes nothing more.
    DecalWriter tight{out.data(), 0, 4, 0};
    // The first triangle uses 3 of the 4 places and the second would need 6. The count returned
    // stays a multiple of three, so a full buffer does not yield a broken triangle.
    EXPECT_EQ(BuildBoxDecal(&tight, p, box, true), 3u);
}

// A placement whose values overflow (a huge centre or size, NaN axes) builds
// nothing: the clipper's sums would run to NaN and reach the integer bytes.
TEST(DecalBuilders, PlacementsBeyondTheValueBoundBuildNothing)
{
    DecalDescription desc = Plain();
    const float nan = std::nanf("");
    MeshPart m;
    m.Add({-0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0.5f, 0, -0.5f});
    struct Case {
        const char* what;
        Vec3 centre, halfSize, direction;
    } cases[] = {
        {"huge centre and size", {3e38f, 0, 0}, {3e38f, 3e38f, 3e38f}, {0, 1, 0}},
        {"centre past the bound", {2e7f, 0, 0}, {1, 1, 1}, {0, 1, 0}},
        {"NaN direction", {0, 0, 0}, {1, 1, 1}, {nan, 1, 0}},
        {"infinite size", {0, 0, 0}, {1, INFINITY, 1}, {0, 1, 0}},
    };
    const float box[6] = {-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f};
    for (const Case& c : cases) {
        DecalPlacement p;
        MakeDecalBox({1, 0, 0}, c.direction, c.centre, c.halfSize, &p, &desc);
        // MakeDecalBox itself accepts these values, so the refusal has to come later. Both
        // builders must return 0 when called directly, without the caller asking
        // DecalPlacementUsable first.
        EXPECT_FALSE(DecalPlacementUsable(p)) << c.what;
        std::vector<DecalVertex> out(64);
        DecalWriter w{out.data(), 0, 64, 0};
        EXPECT_EQ(BuildBoxDecal(&w, p, box, true), 0u) << c.what;
        std::vector<DecalVertex> v;
        EXPECT_EQ(Build(p, m.Source(), &v), 0u) << c.what;
    }
    // Far out, inside the bound, a box decal is still built.
    DecalPlacement p;
    MakeDecalBox({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, &p, &desc);
    // 9e5 passes where 2e7 was refused, so the bound lies between them. The scene box reaches 1e6
    // and still contains this centre.
    p.centre.x = 9e5f;
    EXPECT_TRUE(DecalPlacementUsable(p));
    std::vector<DecalVertex> out(64);
    DecalWriter w{out.data(), 0, 64, 0};
    EXPECT_EQ(BuildBoxDecal(&w, p, box, true), 6u);
}

// ---------------------------------------------------------------------------
// Persistent decals and drawing

struct RecordingSink : DecalDrawSink {
    // The records are copied, but the light and projector arrays they point to are not. Reading
    // them after Draw works because the test's scratch memory is not reused until the next SetUp.
    std::vector<DecalDrawRecord> records;
    void DrawDecals(const DecalDrawRecord& r) override { records.push_back(r); }
};

std::vector<uint8_t> g_scratch(1 << 16);
size_t g_scratchUsed = 0;
void* TestScratch(uint32_t size)
{
    // A bump allocator over 64 KiB: nothing is freed, and SetUp rewinds the offset. Null tells the
    // draw that memory has run out, which a test provokes by setting the offset to the end.
    if (g_scratchUsed + size > g_scratch.size())
        return nullptr;
    void* p = g_scratch.data() + g_scratchUsed;
    g_scratchUsed += size;
    return p;
}
// Light 1 has a different range from the others, 2 to 6 against 1 to 5, so lights stored in the
// wrong order change the expected attenuation. Colour and intensity are the same for all.
bool TestLight(uint32_t i, Vec3* pos, float* inner, float* outer, uint32_t* colour, float* intensity)
{
    *pos = {float(i), 0, 0};
    *inner = i == 1 ? 2.0f : 1.0f;
    *outer = i == 1 ? 6.0f : 5.0f;
    *colour = 0xFF804020u;
    *intensity = 2.0f;
    return true;
}
const DecalSceneView kView{&TestLight, &TestScratch};

// State shared by the persistent decal tests. The placement points at a description owned by sys,
// so the text is loaded before the lookup. Both triangles fit inside the box, so a decal built
// from this mesh has 6 vertices, the unit in which the tests count first and count.
struct DecalsFixture : ::testing::Test {
    DecalsSystem sys;
    MeshPart mesh;
    DecalPlacement place;
    void SetUp() override
    {
        sys.Descriptions().LoadText("decals.dat",
                                    "a { blend alpha }\nb { blend modulate }\nv { blend alpha violence }\n", false);
        // Two up-facing triangles: a 6-vertex decal.
        mesh.AddUp(0, 0, 0.5f);
        mesh.AddUp(0.2f, 0.1f, 0.5f);
        MakeDecalBox({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 2, 1}, &place, sys.FindDescription("a"));
        g_scratchUsed = 0;
        // The switch is global and outlives a test, so it is set here and not assumed.
        cvars::g_drawDecals.SetInt(1);
    }
    // Marks a receiver as seen in the current frame. A completed Draw advances the frame counter,
    // so the stamp holds for one draw and has to be repeated before the next, or the receiver's
    // decals are left out.
    void Stamp(uint32_t receiver, uint32_t passBits = 1)
    {
        sys.Receiver(receiver)->visibleFrame = sys.FrameCounter();
        sys.Receiver(receiver)->passBits = passBits;
    }
};

TEST_F(DecalsFixture, BlocksHandlesAndRemoval)
{
    const uint32_t r = sys.AddReceiver({});
    EXPECT_EQ(sys.CountBlocks(), 16u);
    std::vector<DecalHandle> handles;
    for (int i = 0; i < 9; ++i) handles.push_back(sys.BuildPersistentDecal(r, place, mesh.Source(), true));
    for (DecalHandle h : handles) EXPECT_NE(h, 0u);
    // A block holds eight decals, so the ninth opens a second one. In a handle the bits from 16 up
    // differ between blocks, bits 8 to 15 give the slot and the low byte the batch: handles 0 and
    // 7 agree above bit 16, and handle 7 has slot 7.
    EXPECT_EQ(sys.BlocksInBatches(), 2u);
    EXPECT_EQ(handles[0] >> 16, handles[7] >> 16);
    EXPECT_NE(handles[8] >> 16, handles[7] >> 16);
    EXPECT_EQ((handles[7] >> 8) & 255, 7u);
    EXPECT_EQ(handles[0] & 255, 0u);
    EXPECT_EQ(sys.CountLiveDecals(), 9u);
    // Another immediate flag never shares the batch.
    const DecalHandle deferred = sys.BuildPersistentDecal(r, place, mesh.Source(), false);
    EXPECT_EQ(deferred & 255, 1u);
    // Removing a block's only decal makes it spare; its handle removes
    // nothing later, also once the block is taken again.
    sys.RemoveDecal(handles[8]);
    // The deferred decal had opened a third block, so giving one back leaves 2. Live decals go 9,
    // 10 and back to 9.
    EXPECT_EQ(sys.BlocksInBatches(), 2u);
    EXPECT_EQ(sys.CountLiveDecals(), 9u);
    const DecalHandle again = sys.BuildPersistentDecal(r, place, mesh.Source(), true);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, handles[8]);
    sys.RemoveDecal(handles[8]);
    EXPECT_EQ(sys.CountLiveDecals(), 10u);
    EXPECT_EQ(sys.CountBlocks(), 16u);
    // Past 16 blocks in use the count grows and never falls.
    for (int i = 0; i < 8 * 16; ++i) sys.BuildPersistentDecal(r, place, mesh.Source(), true);
    EXPECT_GT(sys.CountBlocks(), 16u);
    const uint32_t grown = sys.CountBlocks();
    sys.RemoveAllDecals();
    EXPECT_EQ(sys.CountBlocks(), grown);
    EXPECT_EQ(sys.CountLiveDecals(), 0u);
}

TEST_F(DecalsFixture, LowViolenceRefusesPersistentOnly)
{
    const uint32_t r = sys.AddReceiver({});
    DecalPlacement violent = place;
    violent.description = sys.FindDescription("v");
    // The setting is global and is put back below. It is read when a persistent decal is built:
    // the call returns handle 0 while it is on and succeeds afterwards with the same placement.
    // The frame decal is queued and drawn in spite of it.
    cvars::lowViolence.SetInt(1);
    EXPECT_EQ(sys.BuildPersistentDecal(r, violent, mesh.Source(), true), 0u);
    EXPECT_TRUE(sys.QueueFrameDecalParts(&mesh.Source(), violent, 1));
    RecordingSink sink;
    sys.Draw(kView, &sink);
    EXPECT_GT(sys.FrameVertexCount(), 0u);
    cvars::lowViolence.SetInt(0);
    EXPECT_NE(sys.BuildPersistentDecal(r, violent, mesh.Source(), true), 0u);
}

TEST_F(DecalsFixture, PendingDecalsExpireSlotBySlot)
{
    const uint32_t r = sys.AddReceiver({});
    RecordingSink sink;
    sys.SetGameTime(0);
    // A pending request becomes a decal during Draw, and for that its receiver has to be stamped.
    // The decal's age counts from the game time set before, here 0.
    ASSERT_TRUE(sys.QueuePendingRequest(r, place, &mesh.Source(), 1));
    Stamp(r);
    sys.Draw(kView, &sink);
    sys.SetGameTime(30);
    ASSERT_TRUE(sys.QueuePendingRequest(r, place, &mesh.Source(), 1));
    Stamp(r);
    sink.records.clear();
    sys.Draw(kView, &sink);
    ASSERT_EQ(sink.records.size(), 1u);
    // Both decals are alive at 30 and lie in neighbouring slots of 6 vertices, so they are drawn
    // as one run of 12.
    EXPECT_EQ(sink.records[0].first, 0u);
    EXPECT_EQ(sink.records[0].count, 12u);
    sys.SetGameTime(46);
    Stamp(r);
    sink.records.clear();
    sys.Draw(kView, &sink);
    // At 46 the first decal is 46 old and gone, while the second, 16 old, remains. It keeps its
    // slot, so the run starts at vertex 6. At 76 it too has reached 46, and the emptied block
    // leaves the batch.
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].first, 6u);
    EXPECT_EQ(sink.records[0].count, 6u);
    sys.SetGameTime(76);
    Stamp(r);
    sink.records.clear();
    sys.Draw(kView, &sink);
    EXPECT_TRUE(sink.records.empty());
    EXPECT_EQ(sys.BlocksInBatches(), 0u);
    // 33rd pending request of a frame is refused.
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(sys.QueuePendingRequest(r, place, &mesh.Source(), 1));
    EXPECT_FALSE(sys.QueuePendingRequest(r, place, &mesh.Source(), 1));
}

TEST_F(DecalsFixture, UnstampedReceiversAndSharedLightSets)
{
    LightIndexList lit;
    lit.count = 2;
    lit.indices[0] = 1;
    lit.indices[1] = 3;
    const uint32_t r0 = sys.AddReceiver(lit);
    const uint32_t r1 = sys.AddReceiver(lit);
    const uint32_t r2 = sys.AddReceiver({});
    for (uint32_t r : {r0, r1, r2}) sys.BuildPersistentDecal(r, place, mesh.Source(), true);
    RecordingSink sink;
    Stamp(r0, 0x01);
    Stamp(r1, 0x10);
    sys.Draw(kView, &sink);
    // Two records and not three: r2 is not stamped. The other two have equal light lists and share
    // set 0, but their pass bits fall into different groups, so their slots are not joined into
    // one run.
    ASSERT_EQ(sink.records.size(), 2u);
    for (const DecalDrawRecord& rec : sink.records) {
        // 0x400 is the light count 2 shifted to bit 9, inside the mask 0xE00.
        EXPECT_EQ(rec.key, 0x400u);
        EXPECT_EQ(rec.keyMask, 0xE00u);
        EXPECT_EQ(rec.setIndex, 0u);
        EXPECT_EQ(rec.count, 6u);
        EXPECT_EQ(rec.pass, 0u);
        ASSERT_EQ(rec.lights.sets, 1u);
        ASSERT_EQ(rec.lights.maxLights, 2u);
        // The colour bytes 0x80, 0x40 and 0x20 divided by 255 and multiplied by the intensity 2:
        // 128 / 255 * 2 = 1.00392 for red.
        const DecalFloat4& c = rec.lights.colours[0];
        EXPECT_NEAR(c.x, 1.00392f, 1e-4f);
        EXPECT_NEAR(c.y, 0.50196f, 1e-4f);
        EXPECT_NEAR(c.z, 0.25098f, 1e-4f);
        EXPECT_NEAR(c.w, 2.0f, 1e-5f);
        // For each light a scale 1 / (outer - inner) and an offset -inner / (outer - inner). Light
        // 1 has 1 / 4 in x and -2 / 4 in w; light 3 has 1 / 4 in y and -1 / 4 in z.
        const DecalFloat4& a = rec.lights.attenuation[0];
        EXPECT_FLOAT_EQ(a.x, 0.25f);
        EXPECT_FLOAT_EQ(a.w, -0.5f);
        EXPECT_FLOAT_EQ(a.y, 0.25f);
        EXPECT_FLOAT_EQ(a.z, -0.25f);
    }
    // Slots 0 and 1 (r1 inserted at the head, then r0) by pass groups 1 and 0.
    EXPECT_NE(sink.records[0].passGroup, sink.records[1].passGroup);
    EXPECT_EQ(sys.Stats().slotsDrawn, 2u);
    // Scratch memory refused: the block is skipped this frame.
    g_scratchUsed = g_scratch.size();
    Stamp(r0, 0x01);
    sink.records.clear();
    sys.Draw(kView, &sink);
    EXPECT_TRUE(sink.records.empty());
}

// Receivers lit by projectors draw their decals once more in the projector
// pass: receivers of one projector set share its set, another set takes its
// own; a set of 2 keys 0x40000000 under 0x60000000, more than 3 projectors
// count as 3; the set's arrays are copied into the pass's scratch; a
// receiver lit in an earlier frame has no projector draw.
TEST_F(DecalsFixture, ProjectorLitReceiversShareTheirProjectorSets)
{
    const uint32_t a = sys.AddReceiver({}), b = sys.AddReceiver({}), c = sys.AddReceiver({}), old = sys.AddReceiver({});
    for (uint32_t r : {a, b, c, old}) sys.BuildPersistentDecal(r, place, mesh.Source(), true);
    float blocksX[2 * 16], coloursX[2 * 4], blocksY[5 * 16], coloursY[5 * 4];
    // The ranges do not overlap, 0 to 31 against 100 to 179, so a value read back from the packed
    // arrays tells which set and which element it came from.
    for (int i = 0; i < 2 * 16; ++i) blocksX[i] = float(i);
    for (int i = 0; i < 2 * 4; ++i) coloursX[i] = 0.5f;
    for (int i = 0; i < 5 * 16; ++i) blocksY[i] = float(100 + i);
    for (int i = 0; i < 5 * 4; ++i) coloursY[i] = 0.25f;
    // Invented addresses that must not be dereferenced: the test just compares them with the
    // samplers in the records.
    Texture* const texturesX[2] = {reinterpret_cast<Texture*>(0x10), reinterpret_cast<Texture*>(0x20)};
    Texture* const texturesY[5] = {reinterpret_cast<Texture*>(0x30), reinterpret_cast<Texture*>(0x40),
                                   reinterpret_cast<Texture*>(0x50), reinterpret_cast<Texture*>(0x60),
                                   reinterpret_cast<Texture*>(0x70)};
    sys.SetReceiverProjectors(old, 2, texturesX, blocksX, coloursX, 7);
    RecordingSink sink;
    sys.Draw(kView, &sink);  // a frame passes: old's projectors are stale
    for (uint32_t r : {a, b, c, old}) Stamp(r);
    sys.SetReceiverProjectors(a, 2, texturesX, blocksX, coloursX, 9);
    sys.SetReceiverProjectors(b, 2, texturesX, blocksX, coloursX, 9);
    // c passes the same id, 9, as a and b, but with other arrays and a count of 5, and still gets
    // a set of its own. Equal ids alone do not make receivers share.
    sys.SetReceiverProjectors(c, 5, texturesY, blocksY, coloursY, 9);
    sink.records.clear();
    sys.Draw(kView, &sink);

    std::vector<DecalDrawRecord> projected;
    for (const DecalDrawRecord& r : sink.records)
        if (r.keyMask == 0x60000000u) projected.push_back(r);
    // The lit pass draws the block's four slots in one run; the projector
    // pass slot 2 (c, the newest owner: set 0) and slots 0-1 (a, b: set 1);
    // old's slot 3 is not projected.
    EXPECT_EQ(sink.records.size() - projected.size(), 1u);
    EXPECT_EQ(sys.Stats().slotsDrawn, 4u);
    ASSERT_EQ(projected.size(), 2u);
    // The order of the two records is left open, so they are told apart by key. The key is the
    // projector count shifted to bit 29: 2 gives 0x40000000, and 5 cut to 3 gives 0x60000000.
    const DecalDrawRecord& shared = projected[0].key == 0x40000000u ? projected[0] : projected[1];
    const DecalDrawRecord& own = projected[0].key == 0x40000000u ? projected[1] : projected[0];
    EXPECT_EQ(shared.key, 0x40000000u);
    EXPECT_EQ(own.key, 0x60000000u);
    EXPECT_EQ(own.setIndex, 0u);
    EXPECT_EQ(shared.setIndex, 1u);
    EXPECT_EQ(own.first, 12u);
    EXPECT_EQ(own.count, 6u);
    EXPECT_EQ(shared.first, 0u);
    EXPECT_EQ(shared.count, 12u);
    ASSERT_EQ(shared.projectors.sets, 2u);
    EXPECT_EQ(shared.projectors.matrices, own.projectors.matrices);
    // A set has room for three projectors of 16 floats, so set 1 starts at 48. Its two blocks end
    // at 48 + 31 and the unused third is zero. Colours follow the same plan with 12 floats a set,
    // and samplers with 3.
    const float* m = shared.projectors.matrices;
    EXPECT_EQ(m[0], 100.0f);
    EXPECT_EQ(m[47], 147.0f);  // set 0 keeps c's first three
    EXPECT_EQ(m[48], 0.0f);
    EXPECT_EQ(m[48 + 31], 31.0f);
    EXPECT_EQ(m[48 + 32], 0.0f);  // set 1's third block is empty
    EXPECT_EQ(shared.projectors.colours[11], 0.25f);
    EXPECT_EQ(shared.projectors.colours[12], 0.5f);
    EXPECT_EQ(shared.projectors.colours[20], 0.0f);
    EXPECT_EQ(shared.projectors.samplers[2], texturesY[2]);
    EXPECT_EQ(shared.projectors.samplers[4], texturesX[1]);
    EXPECT_EQ(shared.projectors.samplers[5], nullptr);
}

TEST(DecalRuns, MaskToRuns)
{
    uint8_t runs[32][2];
    // A run is stored as length, then start. Bits 0 and 1 give (2, 0) and bit 3 gives (1, 3). The
    // full mask is the edge case: one run of 32, with no zero bit to end it.
    ASSERT_EQ(MaskToRuns(0b1011, runs), 2u);
    EXPECT_EQ(runs[0][0], 2);
    EXPECT_EQ(runs[0][1], 0);
    EXPECT_EQ(runs[1][0], 1);
    EXPECT_EQ(runs[1][1], 3);
    ASSERT_EQ(MaskToRuns(0xFFFFFFFFu, runs), 1u);
    EXPECT_EQ(runs[0][0], 32);
    EXPECT_EQ(MaskToRuns(0, runs), 0u);
}

TEST(DecalFrames, ThirtyOneBatchesAndTheDrawSwitch)
{
    DecalsSystem sys;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "d" + std::to_string(i) + " { diffuse { texture \"textures\\frame\\t" + std::to_string(i) +
                "\" } }\n";
    sys.Descriptions().LoadText("decals.dat", text.c_str(), false);
    const float box[6] = {-10, -10, -10, 10, 10, 10};
    for (int i = 0; i < 40; ++i) {
        DecalPlacement* p = sys.NextPlacement();
        MakeDecalBox({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, p,
                     sys.FindDescription(("d" + std::to_string(i)).c_str()));
        EXPECT_TRUE(sys.QueueFrameBoxDecal(*p, box));
    }
    RecordingSink sink;
    cvars::g_drawDecals.SetInt(0);
    // With the switch off Draw returns before it touches any state: the frame counter stands still
    // and the 40 requests stay queued, so the next draw with the switch on still has them.
    const uint32_t frame = sys.FrameCounter();
    sys.Draw(kView, &sink);
    EXPECT_EQ(sys.FrameCounter(), frame);
    EXPECT_EQ(sys.FrameRequestCount(), 40u);
    EXPECT_TRUE(sink.records.empty());
    cvars::g_drawDecals.SetInt(1);
    sys.Draw(kView, &sink);
    // Forty different textures need forty batches, and a frame draws 31. The other nine requests
    // are dropped, not carried over: the queue is empty afterwards.
    EXPECT_EQ(sys.FrameBatchRuns(), 31u);
    EXPECT_EQ(sink.records.size(), 31u);
    EXPECT_EQ(sys.FrameVertexCount(), 31u * 6);
    EXPECT_EQ(sys.FrameRequestCount(), 0u);
    // The queue holds 128 a frame and copies each placement: the 129th,
    // refused, reuses ring record 127 without moving the 128th.
    for (int i = 0; i < 128; ++i) {
        DecalPlacement* p = sys.NextPlacement();
        MakeDecalBox({1, 0, 0}, {0, 1, 0}, {float(i) * 0.01f, 0, 0}, {1, 1, 1}, p, sys.FindDescription("d0"));
        EXPECT_TRUE(sys.QueueFrameBoxDecal(*p, box));
    }
    DecalPlacement* last = sys.NextPlacement();
    MakeDecalBox({1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {1, 1, 1}, last, sys.FindDescription("d0"));
    EXPECT_FALSE(sys.QueueFrameBoxDecal(*last, box));
    sys.Draw(kView, &sink);
    ASSERT_EQ(sys.FrameVertexCount(), 128u * 6);
    float maxX = -1e9f;
    for (uint32_t i = 0; i < sys.FrameVertexCount(); ++i) maxX = std::max(maxX, sys.FrameVertices()[i].x);
    // The last accepted centre is 127 * 0.01 = 1.27, and the half size adds 1. Had the queue kept
    // pointers, the record rewritten with centre 5 would have given 6.
    EXPECT_FLOAT_EQ(maxX, 1.27f + 1.0f);
}

TEST(DecalScene, OcclusionBlobIsAFrameBoxDecal)
{
    cvars::g_drawDecals.SetInt(1);
    ASSERT_TRUE(StartDecals());
    DecalsSystem* sys = GetDecalsSystem();
    ASSERT_NE(sys, nullptr);
    GetSceneState().worldBounds = {{-50, -50, -50}, {50, 50, 50}};
    // Without the description nothing is queued. The blob is looked up by name on the call, so
    // loading the text later is enough for the next call to work.
    Scene::AddOcclusionDecal({1, 0, 2}, 1.2f, 0.5f, 1.0f, 0.5f);  // no "occl_base" yet
    EXPECT_EQ(sys->FrameRequestCount(), 0u);
    sys->Descriptions().LoadText("decals.dat", "occl_base { blend modulate }\n", false);
    GetSceneState().worldBounds = {{-50, -50, -50}, {50, 50, 50}};
    Scene::AddOcclusionDecal({1, 0, 2}, 1.2f, 0.5f, 1.0f, 0.5f);
    Scene::AddOcclusionDecal({1, 0, 2}, -1.0f, 0.5f, 1.0f, 1.0f);  // refused
    EXPECT_EQ(sys->FrameRequestCount(), 1u);
    RecordingSink sink;
    sys->Draw(kView, &sink);
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].count, 6u);
    // Six vertices are the two triangles of one rectangle round (1, 2) in x and z. Taking absolute
    // distances lets one check fit all corners, whatever order they are written in.
    for (uint32_t i = 0; i < 6; ++i) {
        const DecalVertex& v = sys->FrameVertices()[i];
        EXPECT_FLOAT_EQ(v.y, 0.0f);
        // halfA along U (z), halfB along V (x).
        EXPECT_NEAR(std::fabs(v.x - 1.0f), 0.5f, 1e-5f);
        EXPECT_NEAR(std::fabs(v.z - 2.0f), 1.2f, 1e-5f);
    }
    // After the stop the system pointer is null and the scene call has to tolerate that, as the
    // last line of the test shows.
    StopDecals();
    EXPECT_EQ(GetDecalsSystem(), nullptr);
    Scene::AddOcclusionDecal({1, 0, 2}, 1.2f, 0.5f, 1.0f, 0.5f);  // no system: nothing
}

TEST(DecalPaint, PaintSourceVerticesByDistance)
{
    MeshPart m;
    m.Add({0, 0, 0}, {0.5f, 0, 0}, {3, 0, 0});
    const DecalSource& s = m.Source();
    std::vector<uint8_t> src(12, 0), dst(12, 0);
    // Four bytes belong to a vertex, and the third argument picks the byte that is painted, here
    // 2. Vertex 1 starts from 100 to show that paint is added to the source value and written to
    // the separate destination.
    src[4 * 1 + 2] = 100;
    PaintSourceVertices(s, {0, 0, 0}, 2, 1.0f, src.data(), dst.data(), 1.0f);
    EXPECT_EQ(dst[4 * 0 + 2], 255);
    EXPECT_EQ(dst[4 * 1 + 2], 255);  // 100 + 191, clamped
    EXPECT_EQ(dst[4 * 2 + 2], 0);
    EXPECT_EQ(dst[4 * 0 + 1], 0);
    src.assign(12, 0);
    dst.assign(12, 0);
    PaintSourceVertices(s, {0, 0, 0}, 0, 1.0f, src.data(), dst.data(), 1.0f);
    // Vertex 1 is 0.5 away, and 255 * (1 - 0.5 * 0.5) = 191.25 comes out as 191. Starting from
    // zero leaves this value visible, where the earlier sum was clamped to 255.
    EXPECT_EQ(dst[4 * 1], 191);
}

}  // namespace
}  // namespace vk2::rend
