#pragma once
// The bundle archive: a small container of named assets, the file format of
// every bundle (docs/assets.md):
//
//   "ABNDL\r\n\x1a"            8-byte magic
//   u32 format = 1             little-endian
//   u32 entry count
//   per entry: u32 name length, name (UTF-8 asset path),
//              u64 data length, data
//
// Nothing may follow the last entry. Reading checks every length against
// the bytes that remain, so a damaged archive is refused, never over-read.
// Threading: pure functions.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Assets {

struct BundleEntry {
    std::string name;
    std::string data;
};

std::string WriteBundleArchive(const std::vector<BundleEntry>& entries);

struct BundleReadResult {
    std::optional<std::vector<BundleEntry>> entries;
    std::string error;  // set when entries is empty
};

BundleReadResult ReadBundleArchive(std::string_view bytes);

// The name an asset object gets: the last path component without its last
// extension ("Code/Game.dll.bytes" gives "Game.dll").
std::string AssetObjectName(std::string_view path);

}  // namespace Engine::Assets
