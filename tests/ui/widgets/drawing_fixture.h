// The UI drawing classes on the recording backend: a UI manager over the
// real resource store with the widget library's drawer, frames and layers;
// the drawer draws with a material instance of the test, so that its
// commands and the quads it writes can be read back.
#pragma once

#include <string>
#include <vector>

#include "app/debug_text/quad2d_buffer.h"
#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"
#include "support/log_capture.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/drawing/ui_drawer.h"
#include "widget_fixture.h"

namespace vk2::test {

// One quad read back from the vertex buffer: position and size from two opposite corners, the
// colour from the first vertex.
struct QuadSeen {
    float x, y, w, h;
    int16_t u0, v0, u1, v1;
    uint32_t colour;
};

// A test calls Mark, draws, and then reads Commands, Opcodes or Quads, which return only what was
// added after the mark. SetUp leaves a mark behind, so a test that needs no finer split can draw
// straight away.
class DrawingTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        RegisterUiWidgets();
        RegisterClassInfo(UiManager::s_classInfo);
        WriteList("UI\\SysUiResources.txt", {});
        WriteList("UI\\UiResources.txt", {});
        cvars::ui_enableStatus.SetInt(4);
        // The quad buffer is global and may exist already. m_ownBuffers remembers whether this
        // test created it, so that TearDown destroys only its own.
        if (!GetQuad2DBuffer().vertices) {
            ASSERT_TRUE(DebugText::CreateBuffers());
            m_ownBuffers = true;
        }
        manager = UiManager::Create();
        g_uiManager = manager;
        // Passing a UiResourceStore here is what makes the cast in S() valid.
        manager->Init(-1, -1, nullptr, new UiResourceStore());
        drawer = UiQuadDrawer::Get();
        ASSERT_NE(drawer, nullptr);
        drawer->AttachMaterial(&instance);
        Mark();
    }
    void TearDown() override {
        // The material instance is a member of the test, so the drawer must let go of it before
        // the test object dies. The pointer is null if SetUp stopped early.
        if (drawer) drawer->AttachMaterial(nullptr);
        delete manager;
        g_uiManager = nullptr;
        // The factories are global; clearing them keeps this test's registrations from reaching
        // the next one.
        SetUiResourceManagerFactory(nullptr);
        SetUiDrawerFactory(nullptr);
        for (int32_t t : {1, 2, 4, 8}) SetWndLayerFactory(t, nullptr);
        if (m_ownBuffers) DebugText::DestroyBuffers();
        // SetScreen may have changed the size, so the values that kScreen matches are put back.
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        WidgetTest::TearDown();
    }

    UiResourceStore& S() { return *static_cast<UiResourceStore*>(manager->Resources()); }

    // A definition file read by the manager's store as the only item of its
    // type in a list of its own.
    bool DefineIn(const std::string& type, const std::string& text, const std::string& file) {
        // Loading needs the item's index, which is found by comparing file names. The result is
        // false if the list fails to load, the item is not found or the definition itself fails.
        WriteText(file, text);
        const std::string list = file + ".list";
        WriteList(list, {{file, type, "G"}});
        if (!S().LoadResourceListFile(list.c_str())) return false;
        const uint32_t flag = uint32_t(UiResourceTypeByName(type.c_str()));
        PathString p(file.c_str());
        // The path is normalised first, because it is compared with the name held by the list
        // item.
        PathNormalize(p);
        for (int32_t i = 0; i < S().ListItemCount(flag); ++i) {
            const ResourceListItem* item = S().GetListItem(flag, i);
            if (item && item->fileName == p.CStr()) return S().LoadDefinitionFile(i, flag, nullptr);
        }
        return false;
    }
    // A texture resource of a solid DDS of its own.
    UiResourceHandle Texture(const std::string& name, uint32_t w, uint32_t h, bool wrapH = false,
                             bool wrapV = false, UiRect pixels = {}, uint32_t colour = 0xFFFFFFFFu) {
        // The file name comes from the resource name, so using a name twice overwrites the earlier
        // picture.
        const std::string file = "ui\\t_" + name + ".dds";
        WriteBytes(file, SolidDds(w, h, colour));
        return S().DefineTexture(name.c_str(), file.c_str(), pixels, wrapH, wrapV, false, kResTexture, -1, nullptr);
    }
    UiResourceHandle Handle(uint32_t type, const char* name) { return S().FindHandleByType(type, name, false); }
    // Returns -1 when the handle has no resource, which keeps that case apart from a count of 0.
    int32_t Refs(UiResourceHandle h) {
        IUiResource* r = S().GetResource(h);
        return r ? r->GetRefCount() : -1;
    }
    void SetScreen(int w, int h) {
        cvars::r_width.SetInt(w);
        cvars::r_height.SetInt(h);
        // The drawer has to be told after both sizes are set, or it would go on with the old
        // mapping.
        drawer->UpdateScreenMapping();
    }

    void Mark() {
        m_start = rend::RecordingCommandCount();
        m_quadStart = GetQuad2DBuffer().count;
    }
    // A negative opcode takes every command since the mark.
    std::vector<rend::RenderCommand> Commands(int32_t opcode = -1) const {
        std::vector<rend::RenderCommand> out;
        for (uint32_t i = m_start; i < rend::RecordingCommandCount(); ++i)
            if (opcode < 0 || rend::RecordingCommands()[i].opcode == uint32_t(opcode))
                out.push_back(rend::RecordingCommands()[i]);
        return out;
    }
    std::vector<uint32_t> Opcodes() const {
        std::vector<uint32_t> out;
        for (const auto& c : Commands()) out.push_back(c.opcode);
        return out;
    }
    std::vector<QuadSeen> Quads() const {
        std::vector<QuadSeen> out;
        const Quad2DBuffer& b = GetQuad2DBuffer();
        // Four vertices make a quad and an unfinished tail is skipped: with the mark at 8 and a
        // count of 14, only vertices 8 to 11 are returned. A buffer reset to below the mark gives
        // nothing.
        for (uint32_t i = m_quadStart; i + 3 < b.count; i += 4) {
            const Quad2DVertex* v = b.vertices + i;
            // Vertices 0 and 2 are diagonal corners, so their difference is the size.
            out.push_back({v[0].x, v[0].y, v[2].x - v[0].x, v[2].y - v[0].y, v[0].u, v[0].v, v[2].u, v[2].v,
                           v[0].colour});
        }
        return out;
    }

    UiManager* manager = nullptr;
    UiQuadDrawer* drawer = nullptr;
    rend::MaterialInstance instance;
    uint32_t m_start = 0, m_quadStart = 0;
    bool m_ownBuffers = false;
};

inline const UiRect kScreen{0, 0, 1024, 768};

}  // namespace vk2::test
