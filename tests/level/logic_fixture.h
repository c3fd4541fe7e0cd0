// The entity container with the level classes registered, their defs, the
// event queue, and a recorder entity whose actions note what arrives.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "core/registry/global_objects.h"
#include "entity/action_events.h"
#include "entity/game_logic.h"
#include "entity/entity_fixture.h"
#include "entity/relationship_table.h"
#include "entity/save_game.h"
#include "physics/physics_world.h"
#include "level/level_classes.h"
#include "support/log_capture.h"

namespace vk2::ai::test {

using vk2::test::LogCapture;

// Notes every action it receives: "<action>:<param>" with the activator's
// and caller's names.
class EventRecorder : public BaseEntity {
public:
    // The class info is defined further down as an inline variable, so several test files can
    // include this header without a duplicate definition.
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();
    EventRecorder() { SetClassInfo(&s_classInfo); }
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }

    // All four are copies, so a note stays readable after the entities it names are deleted. An
    // empty string also stands for a parameter, activator or caller that was null.
    struct Note {
        std::string action;
        std::string param;
        std::string activator;
        std::string caller;
    };
    void Take(const char* action, const ActionArgs& a) {
        const char* p = a.parameter.ToString();
        notes.push_back({action, p ? p : "", a.activator ? a.activator->GetName() : "",
                         a.caller ? a.caller->GetName() : ""});
    }
    // The three handlers differ only in the letter they note, so a test can wire up to three lists
    // to one recorder and still tell them apart.
    void ActionA(const ActionArgs& a) { Take("A", a); }
    void ActionB(const ActionArgs& a) { Take("B", a); }
    void ActionC(const ActionArgs& a) { Take("C", a); }
    // Gives the action names in order of arrival, without parameters or names, for comparing with
    // a list.
    std::vector<std::string> Actions() const {
        std::vector<std::string> out;
        for (const Note& n : notes) out.push_back(n.action);
        return out;
    }

    std::vector<Note> notes;
};

inline ClassInfo EventRecorder::s_classInfo("EventRecorder", sizeof(EventRecorder),
                                            &CreateClassInstance<EventRecorder>, &DestroyClassInstance,
                                            &BaseEntity::s_classInfo);

inline const ClassDesc& EventRecorder::StaticClassDesc() {
    // The second string is the name that FireAction entries and AcceptEvent use, so a wire says
    // "A" and not "ActionA".
    static const ClassDescEntry entries[] = {
        DescAction("ActionA", "A", static_cast<ActionHandler>(&EventRecorder::ActionA)),
        DescAction("ActionB", "B", static_cast<ActionHandler>(&EventRecorder::ActionB)),
        DescAction("ActionC", "C", static_cast<ActionHandler>(&EventRecorder::ActionC)),
    };
    // The 3 has to match the number of entries above. The last argument links to the BaseEntity
    // description.
    static const ClassDesc desc{entries, 3, "EventRecorder", &BaseEntity::StaticClassDesc()};
    return desc;
}

