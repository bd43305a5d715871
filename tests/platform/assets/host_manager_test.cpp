// The real manager against loopback content servers: the whole host-mode
// road, the warm cache, the fault matrix, resuming after an interrupted
// download, tampered and unsigned manifests, and names that would leave
// the cache.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>

#include "platform/assets/bundle_archive.h"
#include "platform/assets/package_names.h"
#include "platform/assets/sha256.h"
#include "platform/core/log.h"
#include "platform/engine/type.h"
#include "platform/resources/settings_asset.h"
#include "platform/resources/text_asset.h"
#include "tests/platform/assets/content_fixture.h"

namespace Engine::Assets::Testing {
namespace {

using Fault = ::Testing::ContentServer::Fault;

// The reference points into the manifest passed in, so that manifest must outlive it. Tests that
// call this keep the result of Publish in a local for that reason.
const ManifestBundle& BundleNamed(const PackageManifest& manifest, const std::string& name)
{
    // The underscores on both sides tie the match to a whole part of the file name: "art" finds
    // "..._art_..." but not a name that merely contains those letters. The first match wins. The
    // name has to be in the manifest, because the iterator is dereferenced without a comparison to
    // end().
    auto found = std::find_if(manifest.bundles.begin(), manifest.bundles.end(),
                              [&](const ManifestBundle& b) { return b.file.find("_" + name + "_") != std::string::npos; });
    return *found;
}

int64_t TotalBytes(const PackageManifest& manifest)
{
    // Summed in 64 bits to match the byte counts the downloader and the load handles report. A
    // manifest without bundles gives 0.
    int64_t total = 0;
    for (const ManifestBundle& bundle : manifest.bundles) total += bundle.size;
    return total;
}

std::vector<std::string> Names(const AssetHandle& handle)
{
    // The order of the handle's objects is kept, so comparing the result with a literal list
    // checks the order as well as the names.
    std::vector<std::string> names;
    for (const Ref<Object>& object : handle.AllAssetObjects()) names.push_back(object->Name());
    return names;
}

// Adds nothing to the fixture and only gives the suite its name. GoogleTest builds a new fixture
// object for each test, so members such as manager_, player_ and the two servers do not carry over
// from one test to the next.
class HostManager : public ContentFixture {};

TEST_F(HostManager, HostRoadFromVersionToLoadedAssets)
{
    // The manifest returned by Publish is the yardstick for the byte totals and file names checked
    // below.
    const PackageManifest published = Publish("1.0.0");
    auto package = manager_->CreatePackage("game");
    ASSERT_EQ(Run(package->InitializeAsync(HostParameters())), EOperationStatus::Succeed);

    auto version = package->RequestVersionAsync(true, 60);
    ASSERT_EQ(Run(version), EOperationStatus::Succeed) << version->Error();
    EXPECT_EQ(version->PackageVersion(), "1.0.0");

    ASSERT_EQ(Run(package->UpdateManifestAsync("1.0.0", 60)), EOperationStatus::Succeed);
    EXPECT_TRUE(package->IsValid());
    EXPECT_EQ(package->ActiveVersion(), "1.0.0");
    // No bundle has been downloaded yet, so this checks that clearing succeeds when there is
    // nothing to remove.
    ASSERT_EQ(Run(package->ClearCacheAsync(EClearMode::ClearUnusedBundleFiles)), EOperationStatus::Succeed);

    // The arguments are the maximum number of transfers in flight, the retries for a failed file
    // and the time-out in seconds.
    auto downloader = package->CreateDownloader(10, 3, 60);
    // The fixture publishes three bundles, and with no bundle cached all three have to be fetched.
    EXPECT_EQ(downloader->TotalDownloadCount(), 3);
    EXPECT_EQ(downloader->TotalDownloadBytes(), TotalBytes(published));
    std::vector<DownloadUpdateData> progress;
    // Both callbacks are set before the download runs, so no report is missed. They capture locals
    // by reference, which therefore have to stay alive until the downloader is done.
    downloader->ProgressCallback([&](const DownloadUpdateData& data) { progress.push_back(data); });
    int errors = 0;
    downloader->ErrorCallback([&](const DownloadErrorData&) { ++errors; });
    ASSERT_EQ(Download(downloader), EOperationStatus::Succeed) << downloader->Error();
    EXPECT_EQ(errors, 0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().currentCount, 3);
    EXPECT_EQ(progress.back().currentBytes, TotalBytes(published));
    EXPECT_EQ(progress.back().packageName, "game");
    // is_sorted accepts equal neighbours, so the byte count may stand still between reports but
    // may not fall: 0, 40, 40, 90 passes, while 0, 40, 30 fails.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end(),
                               [](const auto& a, const auto& b) { return a.currentBytes < b.currentBytes; }));
    for (const ManifestBundle& bundle : published.bundles) EXPECT_TRUE(fs::exists(CachedBundle(bundle.file)));
    EXPECT_EQ(TemporaryFileCount(), 0u);

    // The filter finds one asset, although loading that asset's path below yields two objects: the
    // pdb does not appear under ".dll.bytes".
    std::vector<AssetInfo> code = package->GetAssetInfos(".dll.bytes");
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(code[0].AssetPath, "Code/Game.dll.bytes");

