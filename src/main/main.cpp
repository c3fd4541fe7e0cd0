// The executable's entry point: hands the command line to the kernel under
// the stack-overflow guard and exits with the application's result.
#include <cstdio>
#include <string>

#include "core/kernel/kernel.h"
#include "core/kernel/option_list.h"
#include "core/kernel/stack_overflow_report.h"

int main(int argc, char** argv)
{
    std::string commandLine = vk2::BuildCommandLine(argc - 1, argv + 1);
    vk2::InstallStackOverflowReport();
    if (!vk2::HasApplication())
        std::puts("vk2chess: the game itself is not built yet.");
    return vk2::KernelMain(commandLine.c_str());
}
