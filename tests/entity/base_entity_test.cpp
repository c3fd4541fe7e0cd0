// BaseEntity: its operations in their fixed order, spawning from a def,
// properties by key, damage, relationships, removal and the actions.
#include <cstdint>
#include <cstring>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "base_entity_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world_state.h"
#include "platform/os/thread_name.h"

namespace vk2::ai::test {
namespace {

// The vtable entry of a virtual member function pointer (Itanium ABI: the
// pointer word is 1 + the byte offset in the vtable). The destructor takes
// entries 0 and 1, so operation n sits at entry n + 1.
template <typename F>
int SlotOf(F f) {
    // Under this ABI a member function pointer is two words, the function word and a this
    // adjustment. The assert stops the build where that size does not hold.
    static_assert(sizeof(F) == 2 * sizeof(uintptr_t));
    uintptr_t word;
    std::memcpy(&word, &f, sizeof word);
    // With 8-byte pointers, operation 1 sits at entry 2, byte offset 16, so its word is 17: (17 -
    // 1) / 8 - 1 = 1.
    return static_cast<int>((word - 1) / sizeof(void*)) - 1;
}

// The name is used both as text for the failure message and as the member whose slot is measured.
// It must not be overloaded, or SlotOf cannot deduce its type.
#define SLOT(n, name) {n, #name, SlotOf(&BaseEntity::name)}

struct SlotRow {
    int slot;
    const char* name;
    int actual;
};

// Pins the virtual layout of BaseEntity. A virtual function inserted between GetName and Think
// would make Think report 6 instead of 5 and shift each later row by one as well.
TEST(BaseEntitySlots, OperationsStandInTheirFixedOrder) {
    const SlotRow rows[] = {
        SLOT(1, GetClassDesc), SLOT(2, Spawn), SLOT(3, Precache), SLOT(4, GetName), SLOT(5, Think),
        SLOT(6, Remove), SLOT(7, OnBreak), SLOT(8, Save), SLOT(9, Load), SLOT(10, PostSpawn),
        SLOT(11, SaveRuntime), SLOT(12, LoadRuntime), SLOT(13, BindToSavedParent), SLOT(14, SetModel),
        SLOT(15, PrepareRender), SLOT(16, DrawDebug), SLOT(17, DrawDebugInfo), SLOT(18, AddChild),
        SLOT(19, RemoveChild), SLOT(20, SetProperty), SLOT(21, GetProperty), SLOT(22, AcceptEvent),
        SLOT(23, SetTransform), SLOT(24, MoveTransform), SLOT(25, GetCenter), SLOT(26, Use),
        SLOT(27, GetUseableType), SLOT(28, GetMinimapColor), SLOT(29, IsAlwaysVisibleOnMinimap),
        SLOT(30, GetMinimapPriority), SLOT(31, TakeDamage), SLOT(32, Killed), SLOT(33, OnPain),
        SLOT(34, OnHitOther), SLOT(35, OnEntityKilled), SLOT(36, AddDecal), SLOT(37, CreatePhysics),
        SLOT(38, DestroyPhysics), SLOT(39, GetPhysicsObjects), SLOT(40, GetBodyForBone),
        SLOT(41, UpdateFromPhysics), SLOT(42, TeleportPhysics), SLOT(43, MovePhysicsKinematic),
        SLOT(44, UpdateKinematicPhysics), SLOT(45, SavePhysicsState), SLOT(46, LoadPhysicsState),
        SLOT(47, StartTouch), SLOT(48, EndTouch), SLOT(49, OnContact), SLOT(50, WriteNetState),
        SLOT(51, ReadNetState), SLOT(52, Reserved52), SLOT(53, PropertyToString), SLOT(54, LoadActionList),
        SLOT(55, SaveProperties), SLOT(56, LoadProperties), SLOT(57, UpdateRenderSlot),
    };
    // EXPECT instead of ASSERT lists each row that moved, which shows where the shift begins.
    for (const SlotRow& row : rows) EXPECT_EQ(row.actual, row.slot) << row.name;
}
#undef SLOT

TEST_F(BaseEntityTest, DefaultAnswersOfTheSimpleOperations) {
    ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door' } }"));
    Door* d = SpawnDoor("d");
    BaseEntity* e = d;
    EXPECT_FALSE(e->Use(nullptr, nullptr, 0));
    EXPECT_EQ(e->GetUseableType(), 0);
    EXPECT_EQ(e->GetMinimapColor(1), 0xFF000000u);
    EXPECT_FALSE(e->IsAlwaysVisibleOnMinimap(1));
    EXPECT_EQ(e->GetMinimapPriority(1), 0);
    // The qualified call bypasses Door's override, which would also write to the journal, and
    // tests the base answer of -1 directly.
    EXPECT_EQ(e->BaseEntity::OnEntityKilled(d, DamageInfo{}), -1);
    EXPECT_EQ(e->GetBodyForBone(0), nullptr);
}

TEST_F(BaseEntityTest, SpawnReadsTheDef) {
    ASSERT_TRUE(LoadDefs(R"(Def = {
        door = { class = 'Door', damageable = true },
        hardy = { class = 'Door', damageable = true, health = 250 },
        plank = { class = 'Door', shadowCaster = false, maxViewDist = 50,
                  physics = { solid_type = 2, static = true } },
    })"));
    // A damageable def without health gets 100, an explicit health sets both current and maximum,
    // and a def that is not damageable ends up with 0 for both.
    struct Row {
        const char* def;
        float health, maxHealth;
    } rows[] = {{"door", 100, 100}, {"hardy", 250, 250}, {"plank", 0, 0}};
    for (const Row& r : rows) {
        // The def name doubles as the entity name, which is what lets the lookups by name below
        // find the same doors.
        Door* d = SpawnDoor(r.def, r.def);
        ASSERT_NE(d, nullptr) << r.def;
        EXPECT_EQ(d->GetHealth(), r.health) << r.def;
        EXPECT_EQ(d->GetMaxHealth(), r.maxHealth) << r.def;
    }
    Door* plank = static_cast<Door*>(m_container->GetEntityByName("plank"));
    EXPECT_FALSE(plank->HasFlag(EntityFlags::kCastShadows));
    EXPECT_FALSE(plank->HasFlag(EntityFlags::kDamageable));
    EXPECT_EQ(plank->GetMaxViewDist(), 50.0f);
    EXPECT_EQ(plank->GetPhysicsDesc(), 2);
    EXPECT_EQ(plank->GetPhysicsFlags(), DefPhysicsFlags::kStatic);
    // The scene receives the squared distance: 50 * 50 = 2500.
    EXPECT_EQ(FakeScene::Get().items[plank->GetSceneItem()].viewDistSq, 2500.0f);
    Door* door = static_cast<Door*>(m_container->GetEntityByName("door"));
    EXPECT_TRUE(door->HasFlag(EntityFlags::kCastShadows));
    EXPECT_TRUE(door->HasFlag(EntityFlags::kDamageable));
}

TEST_F(BaseEntityTest, BuiltInProperties) {
    ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door' } }"));
    Door* d = SpawnDoor("d");
    Door* frame = SpawnDoor("door");
    // Three bones in one chain. The last is renamed to "hinge" before any binding, so that
    // "door:hinge" has a bone to find.
    TestModel hinged("models/door", {-1, 0, 1}, {"default"});
    hinged.model.skeleton.bones[2].name[0] = 'h';
    std::strcpy(hinged.model.skeleton.bones[2].name, "hinge");
    frame->SetModel(&hinged.model, 0);
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));

