/*
 * Starts a program with three pipes for its standard input, output and error. Two threads copy
 * output and errors into strings under mutex_ while it runs, so Output and Errors can be read at
 * any time. Wait closes the input, reaps the child, joins both readers and keeps the exit code,
 * which later calls to Wait return again.
 */
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace nimbra::testing {

RunningProcess::RunningProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int in[2];
    int out[2];
    int err[2];
    // If any pipe cannot be made, the pipes made so far are closed and child_ stays −1, so Started
    // is false.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        return;
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The O_CLOEXEC ends close at execv, while the dup2 copies on 0, 1 and 2 lose that flag and
    // stay open. The program keeps only its three standard streams.
    child_ = ::fork();
    if (child_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    // The parent keeps only the write end of the input pipe and the read ends of output and error.
    // Closing its copies of the other ends lets each reader see end of file once the program
    // closes them.
    input_ = in[1];
    ::close(out[1]);
    ::close(err[1]);
    // Each reader owns its read end and closes it when it reaches end of file.
    outReader_ = std::thread([this, fd = out[0]] { Collect(fd, out_); });
    errReader_ = std::thread([this, fd = err[0]] { Collect(fd, err_); });
}

RunningProcess::~RunningProcess() {
    // Only a program that has not been waited for is killed; Wait then reaps it and joins the
    // readers.
    if (child_ > 0 && exitCode_ < 0) {
        Signal(SIGKILL);
        Wait();
    }
}

void RunningProcess::Collect(int fd, std::string& text) {
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        // Locks once per chunk, so Output and Errors see text as it arrives.
        std::lock_guard lock(mutex_);
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
}

std::string RunningProcess::Output() const {
    std::lock_guard lock(mutex_);
    return out_;
}

std::string RunningProcess::Errors() const {
    std::lock_guard lock(mutex_);
    return err_;
}

void RunningProcess::WriteInput(const std::string& text) {
    // A program that has ended closes the pipe; the write then fails instead of ending the test.
    ::signal(SIGPIPE, SIG_IGN);
    // Stops at the first failed write or when the input is already closed, leaving the rest of the
    // text unwritten.
    for (std::size_t written = 0; input_ >= 0 && written < text.size();) {
        const ssize_t put = ::write(input_, text.data() + written, text.size() - written);
        if (put <= 0) break;
        written += static_cast<std::size_t>(put);
    }
}

void RunningProcess::CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

void RunningProcess::Signal(int signalNumber) {
    if (child_ > 0 && exitCode_ < 0) ::kill(child_, signalNumber);
}

ProcessResult RunningProcess::Wait() {
    if (child_ <= 0) return {};
    // A second Wait skips waitpid and the joins and returns the stored result.
    if (exitCode_ < 0) {
        // Closes the input first, so a program that reads its input to the end can finish.
        CloseInput();
        int status = 0;
        ::waitpid(child_, &status, 0);
        // SIGKILL, signal 9, gives 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Joined only after the child has ended, since the readers stop only at end of file.
        outReader_.join();
        errReader_.join();
    }
    std::lock_guard lock(mutex_);
    return {.exitCode = exitCode_, .out = out_, .err = err_};
}

}  // namespace nimbra::testing
