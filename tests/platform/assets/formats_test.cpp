// The stored formats and the name rule: package names, cache names, URL
// encoding, manifests with their signatures, bundle archives.
#include <gtest/gtest.h>

#include <functional>

#include "platform/assets/bundle_archive.h"
#include "platform/assets/cache_folder.h"
#include "platform/assets/manifest_signature.h"
#include "platform/assets/package_manifest.h"
#include "platform/assets/package_names.h"
#include "platform/assets/sha256.h"

namespace Engine::Assets {
namespace {

// The cache rule is the stricter one: in the table below, whatever it accepts is a valid package
// name too, but not the other way round.
struct NameCase {
    std::string name;
    bool validPackageName;
    bool safeCacheName;
};

TEST(PackageNames, NameRuleAndCacheRule)
{
    // 128 characters is the longest name accepted. The name with a zero byte is built with an
    // explicit length, since a plain literal would end at the zero and leave just "a", which is
    // valid.
    const NameCase cases[] = {
        {"game", true, true},
        {"1.0.3", true, true},
        {"A-z_0.9", true, true},
        {std::string(128, 'a'), true, true},
        {std::string(129, 'a'), false, false},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {"a..b", true, false},  // allowed by the rule, refused by the cache
        {"../etc", false, false},
        {"a/b", false, false},
        {"a\\b", false, false},
        {"/abs", false, false},
        {std::string("a\0b", 3), false, false},
        {"a b", false, false},
        {"a%2e", false, false},
        {"caf\xC3\xA9", false, false},
        {"<!DOCTYPE", false, false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(IsValidPackageName(c.name), c.validPackageName) << c.name;
        EXPECT_EQ(IsSafeCacheName(c.name), c.safeCacheName) << c.name;
    }
}

TEST(PackageNames, PercentEncodingKeepsValidNamesAndEscapesTheRest)
{
    EXPECT_EQ(PercentEncode("game_1.0.3.manifest.json"), "game_1.0.3.manifest.json");
    // The percent sign is escaped as well, otherwise decoding the result could not give back the
    // original text.
    EXPECT_EQ(PercentEncode("a b/c?d#e%"), "a%20b%2Fc%3Fd%23e%25");
    // Encoding works on bytes, so one character of two UTF-8 bytes becomes two escapes.
    EXPECT_EQ(PercentEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(VersionFileName("game"), "game.version");
    EXPECT_EQ(ManifestFileName("game", "1.2"), "game_1.2.manifest.json");
}

TEST(CacheFolderPaths, RefuseNamesThatLeaveTheFolder)
{
    CacheFolder cache("/tmp/cache-root");
    EXPECT_EQ(cache.BundlePath("b.bundle"), std::filesystem::path("/tmp/cache-root/bundles/b.bundle"));
    // "x..y" shows that the path functions apply the cache rule, not the wider package rule, which
    // allows two dots inside a name.
    for (const char* name : {"../x", "..", "/etc/passwd", "a/b", "a\\b", "x..y"}) {
        EXPECT_FALSE(cache.BundlePath(name)) << name;
        EXPECT_FALSE(cache.ManifestPath(name)) << name;
        EXPECT_FALSE(cache.TemporaryPath(name)) << name;
    }
    // Each call gives another path, so two downloads of the same bundle never write to one
    // temporary file. A caller must keep the path it was given, as asking again does not return
    // it.
    EXPECT_NE(*cache.TemporaryPath("b.bundle"), *cache.TemporaryPath("b.bundle"));
}

// Still unsigned; tests that need a signature add it. Other tests replace pieces of its JSON by
// their exact text, so changing a value here means changing those too.
PackageManifest SampleManifest()
{
    PackageManifest manifest;
    manifest.package = "game";
    manifest.version = "1.0.0";
    manifest.bundles.push_back({"game_code.bundle", 12, 0x12345678u, Sha256::HexOf("twelve bytes")});
    manifest.assets.push_back({"Code/Game.dll.bytes", "Game.dll", {".dll.bytes"}, "game_code.bundle", "Engine.TextAsset"});
    return manifest;
}

class SignedManifest : public ::testing::Test {
protected:
    ManifestSigner signer = ManifestSigner::Generate();
    // Built from the signer's key, so it has to be declared after it. Each test gets a fresh key
    // pair.
    ManifestVerifier verifier = *ManifestVerifier::FromPublicKeyHex(signer.PublicKeyHex());
};

TEST_F(SignedManifest, RoundTripsThroughJsonAndVerifies)
{
    PackageManifest manifest = SampleManifest();
    signer.Sign(manifest);
    ManifestParseResult parsed = ParseManifest(manifest.ToJson());
    ASSERT_TRUE(parsed.manifest) << parsed.error;
    // The signature can only survive the trip through JSON if the parsed manifest yields exactly
    // the same canonical bytes.
    EXPECT_EQ(parsed.manifest->CanonicalBytes(), manifest.CanonicalBytes());
    EXPECT_TRUE(verifier.Verify(*parsed.manifest));
}

TEST_F(SignedManifest, AnyChangedFieldBreaksTheSignature)
{
    PackageManifest signedManifest = SampleManifest();
    signer.Sign(signedManifest);
    // Each function changes one thing. The digest and the signature pick a character that differs
    // from the present one, because writing a fixed one could leave the random value unchanged.
    // Splitting the tag ".dll.bytes" into ".dll" and ".bytes" leaves the joined text the same, so
    // only the lengths differ.
    const std::function<void(PackageManifest&)> tampers[] = {
        [](PackageManifest& m) { m.package = "gamf"; },
        [](PackageManifest& m) { m.version = "1.0.1"; },
        [](PackageManifest& m) { m.bundles[0].size = 13; },
        [](PackageManifest& m) { m.bundles[0].crc32 ^= 1; },
        [](PackageManifest& m) { m.bundles[0].sha256[0] = m.bundles[0].sha256[0] == 'a' ? 'b' : 'a'; },
        [](PackageManifest& m) { m.bundles[0].file = "game_other.bundle"; },
        [](PackageManifest& m) { m.assets[0].path = "Code/Evil.dll.bytes"; },
        [](PackageManifest& m) { m.assets[0].address = "corelib.dll"; },
        [](PackageManifest& m) { m.assets[0].tags.push_back("x"); },
        [](PackageManifest& m) { m.assets[0].type = "Other"; },
        // Moving bytes between adjacent fields keeps the concatenation: the
        // length prefixes must still tell them apart.
        [](PackageManifest& m) { m.assets[0].tags = {".dll", ".bytes"}; },
        [](PackageManifest& m) { m.signature[10] = m.signature[10] == '0' ? '1' : '0'; },
    };
    for (size_t i = 0; i < std::size(tampers); ++i) {
        // Starts from a new copy, so that no failure can be due to an earlier change.
        PackageManifest tampered = signedManifest;
        tampers[i](tampered);
        EXPECT_FALSE(verifier.Verify(tampered)) << "tamper " << i;
    }
    // The counterpart: the untouched manifest still passes, so the refusals come from the changes
    // and not from a verifier that refuses everything.
    EXPECT_TRUE(verifier.Verify(signedManifest));
}

TEST_F(SignedManifest, AnotherKeyDoesNotVerify)
{
    PackageManifest manifest = SampleManifest();
    // The signature is well formed and right for its own key, so only the key makes the check
    // fail.
    ManifestSigner::Generate().Sign(manifest);
    EXPECT_FALSE(verifier.Verify(manifest));
}

TEST_F(SignedManifest, PrivateKeyPemRoundTrips)
{
    const ManifestSigner loaded = ManifestSigner::FromPrivateKeyPem(signer.PrivateKeyPem());
    EXPECT_EQ(loaded.PublicKeyHex(), signer.PublicKeyHex());
    // A bad PEM throws, while a bad public key, as the next test shows, gives an empty result and
    // an error text.
    EXPECT_THROW(ManifestSigner::FromPrivateKeyPem("not a key"), std::runtime_error);
}

TEST(ManifestVerifierKeys, RefuseKeysThatAreNot32Bytes)
{
    std::string error;
    EXPECT_FALSE(ManifestVerifier::FromPublicKeyHex("", &error));
    // 62 digits are whole bytes, but only 31 of them. The next line has the right length with a
    // character that is not a hex digit.
    EXPECT_FALSE(ManifestVerifier::FromPublicKeyHex(std::string(62, 'a'), &error));
    EXPECT_FALSE(ManifestVerifier::FromPublicKeyHex(std::string(64, 'g'), &error));
    EXPECT_EQ(error, "the manifest public key is not 64 hex digits");
    // The error pointer may be left out.
    EXPECT_TRUE(ManifestVerifier::FromPublicKeyHex(std::string(64, 'a')));
}

// Returns the text unchanged when the piece is not found. A case below would then parse
// successfully and fail its test, so a change in the JSON layout does not slip by unnoticed.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ManifestParsing, RefusesBrokenManifestsWithAClearError)
{
    PackageManifest manifest = SampleManifest();
    // Has the form of a signature but is none. Parsing accepts it, so a parsed manifest still has
    // to be passed to Verify.
    manifest.signature = std::string(128, 'a');
    const std::string good = manifest.ToJson();
    // The cases are edits of this text, so it must parse by itself, or their errors would say
    // nothing about the edits.
    ASSERT_TRUE(ParseManifest(good).manifest);
    const std::string sha = manifest.bundles[0].sha256;
    const std::pair<std::string, std::string> cases[] = {
        {"{", "manifest is not valid JSON"},
        {"[]", "manifest is not a JSON object"},
        {ReplaceOnce(good, "\"format\": 1", "\"format\": 2"), "unsupported manifest format 2"},
        {ReplaceOnce(good, "\"signature\": \"" + std::string(128, 'a') + "\"", "\"signature\": \"\""), "manifest is not signed"},
        {ReplaceOnce(good, "\"version\": \"1.0.0\"", "\"version\": \"../1\""), "version \"../1\" is not a valid name"},
        {ReplaceOnce(good, "\"file\": \"game_code.bundle\"", "\"file\": \"../../x\""), "bundle file \"../../x\" is not a valid name"},
        {ReplaceOnce(good, "\"size\": 12", "\"size\": -1"), "bundle 0 \"size\" is out of range"},
        {ReplaceOnce(good, sha, "ABC"), "bundle 0 sha256 is not 64 lowercase hex digits"},
        {ReplaceOnce(good, "\"bundle\": \"game_code.bundle\"", "\"bundle\": \"missing.bundle\""),
         "asset 0 names bundle \"missing.bundle\" that the manifest does not list"},
        {ReplaceOnce(good, "\"package\": \"game\",", ""), "manifest has no \"package\""},
    };
    for (const auto& [json, error] : cases) {
        ManifestParseResult parsed = ParseManifest(json);
        EXPECT_FALSE(parsed.manifest) << error;
        EXPECT_EQ(parsed.error, error);
    }
    // One byte above the limit. The text is only spaces, so the size has to be checked before the
    // JSON for this message to appear.
    EXPECT_EQ(ParseManifest(std::string(kMaxManifestBytes + 1, ' ')).error, "manifest is too large");
}

// The limit stops the parse at the first level too deep, before the rest
// of the text is read, so a huge nest costs no more than a short one.
TEST(ManifestParsing, RefusesNestingDeeperThanTheJsonLimit)
{
    const std::string tooDeep = "JSON nested deeper than 64 levels";
    // The object counts as a level: 1 + 62 arrays make 63, which is allowed. The parse then goes
    // on to the first missing field, which proves the nesting was accepted.
    const std::string nested63 = "{\"x\":" + std::string(62, '[') + std::string(62, ']') + "}";
    EXPECT_EQ(ParseManifest(nested63).error, "manifest has no \"format\"");  // read as JSON
    const std::string nested65 = "{\"x\":" + std::string(64, '[') + std::string(64, ']') + "}";
    EXPECT_EQ(ParseManifest(nested65).error, "manifest is not valid JSON: " + tooDeep);
    // These brackets are never closed. The depth error shows that the parser gave up at the limit
    // and did not reach the end of the text.
    EXPECT_EQ(ParseManifest(std::string(kMaxManifestBytes, '[')).error, "manifest is not valid JSON: " + tooDeep);
}

TEST(ManifestLookup, AddressesComeBeforePaths)
{
    PackageManifest manifest = SampleManifest();
    // The path of this asset equals the address of the first one, so "Game.dll" matches both. The
    // lookup must return the first, whose address it is.
    manifest.assets.push_back({"Game.dll", "", {}, "game_code.bundle", "Engine.TextAsset"});
    EXPECT_EQ(manifest.FindAsset("Game.dll")->path, "Code/Game.dll.bytes");
    EXPECT_EQ(manifest.FindAsset("Code/Game.dll.bytes")->address, "Game.dll");
    EXPECT_EQ(manifest.FindAsset("nothing"), nullptr);
}

TEST(BundleArchive, RoundTripsEntriesInOrder)
{
    // The data starts with a zero byte, so it needs an explicit length. The second entry checks
    // that empty data is kept as an entry and not dropped.
    const std::vector<BundleEntry> entries = {{"Code/A.dll.bytes", std::string("\0\1\2", 3)}, {"Code/A.pdb.bytes", ""}};
    BundleReadResult read = ReadBundleArchive(WriteBundleArchive(entries));
    ASSERT_TRUE(read.entries) << read.error;
    ASSERT_EQ(read.entries->size(), 2u);
    EXPECT_EQ((*read.entries)[0].name, "Code/A.dll.bytes");
    EXPECT_EQ((*read.entries)[0].data, std::string("\0\1\2", 3));
    EXPECT_EQ((*read.entries)[1].data, "");
}

TEST(BundleArchive, RefusesDamagedArchives)
{
    const std::string archive = WriteBundleArchive({{"a", "hello"}, {"b", "world"}});
    std::string badCount = archive;
    // Byte 12 belongs to the entry count. The raised count is compared with the archive's size, so
    // it is refused before any entry is read.
    badCount[12] = '\xFF';
    std::string badFormat = archive;
    // Byte 8 belongs to the format number, right after the magic. Cutting the archive at 10 bytes
    // therefore leaves the magic whole and breaks the header.
    badFormat[8] = 2;
    const std::pair<std::string, std::string> cases[] = {
        {"", "not a bundle archive (bad magic)"},
        {"PK\3\4 zip", "not a bundle archive (bad magic)"},
        {archive.substr(0, 10), "bundle archive header is truncated"},
        {badFormat, "unsupported bundle archive format 2"},
        {badCount, "bundle archive entry count exceeds its size"},
        {archive.substr(0, archive.size() - 1), "bundle archive entry is truncated"},
        {archive + "x", "bundle archive has trailing bytes"},
    };
    for (const auto& [bytes, error] : cases) EXPECT_EQ(ReadBundleArchive(bytes).error, error);
    // Every prefix is refused, never over-read (ASan watches).
    for (size_t length = 0; length < archive.size(); ++length) {
        EXPECT_FALSE(ReadBundleArchive(archive.substr(0, length)).entries) << length;
    }
}

TEST(BundleArchive, AssetObjectNames)
{
    // The folder goes first, then the last extension only: "Game.dll.bytes" keeps its ".dll". The
    // dot in "dir.x/file" belongs to the folder and must not cut the name.
    const std::pair<std::string, std::string> cases[] = {
        {"Code/Game.dll.bytes", "Game.dll"}, {"Game.pdb", "Game"}, {"a/b/noext", "noext"}, {"dir.x/file", "file"}};
    for (const auto& [path, name] : cases) EXPECT_EQ(AssetObjectName(path), name) << path;
}

TEST(Sha256Hex, KnownDigestAndHexRoundTrip)
{
    // The published test digest of "abc", so the hash is checked against the standard and not only
    // against itself.
    EXPECT_EQ(Sha256::HexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(*FromHex(ToHex(std::string("\x00\xff\x10", 3))), std::string("\x00\xff\x10", 3));
    // An odd number of digits cannot form whole bytes, and the next line has the right count but
    // no hex digits. Both give an empty result.
    EXPECT_FALSE(FromHex("abc"));
    EXPECT_FALSE(FromHex("zz"));
}

}  // namespace
}  // namespace Engine::Assets