    auto handle = package->LoadAllAssetsAsync(code[0].AssetPath, TypeOf<TextAsset>(), 0);
    ASSERT_EQ(Run(handle), EOperationStatus::Succeed) << handle->LastError();
    EXPECT_EQ(Names(*handle), (std::vector<std::string>{"Game.dll", "Game.pdb"}));
    auto dll = RefCast<TextAsset>(handle->AllAssetObjects()[0]);
    ASSERT_TRUE(dll);
    // The literal is split after \x7F because a hex escape takes in every hex digit that follows.
    // Written as one literal, the E of ELF would become part of the escape.
    EXPECT_EQ(dll->Text(), "\x7F" "ELF game module bytes");
    // The bundle was already in the cache, so the load had nothing to download. A load that does
    // have to fetch reports the bundle's size here.
    EXPECT_EQ(handle->GetDownloadStatus().totalBytes, 0);

    // A location may be the bare asset name as well as the full path used for the first load.
    auto meta = package->LoadAllAssetsAsync("corelib.dll", TypeOf<TextAsset>(), 0);
    ASSERT_EQ(Run(meta), EOperationStatus::Succeed);
    EXPECT_EQ(Names(*meta), (std::vector<std::string>{"corelib.dll", "System.dll"}));
    handle->Release();
    // Releasing twice must do no harm; the handle just stays empty.
    handle->Release();
    EXPECT_TRUE(handle->AllAssetObjects().empty());
}

TEST_F(HostManager, WarmCacheSecondRunDownloadsNothing)
{
    const PackageManifest published = Publish();
    auto first = ReadyPackage();
    ASSERT_EQ(Download(first->CreateDownloader(10, 3, 60)), EOperationStatus::Succeed);

    StartPlayer();  // a new process over the same cache
    // The counters are cleared before ReadyPackage and not after it, so anything fetched while the
    // package is being prepared would show up in the final sum too.
    mainServer_.ResetCounters();
    fallbackServer_.ResetCounters();
    auto package = ReadyPackage();
    auto downloader = package->CreateDownloader(10, 3, 60);
    EXPECT_EQ(downloader->TotalDownloadCount(), 0);
    EXPECT_EQ(downloader->TotalDownloadBytes(), 0);
    // A downloader with an empty list still has to finish with success, or a caller waiting for it
    // on a warm start would never go on.
    EXPECT_EQ(Download(downloader), EOperationStatus::Succeed);
    auto handle = package->LoadAllAssetsAsync("Game.dll", TypeOf<TextAsset>(), 0);
    EXPECT_EQ(Run(handle), EOperationStatus::Succeed);
    // The manifest came from the cache too: nothing at all was fetched.
    EXPECT_EQ(mainServer_.BytesServed() + fallbackServer_.BytesServed(), 0);
}

// One row of the fault matrix. errorPart is searched for inside the downloader's message, so it
// needs to hold only the part that is specific to the fault.
struct FaultCase {
    const char* name;
    Fault fault;
    std::string errorPart;
};

TEST_F(HostManager, FaultMatrixFailsTheDownloaderAndLeavesNoCorruptFile)
{
    const PackageManifest published = Publish();
    const ManifestBundle& art = BundleNamed(published, "art");
    // Each fault is caught at a different point. The two error statuses are named in the message.
    // The HTML page arrives with status 200, so its expected text is about bytes instead. A
    // corrupt body is only found by its hash. A cut-off body and a stall both surface as a
    // connection error.
    const FaultCase cases[] = {
        {"404", Fault::NotFound, "HTTP 404"},
        {"500", Fault::ServerError, "HTTP 500"},
        {"html 200", Fault::HtmlPage, "bytes"},
        {"truncated body", Fault::TruncatedBody, "ConnectionError"},
        {"wrong hash", Fault::CorruptBody, "SHA-256 of the download differs from the manifest"},
        {"stall past the time-out", Fault::Stall, "ConnectionError"},
    };
    // One package serves all the cases, so each failure must also leave it fit for the next
    // download. Since art never reaches the cache, every case has to fetch it anew.
    auto package = ReadyPackage();
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        mainServer_.SetFault(art.file, c.fault);
        // The fault has to be on both servers, because the retry goes to the fallback and would
        // succeed there.
        fallbackServer_.SetFault(art.file, c.fault);
        mainServer_.ResetCounters();
        fallbackServer_.ResetCounters();
        // One retry and a time-out of one second: the stall case runs into the time-out on both
        // servers, so a longer one would hold up the test twice over.
        auto downloader = package->CreateDownloader(10, 1, 1);
        std::vector<DownloadErrorData> errors;
        downloader->ErrorCallback([&](const DownloadErrorData& data) { errors.push_back(data); });
        ASSERT_EQ(Download(downloader), EOperationStatus::Failed);
        EXPECT_NE(downloader->Error().find("failed to download " + art.file), std::string::npos) << downloader->Error();
        EXPECT_NE(downloader->Error().find(c.errorPart), std::string::npos) << downloader->Error();
        // The callback reports a file that was given up, not each failed attempt: two requests
        // were made, yet there is one error.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].fileName, art.file);
        // 1 + 1 retries: the main URL, then the fallback URL.
        EXPECT_EQ(mainServer_.RequestCount(art.file), 1);
        EXPECT_EQ(fallbackServer_.RequestCount(art.file), 1);
        EXPECT_FALSE(fs::exists(CachedBundle(art.file)));
        EXPECT_EQ(TemporaryFileCount(), 0u);
        // Never loaded unverified: a load fetches again and refuses it too
        // (a stalled load would wait for the loads' own 60 s time-out).
        if (c.fault == Fault::Stall) continue;
        auto handle = package->LoadAllAssetsAsync("Art/a.txt", TypeOf<TextAsset>(), 0);
        EXPECT_EQ(Run(handle), EOperationStatus::Failed);
        EXPECT_TRUE(handle->AllAssetObjects().empty());
        EXPECT_FALSE(fs::exists(CachedBundle(art.file)));
    }
}

