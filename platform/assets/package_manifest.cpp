#include "platform/assets/package_manifest.h"

#include <nlohmann/json.hpp>

#include <set>

#include "platform/assets/package_names.h"
#include "platform/core/json_depth.h"

namespace Engine::Assets {

namespace {

using Json = nlohmann::json;

// These bytes open the signed form, so a change here alters what CanonicalBytes returns and
// signatures made over the old bytes no longer match.
constexpr std::string_view kCanonicalHeader = "asset-manifest/1\n";

// A netstring: "<length>:<bytes>,". Length-prefixing makes the canonical
// form injective whatever the fields hold.
void AppendField(std::string& out, std::string_view field)
{
    // The length counts bytes, not characters. "ab" then "c" gives "2:ab,1:c,", while "a" then
    // "bc" gives "1:a,2:bc,", so text can't slide from one field into the next unnoticed.
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += ',';
}

// Upper case is refused, so a hash has a single spelling and can be compared as text with the
// lowercase output of Sha256::FinishHex.
bool IsLowerHex(std::string_view text, size_t length)
{
    if (text.size() != length) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Reads one field of a JSON object with its type checked; throws a
// ManifestError naming the field.
struct ManifestError {
    std::string text;
};

// The returned reference points into the parsed tree and holds only while that tree lives. `where`
// opens the error text, as in: bundle 2 has no "size".
const Json& Member(const Json& object, const char* name, const std::string& where)
{
    auto found = object.find(name);
    if (found == object.end()) throw ManifestError{where + " has no \"" + name + "\""};
    return *found;
}

std::string Text(const Json& object, const char* name, const std::string& where)
{
    const Json& value = Member(object, name, where);
    if (!value.is_string()) throw ManifestError{where + " \"" + name + "\" is not a text"};
    return value.get<std::string>();
}

int64_t Integer(const Json& object, const char* name, const std::string& where, int64_t minimum, int64_t maximum)
{
    const Json& value = Member(object, name, where);
    // A number written as 1.0 parses as floating point and is refused here.
    if (!value.is_number_integer()) throw ManifestError{where + " \"" + name + "\" is not an integer"};
    // The parser keeps non-negative literals as unsigned, and these may exceed int64_t. Comparing
    // them as uint64_t first stops 9223372036854775808 from turning into a negative size. The
    // minimum is tested on the signed branch alone, which suits the zero that the callers pass.
    const bool inRange = value.is_number_unsigned()
                             ? value.get<uint64_t>() <= static_cast<uint64_t>(maximum)
                             : value.get<int64_t>() >= minimum && value.get<int64_t>() <= maximum;
    if (!inRange) throw ManifestError{where + " \"" + name + "\" is out of range"};
    return value.get<int64_t>();
}

const Json& Array(const Json& object, const char* name, const std::string& where)
{
    const Json& value = Member(object, name, where);
    if (!value.is_array()) throw ManifestError{where + " \"" + name + "\" is not an array"};
    return value;
}

void RequireName(const std::string& name, const std::string& what)
{
    if (!IsValidPackageName(name)) throw ManifestError{what + " \"" + name + "\" is not a valid name"};
}

PackageManifest ReadManifest(const Json& root)
{
    if (!root.is_object()) throw ManifestError{"manifest is not a JSON object"};
    PackageManifest manifest;
    // The range given to Integer makes the narrowing cast lossless; the same holds for crc32
    // below.
    manifest.format = static_cast<int32_t>(Integer(root, "format", "manifest", 0, INT32_MAX));
    if (manifest.format != PackageManifest::kFormat) {
        throw ManifestError{"unsupported manifest format " + std::to_string(manifest.format)};
    }
    manifest.package = Text(root, "package", "manifest");
    RequireName(manifest.package, "package name");
    manifest.version = Text(root, "version", "manifest");
    RequireName(manifest.version, "version");

    std::set<std::string> bundleFiles;
    for (const Json& item : Array(root, "bundles", "manifest")) {
        // The count of accepted bundles is the zero-based index of this item, since a refused item
        // ends the whole read.
        const std::string where = "bundle " + std::to_string(manifest.bundles.size());
        if (!item.is_object()) throw ManifestError{where + " is not an object"};
        ManifestBundle bundle;
        bundle.file = Text(item, "file", where);
        RequireName(bundle.file, "bundle file");
        bundle.size = Integer(item, "size", where, 0, INT64_MAX);
        bundle.crc32 = static_cast<uint32_t>(Integer(item, "crc32", where, 0, UINT32_MAX));
        bundle.sha256 = Text(item, "sha256", where);
        if (!IsLowerHex(bundle.sha256, 64)) throw ManifestError{where + " sha256 is not 64 lowercase hex digits"};
        // The set takes a copy of the name and reports a repeat through `second`. This has to come
        // before the move below, after which bundle.file can't be relied on.
        if (!bundleFiles.insert(bundle.file).second) throw ManifestError{"bundle file \"" + bundle.file + "\" is listed twice"};
        manifest.bundles.push_back(std::move(bundle));
    }

    std::set<std::string> assetPaths;
    for (const Json& item : Array(root, "assets", "manifest")) {
        const std::string where = "asset " + std::to_string(manifest.assets.size());
        if (!item.is_object()) throw ManifestError{where + " is not an object"};
        ManifestAsset asset;
        asset.path = Text(item, "path", where);
        if (asset.path.empty()) throw ManifestError{where + " has an empty path"};
        asset.address = Text(item, "address", where);
        for (const Json& tag : Array(item, "tags", where)) {
            if (!tag.is_string()) throw ManifestError{where + " has a tag that is not a text"};
            asset.tags.push_back(tag.get<std::string>());
        }
        asset.bundle = Text(item, "bundle", where);
        // bundleFiles is complete by now, so the order of the two loops matters. An asset's
        // address may be empty and its tags may be an empty array, but both keys must be present.
        if (!bundleFiles.contains(asset.bundle)) {
            throw ManifestError{where + " names bundle \"" + asset.bundle + "\" that the manifest does not list"};
        }
        asset.type = Text(item, "type", where);
        if (!assetPaths.insert(asset.path).second) throw ManifestError{"asset \"" + asset.path + "\" is listed twice"};
        manifest.assets.push_back(std::move(asset));
    }

    auto signature = root.find("signature");
    // The tests run in this order because an end iterator can't be dereferenced and
    // get<std::string> throws on a value that isn't a string. Whether the text is hex isn't
    // checked here.
    if (signature == root.end() || !signature->is_string() || signature->get<std::string>().empty()) {
        throw ManifestError{"manifest is not signed"};
    }
    manifest.signature = signature->get<std::string>();
    return manifest;
}

}  // namespace

// The order of the fields is part of the signed form. Each list is preceded by its count, so a tag
// can't pass for the bundle field after it: no tags gives "1:0,", and one tag ".x" gives
// "1:1,2:.x,".
std::string PackageManifest::CanonicalBytes() const
{
    std::string out(kCanonicalHeader);
    AppendField(out, std::to_string(format));
    AppendField(out, package);
    AppendField(out, version);
    AppendField(out, std::to_string(bundles.size()));
    for (const ManifestBundle& bundle : bundles) {
        AppendField(out, bundle.file);
        AppendField(out, std::to_string(bundle.size));
        AppendField(out, std::to_string(bundle.crc32));
        AppendField(out, bundle.sha256);
    }
    AppendField(out, std::to_string(assets.size()));
    for (const ManifestAsset& asset : assets) {
        AppendField(out, asset.path);
        AppendField(out, asset.address);
        AppendField(out, std::to_string(asset.tags.size()));
        for (const std::string& tag : asset.tags) AppendField(out, tag);
        AppendField(out, asset.bundle);
        AppendField(out, asset.type);
    }
    return out;
}

std::string PackageManifest::ToJson() const
{
    Json bundleList = Json::array();
    for (const ManifestBundle& bundle : bundles) {
        // A braced list made up of name and value pairs becomes a JSON object. Json sorts object
        // keys by default, so the stored text doesn't follow the order written here.
        bundleList.push_back({{"file", bundle.file}, {"size", bundle.size}, {"crc32", bundle.crc32}, {"sha256", bundle.sha256}});
    }
    Json assetList = Json::array();
    for (const ManifestAsset& asset : assets) {
        assetList.push_back({{"path", asset.path},
                             {"address", asset.address},
                             {"tags", asset.tags},
                             {"bundle", asset.bundle},
                             {"type", asset.type}});
    }
    Json root = {{"format", format},        {"package", package}, {"version", version},
                 {"bundles", bundleList},   {"assets", assetList}, {"signature", signature}};
    return root.dump(2) + "\n";
}

// The pointer goes into `bundles` and holds until that vector changes or the manifest goes away;
// null means the file isn't listed.
const ManifestBundle* PackageManifest::FindBundle(std::string_view file) const
{
    for (const ManifestBundle& bundle : bundles) {
        if (bundle.file == file) return &bundle;
    }
    return nullptr;
}

const ManifestAsset* PackageManifest::FindAsset(std::string_view location) const
{
    // Two passes let an address match win over a path match that stands earlier in the list. Empty
    // addresses are skipped, so an empty location doesn't match an asset that has none.
    for (const ManifestAsset& asset : assets) {
        if (!asset.address.empty() && asset.address == location) return &asset;
    }
    for (const ManifestAsset& asset : assets) {
        if (asset.path == location) return &asset;
    }
    return nullptr;
}

ManifestParseResult ParseManifest(std::string_view json)
{
    if (static_cast<int64_t>(json.size()) > kMaxManifestBytes) return {std::nullopt, "manifest is too large"};
    // Parsed before the signature can be checked: the nesting limit keeps a
    // hostile text from building a huge tree first.
    Json root;
    try {
        root = Json::parse(json, JsonDepthLimit<Json>(), false);
    } catch (const JsonTooDeepError& error) {
        return {std::nullopt, std::string("manifest is not valid JSON: ") + error.what()};
    }
    if (root.is_discarded()) return {std::nullopt, "manifest is not valid JSON"};
    try {
        return {ReadManifest(root), {}};
    } catch (const ManifestError& error) {
        return {std::nullopt, error.text};
    } catch (const Json::exception& error) {
        return {std::nullopt, std::string("manifest is malformed: ") + error.what()};
    }
}

}  // namespace Engine::Assets