    EXPECT_FALSE(d->SetProperty("name", ""));
    d->SetPosition({4, 5, 6});
    // Two numbers are not enough for a position: the call fails and the old value, 4 5 6, must
    // survive untouched.
    EXPECT_FALSE(d->SetProperty("pos", "1 2"));
    EXPECT_TRUE(Near(d->GetPos(), {4, 5, 6}));
    EXPECT_TRUE(d->SetProperty("pos", "1 2 3"));
    EXPECT_TRUE(Near(d->GetPos(), {1, 2, 3}));

    // The return value says that the key was handled, not that the value was accepted. Group 32
    // gives true along with an error in the log, and the group stays 0; 31 is the highest index
    // allowed.
    EXPECT_TRUE(d->SetProperty("relationshipGroup", "32"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Cannot set relationshipGroup to entity d! Group index 32 is invalid!"));
    EXPECT_EQ(d->GetRelationshipGroup(), 0u);
    EXPECT_TRUE(d->SetProperty("relationshipGroup", "31"));
    EXPECT_EQ(d->GetRelationshipGroup(), 31u);

    // The flag is inverted: turning collision off sets bit 4 in the physics flags, and turning it
    // on clears that bit.
    EXPECT_TRUE(d->SetProperty("collision", "0"));
    EXPECT_EQ(d->GetPhysicsFlags() & 4u, 4u);
    EXPECT_TRUE(d->SetProperty("collision", "1"));
    EXPECT_EQ(d->GetPhysicsFlags() & 4u, 0u);

    Variant v;
    // As with the group, a bind target that does not exist is reported in the log while the call
    // returns true, and the entity stays without a parent.
    EXPECT_TRUE(d->SetProperty("bindTo", "nobody"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Failed to bind 'd' using 'nobody' bind string"));
    EXPECT_EQ(d->GetParent(), nullptr);
    // Each row starts from the binding the previous one left, so this also covers moving from the
    // entity to one of its bones. The form is the entity name, then a colon and the bone name; an
    // empty string unbinds.
    struct Row {
        const char* bindTo;
        const char* reads;
    } rows[] = {{"door", "door"}, {"door:hinge", "door:hinge"}, {"", ""}};
    for (const Row& r : rows) {
        EXPECT_TRUE(d->SetProperty("bindTo", r.bindTo));
        ASSERT_TRUE(d->GetProperty("bindTo", v));
        EXPECT_STREQ(v.ToString(), r.reads) << r.bindTo;
    }
    EXPECT_EQ(d->GetParent(), nullptr);

    // The text "NULL" removes the model and is also what an entity without one reads back. It also
    // makes the frame let go of the local hinged model before that is destroyed.
    frame->SetProperty("model", "NULL");
    ASSERT_TRUE(frame->GetProperty("model", v));
    EXPECT_STREQ(v.ToString(), "NULL");
    EXPECT_EQ(frame->GetModel(), nullptr);
    ASSERT_TRUE(frame->GetProperty("skin", v));
    EXPECT_EQ(v.Type(), VALUE_NONE);

    // A distance of 0 still reads back as a float, not as a missing value.
    EXPECT_TRUE(d->SetProperty("maxViewDist", "0"));
    ASSERT_TRUE(d->GetProperty("maxViewDist", v));
    EXPECT_EQ(v.Type(), VALUE_FLOAT);
    // This key is found in Door's own description rather than among the built-in ones. Keys are
    // case-sensitive, so "Speed" is refused.
    EXPECT_TRUE(d->SetProperty("speed", "2.5"));
    EXPECT_EQ(d->m_speed, 2.5f);
    EXPECT_FALSE(d->SetProperty("Speed", "3"));
}

TEST_F(BaseEntityTest, DamageKillsOnceAndReachesTheAttackersOwner) {
    ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door', damageable = true } }"));
    Door* victim = SpawnDoor("victim");
    Door* weapon = SpawnDoor("weapon");
    Door* owner = SpawnDoor("owner");
    // Making the weapon a child of the owner is what carries the kill report upwards: the weapon
    // is told first, then its parent.
    owner->AddChild(weapon);
    DamageInfo hit;
    hit.Init(weapon, weapon, 150, DamageType::kSword);
    victim->TakeDamage(hit);
    EXPECT_EQ(victim->GetHealth(), -50.0f);
    EXPECT_EQ(victim->kills, 1);
    // The victim is already dead at 100 - 150 = -50, so a second hit must not call Killed again or
    // add journal lines.
    victim->TakeDamage(hit);
    EXPECT_EQ(victim->kills, 1);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"weapon killed victim", "owner killed victim"}));

    Door* big = SpawnDoor("big");
    // 100 - 20000 would be -19900; health is held at a floor of -9999.
    hit.amount = 20000;
    big->TakeDamage(hit);
    EXPECT_EQ(big->GetHealth(), -9999.0f);

    // Never by itself, and not when the attacker takes the amount away.
    Door* self = SpawnDoor("self");
    // The entity is named as source of its own damage in the first argument, then in the second;
    // either one alone is enough for the hit to be ignored.
    DamageInfo own;
    own.Init(self, nullptr, 30, DamageType::kGeneric);
    self->TakeDamage(own);
    own.Init(nullptr, self, 30, DamageType::kGeneric);
    self->TakeDamage(own);
    EXPECT_EQ(self->GetHealth(), 100.0f);
    // The weapon's OnHitOther now scales 30 to 0, so nothing is taken from the target although the
    // hit itself is valid.
    weapon->hitScale = 0;
    hit.amount = 30;
    self->TakeDamage(hit);
    EXPECT_EQ(self->GetHealth(), 100.0f);
}

TEST_F(BaseEntityTest, RelationshipsFollowTheTreeAndTheTable) {
    ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door' } }"));
    Door* parent = SpawnDoor("parent");
    Door* child = SpawnDoor("child");
    Door* grandchild = SpawnDoor("grandchild");
    parent->AddChild(child);
    child->AddChild(grandchild);
    // Setting a group passes it down the whole subtree, so the grandchild changes too. An invalid
    // group returns false and leaves all of them as they were.
    EXPECT_TRUE(parent->ApplyRelationshipGroup(31));
    EXPECT_EQ(grandchild->GetRelationshipGroup(), 31u);
    EXPECT_FALSE(parent->ApplyRelationshipGroup(32));
    EXPECT_EQ(child->GetRelationshipGroup(), 31u);
    Door* late = SpawnDoor("late");
    // The group set before joining is lost: AddChild gives the newcomer its parent's group, 31 in
    // place of 4.
    late->ApplyRelationshipGroup(4);
    parent->AddChild(late);
    EXPECT_EQ(late->GetRelationshipGroup(), 31u);

    // Related entities are never enemies, however the groups feel.
    child->ApplyRelationshipGroup(2);
    // Both directions are made hostile, so the table alone would call them enemies whichever way
    // it is read. Only the shared tree can make the answers below come out as they do.
    m_table->Set(31, 2, 2);
    m_table->Set(2, 31, 2);
    EXPECT_FALSE(BaseEntity::IsEnemy(child, parent));
    EXPECT_TRUE(BaseEntity::IsFriend(grandchild, parent));

    Door* a = SpawnDoor("a");
    Door* b = SpawnDoor("b");
    a->ApplyRelationshipGroup(5);
    b->ApplyRelationshipGroup(6);
    m_table->Set(6, 5, 2);  // b's group regards a's as hostile
    // The question is how the second entity's group regards the first's. Only the entry from 6 to
    // 5 was set, so swapping the arguments gives a different answer. A null on either side is
    // neither enemy nor friend.
    EXPECT_TRUE(BaseEntity::IsEnemy(a, b));
    EXPECT_FALSE(BaseEntity::IsEnemy(b, a));
    EXPECT_FALSE(BaseEntity::IsEnemy(nullptr, b));
    EXPECT_FALSE(BaseEntity::IsFriend(a, nullptr));
}

TEST_F(BaseEntityTest, RemovingAParentTakesItsSubtreeAndBreaksContacts) {
    ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door' } }"));
    Door* top = SpawnDoor("top");
    Door* mid = SpawnDoor("mid");
    Door* leaf = SpawnDoor("leaf");
    Door* joint1 = SpawnDoor("joint1");
    Door* joint2 = SpawnDoor("joint2");
    top->AddChild(mid);
    mid->AddChild(leaf);
    BaseEntity::LinkContacts(top, joint1);
    BaseEntity::LinkContacts(top, joint2);
    // Repeating a link must not create a second entry; otherwise the journal below would hold
    // "joint2 break top" twice.
    BaseEntity::LinkContacts(top, joint2);  // linked once
    // Gives top a think function, so that Remove has to clear kUpdating on an entity that was set
    // to think.
    top->SetThink(&Door::UpdateBoneTransforms);
    top->Remove();
    for (Door* e : {top, mid, leaf}) {
        // 0x49 is 0x40 + 0x08 + 0x01. Comparing with the full mask demands all three bits, where a
        // plain test for non-zero would pass with one.
        EXPECT_EQ(e->GetFlags() & 0x49, 0x49) << e->GetName();
        EXPECT_EQ(e->physicsDestroyed, 1) << e->GetName();
        // Remove only marks the entities: the handle still resolves to the same object here, and
        // the leaf is gone by name once the two frames below have run.
        EXPECT_EQ(m_container->GetEntity(e->GetHandle()), e);
    }
    EXPECT_FALSE(top->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(top->GetChildCount(), 0u);
    // The newest link is at the head of the list.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"joint2 break top", "joint1 break top"}));
    EXPECT_FALSE(joint1->HasContactLink(top));
    // A second Remove on a marked entity does nothing more, so the joints are not told of the
    // break again.
    top->Remove();
    EXPECT_EQ(Journal().size(), 2u);
    Frame();
    Frame();
    EXPECT_EQ(m_container->GetEntityByName("leaf"), nullptr);
}

TEST_F(BaseEntityTest, DrawingPinAndEventActions) {
    ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door' } }"));
    Door* top = SpawnDoor("top");
    Door* child = SpawnDoor("child");
    top->AddChild(child);
    const Variant none;
    // Hiding works on the subtree. The child gives up its own scene item for the shared hidden
    // one, and is given an own item again when drawing is enabled.
    EXPECT_TRUE(top->AcceptEvent("DisableDrawing", nullptr, nullptr, none));
    EXPECT_TRUE(child->HasFlag(EntityFlags::kHidden));
    EXPECT_EQ(child->GetSceneItem(), SceneItems::kHidden);
    EXPECT_TRUE(top->AcceptEvent("EnableDrawing", nullptr, nullptr, none));
    EXPECT_FALSE(child->HasFlag(EntityFlags::kHidden));
    EXPECT_GE(child->GetSceneItem(), SceneItems::kFirstOwn);

    TestModel m("models/box", {});
    top->SetModel(&m.model, 0);
    // The pin value arrives as text and is parsed. Pin 0 occupies the four bits from bit 16, so
    // "5" gives the word 0x50000 and the mask 0xF0000.
    Variant five;
    five.SetString("5");
    EXPECT_TRUE(top->AcceptEvent("SetRenderPin0", nullptr, nullptr, five));
    const EntityRenderInstance* instance = top->GetRenderInstance();
    EXPECT_EQ(instance->pinWord, 5u << 16);
    EXPECT_EQ(instance->pinMask, 0xFu << 16);
    EXPECT_TRUE(instance->changed);
    EXPECT_TRUE(child->AcceptEvent("SetRenderPin0", nullptr, nullptr, five));  // no instance: nothing

    // Entries go in at the front, so after the three calls on m_onOpen the order is door2, Door,
    // door.
    auto add = [](ActionList& list, const char* target) {
        FireAction* f = list.PushFront();
        f->target = target;
        f->action = "Open";
    };
    add(top->m_onOpen, "door");
    add(top->m_onOpen, "Door");
    add(top->m_onOpen, "door2");
    add(top->m_onClose, "door");
    Variant door;
    door.SetString("door");
    // The target must match exactly, including case: "door" goes from both lists, while "Door" and
    // "door2" stay, which leaves 2 with door2 still first. Without a parameter, as in the next
    // call, the remaining entries are cleared whatever their target.
    EXPECT_TRUE(top->AcceptEvent("ClearTargetEvents", nullptr, nullptr, door));
    EXPECT_EQ(top->m_onOpen.count, 2);
    EXPECT_STREQ(top->m_onOpen.first->target.CStr(), "door2");
    EXPECT_EQ(top->m_onClose.count, 0);
    EXPECT_TRUE(top->AcceptEvent("ClearTargetEvents", nullptr, nullptr, none));
    EXPECT_EQ(top->m_onOpen.count, 0);
    EXPECT_EQ(top->m_onOpen.first, nullptr);

    EXPECT_FALSE(top->AcceptEvent("Nothing", nullptr, nullptr, none));
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // Unlike "Nothing", "speed" does exist in Door's description, but as a property. Using it as
    // an action fails and also logs an error.
    EXPECT_FALSE(top->AcceptEvent("speed", nullptr, nullptr, none));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "AcceptEvent: bad action name"));
    // The model is a local and dies at the end of this test, earlier than the container in
    // TearDown, so the entities that point to it are cleared first.
    m_container->Clear();  // before the model goes
}

