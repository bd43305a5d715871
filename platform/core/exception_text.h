#pragma once
// Text forms of exceptions for log lines and error descriptions:
// the demangled type name, ": ", then what().

#include <exception>
#include <string>
#include <typeinfo>

namespace Engine {

// Demangled C++ name of a type ("std::runtime_error").
std::string DemangledName(const std::type_info& type);

// "<demangled dynamic type>: <what()>".
std::string DescribeException(const std::exception& error);

// Describes the exception being handled; call only inside a catch block.
// Non-std exceptions give "unknown exception".
std::string DescribeCurrentException();

}  // namespace Engine