TEST_F(HostManager, ARetryOnTheFallbackURLRecovers)
{
    const PackageManifest published = Publish();
    const ManifestBundle& code = BundleNamed(published, "code");
    // Only the main server is faulty. The first attempt fails the hash check, and the retry gets
    // good bytes from the fallback.
    mainServer_.SetFault(code.file, Fault::CorruptBody, 1);
    auto package = ReadyPackage();
    auto downloader = package->CreateDownloader(10, 1, 60);
    int errors = 0;
    downloader->ErrorCallback([&](const DownloadErrorData&) { ++errors; });
    ASSERT_EQ(Download(downloader), EOperationStatus::Succeed);
    // An attempt that a retry makes good is not reported as an error.
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(mainServer_.RequestCount(code.file), 1);
    EXPECT_EQ(fallbackServer_.RequestCount(code.file), 1);
    // Hashing the stored file shows that the fallback's bytes were kept and nothing of the corrupt
    // first body remained.
    EXPECT_EQ(Sha256::HexOf(ReadAll(CachedBundle(code.file))), code.sha256);
}

// A file that passes hands its slot to the next one at once; the slots
// never exceed the maximum.
TEST_F(HostManager, AtMostMaxTransfersAreInFlight)
{
    const PackageManifest published = Publish();
    struct Case {
        int32_t maxInFlight;
        size_t passing;  // the first bundles in manifest order are served; the rest stall
        int32_t stalledRequests;
    };
    // With {2, 0, 2} the first two bundles stall in both slots and the third is never requested.
    // With {1, 1, 1} the first bundle passes and frees the only slot, the second stalls in it and
    // the third waits. With {2, 1, 2} the first and second start together, the first passes, and
    // the third takes its slot, so two are stalled.
    for (const Case c : {Case{2, 0, 2}, Case{1, 1, 1}, Case{2, 1, 2}}) {
        SCOPED_TRACE("max " + std::to_string(c.maxInFlight) + ", passing " + std::to_string(c.passing));
        StartPlayer();
        fs::remove_all(CacheRoot());
        // Faults from the previous case have to go: {2, 0, 2} stalls the first bundle, which the
        // next case expects to be served.
        mainServer_.ClearFaults();
        mainServer_.ResetCounters();
        for (size_t i = c.passing; i < published.bundles.size(); ++i) mainServer_.SetFault(published.bundles[i].file, Fault::Stall);
        auto package = ReadyPackage();
        // Without retries a bundle is requested once at most, so the number of requests equals the
        // number of bundles that were started.
        auto downloader = package->CreateDownloader(c.maxInFlight, 0, 60);
        downloader->Begin();
        auto stalled = [&] {
            int32_t total = 0;
            for (size_t i = c.passing; i < published.bundles.size(); ++i) total += mainServer_.RequestCount(published.bundles[i].file);
            return total;
        };
        ASSERT_TRUE(player_->StepUntil([&] { return stalled() == c.stalledRequests; }));
        // Reaching the expected count does not prove the limit, since one request too many could
        // follow a little later. The extra frames give it time to show up before the count is
        // checked again.
        player_->StepFrames(20);
        EXPECT_EQ(stalled(), c.stalledRequests);
        EXPECT_EQ(downloader->CurrentDownloadCount(), static_cast<int32_t>(c.passing));
        downloader->Cancel();
        // No frame is stepped after Cancel, so the status, the error and the removal of partial
        // files must all be in place when it returns.
        EXPECT_EQ(downloader->Status(), EOperationStatus::Failed);
        EXPECT_EQ(downloader->Error(), PackageDownloader::kCancelledError);
        EXPECT_EQ(TemporaryFileCount(), 0u);
    }
}

