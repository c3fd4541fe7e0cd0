// The widget library's tests: the recording render device, a data folder of
// the test's own mounted in the file server, a running script server with
// two languages, and a resource store. Lists, definition files and DDS
// textures are written by each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/file_server.h"
#include "core/registry/class_registry.h"
#include "core/text/path.h"
#include "render/render_fixture.h"
#include "render/texture/dds.h"
#include "render/texture/texture.h"
#include "script/script_server.h"
#include "ui/locale/vk2_locale.h"
#include "ui/locale/wstr.h"
#include "ui/objects/ui_obj.h"
#include "ui/widgets/effects/sprite_effect_def.h"
#include "ui/widgets/frames/wnd_frame.h"
#include "ui/widgets/resources/ui_resource_store.h"
#include "ui/widgets/ui_widgets.h"
#include "ui/window/wnd.h"

namespace vk2::test {

// The separator depends on whether the result is still empty: {"a", "b"} gives "a|b", while empty
// entries at the front leave no separator, so {"", "b"} gives "b".
inline std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += (s.empty() ? "" : "|") + e;
    return s;
}

// A DDS file of A8R8G8B8 pixels, one level, every pixel `colour`.
inline std::vector<uint8_t> SolidDds(uint32_t w, uint32_t h, uint32_t colour = 0xFF808080u) {
    std::vector<uint8_t> file = rend::BuildDdsHeader(plat::FMT_A8R8G8B8, w, h, 1, 1, false);
    // The bytes go out lowest first, four per pixel. The colour 0xFFFF00FF becomes FF 00 FF FF,
    // and a 4 x 4 image adds 16 x 4 = 64 bytes after the header.
    for (uint32_t i = 0; i < w * h; ++i)
        for (int b = 0; b < 4; ++b) file.push_back(uint8_t(colour >> (8 * b)));
    return file;
}

// Derived fixtures must call this SetUp before they use the store, the scripts or the files, and
// this TearDown after their own cleanup.
class WidgetTest : public rend::test::RecordingDeviceFixture {
protected:
    // The order matters. The data folder and datasources.txt must exist before FileServer::Init
    // reads them, and the no_texture file is written before that too, so it is there when the
    // device fixture starts.
    void SetUp() override {
        m_root = rend::test::TestFolder() + "/data";
        std::filesystem::create_directories(m_root);
        WriteBytes("textures/misc/no_texture.dds", SolidDds(4, 4, 0xFFFF00FFu));
        std::ofstream(m_root + "/datasources.txt") << m_root << "\n";
        ASSERT_TRUE(FileServer::Init((m_root + "/datasources.txt").c_str()));
        rend::test::RecordingDeviceFixture::SetUp();
        // The registry is shared by all tests in the process, so it is emptied before the classes
        // are registered again.
        ResetClassRegistry();
        RegisterClassInfo(UiObj::s_classInfo);
        RegisterClassInfo(Wnd::s_classInfo);
        RegisterClassInfo(WStr::s_classInfo);
        RegisterClassInfo(WndFrame::s_classInfo);
        ASSERT_TRUE(g_scriptServer.Init()) << g_scriptServer.GetLastError();
        // The languages must be defined in script before SetLanguage picks one of them.
        ASSERT_TRUE(Run("locale = { languages = { ENGLISH = { codePage = 1252 },"
                        " JAPANESE = { codePage = 932, isHieroglyphic = true } } }"));
        Vk2Locale::SetLanguage("ENGLISH");
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        store.Init();
    }
    // Shuts things down in the reverse order of SetUp. The store goes first, while the scripts,
    // the device and the file server it was started on are still running.
    void TearDown() override {
        store.Shutdown();
        Vk2Locale::Shutdown();
        g_scriptServer.Shutdown();
        rend::test::RecordingDeviceFixture::TearDown();
        FileServer::Shutdown();
    }

    bool Run(const std::string& text) { return g_scriptServer.ExecString(text.c_str(), "test"); }
    // The name is taken by value because it is edited: "ui\def.txt" is written as "ui/def.txt"
    // below the data folder. Missing parent folders are created, and an existing file is
    // overwritten.
    void WriteBytes(std::string name, const std::vector<uint8_t>& bytes) {
        for (char& c : name)
            if (c == '\\') c = '/';
        const std::filesystem::path p = std::filesystem::path(m_root) / name;
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is announced to the file server.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
        // Files written before the server runs are not announced here. Later ones have to be added
        // one by one to be found.
        if (FileServer::IsInitialised()) FileServer::AddFile(p.c_str());
    }
    void WriteText(const std::string& name, const std::string& text) {
        WriteBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // A list file of one item per entry {file, type, groups}.
    struct ListEntry {
        std::string file, type, groups;
    };
    void WriteList(const std::string& name, const std::vector<ListEntry>& items) {
        std::string text;
        for (const ListEntry& i : items)
            text += "Item {\n  fileName \"" + i.file + "\"\n  resourceType " + i.type + "\n  loadingGroups \"" +
                    i.groups + "\"\n}\n";
        WriteText(name, text);
    }
    // A definition file listed as the only item of its type and group, then
    // read; the list index is 0 for the first item of a type.
    bool Define(const std::string& type, const std::string& text, const std::string& file = "",
                const std::string& group = "G") {
        // Without a file name the type gives one, so two calls for the same type overwrite the
        // same definition file. The list file is named by type in either case and is rewritten by
        // each call.
        const std::string name = file.empty() ? "ui\\def_" + type + ".txt" : file;
        WriteText(name, text);
        WriteList("ui\\list_" + type + ".txt", {{name, type, group}});
        if (!store.LoadResourceListFile(("ui\\list_" + type + ".txt").c_str())) return false;
        const uint32_t flag = uint32_t(UiResourceTypeByName(type.c_str()));
        // Items of earlier calls stay in the store, so the new one is not always at index 0. It is
        // looked up by its path, normalised here in the same way as the stored name; no match
        // means false.
        for (int32_t i = 0; i < store.ListItemCount(flag); ++i) {
            const ResourceListItem* item = store.GetListItem(flag, i);
            PathString p(name.c_str());
            PathNormalize(p);
            if (item && item->fileName == p.CStr()) return store.LoadDefinitionFile(i, flag, nullptr);
        }
        return false;
    }
    UiResourceHandle Find(uint32_t type, const char* name) { return store.FindHandleByType(type, name, false); }
    template <typename T>
    T* Get(UiResourceHandle h) {
        // The cast is unchecked, so T must be the class that belongs to the handle's resource
        // type.
        return static_cast<T*>(store.GetResource(h));
    }
    int Count125() const { return m_bus.Count(125); }

    std::string m_root;
    UiResourceStore store;
};

}  // namespace vk2::test
