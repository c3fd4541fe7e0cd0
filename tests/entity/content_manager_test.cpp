// Content packages as folders of the test's own: loading mounts the data
// and runs the scripts, the records are bound for the run, unloading, the
// description's name, the used list, and the definitions a package adds.
#include "entity/content_manager.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "core/net/bit_stream.h"
#include "entity/game_logic.h"
#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;
using vk2::test::LogCapture;

// Keeps copies of the messages in the order they arrive. It never clears them itself; Posted does
// that.
class Messages : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { seen.push_back(m); }
    std::vector<BusMessage> seen;
};

// Gives each test its own data folder, a running file server, a bus listener and an empty set of
// package records. The base fixture is set up first and torn down after the services here.
class ContentManagerTest : public EntityTest {
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        // The test name and the process id keep apart tests that run at the same time in the same
        // temp directory.
        m_root = fs::path(::testing::TempDir()) /
                 ("vk2_content_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data");
        // The file server takes its folders from this list, so both the list and the data folder
        // must exist before Init.
        std::ofstream(m_root / "datasources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        // m_bus is set only if this fixture made the bus. A bus that was already there is used but
        // not destroyed in TearDown.
        m_bus = GetMessageBus() ? nullptr : CreateMessageBus();
        m_listener = GetMessageBus()->AddListener(&m_messages);
        // The listener is enabled and subscribed to the two content messages, so the counts in the
        // tests are not disturbed by other traffic.
        GetMessageBus()->EnableListener(m_listener, true);
        GetMessageBus()->Subscribe(m_listener, kMsgContentLoaded);
        GetMessageBus()->Subscribe(m_listener, kMsgContentUnloaded);
        // The records are static and last from test to test. After the reset the first package
        // loaded takes record 0, which the tests rely on.
        ContentManager::Reset();
    }
    void TearDown() override
    {
        ContentManager::Reset();
        // The listener goes before the bus can be destroyed, because both calls need the bus.
        GetMessageBus()->RemoveListener(m_listener);
        if (m_bus) DestroyMessageBus();
        FileServer::Shutdown();
        EntityTest::TearDown();
        std::error_code ec;
        // The error code overload does not throw, so a folder that cannot be deleted does not fail
        // the test.
        fs::remove_all(m_root, ec);
    }
    // A package folder with its description and data files.
    std::string Package(const std::string& folder, const std::string& description,
                        const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        // The folder is not cleared first. A second call for the same folder replaces the
        // description but leaves earlier data files in place, which the reload test depends on.
        const fs::path dir = m_root / folder;
        fs::create_directories(dir / "data");
        std::ofstream(dir / "content_desc.gcd") << description;
        for (const auto& [name, text] : files) {
            // Names such as "scripts/p1_init.lua" carry a subfolder, and an ofstream does not
            // create folders.
            fs::create_directories((dir / "data" / name).parent_path());
            std::ofstream(dir / "data" / name) << text;
        }
        return dir.string();
    }
    std::vector<BusMessage> Posted()
    {
        // Messages wait in the bus until they are dispatched. Clearing first means the result
        // holds just what this call delivered.
        m_messages.seen.clear();
        GetMessageBus()->DispatchQueued();
        return m_messages.seen;
    }

    fs::path m_root;
    MessageBus* m_bus = nullptr;
    Messages m_messages;
    int m_listener = -1;
};

