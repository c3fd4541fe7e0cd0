/*
 * Stands in for the game's entity world so that view code can be tested without one. Tests fill
 * entities through Add and At and set the public fields, and the code under test reads them
 * through the ViewWorld interface. Calls that would change the world mostly leave a line in calls
 * or actions, a count in moves or a flag on the entity, which the test compares afterwards.
 * ScopedViewWorld installs the fake as the current world for as long as it lives.
 */
#pragma once
// A small world of entities for the camera, player view and cinematics
// tests: named entities with a pose, bones and an aim text, effect entities
// whose calls are logged, a ground material under a trace, environment
// effect names and dispatched actions.
#include <map>
#include <string>
#include <vector>

#include "app/cameras/view_world.h"

namespace vk2::test {

// An entity id is its index in entities. IsValid, FindByName and GetName cope with bad ids and
// names; the other entity queries index the vector directly, so they need an id that Add returned.
class FakeViewWorld : public ViewWorld {
public:
    struct Entity {
        std::string name;
        Vec3 pos;
        Quat rot = Quat::Identity();
        Vec3 velocity;
        // Joint names and the bone numbers they stand for. They are filled apart from bones, so a
        // joint can name a bone that has no position.
        std::map<std::string, int> joints;
        std::vector<Vec3> bones;  // bone world positions
        std::string aim;
        std::string effect;
        bool playing = false;
        uint32_t flags = 0;
        // A removed entity keeps its slot, so the ids of the others don't shift and a test can
        // still look at it.
        bool removed = false;
    };

    // Ids count up from 0 in the order of the calls. Adding can move the vector's storage, so a
    // reference from At must not be kept across it.
    EntityId Add(const std::string& name, Vec3 pos = {}) {
        Entity e;
        e.name = name;
        e.pos = pos;
        entities.push_back(e);
        return EntityId(entities.size() - 1);
    }
    Entity& At(EntityId id) { return entities[size_t(id)]; }

