#pragma once
// Models on the recording device: a scratch folder of the test's own mounted
// through the file server, files written there by the model writer library,
// the model manager, and material operations that count what they make.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/files/file_server.h"
#include "core/lexan/lexan.h"
#include "render/material/material_instance.h"
#include "render/model/model_manager.h"
#include "render/model/model_materials.h"
#include "render/model/model_writer.h"
#include "render/model/sequence.h"
#include "render/render_fixture.h"

namespace vk2::rend::test {

// Materials made by the hooks: the pattern each was made from and its count.
struct FakeMaterials {
    struct Record {
        std::string pattern;
        int refs = 0;
    };
    static std::map<Material*, Record>& Live() {
        static std::map<Material*, Record> live;
        return live;
    }
    static Material* Make(const char* pattern) {
        auto* m = new Material();
        Live()[m] = {pattern, 1};
        return m;
    }
    static ModelMaterialHooks Hooks() {
        ModelMaterialHooks h;
        h.createFromPattern = [](const char* pattern, Lexan& lexer) {
            SkipBlockIfAny(lexer);
            return Make(pattern);
        };
        h.createDefault = [] { return Make("<default>"); };
        h.prepare = [](Material*) {};
        h.release = [](Material* m) {
            auto it = Live().find(m);
            if (it != Live().end() && --it->second.refs == 0) {
                Live().erase(it);
                delete m;
            }
        };
        h.takeInstance = [](Material* m) {
            auto* i = new MaterialInstance();
            i->material = m;
            i->refCount = 1;
            return i;
        };
        h.releaseInstance = [](MaterialInstance* i) {
            if (--i->refCount == 0) delete i;
        };
        h.instanceParam = [](MaterialInstance* i, uint32_t id) { return i->GetParam(id); };
        return h;
    }
    static std::string PatternOf(Material* m) {
        auto it = Live().find(m);
        return it == Live().end() ? std::string("<none>") : it->second.pattern;
    }
};

class ModelTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        namespace fs = std::filesystem;
        m_dir = fs::path(::testing::TempDir()) /
                ("vk2_models_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "models" / "misc");
        std::ofstream(m_dir / "datasources.txt") << m_dir.string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_dir / "datasources.txt").c_str()));
        FakeMaterials::Live().clear();
        SetModelMaterialHooks(FakeMaterials::Hooks());
        ModelManager::Create();
    }
    void TearDown() override {
        ModelManager::Destroy();
        SetModelMaterialHooks(EngineMaterialHooks());
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        RecordingDeviceFixture::TearDown();
    }

    // Writes a file below the scratch folder (the relative name uses '/') and
    // enters it into the file server.
    template <class Data>
    void Write(const std::string& relative, const Data& data) {
        const std::filesystem::path p = m_dir / relative;
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(writer::WriteFile(p.string(), data)) << relative;
        FileServer::AddFile(p.c_str());
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(m_dir / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A one-mesh model file with a chain of bones b0, b1, ... along +x.
    static writer::Model BoxModel(int bones = 0, int meshes = 1) {
        writer::Model m;
        for (int i = 0; i < meshes; ++i) m.meshes.push_back(writer::MakeBoxMesh({0.5f, 0.5f, 0.5f}));
        for (int i = 0; i < bones; ++i) {
            writer::Bone b;
            b.name = "b" + std::to_string(i);
            b.parent = i - 1;
            b.position = {i ? 1.0f : 0.0f, 0.0f, 0.0f};
            m.bones.push_back(b);
        }
        return m;
    }
    // "name.mdl" and a "name.mdf" of patterns p0, p1, ...
    void WriteBareModel(const std::string& name, const writer::Model& model) {
        Write(name + ".mdl", writer::BuildModelFile(model));
        std::vector<std::string> patterns;
        for (int i = 0; i < model.materialCount; ++i) patterns.push_back("p" + std::to_string(i));
        Write(name + ".mdf", writer::BuildSkinFile(patterns));
    }
    void WriteDefaultModel() { WriteBareModel("models/misc/no_model", BoxModel()); }

    ModelManager& Manager() { return *GetModelManager(); }

    std::filesystem::path m_dir;
};

}  // namespace vk2::rend::test
