/*
 * Checks that collision images are read into models, that damaged ones are refused, and that the
 * records give working Bullet shapes and physics objects. Most tests fill in a CollisionImage,
 * turn it into bytes with Build and load those into a CollisionModel. Refusals are checked through
 * the return value, IsLoaded and the captured log. Accepted models are followed further, through
 * ShapeFromRecord or the PhysicsWorld factories to ray tests and positions. Shapes made directly
 * are deleted by the test, while world objects go through RemoveObject and then
 * DeletePendingObjects.
 */
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <unistd.h>

#include "collision_image.h"
#include "core/files/chunk_file.h"
#include "physics/collision_model.h"
#include "physics/model_physics.h"
#include "physics_test_support.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

using World = PhysicsWorld;

class CollisionModelTest : public PhysicsTest {};

// The bytes need to live only for the call: several tests pass a temporary from Build and go on
// reading the model afterwards.
bool LoadImage(CollisionModel& model, const std::vector<uint8_t>& image)
{
    return model.Load(image.data(), static_cast<uint32_t>(image.size()));
}

TEST_F(CollisionModelTest, HeaderChecks)
{
    // Each change is made to the image before it is built. The stored counts can be set apart from
    // the records, so a header can claim zero bodies while one is present.
    struct Case {
        const char* what;
        std::function<void(CollisionImage&)> change;
        const char* message;  // null: refused without a message
    };
    const Case cases[] = {
        {"version 9", [](CollisionImage& i) { i.version = 9; }, "Invalid collision model version!"},
        {"version 11", [](CollisionImage& i) { i.version = 11; }, "Invalid collision model version!"},
        {"reserved 1", [](CollisionImage& i) { i.reserved = 1; }, nullptr},
        {"no bodies", [](CollisionImage& i) { i.storedBodies = 0; }, "Number of rigid bodies is zero!"},
        {"no shapes", [](CollisionImage& i) { i.storedShapes = 0; }, "Number of physics shape is zero!"},
    };
    for (const Case& c : cases) {
        // Every case starts from a valid image, so its one change is the only reason for a
        // refusal.
        CollisionImage image = CollisionImage::OneBox();
        c.change(image);
        // A fresh capture for each case keeps the messages of earlier cases out of the count.
        LogCapture log;
        CollisionModel model;
        EXPECT_FALSE(LoadImage(model, image.Build())) << c.what;
        EXPECT_FALSE(model.IsLoaded()) << c.what;
        if (c.message) {
            EXPECT_EQ(log.Count(LogLevel::ERROR, c.message), 1) << c.what;
        } else {
            EXPECT_TRUE(log.Errors().empty()) << c.what;
        }
    }
}

TEST_F(CollisionModelTest, OneBodyWithOneBoxLoads)
{
    CollisionImage image = CollisionImage::OneBox();
    // The translation of a transform starts at index 9, so 10 is its y.
    image.bodies[0].transform[10] = 2.0f;  // the body sits 2 up in the model
    image.joints = 1;
    const std::vector<uint8_t> bytes = image.Build();
    CollisionModel model;
    ASSERT_TRUE(LoadImage(model, bytes));
    ASSERT_EQ(model.BodyCount(), 1);
    ASSERT_EQ(model.ShapeCount(), 1);
    ASSERT_EQ(model.JointCount(), 1);
    const CollisionBodyRecord& body = model.Body(0);
    EXPECT_STREQ(body.name, "body");
    // The image stores the first shape as an index; the loaded body holds a pointer into the
    // model's own shape records.
    ASSERT_EQ(body.firstShape, &model.Shape(0));
    const CollisionShapeRecord& shape = *body.firstShape;
    EXPECT_EQ(shape.type, CollisionShapeType::kBox);
    EXPECT_STREQ(shape.materialName, "wood");
    // Names are not separate strings but pointers into the model's text area, so they must not be
    // used after the model is gone.
    EXPECT_GE(shape.materialName, model.TextArea());
    EXPECT_LT(shape.materialName, model.TextArea() + bytes.size());
    EXPECT_STREQ(model.Joint(0).text, "joint");
    EXPECT_FLOAT_EQ(shape.Param(1), 1.0f);

    // A second image into the same model is refused.
    EXPECT_FALSE(LoadImage(model, bytes));

    // Box half extents grow by the margin.
    btCollisionShape* made = ShapeFromRecord(shape, 0.04f);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->getShapeType(), BOX_SHAPE_PROXYTYPE);
    const btVector3 half = static_cast<btBoxShape*>(made)->getHalfExtentsWithMargin();
    // The record's half extents 0.5 and 1.5 come out as 0.54 and 1.54 with the margin of 0.04.
    EXPECT_NEAR(half.x(), 0.54f, 1e-5f);
    EXPECT_NEAR(half.z(), 1.54f, 1e-5f);
    // ShapeFromRecord hands the new shape to its caller, who has to delete it.
    delete made;

    // The static model: the body's frame first, then the placement.
    PhysicsObject* object = World::CreateStaticModel(nullptr, body, At(10, 0, 0), 0);
    ASSERT_NE(object, nullptr);
    // The placement gives x 10 and the body's own frame gives y 2.
    EXPECT_EQ(ToVec3(object->GetBody()->getWorldTransform().getOrigin()), Vec3(10, 2, 0));
    World::RemoveObject(object);
    // The object is freed here, while the model it was made from is still in scope.
    World::DeletePendingObjects();
}

