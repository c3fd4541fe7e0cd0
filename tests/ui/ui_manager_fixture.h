// The UI manager under test: a test resource store and drawer that log what
// they are asked, test layers of types 1 and 8 that log their drawing (or,
// in pixel mode, draw by a viewport on their visible rectangle and a clear
// in their colour), a base script in a folder of the test's own, and a class
// registry that also knows the test receiver.
#pragma once

#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "render/commands/render_commands.h"
#include "support/log_capture.h"
#include "ui/manager/ui_manager.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/services/ui_widget_services.h"
#include "ui/window/wnd.h"
#include "ui_test_objects.h"

namespace vk2::test {

using CallLog = std::shared_ptr<std::vector<std::string>>;

// The separator goes in only once the result holds text, so {"a", "b"} gives "a|b" and an empty
// list gives "". A test that expects "" from a log therefore checks that no call was written to
// it.
inline std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += (s.empty() ? "" : "|") + e;
    return s;
}

// A resource of one type at a time: `type` is a flag bit, not an index, and decides which of the
// value fields GetValuePtr hands out.
class TestResource : public IUiResource {
public:
    const char* GetName() const override { return name.c_str(); }
    uint32_t GetResourceType() const override { return type; }
    int32_t GetFileIndex() const override { return -1; }
    int32_t GetRefCount() const override { return refs; }
    int32_t AddRef() override { return ++refs; }
    // The count stops at 1, so releasing does not free anything here; the store's UnloadResource
    // does that.
    int32_t Release() override { return refs > 1 ? --refs : refs; }
    void ClearValue() override {}
    // The first kinds give the address of a field, which stays valid as long as the store keeps
    // the resource. A cursor gives the stored pointer itself, so an unset cursor reads as null,
    // like an unknown type.
    void* GetValuePtr() override {
        switch (type) {
            case kResString: return &text;
            case kResTexture:
            case kResDynTexture: return &texture;
            case kResObj:
            case kResPrototype: return &object;
            case kResColor: return &colour;
            case kResCursor: return cursor;
            default: return nullptr;
        }
    }

    std::string name;
    uint32_t type = 0;
    // The first reference stands for the store's own; tests count from it, so one outside holder
    // makes 2.
    int32_t refs = 1;
    std::u16string text;
    UiTextureValue texture;
    UiHandle object = kUiHandleNone;
    uint32_t colour = 0;
    Cursor* cursor = nullptr;
};

// The store owns its resources in a map by handle and gives out raw pointers into it. Calls that
// load, look up, create or reload go to the shared log in the order they come, which is what the
// tests compare; reference changes are not logged and are read from `refs`.
class TestStore : public UiResourceManager {
public:
    explicit TestStore(CallLog log) : m_log(std::move(log)) {}

    bool Init() override { return true; }
    void Shutdown() override { m_log->push_back("store shutdown"); }
    bool LoadGroup(const char* g) override {
        // Logged before the failure is decided, so a refused attempt shows in the log as well.
        m_log->push_back(std::string("load ") + g);
        return !failingGroups.count(g);
    }
    void UnloadGroup(const char* g) override { m_log->push_back(std::string("unload ") + g); }
    bool LoadResourceListFile(const char* path) override {
        m_log->push_back(std::string("list ") + path);
        return !failingLists.count(path);
    }
    // A reload is only logged: resources, handles and counts stay as they were, so a test can
    // compare them before and after. Both names go to %s and must not be null.
    void ReloadResources(uint32_t mask, const char* un, const char* ld) override {
        char text[128];
        std::snprintf(text, sizeof text, "reload 0x%X '%s' '%s'", mask, un, ld);
        m_log->push_back(text);
    }
    // A hit adds a reference that the caller has to give back; a miss changes nothing. The type is
    // compared as an index read from the handle, not as the flag in `type`. Among equal names the
    // first in handle order wins.
    UiResourceHandle FindHandleByName(const char* name, int32_t typeIndex) override {
        m_log->push_back("find " + std::to_string(typeIndex) + " " + name);
        for (auto& [h, r] : m_resources)
            if (UiResourceTypeIndex(h) == typeIndex && r->name == name) {
                r->AddRef();
                return h;
            }
        return kUiResourceNone;
    }
    bool IsResourceHandleValid(UiResourceHandle h) const override { return m_resources.count(h) != 0; }
    bool ReferenceResourceHandle(UiResourceHandle h) override {
        auto it = m_resources.find(h);
        if (it == m_resources.end()) return false;
        it->second->AddRef();
        return true;
    }
    // An unknown handle is ignored, and a known one stays in the map even when nobody else holds
    // it.
    void ReleaseResourceHandle(UiResourceHandle h) override {
        auto it = m_resources.find(h);
        if (it != m_resources.end()) it->second->Release();
    }
    IUiResource* GetResource(UiResourceHandle h) const override {
        auto it = m_resources.find(h);
        return it == m_resources.end() ? nullptr : it->second.get();
    }
    // No search for an existing name is made here: two calls with one name would add two
    // resources. Sharing by name is thus the manager's work, which the "find" before "texture" in
    // the log shows. The rectangle and the flags are not kept.
    UiResourceHandle CreateTextureResource(const char* name, const char* file, const UiRect&, bool, bool,
                                           bool) override {
        m_log->push_back(std::string("texture ") + name + " " + file);
        return Add(name, kResTexture);
    }
    // Erases whatever the count is, so pointers from GetResource to this resource are dead
    // afterwards.
    void UnloadResource(UiResourceHandle h) override { m_resources.erase(h); }

