#pragma once
// The player's trace: one JSON object per line, written by the platform
// stand-ins for what a real device would show or send (crash-reporter tags,
// analytics events, host calls, preference writes, label texts, dialogs,
// the progress bar, screen sleep, quit), so runs without a display can be
// checked from the outside. Each record is {"kind": ..., <fields in order>}.
// With no sink registered a record costs only the check.
//
// Thread safety: any thread; records reach the sinks in order, under one lock.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

// A field value; nullopt text and the none alternative both write null.
using TraceValue = std::variant<std::monostate, bool, int64_t, double, std::string>;

struct TraceField {
    std::string_view name;
    TraceValue value;

    TraceField(std::string_view fieldName, std::nullptr_t) : name(fieldName) {}
    TraceField(std::string_view fieldName, bool v) : name(fieldName), value(v) {}
    TraceField(std::string_view fieldName, int32_t v) : name(fieldName), value(int64_t{v}) {}
    TraceField(std::string_view fieldName, int64_t v) : name(fieldName), value(v) {}
    TraceField(std::string_view fieldName, float v) : name(fieldName), value(double{v}) {}
    TraceField(std::string_view fieldName, double v) : name(fieldName), value(v) {}
    TraceField(std::string_view fieldName, std::string_view v) : name(fieldName), value(std::string(v)) {}
    TraceField(std::string_view fieldName, const char* v) : name(fieldName), value(std::string(v)) {}
    TraceField(std::string_view fieldName, const std::string& v) : name(fieldName), value(v) {}
    TraceField(std::string_view fieldName, const std::optional<std::string>& v) : name(fieldName)
    {
        if (v) value = *v;
    }
};

namespace Trace {

// Writes one record to every sink.
void Record(std::string_view kind, std::initializer_list<TraceField> fields = {});

// A sink receives each record as one line of JSON without the line break.
using Sink = std::function<void(const std::string& line)>;
int AddSink(Sink sink);
void RemoveSink(int sinkId);

// Appends records to a file, one per line; throws std::runtime_error when
// the file cannot be opened. Returns the sink id.
int AddFileSink(const std::string& path);

}  // namespace Trace

// Test helper: records every trace line while alive.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    std::vector<std::string> Lines() const;

private:
    struct Lines_;
    std::shared_ptr<Lines_> lines_;
    int sinkId_;
};

}  // namespace Engine