    bool IsValid(EntityId id) const override {
        return id >= 0 && size_t(id) < entities.size() && !entities[size_t(id)].removed;
    }
    // With equal names the one added first wins, until it is removed and the next one is found.
    EntityId FindByName(const char* name) const override {
        for (size_t i = 0; i < entities.size(); ++i)
            if (!entities[i].removed && entities[i].name == name) return EntityId(i);
        return kNoEntityId;
    }
    // A bad id gives an empty string, not null, so callers can compare the result directly.
    const char* GetName(EntityId id) const override { return IsValid(id) ? entities[size_t(id)].name.c_str() : ""; }
    Vec3 GetPos(EntityId id) const override { return entities[size_t(id)].pos; }
    Quat GetRot(EntityId id) const override { return entities[size_t(id)].rot; }
    Vec3 GetVelocity(EntityId id) const override { return entities[size_t(id)].velocity; }
    int GetBoneCount(EntityId id) const override { return int(entities[size_t(id)].bones.size()); }
    int GetBoneIndex(EntityId id, const char* joint) const override {
        auto& j = entities[size_t(id)].joints;
        // find is used because operator[] would insert the missing joint and can't be called on a
        // const map.
        auto it = j.find(joint);
        return it == j.end() ? -1 : it->second;
    }
    Matrix44 GetBoneTransform(EntityId id, int bone) const override {
        const Entity& e = entities[size_t(id)];
        Matrix44 m = Matrix44::FromQuat(e.rot);
        // Bone positions are world positions, so the entity's rotation isn't applied to them. A
        // bone out of range, such as the -1 of an unknown joint, falls back to the entity's own
        // position.
        m.SetTranslation(bone >= 0 && size_t(bone) < e.bones.size() ? e.bones[size_t(bone)] : e.pos);
        return m;
    }
    const char* GetAimObject(EntityId id) const override { return entities[size_t(id)].aim.c_str(); }
    EntityId GetLocalPlayer() const override { return localPlayer; }
    // Logs the call and leaves pos and rot alone, so a test has to set a new pose itself.
    void SetTransform(EntityId id, const Matrix44&) override { calls.push_back("set " + std::to_string(id)); }
    // Counted per entity instead of logged, which keeps repeated moves out of the order recorded
    // in calls.
    void MoveTransform(EntityId id, const Matrix44&) override { ++moves[id]; }
    void UpdateRenderSlot(EntityId id) override { calls.push_back("slot " + std::to_string(id)); }
    // Bits are added and never taken away, so a test sees every flag that was set.
    void SetFlags(EntityId id, uint32_t f) override { At(id).flags |= f; }
    void Remove(EntityId id) override {
        At(id).removed = true;
        calls.push_back("remove " + std::to_string(id));
    }
    EntityId CreateEffectEntity() override {
        // All effect entities share this name; the id in the log tells them apart.
        EntityId id = Add("effect");
        calls.push_back("create " + std::to_string(id));
        return id;
    }
    void SetEffectByName(EntityId id, const char* name) override { At(id).effect = name; }
    void StartPlaying(EntityId id, bool kill) override {
        At(id).playing = true;
        // For entity 2 this reads "start 2", or "start 2 kill" when kill is set.
        calls.push_back("start " + std::to_string(id) + (kill ? " kill" : ""));
    }
    void StopPlaying(EntityId id) override {
        At(id).playing = false;
        calls.push_back("stop " + std::to_string(id));
    }
    const char* GetEffectName(EntityId id) const override { return entities[size_t(id)].effect.c_str(); }
    void ClearEffectParticles(EntityId id) override { calls.push_back("clear " + std::to_string(id)); }
    bool TraceLine(EntityId ignore, const Vec3& a, const Vec3& b, int group, uint32_t mask,
                   int* material) const override {
        // Stored before the outcome is decided, so a trace that misses can be checked too.
        lastTrace = {ignore, a, b, group, mask};
        // A negative material means no ground: the trace misses and *material stays unwritten.
        if (groundMaterial < 0) return false;
        *material = groundMaterial;
        return true;
    }
    const char* GetGameMaterialString(int material, const char* field) const override {
        // The key joins number and field, so field "name" of material 3 is looked up as "3.name".
        // A missing key gives null, while a stored empty string gives "".
        auto it = materialFields.find(std::to_string(material) + "." + field);
        return it == materialFields.end() ? nullptr : it->second.c_str();
    }
    bool GetEnvironmentEffects(EnvironmentEffects* out) const override {
        if (!hasEnvironment) return false;
        // The pointers refer to this object's strings and last until those are changed or
        // destroyed.
        out->areaEffect = areaEffect.c_str();
        out->areaEffect2 = areaEffect2.c_str();
        out->areaEffectSpeed = areaEffectSpeed.c_str();
        return true;
    }
    bool IsEditor() const override { return editor; }
    void DispatchAction(EntityId target, const char* name, const char* action, const char* param) override {
        // Four parts with a space between them; an empty param leaves a space at the end, which an
        // expected string has to include.
        actions.push_back(std::to_string(target) + " " + name + " " + action + " " + param);
    }

    struct Trace {
        EntityId ignore;
        Vec3 from, to;
        int group;
        uint32_t mask;
    };
    std::vector<Entity> entities;
    EntityId localPlayer = kNoEntityId;
    int groundMaterial = -1;
    std::map<std::string, std::string> materialFields;
    bool hasEnvironment = false, editor = false;
    std::string areaEffect, areaEffect2, areaEffectSpeed;
    std::vector<std::string> calls, actions;
    std::map<EntityId, int> moves;
    // Mutable because TraceLine is const and still has to note its arguments.
    mutable Trace lastTrace{};
};

// Installs a fake world for the life of the object.
struct ScopedViewWorld {
    // Takes no ownership, so the world has to be declared before this object and outlive it.
    explicit ScopedViewWorld(ViewWorld* world) { SetViewWorld(world); }
    // Resets to null and not to an earlier world, so two of these can't be nested.
    ~ScopedViewWorld() { SetViewWorld(nullptr); }
};

}  // namespace vk2::test
