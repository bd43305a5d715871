// Fuzzes the bundle archive reader with arbitrary bytes (a downloaded or
// cached bundle): it must refuse damaged archives with an error and never
// over-read, and an archive it accepts must be written back to exactly the
// same bytes (the format has one form per content).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/assets/bundle_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Engine::Assets::BundleReadResult read = Engine::Assets::ReadBundleArchive(bytes);
    if (!read.entries) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    if (Engine::Assets::WriteBundleArchive(*read.entries) != bytes) __builtin_trap();
    return 0;
}
