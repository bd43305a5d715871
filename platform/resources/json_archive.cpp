/*
 * Implements both archives over an in-memory ordered JSON tree, with a stack whose top is the
 * object or array being visited. Record pushes a container and pops it after its body; BeginArray
 * pushes one that EndArray pops, so a nullopt result, which pushes nothing, must not be followed
 * by EndArray. Reading parses the whole text up front, then finds fields by name in objects and by
 * position in arrays. Writing builds the tree in visiting order and turns it into text only in
 * Text.
 */
#include "platform/resources/json_archive.h"

#include <limits>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace Engine {

using Json = nlohmann::ordered_json;

namespace {

std::string_view WithoutByteOrderMark(std::string_view text)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // substr clamps its length, so text shorter than three bytes, even empty text, compares
    // unequal and stays as it is.
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    return text;
}

}  // namespace

struct JsonReadArchive::State {
    struct Frame {
        const Json* node;
        // Used only when node is an array; object fields are looked up by name, in whatever order
        // they are stored.
        size_t nextElement = 0;
    };

    // Frames point into this tree, so it must stay unmodified once the first frame is pushed.
    Json root;
    std::string context;
    std::vector<Frame> stack;

    // The stored value for the next field, or nullptr when it is not stored.
    const Json* Next(std::string_view name)
    {
        Frame& top = stack.back();
        if (top.node->is_array()) {
            // Each call uses up one element, even if the caller then rejects its kind, so later
            // elements stay aligned. Reading [1, "x", 3] into a vector of int32_t through Field
            // gives 1, 0, 3: the rejected element keeps the value that resize gave it.
            return top.nextElement < top.node->size() ? &(*top.node)[top.nextElement++] : nullptr;
        }
        auto it = top.node->find(name);
        return it == top.node->end() ? nullptr : &*it;
    }

    // Array elements are visited with an empty name, so a warning about one shows '' and only the
    // context helps to locate it.
    void WrongKind(std::string_view name, const char* expected) const
    {
        Log::Warning(context + ": field '" + std::string(name) + "' is not " + expected + "; default kept");
    }

    // Accepts only integers that fit Int; others keep the default with a warning. For int32_t,
    // 3000000000 is above 2147483647 and is refused; for uint32_t, -1 is below 0 and is refused. A
    // stored 1.0 is a floating-point number, so it is refused too.
    template <class Int>
    void ReadInteger(std::string_view name, Int& value)
    {
        const Json* stored = Next(name);
        if (stored == nullptr || stored->is_null()) return;
        // Must be tested before is_number_integer, which is also true for unsigned values: one
        // above the int64_t maximum would otherwise be converted to a signed type that cannot hold
        // it.
        if (stored->is_number_unsigned()) {
            auto v = stored->get<uint64_t>();
            if (v <= static_cast<uint64_t>(std::numeric_limits<Int>::max())) {
                value = static_cast<Int>(v);
                return;
            }
        } else if (stored->is_number_integer()) {
            auto v = stored->get<int64_t>();
            // Both limits are compared in a type that can hold them: the lower one as signed, the
            // upper one as unsigned and only for non-negative v, since a cast negative would look
            // huge.
            if (v >= static_cast<int64_t>(std::numeric_limits<Int>::min()) &&
                (v < 0 || static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<Int>::max()))) {
                value = static_cast<Int>(v);
                return;
            }
        }
        WrongKind(name, "an integer in range");
    }

    // Integers are accepted as well, so a stored 2 restores 2.0. The value passes through double,
    // and a float member receives it narrowed.
    template <class Float>
    void ReadFloat(std::string_view name, Float& value)
    {
        const Json* stored = Next(name);
        if (stored == nullptr || stored->is_null()) return;
        if (!stored->is_number()) return WrongKind(name, "a number");
        value = static_cast<Float>(stored->get<double>());
    }
};

JsonReadArchive::JsonReadArchive(std::string_view jsonText, std::string context) : state_(std::make_unique<State>())
{
    state_->context = std::move(context);
    // With exceptions switched off, a syntax error yields a discarded value, which is turned into
    // the documented invalid_argument below.
    state_->root = Json::parse(WithoutByteOrderMark(jsonText), nullptr, false);
    if (state_->root.is_discarded()) {
        throw std::invalid_argument(state_->context + ": not valid JSON");
    }
    if (!state_->root.is_object()) {
        throw std::invalid_argument(state_->context + ": top level is not a JSON object");
    }
    state_->stack.push_back({&state_->root});
}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares it.
JsonReadArchive::~JsonReadArchive() = default;

// Null counts as not stored, as for the numbers and plain text. Numbers are not converted, so a
// stored 1 keeps the default with a warning.
void JsonReadArchive::Value(std::string_view name, bool& value)
{
    const Json* stored = state_->Next(name);
    if (stored == nullptr || stored->is_null()) return;
    if (!stored->is_boolean()) return state_->WrongKind(name, "a bool");
    value = stored->get<bool>();
}

