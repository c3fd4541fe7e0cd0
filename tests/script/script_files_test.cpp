// Script files through the file server, the exports file and the natives
// that reach files.
#include <unistd.h>

#include "core/registry/class_registry.h"
#include "file_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

// Runs script files from folders and from a pack, checks which names and contents the loaders
// refuse, and compares the exports file with its full expected text. Files are reached from C++
// through ExecFile and ExecDataFile, or from script through the natives and Lua's own loaders; the
// results are read back with Show, GetLastError and captured log lines. The exports tests register
// a chain of three classes and three extra natives before saving, because the file lists both.
TEST_F(ScriptFilesTest, FilesRunThroughTheFileServerAndPacks) {
    EXPECT_TRUE(g_scriptServer.ExecFile("scripts/hello.lua")) << g_scriptServer.GetLastError();
    EXPECT_EQ(Show("greeting"), "hello from a file");
    // Letter case and the kind of slash do not matter: this name finds the same file as the first
    // call.
    EXPECT_TRUE(g_scriptServer.ExecFile("SCRIPTS\\Hello.LUA"));
    EXPECT_TRUE(g_scriptServer.ExecFile("packed/inpack.lua")) << g_scriptServer.GetLastError();
    EXPECT_EQ(Show("packed_value"), "42");
    EXPECT_STREQ(g_scriptServer.GetLastError(), "Operation success");
}

