/*
 * Starts a program with its output redirected into two pipes and collects the lines it prints on
 * two reader threads. The constructor makes the pipes, spawns the child and hands each read end to
 * a thread running ReadStream, which passes finished lines to one locked list. A third pipe
 * carries no data: closing its write end tells both readers to stop. Wait is the normal ending,
 * reaping the child and then joining the readers; Abandon is the forced one, used by the
 * destructor and by a constructor whose thread cannot start.
 */
#include "platform/os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace Engine::Os {

namespace {

// Closes a descriptor it owns when it goes out of scope.
class OwnedFd {
public:
    OwnedFd() = default;
    ~OwnedFd() { Reset(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return fd_; }
    void Adopt(int fd)
    {
        Reset();
        fd_ = fd;
    }
    // Gives up ownership without closing, so the caller must close the descriptor from here on.
    int Release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A pipe whose two ends are closed on exec (dup2 into the child clears that).
void MakePipe(OwnedFd& readEnd, OwnedFd& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    readEnd.Adopt(fds[0]);
    writeEnd.Adopt(fds[1]);
}

// posix_spawn's attribute and file-action objects, destroyed in every case.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    SpawnSetup() { posix_spawn_file_actions_init(&actions); }
    ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The posix_spawn family returns its error number instead of setting errno, so the returned value
// is what gets thrown.
void Check(int error, const char* what)
{
    if (error != 0) throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& file, const std::vector<std::string>& arguments)
{
    OwnedFd outRead, outWrite, errRead, errWrite, stopRead, stopWrite;
    MakePipe(outRead, outWrite);
    MakePipe(errRead, errWrite);
    MakePipe(stopRead, stopWrite);

    SpawnSetup setup;
    Check(posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0), "posix_spawn");
    Check(posix_spawn_file_actions_adddup2(&setup.actions, outWrite.Get(), 1), "posix_spawn");
    Check(posix_spawn_file_actions_adddup2(&setup.actions, errWrite.Get(), 2), "posix_spawn");

    std::vector<char*> argv;
    // Two extra slots: argv[0] and the terminating null pointer.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // glibc reports a failed exec of the child as the return value.
    int error = posix_spawnp(&pid, file.c_str(), &setup.actions, nullptr, argv.data(), environ);
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot start \"" + file + "\"");
    pid_ = pid;
    // The parent must drop its copies of the write ends, or the readers would never see end of
    // stream after the child exits.
    outWrite.Reset();
    errWrite.Reset();

    // Set before the threads start, because ReadStream polls stopRead_.
    stopRead_ = stopRead.Release();
    stopWrite_ = stopWrite.Release();
    int outFd = outRead.Release();
    int errFd = errRead.Release();
    try {
        outReader_ = std::thread([this, outFd] { ReadStream(outFd); });
    } catch (...) {
        ::close(outFd);
        ::close(errFd);
        Abandon();
        throw;
    }
    try {
        errReader_ = std::thread([this, errFd] { ReadStream(errFd); });
    } catch (...) {
        ::close(errFd);
        // outFd now belongs to the first reader, so just errFd is closed here. The destructor does
        // not run when a constructor throws, so Abandon has to join that reader.
        Abandon();
        throw;
    }
}

void ChildProcess::Abandon()
{
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A grandchild may still hold the pipes open: stop the readers.
    StopReaders();
    if (outReader_.joinable()) outReader_.join();
    if (errReader_.joinable()) errReader_.join();
    if (stopRead_ >= 0) ::close(stopRead_);
    stopRead_ = -1;
    exitCode_ = 128 + SIGKILL;
}

ChildProcess::~ChildProcess()
{
    if (!exitCode_ && pid_ > 0) Abandon();
    if (outReader_.joinable()) outReader_.join();
    if (errReader_.joinable()) errReader_.join();
    if (stopWrite_ >= 0) ::close(stopWrite_);
    if (stopRead_ >= 0) ::close(stopRead_);
}

// The readers keep draining the pipes while waitpid blocks, so a child with much output does not
// stall on a full pipe. Exit status 3 returns 3; death by SIGTERM (15) returns 143.
int ChildProcess::Wait()
{
    if (exitCode_) return *exitCode_;
    int status = 0;
    pid_t result;
    while ((result = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    if (result < 0) throw std::system_error(errno, std::generic_category(), "waitpid");
    if (outReader_.joinable()) outReader_.join();
    if (errReader_.joinable()) errReader_.join();
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *exitCode_;
}

std::vector<std::string> ChildProcess::Lines() const
{
    std::lock_guard lock(linesLock_);
    return lines_;
}

void ChildProcess::StopReaders()
{
    // Both readers poll the same read end and neither reads from it, so one close wakes both.
    if (stopWrite_ >= 0) {
        ::close(stopWrite_);
        stopWrite_ = -1;
    }
}

void ChildProcess::AppendLine(std::string_view line)
{
    if (line.empty()) return;
    std::lock_guard lock(linesLock_);
    lines_.emplace_back(line);
}

void ChildProcess::ReadStream(int fd)
{
    OwnedFd owned;
    owned.Adopt(fd);
    // Holds an unfinished line across reads: "ab\ncd" followed by "ef\n" gives "ab" and "cdef".
    std::string partial;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Tested before the output pipe, so a stop wins even if output is waiting. The hangup is
        // reported in revents although just POLLIN was requested.
        if (fds[1].revents != 0) break;  // stopped
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;  // end of stream (or an error, which ends it too)
        for (ssize_t i = 0; i < count; ++i) {
            char c = buffer[i];
            if (c == '\n' || c == '\r') {
                // "\r\n" leaves an empty line between the two, which is skipped.
                AppendLine(partial);
                partial.clear();
            } else {
                partial.push_back(c);
            }
        }
    }
    // Keeps a last line that has no line break.
    AppendLine(partial);
}

}  // namespace Engine::Os
