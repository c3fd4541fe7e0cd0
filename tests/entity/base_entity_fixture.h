// Entity classes, in-memory models and hook recorders for the tests of
// BaseEntity's own behaviour.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/registry/global_objects.h"
#include "entity/action_events.h"
#include "entity/damage_info.h"
#include "entity/entity_render.h"
#include "entity/relationship_table.h"
#include "entity_fixture.h"
#include "render/model/render_model.h"
#include "support/log_capture.h"

namespace vk2::ai::test {

using vk2::test::LogCapture;

// A model with a chain-free skeleton built in memory: bone i's parent is
// parents[i]; bone i sits at (i, 0, 0) relative to its parent.
class TestModel {
public:
    // Parents holds -1 for a root. The walk up from each bone stops at the first negative parent,
    // so the list must not contain a cycle. For {-1, 0, 1}, bone 2 marks itself in bones 1 and 0,
    // and bone 1 marks itself in bone 0, which leaves bone 0 with the set {1, 2}.
    TestModel(const char* name, const std::vector<int>& parents, const std::vector<std::string>& skins = {}) {
        model.Init(true);
        model.name = name;
        const size_t n = parents.size();
        bones.resize(n);
        for (size_t i = 0; i < n; ++i) {
            ModelBoneInit(bones[i], i, parents[i]);
        }
        // Descendant sets: parents come first, so walk up from each bone.
        for (size_t i = 0; i < n; ++i)
            for (int p = parents[i]; p >= 0; p = parents[static_cast<size_t>(p)])
                bones[static_cast<size_t>(p)].dependants.Set(static_cast<uint32_t>(i));
        // With an empty parents list the skeleton stays as Init left it; tests that need only a
        // model and no bones rely on this.
        if (n) {
            model.skeleton.bones = bones.data();
            const uint32_t count = static_cast<uint32_t>(n);
            std::memcpy(model.skeleton.header, &count, 4);
        }
        skinRecords.resize(skins.size());
        for (size_t i = 0; i < skins.size(); ++i) skinRecords[i].name = skins[i].c_str();
        model.skins = skinRecords.empty() ? nullptr : skinRecords.data();
        model.skinCount = static_cast<uint16_t>(skins.size());
        const float box[6] = {-1, -1, -2, 1, 1, 2};
        std::memcpy(model.bounds, box, sizeof box);
        model.refCount = 1000;  // never released through a manager
    }
    // The vectors own the arrays that the model points into. They are declared after the model and
    // so are destroyed before it; clearing the pointers here keeps the model's own teardown from
    // seeing freed memory.
    ~TestModel() {
        model.skeleton.bones = nullptr;
        model.skins = nullptr;
    }

    rend::RenderModel model;

private:
    // The memset also empties dependants, so the sets may only be filled once the bones have been
    // through here. Offsets add up along a chain: with parents {-1, 0, 1}, bone 2 ends up at x = 0
    // + 1 + 2 = 3.
    static void ModelBoneInit(rend::ModelBone& b, size_t i, int parent) {
        std::memset(&b, 0, sizeof b);
        std::snprintf(b.name, sizeof b.name, "bone%zu", i);
        b.parent = parent;
        b.localBind = Matrix44::FromTranslation({static_cast<float>(i), 0, 0});
    }
    std::vector<rend::ModelBone> bones;
    std::vector<rend::ModelSkin> skinRecords;
};

// A fake scene: own items from 5 on, each item's last settings recorded.
struct FakeScene {
    struct Item {
        bool live = false;
        EntityRenderInstance* instance = nullptr;
        bool shadow = false;
        // Stays at -1 until setViewDistSq is called, which tells "not set" apart from a distance
        // of 0.
        float viewDistSq = -1;
        Vec3 min, max;
        bool drawn = false;
    };
    // The hook lambdas capture nothing, so they reach the recorded state through this one shared
    // instance.
    static FakeScene& Get() {
        static FakeScene scene;
        return scene;
    }
    // Five placeholders fill indices 0 to 4, so the first item pushed by allocItem gets index 5
    // and an item number can index the vector directly.
    std::vector<Item> items = std::vector<Item>(5);
    std::vector<uint16_t> draws;
    int modelMessages = 0;