    // The cast holds because Add is the one place that fills the map. An unknown handle gives
    // null.
    TestResource* Resource(UiResourceHandle h) { return static_cast<TestResource*>(GetResource(h)); }
    // typeFlag must be a single bit; the loop turns it into its index. For 0x10 the values 1, 2, 4
    // and 8 are smaller and the loop stops at index 4.
    UiResourceHandle Add(const std::string& name, uint32_t typeFlag) {
        int32_t index = 0;
        while ((1u << index) < typeFlag) ++index;
        // The running number is shared by all types, so two resources of the same name and type
        // still get different numbers.
        const UiResourceHandle h = MakeUiResourceHandle(index, 1, m_next++);
        auto r = std::make_unique<TestResource>();
        r->name = name;
        r->type = typeFlag;
        m_resources[h] = std::move(r);
        return h;
    }

    // Compared with the path exactly as the manager passes it, backslashes included.
    std::set<std::string> failingLists;
    std::set<std::string> failingGroups;

private:
    CallLog m_log;
    std::map<UiResourceHandle, std::unique_ptr<TestResource>> m_resources;
    int32_t m_next = 0;
};

// Device calls succeed and leave a line in the log, so a test can check their order against the
// store's lines in the same log.
class TestDrawer : public UiDrawer {
public:
    explicit TestDrawer(CallLog log) : m_log(std::move(log)) {}
    bool CreateDeviceObjects() override {
        m_log->push_back("drawer create");
        return true;
    }
    void ReleaseDeviceObjects() override { m_log->push_back("drawer release"); }
    bool RecreateDeviceObjects() override {
        m_log->push_back("drawer recreate");
        return true;
    }
    void UpdateScreenMapping() override { m_log->push_back("drawer mapping"); }
    void EndUiDrawing() override {
        m_log->push_back("drawer end");
        m_drawing = false;
    }
    // Not logged, so drawing a frame leaves just the "drawer end" line.
    void SetDrawing(bool d) override { m_drawing = d; }
    bool IsDrawing() const override { return m_drawing; }

private:
    CallLog m_log;
    bool m_drawing = false;
};

// What the test layers drew: the layer's colour, screen and visible rects.
struct LayerDraw {
    uint32_t colour;
    UiRect screen, visible;
};
// Inline variables are shared by the test files that include this header; SetUp empties the list
// and switches pixel mode off so that no test sees another's draws.
inline std::vector<LayerDraw> g_layerDraws;
inline bool g_pixelLayers = false;

// The draw is noted in both modes; in pixel mode it also records two commands, a viewport and then
// a clear, in the order the render test expects.
inline void DrawTestLayer(const WndLayer& l, const UiRect& screen, const UiRect& visible) {
    g_layerDraws.push_back({l.colour, screen, visible});
    if (!g_pixelLayers) return;
    // A 1024 x 768 device: virtual units are pixels.
    const uint32_t idx = rend::AllocFloat4(1);
    // The parts must not be negative, since an unsigned value cannot hold them. They are copied as
    // raw bits below, without a conversion to float.
    const uint32_t v[4] = {uint32_t(visible.x), uint32_t(visible.y), uint32_t(visible.w), uint32_t(visible.h)};
    std::memcpy(rend::RecordingFloat4(idx)->v, v, sizeof v);
    rend::AppendRenderCommand(rend::kOpSetViewport, idx);
    rend::CmdClear(1, l.colour);
}

