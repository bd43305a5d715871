#pragma once
// The project's standard error kinds. what() is exactly the fixed message
// the raising code gives; the offending parameter's name, where there is one,
// travels separately in ParamName() and never changes what().

#include <stdexcept>
#include <string>

namespace Engine {

// An argument that is not acceptable.
class ArgumentException : public std::invalid_argument {
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return paramName_; }

private:
    std::string paramName_;
};

// A required argument that is none.
class ArgumentNullException : public ArgumentException {
public:
    using ArgumentException::ArgumentException;
};

// An index, count or length outside the allowed range.
class ArgumentOutOfRangeException : public std::out_of_range {
public:
    explicit ArgumentOutOfRangeException(const std::string& message, std::string paramName = {})
        : std::out_of_range(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return paramName_; }

private:
    std::string paramName_;
};

// A call that is not valid in the object's current state.
class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An arithmetic or parsing result that does not fit its type.
class OverflowException : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

}  // namespace Engine