TEST_F(HostManager, AnInterruptedUpdateResumesWithoutDownloadingVerifiedFiles)
{
    const PackageManifest published = Publish();
    const ManifestBundle& art = BundleNamed(published, "art");
    mainServer_.SetFault(art.file, Fault::Stall);
    auto package = ReadyPackage();
    auto downloader = package->CreateDownloader(10, 0, 60);
    downloader->Begin();
    // The two waits together pin down the state at the stop: two bundles are finished, and the
    // request for art has reached the server, where it stalls.
    ASSERT_TRUE(player_->StepUntil([&] { return downloader->CurrentDownloadCount() == 2; }));
    ASSERT_TRUE(player_->StepUntil([&] { return mainServer_.RequestCount(art.file) == 1; }));

    // The process stops mid-download: the manager goes away with the
    // transfer in flight, and a crash may have left a partial file behind.
    StartPlayer();
    // Planted after StartPlayer, so that its disappearance below can only be the work of preparing
    // the package again.
    WriteAll(CacheRoot() / "tmp" / (art.file + ".7.part"), "partial");
    mainServer_.ClearFaults();
    mainServer_.ResetCounters();
    auto resumed = ReadyPackage();
    EXPECT_EQ(TemporaryFileCount(), 0u);
    auto rest = resumed->CreateDownloader(10, 0, 60);
    EXPECT_EQ(rest->TotalDownloadCount(), 1);
    // The remaining total is the full size of art, so the leftover partial file earns no credit.
    EXPECT_EQ(rest->TotalDownloadBytes(), art.size);
    ASSERT_EQ(Download(rest), EOperationStatus::Succeed);
    for (const ManifestBundle& bundle : published.bundles) {
        // Art is requested once and the other bundles not at all. A finished bundle that was
        // fetched again would show a count of 1 where 0 is expected.
        EXPECT_EQ(mainServer_.RequestCount(bundle.file), bundle.file == art.file ? 1 : 0) << bundle.file;
    }
}

TEST_F(HostManager, ACachedBundleIsVerifiedAgainBeforeEveryLoad)
{
    const PackageManifest published = Publish();
    const ManifestBundle& code = BundleNamed(published, "code");
    auto package = ReadyPackage();
    ASSERT_EQ(Download(package->CreateDownloader(10, 0, 60)), EOperationStatus::Succeed);

    // Corrupt the cached file in place, keeping its size and time stamps, so
    // only the hash can tell.
    const fs::path cached = CachedBundle(code.file);
    struct stat before {};
    ASSERT_EQ(::stat(cached.c_str(), &before), 0);
    std::string bytes = ReadAll(cached);
    // Flipping the lowest bit of the last byte always changes the content and leaves the length as
    // it was.
    bytes[bytes.size() - 1] ^= 0x01;
    {
        // Opening for both reading and writing keeps the existing content; writing alone would
        // truncate the file. The inner scope closes the stream before the time stamps are put
        // back, because a later flush would change the modification time again.
        std::fstream file(cached, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(bytes.size() - 1));
        file.put(bytes.back());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, cached.c_str(), times, 0), 0);

    mainServer_.ResetCounters();
    auto handle = package->LoadAllAssetsAsync("Game.dll", TypeOf<TextAsset>(), 0);
    ASSERT_EQ(Run(handle), EOperationStatus::Succeed) << handle->LastError();
    EXPECT_EQ(RefCast<TextAsset>(handle->AssetObject())->Text(), "\x7F" "ELF game module bytes");
    EXPECT_EQ(mainServer_.RequestCount(code.file), 1);  // fetched again, verified
    // The load itself fetched the replacement, so the handle counts the whole bundle, where a load
    // from an intact cache reports 0.
    EXPECT_EQ(handle->GetDownloadStatus().totalBytes, code.size);
    EXPECT_EQ(Sha256::HexOf(ReadAll(cached)), code.sha256);
}

// A stored download is trusted as the file it wrote: a later downloader of
// the same manifest skips it, but not a file put in its place by path, even
// one with the same bytes and time stamps.
TEST_F(HostManager, ADownloadedFileStaysValidOnlyAsTheFileThatWasStored)
{
    const PackageManifest published = Publish();
    const ManifestBundle& art = BundleNamed(published, "art");
    auto package = ReadyPackage();
    ASSERT_EQ(Download(package->CreateDownloader(10, 0, 60)), EOperationStatus::Succeed);
    // The same manager has just stored these files, so a second downloader finds nothing left to
    // do.
    EXPECT_EQ(package->CreateDownloader(10, 0, 60)->TotalDownloadCount(), 0);

    const fs::path cached = CachedBundle(art.file);
    struct stat before {};
    ASSERT_EQ(::stat(cached.c_str(), &before), 0);
    const fs::path copy = cached.string() + ".copy";
    // The copy is made while the original still exists, so the two are different files on disk.
    // Deleting and rewriting the original could end up with the same inode number.
    fs::copy_file(cached, copy);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    // The rename puts the copy under the cached name. Path, size, bytes and both time stamps now
    // match the stored file, and only the identity of the file differs.
    fs::rename(copy, cached);

    auto downloader = package->CreateDownloader(10, 0, 60);
    EXPECT_EQ(downloader->TotalDownloadCount(), 1);
    EXPECT_EQ(downloader->TotalDownloadBytes(), art.size);
}