class TestTextureLayer : public TextureLayer {
public:
    // Keeps the name without looking it up, so `texture` is unchanged and the store's log stays
    // free of a search.
    bool SetTextureByName(const char* name) override {
        textureName = name;
        return true;
    }
    bool SetTextureHandle(UiResourceHandle h) override {
        texture = h;
        return true;
    }
    void SetDefaultTextureCoordinates() override { u0 = v0 = 0.0f, u1 = v1 = 1.0f; }
    bool HasDefaultTextureCoordinates() const override { return u0 == 0 && v0 == 0 && u1 == 1 && v1 == 1; }
    void Draw(const UiRect& screen, const UiRect& visible) override { DrawTestLayer(*this, screen, visible); }
    // The base copy comes first and its refusal leaves the fields here untouched. The cast needs a
    // source that really is a texture layer. `layouts` and `resets` are not copied, as they count
    // what happened to this one layer.
    bool CopyFrom(const WndLayer* source) override {
        if (!WndLayer::CopyFrom(source)) return false;
        const auto* t = static_cast<const TextureLayer*>(source);
        textureName = t->textureName.CStr();
        texture = t->texture;
        u0 = t->u0, v0 = t->v0, u1 = t->u1, v1 = t->v1;
        return true;
    }
    // Coordinates are not moved; the four sizes are kept in the order of the parameters for a test
    // to read.
    void Layout(float nw, float nh, float ow, float oh) override { layouts.push_back({nw, nh, ow, oh}); }
    void OnResetDevice() override { ++resets; }

    std::vector<std::array<float, 4>> layouts;
    int resets = 0;
};

class TestTextLayer : public TextLayer {
public:
    void DrawText(const UiRect& screen, const UiRect& visible, const char16_t* t) override {
        DrawTestLayer(*this, screen, visible);
        // A std::u16string cannot be assigned from a null pointer, so a null text is kept as an
        // empty one.
        drawnText = t ? t : u"";
    }
    // The look is copied in any case, the text only when belongsToNormal is set; otherwise this
    // layer keeps its own text.
    bool CopyFromText(const TextLayer* s, bool belongsToNormal) override {
        if (!WndLayer::CopyFrom(s)) return false;
        formatFlags = s->formatFlags;
        font = s->font;
        charSpacing = s->charSpacing, wordSpacing = s->wordSpacing, lineSpacing = s->lineSpacing;
        if (belongsToNormal) text.Copy(s->text);
        return true;
    }
    // Text and string handle exclude each other: setting one clears the other, and both mark the
    // layer dirty.
    void SetText(const char16_t* t) override {
        text.Assign(t);
        stringHandle = kUiResourceNone;
        dirty = true;
    }
    void SetTextHandle(UiResourceHandle h) override {
        text.Clear();
        stringHandle = h;
        dirty = true;
    }
    void SetFont(int32_t f) override { font.handle = f; }
    // Changes made through this pointer bypass SetText, so they neither clear the handle nor set
    // `dirty`.
    WStr* GetTextObject() override { return &text; }

    std::u16string drawnText;
};

inline WndLayer* NewTestTextureLayer() { return new TestTextureLayer(); }
inline WndLayer* NewTestTextLayer() { return new TestTextLayer(); }

// The default registry, and the test receiver by its name.
class TestUiRegistry : public UiClassRegistry {
public:
    UiObj* CreateObject(const char* name) override {
        // The null check must come first, because building a std::string from null is undefined.
        // Null and the other names go on to the default registry.
        if (name && std::string(name) == "TestReceiver") return new TestReceiver();
        return base.CreateObject(name);
    }
    void DestroyObject(UiObj*& o) override { base.DestroyObject(o); }
    DefaultUiClassRegistry base;
};

// A base script that logs the UI calls into UI.calls.
inline const char kTestBaseScript[] = R"(
UI = UI or {}
UI.NUM_EVENTS = 10
UI.NUM_OBJ_IDS = 1
UI.calls = {}
local function log(s) table.insert(UI.calls, s) end
function UI:Init() log("Init") end
function UI:Update(dt, gdt) log(string.format("Update %g %g", dt, gdt)) end
function UI:Shutdown() log("Shutdown") end
function UI:LoadDataForLevel(n) log("Level " .. n) end
function UI:SaveUiStates() log("Save") end
function UI:RestoreUiStates() log("Restore") end
locale = { languages = {
  ENGLISH = { codePage = 1252, uiResources = "UI\\en.txt" },
  GERMAN = { codePage = 1252, uiResources = "UI\\de.txt" },
  BROKEN = { codePage = 1252, uiResources = "UI\\broken.txt" },
} }
)";

