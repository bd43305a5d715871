#pragma once
// The test modules' files (paths from the build) and reading them into
// memory, as a content package hands a module over.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace CodeTests {

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A function of the test program itself, for ModuleOf(address).
void HostFunction();

}  // namespace CodeTests