TEST_F(BaseEntityTest, PhysicsActionsDriveTheBodies) {
    ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door' } }"));
    Door* d = SpawnDoor("d");
    btBoxShape shape(btVector3(1, 1, 1));
    btVector3 inertia(0, 0, 0);
    shape.calculateLocalInertia(1, inertia);
    // A mass of 1 makes the body dynamic, which the check on kDynamic below confirms. The body is
    // not added to a world, so its state changes only through the actions.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &shape, inertia);
    btRigidBody body(info);
    PhysicsObject object;
    object.AttachBody(&body);
    d->bodies.push_back(&object);
    const Variant none;
    ASSERT_TRUE(object.GetFlags() & ObjectFlags::kDynamic);
    // While another thread steps the world, the actions leave the bodies alone.
    PhysicsState().stepping = 1;
    // The current thread's id plus one stands for some other thread, so the step does not look
    // like this test's own.
    PhysicsState().steppingThread = plat::CurrentThreadId() + 1;
    d->AcceptEvent("SetKinematic", nullptr, nullptr, none);
    // The state is shared, so it is reset before anything else runs; left at 1, the actions that
    // follow would be ignored as well.
    PhysicsState().stepping = 0;
    EXPECT_FALSE(object.IsKinematic());
    d->AcceptEvent("PutToSleep", nullptr, nullptr, none);
    EXPECT_EQ(body.getActivationState(), ISLAND_SLEEPING);
    d->AcceptEvent("WakeUp", nullptr, nullptr, none);
    EXPECT_EQ(body.getActivationState(), ACTIVE_TAG);
    d->AcceptEvent("SetKinematic", nullptr, nullptr, none);
    EXPECT_TRUE(object.IsKinematic());
    d->AcceptEvent("SetDynamic", nullptr, nullptr, none);
    EXPECT_FALSE(object.IsKinematic());
    d->AcceptEvent("DisableCollision", nullptr, nullptr, none);
    EXPECT_TRUE(object.GetFlags() & ObjectFlags::kCollisionsOff);
    d->AcceptEvent("EnableCollision", nullptr, nullptr, none);
    EXPECT_FALSE(object.GetFlags() & ObjectFlags::kCollisionsOff);
    // Body and object are both locals of this test, so the link between them is cut by hand before
    // either is destroyed.
    object.DetachBody();
}

}  // namespace
}  // namespace vk2::ai::test