// Compares axis by axis, not by distance: two points may differ by almost eps on every axis and
// still count as near. A NaN component makes the result false.
inline bool NearVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// Gives a test a live container, event queue, game logic and recorder without any level files.
// Actions run at once through Act, but what they fire waits in the queue until Deliver or Step.
class LogicPathsFixture : public EntityTest {
protected:
    // The classes, the recorder's among them, are registered before the defs that name them are
    // loaded and the recorder is spawned.
    void SetUp() override {
        EntityTest::SetUp();
        RegisterLevelClasses();
        RegisterClassInfo(EventRecorder::s_classInfo);
        // Created through its class info, so TearDown has to destroy it through the same class
        // info.
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        RegisterGlobalObject("RelationshipTable", m_table);
        ActionEventQueue::Create();
        m_logic = CreateGameLogic();
        // The loop gives each listed class a def of the same name, so SpawnAs takes the class
        // name. A class that is not listed has no def here.
        ASSERT_TRUE(LoadDefs(R"(
            Def = {}
            for _, c in ipairs({"LogicBase", "LogicCounter", "LogicTimer", "LogicMapLoad", "LogicRelay",
                "LogicBranch", "LogicHudMessage", "LogicConsoleCommand", "LogicEvalScript",
                "LogicChangeRelationship", "LogicChangeLevel", "LogicAutoSave", "LogicCorpseManager",
                "LogicLevelRules", "TagPoint", "PointTeleport", "SpawnSpot", "CameraEntity", "PathObject",
                "PathTrackedEntity", "EventRecorder", "Crate"}) do
                Def[c] = { class = c }
            end
        )"));
        // The name "rec" is what Wire and the level texts in the tests use as the target.
        m_recorder = static_cast<EventRecorder*>(m_container->SpawnEntityByDefName("EventRecorder", "rec"));
        ASSERT_NE(m_recorder, nullptr);
    }
    // Takes things down roughly from the users to what they use. The relationship table is
    // unregistered before it is destroyed, so the global name never refers to a freed object.
    void TearDown() override {
        ActionEventQueue::Destroy();
        DestroyEntityContainer();
        DestroyGameLogic();
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        EntityTest::TearDown();
    }

    template <typename T>
    T* SpawnAs(const char* def, const char* name) {
        // The cast is unchecked: the def's class must be T or derived from it.
        return static_cast<T*>(m_container->SpawnEntityByDefName(def, name));
    }

    // An entry of list aimed at the recorder's action, without a limit.
    static void Wire(ActionList& list, const char* action, const char* params = "") {
        // New entries go to the front, so of two wires on one list the later one comes first.
        FireAction* f = list.PushFront();
        f->target = "rec";
        f->action = action;
        f->params = params;
        f->timesToFire = -1;
    }

    // Hands the queued events to their targets.
    void Deliver() { GetActionEventQueue()->Update(0.0f); }

    // Runs an action now with the recorder as activator.
    bool Act(BaseEntity* e, const char* action, const char* param = nullptr) {
        // A null param leaves the Variant as constructed, while "" sets an empty string.
        Variant v;
        if (param) v.SetString(param);
        return e->AcceptEvent(action, m_recorder, m_recorder, v);
    }

    // Reads an "EntityContainer" element's entities, then PostSpawn on each.
    bool ReadLevel(const std::string& entities, bool postSpawn = true) {
        m_doc.reset();
        if (!m_doc.load_string(("<EntityContainer>" + entities + "</EntityContainer>").c_str())) return false;
        if (!m_container->ReadEntities(m_doc.document_element())) return false;
        // The loop covers the whole container, so the recorder and anything spawned earlier get
        // PostSpawn too. PostSpawn stands before && so that it still runs on the rest after one
        // has failed.
        bool ok = true;
        if (postSpawn)
            for (int i = 0; i < m_container->Entities().Count(); ++i)
                ok = m_container->Entities().At(i)->PostSpawn() && ok;
        return ok;
    }

    // One frame of dt seconds: the think pass with the game delta set, then
    // the events and the deletions.
    void Step(float dt) {
        // Only delta and the frame count move here; gameTime stays as it is.
        GameClock::delta = dt;
        m_container->Think(dt);
        Deliver();
        // Deleting comes last, so an entity that fires an event and removes itself in one frame
        // still exists when that event is delivered.
        m_container->DeleteRemovedEntities();
        ++GameClock::frameCount;
    }

    RelationshipTable* m_table = nullptr;
    GameLogic* m_logic = nullptr;
    EventRecorder* m_recorder = nullptr;
    pugi::xml_document m_doc;
};

// The whole game logic over a level of its own in a data folder of the
// test's: start, load the level, save and load the game.
class LogicPathsSaveFixture : public ::testing::Test {
protected:
    // The same folder as levels/work/lv in the files that Start writes, spelled with backslashes.
    static constexpr const char* kLevel = "levels\\work\\lv\\";

