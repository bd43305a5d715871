// Metadata of built-in modules: the format and registration in super-set mode.

#include <gtest/gtest.h>

#include "platform/code/metadata.h"
#include "platform/code/module.h"
#include "platform/code/module_loader.h"
#include "tests/platform/code/module_files.h"

namespace CodeTests {
namespace {

using Engine::Code::DecodeMetadata;
using Engine::Code::EncodeMetadata;
using Engine::Code::Metadata;
using Engine::Code::MetadataMode;
using Engine::Code::MetadataStatus;
using Engine::Code::RegisterMetadata;

// Dereferences the lookup without a check; it relies on the test program declaring itself as a
// built-in module under exactly this name.
const Engine::Code::Module& Host() { return *Engine::Code::FindModule("CodeTests.Host"); }

// The host's types and one more: the metadata every test registers for the
// host, so that the tests hold in any order within one process.
Metadata HostSuperSet()
{
    // Starts from the module's full type list, so adding a name keeps it a super-set, and a strict
    // one.
    Metadata metadata = Engine::Code::MetadataOf(Host());
    metadata.typeNames.push_back("Protocols.NotInTheProgram");
    return metadata;
}

TEST(MetadataTest, EncodedMetadataReadsBack)
{
    // The names cover a plain type, one with a plus sign, and one that begins with a three-byte
    // UTF-8 character.
    const Metadata metadata{"App.Core", {"A.B", "A.B+C", "\xE4\xB8\xAD.D"}};
    const std::vector<uint8_t> bytes = EncodeMetadata(metadata);
    EXPECT_EQ(DecodeMetadata(bytes), metadata);
    // Magic, version 1, the module name with its 16-bit length.
    const std::vector<uint8_t> head{'E', 'M', 'D', 'T', 1, 0, 8, 0, 'A', 'p', 'p', '.', 'C', 'o', 'r', 'e', 3, 0, 0, 0};
    // Compares only the first 20 bytes: 4 of magic, 2 of version, 2 of name length, 8 of name and
    // 4 of type count (3), with the low byte first in each number.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // A module without types is valid metadata, unlike a module without a name.
    const Metadata empty{"App.Core", {}};
    EXPECT_EQ(DecodeMetadata(EncodeMetadata(empty)), empty);
}

TEST(MetadataTest, MalformedBytesAreNotMetadata)
{
    // The name fills bytes 8 to 15, so the type count starts at byte 16. The last byte is the C of
    // "A.C"; changing it to B lists "A.B" twice.
    const std::vector<uint8_t> good = EncodeMetadata({"App.Core", {"A.B", "A.C"}});
    // Works on a copy, so each case differs from the good bytes in one respect only.
    auto changed = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"magic", changed([](auto& b) { b[0] = 'X'; })},
        {"version", changed([](auto& b) { b[4] = 2; })},
        {"truncated", changed([](auto& b) { b.pop_back(); })},
        {"trailing byte", changed([](auto& b) { b.push_back(0); })},
        {"count beyond the bytes", changed([](auto& b) { b[16] = 0xFF; })},
        {"empty module name", {'E', 'M', 'D', 'T', 1, 0, 0, 0, 0, 0, 0, 0}},
        {"type listed twice", changed([](auto& b) { b.back() = 'B'; })},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeMetadata(c.bytes), std::nullopt) << c.name;
        // Registering must report the format error itself, before the module name or its types
        // matter.
        EXPECT_EQ(RegisterMetadata(c.bytes, MetadataMode::SuperSet), MetadataStatus::InvalidFormat) << c.name;
    }
    // The encoder refuses what the decoder would not accept: an empty module name here, then an
    // empty type name and a repeated one.
    EXPECT_THROW(EncodeMetadata({"", {}}), std::invalid_argument);
    EXPECT_THROW(EncodeMetadata({"App.Core", {""}}), std::invalid_argument);
    EXPECT_THROW(EncodeMetadata({"App.Core", {"A", "A"}}), std::invalid_argument);
}

TEST(MetadataTest, ASuperSetOfABuiltInModuleRegistersOnce)
{
    const std::vector<uint8_t> bytes = EncodeMetadata(HostSuperSet());
    EXPECT_EQ(RegisterMetadata(bytes, MetadataMode::SuperSet), MetadataStatus::Ok);
    EXPECT_EQ(Engine::Code::RegisteredMetadata("CodeTests.Host"), HostSuperSet());
    // The same bytes again (a retry): Ok; other metadata for the module: refused.
    EXPECT_EQ(RegisterMetadata(bytes, MetadataMode::SuperSet), MetadataStatus::Ok);
    // This is also a super-set of the host's types, so the refusal can only be about the metadata
    // already registered.
    Metadata other = HostSuperSet();
    other.typeNames.push_back("Protocols.AnotherOne");
    EXPECT_EQ(RegisterMetadata(EncodeMetadata(other), MetadataMode::SuperSet), MetadataStatus::Duplicate);
    // The refused attempt has not replaced the first registration.
    EXPECT_EQ(Engine::Code::RegisteredMetadata("CodeTests.Host"), HostSuperSet());
}

TEST(MetadataTest, MetadataMustListEveryTypeOfABuiltInModule)
{
    // Makes the third case meaningful: Game.Patch is really loaded, yet it counts as unknown
    // because it is not built in.
    Engine::Code::LoadModule(ReadFileBytes(GAME_PATCH_MODULE_PATH));
    Metadata missingOne = Engine::Code::MetadataOf(Host());
    // Calling pop_back on an empty vector is undefined, so the test stops here if the host lists
    // no types.
    ASSERT_FALSE(missingOne.typeNames.empty());
    missingOne.typeNames.pop_back();
    struct Case {
        const char* name;
        Metadata metadata;
        MetadataStatus status;
    };
    const Case cases[] = {
        {"a type left out", missingOne, MetadataStatus::NotSuperSet},
        {"no such module", {"App.Missing", {"A.B"}}, MetadataStatus::UnknownModule},
        {"a loaded module", {"Game.Patch", {"PatchScripts.GameApp", "Protocols.Ping"}}, MetadataStatus::UnknownModule},
    };
    for (const Case& c : cases) {
        // A left-out type gives NotSuperSet even if another test has registered the host already,
        // so that check comes before the one for duplicates.
        EXPECT_EQ(RegisterMetadata(EncodeMetadata(c.metadata), MetadataMode::SuperSet), c.status) << c.name;
        // Asks only that the refused metadata was not stored. The host may hold the super-set from
        // another test, so expecting nothing at all would depend on the order.
        EXPECT_NE(Engine::Code::RegisteredMetadata(c.metadata.moduleName), c.metadata) << c.name;
    }
}

TEST(MetadataTest, EveryStatusHasAName)
{
    EXPECT_EQ(Engine::Code::Name(MetadataStatus::Ok), "Ok");
    EXPECT_EQ(Engine::Code::Name(MetadataStatus::InvalidFormat), "InvalidFormat");
    EXPECT_EQ(Engine::Code::Name(MetadataStatus::UnknownModule), "UnknownModule");
    EXPECT_EQ(Engine::Code::Name(MetadataStatus::NotSuperSet), "NotSuperSet");
    EXPECT_EQ(Engine::Code::Name(MetadataStatus::Duplicate), "Duplicate");
    // Fixes the number as well as the name, so that zero keeps meaning success.
    EXPECT_EQ(static_cast<int32_t>(MetadataStatus::Ok), 0);
}

}  // namespace
}  // namespace CodeTests