TEST_F(ContentManagerTest, LoadMountsRunsAndUnloadRemoves)
{
    // The scripts add to a global counter instead of setting a flag, so the test can tell one run
    // from two.
    const std::string folder = Package(
        "pack1",
        "name pack1\nname_for_user \"First Pack\"\ninit_script \"scripts/p1_init.lua\"\n"
        "add_levels \"scripts/p1_levels.lua\"\nadd_particles \"particles/p1.txt\"\n",
        {{"scripts/p1_init.lua", "__init = (__init or 0) + 1"},
         {"scripts/p1_levels.lua", "__levels = (__levels or 0) + 1"},
         {"textures/p1.dds", "x"}});
    ASSERT_TRUE(ContentManager::LoadContent(folder.c_str()));
    // The texture is found by its path below the package's data folder, which shows that the
    // folder was mounted.
    EXPECT_TRUE(FileServer::FileExists("textures/p1.dds"));
    std::vector<BusMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, kMsgContentLoaded);
    EXPECT_EQ(posted[0].a, 0);
    int init = 0, levels = 0;
    g_scriptServer.Globals().GetInt("__init", init);
    g_scriptServer.Globals().GetInt("__levels", levels);
    EXPECT_EQ(init, 1);
    EXPECT_EQ(levels, 1);
    const ContentPackage& r = ContentManager::Record(0);
    EXPECT_STREQ(r.nameForUser.CStr(), "First Pack");
    // Loading a package does not load its particles. The record marks them as pending until
    // LoadPendingParticles runs.
    EXPECT_TRUE(r.particlesPending);
    EXPECT_EQ(r.flags, kContentUsed | kContentLoaded);
    EXPECT_TRUE(ContentManager::HasLoadedContent());

    {
        LogCapture log;
        // A second load of a loaded package is refused with a log line, and its scripts do not run
        // again: the count is still 2 after the later reload.
        EXPECT_FALSE(ContentManager::LoadContent(folder.c_str()));
        EXPECT_TRUE(log.Contains("Game content 'pack1' from '" + folder + "' already loaded")) << log.All();
    }
    // The path was loaded without the trailing slash, so both spellings must lead to the same
    // package.
    ContentManager::UnloadContent((folder + "/").c_str());
    EXPECT_FALSE(FileServer::FileExists("textures/p1.dds"));
    posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, kMsgContentUnloaded);
    // Unloading clears the loaded flag and keeps the used one. The record stays taken, and a later
    // load finds it again.
    EXPECT_EQ(ContentManager::GetContentFlags("pack1"), kContentUsed);
    {
        LogCapture log;
        // The record still exists, but without the loaded flag it counts as no such content.
        ContentManager::UnloadContent(folder.c_str());  // not loaded now
        EXPECT_TRUE(log.Contains("Can not unload Content from '" + folder + "'. No such content")) << log.All();
    }

    // Loaded again from a description that names other scripts: the record
    // keeps its first paths and its particles stay loaded.
    ContentManager::LoadPendingParticles();
    // The description now names scripts/other.lua, a file that does not exist. A reload that took
    // the new path would not raise the counter.
    Package("pack1", "name pack1\ninit_script \"scripts/other.lua\"\n");
    // Cleared by hand, so that the check after the reload shows whether LoadContent sets the flag
    // a second time.
    const_cast<ContentPackage&>(ContentManager::Record(0)).particlesPending = false;
    ASSERT_TRUE(ContentManager::LoadContent(folder.c_str()));
    EXPECT_STREQ(ContentManager::Record(0).initScript.CStr(), "scripts/p1_init.lua");
    EXPECT_FALSE(ContentManager::Record(0).particlesPending);
    g_scriptServer.Globals().GetInt("__init", init);
    // 2 means that p1_init.lua, the path kept in the record, ran again on the reload.
    EXPECT_EQ(init, 2);
}

TEST_F(ContentManagerTest, TwentyRecordsForTheRun)
{
    for (int i = 0; i < kMaxContentPackages; ++i) {
        const std::string name = "p" + std::to_string(i);
        const std::string folder = Package(name, "name " + name + "\n");
        ASSERT_TRUE(ContentManager::LoadContent(folder.c_str())) << name;
        // Unloading one package in the middle does not free its record. The extra package below is
        // refused although one fewer than the maximum is loaded.
        if (i == 3) ContentManager::UnloadContent(folder.c_str());
    }
    const std::string extra = Package("extra", "name extra\n");
    LogCapture log;
    EXPECT_FALSE(ContentManager::LoadContent(extra.c_str()));
    EXPECT_TRUE(log.Contains("Can not load game content '" + extra + "'. No place left")) << log.All();

    // A description without a name line counts as unreadable. The records are full here and the
    // message is still about the description, so it is read before a place is looked for.
    const std::string nameless = Package("nameless", "name_for_user \"No Name\"\n");
    EXPECT_FALSE(ContentManager::LoadContent(nameless.c_str()));
    EXPECT_TRUE(log.Contains("Can not read game content description file '" + nameless + "/content_desc.gcd'"))
        << log.All();
}