// SetUp prepares the globals but starts no manager. A test first changes baseScript, failLists,
// prepareStore or noStore if it needs to, then calls StartManager, which reads them once. TearDown
// takes the manager down before the things it was built on.
class UiManagerTest : public UiScriptTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // The process id and the test name keep test processes that run side by side out of each
        // other's folder, as in "vk2_ui_4711_TypedLookups".
        m_dir = fs::temp_directory_path() /
                ("vk2_ui_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir / "UI" / "Scripts");
        // Static variables stay registered for the whole process, so a later test must not
        // register them again.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        CreateLogger();
        CreateMessageBus();
        UiScriptTest::SetUp();
        RegisterClassInfo(Wnd::s_classInfo);
        RegisterClassInfo(UiManager::s_classInfo);
        // Variables keep their values between tests, so each test starts with the UI fully on and
        // a 1024 x 768 screen, an aspect of 0.75.
        cvars::ui_enableStatus.SetInt(4);
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        SetWndLayerFactory(kLayerTexture, NewTestTextureLayer);
        SetWndLayerFactory(kLayerText, NewTestTextLayer);
        g_layerDraws.clear();
        g_pixelLayers = false;
        rend::InitRenderCommandLists();
        // The store and the drawer share this very vector. Tests empty it in place with clear(); a
        // new vector after StartManager would no longer receive their lines.
        log = std::make_shared<std::vector<std::string>>();
        baseScript = kTestBaseScript;
    }
    void TearDown() override {
        // Goes first, while the file server and the base fixture are still up. If a test never
        // started a manager, deleting null does nothing.
        delete manager;
        manager = nullptr;
        // The global does not own the manager and would otherwise point at freed memory.
        g_uiManager = nullptr;
        SetWndLayerFactory(kLayerTexture, nullptr);
        SetWndLayerFactory(kLayerText, nullptr);
        SetUiDrawerFactory(nullptr);
        FileServer::Shutdown();
        cvars::ui_enableStatus.SetInt(4);
        UiScriptTest::TearDown();
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Writes the base script, mounts the folder, creates and initialises the
    // manager with a test store (kept in `store`) and the test registry.
    bool StartManager(int32_t numObjIds = -1, int32_t numEvents = -1) {
        // The temporary stream is closed at the end of the statement, so the script is complete on
        // disk before the manager reads it. Changes to baseScript after this line have no effect.
        std::ofstream(m_dir / "UI" / "Scripts" / "UiBase.lua", std::ios::binary) << baseScript;
        const auto list = m_dir / "datasources.txt";
        std::ofstream(list) << m_dir.string() << "\n";
        EXPECT_TRUE(FileServer::Init(list.c_str()));
        // The factory lambda captures nothing and reaches the log through this static. It is set
        // anew at each start because every test makes its own log.
        static CallLog s_log;
        s_log = log;
        SetUiDrawerFactory([]() -> UiDrawer* { return new TestDrawer(s_log); });
        manager = UiManager::Create();
        g_uiManager = manager;
        store = noStore ? nullptr : new TestStore(log);
        // Init already loads the lists and looks up the default cursor, so failures and prepared
        // resources have to be in the store before it runs.
        if (store) store->failingLists = failLists;
        if (store && prepareStore) prepareStore(store);
        // With -1 the numbers come from the script, UI.NUM_OBJ_IDS and UI.NUM_EVENTS. A false
        // result can still leave a usable manager, as several tests check.
        return manager->Init(numObjIds, numEvents, new TestUiRegistry(), store);
    }

    // Joins the calls in Lua and reads the result back as a global. Calls pile up from the start
    // of the script until ClearUiCalls, so a test sees "Init" first unless it cleared them.
    std::string UiCalls() {
        Run("__calls = table.concat(UI.calls or {}, '|')");
        return GlobalString("__calls");
    }
    // The script's log function looks up UI.calls at each call, so a fresh table is picked up at
    // once.
    void ClearUiCalls() { Run("UI.calls = {}"); }
    std::string Log() { return Join(*log); }
    // The window is created but neither given a parent nor shown; ShowWindow does that. Gives null
    // when the creation failed. The object belongs to the manager and must not be deleted by the
    // test.
    Wnd* NewWnd(const char* name, UiRect rect = {}) {
        const UiHandle h = manager->CreateUiObj("Wnd", true, -1);
        Wnd* w = manager->GetWindow(h);
        if (w) {
            w->SetName(name);
            w->SetRect(rect);
        }
        return w;
    }
    // The root sits at handle 0, one of the reserved ids.
    Wnd* Root() { return manager->GetWindow(0); }
    // Subscribes the new receiver to just the listed events; with an empty list it serves as a
    // plain object that is not a window. The cast relies on TestUiRegistry building this class for
    // the name.
    TestReceiver* NewReceiver(std::initializer_list<int> events) {
        const UiHandle h = manager->CreateUiObj("TestReceiver", false, -1);
        for (int e : events) manager->Events()->Subscribe(h, e);
        return static_cast<TestReceiver*>(manager->GetWndByHandle(h));
    }

    std::filesystem::path m_dir;
    std::string baseScript;
    // Copied into the store at the start; a running test changes store->failingLists instead.
    std::set<std::string> failLists;
    std::function<void(TestStore*)> prepareStore;
    bool noStore = false;  // start the manager without a resource store
    CallLog log;
    UiManager* manager = nullptr;
    TestStore* store = nullptr;
    LogCapture logCapture;
};

}  // namespace vk2::test
