// Entity placement, bones, bounds, children and the network blend.
#include "base_entity_fixture.h"

namespace vk2::ai::test {
namespace {

constexpr float kPi = 3.14159265f;

// Builds a rigid placement, a turn about Y by angleY radians and a move to t, with no scale. The
// bone tests depend on that, because they undo such a matrix with InvertRigid.
Matrix44 Placed(float angleY, const Vec3& t) {
    Matrix44 m;
    m.SetRotationY(angleY);
    m.SetTranslation(t);
    return m;
}

class TransformTest : public BaseEntityTest {
protected:
    void SetUp() override {
        BaseEntityTest::SetUp();
        // The defs carry the cases of DefChildren: loop lists itself as its child, family lists a
        // def that does not exist between good ones, and rig asks for one joint the model has and
        // one it lacks.
        ASSERT_TRUE(LoadDefs(R"(Def = {
            door = { class = 'Door' },
            loop = { class = 'Door', children = { { def = 'loop' } } },
            family = { class = 'Door', children = { { def = 'ghost' }, { def = 'door' }, { def = 'door', joint = 'bone2' } } },
            rig = { class = 'Door', model = 'models/six', children = { { def = 'door', joint = 'bone4' }, { def = 'door', joint = 'tail' } } },
        })"));
    }
    // Bone 5 and bone 4 hang from bone 3.
    TestModel m_six{"models/six", {-1, 0, 1, 2, 3, 3}};
    // The model lookup in DefChildren is a lambda without captures, so it reaches the fixture's
    // model through this static pointer. It points into a fixture member and is good only while
    // that fixture lives.
    static inline rend::RenderModel* s_six = nullptr;
};

TEST_F(TransformTest, SkeletonSetUpFromTheBindPose) {
    Door* d = SpawnDoor("d");
    d->SetPosition({7, 7, 7});
    d->SetModel(&m_six.model, 0);
    EXPECT_EQ(d->GetBoneCount(), 6u);
    // SetModel replaces the placement: the entity takes bone 0's bind matrix and the {7, 7, 7} set
    // before is lost. A caller that wants its own position must set it after the model.
    EXPECT_TRUE(NearMatrix(d->GetWorldTransform(), m_six.model.skeleton.ModelBindMatrix(0)));
    // Starts at 1 because bone 0 has parent -1 and so no parent matrix to divide out.
    for (int i = 1; i < 6; ++i) {
        const int p = m_six.model.skeleton.bones[i].parent;
        // A bone's model matrix is its local matrix times its parent's, in that order, so the
        // local one is model times inverse parent. Bone 5 is measured against bone 3, not against
        // bone 4.
        const Matrix44 expected = Matrix44::Multiply(m_six.model.skeleton.ModelBindMatrix(i),
                                                     Matrix44::InvertRigid(m_six.model.skeleton.ModelBindMatrix(p)));
        EXPECT_TRUE(NearMatrix(d->GetBoneLocalTransform(i), expected)) << i;
        EXPECT_TRUE(NearMatrix(d->GetBoneTransform(i), m_six.model.skeleton.ModelBindMatrix(i))) << i;
    }
    // Without a model one bone is left, the entity itself, so bone 0 can still be read.
    d->SetModel(nullptr, 0);
    EXPECT_EQ(d->GetBoneCount(), 1u);
}

TEST_F(TransformTest, ChildBonesFollowAndKeepWrittenPlacements) {
    Door* d = SpawnDoor("d");
    d->SetModel(&m_six.model, 0);
    // Read before bone 3 moves, so the later checks compare against the untouched bind offset.
    const Matrix44 local5 = d->GetBoneLocalTransform(5);
    const Matrix44 m3 = Placed(kPi / 2, {0, 4, 0});
    d->SetBoneTransform(3, m3);
    EXPECT_TRUE(NearMatrix(d->GetBoneTransform(5), Matrix44::Multiply(local5, m3)));
    EXPECT_TRUE(NearMatrix(d->GetBoneLocalTransform(5), local5));

    // Bone 5 placed in the world first keeps its place relative to bone 3.
    const Matrix44 w5 = Placed(0.3f, {1, 2, 3});
    d->SetBoneTransform(5, w5);
    // Taken while bone 3 still stands at m3. Writing bone 5 in world space changed its local
    // offset, and this is the new offset that the next move of bone 3 must carry along.
    const Matrix44 relative = Matrix44::Multiply(w5, Matrix44::InvertRigid(d->GetBoneTransform(3)));
    const Matrix44 m3b = Placed(-kPi / 4, {-5, 0, 2});
    d->SetBoneTransform(3, m3b);
    EXPECT_TRUE(NearMatrix(d->GetBoneTransform(5), Matrix44::Multiply(relative, m3b)));
    // Brings the world matrices up to date and leaves no bone marked dirty. After that the raw
    // array can be read directly, as the last check does, instead of through GetBoneTransform.
    d->UpdateBoneTransforms();
    EXPECT_FALSE(d->WorldDirty().Any());
    EXPECT_TRUE(NearMatrix(d->GetBoneWorldArray()[5], Matrix44::Multiply(relative, m3b)));
}

TEST_F(TransformTest, ChildrenFollowTheirBones) {
    Door* parent = SpawnDoor("parent");
    parent->SetModel(&m_six.model, 0);
    Door* onBone2 = SpawnDoor("onBone2");
    Door* onRoot = SpawnDoor("onRoot");
    BaseEntity::BindToBone(2, onBone2, parent);
    BaseEntity::BindToBone(0, onRoot, parent);
    const Matrix44 t = Placed(kPi / 2, {10, 0, 0});
    // Moving the parent carries both children at once, with no separate update call: one lands on
    // bone 2, the other on the entity's own placement.
    parent->SetTransform(t);
    EXPECT_TRUE(NearMatrix(onBone2->GetWorldTransform(), parent->GetBoneTransform(2)));
    EXPECT_TRUE(NearMatrix(onRoot->GetWorldTransform(), t));

    // An animation moves bone 2 only.
    const Matrix44 b2 = Placed(0, {0, 9, 0});
    parent->SetBoneTransform(2, b2);
    BoneMask mask;
    mask.Set(2);
    // Only children on bones in the mask are placed again. The child on bone 0 is outside it and
    // stays at t.
    parent->UpdateChildTransforms(mask);
    EXPECT_TRUE(NearMatrix(onBone2->GetWorldTransform(), b2));
    EXPECT_TRUE(NearMatrix(onRoot->GetWorldTransform(), t));
    EXPECT_STREQ(onBone2->GetBindString(), "parent:bone2");
    EXPECT_STREQ(onRoot->GetBindString(), "parent");

    // A bone index the parent no longer has reads bone 0.
    onBone2->ForceBoneIndex(40);
    // Forcing the index skips the range check of BindToBone, so 40 stays stored on a six-bone
    // parent and the fallback has to happen when the child is placed.
    parent->SetTransform(t);
    EXPECT_TRUE(NearMatrix(onBone2->GetWorldTransform(), t));
}

TEST_F(TransformTest, BindingRefusalsAndReparenting) {
    // Thirty bones without parents, so index 40 lies past the end. The model is a local of this
    // test, while the entities would otherwise live on into the fixture's teardown.
    TestModel thirty("models/thirty", std::vector<int>(30, -1));
    Door* parent = SpawnDoor("parent");
    parent->SetModel(&thirty.model, 0);
    Door* child = SpawnDoor("child");
    Door* grandchild = SpawnDoor("grandchild");
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    BaseEntity::BindToBone(40, child, parent);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "parent(door): trying to bind child 'child' to invalid bone"));
    // Only the bone is refused, not the bind: the child still gets its parent and sits on bone 0.
    EXPECT_EQ(child->GetBoneIndex(), 0);
    EXPECT_EQ(child->GetParent(), parent);

