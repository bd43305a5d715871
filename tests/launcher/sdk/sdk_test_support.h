#pragma once
// Helpers shared by the SDK-bridge tests: the recording host's calls and the
// log's information lines.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/host/recording_host.h"

namespace SdkTesting {

inline Engine::Host::RecordingHost& Host() { return Engine::Host::RecordingHost::Installed(); }

// The calls after the current-activity look-ups the bridge makes for every
// activity call.
inline std::vector<Engine::Host::RecordedJavaCall> HostCallsWithoutActivityLookups()
{
    std::vector<Engine::Host::RecordedJavaCall> calls = Host().Calls();
    std::erase_if(calls, [](const Engine::Host::RecordedJavaCall& recorded) {
        return recorded.call.kind == Engine::Host::JavaCallKind::StaticField;
    });
    return calls;
}

inline std::vector<std::string> InfoLines(const Engine::LogCapture& capture)
{
    std::vector<std::string> lines;
    for (const Engine::LogEntry& entry : capture.Entries()) {
        if (entry.level == Engine::LogLevel::Info) lines.push_back(entry.message);
    }
    return lines;
}

}  // namespace SdkTesting
