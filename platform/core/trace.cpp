/*
 * Turns trace records into single-line JSON and hands each line to the registered sinks. One
 * process-wide state holds the sink list, and its mutex covers both changes to the list and
 * delivery, so sinks see records in one common order. A capture is a sink that stores lines in
 * memory from construction until destruction.
 */
#include "platform/core/trace.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace Engine {

namespace {

struct TraceState {
    std::mutex mutex;
    std::vector<std::pair<int, Trace::Sink>> sinks;
    int nextId = 1;
};

TraceState& State()
{
    // Never destroyed: records may be written while statics are torn down.
    static TraceState* state = new TraceState;
    return *state;
}

nlohmann::ordered_json ToJson(const TraceValue& value)
{
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) {
                return nullptr;
            } else {
                return v;
            }
        },
        value);
}

}  // namespace

namespace Trace {

void Record(std::string_view kind, std::initializer_list<TraceField> fields)
{
    TraceState& state = State();
    std::lock_guard lock(state.mutex);
    // Without sinks no JSON is built, so an idle trace costs little more than the lock.
    if (state.sinks.empty()) return;
    nlohmann::ordered_json record;
    record["kind"] = kind;
    // Fields keep their given order; a repeated name, or one called "kind", overwrites the earlier
    // value.
    for (const TraceField& field : fields) record[std::string(field.name)] = ToJson(field.value);
    // Invalid UTF-8 in a text is replaced rather than failing the record.
    const std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Sinks run under the non-recursive mutex, so a sink must not call Record, AddSink or
    // RemoveSink.
    for (const auto& [id, sink] : state.sinks) sink(line);
}

int AddSink(Sink sink)
{
    TraceState& state = State();
    std::lock_guard lock(state.mutex);
    const int id = state.nextId++;
    state.sinks.emplace_back(id, std::move(sink));
    return id;
}

void RemoveSink(int sinkId)
{
    TraceState& state = State();
    std::lock_guard lock(state.mutex);
    // An unknown id removes nothing.
    std::erase_if(state.sinks, [sinkId](const auto& entry) { return entry.first == sinkId; });
}

int AddFileSink(const std::string& path)
{
    // shared_ptr calls its deleter even for a null pointer, hence the check before fclose.
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "ab"), [](std::FILE* f) {
        if (f) std::fclose(f);
    });
    if (!file) throw std::runtime_error("cannot open trace file: " + path);
    return AddSink([file](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), file.get());
        std::fputc('\n', file.get());
        // Flushed per line so that a later crash keeps the records already written.
        std::fflush(file.get());
    });
}

}  // namespace Trace

struct TraceCapture::Lines_ {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

TraceCapture::TraceCapture()
    : lines_(std::make_shared<Lines_>()), sinkId_(Trace::AddSink([lines = lines_](const std::string& line) {
          std::lock_guard lock(lines->mutex);
          lines->lines.push_back(line);
      }))
{
}

// Waits for a Record in progress, so no line arrives after this returns.
TraceCapture::~TraceCapture() { Trace::RemoveSink(sinkId_); }

std::vector<std::string> TraceCapture::Lines() const
{
    std::lock_guard lock(lines_->mutex);
    return lines_->lines;
}

}  // namespace Engine