    // Cycles are refused.
    child->AddChild(grandchild);
    // The chain is parent, child, grandchild, so this would close a loop over two links, and the
    // next line one of length zero. BindToBone runs into the same check, which makes three errors.
    grandchild->AddChild(parent);
    parent->AddChild(parent);
    BaseEntity::BindToBone(0, parent, grandchild);
    EXPECT_EQ(parent->GetParent(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "would close a cycle"), 3);
    // The property call returns true although the bind is refused, so its result does not tell
    // whether the entity was bound.
    EXPECT_TRUE(parent->SetProperty("bindTo", "grandchild"));
    EXPECT_EQ(parent->GetParent(), nullptr);

    // A new parent takes the child from the old one; a stranger is left alone.
    Door* other = SpawnDoor("other");
    other->AddChild(grandchild);
    EXPECT_EQ(grandchild->GetParent(), other);
    EXPECT_EQ(child->GetChildCount(), 0u);
    EXPECT_EQ(child->GetFirstChild(), nullptr);
    // The grandchild now belongs to other, so a removal asked of parent must change neither the
    // child's handle nor the list of other.
    parent->RemoveChild(grandchild);
    EXPECT_EQ(grandchild->GetParent(), other);
    EXPECT_EQ(other->GetChildCount(), 1u);
    m_container->Clear();  // before the model goes
}

