// A world for the sky dome and weather tests: the level classes in a small
// physics world whose sub-steps run the physics-step passes, a game logic
// for the player slots, a message bus whose tornado messages are recorded,
// render hooks that record material parameters and draws, a vehicle class
// of the tests' own, and level nodes read the way a level reads them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cameras/player_view.h"
#include "app/cameras/view_world.h"
#include "core/kernel/message_bus.h"
#include "entity/damage_info.h"
#include "entity/entity_render.h"
#include "entity/entity_view_world.h"
#include "entity/physics_shared.h"
#include "level/blast_fixture.h"
#include "level/weather.h"
#include "render/queue/render_queue.h"
#include "support/log_capture.h"

namespace vk2::ai::test {

using vk2::test::LogCapture;

// Each axis is tested on its own with a strict less-than, so a difference of exactly eps fails,
// and so does any coordinate that is not a number.
inline bool Near3(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// A "Vehicle" that records the shocks it gets.
class ShockTestVehicle : public BaseEntity, public ShockableVehicle {
public:
    // The record is built on the first call and kept for the whole process. Its parent is looked
    // up at that moment, so "Vehicle" has to be registered before anything calls this.
    static ClassInfo& Record() {
        static ClassInfo record("ShockTestVehicle", sizeof(ShockTestVehicle), &CreateClassInstance<ShockTestVehicle>,
                                &DestroyClassInstance, FindClassInfo("Vehicle"));
        return record;
    }
    ShockTestVehicle() { SetClassInfo(&Record()); }
    void ApplyShockImpulse(const Vec3& centre, float halfDiagonal, float force) override {
        shocks.push_back({centre, halfDiagonal, force});
    }
    // The type is noted before the base class takes the damage, so a test can check both the
    // recorded type and the health that is left.
    void TakeDamage(const DamageInfo& info) override {
        damageTypes.push_back(info.type);
        BaseEntity::TakeDamage(info);
    }
    // An absolute game time, not a duration: a strike at 20 with a paralyze time of 5 leaves 25
    // here.
    float GetParalyzedUntil() const override { return paralyzeUntil; }
    void SetParalyzedUntil(float time) override { paralyzeUntil = time; }

    struct Shock {
        Vec3 centre;
        float halfDiagonal;
        float force;
    };
    std::vector<Shock> shocks;
    std::vector<uint32_t> damageTypes;
    float paralyzeUntil = 0.0f;
};

// Records the bus messages it is subscribed to.
class BusRecorder : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { messages.push_back(m); }
    int Count(int32_t id) const {
        int n = 0;
        for (const BusMessage& m : messages) n += m.id == id ? 1 : 0;
        return n;
    }
    std::vector<BusMessage> messages;
};

// What the render hooks saw.
struct RenderRecord {
    // Starts at -1 so that a parameter no hook has written can be told from one set to zero.
    float params[3] = {-1.0f, -1.0f, -1.0f};
    std::vector<uint32_t> drawFaces;
    // The hook lambdas capture nothing, so they reach the record through this one shared instance.
    // SetUp overwrites it, or the draws of one test would show up in the next.
    static RenderRecord& Get() {
        static RenderRecord r;
        return r;
    }
};

class WeatherTest : public LevelWorldTest {
protected:
    // The text ends with a comma so that a test can append its own definitions and load the whole
    // as one string.
    static constexpr const char* kWeatherDefs = R"(
        Tornado = { class = 'Tornado' },
        small_tornado = { class = 'Tornado', radius = 20, inner_radius = 15 },
        Snowstorm = { class = 'Snowstorm' },
        Lightning = { class = 'Lightning', shock_damage = 30, paralyze_time = 5, timeout_min = 5,
                      timeout_max = 10, shock_radius = 10, warp_force = 2 },
        PathObject = { class = 'PathObject' },
        TagPoint = { class = 'TagPoint' },
        SkyDome = { class = 'SkyDome', model = 'sky' },
        vehicle = { class = 'ShockTestVehicle', damageable = true, health = 100, physics = { solid_type = 2, mass = 10 } },
    )";

