#pragma once
// The process skeleton: the kernel's singletons, the kernel's start and stop
// around the application, and the order of shutdown.

namespace vk2 {

enum class KernelStage {
    NotStarted,  // before KernelInit
    Initialised, // singletons exist (static initialisation and after)
    ShutDown,    // after KernelShutdown
};

// Creates the kernel's singletons: runs as the first static initialiser of
// the program and registers KernelShutdown to run at exit.
void KernelInit();
// Destroys them: the last thing that runs at exit.
void KernelShutdown();
KernelStage GetKernelStage();

// The rest of the process life after static initialisation: starts the
// kernel's services, builds the option list from the command line (the
// arguments without the program name), runs the application, stops the
// services, and returns the application's result. Without an application
// it returns 0. A command line that does not fit the option list whole is
// refused with a message on the error output and 2, before the application.
int KernelMain(const char* commandLine);
// True once the application has registered its main function.
bool HasApplication();

}  // namespace vk2
