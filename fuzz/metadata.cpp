// Fuzzes the metadata reader (the bytes of a downloaded metadata package)
// with arbitrary bytes: malformed bytes give none; what it reads encodes
// back to the same bytes, as the format has one form per content.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/code/metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const std::optional<Engine::Code::Metadata> metadata = Engine::Code::DecodeMetadata(bytes);
    if (!metadata) return 0;
    const std::vector<uint8_t> encoded = Engine::Code::EncodeMetadata(*metadata);
    if (!std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end())) __builtin_trap();
    return 0;
}
