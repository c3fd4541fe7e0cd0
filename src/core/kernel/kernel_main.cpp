#include "core/kernel/kernel.h"

#include <cstdio>

#include "core/kernel/kernel_hooks.h"
#include "core/kernel/option_list.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "platform/os/quit_signal.h"

namespace vk2 {

namespace {

// The class registry is below the kernel's start in the same library: its
// reset joins here, with the start function that calls it.
__attribute__((constructor)) void JoinClassRegistry()
{
    if (!KernelHooks().resetClassRegistry)
        KernelHooks().resetClassRegistry = ResetClassRegistry;
}

}  // namespace

bool HasApplication()
{
    return KernelHooks().runApplication != nullptr;
}

int KernelMain(const char* commandLine)
{
    KernelHookTable& hooks = KernelHooks();
    if (hooks.startWorkerThreads)
        hooks.startWorkerThreads();
    if (hooks.resetClassRegistry)
        hooks.resetClassRegistry();
    if (hooks.createLexerPools)
        hooks.createLexerPools();
    if (hooks.registerStaticCVars)
        hooks.registerStaticCVars();

    OptionList options(commandLine);
    int result = 0;
    if (!options.Overflow().empty()) {
        // Before any sink exists: the message goes to the error output.
        VK2_ERROR("%s", options.Overflow().c_str());
        std::fprintf(stderr, "%s\n", options.Overflow().c_str());
        result = 2;
    } else if (hooks.runApplication) {
        // SIGTERM and SIGINT end the run through the main loop (and write
        // the configuration), not at once.
        if (!plat::InstallQuitSignalHandlers())
            VK2_WARNING("SIGTERM and SIGINT handlers could not be installed");
        result = hooks.runApplication(options);
        plat::RemoveQuitSignalHandlers();
    }

    if (hooks.freeCVarTexts)
        hooks.freeCVarTexts();
    if (hooks.destroyLexerPools)
        hooks.destroyLexerPools();
    if (hooks.stopWorkerThreads)
        hooks.stopWorkerThreads();
    return result;
}

}  // namespace vk2
