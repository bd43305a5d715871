/*
 * Checks what reaches the log's receivers: LogCapture, which collects records for a test to
 * inspect, and a file sink that is added and removed by id. Logged exceptions become Error records
 * that begin with the type name and message.
 */
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Engine {
namespace {

TEST(Log, CaptureRecordsLevelsAndMessagesVerbatim)
{
    LogCapture capture;
    Log::Info("一\nline two");
    Log::Warning("careful");
    Log::Error("broken");
    auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].level, LogLevel::Info);
    EXPECT_EQ(entries[0].message, "一\nline two");
    EXPECT_EQ(entries[1].level, LogLevel::Warning);
    EXPECT_EQ(entries[2].level, LogLevel::Error);
    // Part of the text is enough for a match: "brok" finds "broken".
    EXPECT_EQ(capture.Count(LogLevel::Error, "brok"), 1);
}

TEST(Log, ExceptionRecordNamesDemangledTypeAndMessage)
{
    LogCapture capture;
    try {
        throw std::invalid_argument("bad value");
    } catch (...) {
        // Takes no argument and reads the exception being handled, so it belongs inside a catch
        // block.
        Log::CurrentException();
    }
    Log::Exception(std::out_of_range("too far"));
    auto errors = capture.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    // rfind from position 0 tests for a prefix, leaving open what follows the message.
    EXPECT_EQ(errors[0].rfind("std::invalid_argument: bad value", 0), 0u);
    EXPECT_EQ(errors[1].rfind("std::out_of_range: too far", 0), 0u);
}

TEST(Log, FileSinkWritesLetterBlankMessagePerRecord)
{
    // The process id keeps test runs at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() / ("log_test_" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(path);
    {
        int id = Log::AddSink(std::make_shared<FileLogSink>(path.string()));
        Log::Info("hello");
        Log::Warning("two\nlines");
        Log::Error("end");
        // The test keeps no reference to the sink, so removing it lets the file close before it is
        // read back.
        Log::RemoveSink(id);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "I hello\nW two\nlines\nE end\n");
    std::filesystem::remove(path);
}

TEST(Log, FileSinkRefusesUnwritablePath)
{
    EXPECT_THROW(FileLogSink("/nonexistent-dir/x.log"), std::runtime_error);
}

}  // namespace
}  // namespace Engine
