#include <cmath>
#include <vector>

#include "physics_test_support.h"

namespace vk2::test {
namespace {

using World = PhysicsWorld;

class PhysicsScenarioTest : public PhysicsTest {};

// Low bumps: the ground height at a sample.
float Bump(int x, int z)
{
    return 0.08f * std::sin(x * 1.3f) * std::cos(z * 0.9f);
}

TEST_F(PhysicsScenarioTest, StackOfBoxesComesToRestOnAHeightfield)
{
    constexpr int kCells = 16;
    std::vector<float> samples(size_t(kCells + 1) * (kCells + 1));
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            samples[size_t(z) * (kCells + 1) + x] = Bump(x, z);
    PhysicsObject* land =
        World::CreateHeightfield(kCells, kCells, 1.0f, 1.0f, samples.data(), 1.0f, Matrix44{});
    ASSERT_NE(land, nullptr);

    std::vector<PhysicsObject*> boxes;
    for (int i = 0; i < 4; ++i) {
        PhysicsObject* box = DynamicBox(Vec3(0.3f + 0.05f * i, 1.0f + 1.05f * i, 0.2f - 0.04f * i),
                                        Vec3(0.5f, 0.5f, 0.5f));
        ASSERT_NE(box, nullptr);
        boxes.push_back(box);
    }

    // A box whose centre came closer to the ground under it than 0.4 would be
    // passing through it (the centre of a cube of half size 0.5 stays at
    // least 0.5 above a surface it rests on).
    auto heightAboveGround = [land](const Vec3& centre) {
        RayHit hit;
        if (World::RayTest(centre + Vec3(0, 5, 0), centre - Vec3(0, 5, 0), hit, QueryKinds::kStatic,
                           ~0u) != land)
            return -1.0f;
        return centre.y - hit.point.y;
    };
    for (int frame = 0; frame < 400; ++frame) {
        World::Step(1.0f / 60.0f);
        for (size_t i = 0; i < boxes.size(); ++i) {
            Matrix44 t;
            boxes[i]->GetTransform(t);
            ASSERT_GT(heightAboveGround(t.GetTranslation()), 0.4f) << "box " << i << " frame " << frame;
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_LT(boxes[i]->GetLinearVelocity().Length(), 0.05f) << "box " << i;
        Matrix44 t;
        boxes[i]->GetTransform(t);
        // Still a stack: each box above the one before.
        if (i > 0) {
            Matrix44 below;
            boxes[i - 1]->GetTransform(below);
            EXPECT_NEAR(t.GetTranslation().y - below.GetTranslation().y, 1.0f, 0.05f) << "box " << i;
        }
    }
    Matrix44 bottom;
    boxes[0]->GetTransform(bottom);
    EXPECT_NEAR(heightAboveGround(bottom.GetTranslation()), 0.5f, 0.1f);
}

}  // namespace
}  // namespace vk2::test