TEST_F(TransformTest, ChildListKeepsItsLinks) {
    Door* parent = SpawnDoor("parent");
    Door* kids[3] = {SpawnDoor("k0"), SpawnDoor("k1"), SpawnDoor("k2")};
    for (Door* k : kids) parent->AddChild(k);
    // Takes out the middle, then the head, then the last one left, so each kind of unlink is
    // covered. After this line k0 must point straight at k2.
    parent->RemoveChild(kids[1]);
    EXPECT_EQ(parent->GetFirstChild(), kids[0]);
    EXPECT_EQ(kids[0]->GetNextSibling(), kids[2]);
    parent->RemoveChild(kids[0]);
    parent->RemoveChild(kids[2]);
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    EXPECT_EQ(parent->GetChildCount(), 0u);
    // A child that was taken out can be added again and becomes the head of the emptied list.
    parent->AddChild(kids[1]);
    EXPECT_EQ(parent->GetFirstChild(), kids[1]);
}

// A child whose saved parent is another entity, read while it was bound here,
// is dropped from this list when this one goes: the removal ends.
TEST_F(TransformTest, RemovalEndsWhenAListedChildNamesAnotherParent) {
    Door* parent = SpawnDoor("parent");
    Door* other = SpawnDoor("other");
    Door* child = SpawnDoor("child");
    parent->AddChild(child);
    // Changes only the handle the child holds; parent still lists it. A removal loop that went by
    // the handle alone would meet the same first child again and again.
    child->ForceParentHandle(other->GetHandle());
    parent->Remove();
    EXPECT_TRUE(parent->IsRemoved());
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    EXPECT_FALSE(child->IsRemoved());
}

TEST_F(TransformTest, DefChildren) {
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    Door* loop = SpawnDoor("loop", "loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(m_container->GetNumEntities(), 12);
    // The error is logged once for the whole chain, so the nesting is cut at one place and not
    // reported again at each level on the way back.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Too deep entitiy childrens 'loop', perhaps infinitely cycle"), 1);
    EXPECT_TRUE(loop->GetFirstChild()->HasFlag(EntityFlags::kSpawnedByParent));

    m_container->Clear();
    // Without a model the joint is not looked up.
    Door* family = SpawnDoor("family", "family");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "'family': Can't spawn child Entity with def 'ghost'"));
    // Three children are listed and one def is missing: the failed one is skipped and its siblings
    // still spawn.
    EXPECT_EQ(family->GetChildCount(), 2u);
    EXPECT_EQ(family->GetFirstChild()->GetBoneIndex(), 0);

    // With a model, a joint names the bone; an unknown one leaves bone 0.
    s_six = &m_six.model;
    SetEntityModelLookup([](const char*) { return s_six; });
    Door* rig = SpawnDoor("rig", "rig");
    ASSERT_EQ(rig->GetChildCount(), 2u);
    EXPECT_EQ(rig->GetFirstChild()->GetBoneIndex(), 4);
    // The child stands on its bone as soon as the spawn returns, without an update of the parent.
    EXPECT_TRUE(NearMatrix(rig->GetFirstChild()->GetWorldTransform(), rig->GetBoneTransform(4)));
    EXPECT_EQ(rig->GetFirstChild()->GetNextSibling()->GetBoneIndex(), 0);

    // A def naming itself precaches without end no more.
    EXPECT_TRUE(BaseEntity::PrecacheDef("loop"));
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "nest too deep"));
    EXPECT_FALSE(BaseEntity::PrecacheDef("ghost"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "PrecacheDef: Failed to find EntityDef 'ghost'"));
}

