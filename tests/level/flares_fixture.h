// A world for the flare, beam and tracer tests: the level fixture with the
// flare system, a camera at the origin looking along +Z, a scene item the
// tests flag as seen, and occlusion answers the tests give.
#pragma once

#include <map>

#include "level/blast_fixture.h"
#include "level/lens_flare.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/queue/render_queue.h"
#include "world/scene.h"
#include "world/scene_item.h"

namespace vk2::ai::test {

class FlaresTest : public LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        LensFlare::InitSystem();
        Answers().clear();
        SetFlareQueryReader(&Answer);
        m_camera.position = {0, 0, 0};
        m_camera.target = {0, 0, 1};
        m_camera.up = {0, 1, 0};
        m_camera.fov = 1.5707964f;
        m_camera.aspect = 1.0f;
        m_camera.dirty = 1;
        rend::PublishActiveCamera(&m_camera);
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        cvars::flares_inertness.SetFloat(10.0f);
        GameClock::realDelta = 0.01f;
        m_item = rend::Scene::AllocItem(0, false);
        Seen(1);
    }
    void TearDown() override {
        rend::Scene::FreeItem(m_item);
        SetFlareQueryReader(nullptr);
        rend::PublishActiveCamera(nullptr);
        LevelWorldTest::TearDown();
        LensFlare::ShutdownSystem();
    }

    // The item seen this frame with the visibility bits (0: unseen).
    void Seen(uint32_t bits) {
        rend::SceneItem* item = rend::Scene::GetItem(m_item);
        item->frameStamp = rend::GetSceneState().frameCounter;
        item->visibility = bits;
    }
    // The samples a finished query reports (absent: not ready).
    static std::map<uint16_t, uint32_t>& Answers() {
        static std::map<uint16_t, uint32_t> answers;
        return answers;
    }
    static bool Answer(uint16_t slot, uint32_t& samples) {
        auto it = Answers().find(slot);
        if (it == Answers().end()) return false;
        samples = it->second;
        return true;
    }
    // Three updates and a draw: the query's result, if any, is consumed.
    void Cycle(LensFlare& f, const Matrix44& world) {
        for (int i = 0; i < 3; ++i) f.UpdateVisibility();
        f.Render(world, m_item);
    }
    // A record measured once with the samples: the first query taken, then
    // answered and consumed.
    void Lit(LensFlare& f, const Matrix44& world, float samples) {
        f.Render(world, m_item);
        Answers()[f.querySlot] = uint32_t(samples);
        Cycle(f, world);
    }
    // The samples an occluder of the size covers at depth d on the screen.
    float FullSamples(float occl, float d) {
        Matrix44 proj;
        m_camera.GetProjectionMatrix(&proj);
        const float s = occl / (2.0f * d);
        const float w = std::floor(1024.0f * s * proj.m[0][0] + 0.5f);
        const float h = std::floor(768.0f * s * proj.m[1][1] + 0.5f);
        return std::min(w * h, 1024.0f * 768.0f);
    }

    rend::Camera m_camera;
    uint16_t m_item = 0;
};

}  // namespace vk2::ai::test