TEST_F(ScriptFilesTest, FailuresNameTheFileByItsFullPath) {
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_FALSE(g_scriptServer.ExecFile("scripts/missing.lua"));
    EXPECT_STREQ(g_scriptServer.GetLastError(), "could not read file 'scripts/missing.lua'");
    // ExecFile logs no ERROR line for an unreadable file or a syntax error, so the caller has to
    // look at GetLastError.
    EXPECT_TRUE(errors.Lines().empty());

    PathString full;
    FileServer::GetFullPath("scripts/broken.lua", full);
    EXPECT_FALSE(g_scriptServer.ExecFile("scripts/broken.lua"));
    // Lua's lexer shortens long source names to its own limit, hence the explicit 80 here, while
    // the run-time error below uses the helper's default length.
    EXPECT_EQ(std::string(g_scriptServer.GetLastError()),
              ShortSource(full.CStr(), 80) + ":1: unexpected symbol near '='");
    EXPECT_TRUE(errors.Lines().empty());

    FileServer::GetFullPath("scripts/fails.lua", full);
    ASSERT_EQ(full.CStr()[0], '/');
    const std::string src = ShortSource(full.CStr());
    EXPECT_FALSE(g_scriptServer.ExecFile("scripts/fails.lua"));
    const std::string err = g_scriptServer.GetLastError();
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test.
    EXPECT_EQ(err.rfind(src + ":4: exploded\nStack trace:\n", 0), 0u) << err;
    EXPECT_NE(err.find("\t" + src + "(4)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("\t" + src + "(6)\n"), std::string::npos) << err;
    ASSERT_EQ(errors.Lines().size(), 1u);  // run-time errors are logged
}

TEST_F(ScriptFilesTest, FileNatives) {
    LogCapture console(static_cast<uint32_t>(LogLevel::CONSOLE) |
                       static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_TRUE(g_scriptServer.ExecFile("scripts/nested.lua")) << g_scriptServer.GetLastError();
    EXPECT_EQ(Show("nested"), "hello from a file!");

    // ExecScriptFile raises nothing into the calling script, neither for a missing file nor for a
    // bad argument. The log is where both show up.
    EXPECT_EQ(ErrorOf("ExecScriptFile('scripts/missing.lua')"), "");
    EXPECT_TRUE(console.Contains("ExecScriptFile: failed to run file 'scripts/missing.lua'"));
    EXPECT_TRUE(console.Contains("Script error: could not read file 'scripts/missing.lua'"));
    EXPECT_EQ(ErrorOf("ExecScriptFile(1)"), "");
    EXPECT_TRUE(console.Contains("ExecScriptFile: bad argument"));

    // SystemExecFile differs: a wrong argument type raises an error in the script, while a missing
    // file is still just logged.
    EXPECT_NE(ErrorOf("SystemExecFile(5)").find("string expected, got number"), std::string::npos);
    EXPECT_EQ(ErrorOf("SystemExecFile('scripts/missing.lua')"), "");
    EXPECT_TRUE(console.Contains("Script error: could not read file 'scripts/missing.lua'"));
    EXPECT_EQ(ErrorOf("SystemExecFile('scripts/hello.lua')"), "");

    // The backslash is halved twice, by C++ and then by Lua, so four of them reach the native as
    // one.
    EXPECT_EQ(Show("table.concat(GetFileList('scripts\\\\*.lua'), ' ')"),
              "scripts\\broken.lua scripts\\fails.lua scripts\\hello.lua scripts\\nested.lua");
    // No match gives an empty table and not nil, so scripts can take the length without a check.
    EXPECT_EQ(Show("#GetFileList('nothing*')"), "0");
    console.Clear();
    EXPECT_EQ(Show("#GetFileList()"), "0");
    EXPECT_TRUE(console.Contains("GetFileList: bad argument"));
    EXPECT_EQ(Show("#GetFileList(5)"), "0");
}

// Scripts load data scripts by relative name through the file server only,
// and no loader takes precompiled byte code.
TEST_F(ScriptFilesTest, ScriptsLoadOnlyDataScriptsAndOnlyText) {
    namespace fs = std::filesystem;
    fs::create_directories(m_temp / "data");
    // This file lies one level above the folder handed to the file server below, as the target for
    // names that climb out of it.
    std::ofstream(m_temp / "secret.lua") << "secret = 1\n";
    std::ofstream(m_temp / "data" / "ok.lua") << "ok_value = 7\nreturn 3, 4\n";
    // The text starts with the signature of Lua 5.1 byte code and goes on with filler, so it has
    // to be refused by its beginning.
    std::ofstream(m_temp / "data" / "bin.lua", std::ios::binary) << "\033Lua\x51" << std::string(40, '\xff');
    ASSERT_TRUE(FileServer::AddDirectory((m_temp / "data").c_str()));
    LogCapture log;

    // dofile passes on everything the chunk returns, here 3 and 4, so select counts 2.
    EXPECT_EQ(Show("select('#', dofile('ok.lua'))"), "2");
    EXPECT_EQ(Show("ok_value"), "7");
    EXPECT_EQ(Show("type(loadfile('OK.LUA'))"), "function");
    // (Show takes a text holding "return " as a body of statements.)
    EXPECT_EQ(Show("return loadstring('return 1', 'n')()"), "1");
    // load collects its text from a function piece by piece: "return " and "5" join up, and the
    // finished coroutine then yields no more, which ends the chunk.
    EXPECT_EQ(Show("return load(coroutine.wrap(function() coroutine.yield('return ') coroutine.yield('5') end))()"),
              "5");

    const std::string outside = (m_temp / "secret.lua").string();
    // The form of the name decides, not what it leads to: "./ok.lua" points at an existing data
    // script and is refused all the same. Inside the Lua quotes Lua 5.1 reads \s as s, so the
    // loaders there get "c:secret.lua", while ExecDataFile gets the backslash.
    const std::string names[] = {"../secret.lua", "../../../../etc/passwd", "/etc/passwd", outside,
                                 "c:\\secret.lua", "./ok.lua", ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string q = "'" + name + "'";
        EXPECT_NE(ErrorOf("dofile(" + q + ")").find("only the names of data scripts may be loaded"),
                  std::string::npos);
        // dofile raises the refusal, whereas loadfile returns nil and the message, so the second
        // result is picked.
        EXPECT_NE(Show("select(2, loadfile(" + q + "))").find("only the names of data scripts may be loaded"),
                  std::string::npos);
        EXPECT_EQ(ErrorOf("SystemExecFile(" + q + ")"), "");
        EXPECT_EQ(ErrorOf("ExecScriptFile(" + q + ")"), "");
        EXPECT_FALSE(g_scriptServer.ExecDataFile(name.c_str()));
    }
    // The global would hold 1 if one of the attempts had run the file.
    EXPECT_EQ(Show("secret"), "nil");
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "only the names of data scripts may be run"));

    // Byte code, from the library itself or from a file, is refused.
    const char* refused = "precompiled chunks are not accepted";
    EXPECT_EQ(Show("return select(2, loadstring(string.dump(function() return 1 end)))"), refused);
    // The reader hands over the whole dump on its first call and nil on the second, so load's
    // function form is covered as well as strings.
    EXPECT_EQ(Show("local s, done = string.dump(function() end) "
                   "return select(2, load(function() if done then return nil end done = true return s end))"),
              refused);
    EXPECT_NE(ErrorOf("dofile('bin.lua')").find(refused), std::string::npos);
    EXPECT_FALSE(g_scriptServer.ExecFile("bin.lua"));
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find(refused), std::string::npos);
    EXPECT_FALSE(g_scriptServer.ExecString("\033Lua\x51", "bytes"));
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find(refused), std::string::npos);
}

