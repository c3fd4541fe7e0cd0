// The game's console commands over a world of the test's own: registration
// and completion, the entity commands, cheats and screen effects (through a
// recording player view and rumble), test saves, levels and gameplay test
// runs over a data folder of level names, and the network commands over a
// fake network system.
#include "entity/game_commands.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "app/cameras/player_view.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "entity/game_logic.h"
#include "entity/gameplay_tests.h"
#include "entity/save_names.h"
#include "entity_fixture.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;
using vk2::test::LogCapture;

// What the screen-effect commands asked of the player view.
class RecordingView : public PlayerView {
public:
    // Each call becomes one line of text in call order, so a test can compare the whole sequence,
    // and with it the number of calls, in a single check. Nothing is passed on to PlayerView
    // itself.
    void FadeScreen(const FadeColor& c, float time) override
    {
        calls.push_back("fade " + Text(c) + " " + Num(time));
    }
    void FlashScreen(const FadeColor& c, float time) override
    {
        calls.push_back("flash " + Text(c) + " " + Num(time));
    }
    // The text runs position, radius, amplitude, frequency, duration, id. A plain shakeView from a
    // camera at (4, 5, 6) therefore reads "shake 4,5,6 200 5 50 2 -1".
    void AddShake(const Vec3& p, float radius, float amplitude, float frequency, float duration, int32_t id) override
    {
        calls.push_back("shake " + Num(p.x) + "," + Num(p.y) + "," + Num(p.z) + " " + Num(radius) + " " +
                        Num(amplitude) + " " + Num(frequency) + " " + Num(duration) + " " + std::to_string(id));
    }
    // %g rounds to six significant digits and drops trailing zeros, so 2.0f gives "2" and 0.1f
    // gives "0.1" although its exact value is slightly off.
    static std::string Num(float v)
    {
        char t[32];
        std::snprintf(t, sizeof t, "%g", double(v));
        return t;
    }
    static std::string Text(const FadeColor& c) { return Num(c.r) + "," + Num(c.g) + "," + Num(c.b) + "," + Num(c.a); }
    std::vector<std::string> calls;
};

// RecordRumble is a free function with no object to write to, so its rows land in this global. It
// outlives the fixture, which is why SetUp clears it.
std::vector<std::string> g_rumbles;
void RecordRumble(int id, float right, float duration, float left)
{
    char t[128];
    // The order is id, right motor, duration, left motor, which differs from the order of the
    // command's own arguments. The motor values get eight digits, so 32767 / 65535 reads
    // 0.49999237.
    std::snprintf(t, sizeof t, "%d %.8g %g %.8g", id, double(right), double(duration), double(left));
    g_rumbles.push_back(t);
}

// Stands in for the player character. What the give command hands out is logged in `given`, while
// energy is really stored, so a test can read the refilled value back.
class FakeCharacter : public PlayerCharacterHooks {
public:
    BaseEntity* Entity() override { return entity; }
    bool IsDead() override { return dead; }
    bool HasMeleeWeapon() override { return melee; }
    bool HasRangedWeapon() override { return false; }
    void GiveWeapon(const char* def) override { given.push_back(def); }
    void FillAmmo() override { given.push_back("ammo"); }
    float Energy() override { return energy; }
    float MaxEnergy() override { return 100.0f; }
    void SetEnergy(float e) override { energy = e; }
    void AddGrenades(int n) override { given.push_back("grenades " + std::to_string(n)); }
    // The on/off flag is dropped, so the log tells which ability was touched but not which way.
    void SetAbility(int i, bool) override { given.push_back("ability " + std::to_string(i)); }
    // Not owned. It stays null until a test points it at an entity it has spawned.
    BaseEntity* entity = nullptr;
    bool dead = false, melee = true;
    // Starts below MaxEnergy so that a refill is visible as a change from 30 to 100.
    float energy = 30.0f;
    std::vector<std::string> given;
};

