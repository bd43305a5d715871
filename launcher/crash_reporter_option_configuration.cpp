/*
 * Hands the crash reporter a shared configuration object whose Configure body is empty, so options
 * pass through unchanged.
 */
#include "launcher/crash_reporter_option_configuration.h"

#include <memory>

void CrashReporterOptionConfiguration::Register()
{
    Engine::Crash::CrashReporter::AddOptionsConfiguration(std::make_shared<CrashReporterOptionConfiguration>());
}

void CrashReporterOptionConfiguration::Configure(Engine::Crash::Options& /*options*/) {}