TEST_F(HostManager, ACorruptCachedBundleIsDroppedWhenTheManifestIsUpdated)
{
    const PackageManifest published = Publish();
    const ManifestBundle& art = BundleNamed(published, "art");
    auto package = ReadyPackage();
    ASSERT_EQ(Download(package->CreateDownloader(10, 0, 60)), EOperationStatus::Succeed);
    // The replacement has exactly the size the manifest lists, so a size check alone would accept
    // it.
    WriteAll(CachedBundle(art.file), std::string(static_cast<size_t>(art.size), 'x'));

    StartPlayer();
    auto again = ReadyPackage();
    // Checked before a downloader is created: preparing the package has already removed the file.
    EXPECT_FALSE(fs::exists(CachedBundle(art.file)));
    auto downloader = again->CreateDownloader(10, 0, 60);
    EXPECT_EQ(downloader->TotalDownloadCount(), 1);
    EXPECT_EQ(Download(downloader), EOperationStatus::Succeed);
}

TEST_F(HostManager, BadManifestsFailTheUpdateAndTouchNothing)
{
    Publish("1.0.0");
    // Every case starts from this text, so a change made for one case does not leak into the next.
    const std::string original = ReadAll(ServerFile("game_1.0.0.manifest.json"));
    const std::vector<std::pair<std::string, std::function<std::string()>>> cases = {
        {"the manifest signature does not match",
         [&] {
             std::string json = original;
             const size_t at = json.find("\"size\": ");
             // The search text is 8 characters long, so at + 8 is the first digit of the number.
             // Putting a 1 there turns 120 into 1120: the JSON stays valid and the refusal has to
             // come from the signature.
             json.insert(at + 8, "1");  // a tampered size
             return json;
         }},
        {"manifest is not signed",
         [&] {
             PackageManifest manifest = *ParseManifest(original).manifest;
             manifest.signature.clear();
             return manifest.ToJson();
         }},
        {"the manifest signature does not match",
         [&] {
             PackageManifest manifest = *ParseManifest(original).manifest;
             ManifestSigner::Generate().Sign(manifest);  // somebody else's key
             return manifest.ToJson();
         }},
        {"the manifest is for version \"0.9\"",
         [&] {
             PackageManifest manifest = *ParseManifest(original).manifest;
             manifest.version = "0.9";  // an old manifest served under a new name
             // Signed again with the right key, so that the signature passes and only the version
             // can be the reason for the refusal.
             signer_.Sign(manifest);
             return manifest.ToJson();
         }},
        {"manifest is not valid JSON", [] { return std::string("<!DOCTYPE html><html></html>"); }},
    };
    auto package = manager_->CreatePackage("game");
    ASSERT_EQ(Run(package->InitializeAsync(HostParameters())), EOperationStatus::Succeed);
    for (const auto& [error, make] : cases) {
        SCOPED_TRACE(error);
        WriteAll(ServerFile("game_1.0.0.manifest.json"), make());
        auto update = package->UpdateManifestAsync("1.0.0", 60);
        ASSERT_EQ(Run(update), EOperationStatus::Failed);
        EXPECT_EQ(update->Error(),
                  "Package game: refused the manifest game_1.0.0.manifest.json from the content server: " + error);
        // The package is reused for all the cases, so it must stay without a valid manifest after
        // each one.
        EXPECT_FALSE(package->IsValid());
        // is_empty throws for a path that does not exist, so these two checks also need the
        // folders that were there before the update.
        EXPECT_TRUE(fs::is_empty(CacheRoot() / "manifests"));
        EXPECT_TRUE(fs::is_empty(CacheRoot() / "bundles"));
    }
}

TEST_F(HostManager, ABundleNameThatWouldLeaveTheCacheIsRefused)
{
    Publish("1.0.0");
    PackageManifest manifest = *ParseManifest(ReadAll(ServerFile("game_1.0.0.manifest.json"))).manifest;
    manifest.bundles[0].file = "../../../escaped";
    // The assets have to follow the renamed bundle. Otherwise they would refer to a bundle that is
    // not listed, and the manifest could be refused for that instead of for the name.
    for (ManifestAsset& asset : manifest.assets) asset.bundle = manifest.bundles[0].file;
    signer_.Sign(manifest);  // even a validly signed manifest may not name paths
    WriteAll(ServerFile("game_1.0.0.manifest.json"), manifest.ToJson());
    auto package = manager_->CreatePackage("game");
    ASSERT_EQ(Run(package->InitializeAsync(HostParameters())), EOperationStatus::Succeed);
    auto update = package->UpdateManifestAsync("1.0.0", 60);
    ASSERT_EQ(Run(update), EOperationStatus::Failed);
    EXPECT_NE(update->Error().find("bundle file \"../../../escaped\" is not a valid name"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "escaped"));
}