// A quarter turn about Y swaps the X and Z extents: the half sizes 1, 1, 2 become 2, 1, 1.
TEST_F(TransformTest, BoundsTurnWithTheEntity) {
    Door* d = SpawnDoor("d");
    d->SetLocalBounds({-1, -1, -2}, {1, 1, 2});
    d->SetRotation(Quat::FromAxisAngle({0, 1, 0}, kPi / 2));
    Vec3 lo, hi;
    d->GetWorldBounds(lo, hi);
    EXPECT_TRUE(Near(lo, {-2, -1, -1}));
    EXPECT_TRUE(Near(hi, {2, 1, 1}));
    // The scene item must hold the turned bounds too, and it gets them from the setters alone.
    const FakeScene::Item& item = FakeScene::Get().items[d->GetSceneItem()];
    EXPECT_TRUE(Near(item.min, {-2, -1, -1}));
    d->SetPosition({0, 0, 5});
    EXPECT_TRUE(Near(d->GetCenter(), {0, 0, 5}));
    const Matrix44 box = Placed(0, {10, 0, 0});
    // In the box's own space the point is {10, 0.5, -9}. Clamped to the box that gives {1, 0.5,
    // -1}, and moving back by 10 along X gives {11, 0.5, -1}.
    EXPECT_TRUE(Near(BaseEntity::ClosestPointOnOrientedBox(box, {20, 0.5f, -9}, {-1, -1, -1}, {1, 1, 1}),
                     {11, 0.5f, -1}));
}

TEST_F(TransformTest, NetStateBlendAndSavedParents) {
    Door* d = SpawnDoor("d");
    d->SetNoPhysicsFlag(true);
    EntityNetState state;
    state.position = {10, 0, 4};
    state.rotation = Quat::Identity();
    // The last argument is the share of the way from the current place to the state's: 0 moves
    // nothing, 0.5 goes from the origin to {5, 0, 2}. It is capped at 1, since 3 would otherwise
    // overshoot to {20, 0, 8}.
    d->ApplyNetState(state, false, 0.0f);
    EXPECT_TRUE(Near(d->GetPos(), {0, 0, 0}));
    d->ApplyNetState(state, false, 0.5f);
    EXPECT_TRUE(Near(d->GetPos(), {5, 0, 2}));
    d->ApplyNetState(state, false, 3.0f);
    EXPECT_TRUE(Near(d->GetPos(), {10, 0, 4}));

    Door* parent = SpawnDoor("parent");
    parent->SetModel(&m_six.model, 0);
    Door* child = SpawnDoor("child");
    // Sets the handle and the bone index without linking the child into the parent's list.
    // BindToSavedParent then makes the link, keeps bone 2 and places the child there.
    child->ForceParentHandle(parent->GetHandle());
    child->ForceBoneIndex(2);
    child->BindToSavedParent();
    EXPECT_EQ(parent->GetFirstChild(), child);
    EXPECT_EQ(child->GetBoneIndex(), 2);
    EXPECT_TRUE(NearMatrix(child->GetWorldTransform(), parent->GetBoneTransform(2)));
}

}  // namespace
}  // namespace vk2::ai::test
