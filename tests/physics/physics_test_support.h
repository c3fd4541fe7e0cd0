/*
 * Brackets a test with the creation and teardown of the static PhysicsWorld: default hooks and
 * open collision masks going in, bodies taken out one by one before the world is destroyed. The
 * hooks are plain function pointers, so a capture object reaches its own vectors through a static
 * pointer to the current instance. Since SetUp resets the hooks, a capture has to be installed
 * after it, from the test body.
 */
#pragma once
// A fresh physics world for each test, a capture of the contact and touch
// records, and small helpers to place bodies.
#include <vector>

#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "core/kernel/logger.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "physics/physics_world_hooks.h"

namespace vk2::test {

// Records handed to the entity layer's collections.
struct RecordCapture {
    std::vector<ContactRecord> contacts;
    std::vector<ContactRecord> touches;

    static RecordCapture*& Current()
    {
        static RecordCapture* current = nullptr;
        return current;
    }
    static void OnContacts(const ContactRecord* records, int count)
    {
        // Records are appended, so they pile up over several steps until the test clears the
        // vector; with no current capture they are dropped.
        if (Current())
            Current()->contacts.insert(Current()->contacts.end(), records, records + count);
    }
    static void OnTouches(int count, const ContactRecord* records)
    {
        if (Current())
            Current()->touches.insert(Current()->touches.end(), records, records + count);
    }
    void Install()
    {
        Current() = this;
        // Starting from the hooks in place keeps a fixture's preStep and postStep alive; a blank
        // table would disconnect them.
        PhysicsWorldHooks hooks = PhysicsWorld::Hooks();
        hooks.collectContacts = OnContacts;
        hooks.collectTouches = OnTouches;
        PhysicsWorld::SetHooks(hooks);
    }
    ~RecordCapture()
    {
        // The hooks stay installed after destruction, so the pointer must be cleared; a capture
        // installed later is left alone.
        if (Current() == this)
            Current() = nullptr;
    }
};

inline Matrix44 At(float x, float y, float z)
{
    return Matrix44::FromTranslation(Vec3(x, y, z));
}

inline Vec3 ToVec3(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

// Every group collides with every group unless a test says otherwise.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GetLogger())
            CreateLogger();
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        for (int g = 0; g < PhysicsWorld::kGroupCount; ++g)
            PhysicsWorld::SetCollisionGroupMask(g, 0xFFFFFFFFu);
    }
    void TearDown() override
    {
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        if (PhysicsDynamicsWorld* world = PhysicsWorld::GetBulletWorld()) {
            btCollisionObjectArray& objects = world->getCollisionObjectArray();
            // The loop ends only because both branches shrink this array.
            while (objects.size() > 0) {
                btCollisionObject* body = objects[objects.size() - 1];
                PhysicsObject* object = static_cast<PhysicsObject*>(body->getUserPointer());
                if (object)
                    PhysicsWorld::RemoveObject(object);
                else
                    world->removeCollisionObject(body);
            }
        }
        PhysicsWorld::DestroyWorld();
    }

    static PhysicsBodyParams Params(float mass = 1.0f, float damping = 0.0f)
    {
        PhysicsBodyParams p;
        p.mass = mass;
        p.linearDamping = damping;
        p.angularDamping = damping;
        return p;
    }
    static PhysicsObject* DynamicBox(const Vec3& at, const Vec3& half, int group = 0,
                                     float mass = 1.0f)
    {
        return PhysicsWorld::CreateBox(Matrix44{}, At(at.x, at.y, at.z), half, group,
                                       Params(mass));
    }
    static PhysicsObject* StaticBox(const Vec3& at, const Vec3& half, int group = 0)
    {
        return PhysicsWorld::CreateStaticBox(nullptr, half, At(at.x, at.y, at.z), group);
    }
    static void NoGravity(PhysicsObject* object)
    {
        // Bullet sets a body's gravity when the body is added to the world, so this belongs after
        // creation.
        object->GetBody()->setGravity(btVector3(0, 0, 0));
    }
};

}  // namespace vk2::test