TEST_F(HostManager, VersionRequestsRefuseWhatIsNotAVersion)
{
    Publish("1.0.0");
    auto package = manager_->CreatePackage("game");
    ASSERT_EQ(Run(package->InitializeAsync(HostParameters())), EOperationStatus::Succeed);
    // The first body ends in a line break that is absent from the expected message, so the text is
    // trimmed before it is checked. The third begins like a good version but is refused as a
    // whole, not cut at the space.
    const std::pair<std::string, std::string> bodies[] = {
        {"../../etc\n", "Package game: the version file holds no valid version text: \"../../etc\""},
        {"", "Package game: the version file holds no valid version text: \"\""},
        {"1.0.0 beta", "Package game: the version file holds no valid version text: \"1.0.0 beta\""},
    };
    for (const auto& [body, error] : bodies) {
        WriteAll(ServerFile("game.version"), body);
        auto version = package->RequestVersionAsync(true, 60);
        ASSERT_EQ(Run(version), EOperationStatus::Failed);
        EXPECT_EQ(version->Error(), error);
    }
    mainServer_.SetFault("game.version", Fault::HtmlPage);
    auto html = package->RequestVersionAsync(true, 60);
    ASSERT_EQ(Run(html), EOperationStatus::Failed);
    EXPECT_EQ(html->Error(), std::string("Package game: the version file holds no valid version text: \"") +
                                 ::Testing::ContentServer::kHtmlPage + "\"");
    mainServer_.SetFault("game.version", Fault::NotFound);
    fallbackServer_.SetFault("game.version", Fault::ServerError);
    auto version = package->RequestVersionAsync(true, 60);
    ASSERT_EQ(Run(version), EOperationStatus::Failed);
    // The main URL first, then the fallback URL; the last attempt's error.
    EXPECT_EQ(version->Error(), "Package game: cannot fetch the version file game.version: HTTP 500");
    // The counters are not reset in this test. The main server saw the three bodies, the HTML page
    // and the 404, which makes 5. The fallback was asked only after the 404, so a reply that
    // arrives but holds no valid version is not retried.
    EXPECT_EQ(mainServer_.RequestCount("game.version"), 5);
    EXPECT_EQ(fallbackServer_.RequestCount("game.version"), 1);

    // The caller's version text is checked in the same spirit, since it becomes part of the
    // manifest's file name.
    auto update = package->UpdateManifestAsync("../1.0.0", 60);
    ASSERT_EQ(Run(update), EOperationStatus::Failed);
    EXPECT_EQ(update->Error(), "Package game: invalid version text \"../1.0.0\"");
}

TEST_F(HostManager, AServerThatIsDownFailsTheVersionRequest)
{
    Publish();
    mainServer_.Stop();
    fallbackServer_.Stop();
    auto package = manager_->CreatePackage("game");
    // Initialisation succeeds with both servers down, so the first sign of the outage is the
    // version request.
    ASSERT_EQ(Run(package->InitializeAsync(HostParameters())), EOperationStatus::Succeed);
    auto version = package->RequestVersionAsync(true, 5);
    ASSERT_EQ(Run(version), EOperationStatus::Failed);
    EXPECT_NE(version->Error().find("cannot fetch the version file game.version: ConnectionError"), std::string::npos)
        << version->Error();
}

TEST_F(HostManager, ACacheFolderThatCannotBeWrittenFailsTheInitialisation)
{
    // A file where the cache folder belongs: no mode bit can help (tests may run as root).
    WriteAll(root_ / "data" / "cache" / "packages", "not a folder");
    auto package = manager_->CreatePackage("game");
    auto initialize = package->InitializeAsync(HostParameters());
    ASSERT_EQ(Run(initialize), EOperationStatus::Failed);
    EXPECT_NE(initialize->Error().find("Package game: cannot create folder"), std::string::npos) << initialize->Error();
}

TEST_F(HostManager, InitialisationRefusesParametersThatDoNotFit)
{
    const std::string key = signer_.PublicKeyHex();
    // Each row is wrong in one respect only. The first four carry a good key, so the play mode or
    // the file systems must be the cause. The last two need no file system and differ in the key:
    // none at all, and 4 digits where 64 are needed.
    const std::pair<InitializeParameters, std::string> cases[] = {
        {{EPlayMode::EditorSimulate, {}, key}, "play mode EditorSimulate is only available in the editor"},
        {{EPlayMode::Custom, {}, key}, "play mode Custom is not supported"},
        {{EPlayMode::Host, {FileSystemParameters::Builtin()}, key}, "play mode Host needs 2 file system(s), got 1"},
        {{EPlayMode::Web, {FileSystemParameters::WebRemote(nullptr)}, key}, "WebRemote file system has no remote services"},
        {InitializeParameters::Offline(""), "no manifest public key was given"},
        {InitializeParameters::Offline("abcd"), "the manifest public key is not 64 hex digits"},
    };
    auto package = manager_->CreatePackage("game");
    for (const auto& [parameters, error] : cases) {
        auto initialize = package->InitializeAsync(parameters);
        ASSERT_EQ(Run(initialize), EOperationStatus::Failed);
        EXPECT_EQ(initialize->Error(), "Package game: " + error);
    }
    // The same package accepts good parameters after six refusals, so a failed initialisation
    // leaves it open for another try.
    ASSERT_EQ(Run(package->InitializeAsync(InitializeParameters::Offline(key))), EOperationStatus::Succeed);
    // Parameters equal to the first ones make no difference: a second initialisation is refused
    // until the package is destroyed.
    auto again = package->InitializeAsync(InitializeParameters::Offline(key));
    ASSERT_EQ(Run(again), EOperationStatus::Failed);
    EXPECT_EQ(again->Error(), "Package game: the package is already initialized");
}

