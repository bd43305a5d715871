#pragma once
// The engine log: info, warning and error records, written verbatim (UTF-8,
// may hold "\n") to every registered sink in the order they were logged.
//
// Thread safety: every function may be called from any thread; records are
// delivered to the sinks under one lock, so a sink must not log itself.
// By default records also go to standard error; the app and tests may turn
// that off with SetConsoleEnabled(false).

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel : int32_t { Info = 0, Warning = 1, Error = 2 };

// 'I', 'W' or 'E': the letter that opens a record in the log file.
char LevelLetter(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

namespace Log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
// Error-level record describing an exception: demangled type, ": ", what()
// (see exception_text.h). C++ keeps no stack with an exception, so none is
// appended; code that wants one captures it with stack_trace.h.
void Exception(const std::exception& error);
// Same for any caught value, including non-std exceptions; call inside catch.
void CurrentException();

void Write(LogLevel level, std::string_view message);

// Sinks are held until removed; the id is for RemoveSink.
int AddSink(std::shared_ptr<LogSink> sink);
void RemoveSink(int sinkId);
void SetConsoleEnabled(bool enabled);
}  // namespace Log

// Appends one record per entry: level letter, a blank, the message, "\n".
// The message may itself hold line breaks; it is written as it stands.
class FileLogSink final : public LogSink {
public:
    // Throws std::runtime_error when the file cannot be opened for appending.
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;
    void Write(LogLevel level, std::string_view message) override;

private:
    std::FILE* file_;
};

struct LogEntry {
    LogLevel level;
    std::string message;
};

// Test helper: registers itself on construction and records every entry
// until destroyed.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    // Messages of one level, in order.
    std::vector<std::string> Messages(LogLevel level) const;
    // Number of entries of that level whose message contains the text.
    int Count(LogLevel level, std::string_view containing = {}) const;
    void Clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    int sinkId_;
};

}  // namespace Engine