TEST_F(ContentManagerTest, AddedDefinitionsSpawnAfterTheNextReset)
{
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    // The package's script adds to the global Def table, which is not enough for a spawn: the
    // definitions must be read again first.
    const std::string folder =
        Package("defs", "name defs\nadd_defs \"scripts/defs_add.lua\"\n",
                {{"scripts/defs_add.lua", "Def.AddedBox = { class = 'Crate' }"}});
    ASSERT_TRUE(ContentManager::LoadContent(folder.c_str()));
    // The flag stays set until the world is reset, which is when the added definitions take
    // effect.
    EXPECT_TRUE(ContentManager::ContentChanged());
    EXPECT_EQ(Spawn("AddedBox", "early"), nullptr);
    // The game logic's next reset of the world reads the definitions again.
    std::ofstream(m_root / "pack_defs.lua") << "Def = { Box = { class = 'Crate' } }";
    const std::string defsScript = (m_root / "pack_defs.lua").string();
    GameLogic* logic = CreateGameLogic();
    // The logic gets a plain pointer into defsScript. The string has to stay alive while the
    // pointer is set, and the pointer is cleared before the logic is destroyed.
    logic->entityDefsScript = defsScript.c_str();
    ASSERT_TRUE(logic->ResetWorld());
    EXPECT_FALSE(ContentManager::ContentChanged());
    EXPECT_NE(Spawn("AddedBox", "added"), nullptr);
    EXPECT_NE(Spawn("Box", "box"), nullptr);
    logic->entityDefsScript = nullptr;
    DestroyGameLogic();
}

TEST_F(ContentManagerTest, TheUsedListKeepsDistinctNames)
{
    // The five fixed entries cover a repeat, an empty text and a number. The loop then adds 30
    // more names to go past the limit.
    ASSERT_TRUE(Run("__names = { 'a', 'b', 'a', '', 5 } for i = 1, 30 do __names[#__names + 1] = 'n' .. i end"));
    ScriptDict names;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(names, "__names"));
    ContentManager::SetUsedContent(names);
    const std::vector<std::string>& used = ContentManager::UsedContent();
    // The list stops at 20 names: a, b and n1 to n18.
    ASSERT_EQ(used.size(), 20u);
    EXPECT_EQ(used[0], "a");
    EXPECT_EQ(used[1], "b");
    EXPECT_EQ(used[2], "n1");  // the repeat, the empty text and the number are dropped
}

TEST_F(ContentManagerTest, TheContentListCarriesUsedPackagesByTheirUserNames)
{
    ASSERT_TRUE(ContentManager::LoadContent(Package("p1", "name p1\nname_for_user \"First Pack\"\n").c_str()));
    ASSERT_TRUE(ContentManager::LoadContent(Package("p2", "name p2\nname_for_user \"Second\"\n").c_str()));
    // Used in this order; "ghost" was never loaded here and is left out.
    ASSERT_TRUE(Run("__used = { 'p2', 'ghost', 'p1' }"));
    ScriptDict used;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(used, "__used"));
    ContentManager::SetUsedContent(used);
    net::BitStream list;
    ContentManager::WriteContentList(list);
    net::BitStream expected;
    // The list is a 16-bit count followed by the names shown to the user, each with a limit of 49.
    // The count covers the names really written, 2 and not 3.
    expected.WriteInt16(2);
    expected.WriteString("Second", 49);
    expected.WriteString("First Pack", 49);
    // Comparing raw bytes fixes the format itself, which a mere round trip would not do.
    EXPECT_EQ(std::vector<uint8_t>(list.Data(), list.Data() + list.BytesUsed()),
              std::vector<uint8_t>(expected.Data(), expected.Data() + expected.BytesUsed()));
    // Read back here: nothing is missing.
    EXPECT_TRUE(ContentManager::ReadContentList(list));
    EXPECT_TRUE(ContentManager::MissingContent().empty());
    // Unloaded, and a name nobody has: both missing, in order.
    ContentManager::UnloadContent((m_root / "p2").string().c_str());
    net::BitStream peer;
    peer.WriteInt16(2);
    peer.WriteString("Second", 49);
    peer.WriteString("Nowhere", 49);
    EXPECT_FALSE(ContentManager::ReadContentList(peer));
    EXPECT_EQ(ContentManager::MissingContent(), (std::vector<std::string>{"Second", "Nowhere"}));
    // A count of 0 or below, and a count larger than the names that follow.
    for (uint16_t count : {uint16_t(0), uint16_t(0x8000)}) {
        net::BitStream none;
        none.WriteInt16(count);
        EXPECT_TRUE(ContentManager::ReadContentList(none));
        EXPECT_TRUE(ContentManager::MissingContent().empty());
    }
    net::BitStream cut;
    // The count claims 30000 names and 25 follow. Reading must end without trusting the count, and
    // the missing list holds at most 20 names, n0 to n19.
    cut.WriteInt16(30000);
    for (int i = 0; i < 25; ++i) cut.WriteString(("n" + std::to_string(i)).c_str(), 49);
    EXPECT_FALSE(ContentManager::ReadContentList(cut));
    ASSERT_EQ(ContentManager::MissingContent().size(), 20u);
    EXPECT_EQ(ContentManager::MissingContent()[19], "n19");
}

}  // namespace
}  // namespace vk2::ai::test