TEST_F(CollisionModelTest, StaticBoxStandsWhereItsShapeIsPlaced)
{
    // A level's box: the body at the model's origin, its one shape 5 along
    // x and 1 up in it. A ray down at the shape's place meets its top; one
    // down at the origin meets nothing.
    CollisionImage image = CollisionImage::OneBox();
    image.shapes[0].transform[9] = 5.0f;
    image.shapes[0].transform[10] = 1.0f;
    CollisionModel model;
    ASSERT_TRUE(LoadImage(model, image.Build()));
    PhysicsObject* object = World::CreateStaticModel(nullptr, model.Body(0), At(0, 0, 3), 0);
    ASSERT_NE(object, nullptr);
    RayHit hit;
    // The placement adds z 3 to the shape's x 5. With a half extent of 0.5 the box covers x 4.5 to
    // 5.5, so the second ray at x 0 passes it by.
    EXPECT_EQ(World::RayTest(Vec3(5, 10, 3), Vec3(5, -10, 3), hit, QueryKinds::kAll, ~0u), object);
    EXPECT_EQ(World::RayTest(Vec3(0, 10, 3), Vec3(0, -10, 3), hit, QueryKinds::kAll, ~0u), nullptr);
    World::RemoveObject(object);
    World::DeletePendingObjects();
}

