/*
 * Keeps the registered configurations, the settled options and the tags in one process-wide state,
 * and traces each initialisation and tag. The static calls reach that state under its mutex. Init
 * runs the configurations over fresh options and stores the result, whose presence is what marks
 * the reporter as initialised. Scope has no lock of its own and relies on ConfigureScope holding
 * the mutex.
 */
#include "platform/crash/crash_reporter.h"

#include <mutex>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/application.h"
#include "platform/engine/test_reset.h"

namespace Engine::Crash {

namespace {

struct ReporterState {
    std::mutex mutex;
    std::vector<std::shared_ptr<OptionsConfiguration>> configurations;
    std::optional<Options> options;  // set by Init
    Scope scope;
};

ReporterState& State()
{
    // Created on first use, so registrations during static initialisation find it whatever the
    // order of the source files.
    static ReporterState* state = new ReporterState();  // never destroyed
    return *state;
}

// The comma expression gives the constant a value, so that the registration runs during static
// initialisation. The reset drops the configurations too: a test has to add them again before
// Init.
[[maybe_unused]] const bool kResetRegistered = (RegisterTestReset("crash.reporter", [] {
    ReporterState& state = State();
    std::lock_guard lock(state.mutex);
    state.configurations.clear();
    state.options.reset();
    state.scope = Scope();
}), true);

}  // namespace

void Scope::SetTag(std::string key, std::string value)
{
    // Recorded before the move below, which may leave value empty.
    Trace::Record("crash", {{"call", "SetTag"}, {"key", key}, {"value", value}});
    tags_.Set(key, std::move(value));
}

void CrashReporter::AddOptionsConfiguration(std::shared_ptr<OptionsConfiguration> configuration)
{
    // Rejected here because Init calls through each stored pointer without a check.
    if (!configuration) throw std::invalid_argument("an options configuration is required");
    ReporterState& state = State();
    std::lock_guard lock(state.mutex);
    state.configurations.push_back(std::move(configuration));
}

void CrashReporter::Init()
{
    ReporterState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.options) {
        Log::Warning("crash reporter already initialised; Init ignored");
        return;
    }
    Options options;
    // If a configuration throws, state.options stays unset, so a later Init starts again from
    // default options.
    for (const auto& configuration : state.configurations) configuration->Configure(options);
    // After the loop, so that a release set by a configuration wins over the app version.
    if (options.release.empty()) options.release = Application::Version();
    Trace::Record("crash",
                  {{"call", "Init"}, {"release", options.release}, {"environment", options.environment}});
    state.options = std::move(options);
}

bool CrashReporter::IsInitialized()
{
    ReporterState& state = State();
    std::lock_guard lock(state.mutex);
    return state.options.has_value();
}

std::optional<Options> CrashReporter::CurrentOptions()
{
    ReporterState& state = State();
    std::lock_guard lock(state.mutex);
    return state.options;
}

void CrashReporter::ConfigureScope(const std::function<void(Scope&)>& configure)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (!configure) return;
    ReporterState& state = State();
    std::lock_guard lock(state.mutex);
    configure(state.scope);
}

std::optional<std::string> CrashReporter::Tag(std::string_view key)
{
    ReporterState& state = State();
    std::lock_guard lock(state.mutex);
    const std::string* value = state.scope.Tags().Find(std::string(key));
    // Copied while the lock is held: value points into the map, which another thread may change
    // once the lock is released.
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::vector<std::pair<std::string, std::string>> CrashReporter::Tags()
{
    ReporterState& state = State();
    std::lock_guard lock(state.mutex);
    return {state.scope.Tags().begin(), state.scope.Tags().end()};
}

}  // namespace Engine::Crash
