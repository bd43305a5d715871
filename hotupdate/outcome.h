#pragma once
// Outcome: the (success flag, error text) pair a code loader reports, and
// that the launcher keeps as the result of a whole update. Success is
// (true, none); a failure carries its message. A plain value.

#include <optional>
#include <string>

namespace Zuvo::Runtime {

struct Outcome {
    bool success = false;
    std::optional<std::string> error;

    static Outcome Succeeded() { return {true, std::nullopt}; }
    static Outcome Failed(std::string message) { return {false, std::move(message)}; }

    bool operator==(const Outcome&) const = default;
};

}  // namespace Zuvo::Runtime
