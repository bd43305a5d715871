// Fuzzes the reading of a package manifest (downloaded, parsed before its
// signature is checked) with arbitrary text: it must refuse what it cannot
// use with an error, a manifest it accepts must read back unchanged from
// its own JSON form, and checking its signature must simply answer.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/assets/manifest_signature.h"
#include "platform/assets/package_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto verifier = Engine::Assets::ManifestVerifier::FromPublicKeyHex(
        "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    const Engine::Assets::ManifestParseResult parsed = Engine::Assets::ParseManifest(json);
    if (!parsed.manifest) {
        if (parsed.error.empty()) __builtin_trap();
        return 0;
    }
    const std::string written = parsed.manifest->ToJson();
    const Engine::Assets::ManifestParseResult again = Engine::Assets::ParseManifest(written);
    if (!again.manifest || again.manifest->ToJson() != written) __builtin_trap();
    if (verifier) (void)verifier->Verify(*parsed.manifest);
    return 0;
}
