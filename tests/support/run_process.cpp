/*
 * Runs a program to its end and returns its exit code with what it printed. Standard output comes
 * back through a pipe and standard error through a temporary file.
 */
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace nimbra::testing {

namespace {
std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}
}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int out[2];
    // When no pipe can be made, the result keeps exit code −1 and empty text.
    if (::pipe(out) != 0) return {};
    std::FILE* err = std::tmpfile();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // In the child, a failed execv exits with 127.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(::fileno(err), STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ProcessResult result;
    // Standard output is read to its end before waiting, so a child that fills the pipe cannot
    // stall while the parent waits.
    result.out = ReadToEnd(out[0]);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A program ended by a signal reports −1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child wrote through the same file offset, so the file must be rewound before it can be
    // read from the start.
    std::rewind(err);
    result.err = ReadToEnd(::fileno(err));
    std::fclose(err);
    return result;
}

}  // namespace nimbra::testing
