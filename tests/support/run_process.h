#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nimbra::testing {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A program running beside the test. What it prints is collected while it runs, so a test can wait
// for a line before it interrupts the program, as a user at the terminal would.
class RunningProcess {
  public:
    RunningProcess(const std::string& program, const std::vector<std::string>& arguments);
    // A program still running is killed.
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    bool Started() const { return child_ > 0; }
    // The program's process id, to look at it through /proc while it runs.
    pid_t Pid() const { return child_; }
    // Standard output and standard error so far.
    std::string Output() const;
    std::string Errors() const;
    // Standard input is a pipe that stays open, as a terminal would, until it is closed or the program
    // ends.
    void WriteInput(const std::string& text);
    void CloseInput();
    void Signal(int signalNumber);
    // Waits for the program to end. The exit code is 128 plus the signal's number when a signal
    // ended it, as a shell reports it.
    ProcessResult Wait();

  private:
    void Collect(int fd, std::string& text);

    pid_t child_ = -1;
    int input_ = -1;
    mutable std::mutex mutex_;
    std::string out_;
    std::string err_;
    std::thread outReader_;
    std::thread errReader_;
    int exitCode_ = -1;
};

// Runs a program to its end and collects what it printed.
inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
    return RunningProcess(program, arguments).Wait();
}

}  // namespace nimbra::testing
