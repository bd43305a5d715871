/*
 * Packs named byte entries into one flat archive and reads them back. The layout is the magic, a
 * 4-byte format and a 4-byte entry count, then for each entry a 4-byte name length, the name, an
 * 8-byte data length and the data. Reading follows the same order through a bounds-checked cursor
 * and returns either every entry or an error text, never a partial list. Deriving an object's name
 * from its path is a separate helper.
 */
#include "platform/assets/bundle_archive.h"


namespace Engine::Assets {

namespace {

constexpr std::string_view kMagic{"ABNDL\r\n\x1a", 8};
constexpr uint32_t kFormat = 1;

// Writes the lowest byte first whatever the host's byte order: 258 in 4 bytes becomes 02 01 00 00.
// Bits beyond `bytes` are dropped.
void PutLittleEndian(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads little-endian numbers and byte runs, refusing to pass the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool Number(uint64_t& value, int bytes)
    {
        if (Remaining() < static_cast<size_t>(bytes)) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            // The step through unsigned char matters: a negative char would be sign-extended and
            // set all the higher bits.
            value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[position_ + i])) << (8 * i);
        }
        position_ += bytes;
        return true;
    }
    bool Run(uint64_t length, std::string& out)
    {
        // Compared as 64 bits before any narrowing or addition, so a huge length cannot wrap the
        // position. A refused read leaves the position where it was.
        if (length > Remaining()) return false;
        out.assign(bytes_.substr(position_, static_cast<size_t>(length)));
        position_ += static_cast<size_t>(length);
        return true;
    }
    // Cannot underflow, because the position advances only after a check against this value.
    size_t Remaining() const { return bytes_.size() - position_; }

private:
    std::string_view bytes_;
    size_t position_ = 0;
};

BundleReadResult Refuse(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

std::string WriteBundleArchive(const std::vector<BundleEntry>& entries)
{
    std::string out(kMagic);
    PutLittleEndian(out, kFormat, 4);
    PutLittleEndian(out, entries.size(), 4);
    for (const BundleEntry& entry : entries) {
        PutLittleEndian(out, entry.name.size(), 4);
        out += entry.name;
        PutLittleEndian(out, entry.data.size(), 8);
        out += entry.data;
    }
    return out;
}

BundleReadResult ReadBundleArchive(std::string_view bytes)
{
    // Input shorter than the magic gives a shorter view, which compares unequal and is refused
    // here.
    if (bytes.substr(0, kMagic.size()) != kMagic) return Refuse("not a bundle archive (bad magic)");
    Reader reader(bytes.substr(kMagic.size()));
    uint64_t format = 0;
    uint64_t count = 0;
    if (!reader.Number(format, 4) || !reader.Number(count, 4)) return Refuse("bundle archive header is truncated");
    if (format != kFormat) return Refuse("unsupported bundle archive format " + std::to_string(format));
    // Each entry needs at least 12 header bytes: a count beyond that is damage.
    if (count > reader.Remaining() / 12) return Refuse("bundle archive entry count exceeds its size");
    // Allocated only after the count check, which bounds it by the input's size: 30 bytes left
    // allow at most 2 entries.
    std::vector<BundleEntry> entries(static_cast<size_t>(count));
    for (BundleEntry& entry : entries) {
        uint64_t nameLength = 0;
        uint64_t dataLength = 0;
        if (!reader.Number(nameLength, 4) || !reader.Run(nameLength, entry.name) || !reader.Number(dataLength, 8) ||
            !reader.Run(dataLength, entry.data)) {
            return Refuse("bundle archive entry is truncated");
        }
    }
    if (reader.Remaining() != 0) return Refuse("bundle archive has trailing bytes");
    return {std::move(entries), {}};
}

std::string AssetObjectName(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    // A dot in first place does not start an extension, so ".bytes" stays whole instead of
    // becoming empty, while "a/b.tar.gz" gives "b.tar".
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

}  // namespace Engine::Assets
