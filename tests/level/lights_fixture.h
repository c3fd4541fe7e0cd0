// The entity container with the level classes, the light and sound classes'
// defs (and a test's own), a clean scene light table and projector list, and
// scene items that count as seen.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "entity/entity_fixture.h"
#include "entity/entity_render.h"
#include "entity/variant.h"
#include "level/level_classes.h"
#include "support/log_capture.h"
#include "world/drawing/projectors.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai::test {

using vk2::test::LogCapture;

inline bool g_itemsSeen = true;

class LightsFixture : public EntityTest {
protected:
    void SetUp() override {
        rend::Scene::ResetLights();
        rend::Scene::ResetProjectors();
        EntityTest::SetUp();
        RegisterLevelClasses();
        EntitySceneHooks scene;
        scene.drawnThisFrame = [](uint16_t, uint32_t mask) { return g_itemsSeen && (mask & 0xFFFFu) != 0; };
        SetEntitySceneHooks(scene);
        g_itemsSeen = true;
        GameClock::gameTime = 0.0f;
        GameClock::delta = 0.0f;
    }
    void TearDown() override {
        SetEntitySceneHooks({});
        EntityTest::TearDown();
        rend::Scene::ResetProjectors();
        rend::Scene::ResetLights();
        GameClock::delta = 0.0f;
    }

    // The classes' defs and these (entries of the Def table).
    bool Defs(const std::string& more = "") {
        return LoadDefs(R"(
            Def = { PointLight = { class = 'PointLight' }, Lights_PointLight = { class = 'PointLight' },
                    Projector = { class = 'Projector' }, AmbientSound = { class = 'AmbientSound' },
                    EnvSoundGroupVolume = { class = 'EnvSoundGroupVolume' },
                    EnvSoundscape = { class = 'EnvSoundscape' }, )" +
                        more + "}");
    }

    template <typename T>
    T* SpawnAs(const char* def, const char* name = nullptr) {
        return static_cast<T*>(m_container->SpawnEntityByDefName(def, name));
    }

    bool Act(BaseEntity* e, const char* action, const char* param = nullptr) {
        Variant v;
        if (param) v.SetString(param);
        return e->AcceptEvent(action, nullptr, nullptr, v);
    }

    // Reads an "EntityContainer" element's entities, then PostSpawn on each.
    bool ReadLevel(const std::string& entities) {
        m_doc.reset();
        if (!m_doc.load_string(("<EntityContainer>" + entities + "</EntityContainer>").c_str())) return false;
        if (!m_container->ReadEntities(m_doc.document_element())) return false;
        bool ok = true;
        for (int i = 0; i < m_container->Entities().Count(); ++i)
            ok = m_container->Entities().At(i)->PostSpawn() && ok;
        return ok;
    }

    // One frame of dt seconds of game time.
    void Step(float dt) {
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        m_container->Think(dt);
        m_container->DeleteRemovedEntities();
        ++GameClock::frameCount;
    }
    void RunFor(float seconds, float dt = 1.0f / 64.0f) {
        for (float t = 0.0f; t < seconds; t += dt) Step(dt);
    }

    pugi::xml_document m_doc;
};

}  // namespace vk2::ai::test