TEST_F(CollisionModelTest, RecordsOutsideTheImageAreRefused)
{
    // There are two ways to do damage: change edits the fields before the image is built, and
    // corrupt overwrites the finished bytes, for errors the writer's fields do not offer.
    struct Case {
        const char* what;
        std::function<void(CollisionImage&)> change;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    };
    auto nothing = [](CollisionImage&) {};
    auto intact = [](std::vector<uint8_t>&) {};
    // The header takes 24 bytes and the one body record 68, so the first shape record starts at
    // byte 92.
    const size_t shapeAt = 24 + 68;
    const Case cases[] = {
        {"counts run past the end", [](CollisionImage& i) { i.storedShapes = 1000000; }, intact},
        {"negative joint count", nothing,
         [](std::vector<uint8_t>& b) { CollisionImage::Put32(b, 12, 0xFFFFFFFFu); }},
        {"first shape out of range", [](CollisionImage& i) { i.bodies[0].first = 1; }, intact},
        {"shape count out of range", [](CollisionImage& i) { i.bodies[0].count = 2; }, intact},
        {"negative first shape", [](CollisionImage& i) { i.bodies[0].first = -1; }, intact},
        {"text past the end", nothing,
         [shapeAt](std::vector<uint8_t>& b) { CollisionImage::Put32(b, shapeAt + 60, 1u << 30); }},
        {"text without an end", nothing,
         [](std::vector<uint8_t>& b) {
             // Fill the text area up to the end of the image.
             for (size_t i = 24 + 68 + 76; i < b.size(); ++i)
                 b[i] = 'x';
         }},
        {"hull block outside",
         [](CollisionImage& i) {
             // A hull shape without a block keeps the params set here. They point 4096 bytes
             // along, far outside such a small image.
             i.shapes[0] = CollisionImage::Shape();
             i.shapes[0].type = 5;
             i.shapes[0].params[0] = 4096;
             i.shapes[0].params[1] = 0;
         },
         intact},
        {"hull point count too big",
         [](CollisionImage& i) {
             i.shapes[0].type = 5;
             i.shapes[0].block = CollisionImage::HullBlock({0, 0, 0, 1, 0, 0, 0, 1, 0});
             // The block holds three points, but its count, at byte 48, now says 50.
             CollisionImage::Put32(i.shapes[0].block, 48, 50);
         },
         intact},
        {"mesh index out of range",
         [](CollisionImage& i) {
             i.shapes[0].type = 6;
             // With three vertices the valid indices are 0 to 2, so 3 is the first one out of
             // range.
             i.shapes[0].block = CollisionImage::MeshBlock({0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 3});
         },
         intact},
        {"mesh counts too big",
         [](CollisionImage& i) {
             i.shapes[0].type = 6;
             i.shapes[0].block = CollisionImage::MeshBlock({0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 2});
             // A count this large overflows 32 bits once it is multiplied by an element size, so
             // the range check must not be fooled by a wrapped product.
             CollisionImage::Put32(i.shapes[0].block, 208, 0x7FFFFFFF);
         },
         intact},
        {"image shorter than its header", nothing,
         [](std::vector<uint8_t>& b) { b.resize(20); }},
    };
    for (const Case& c : cases) {
        CollisionImage image = CollisionImage::OneBox();
        c.change(image);
        std::vector<uint8_t> bytes = image.Build();
        c.corrupt(bytes);
        LogCapture log;
        CollisionModel model;
        EXPECT_FALSE(LoadImage(model, bytes)) << c.what;
        EXPECT_FALSE(model.IsLoaded()) << c.what;
        // Each of these refusals logs exactly one error, unlike the reserved field above, which is
        // refused silently.
        EXPECT_EQ(log.Errors().size(), 1u) << c.what;
    }
}

TEST_F(CollisionModelTest, HullsAndMeshesAreBuiltFromTheirPointsAndTriangles)
{
    CollisionImage image;
    // Each body gets one shape of its own, body i taking shape i, so the shapes can be tried one
    // at a time.
    image.bodies.resize(4);
    for (int i = 0; i < 4; ++i)
        image.bodies[i].first = i;
    CollisionImage::Shape hull;
    hull.type = 5;
    hull.block = CollisionImage::HullBlock({-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1,
                                            -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1});
    CollisionImage::Shape mesh;
    mesh.type = 6;
    // Four corners at y 0 form a floor from -5 to 5 in x and z, cut into two triangles.
    mesh.block = CollisionImage::MeshBlock({-5, 0, -5, 5, 0, -5, 5, 0, 5, -5, 0, 5}, {0, 2, 1, 0, 3, 2});
    CollisionImage::Shape emptyHull;
    emptyHull.type = 5;  // size 0: no hull object
    CollisionImage::Shape wheel;
    wheel.type = 4;
    image.shapes = {hull, mesh, emptyHull, wheel};
    CollisionModel model;
    ASSERT_TRUE(LoadImage(model, image.Build()));

    ASSERT_NE(model.Shape(0).hull, nullptr);
    btCollisionShape* h = ShapeFromRecord(model.Shape(0), 0.0f);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    // All eight corners of the cube must arrive in the Bullet shape.
    EXPECT_EQ(static_cast<btConvexHullShape*>(h)->getNumPoints(), 8);
    delete h;

    EXPECT_EQ(model.Shape(2).hull, nullptr);
    // An empty hull and a wheel load without error but yield no shape, so callers of
    // ShapeFromRecord have to expect null.
    EXPECT_EQ(ShapeFromRecord(model.Shape(2), 0.0f), nullptr);
    EXPECT_EQ(ShapeFromRecord(model.Shape(3), 0.0f), nullptr);

    // A static mesh floor answers rays; the dynamic factory refuses nothing here
    // (the body builders do), so only the static one is made.
    PhysicsObject* floor = World::CreateStaticModel(nullptr, model.Body(1), Matrix44{}, 0);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->GetBody()->getCollisionShape()->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
    RayHit hit;
    EXPECT_EQ(World::RayTest(Vec3(1, 3, 1), Vec3(1, -3, 1), hit, QueryKinds::kAll, ~0u), floor);
    // The ray starts 3 above the floor, so it hits at distance 3.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    // Only the size of y is checked, as the sign of a triangle's normal depends on its winding.
    EXPECT_NEAR(std::fabs(hit.normal.y), 1.0f, 1e-5f);
    World::RemoveObject(floor);
    World::DeletePendingObjects();

    // A dynamic hull body takes the shape's frame as its body offset.
    CollisionImage::Shape offsetHull = hull;
    offsetHull.transform[10] = 0.5f;
    image.shapes[0] = offsetHull;
    // A new model is needed because one that is already loaded refuses a second image.
    CollisionModel second;
    ASSERT_TRUE(LoadImage(second, image.Build()));
    PhysicsObject* rock = World::CreateModel(second.Body(0), At(0, 10, 0), Params());
    ASSERT_NE(rock, nullptr);
    Vec3 offset;
    rock->GetMotionPosition(offset);
    // The shape's y of 0.5 becomes the motion offset, and the body itself stands at 10 + 0.5.
    EXPECT_EQ(offset, Vec3(0, 0.5f, 0));
    EXPECT_EQ(ToVec3(rock->GetBody()->getWorldTransform().getOrigin()), Vec3(0, 10.5f, 0));
    World::RemoveObject(rock);
    World::DeletePendingObjects();
}