    // Assigning a fresh scene first drops the items and draws of the previous test, so numbering
    // starts at 5 again.
    static void Install() {
        Get() = FakeScene{};
        EntitySceneHooks s;
        s.allocItem = [](int kind, bool hidden) -> uint16_t {
            // Hidden is tested before kind: a hidden entity of kind 1 gets kHidden, not
            // kAlwaysVisible. Neither shared value adds an entry to items.
            if (hidden) return SceneItems::kHidden;
            if (kind == 1) return SceneItems::kAlwaysVisible;
            Get().items.push_back(Item{});
            Get().items.back().live = true;
            return static_cast<uint16_t>(Get().items.size() - 1);
        };
        // The entry is only marked dead and its number is not handed out again, so a test can
        // still read the last settings of a freed item.
        s.freeItem = [](uint16_t item) { Get().items[item].live = false; };
        s.setInstance = [](uint16_t item, EntityRenderInstance* i) { Get().items[item].instance = i; };
        s.setShadow = [](uint16_t item, bool on) { Get().items[item].shadow = on; };
        s.setViewDistSq = [](uint16_t item, float d) { Get().items[item].viewDistSq = d; };
        s.setBox = [](uint16_t item, const Vec3& lo, const Vec3& hi, const Vec3&) {
            Get().items[item].min = lo;
            Get().items[item].max = hi;
        };
        s.drawnThisFrame = [](uint16_t item, uint32_t mask) { return mask != 0 && Get().items[item].drawn; };
        SetEntitySceneHooks(s);
        EntityRenderHooks r;
        // The instance is just a heap int used as an opaque handle; release has to delete it as
        // the same type.
        r.create = []() -> void* { return new int(0); };
        r.release = [](void* p) { delete static_cast<int*>(p); };
        r.draw = [](void*, const Matrix44*, uint16_t item, bool) { Get().draws.push_back(item); };
        SetEntityRenderHooks(r);
    }
    static void Uninstall() {
        SetEntitySceneHooks(EntitySceneHooks{});
        SetEntityRenderHooks(EntityRenderHooks{});
    }
};

// An entity class with an event list, keyed members of each writable type,
// actions of its own and physics objects the test hands it.
class Door : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }

    Door() { SetClassInfo(&s_classInfo); }

    void OnBreak(BaseEntity* other) override { Journal().push_back(std::string(GetName()) + " break " + other->GetName()); }
    void Killed(const DamageInfo& info) override {
        ++kills;
        BaseEntity::Killed(info);
    }
    int OnEntityKilled(BaseEntity* victim, const DamageInfo& info) override {
        Journal().push_back(std::string(GetName()) + " killed " + victim->GetName());
        return BaseEntity::OnEntityKilled(victim, info);
    }
    // A negative hitScale leaves the amount alone, while 0 cancels the hit: 30 * 0 = 0.
    void OnHitOther(BaseEntity*, const DamageInfo&, float& amount) override {
        if (hitScale >= 0) amount *= hitScale;
    }
    // Returns how many pointers were written, not how many bodies exist: three bodies with a
    // capacity of 2 give 2.
    int GetPhysicsObjects(PhysicsObject** out, int capacity) override {
        int n = 0;
        for (PhysicsObject* o : bodies)
            if (n < capacity) out[n++] = o;
        return n;
    }
    // Only counts the call. The base version is not run, and the bodies stay with the test that
    // owns them.
    void DestroyPhysics() override { ++physicsDestroyed; }

    void ActionOpen(const ActionArgs& args) {
        // A parameter without a value is written as an empty string, and a null from ToString is
        // caught below. A door "d" opened with "5" and no caller or activator logs "d open 5 from
        // - by -".
        const char* p = args.parameter.Type() == VALUE_NONE ? "" : args.parameter.ToString();
        Journal().push_back(std::string(GetName()) + " open " + (p ? p : "") + " from " +
                            (args.caller ? args.caller->GetName() : "-") + " by " +
                            (args.activator ? args.activator->GetName() : "-"));
        // Forwards the parameter and the activator unchanged but passes this door as the last
        // argument, so chained events can be told apart in the journal.
        if (fireOnOpen) m_onOpen.Fire(args.parameter, args.activator, this);
    }

    void SetSpawnedByParentFlag() { SetFlag(EntityFlags::kSpawnedByParent, true); }
    void SetNoPhysicsFlag(bool on) { SetFlag(EntityFlags::kNoPhysics, on); }
    void SetPhysicsObjectForTest(PhysicsObject* o) { m_physicsObject = o; }
    const BoneMask& WorldDirty() const { return m_worldDirty; }
    void ForceBoneIndex(int bone) { m_boneIndex = bone; }
    // Writes the handle alone. The parent's child list is not touched, so the two sides can
    // disagree afterwards, unlike after AddChild.
    void ForceParentHandle(EntityHandle h) { m_parent = h; }

    ActionList m_onOpen;
    ActionList m_onClose;
    float m_speed = 1.0f;
    int32_t m_count = 0;
    uint32_t m_tint = 0xFFFFFFFFu;
    bool m_locked = false;
    std::string m_label;
    FixedString<59> m_tag;
    Vec3 m_offset;
    Quat m_turn;
    Vec3 m_aim{0, 0, 1};

    int kills = 0;
    float hitScale = -1;
    bool fireOnOpen = false;
    int physicsDestroyed = 0;
    // Borrowed pointers: the test keeps the objects alive for as long as the door may be asked for
    // them.
    std::vector<PhysicsObject*> bodies;
};