// `connected` alone plays a client's connection, `connected` together with `server` plays a
// running server. Tests set both by hand.
class FakeNetwork : public NetworkHooks {
public:
    bool IsConnected() override { return connected; }
    bool IsServerConnection() override { return server; }
    // Only records the reason and leaves `connected` as it is. NetworkCommands relies on this:
    // after sv_stop it still expects the refusals meant for an active connection.
    void Stop(int reason) override { calls.push_back("stop " + std::to_string(reason)); }
    void KickClient(int slot) override { calls.push_back("kick " + std::to_string(slot)); }
    bool StartLanSearch() override { return false; }
    void SendChat(const char* text) override { calls.push_back(std::string("chat ") + text); }
    void DumpByteFrequencies() override {}
    bool connected = false, server = false;
    std::vector<std::string> calls;
};

class Messages : public BusListener {
public:
    // Keeps a copy of the message, so the fields can be checked after the dispatch is over.
    void OnMessage(const BusMessage& m) override { seen.push_back(m); }
    std::vector<BusMessage> seen;
};

class Completions : public CompletionList {
public:
    std::vector<std::string> lines;

protected:
    // Lines are kept in the order the completer offers them, and the tests compare that order.
    void AddLine(const char* line) override { lines.push_back(line); }
};

// Gives each test a data folder on disk, a message bus with a listener, and fake hooks for view,
// rumble and network. Commands, cvars, hooks and the bus are process-wide, so whatever SetUp
// installs or a test changes has to be taken back in TearDown.
class GameCommandsTest : public EntityTest {
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        // The test name and process id keep parallel runs out of each other's folder. The
        // remove_all below clears what an earlier process with the same id may have left.
        m_root = fs::path(::testing::TempDir()) /
                 ("vk2_cmds_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        // Four levels in four folders: this is the count the map completion expects. The mp_lobby
        // level is the one sv_start loads.
        for (const char* level : {"levels/a/arena.map", "levels/mp_lobby/mp_lobby.map", "levels/b/bay.map",
                                  "levels/c/cove.map"}) {
            fs::create_directories((m_root / "data" / level).parent_path());
            // The unnamed stream closes at the end of the statement, so the file is complete on
            // disk before FileServer or a command reads it.
            std::ofstream(m_root / "data" / level) << "level\n";
        }
        // The list files of load_maps and test_gameplays.
        std::ofstream(m_root / "data" / "maps.txt") << "arena\nbay\ncove\n";
        // The good first row matters: the test checks that it is not queued either when the second
        // row is refused.
        std::ofstream(m_root / "data" / "bad.txt") << "arena\nbay;quit\n";
        std::ofstream(m_root / "data" / "tests.txt") << "arena all\n";
        // Row one names a real level and row two does not, so the test can see that the entries of
        // row one are dropped again.
        std::ofstream(m_root / "data" / "badtests.txt") << "arena all\nnowhere all\n";
                        fs::create_directories(m_root / "data" / "levels" / "x");
        // The Foreign element next to the entity is what makes the level file writers refuse this
        // scene.
        std::ofstream(m_root / "data" / "levels" / "x" / "Scene.xml")
            << "<?xml version=\"1.0\"?>\n<Scene><EntityContainer><Entity Name=\"alpha\"/><Foreign/>"
               "</EntityContainer></Scene>\n";
        // The list file names the one data folder, so relative names such as "maps.txt" or
        // "levels/x" are found under it.
        std::ofstream(m_root / "datasources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        // m_bus is set only if this fixture had to create the bus. TearDown uses it to decide
        // whether the bus is its own to destroy.
        m_bus = GetMessageBus() ? nullptr : CreateMessageBus();
        // What an earlier test left queued on a shared bus is not this test's.
        GetMessageBus()->DispatchQueued();
        // Added after the old queue was dispatched, so leftovers never reach m_messages.
        m_listener = GetMessageBus()->AddListener(&m_messages);
        GetMessageBus()->EnableListener(m_listener, true);
        // The tests below check 121 for a level start, 123 for testLoad, 124 for testSave, 125 for
        // the sync before a spawn and 50034 for sv_stop.
        for (int32_t id : {121, 122, 123, 124, 125, 50034}) GetMessageBus()->Subscribe(m_listener, id);
        // The buffer is shared by all tests, and ListFilesRunTheirLevels compares its exact text
        // and length, so it has to start empty.
        ClearCommandBuffer();
        // Safe to repeat for each test, as a second registration adds no rows.
        RegisterGameCommands();
        // From here on the commands hold pointers to members of this fixture. TearDown must reset
        // them before the object goes away.
        SetCommandPlayerView(&m_view);
        SetCommandRumble(RecordRumble);
        SetNetworkHooks(&m_network);
        g_rumbles.clear();
        godMode = energizer = undying = false;
        // The camera looks along +z from the origin. It is published by pointer, so a test moves
        // the active camera by writing to m_camera.
        m_camera.position = {0, 0, 0};
        m_camera.target = {0, 0, 1};
        rend::PublishActiveCamera(&m_camera);
    }
    // Pointers into the fixture are withdrawn first, and the listener leaves the bus before the
    // bus may be destroyed. The files go last, once FileServer has shut down.
    void TearDown() override
    {
        rend::PublishActiveCamera(nullptr);
        SetCommandPlayerView(nullptr);
        SetCommandRumble(nullptr);
        SetNetworkHooks(nullptr);
        // GiveAskesTheCharacter installs a character of its own and leaves the reset to this line.
        SetPlayerCharacterHooks(nullptr);
        ClearGameplayTests();
        ClearCommandBuffer();
        GetMessageBus()->RemoveListener(m_listener);
        if (m_bus) DestroyMessageBus();
        FileServer::Shutdown();
        // The fade test switches this cvar off. It outlives the test, so it is put back to 1 here.
        cvars::isFadeShow.SetInt(1);
        godMode = energizer = undying = false;
        EntityTest::TearDown();
        std::error_code ec;
        // The error_code overload reports a failed delete through `ec` instead of throwing out of
        // the teardown.
        fs::remove_all(m_root, ec);
    }
    // Runs a line and returns what it logged and printed.
    std::vector<std::string> Say(const char* line)
    {
        // The capture lives for this one call, so the output of one command does not mix with that
        // of the next.
        LogCapture log;
        ExecuteCommandLine(line);
        std::vector<std::string> out;
        for (const auto& e : log.Entries()) out.push_back(e.text);
        return out;
    }
    // Each entry gets a newline, so one message reads "godmode ON\n" and a silent command gives an
    // empty string.
    std::string Said(const char* line)
    {
        std::string all;
        for (const std::string& s : Say(line)) all += s + "\n";
        return all;
    }
    // The messages posted since the last call.
    std::vector<BusMessage> Posted()
    {
        // The clear comes first, so messages delivered synchronously, such as 125, are dropped and
        // only those still waiting in the queue are returned.
        m_messages.seen.clear();
        GetMessageBus()->DispatchQueued();
        return m_messages.seen;
    }

    fs::path m_root;
    MessageBus* m_bus = nullptr;
    Messages m_messages;
    int m_listener = -1;
    RecordingView m_view;
    FakeNetwork m_network;
    rend::Camera m_camera;
};

// The order is checked through the registry and through GameCommandNames, so the two must stay in
// step. A new command needs its place in kOrder as well.
TEST_F(GameCommandsTest, TheCommandsAreRegisteredInTableOrderAndComplete)
{
    // Sized by kGameCommandCount: one name too many does not compile, and a missing one leaves a
    // null entry that fails the comparison.
    static const char* const kOrder[kGameCommandCount] = {
        "e_dump", "e_setProperty", "e_event", "e_spawn", "e_list", "e_listUpdating", "e_listRenderable",
        "e_listByClass", "e_listByClassExact", "e_reportSize", "e_jump", "cl_fadeout", "cl_fadein", "god",
        "energizer", "undying", "notarget", "give", "dbg_saveMap", "dbg_saveEnvSets", "dbg_forceWakeUp",
        "testSave", "testLoad", "testMapSave", "shakeView", "screenFlash", "screenFade", "testTraceLines",
        "testEntityVisible", "cinematics_play", "cinematics_stop", "cinematics_reload", "xinput_vibration",
        "unlockAchievement", "map_reload", "map", "game", "load_maps", "test_gameplays", "test_gameplaysNext",
        "sv_start", "sv_stop", "sv_addBot", "kick", "findLanGames", "connect", "disconnect", "say",
        "net_dumpByteFreq", "net_dumpSnapshots", "dlc_load", "dlc_unload"};
    // A fresh registry: the game's commands, then the character-control ones.
    ClearCommands();
    // Being static, it can be used by the lambda without a capture.
    static bool hookRan = false;
    SetCharacterControlCommandsHook([] {
        hookRan = true;
        RegisterCommand("cc_test", [](const CommandArgs&) {});
    });
    // Registration runs the hook after its own rows, which puts cc_test at index kGameCommandCount
    // and makes the count one higher.
    RegisterGameCommands();
    // Removed before the repeated registration further down, so the hook cannot run a second time.
    SetCharacterControlCommandsHook(nullptr);
    ASSERT_TRUE(hookRan);
    ASSERT_EQ(CommandCount(), kGameCommandCount + 1);
    for (int i = 0; i < kGameCommandCount; ++i) {
        EXPECT_STREQ(GetCommandByIndex(i)->name, kOrder[i]) << i;
        EXPECT_STREQ(GameCommandNames()[i], kOrder[i]);
    }
    EXPECT_STREQ(GetCommandByIndex(kGameCommandCount)->name, "cc_test");
    RegisterGameCommands();  // registered already: nothing more
    EXPECT_EQ(CommandCount(), kGameCommandCount + 1);

    // Completion offers its own rows only.
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    Spawn("Box", "crate1");
    CommandArgs typed;
    typed.Tokenize("e_setProperty");
    Completions list;
    FindCommand("e_setProperty")->complete(typed, list);
    // "!player" is offered along with the entity names, although no player exists in this world.
    EXPECT_EQ(list.lines, (std::vector<std::string>{"e_setProperty !player", "e_setProperty crate1"}));
    Completions give;
    typed.Tokenize("give");
    FindCommand("give")->complete(typed, give);
    EXPECT_EQ(give.lines.size(), 8u);
    EXPECT_EQ(give.lines[0], "give ammo");
    Completions maps;
    typed.Tokenize("map");
    FindCommand("map")->complete(typed, maps);
    // The four levels that SetUp wrote: arena, mp_lobby, bay and cove.
    EXPECT_EQ(maps.lines.size(), 4u);
}

TEST_F(GameCommandsTest, EntityCommands)
{
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    Crate* a = Spawn("Box", "alpha");
    Spawn("Box", "beta");
    // One argument too few and one too many. The command wants exactly three, and with three the
    // next thing to fail is the entity name.
    for (const char* line : {"e_setProperty alpha x", "e_setProperty alpha x y z"})
        EXPECT_NE(Said(line).find("e_setProperty: Bad args"), std::string::npos) << line;
    EXPECT_NE(Said("e_setProperty nobody x y").find("e_setProperty: Bad entity name 'nobody'"), std::string::npos);

    // The pattern matches alpha but not beta, so the output is four lines: heading, rule, one row
    // and the total.
    const std::vector<std::string> list = Say("e_list al*");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], "^5 Id   EntityDef            Class                Name");
    EXPECT_EQ(list[1], "^5" + std::string(68, '-'));
    char row[128];
    // The handle is known only at run time, so the expected row is built with the same column
    // widths: five for the id and twenty each for definition and class.
    std::snprintf(row, sizeof row, "%5i %-20s %-20s %s", int(a->GetHandle()), "Box", "Crate", "alpha");
    EXPECT_EQ(list[2], row);
    EXPECT_EQ(list[3], "...1 entities total");
    EXPECT_EQ(Say("e_list").back(), "...2 entities total");
    EXPECT_NE(Said("e_listByClass Nothing").find("Bad class"), std::string::npos);
    // Derived classes count here, so both crates are BaseEntity. The exact variant below finds
    // none, since neither is a plain BaseEntity.
    EXPECT_EQ(Say("e_listByClass BaseEntity").back(), "...2 entities");
    EXPECT_EQ(Say("e_listByClassExact BaseEntity").back(), "...0 entities");

    // e_spawn: the render sync first, a unique name, at the camera with its body.
    m_camera.position = {1, 2, 3};
    // Emptied so that the "spawn " row found below comes from e_spawn and not from the two boxes
    // above.
    Journal().clear();
    EXPECT_EQ(Said("e_spawn Nope"), "e_spawn: Bad EntityDef: 'Nope'\n");
    Say("e_spawn Box");
    std::string name;
    // The command chooses the name itself, so it is read from the journal. substr(6) skips the six
    // characters of "spawn ".
    for (const std::string& j : Journal())
        if (j.rfind("spawn ", 0) == 0) name = j.substr(6);
    BaseEntity* made = m_container->GetEntityByName(name.c_str());
    ASSERT_NE(made, nullptr) << name;
    EXPECT_NE(name, "Box");
    EXPECT_EQ(made->GetPos().z, 3.0f);
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "physics " + name), Journal().end());

    // e_jump by handle, a bad one, and the camera's new place.
    // By handle (not 0, which is no handle for the command).
    a = static_cast<Crate*>(m_container->GetEntityByName("beta"));
    ASSERT_NE(a->GetHandle(), 0);
    a->SetPosition({10, 0, 0});
    // The box is centred on its own origin, so the jump should aim at x = 10. The camera looked
    // along +z and ends up on the near side of the box at z = -3.5, still in line with it.
    a->SetLocalBounds({-1, -2, -0.5f}, {1, 2, 0.5f});
    m_camera.position = {0, 0, 0};
    m_camera.target = {0, 0, 5};
    Say(("e_jump " + std::to_string(a->GetHandle())).c_str());
    EXPECT_FLOAT_EQ(m_camera.target.x, 10.0f);
    EXPECT_FLOAT_EQ(m_camera.position.x, 10.0f);
    EXPECT_FLOAT_EQ(m_camera.position.z, -3.5f);
    EXPECT_NE(Said("e_jump 0").find("e_jump: Bad entity name or id '0'"), std::string::npos);
    EXPECT_NE(Said("e_jump nobody").find("e_jump: Bad entity name or id 'nobody'"), std::string::npos);
}