void JsonReadArchive::Value(std::string_view name, int32_t& value) { state_->ReadInteger(name, value); }
void JsonReadArchive::Value(std::string_view name, int64_t& value) { state_->ReadInteger(name, value); }
void JsonReadArchive::Value(std::string_view name, uint32_t& value) { state_->ReadInteger(name, value); }
void JsonReadArchive::Value(std::string_view name, float& value) { state_->ReadFloat(name, value); }
void JsonReadArchive::Value(std::string_view name, double& value) { state_->ReadFloat(name, value); }

void JsonReadArchive::Value(std::string_view name, std::string& value)
{
    const Json* stored = state_->Next(name);
    if (stored == nullptr || stored->is_null()) return;
    if (!stored->is_string()) return state_->WrongKind(name, "a text");
    value = stored->get<std::string>();
}

void JsonReadArchive::Value(std::string_view name, std::optional<std::string>& value)
{
    const Json* stored = state_->Next(name);
    if (stored == nullptr) return;
    // Here null is a real value: it clears a default text, whereas a missing field leaves that
    // default in place.
    if (stored->is_null()) {
        value.reset();
    } else if (stored->is_string()) {
        value = stored->get<std::string>();
    } else {
        state_->WrongKind(name, "a text or null");
    }
}

void JsonReadArchive::Record(std::string_view name, const std::function<void(Archive&)>& body)
{
    const Json* stored = state_->Next(name);
    if (stored == nullptr || stored->is_null()) return;
    // The body is not run for a wrong kind, so the whole nested record keeps its defaults after a
    // single warning.
    if (!stored->is_object()) return state_->WrongKind(name, "a record");
    state_->stack.push_back({stored});
    body(*this);
    state_->stack.pop_back();
}

std::optional<size_t> JsonReadArchive::BeginArray(std::string_view name, size_t)
{
    const Json* stored = state_->Next(name);
    if (stored == nullptr || stored->is_null()) return std::nullopt;
    if (!stored->is_array()) {
        state_->WrongKind(name, "an array");
        return std::nullopt;
    }
    state_->stack.push_back({stored});
    return stored->size();
}

void JsonReadArchive::EndArray() { state_->stack.pop_back(); }

struct JsonWriteArchive::State {
    Json root = Json::object();
    // Holds raw pointers into the tree. They stay valid because only the innermost open container
    // grows, and its ancestors, whose growth could move it, do not change until it is closed.
    std::vector<Json*> stack{&root};

    Json& Slot(std::string_view name)
    {
        Json& top = *stack.back();
        if (top.is_array()) {
            // Appends a null placeholder that the caller overwrites; the name is ignored inside
            // arrays.
            top.push_back(nullptr);
            return top.back();
        }
        // Creates the member on first use; visiting the same name twice in one object overwrites
        // the earlier value.
        return top[std::string(name)];
    }
};

JsonWriteArchive::JsonWriteArchive() : state_(std::make_unique<State>()) {}
JsonWriteArchive::~JsonWriteArchive() = default;

void JsonWriteArchive::Value(std::string_view name, bool& value) { state_->Slot(name) = value; }
void JsonWriteArchive::Value(std::string_view name, int32_t& value) { state_->Slot(name) = value; }
void JsonWriteArchive::Value(std::string_view name, int64_t& value) { state_->Slot(name) = value; }
void JsonWriteArchive::Value(std::string_view name, uint32_t& value) { state_->Slot(name) = value; }
// Widening to double is exact, so 0.1f is written as 0.10000000149011612 and reads back as the
// same float. NaN and infinity come out as null in the text, which reading treats as not stored.
void JsonWriteArchive::Value(std::string_view name, float& value) { state_->Slot(name) = value; }
void JsonWriteArchive::Value(std::string_view name, double& value) { state_->Slot(name) = value; }
void JsonWriteArchive::Value(std::string_view name, std::string& value) { state_->Slot(name) = value; }

void JsonWriteArchive::Value(std::string_view name, std::optional<std::string>& value)
{
    Json& slot = state_->Slot(name);
    if (value) {
        slot = *value;
    } else {
        slot = nullptr;
    }
}

void JsonWriteArchive::Record(std::string_view name, const std::function<void(Archive&)>& body)
{
    Json& slot = state_->Slot(name);
    // Assigned before the body runs, so a record without fields is still stored, as {}.
    slot = Json::object();
    state_->stack.push_back(&slot);
    body(*this);
    state_->stack.pop_back();
}

std::optional<size_t> JsonWriteArchive::BeginArray(std::string_view name, size_t count)
{
    Json& slot = state_->Slot(name);
    // An empty vector is stored as [] and thus restores as empty instead of falling back to the
    // reader's default.
    slot = Json::array();
    state_->stack.push_back(&slot);
    return count;
}

void JsonWriteArchive::EndArray() { state_->stack.pop_back(); }

// Dumps the whole tree from the root, so call it once the outermost Serialize has returned. The
// library throws if a stored string is not valid UTF-8.
std::string JsonWriteArchive::Text() const { return state_->root.dump(); }

}  // namespace Engine
