/*
 * The child writes into a pipe that the parent reads to its end before it collects the exit
 * status.
 */
#pragma once
// Runs a function in a forked child with its stderr (and stdout) captured,
// and reports how the child ended.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vk2::os_test {

// At most one of exited and signaled is set; both stay false if the pipe cannot be made.
struct ChildResult {
    bool exited = false;
    int exitCode = -1;
    bool signaled = false;
    int signal = 0;
    std::string output;
};

template <typename Fn>
ChildResult RunInChild(Fn&& fn)
{
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    // Text still buffered here would be copied into the child and printed twice.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        fn();
        fflush(stdout);
        fflush(stderr);
        _exit(0);
    }
    // While the parent holds a write end, read would never report the end.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    // Reading comes before waitpid because a child that fills the pipe blocks until someone reads.
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace vk2::os_test