TEST_F(GameCommandsTest, SpawnSyncsTheWorkersFirst)
{
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    // The synchronous 125 reaches the listener at once, before the entity exists.
    struct Sync : BusListener {
        // Counts the entities at the moment the message arrives, which shows whether the sync came
        // before or after the spawn.
        void OnMessage(const BusMessage& m) override
        {
            if (m.id == 125) entitiesAtSync = GetEntityContainer()->GetNumEntities();
        }
        // -1 means the message never arrived, which differs from the expected 0, an arrival with
        // the world still empty.
        int entitiesAtSync = -1;
    } sync;
    const int index = GetMessageBus()->AddListener(&sync);
    GetMessageBus()->EnableListener(index, true);
    GetMessageBus()->Subscribe(index, 125);
    Say("e_spawn Box named");
    // `sync` is a local object, so it has to leave the bus before the test ends.
    GetMessageBus()->RemoveListener(index);
    EXPECT_EQ(sync.entitiesAtSync, 0);
    EXPECT_NE(m_container->GetEntityByName("named"), nullptr);
}

TEST_F(GameCommandsTest, CheatsEffectsAndRumble)
{
    // Without an argument the command toggles. With one it sets the mode, so "god 0" switches off
    // whatever the state was.
    EXPECT_EQ(Said("god"), "godmode ON\n");
    EXPECT_EQ(Said("god"), "godmode OFF\n");
    godMode = true;
    EXPECT_EQ(Said("god 0"), "godmode OFF\n");
    EXPECT_FALSE(godMode);
    EXPECT_EQ(Said("energizer 1"), "Unlimit energy mode ON\n");
    EXPECT_EQ(Said("undying"), "undying ON\n");

    // With the cvar at 0 a fade command must not reach the view at all, so the call log stays
    // empty.
    cvars::isFadeShow.SetInt(0);
    Say("cl_fadeout 2");
    EXPECT_TRUE(m_view.calls.empty());
    cvars::isFadeShow.SetInt(1);
    Say("cl_fadeout 2");
    Say("cl_fadein");
    Say("screenFlash 0.5");
    Say("screenFade 0.1 0.2 0.3 0.4");
    m_camera.position = {4, 5, 6};
    Say("shakeView");
    // cl_fadein and screenFade were given no time and fall back to 1. The shake sits at the camera
    // position set just before.
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"fade 1,1,1,1 2", "fade 0,0,0,0 1", "flash 1,1,1,1 0.5",
                                                      "fade 0.1,0.2,0.3,0.4 1", "shake 4,5,6 200 5 50 2 -1"}));

    // 70000 is above the 16-bit range, so the command prints the range and starts no rumble. The
    // empty list is checked after the next call.
    EXPECT_EQ(Said("xinput_vibration 2 70000 0"), "XInput device motor speed range = [0, 65535]\n");
    Say("xinput_vibration 2 0 0");
    EXPECT_TRUE(g_rumbles.empty());
    Say("xinput_vibration 2 32767 65535");
    // The second argument drives the left motor and the third the right. 65535 becomes 1 and 32767
    // becomes 0.49999237, and the recorder writes the right one first.
    EXPECT_EQ(g_rumbles, (std::vector<std::string>{"-1 1 2 0.49999237"}));
    EXPECT_NE(Said("xinput_vibration 2").find("usage: /xinput_vibration"), std::string::npos);
}

