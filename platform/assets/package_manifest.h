#pragma once
// PackageManifest: the signed list of a package version's bundles and
// assets, in its stored JSON form (docs/assets.md):
//
//   { "format": 1, "package": "game", "version": "1.0.3",
//     "bundles": [ { "file": "...", "size": 16384, "crc32": 305419896,
//                    "sha256": "<64 hex>" } ],
//     "assets":  [ { "path": "Code/Game.dll.bytes", "address": "Game.dll",
//                    "tags": [".dll.bytes"], "bundle": "...",
//                    "type": "Engine.TextAsset" } ],
//     "signature": "<128 hex: Ed25519 over CanonicalBytes()>" }
//
// ParseManifest checks the shape and every rule that does not need a key
// (format, names, sizes, hashes, references, no duplicates); the signature
// is checked by ManifestVerifier (manifest_signature.h) over CanonicalBytes.
// Threading: plain values and pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Assets {

struct ManifestBundle {
    std::string file;    // a valid package name
    int64_t size = 0;    // bytes, >= 0
    uint32_t crc32 = 0;  // zlib CRC-32 of the file (for the built-in catalogue)
    std::string sha256;  // 64 lowercase hex digits
};

struct ManifestAsset {
    std::string path;
    std::string address;  // "" when none
    std::vector<std::string> tags;
    std::string bundle;   // the file of a bundle of this manifest
    std::string type;     // engine type full name
};

struct PackageManifest {
    static constexpr int32_t kFormat = 1;

    int32_t format = kFormat;
    std::string package;
    std::string version;
    std::vector<ManifestBundle> bundles;
    std::vector<ManifestAsset> assets;
    std::string signature;  // hex; "" when unsigned

    // The bytes the signature covers: every field but the signature, in a
    // length-prefixed form that no two different manifests share.
    std::string CanonicalBytes() const;
    // The stored JSON form.
    std::string ToJson() const;

    const ManifestBundle* FindBundle(std::string_view file) const;
    // The asset whose address, else whose path, is `location`.
    const ManifestAsset* FindAsset(std::string_view location) const;
};

// Manifests larger than this are refused before parsing.
inline constexpr int64_t kMaxManifestBytes = 16 * 1024 * 1024;

struct ManifestParseResult {
    std::optional<PackageManifest> manifest;
    std::string error;  // set when manifest is empty
};

// Parses and checks a stored manifest; a missing signature is an error.
ManifestParseResult ParseManifest(std::string_view json);

}  // namespace Engine::Assets
