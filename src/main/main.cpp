// The executable's entry point: joins the application to the kernel, hands
// the command line to the kernel under the stack-overflow guard and exits
// with the application's result.
#include <string>

#include "core/kernel/kernel.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/option_list.h"
#include "core/kernel/stack_overflow_report.h"
#include "game/app_main.h"

int main(int argc, char** argv)
{
    vk2::KernelHooks().runApplication = vk2::RunApplication;
    std::string commandLine = vk2::BuildCommandLine(argc - 1, argv + 1);
    vk2::InstallStackOverflowReport();
    return vk2::KernelMain(commandLine.c_str());
}