TEST_F(GameCommandsTest, GiveAskesTheCharacter)
{
    FakeCharacter pc;
    Say("give all");  // no character: nothing
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    pc.entity = Spawn("Box", "hero");
    SetPlayerCharacterHooks(&pc);
    // Written in capitals to show that the word is matched without regard to case.
    Say("give ALL");
    // The fake already reports a melee weapon, and "all" is expected to bring no sword.
    EXPECT_EQ(std::count(pc.given.begin(), pc.given.end(), "Weapons_Sword"), 0);
    EXPECT_EQ(std::count(pc.given.begin(), pc.given.end(), "Weapons_Shotgun"), 0);
    EXPECT_EQ(std::count(pc.given.begin(), pc.given.end(), "Weapons_AKM"), 1);
    EXPECT_EQ(std::count(pc.given.begin(), pc.given.end(), "grenades 50"), 1);
    EXPECT_EQ(std::count(pc.given.begin(), pc.given.end(), "ability 6"), 1);
    // The character began at 30, so 100 means it was filled up to MaxEnergy.
    EXPECT_FLOAT_EQ(pc.energy, 100.0f);
    pc.given.clear();
    // The log was emptied just above, so an empty list shows that a dead character is given
    // nothing.
    pc.dead = true;
    Say("give shotgun");
    EXPECT_TRUE(pc.given.empty());
}