TEST_F(CollisionModelTest, LoadFileReadsTheCollisionChunk)
{
    ChunkFileWriter writer;
    // An unrelated chunk comes first, so the loader has to search by id and cannot simply take the
    // first chunk.
    writer.AddData(writer.AddChunk(3), 4, "skip");
    const std::vector<uint8_t> image = CollisionImage::OneBox().Build();
    writer.AddData(writer.AddChunk(CollisionModel::kChunkId), static_cast<uint32_t>(image.size()),
                   image.data());
    const std::vector<uint8_t> file = writer.Build();
    // mkstemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/vk2_collision_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    close(fd);

    CollisionModel model;
    // This check does not end the test on failure, so the temporary file is still removed below.
    EXPECT_TRUE(model.LoadFile(path));
    EXPECT_EQ(model.ShapeCount(), 1);
    unlink(path);

    LogCapture log;
    CollisionModel missing;
    EXPECT_FALSE(missing.LoadFile("/tmp/vk2_collision_missing_file"));
    EXPECT_EQ(log.Errors().size(), 1u);
}

// The fuzzer's seed images are models the reader takes whole.
TEST_F(CollisionModelTest, SeedImagesLoad)
{
    for (const char* name : {"box.bin", "hull.bin", "mesh.bin", "primitives_joint.bin"}) {
        std::ifstream in(std::string(VK2_FIXTURES_DIR) + "/physics/collision_corpus/" + name,
                         std::ios::binary);
        ASSERT_TRUE(in) << name;
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        CollisionModel model;
        ASSERT_TRUE(LoadImage(model, bytes)) << name;
        for (int i = 0; i < model.ShapeCount(); ++i) {
            btCollisionShape* shape = ShapeFromRecord(model.Shape(i), 0.0f);
            // A shape must be missing for a wheel and for nothing else. The delete below is
            // harmless for null.
            EXPECT_EQ(shape == nullptr, model.Shape(i).type == CollisionShapeType::kWheel) << name;
            delete shape;
        }
    }
}

// The holder a render model keeps for its ".mdp" file.
TEST_F(CollisionModelTest, ModelPhysicsHoldsALoadedImageOnly)
{
    const std::vector<uint8_t> bytes = CollisionImage::OneBox().Build();
    rend::ModelPhysics* physics = LoadModelPhysics(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->collision.BodyCount(), 1);
    ReleaseModelPhysics(physics);
    // Ten bytes are less than the 24-byte header, so loading fails and null comes back instead of
    // a holder with an unloaded model.
    EXPECT_EQ(LoadModelPhysics(bytes.data(), 10), nullptr);
}

}  // namespace
}  // namespace vk2::test
