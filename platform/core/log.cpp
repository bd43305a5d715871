/*
 * Log calls end in Write, which under one process-wide mutex prints to stderr if enabled and then
 * hands the record to the sinks in registration order. Exceptions are turned into text before that
 * lock is taken. LogCapture registers a sink of its own whose entries have a separate mutex, so
 * reading them does not hold up the log.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <stdexcept>

#include "platform/core/exception_text.h"

namespace Engine {

char LevelLetter(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return 'I';
    case LogLevel::Warning: return 'W';
    case LogLevel::Error: return 'E';
    }
    return '?';
}

namespace {

struct SinkEntry {
    int id;
    std::shared_ptr<LogSink> sink;
};

struct LogState {
    std::mutex mutex;
    std::vector<SinkEntry> sinks;
    int nextId = 1;
    bool console = true;
};

// The local static is built on first use, so other static initializers can already log.
LogState& State()
{
    static LogState state;
    return state;
}

}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view message)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.console) {
        std::fprintf(stderr, "%c %.*s\n", LevelLetter(level), static_cast<int>(message.size()), message.data());
    }
    for (const SinkEntry& entry : state.sinks) {
        // The mutex held here is not recursive, so a sink must not call AddSink or RemoveSink
        // either.
        entry.sink->Write(level, message);
    }
}

void Info(std::string_view message) { Write(LogLevel::Info, message); }
void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Error(std::string_view message) { Write(LogLevel::Error, message); }

void Exception(const std::exception& error) { Write(LogLevel::Error, DescribeException(error)); }

void CurrentException() { Write(LogLevel::Error, DescribeCurrentException()); }

int AddSink(std::shared_ptr<LogSink> sink)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    int id = state.nextId++;
    state.sinks.push_back({id, std::move(sink)});
    return id;
}

// Waits for a delivery in progress, so the sink gets no records after this returns. An unknown id
// removes nothing.
void RemoveSink(int sinkId)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.sinks, [sinkId](const SinkEntry& e) { return e.id == sinkId; });
}

void SetConsoleEnabled(bool enabled)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.console = enabled;
}

}  // namespace Log

FileLogSink::FileLogSink(const std::string& path) : file_(std::fopen(path.c_str(), "ab"))
{
    if (file_ == nullptr) {
        // The destructor does not run after this throw, so fclose never sees a null file.
        throw std::runtime_error("cannot open log file: " + path);
    }
}

FileLogSink::~FileLogSink() { std::fclose(file_); }

void FileLogSink::Write(LogLevel level, std::string_view message)
{
    std::fputc(LevelLetter(level), file_);
    std::fputc(' ', file_);
    std::fwrite(message.data(), 1, message.size(), file_);
    std::fputc('\n', file_);
    // Flushing per record keeps earlier records out of the stdio buffer if the process dies.
    std::fflush(file_);
}

class LogCapture::Sink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view message) override
    {
        std::lock_guard lock(mutex);
        entries.push_back({level, std::string(message)});
    }
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

// Relies on sink_ being declared before sinkId_, so it exists when AddSink receives it.
LogCapture::LogCapture() : sink_(std::make_shared<Sink>()), sinkId_(Log::AddSink(sink_)) {}

LogCapture::~LogCapture() { Log::RemoveSink(sinkId_); }

std::vector<LogEntry> LogCapture::Entries() const
{
    std::lock_guard lock(sink_->mutex);
    return sink_->entries;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const
{
    std::vector<std::string> out;
    // Entries() returns a copy, so the loop runs without the lock.
    for (const LogEntry& e : Entries()) {
        if (e.level == level) out.push_back(e.message);
    }
    return out;
}

int LogCapture::Count(LogLevel level, std::string_view containing) const
{
    int n = 0;
    for (const LogEntry& e : Entries()) {
        // An empty text is found in every message, so the default argument counts the whole level.
        if (e.level == level && e.message.find(containing) != std::string::npos) ++n;
    }
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard lock(sink_->mutex);
    sink_->entries.clear();
}

}  // namespace Engine
