/*
 * Starts programs through posix_spawnp and leaves a detached thread behind to collect each one's
 * exit. OpenWithDesktop takes a copy of the configured opener and goes through SpawnDetached like
 * any other caller.
 */
#include "platform/os/process_spawn.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vk2::plat {

namespace {

std::mutex g_openerLock;
std::string g_opener = "xdg-open";

}  // namespace

bool SpawnDetached(const char* program, const char* const* args, int argCount)
{
    if (!program || !program[0] || argCount < 0 || (argCount > 0 && !args)) {
        errno = EINVAL;
        return false;
    }
    std::vector<char*> argv;
    // Two slots more than the arguments: the program name in front and the closing null.
    argv.reserve(size_t(argCount) + 2);
    argv.push_back(const_cast<char*>(program));
    // A null argument becomes an empty one, because a null inside argv would end the list early.
    for (int i = 0; i < argCount; ++i)
        argv.push_back(const_cast<char*>(args[i] ? args[i] : ""));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        // posix_spawnp returns its error code, so it is copied to errno for the caller.
        errno = rc;
        return false;
    }
    // Without waitpid an ended child would stay a zombie. The pid is captured by value, as this
    // function returns before the thread is done.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool OpenWithDesktop(const char* target)
{
    std::string opener;
    {
        // Held only for the copy, so a later SetDesktopOpener cannot change the string while the
        // program is being started.
        std::lock_guard<std::mutex> guard(g_openerLock);
        opener = g_opener;
    }
    const char* args[] = {target ? target : ""};
    return SpawnDetached(opener.c_str(), args, 1);
}

void SetDesktopOpener(const char* program)
{
    std::lock_guard<std::mutex> guard(g_openerLock);
    g_opener = program && program[0] ? program : "xdg-open";
}

}  // namespace vk2::plat
