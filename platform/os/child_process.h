#pragma once
// ChildProcess: runs a program as a child process, without a shell, and
// collects what it writes to standard output and standard error.
//
// The program is started with posix_spawnp (a name without a slash is
// searched on PATH) and the given argument vector, never through a shell, so
// no character of an argument has a special meaning. Standard input reads
// from /dev/null. Each output stream is read by its own thread; both append
// to one list of lines under one lock, in arrival order. Lines end at "\n",
// "\r" or "\r\n"; empty lines are skipped.
//
// This is the one place in the system where work runs on other threads for
// main-thread code: it serves edit-time tools, and the lock is private.
//
// Lifetime: the object owns the child and the reader threads. Wait() reaps
// the child and joins the readers; a ChildProcess destroyed before Wait()
// kills the child, reaps it and stops its readers, so nothing outlives it.
// Threading: one owner thread calls the members; Lines() may be called from
// any thread.

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Engine::Os {

class ChildProcess {
public:
    // Starts `file` with `arguments` (argv[1] onward; argv[0] is `file`).
    // Throws std::system_error when the output pipes cannot be made or the
    // program cannot be started (not found, not executable, ...).
    ChildProcess(const std::string& file, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Blocks until the child has exited and both streams have ended. The
    // exit code, or 128 + the signal number when a signal ended it. Later
    // calls return the same code.
    int Wait();

    // The non-empty output lines of both streams so far, in arrival order.
    std::vector<std::string> Lines() const;

private:
    void ReadStream(int fd);
    void AppendLine(std::string_view line);
    void StopReaders();
    // Kills and reaps the child and stops and joins the readers.
    void Abandon();

    pid_t pid_ = -1;
    int stopWrite_ = -1;  // closing it wakes the readers (see StopReaders)
    int stopRead_ = -1;
    std::optional<int> exitCode_;
    std::thread outReader_;
    std::thread errReader_;
    mutable std::mutex linesLock_;
    std::vector<std::string> lines_;
};

}  // namespace Engine::Os