TEST_F(GameCommandsTest, TestSavesPostTheirCutName)
{
    // Forty characters, eight more than a save name keeps. The message must carry the id of the
    // first 32.
    const std::string name(40, 'n');
    Say(("testSave " + name).c_str());
    Say("testLoad");
    const std::vector<BusMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].id, 124);
    EXPECT_EQ(posted[0].a, RegisterSaveName(name.substr(0, 32).c_str()));
    EXPECT_EQ(posted[0].b, 0);
    EXPECT_EQ(posted[1].id, 123);
    // testLoad was given no name, which is posted as id 0.
    EXPECT_EQ(posted[1].a, 0);
}

TEST_F(GameCommandsTest, LevelsStartByName)
{
    // The level is found without regard to case. The cvar gets its path with backslashes and
    // without the extension.
    Say("map ARENA");
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels\\a\\arena");
    std::vector<BusMessage> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 121);
    // 0 marks a level started by map. The same field is 1 after sv_start, as checked further down.
    EXPECT_EQ(posted[0].a, 0);
    EXPECT_EQ(Said("map nosuch"), "Level 'nosuch' does not exist\n");
    Say("map levels/b/bay");  // a path is taken as it is
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels\\b\\bay");
    Posted();

    m_network.connected = true;  // a client's connection
    EXPECT_EQ(Said("map arena"), "Cannot load maps on client-side!\n");
    EXPECT_TRUE(Posted().empty());
    m_network.connected = false;

    const std::vector<std::string> usage = Say("game");
    // Seventeen lines are the usage, the heading and fifteen gameplays, the last of them type 15.
    ASSERT_EQ(usage.size(), 17u);
    EXPECT_EQ(usage[0], "usage: /game <level_name> [gameplay]");
    EXPECT_EQ(usage[1], "accepted gameplays:");
    EXPECT_EQ(usage[16], std::string("\t") + GetGameplayTypeName(15));
    // Set to 15 first, so the fall back to 0 for an unknown gameplay name shows as a change.
    cvars::sv_gameMode.SetInt(15);
    Say("game arena NoSuchMode");
    EXPECT_EQ(cvars::sv_gameMode.GetInt(), 0);
    Posted();

    Say("sv_start");
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels\\mp_lobby\\mp_lobby");
    posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].a, 1);
    EXPECT_TRUE(StartMap("arena"));
    EXPECT_FALSE(StartMap("nosuch"));
}

