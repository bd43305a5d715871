#pragma once
// CrashReporterOptionConfiguration: the system's hook into the crash
// reporter's start-up options. It leaves them unchanged; it exists so that
// the options have one owner to change them in. The app registers it once
// (Register) before CrashReporter::Init.
//
// Threading: Register on the main thread before the reporter starts.
#include "platform/crash/crash_reporter.h"

class CrashReporterOptionConfiguration final : public Engine::Crash::OptionsConfiguration {
public:
    // Adds a new instance to the reporter's configurations.
    static void Register();

    void Configure(Engine::Crash::Options& options) override;
};
