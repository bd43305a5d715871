#pragma once
// Archive over JSON, the stored form of settings assets and serialized
// component data. Reading tolerates missing fields (defaults stay) and logs a
// warning for a field of the wrong kind, which also keeps its default.
//
// The JSON tree stays inside the platform library: callers hand over and get
// back text, never a tree.

#include <memory>
#include <string>
#include <string_view>

#include "platform/resources/archive.h"

namespace Engine {

// Restores fields from JSON text. Throws std::invalid_argument when the text
// is not JSON or its top level is not an object. A UTF-8 byte-order mark is
// accepted. `context` names the source (an asset name) in warnings.
class JsonReadArchive final : public Archive {
public:
    JsonReadArchive(std::string_view jsonText, std::string context);
    ~JsonReadArchive() override;

    bool IsReading() const override { return true; }
    void Value(std::string_view name, bool& value) override;
    void Value(std::string_view name, int32_t& value) override;
    void Value(std::string_view name, int64_t& value) override;
    void Value(std::string_view name, uint32_t& value) override;
    void Value(std::string_view name, float& value) override;
    void Value(std::string_view name, double& value) override;
    void Value(std::string_view name, std::string& value) override;
    void Value(std::string_view name, std::optional<std::string>& value) override;
    void Record(std::string_view name, const std::function<void(Archive&)>& body) override;
    std::optional<size_t> BeginArray(std::string_view name, size_t count) override;
    void EndArray() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Stores fields as a JSON object; Text() gives the compact JSON text.
class JsonWriteArchive final : public Archive {
public:
    JsonWriteArchive();
    ~JsonWriteArchive() override;

    bool IsReading() const override { return false; }
    void Value(std::string_view name, bool& value) override;
    void Value(std::string_view name, int32_t& value) override;
    void Value(std::string_view name, int64_t& value) override;
    void Value(std::string_view name, uint32_t& value) override;
    void Value(std::string_view name, float& value) override;
    void Value(std::string_view name, double& value) override;
    void Value(std::string_view name, std::string& value) override;
    void Value(std::string_view name, std::optional<std::string>& value) override;
    void Record(std::string_view name, const std::function<void(Archive&)>& body) override;
    std::optional<size_t> BeginArray(std::string_view name, size_t count) override;
    void EndArray() override;

    std::string Text() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Convenience: the JSON text of a record, and a record restored from text.
template <SerializableRecord T>
std::string ToJsonText(T& record)
{
    JsonWriteArchive archive;
    record.Serialize(archive);
    return archive.Text();
}

template <SerializableRecord T>
void FromJsonText(T& record, std::string_view jsonText, std::string context = {})
{
    JsonReadArchive archive(jsonText, std::move(context));
    record.Serialize(archive);
}

}  // namespace Engine
