#include "ChildProgram.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

extern char** environ;

int spawn_program(int, int, const QORString& program, const char* const* argv) {
    if (program.is_empty()) return -1;
    std::vector<char*> args;
    if (argv != nullptr) {
        for (const char* const* a = argv; *a != nullptr; ++a) args.push_back(const_cast<char*>(*a));
    } else {
        args.push_back(const_cast<char*>(program.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid > 0 ? static_cast<int>(pid) : -1;
}

int wait_for_program(int& exit_status, int handle) {
    // 0 and negative handles would wait for whole process groups.
    if (handle <= 0) return -1;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(static_cast<pid_t>(handle), &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<pid_t>(handle)) return -1;
    if (WIFEXITED(status)) {
        exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exit_status = 128 + WTERMSIG(status);
    } else {
        exit_status = -1;
    }
    return handle;
}
