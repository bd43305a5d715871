/*
 * Checks an ELF image held in memory and extracts the module's name and ABI version from its
 * declaration section. ReadModuleDeclaration takes the bytes through three stages: the file
 * header, the search of the section table and the parse of the record found. Later stages rely on
 * the checks of earlier ones, and a failed check leaves through Refuse as a ModuleLoadError. The
 * spans passed along are views into the caller's image; the returned name is a copy.
 */
#include "platform/code/module_declaration.h"

#include <elf.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/code/module_abi.h"
#include "platform/code/module_load_error.h"

namespace Engine::Code {

namespace {

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#else
#error "code modules: unsupported machine"
#endif
// ReadStruct and ReadUint32 copy image bytes straight into host integers without swapping, so both
// must use the same byte order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "code modules: the image reader assumes little-endian");

[[noreturn]] void Refuse(std::string_view reason) { throw ModuleLoadError(std::string(reason)); }

// The bytes [offset, offset + size) of the image, or none when they do not
// lie inside it.
std::optional<std::span<const uint8_t>> Range(std::span<const uint8_t> image, uint64_t offset, uint64_t size)
{
    // Written as a subtraction because offset + size could wrap around 64 bits. In a 100-byte
    // image, offset 90 with size 20 fails since 20 > 10; offset 100 with size 0 gives an empty
    // span.
    if (offset > image.size() || size > image.size() - offset) return std::nullopt;
    return image.subspan(offset, size);
}

// Copies instead of casting the pointer, as the bytes may be misaligned for T. The caller must
// have made sure that sizeof(T) bytes are there.
template <class T>
T ReadStruct(std::span<const uint8_t> bytes)
{
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

Elf64_Ehdr ReadHeader(std::span<const uint8_t> image)
{
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
        Refuse("not an ELF image");
    }
    const Elf64_Ehdr header = ReadStruct<Elf64_Ehdr>(image);
    // Class and byte order decide how the later header fields are laid out, so they are checked
    // before those are used.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
        Refuse("not a 64-bit little-endian ELF image");
    }
    if (header.e_type != ET_DYN) Refuse(fmt::format("not a shared object (ELF type {})", header.e_type));
    if (header.e_machine != kHostMachine) {
        Refuse(fmt::format("built for ELF machine {}; this process runs machine {}", header.e_machine, kHostMachine));
    }
    return header;
}

// The bytes of the section named `wanted`, or none when there is no such
// section. Two sections of that name are refused.
std::optional<std::span<const uint8_t>> FindSection(std::span<const uint8_t> image, const Elf64_Ehdr& header,
                                                    std::string_view wanted)
{
    if (header.e_shnum == 0) return std::nullopt;
    if (header.e_shentsize != sizeof(Elf64_Shdr)) Refuse("malformed ELF image: unexpected section header size");
    // Widened to 64 bits before multiplying; the 16-bit count keeps the product far from overflow.
    auto table = Range(image, header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr));
    if (!table) Refuse("malformed ELF image: section headers lie outside the image");
    auto sectionHeader = [&](size_t index) {
        return ReadStruct<Elf64_Shdr>(table->subspan(index * sizeof(Elf64_Shdr), sizeof(Elf64_Shdr)));
    };
    if (header.e_shstrndx >= header.e_shnum) Refuse("malformed ELF image: no section name table");
    const Elf64_Shdr namesHeader = sectionHeader(header.e_shstrndx);
    auto names = Range(image, namesHeader.sh_offset, namesHeader.sh_size);
    if (!names) Refuse("malformed ELF image: the section name table lies outside the image");

    std::optional<std::span<const uint8_t>> found;
    // The loop goes on after a match so that a second section of the same name is noticed.
    for (size_t index = 0; index < header.e_shnum; ++index) {
        const Elf64_Shdr section = sectionHeader(index);
        if (section.sh_name >= names->size()) Refuse("malformed ELF image: a section name lies outside its table");
        const auto* nameStart = reinterpret_cast<const char*>(names->data()) + section.sh_name;
        const size_t room = names->size() - section.sh_name;
        // Bounded by the end of the table: with 5 bytes left and no zero among them, length equals
        // room and the name is refused.
        const size_t length = strnlen(nameStart, room);
        if (length == room) Refuse("malformed ELF image: an unterminated section name");
        if (std::string_view(nameStart, length) != wanted) continue;
        if (found) Refuse(fmt::format("malformed code module: two {} sections", wanted));
        // A section of type SHT_NOBITS, for example, occupies no bytes in the file, so its offset
        // and size would not describe real data.
        if (section.sh_type != SHT_PROGBITS) Refuse(fmt::format("malformed code module: {} holds no data", wanted));
        found = Range(image, section.sh_offset, section.sh_size);
        if (!found) Refuse(fmt::format("malformed code module: {} lies outside the image", wanted));
    }
    return found;
}

uint32_t ReadUint32(std::span<const uint8_t> bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

ModuleDeclaration ParseDeclaration(std::span<const uint8_t> record)
{
    if (record.size() < Detail::kDeclarationHeaderSize ||
        std::memcmp(record.data(), Detail::kDeclarationMagic, sizeof(Detail::kDeclarationMagic)) != 0) {
        Refuse("malformed code module declaration");
    }
    ModuleDeclaration declaration;
    declaration.abiVersion = ReadUint32(record, 8);
    const uint32_t nameSize = ReadUint32(record, 12);
    const std::span<const uint8_t> rest = record.subspan(Detail::kDeclarationHeaderSize);
    // The size test comes before rest[nameSize], keeping that read in range. A 4-byte name needs
    // at least 5 bytes here, the fifth being zero.
    if (nameSize == 0 || nameSize > kMaxModuleNameSize || nameSize >= rest.size() || rest[nameSize] != 0) {
        Refuse("malformed code module declaration: bad name");
    }
    const std::span<const uint8_t> name = rest.first(nameSize);
    // A zero inside the name would make it read shorter as a C string than as a std::string.
    if (std::find(name.begin(), name.end(), uint8_t{0}) != name.end()) {
        Refuse("malformed code module declaration: bad name");
    }
    declaration.fullName.assign(reinterpret_cast<const char*>(name.data()), name.size());
    return declaration;
}

}  // namespace

ModuleDeclaration ReadModuleDeclaration(std::span<const uint8_t> image)
{
    const Elf64_Ehdr header = ReadHeader(image);
    const auto record = FindSection(image, header, Detail::kDeclarationSection);
    if (!record) Refuse("the shared object declares no code module (no ENGINE_CODE_MODULE)");
    return ParseDeclaration(*record);
}

}  // namespace Engine::Code