TEST_F(GameCommandsTest, LevelsOutsideTheGamesFoldersAreRefused)
{
    // A level folder outside the data would run its own mission script.
    fs::create_directories(m_root / "outside");
    std::ofstream(m_root / "outside" / "evil.map") << "level\n";
    const std::string evil = (m_root / "outside" / "evil").string();
    // Four spellings of the same existing file: absolute, absolute through the data folder, and
    // two relative ones that climb out with "..". Since the file exists, a refusal can only come
    // from where it lies.
    for (const std::string& name : {evil, (m_root / "data" / ".." / "outside" / "evil").string(),
                                    std::string("levels/../../outside/evil"), std::string("../outside/evil")}) {
        for (const char* command : {"map ", "game "}) {
            const std::string said = Said((command + name).c_str());
            EXPECT_NE(said.find("Level '" + name + "' is refused"), std::string::npos) << command << name << said;
        }
        EXPECT_FALSE(StartMap(name.c_str())) << name;
    }
    EXPECT_TRUE(Posted().empty());
    // A path inside a data folder is still a level of the data.
    Say(("map " + (m_root / "data" / "levels" / "b" / "bay").string()).c_str());
    ASSERT_EQ(Posted().size(), 1u);
}

TEST_F(GameCommandsTest, ListFilesRunTheirLevels)
{
    // The registration test empties the shared registry and restores only the game's commands, so
    // built-ins such as wait may be gone by now.
    if (!FindCommand("wait")) RegisterBuiltinCommands();
    Say("load_maps maps.txt");
    // The last listed runs first; the others wait in the buffer.
    EXPECT_STREQ(cvars::cl_levelName.GetString(), "levels\\c\\cove");
    const std::string rest(CommandBufferText(), size_t(CommandBufferLength()));
    // The rows run from last to first: cove has started, then bay is due, then arena.
    EXPECT_LT(rest.find("map bay"), rest.find("map arena")) << rest;
    ClearCommandBuffer();
    EXPECT_NE(Said("load_maps bad.txt").find("(bad.txt:2) Bad name 'bay;quit'"), std::string::npos);
    EXPECT_EQ(CommandBufferLength(), 0);
    EXPECT_NE(Said("load_maps nofile.txt").find("Can't open maps list file nofile.txt"), std::string::npos);

    Say("test_gameplays tests.txt");
    EXPECT_TRUE(IsGameplayTestRun());
    // "arena all" makes 14 runs. Starting the first one takes it off the queue, sets game mode 1
    // and puts "map arena" in the buffer.
    EXPECT_EQ(GameplayTestQueue().size(), 13u);  // 14 queued, the first started
    EXPECT_EQ(cvars::sv_gameMode.GetInt(), 1);
    EXPECT_EQ(std::string(CommandBufferText(), size_t(CommandBufferLength())), "map arena\n");
    ClearCommandBuffer();
    EXPECT_NE(Said("test_gameplays badtests.txt").find("(badtests.txt:2) Level 'nowhere' does not exist"),
              std::string::npos);
    // The run from tests.txt was still active with 13 entries, so this shows that a refused list
    // also ends the run before it.
    EXPECT_TRUE(GameplayTestQueue().empty());
    EXPECT_FALSE(IsGameplayTestRun());
    EXPECT_EQ(CommandBufferLength(), 0);
}