inline ClassInfo Door::s_classInfo("Door", sizeof(Door), &CreateClassInstance<Door>, &DestroyClassInstance,
                                   &BaseEntity::s_classInfo);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The tables are function-local statics, built on the first call, so they do not depend on the
// order in which other statics are initialised. Door is not a standard-layout class, which is why
// the offsetof warning is silenced around this function.
inline const ClassDesc& Door::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_onOpen", offsetof(Door, m_onOpen), PROP_EVENT_LIST, DescFlags::kEvent, "OnOpen"),
        DescProperty("m_onClose", offsetof(Door, m_onClose), PROP_EVENT_LIST, DescFlags::kEvent, "OnClose"),
        DescProperty("m_speed", offsetof(Door, m_speed), PROP_FLOAT, DescFlags::kKeyed, "speed"),
        DescProperty("m_count", offsetof(Door, m_count), PROP_INT, DescFlags::kKeyed, "count"),
        DescProperty("m_tint", offsetof(Door, m_tint), PROP_COLOR, DescFlags::kKeyed, "tint"),
        DescProperty("m_locked", offsetof(Door, m_locked), PROP_BOOL, DescFlags::kKeyed, "locked"),
        DescProperty("m_label", offsetof(Door, m_label), PROP_STRING, DescFlags::kKeyed, "label"),
        DescProperty("m_tag", offsetof(Door, m_tag), PROP_NAME, DescFlags::kKeyed, "tag"),
        DescProperty("m_offset", offsetof(Door, m_offset), PROP_VECTOR, DescFlags::kKeyed, "offset"),
        DescProperty("m_turn", offsetof(Door, m_turn), PROP_QUATERNION, DescFlags::kKeyed, "turn"),
        DescProperty("m_aim", offsetof(Door, m_aim), PROP_DIRECTION, DescFlags::kKeyed, "aim"),
        DescAction("ActionOpen", "Open", static_cast<ActionHandler>(&Door::ActionOpen)),
    };
    // The link to BaseEntity's description lets a lookup go on to the base class's keys and
    // actions after Door's own.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Door",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

class BaseEntityTest : public EntityTest {
protected:
    // The class has to be registered before a def with class = 'Door' can be spawned, and the
    // scene hooks must be in place before the first spawn so that its item lands in the fake
    // scene.
    void SetUp() override {
        EntityTest::SetUp();
        RegisterClassInfo(Door::s_classInfo);
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        RegisterGlobalObject("RelationshipTable", m_table);
        ActionEventQueue::Create();
        FakeScene::Install();
    }
    // The container goes while the fake hooks are still installed, so whatever the entities
    // release on the way out still reaches them. The table is unregistered before it is destroyed,
    // so its name does not refer to a dead object.
    void TearDown() override {
        ActionEventQueue::Destroy();
        DestroyEntityContainer();
        FakeScene::Uninstall();
        SetEntityModelLookup(nullptr);
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        EntityTest::TearDown();
    }

    // The cast is unchecked, so def must name a def whose class is Door.
    Door* SpawnDoor(const char* name, const char* def = "door") {
        return static_cast<Door*>(m_container->SpawnEntityByDefName(def, name));
    }

    // Made through its class info's create function, so it is given back through the matching
    // destroy and not with delete.
    RelationshipTable* m_table = nullptr;
};

// Compares each axis on its own with an absolute tolerance; a difference of exactly eps counts as
// not near.
inline bool Near(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

inline bool NearMatrix(const Matrix44& a, const Matrix44& b, float eps = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > eps) return false;
    return true;
}

}  // namespace vk2::ai::test