TEST_F(HostManager, DestroyThenInitialiseRunInOrderAndALateRemoveIsRefused)
{
    Publish();
    auto package = ReadyPackage();
    auto destroy = package->DestroyAsync();
    // Starts as true so that the check for false below proves two things: the completion did run,
    // and RemovePackage turned the request down.
    bool removed = true;
    destroy->AddCompleted([&](AsyncOperationBase& done) {
        if (done.Status() == EOperationStatus::Succeed) removed = manager_->RemovePackage("game");
    });
    // Started without waiting for the destroy, so the two have to run in the order in which they
    // were asked for.
    auto initialize = package->InitializeAsync(HostParameters());
    ASSERT_EQ(Run(initialize), EOperationStatus::Succeed);
    EXPECT_EQ(destroy->Status(), EOperationStatus::Succeed);
    // The completion may run later than the operation's change of status, so one more frame lets
    // it happen before removed is checked.
    player_->StepFrame();
    EXPECT_FALSE(removed);  // re-initialised before the completion ran
    EXPECT_TRUE(manager_->ContainsPackage("game"));
    // The package is initialised again, but its manifest went with the destroy. It becomes usable
    // only after the next manifest update.
    EXPECT_FALSE(package->IsValid());
    EXPECT_EQ(Run(package->UpdateManifestAsync("1.0.0", 60)), EOperationStatus::Succeed);
}

TEST_F(HostManager, DestroyStopsDownloadsAndQueuedSteps)
{
    const PackageManifest published = Publish();
    for (const ManifestBundle& bundle : published.bundles) mainServer_.SetFault(bundle.file, Fault::Stall);
    auto package = ReadyPackage();
    auto downloader = package->CreateDownloader(10, 0, 60);
    downloader->Begin();
    // Waits until a transfer is really under way, so that the destroy has something to stop.
    ASSERT_TRUE(player_->StepUntil([&] { return mainServer_.RequestCount(published.bundles[0].file) == 1; }));
    // Started just before the destroy and not awaited. It has to end as failed, because a step
    // left pending would keep its caller waiting for ever.
    auto queued = package->ClearCacheAsync(EClearMode::ClearUnusedBundleFiles);
    auto destroy = package->DestroyAsync();
    ASSERT_EQ(Run(destroy), EOperationStatus::Succeed);
    EXPECT_EQ(downloader->Status(), EOperationStatus::Failed);
    EXPECT_EQ(downloader->Error(), "Package game: the package was destroyed");
    EXPECT_EQ(queued->Status(), EOperationStatus::Failed);
    EXPECT_EQ(TemporaryFileCount(), 0u);
    EXPECT_FALSE(package->IsValid());
}

TEST_F(HostManager, ClearCacheRemovesOnlyWhatTheManifestNoLongerLists)
{
    const PackageManifest first = Publish("1.0.0");
    auto package = ReadyPackage("1.0.0");
    ASSERT_EQ(Download(package->CreateDownloader(10, 0, 60)), EOperationStatus::Succeed);
    // One changed source file alters one bundle. The new art bundle also gets a new file name,
    // which is how the checks at the end can expect the old file gone and the new one present.
    WriteAll(root_ / "src/Art/a.txt", "changed art");
    const PackageManifest second = Publish("1.0.1");
    ASSERT_EQ(Run(package->UpdateManifestAsync("1.0.1", 60)), EOperationStatus::Succeed);
    auto downloader = package->CreateDownloader(10, 0, 60);
    EXPECT_EQ(downloader->TotalDownloadCount(), 1);  // only the changed bundle
    ASSERT_EQ(Download(downloader), EOperationStatus::Succeed);
    // Runs after the update, so files are compared with the manifest for 1.0.1. The bundles shared
    // by both versions must survive, together with the art bundle just downloaded.
    ASSERT_EQ(Run(package->ClearCacheAsync(EClearMode::ClearUnusedBundleFiles)), EOperationStatus::Succeed);
    EXPECT_FALSE(fs::exists(CachedBundle(BundleNamed(first, "art").file)));
    for (const ManifestBundle& bundle : second.bundles) EXPECT_TRUE(fs::exists(CachedBundle(bundle.file)));
}

