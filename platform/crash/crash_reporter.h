#pragma once
// CrashReporter: the stand-in for the crash-reporting SDK. The app
// registers its options configurations and calls Init once; each
// configuration's Configure runs then, in registration order, on the
// options. Code tags the reporting scope through ConfigureScope; a tag set
// again keeps its place and takes the new value. Every initialisation and
// tag is written to the trace as a "crash" record; nothing is sent anywhere.
//
// The scope exists from start-up, so tags set before Init are kept (a real
// reporter attaches them to every later report either way).
//
// Threading: any thread; calls are serialised under one lock, held while a
// configuration or scope callback runs, so those must not call the reporter.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/insertion_ordered_map.h"

namespace Engine::Crash {

// The reporter's start-up options.
struct Options {
    // The release the reports belong to; Init fills in the app version when
    // the configurations leave it empty.
    std::string release;
    std::string environment = "production";
};

// A hook into the start-up options: derive, override Configure, register
// the instance with CrashReporter::AddOptionsConfiguration before Init.
class OptionsConfiguration {
public:
    virtual ~OptionsConfiguration() = default;
    virtual void Configure(Options& options) = 0;
};

// The tags attached to every report, in the order they were first set.
class Scope {
public:
    void SetTag(std::string key, std::string value);
    const InsertionOrderedMap<std::string, std::string>& Tags() const { return tags_; }

private:
    InsertionOrderedMap<std::string, std::string> tags_;
};

class CrashReporter {
public:
    static void AddOptionsConfiguration(std::shared_ptr<OptionsConfiguration> configuration);
    // Runs the configurations on the default Options and records the result;
    // a second call logs a warning and changes nothing.
    static void Init();
    static bool IsInitialized();
    // The options Init settled on; nullopt before Init.
    static std::optional<Options> CurrentOptions();

    static void ConfigureScope(const std::function<void(Scope&)>& configure);
    // The tag's value, nullopt when it was never set.
    static std::optional<std::string> Tag(std::string_view key);
    static std::vector<std::pair<std::string, std::string>> Tags();
};

}  // namespace Engine::Crash