TEST_F(GameCommandsTest, NetworkCommands)
{
    EXPECT_EQ(Said("sv_stop"), "Server is not running\n");
    EXPECT_EQ(Said("say hello"), "No connection to server\n");
    // 0 and 10 are refused before the network is asked, so the call log below holds kick 2 alone.
    EXPECT_EQ(Said("kick 0"), "Bad client id\n");
    EXPECT_EQ(Said("kick 10"), "Bad client id\n");
    Say("kick 2");
    EXPECT_EQ(m_network.calls, std::vector<std::string>{"kick 2"});
    EXPECT_EQ(Said("connect a 70000"), "Invalid port specified (1 to 65535)\n");
    EXPECT_EQ(Said("connect a 0"), "Invalid port specified (1 to 65535)\n");
    // connect goes through this script function. The stub joins address and port into a global
    // that the test can read back.
    ASSERT_TRUE(Run("function MpClientConnect(a, p) __connected = a .. ':' .. tostring(p) end"));
    Say("connect a 5000");
    const char* connected = nullptr;
    ASSERT_TRUE(g_scriptServer.Globals().GetString("__connected", connected));
    EXPECT_STREQ(connected, "a:5000");
    EXPECT_EQ(Said("dlc_load rel"), "Wrong content folder 'rel'\n");
    EXPECT_EQ(Said("dlc_load"), "Need specify content folder\n");

    // Both flags together make this side the server, which lets sv_stop through.
    m_network.connected = m_network.server = true;
    Say("sv_stop");
    EXPECT_EQ(m_network.calls.back(), "stop 7");
    EXPECT_EQ(Posted().back().id, 50034);
    // The fake still reports a connection after the stop, so the commands barred in multiplayer
    // refuse.
    EXPECT_EQ(Said("map_reload"), "This command not allowed in multiplayer\n");
    EXPECT_EQ(Said("connect b"), "Cannot connect to server! Close active multiplayer game first\n");
}

