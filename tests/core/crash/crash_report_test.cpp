#include "core/crash/crash_report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "core/files/files_test_support.h"
#include "platform/crash/crash_signals.h"
#include "platform/fs/file_system.h"

namespace vk2 {

// A call through a pure virtual function: the base's constructor runs while
// the object is still a PureBase. The types are not local to this file, so
// the optimiser cannot rule the pure function out as the call's target.
struct PureBase;
__attribute__((noinline)) void CallPureRun(PureBase* base);
struct PureBase {
    PureBase()
    {
        PureBase* volatile self = this;
        CallPureRun(self);
    }
    virtual ~PureBase() = default;
    virtual void Run() = 0;
};
struct PureDerived : PureBase {
    void Run() override {}
};
void CallPureRun(PureBase* base)
{
    base->Run();
}

namespace {

// Volatile, so that the compiler cannot see through the faults below.
volatile int* volatile g_null = nullptr;
volatile int g_zero = 0;
volatile int g_sink = 0;

// Runs in the forked child of a death test: no core file, handlers on.
void PrepareToCrash(const std::string& userFolder, bool quiet)
{
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    SetCrashUserFolder(userFolder.c_str());
    plat::SetFaultMessagesSuppressed(quiet);
    InstallCrashHandlers();
}

__attribute__((noinline)) void WriteThroughNull()
{
    *g_null = 1;
}

__attribute__((noinline)) void ReadThroughNull()
{
    g_sink = *g_null;
}

__attribute__((noinline)) void DivideByZero()
{
    g_sink = 10 / g_zero;
}

std::vector<std::string> ReportFolders(const std::string& user)
{
    std::vector<std::string> names;
    plat::ListDirectory((user + "/Exceptions").c_str(), "*", false,
                        [](void* out, const char* name, bool isDirectory) {
                            if (isDirectory)
                                static_cast<std::vector<std::string>*>(out)->push_back(name);
                            return true;
                        },
                        &names);
    return names;
}

TEST(CrashReportDeathTest, AFaultLeavesAReportFolderAndEndsTheProcess)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the fault signals";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    files_test::TempDir user;
    user.Write("game.log", "the game's log");
    user.Write("other.txt", "not a log");
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), false);
            WriteThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    std::vector<std::string> folders = ReportFolders(user.Path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].size(), 19u);  // "yyyy.mm.dd hh.mm.ss"
    std::string folder = "Exceptions/" + folders[0] + "/";
    EXPECT_EQ(user.Read(folder + "game.log"), "the game's log");
    EXPECT_FALSE(user.Exists(folder + "other.txt"));
    std::string stack;
    std::string report;
    plat::ListDirectory(user.Path(folder).c_str(), "*.txt", false,
                        [](void* out, const char* name, bool) {
                            static_cast<std::vector<std::string>*>(out)->push_back(name);
                            return true;
                        },
                        &folders);
    for (const std::string& name : folders) {
        if (name.find(".stack.txt") != std::string::npos)
            stack = user.Read(folder + name);
        if (name.find(".report.txt") != std::string::npos)
            report = user.Read(folder + name);
    }
    ASSERT_FALSE(stack.empty());
    EXPECT_NE(stack.find("-== Log category   : Unhandled exception info\r\n"), std::string::npos);
    EXPECT_NE(stack.find("-== Exception      : 0xC0000005 at address 0x"), std::string::npos);
    EXPECT_NE(stack.find("-== Exception type : Access violation Write to inaccessible address 0x0000000000000000\r\n"),
              std::string::npos)
        << stack;
    EXPECT_NE(stack.find("Registers:\r\n\tCS:EIP 0x"), std::string::npos);
    EXPECT_NE(stack.find("Callstack:\r\n"), std::string::npos);
    // The first frame is the faulting function, by its demangled name.
    size_t calls = stack.find("Callstack:\r\n");
    EXPECT_NE(stack.find("WriteThroughNull()", calls), std::string::npos) << stack;
    EXPECT_NE(stack.find("TestBody()", calls), std::string::npos) << stack;
    ASSERT_FALSE(report.empty());
    EXPECT_NE(report.find("Signal: 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("Memory map:"), std::string::npos);
}

TEST(CrashReportDeathTest, WithMessagesSuppressedTheStackGoesToStderrOnly)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the fault signals";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    files_test::TempDir user;
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), true);
            WriteThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "Access violation Write to inaccessible address");
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), true);
            ReadThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "Read from inaccessible address 0x0000000000000000");
    EXPECT_EXIT(
        {
            PrepareToCrash(user.Path(), true);
            DivideByZero();
        },
        ::testing::KilledBySignal(SIGFPE), "Exception type : Int divide by zero None");
    EXPECT_FALSE(user.Exists("Exceptions"));
}

TEST(CrashReportDeathTest, APureVirtualCallIsReportedAndFails)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT({ PureDerived d; }, ::testing::ExitedWithCode(3), "Error: Pure virtual call!");
}

TEST(CrashReport, CodesAndDetailsFollowTheSignal)
{
    struct Case {
        int signal, code;
        uintptr_t fault, sp;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 0x7fff0000, "Access violation"},
        {SIGSEGV, SEGV_MAPERR, 0x7ffefff8, 0x7fff0000, "Stack overflow"},
        {SIGBUS, BUS_ADRALN, 0x10, 0, "Datatype misalignment"},
        {SIGBUS, BUS_ADRERR, 0x10, 0, "In page error"},
        {SIGFPE, FPE_INTDIV, 0, 0, "Int divide by zero"},
        {SIGFPE, FPE_FLTDIV, 0, 0, "Floating-point divide by zero"},
        {SIGFPE, FPE_FLTOVF, 0, 0, "Floating-point overflow"},
        {SIGILL, ILL_ILLOPC, 0, 0, "Illegal instruction"},
        {SIGILL, ILL_PRVOPC, 0, 0, "Priv instruction"},
        {SIGTRAP, TRAP_BRKPT, 0, 0, "Breakpoint"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ExceptionCodeName(plat::ExceptionCodeForSignal(c.signal, c.code, c.fault, c.sp)), c.name) << c.name;
    EXPECT_STREQ(ExceptionCodeName(0x12345678u), "!UNDEFINED!");

    plat::CrashInfo info{};
    info.exceptionCode = 0xC0000005u;
    info.writeAccess = false;
    info.faultAddress = 0x1234;
    char text[128];
    AccessViolationDetail(info, text, sizeof text);
    EXPECT_STREQ(text, "Read from inaccessible address 0x0000000000001234");
    info.exceptionCode = 0xC0000094u;
    AccessViolationDetail(info, text, sizeof text);
    EXPECT_STREQ(text, "None");
}

}  // namespace
}  // namespace vk2