// Classes for the exports file: Base has methods, Middle none, Leaf some.
int Noop(ScriptMethodArgs*) { return 0; }
// A pair of null pointers ends each method table; the name and function come before it.
const ScriptMethod kBaseMethods[] = {{"Ping", Noop}, {nullptr, nullptr}};
const ScriptMethod kLeafMethods[] = {{"Pong", Noop}, {nullptr, nullptr}};
ClassInfo g_base("ExportBase", 16, nullptr, nullptr, &vk2Unk::s_classInfo, kBaseMethods);
// No method table is passed, so this class counts as empty in the exports file although it has an
// ancestor with methods.
ClassInfo g_middle("ExportMiddle", 16, nullptr, nullptr, &g_base);
ClassInfo g_leaf("ExportLeaf", 16, nullptr, nullptr, &g_middle, kLeafMethods);

int Nothing(NativeArgs*) { return 0; }

// This is a printf format with one %s for the type line, so a literal percent sign added here
// would have to be doubled.
const char kHeader[] =
    "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\r\n"
    "-==\r\n"
    "-== Log category  : Generic export description\r\n"
    "-== Type          : %s\r\n"
    "-==\r\n"
    "-== Note, this is a run-time info, so some functions and classes might\r\n"
    "-== be unavailable if, for instance, AI is not started yet...\r\n"
    "-==\r\n"
    "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\r\n"
    "\r\n"
    "** Classes **\r\n"
    "\r\n";

const char kNatives[] =
    "\r\n\r\n\r\n"
    "** Global native functions **\r\n\r\n"
    "void ScriptPrint( args )   /* log to console */\r\n\r\n"
    "void ExecScriptFile( fileName )   /* run script file */\r\n\r\n"
    "void RuleConsole( command )   /* execute console command */\r\n\r\n"
    "table GetFileList( path )   /* return list of files (wildcards ok) */\r\n\r\n"
    "??? Unsigned(?]\r\n\r\n"
    "???   /* nameless */\r\n\r\n"
    "int Signed( void )\r\n\r\n";

std::string Header(const char* type) {
    // snprintf cuts off what does not fit, so a header grown past 1023 characters would make the
    // comparisons fail.
    char buf[1024];
    std::snprintf(buf, sizeof(buf), kHeader, type);
    return buf;
}

class ExportsTest : public ScriptFilesTest {
protected:
    void SetUp() override {
        ResetClassRegistry();
        RegisterClassInfo(g_base);
        RegisterClassInfo(g_middle);
        RegisterClassInfo(g_leaf);
        ScriptFilesTest::SetUp();
        // These follow the base set-up, which starts the server with its system natives, so they
        // are listed after those.
        g_scriptServer.RegisterNative("Unsigned", "", "", Nothing);
        g_scriptServer.RegisterNative("", "", "nameless", Nothing);
        g_scriptServer.RegisterNative("Signed", "int Signed( void )", "", Nothing);
    }
};

TEST_F(ExportsTest, DefaultsListClassesWithMethodsAndTheirAncestors) {
    const std::string path = TempPath("exports.txt");
    // With both flags on, ExportMiddle gets no block of its own but is still named as the parent
    // of ExportLeaf. The inherited lines skip it too and name ExportBase, the nearest ancestor
    // with methods.
    ASSERT_TRUE(g_scriptServer.SaveExports(path.c_str(), true, true));
    EXPECT_EQ(ReadAll(path),
              Header("Skipping those classes w/ empty export map") +
                  "class ExportBase : public vk2Unk\r\n{\r\n\t// own methods\r\n}\r\n\r\n"
                  "class ExportLeaf : public ExportMiddle\r\n{\r\n\t// own methods\r\n"
                  "\r\n\t// inherited from ExportBase\r\n}\r\n\r\n" +
                  kNatives);
}

TEST_F(ExportsTest, AllClassesWithoutAncestorLines) {
    const std::string path = TempPath("all.txt");
    // With both flags off, classes without methods appear with a placeholder line, and the root
    // class has no "public" part.
    ASSERT_TRUE(g_scriptServer.SaveExports(path.c_str(), false, false));
    EXPECT_EQ(ReadAll(path),
              Header("All") +
                  "class vk2Unk\r\n{\r\n\t// own methods\r\n\t[Empty export table so far]\r\n}"
                  "\r\n\r\n"
                  "class ExportBase : public vk2Unk\r\n{\r\n\t// own methods\r\n}\r\n\r\n"
                  "class ExportMiddle : public ExportBase\r\n{\r\n\t// own methods\r\n"
                  "\t[Empty export table so far]\r\n}\r\n\r\n"
                  "class ExportLeaf : public ExportMiddle\r\n{\r\n\t// own methods\r\n}\r\n\r\n" +
                  kNatives);
}

TEST_F(ExportsTest, AnUnwritablePathIsRefused) {
    // A folder below a plain file cannot be made.
    EXPECT_FALSE(g_scriptServer.SaveExports(TempPath("extra.pak/x.txt").c_str(), true, true));
}

}  // namespace
}  // namespace vk2::test