    // The static cvars are registered only if that has not happened yet in this process. The
    // folder name holds the process id and the test's name, so tests running side by side do not
    // share data, and leftovers under the same name are removed first.
    void SetUp() override {
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        namespace fs = std::filesystem;
        m_root = fs::temp_directory_path() / ("vk2_level_save_" + std::to_string(getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
    }
    // The game logic is shut down while the script and file servers are still up. The world is
    // destroyed only if one is left, and the folder goes last.
    void TearDown() override {
        if (GameLogic* logic = GetGameLogic()) logic->Shutdown();
        DestroyGameLogic();
        if (PhysicsWorld::HasWorld()) PhysicsWorld::DestroyWorld();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        std::filesystem::remove_all(m_root);
    }

    // Writes the data (the level's entities as given), starts the game logic
    // and loads the level.
    GameLogic* Start(const std::string& entities) {
        namespace fs = std::filesystem;
        // Entities passed to Start can use only the defs made here, so a test with another class
        // needs its name added to this list.
        std::string defs = "Def = { ScenePhysicsEntity = { class = 'ScenePhysicsEntity' } }\n"
                           "for _, c in ipairs({'LogicCounter', 'LogicTimer', 'LogicLevelRules', "
                           "'LogicCorpseManager', 'LogicChangeLevel', 'TagPoint', 'CameraEntity', 'PathObject', "
                           "'PathTrackedEntity'}) do "
                           "Def[c] = { class = c } end\n";
        const std::map<std::string, std::string> files = {
            {"scripts/vk2sys.lua", "sys = 1"},
            {"scripts/vk2debug.lua", "dbg = 1"},
            {"scripts/vk2network.lua", "net = 1"},
            {"scripts/AI/main.lua", "ai = {}"},
            {"GameData/materials/main.lua", "Materials = { Default = { phys = {} } }"},
            {"GameData/def/main.lua", defs},
            {"levels/work/lv/Scene.xml", "<Scene><EntityContainer>" + entities + "</EntityContainer></Scene>"},
            {"levels/work/lv/lv.map", ""},
        };
        for (const auto& [name, text] : files) {
            const fs::path p = m_root / "data" / name;
            fs::create_directories(p.parent_path());
            std::ofstream(p) << text;
        }
        // The unnamed stream closes at the end of the statement, so the file is complete on disk
        // before FileServer::Init reads it.
        std::ofstream(m_root / "sources.txt") << (m_root / "data").string() << "\n";
        EXPECT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
        EXPECT_TRUE(g_scriptServer.Init());
        // Empties the registry before the classes are registered, so nothing from an earlier test
        // in the process stays in it.
        ResetClassRegistry();
        RegisterEntityClasses();
        RegisterLevelClasses();
        GameLogic* logic = CreateGameLogic();
        EXPECT_TRUE(logic->Init());
        EXPECT_TRUE(logic->LoadLevel(kLevel, false, false, false, false));
        return logic;
    }

    // Saves the game, clears the world and loads the save again.
    bool SaveAndLoad() {
        // Any step that fails ends the function with false. Entities are created anew by the load,
        // so pointers taken before the call must be looked up again with Named.
        GameLogic* logic = GetGameLogic();
        if (!logic->WriteSaveHeader() || !logic->WriteSaveBody()) return false;
        SetSaveWriteImage(nullptr);
        if (!logic->saveImage.Finish()) return false;
        // A copy, because the same image object is filled again below and must not be assigned
        // from its own bytes.
        const std::vector<uint8_t> bytes = logic->saveImage.Bytes();
        if (!logic->ResetWorld()) return false;
        logic->saveImage.Assign(bytes.data(), bytes.size());
        PathString level;
        uint8_t levelStart = 1;
        if (!logic->ReadSaveHeader(level, levelStart)) return false;
        // The last argument is true here and false in Start: this load is followed by reading the
        // saved body.
        if (!logic->LoadLevel(kLevel, false, false, false, true)) return false;
        return logic->ReadSaveBody();
    }

    // Gives null both when there is no container and when no entity has the name.
    BaseEntity* Named(const char* name) {
        EntityContainer* c = GetEntityContainer();
        return c ? c->GetEntityByName(name) : nullptr;
    }

    std::filesystem::path m_root;
};

}  // namespace vk2::ai::test
