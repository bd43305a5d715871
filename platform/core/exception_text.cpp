/*
 * Turns exceptions into text: the one being handled is rethrown to catch it as std::exception,
 * then its dynamic type is demangled.
 */
#include "platform/core/exception_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Engine {

std::string DemangledName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string DescribeException(const std::exception& error)
{
    return DemangledName(typeid(error)) + ": " + error.what();
}

std::string DescribeCurrentException()
{
    try {
        // Without a handled exception, this calls std::terminate.
        throw;
    } catch (const std::exception& error) {
        return DescribeException(error);
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace Engine