    void SetUp() override {
        LevelWorldTest::SetUp();
        RegisterClassInfo(ShockTestVehicle::Record());
        PhysicsWorldHooks hooks;
        hooks.preStep = PhysicsPreStep;
        hooks.postStep = PhysicsPostStep;
        PhysicsWorld::SetHooks(hooks);
        // A bus that already exists is shared and left alive; TearDown destroys only one that was
        // made here.
        if (!GetMessageBus()) {
            CreateMessageBus();
            m_ownBus = true;
        }
        m_slot = GetMessageBus()->AddListener(&m_bus);
        GetMessageBus()->Subscribe(m_slot, kMsgTornadoCreated);
        GetMessageBus()->Subscribe(m_slot, kMsgTornadoRemoved);
        m_logic = CreateGameLogic();
        GetEntityViewWorld().SetEditor(false);
        SetViewWorld(&GetEntityViewWorld());
        RenderRecord::Get() = RenderRecord{};
        EntityRenderHooks r;
        // The render object is just a heap int that gives each entity a distinct non-null pointer.
        // The release hook must delete it as the same type.
        r.create = []() -> void* { return new int(0); };
        r.release = [](void* p) { delete static_cast<int*>(p); };
        r.setMaterialParam = [](void*, int slot, float value) {
            // Slots outside the three recorded ones are dropped, which keeps the write inside the
            // array.
            if (slot >= 0 && slot < 3) RenderRecord::Get().params[slot] = value;
        };
        r.draw = [](void*, const Matrix44*, uint16_t, bool) {
            RenderRecord::Get().drawFaces.push_back(rend::RenderQueueCubeFaceOffset());
        };
        SetEntityRenderHooks(r);
        MakeModel({BoneShape{}}, "sky");
        ASSERT_TRUE(Defs(kWeatherDefs));
    }
    void TearDown() override {
        GetEntityViewWorld().SetEditor(false);
        GetPlayerView().DetachScreenEffects();
        // The entities go while the render hooks, the bus and the game logic are still in place,
        // so whatever they release or announce on the way out still has somewhere to go.
        m_container->Clear();
        SetViewWorld(nullptr);
        SetEntityRenderHooks(EntityRenderHooks{});
        if (GetMessageBus()) GetMessageBus()->RemoveListener(m_slot);
        if (m_ownBus) DestroyMessageBus();
        DestroyGameLogic();
        LevelWorldTest::TearDown();
    }

    // Level-file entities read, then bound; false when a PostSpawn failed.
    bool ReadLevel(const std::string& entities) {
        m_doc.reset();
        // The entities are wrapped in one root because document_element gives a single element,
        // and the text may hold several entities.
        if (!m_doc.load_string(("<EntityContainer>" + entities + "</EntityContainer>").c_str())) return false;
        const int before = m_container->Entities().Count();
        if (!m_container->ReadEntities(m_doc.document_element())) return false;
        // PostSpawn waits until all entities are read, so one may name another that stands later
        // in the text. It is called on the left of the && so that a failure does not skip the
        // rest.
        bool ok = true;
        for (int i = before; i < m_container->Entities().Count(); ++i)
            ok = m_container->Entities().At(i)->PostSpawn() && ok;
        return ok;
    }
    template <typename T = BaseEntity>
    T* Named(const char* name) {
        // The cast is unchecked: the caller must ask for the type the entity really has.
        return static_cast<T*>(m_container->GetEntityByName(name));
    }
    // A path node with points given as "x y z" texts.
    static std::string PathNode(const char* name, const std::vector<std::string>& points) {
        std::string s = std::string("<Entity Name=\"") + name + "\" Def=\"PathObject\" Pos=\"0 0 0\">";
        for (const std::string& p : points) s += "<Point p=\"" + p + "\"/>";
        return s + "</Entity>";
    }
    // One think of every listed entity at the game delta.
    void Think(float dt) {
        // The clock moves on after the think, so entities see the time at the start of the frame:
        // the first Think(0.25f) from 0 runs at 0 and leaves 0.25.
        GameClock::delta = dt;
        ++GameClock::frameCount;
        m_container->Think(dt);
        GameClock::gameTime += dt;
    }

    BusRecorder m_bus;
    int m_slot = -1;
    bool m_ownBus = false;
    GameLogic* m_logic = nullptr;
    pugi::xml_document m_doc;
};

}  // namespace vk2::ai::test
