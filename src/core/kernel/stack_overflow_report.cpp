#include "core/kernel/stack_overflow_report.h"

#include <cstdio>

#include "core/kernel/kernel_hooks.h"
#include "platform/os/executable_path.h"
#include "platform/os/message_box.h"
#include "platform/os/stack_guard.h"

namespace vk2 {

void FormatStackOverflowReport(char (&out)[512])
{
    char exe[128];
    plat::ReadExecutablePath(exe, sizeof(exe));
    char code[16];
    const char* details = nullptr;
    if (KernelHooks().exceptionCodeName)
        details = KernelHooks().exceptionCodeName(kStackOverflowCode);
    if (!details) {
        // Without the crash handler's names the code is shown as a number.
        snprintf(code, sizeof(code), "0x%08X", kStackOverflowCode);
        details = code;
    }
    snprintf(out, sizeof(out), "Application just crashed!\n\nApplication:\t\t%s\nException Details:\t\t%s\n",
             exe, details);
}

namespace {

void ReportStackOverflow()
{
    char text[512];
    FormatStackOverflowReport(text);
    plat::ShowMessageBox("Application error.", text, plat::MessageBoxIcon::Error);
    // The guard ends the process with exit code 1, skipping the shutdown.
}

}  // namespace

bool InstallStackOverflowReport()
{
    return plat::InstallStackOverflowGuard(ReportStackOverflow);
}

void RemoveStackOverflowReport()
{
    plat::RemoveStackOverflowGuard();
}

}  // namespace vk2
