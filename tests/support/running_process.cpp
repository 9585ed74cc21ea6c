#include "tests/support/run_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace nimbra::testing {

RunningProcess::RunningProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outReader_ = std::thread([this, fd = out[0]] { Collect(fd, out_); });
    errReader_ = std::thread([this, fd = err[0]] { Collect(fd, err_); });
}

RunningProcess::~RunningProcess() {
    if (child_ > 0 && exitCode_ < 0) {
        Signal(SIGKILL);
        Wait();
    }
}

void RunningProcess::Collect(int fd, std::string& text) {
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        std::lock_guard lock(mutex_);
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
}

std::string RunningProcess::Output() const {
    std::lock_guard lock(mutex_);
    return out_;
}

void RunningProcess::Signal(int signalNumber) {
    if (child_ > 0 && exitCode_ < 0) ::kill(child_, signalNumber);
}

ProcessResult RunningProcess::Wait() {
    if (child_ <= 0) return {};
    if (exitCode_ < 0) {
        int status = 0;
        ::waitpid(child_, &status, 0);
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outReader_.join();
        errReader_.join();
    }
    std::lock_guard lock(mutex_);
    return {.exitCode = exitCode_, .out = out_, .err = err_};
}

}  // namespace nimbra::testing
