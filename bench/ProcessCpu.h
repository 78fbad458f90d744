#pragma once
// Child processes of the benchmarks: the seconds of CPU one takes from start to exit (all its
// threads, user and system), or the text it prints; negative or false when it cannot start or
// does not exit with 0.

#include <fcntl.h>
#include <cerrno>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// Starts the child with its standard output going to `outputFd` (or /dev/null when negative)
// and its errors discarded; 0 when it could not start.
inline pid_t SpawnChild(std::vector<std::string>& args, int outputFd)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Whether the child ended with status 0; its resource use goes to `usage`.
inline bool WaitForChild(pid_t pid, rusage& usage)
{
    int status = 0;
    return wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline double ProcessCpuSeconds(std::vector<std::string> args)
{
    const pid_t pid = SpawnChild(args, -1);
    rusage usage = {};
    if (pid == 0 || !WaitForChild(pid, usage))
        return -1;
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The child's standard output, read while it runs.
inline bool ProcessOutput(std::vector<std::string> args, std::string& output)
{
    // Neither end is inherited past the child's own output, so that the read ends with the child.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = SpawnChild(args, pipeFds[1]);
    close(pipeFds[1]);
    output.clear();
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) != 0;)
    {
        if (got > 0)
            output.append(buffer, (size_t)got);
        else if (errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    rusage usage = {};
    return pid != 0 && WaitForChild(pid, usage);
}
