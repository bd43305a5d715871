#pragma once
// Metadata of built-in code modules, registered from bytes that a content
// package delivers: which module it describes and the full names of the
// types it covers (format in docs/code-modules.md). A metadata package lets
// downloaded game code rely on the types of a built-in module by name; the
// registry answers RegisteredMetadata for that module afterwards.
//
// Super-set mode: the module must be built in, and the metadata must list at
// least every type that module registered (it may list more).
//
// Threading: any thread. Registered metadata stays for the whole process,
// like the modules it describes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/enum_name.h"

namespace Engine::Code {

class Module;

enum class MetadataMode : int32_t { SuperSet = 0 };

// The result of a registration: Ok (0) or why it was refused.
enum class MetadataStatus : int32_t {
    Ok = 0,
    InvalidFormat = 1,  // not metadata bytes of a known format version
    UnknownModule = 2,  // no built-in module of that name
    NotSuperSet = 3,    // some type of the module is not listed
    Duplicate = 4,      // other metadata is already registered for that module
};

struct Metadata {
    std::string moduleName;
    std::vector<std::string> typeNames;

    bool operator==(const Metadata&) const = default;
};

// Limits of the format, in bytes.
inline constexpr size_t kMaxMetadataTypeNameSize = 1024;

// The bytes of the metadata. Throws std::invalid_argument for a module name
// that is empty or longer than kMaxModuleNameSize, and for a type name that
// is empty, longer than kMaxMetadataTypeNameSize or listed twice.
std::vector<uint8_t> EncodeMetadata(const Metadata& metadata);
// The metadata in the bytes, or none when they are not well-formed metadata
// (the same limits apply; nothing may follow the last type name).
std::optional<Metadata> DecodeMetadata(std::span<const uint8_t> bytes);
// Metadata of a module listing exactly its types: what the content build
// writes for a built-in module.
Metadata MetadataOf(const Module& module);

// Registers the metadata in the bytes. Registering the same bytes again is
// Ok; other bytes for a module that already has metadata are a Duplicate.
MetadataStatus RegisterMetadata(std::span<const uint8_t> bytes, MetadataMode mode);
// What was registered for the module, or none.
std::optional<Metadata> RegisteredMetadata(std::string_view moduleName);

// "Ok", "InvalidFormat", ... for the log.
std::string Name(MetadataStatus status);

}  // namespace Engine::Code

ENGINE_ENUM_NAMES(Engine::Code::MetadataStatus, {Engine::Code::MetadataStatus::Ok, "Ok"},
                  {Engine::Code::MetadataStatus::InvalidFormat, "InvalidFormat"},
                  {Engine::Code::MetadataStatus::UnknownModule, "UnknownModule"},
                  {Engine::Code::MetadataStatus::NotSuperSet, "NotSuperSet"},
                  {Engine::Code::MetadataStatus::Duplicate, "Duplicate"})
