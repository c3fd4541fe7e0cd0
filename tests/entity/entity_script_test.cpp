// The script methods of BaseEntity.
#include "base_entity_fixture.h"

namespace vk2::ai::test {
namespace {

// Pins down the names and the order of the script methods. A method added, dropped or moved in the
// class must be changed here as well.
TEST(BaseEntityScriptMethods, NamesInTheirOrder) {
    const char* const expected[] = {
        "GetPos", "GetRot", "SetPos", "SetRot", "Teleport", "GetDir", "SetPosDir", "MovePos", "GetId",
        "GetName", "Remove", "SetRelationshipGroup", "GetRelationshipGroup", "GetHealth", "GetMaxHealth",
        "SetHealth", "GetLinearVelocity", "SetLinearVelocity", "SetSkin", "GetSkin", "CreatePhysics",
        "GetDefName", "AddChild", "AttachToBone", "RemoveChild", "IsHidden", "SetHidden", "SetShadowCaster",
        "AlwaysVisible", "SetTransparency", "GetDeadStatus", "GetUseableType", "GetMinimapColor",
        "IsAlwaysVisibleOnMinimap", "GetMinimapPriority", "StopAllSounds",
    };
    const ScriptMethod* methods = BaseEntity::s_classInfo.methods;
    ASSERT_NE(methods, nullptr);
    size_t n = 0;
    // The table ends at an entry with a null name. The assert stops an overlong table before the
    // expected list is read past its end, and the final count catches one that is too short.
    for (; methods[n].name; ++n) {
        ASSERT_LT(n, std::size(expected));
        EXPECT_STREQ(methods[n].name, expected[n]) << n;
        EXPECT_NE(methods[n].function, nullptr);
    }
    EXPECT_EQ(n, std::size(expected));
}

class EntityScriptTest : public BaseEntityTest {
protected:
    void SetUp() override {
        BaseEntityTest::SetUp();
        ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door', damageable = true } }"));
        // C is a script global, so later Run and Show calls in the test can use it.
        ASSERT_TRUE(Run("C = SystemGetGlobalObject('EntityContainer')"));
    }
};

TEST_F(EntityScriptTest, HealthSkinsAndAnswers) {
    Door* d = SpawnDoor("d");
    TestModel m("models/box", {}, {"default", "rusty"});
    d->SetModel(&m.model, 0);
    ASSERT_TRUE(Run("E = C:FindEntityByName('d')"));
    EXPECT_EQ(Show("E:GetId()"), "0");
    EXPECT_EQ(Show("E:GetName()"), "d");
    ASSERT_TRUE(Run("E:SetHealth(50)"));
    EXPECT_EQ(Show("E:GetHealth() .. ' ' .. E:GetMaxHealth()"), "50 100");
    // Health above the maximum raises the maximum with it: 50 left it at 100, 150 moves it to 150.
    ASSERT_TRUE(Run("E:SetHealth(150)"));
    EXPECT_EQ(Show("E:GetMaxHealth()"), "150");
    EXPECT_EQ(Show("E:GetSkin('rusty')"), "1");
    // An unknown skin gives -1, which the script sees as an unsigned 32-bit number, 4294967295.
    EXPECT_EQ(Show("E:GetSkin('gold')"), "4294967295");
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // Index -1 is accepted silently, so this check has to come before the call that logs an error.
    ASSERT_TRUE(Run("E:SetSkin(-1)"));
    EXPECT_TRUE(log.Errors().empty());
    ASSERT_TRUE(Run("E:SetSkin(1)"));
    EXPECT_EQ(d->GetSkinIndex(), 1);
    // The model has two skins, so 2 is the first invalid index.
    ASSERT_TRUE(Run("E:SetSkin(2)"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Render model 'models/box': Invalid skin index 2"));
    // This is 0xFF000000 read as a signed 32-bit number.
    EXPECT_EQ(Show("E:GetMinimapColor(0)"), "-16777216");
    EXPECT_EQ(Show("E:GetDefName()"), "door");
    EXPECT_EQ(Show("E:SetRelationshipGroup(32)"), "false");
    EXPECT_EQ(Show("E:SetRelationshipGroup(7) and E:GetRelationshipGroup()"), "7");
    EXPECT_EQ(Show("E:GetDeadStatus()"), "false");

    // Created directly, not from a def, and never given a model. Its def name is therefore nil,
    // and a skin lookup reports not found.
    Door* bare = new Door;
    m_container->AddEntity(bare);
    ASSERT_TRUE(Run("B = C:FindEntity(" + std::to_string(bare->GetHandle()) + ")"));
    EXPECT_EQ(Show("B:GetDefName()"), "nil");
    EXPECT_EQ(Show("B:GetSkin('default')"), "4294967295");
    m_container->Clear();  // before the model goes
}

TEST_F(EntityScriptTest, PlacementAndChildren) {
    Door* parent = SpawnDoor("parent");
    Door* child = SpawnDoor("child");
    ASSERT_TRUE(Run("P = C:FindEntityByName('parent') K = C:FindEntityByName('child')"));
    ASSERT_TRUE(Run("P:SetPos(Vec3(1, 2, 3))"));
    EXPECT_TRUE(Near(parent->GetPos(), {1, 2, 3}));
    ASSERT_TRUE(Run("P:SetPosDir(Vec3(0, 0, 0), Vec3(1, 0, 0))"));
    EXPECT_TRUE(Near(parent->GetDirection(), {1, 0, 0}));
    // A direction of any length turns the entity and never stretches it.
    ASSERT_TRUE(Run("P:SetPosDir(Vec3(0, 0, 0), Vec3(4, 0, 4))"));
    // The direction (4, 0, 4) scaled to length 1 has both parts equal to the square root of 0.5,
    // about 0.707.
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(Near(parent->GetDirection(), {h, 0, h}));
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(parent->GetWorldTransform().GetRow(r).Length(), 1.0f, 1e-5f) << r;
    ASSERT_TRUE(Run("P:AddChild(K)"));
    EXPECT_EQ(child->GetParent(), parent);
    ASSERT_TRUE(Run("K:RemoveChild(P)"));  // not its child: nothing
    EXPECT_EQ(child->GetParent(), parent);
    // Hiding the parent hides the child too, as the child's own answer shows.
    ASSERT_TRUE(Run("P:SetHidden(true)"));
    EXPECT_EQ(Show("K:IsHidden()"), "true");
    ASSERT_TRUE(Run("P:RemoveChild(K)"));
    EXPECT_EQ(child->GetParent(), nullptr);
    ASSERT_TRUE(Run("K:Remove()"));
    // No frame has run since Remove, so the pointer is still valid to ask.
    EXPECT_TRUE(child->IsRemoved());
}

}  // namespace
}  // namespace vk2::ai::test
