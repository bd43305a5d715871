/*
 * Decides which names may go into URLs and cache paths, builds the package file names and
 * percent-encodes text. IsNameCharacter underlies both the name check and the encoder, so a valid
 * name passes through PercentEncode unchanged.
 */
#include "platform/assets/package_names.h"

namespace Engine::Assets {

namespace {

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

bool IsUnreserved(unsigned char c) { return IsNameCharacter(static_cast<char>(c)) || c == '~'; }

}  // namespace

bool IsValidPackageName(std::string_view name)
{
    // The dot names are refused because file systems read them as the current and the parent
    // directory.
    if (name.empty() || name.size() > 128 || name == "." || name == "..") return false;
    for (char c : name) {
        if (!IsNameCharacter(c)) return false;
    }
    return true;
}

std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up still give table indexes from 0 to 15: 0xC3 becomes
        // "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

std::string VersionFileName(std::string_view packageName) { return std::string(packageName) + ".version"; }

std::string ManifestFileName(std::string_view packageName, std::string_view version)
{
    return std::string(packageName) + "_" + std::string(version) + ".manifest.json";
}

}  // namespace Engine::Assets