TEST_F(HostManager, OfflineServesTheBuiltInFolderOnly)
{
    const PackageManifest published = Publish();
    // Copies the version file, the manifest and the bundles together, so every step below can be
    // answered from the built-in folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "server")) {
        fs::copy_file(entry.path(), BuiltinPackages() / entry.path().filename());
    }
    mainServer_.Stop();
    auto package = manager_->CreatePackage("game");
    ASSERT_EQ(Run(package->InitializeAsync(InitializeParameters::Offline(signer_.PublicKeyHex()))),
              EOperationStatus::Succeed);
    auto version = package->RequestVersionAsync(true, 60);
    ASSERT_EQ(Run(version), EOperationStatus::Succeed) << version->Error();
    EXPECT_EQ(version->PackageVersion(), "1.0.0");
    ASSERT_EQ(Run(package->UpdateManifestAsync("1.0.0", 60)), EOperationStatus::Succeed);
    EXPECT_EQ(package->CreateDownloader(10, 3, 60)->TotalDownloadCount(), 0);
    auto handle = package->LoadAllAssetsAsync("Game.dll", TypeOf<TextAsset>(), 0);
    ASSERT_EQ(Run(handle), EOperationStatus::Succeed) << handle->LastError();
    EXPECT_EQ(Names(*handle), (std::vector<std::string>{"Game.dll", "Game.pdb"}));

    // A damaged built-in bundle is never loaded.
    const ManifestBundle& art = BundleNamed(published, "art");
    // Same size, different bytes. In offline mode there is no server to fetch a good copy from, so
    // the load has to fail, where host mode would repair a damaged cached bundle.
    WriteAll(BuiltinPackages() / art.file, std::string(static_cast<size_t>(art.size), 'x'));
    auto damaged = package->LoadAllAssetsAsync("Art/a.txt", TypeOf<TextAsset>(), 0);
    ASSERT_EQ(Run(damaged), EOperationStatus::Failed);
    EXPECT_TRUE(damaged->AllAssetObjects().empty());
}

TEST_F(HostManager, HostTakesBuiltInBundlesAndDownloadsOnlyTheRest)
{
    const PackageManifest published = Publish();
    const ManifestBundle& code = BundleNamed(published, "code");
    // Only the code bundle is built in, and it is placed there before the package is prepared.
    fs::copy_file(ServerFile(code.file), BuiltinPackages() / code.file);
    auto package = ReadyPackage();
    auto downloader = package->CreateDownloader(10, 0, 60);
    EXPECT_EQ(downloader->TotalDownloadCount(), 2);
    EXPECT_EQ(downloader->TotalDownloadBytes(), TotalBytes(published) - code.size);
    ASSERT_EQ(Download(downloader), EOperationStatus::Succeed);
    // The built-in bundle is used where it lies: it is neither copied into the cache nor requested
    // from the server.
    EXPECT_FALSE(fs::exists(CachedBundle(code.file)));
    EXPECT_EQ(mainServer_.RequestCount(code.file), 0);
}

TEST_F(HostManager, WebModeFetchesBundlesWhenTheyAreLoaded)
{
    const PackageManifest published = Publish();
    auto package = manager_->CreatePackage("game");
    auto parameters = InitializeParameters::Web(signer_.PublicKeyHex(), FileSystemParameters::WebRemote(Remote(), false));
    ASSERT_EQ(Run(package->InitializeAsync(parameters)), EOperationStatus::Succeed);
    ASSERT_EQ(Run(package->UpdateManifestAsync("1.0.0", 60)), EOperationStatus::Succeed);
    // Nothing counts as missing in this mode, because the bundles are fetched at load time and not
    // in advance.
    EXPECT_EQ(package->CreateDownloader(10, 3, 60)->TotalDownloadCount(), 0);
    auto handle = package->LoadAssetAsync("corelib.dll", TypeOf<TextAsset>(), 0);
    ASSERT_EQ(Run(handle), EOperationStatus::Succeed) << handle->LastError();
    // LoadAssetAsync returns just the asset that was asked for, although the same bundle also
    // holds System.dll.
    EXPECT_EQ(Names(*handle), (std::vector<std::string>{"corelib.dll"}));
    const ManifestBundle& meta = BundleNamed(published, "meta");
    // The download is counted in whole bundles, so one asset costs the full size of the bundle
    // that holds it.
    EXPECT_EQ(handle->GetDownloadStatus().totalBytes, meta.size);
    EXPECT_EQ(handle->GetDownloadStatus().downloadedBytes, meta.size);
    EXPECT_FALSE(fs::exists(CacheRoot()));  // no web cache asked for
}

TEST_F(HostManager, LoadsRefuseUnknownLocationsAndOtherAssetTypes)
{
    Publish();
    auto package = ReadyPackage();
    auto missing = package->LoadAllAssetsAsync("nothing.dll", TypeOf<TextAsset>(), 0);
    // Checked without stepping a frame: an unknown location and a wrong type both fail before the
    // call returns.
    EXPECT_EQ(missing->Status(), EOperationStatus::Failed);
    EXPECT_EQ(missing->LastError(), "Package game: no asset at location \"nothing.dll\"");
    auto wrongType = package->LoadAllAssetsAsync("Game.dll", TypeOf<SettingsAsset>(), 0);
    EXPECT_EQ(wrongType->Status(), EOperationStatus::Failed);
    auto released = package->LoadAllAssetsAsync("Game.dll", TypeOf<TextAsset>(), 0);
    // Released before any frame has run, while the load is still to come. The frames stepped
    // afterwards give a late result the chance to arrive, and it must not fill the released
    // handle.
    released->Release();
    EXPECT_EQ(released->LastError(), AssetHandle::kReleasedError);
    player_->StepFrames(3);
    EXPECT_TRUE(released->AllAssetObjects().empty());
}

}  // namespace
}  // namespace Engine::Assets::Testing
