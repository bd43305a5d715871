/*
 * Converts lists of a module's type names to and from a compact byte format, and keeps the lists
 * accepted for built-in modules in one process-wide map. Encoding and decoding apply the same name
 * limits and duplicate check, so what one writes the other reads back. Registration decodes the
 * bytes, checks the result against the live module, and only then takes the map's lock to store
 * it. Lookups take the same lock and hand out copies, so callers hold no reference into the map.
 */
#include "platform/code/metadata.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/code/module.h"
#include "platform/code/module_declaration.h"

namespace Engine::Code {

namespace {

constexpr uint8_t kMagic[4] = {'E', 'M', 'D', 'T'};
constexpr uint16_t kFormatVersion = 1;

// The raw bytes are kept beside the decoded form because a repeated registration is judged by
// comparing bytes.
struct MetadataRegistry {
    std::mutex mutex;
    struct Entry {
        std::vector<uint8_t> bytes;
        Metadata metadata;
    };
    // The transparent comparator lets find take a string_view without building a std::string.
    std::map<std::string, Entry, std::less<>> byModule;
};

// The registry is never deleted, so a lookup made during static destruction still finds a live map
// and mutex.
MetadataRegistry& Registry()
{
    static MetadataRegistry* registry = new MetadataRegistry();
    return *registry;
}

bool HasDuplicates(const std::vector<std::string>& names)
{
    // The views point into names, which must stay unchanged while the set is in use.
    std::set<std::string_view> seen;
    for (const std::string& name : names) {
        if (!seen.insert(name).second) return true;
    }
    return false;
}

bool ValidTypeName(std::string_view name) { return !name.empty() && name.size() <= kMaxMetadataTypeNameSize; }

bool ValidModuleName(std::string_view name) { return !name.empty() && name.size() <= kMaxModuleNameSize; }

class Writer {
public:
    void Bytes(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }
    void Uint16(uint16_t value) { Bytes(&value, sizeof(value)); }
    void Uint32(uint32_t value) { Bytes(&value, sizeof(value)); }
    void Text16(std::string_view text)
    {
        // The length prefix has 16 bits. Callers check names first; a type name of at most 1024
        // bytes fits.
        Uint16(static_cast<uint16_t>(text.size()));
        Bytes(text.data(), text.size());
    }
    std::vector<uint8_t> Take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// Reads little-endian fields; every read fails once the input is short.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // A failed read consumes nothing and leaves the output untouched.
    bool Bytes(void* out, size_t size)
    {
        if (size > bytes_.size()) return false;
        std::memcpy(out, bytes_.data(), size);
        bytes_ = bytes_.subspan(size);
        return true;
    }
    bool Uint16(uint16_t& value) { return Bytes(&value, sizeof(value)); }
    bool Uint32(uint32_t& value) { return Bytes(&value, sizeof(value)); }
    bool Text16(std::string& text)
    {
        uint16_t size = 0;
        // If the text is cut short, the two length bytes are already consumed, so the caller has
        // to give up on the input.
        if (!Uint16(size) || size > bytes_.size()) return false;
        text.assign(reinterpret_cast<const char*>(bytes_.data()), size);
        bytes_ = bytes_.subspan(size);
        return true;
    }
    size_t Remaining() const { return bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace

// All checks run before the first byte is written. Module "Game" with types "A" and "BC" gives 4 +
// 2 + (2 + 4) + 4 + (2 + 1) + (2 + 2) = 23 bytes.
std::vector<uint8_t> EncodeMetadata(const Metadata& metadata)
{
    if (!ValidModuleName(metadata.moduleName)) throw std::invalid_argument("metadata: bad module name");
    if (!std::all_of(metadata.typeNames.begin(), metadata.typeNames.end(), ValidTypeName)) {
        throw std::invalid_argument("metadata: bad type name");
    }
    if (HasDuplicates(metadata.typeNames)) throw std::invalid_argument("metadata: a type name is listed twice");
    Writer writer;
    writer.Bytes(kMagic, sizeof(kMagic));
    writer.Uint16(kFormatVersion);
    writer.Text16(metadata.moduleName);
    writer.Uint32(static_cast<uint32_t>(metadata.typeNames.size()));
    for (const std::string& name : metadata.typeNames) writer.Text16(name);
    return writer.Take();
}

std::optional<Metadata> DecodeMetadata(std::span<const uint8_t> bytes)
{
    Reader reader(bytes);
    uint8_t magic[sizeof(kMagic)];
    uint16_t version = 0;
    Metadata metadata;
    uint32_t count = 0;
    if (!reader.Bytes(magic, sizeof(magic)) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) return std::nullopt;
    if (!reader.Uint16(version) || version != kFormatVersion) return std::nullopt;
    if (!reader.Text16(metadata.moduleName) || !ValidModuleName(metadata.moduleName)) return std::nullopt;
    if (!reader.Uint32(count)) return std::nullopt;
    // Each name takes at least three bytes: no reservation beyond what the input can hold.
    if (count > reader.Remaining() / 3) return std::nullopt;
    metadata.typeNames.resize(count);
    for (std::string& name : metadata.typeNames) {
        if (!reader.Text16(name) || !ValidTypeName(name)) return std::nullopt;
    }
    if (reader.Remaining() != 0 || HasDuplicates(metadata.typeNames)) return std::nullopt;
    return metadata;
}

Metadata MetadataOf(const Module& module)
{
    Metadata metadata{module.FullName(), {}};
    std::set<std::string_view> listed;
    for (const Type* type : module.Types()) {
        // Two classes of one module may share a full name; listing it once keeps EncodeMetadata
        // from throwing on the result.
        if (listed.insert(type->FullName()).second) metadata.typeNames.push_back(type->FullName());
    }
    return metadata;
}

// The checks run in a fixed order, so bytes that miss a type give NotSuperSet even when the module
// already has metadata.
MetadataStatus RegisterMetadata(std::span<const uint8_t> bytes, MetadataMode mode)
{
    std::optional<Metadata> metadata = DecodeMetadata(bytes);
    if (!metadata) return MetadataStatus::InvalidFormat;
    const Module* module = FindModule(metadata->moduleName);
    if (module == nullptr || !module->IsBuiltIn()) return MetadataStatus::UnknownModule;
    switch (mode) {
    case MetadataMode::SuperSet: {
        // For a module with types A and B, a list of A, B, C passes, while A, C is refused because
        // B is missing.
        const std::set<std::string_view> listed(metadata->typeNames.begin(), metadata->typeNames.end());
        for (const Type* type : module->Types()) {
            if (!listed.contains(type->FullName())) return MetadataStatus::NotSuperSet;
        }
        break;
    }
    }

    // Locked only after the module queries, which take the module list's own lock, so the two
    // locks are never nested here.
    MetadataRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto known = registry.byModule.find(metadata->moduleName);
    if (known != registry.byModule.end()) {
        // Bytes are compared, not meaning: the same type names in another order count as
        // Duplicate. The first registration stays in place either way.
        return std::ranges::equal(known->second.bytes, bytes) ? MetadataStatus::Ok : MetadataStatus::Duplicate;
    }
    // The key needs its own copy, since the metadata that holds the name is moved into the entry
    // in the same call.
    std::string moduleName = metadata->moduleName;
    registry.byModule.emplace(std::move(moduleName),
                              MetadataRegistry::Entry{{bytes.begin(), bytes.end()}, std::move(*metadata)});
    return MetadataStatus::Ok;
}

std::optional<Metadata> RegisteredMetadata(std::string_view moduleName)
{
    MetadataRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto known = registry.byModule.find(moduleName);
    if (known == registry.byModule.end()) return std::nullopt;
    return known->second.metadata;
}

std::string Name(MetadataStatus status) { return EnumName(status); }

}  // namespace Engine::Code