TEST_F(GameCommandsTest, LevelFileWritersRefuseForeignTagsAndUnsafeNames)
{
    GameLogic* logic = CreateGameLogic();
    // Points the logic at the folder whose Scene.xml holds the Foreign element.
    logic->levelPath = "levels/x";
    // The refusal comes before the output is opened, so no out.xml appears.
    EXPECT_EQ(Said("dbg_saveMap out.xml"), "Unknown tag: '<Foreign>'\n");
    EXPECT_FALSE(fs::exists(m_root / "data" / "levels" / "x" / "out.xml"));
    EXPECT_EQ(Said("dbg_saveEnvSets"), "Unknown tag: '<Foreign>'\n");
    // The name climbs out of the level folder with "..", and the save is refused with the name as
    // typed.
    EXPECT_EQ(Said("testMapSave ../../escape.xml"), "Failed to save map to '../../escape.xml'\n");
    EXPECT_FALSE(fs::exists(m_root / "escape.xml"));
    // A level file of entities only is written beside the level's.
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    Spawn("Box", "alpha");
    Say("testMapSave written.xml");
    EXPECT_TRUE(fs::exists(m_root / "data" / "levels" / "x" / "written.xml"));
    DestroyGameLogic();
}

}  // namespace
}  // namespace vk2::ai::test
