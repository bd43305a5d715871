// Download of 1,000 bundles of 16 KB at concurrency 10 from a loopback
// content server: the asset manager's downloader against
// `curl --parallel --parallel-max 10` over the same list, in the same run;
// then a second manager run over the warm cache, which must download 0
// bytes. Counters: bytes served by the server, the process's peak resident
// memory. Figures are recorded in docs/assets.md.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/assets/host_asset_manager.h"
#include "platform/engine/player_options.h"
#include "platform/web/testing/web_test_player.h"
#include "tests/support/content_server/content_server.h"
#include "tools/content_build/content_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace Engine::Assets;

constexpr int kBundles = 1000;
// 16,384 bytes each, so a full download carries 16,384,000 bytes of bundle content.
constexpr size_t kBundleBytes = 16 * 1024;
constexpr int kConcurrency = 10;

// Main and fallback address are the same, so a retry on the fallback reaches the same loopback
// server.
class LoopbackServices final : public IRemoteServices {
public:
    explicit LoopbackServices(std::string base) : base_(std::move(base)) {}
    std::string GetRemoteMainURL(const std::string& file) override { return base_ + "/" + file; }
    std::string GetRemoteFallbackURL(const std::string& file) override { return base_ + "/" + file; }

private:
    std::string base_;
};

// The content (built once per process) and its server.
struct Content {
    // The process id keeps benchmark processes that run at the same time out of each other's
    // folders.
    fs::path root = fs::temp_directory_path() / ("asset_download_bench_" + std::to_string(::getpid()));
    ManifestSigner signer = ManifestSigner::Generate();
    PackageManifest manifest;
    // Must stay declared after root: members are initialised in declaration order and this one
    // uses the path.
    Testing::ContentServer server{root / "server"};

    Content()
    {
        fs::remove_all(root);
        // The fixed seed gives the same bytes in each process, and random bytes leave compression
        // nothing to gain.
        std::mt19937 random(7);
        ContentBuild::PackageDescription description{"bench", "1.0.0", {}};
        std::string bytes(kBundleBytes, '\0');
        for (int i = 0; i < kBundles; ++i) {
            for (char& c : bytes) c = static_cast<char>(random());
            const std::string path = "files/f" + std::to_string(i) + ".bin";
            fs::create_directories(root / "src/files");
            // The stream is a temporary, closed at the end of the statement, so the file is
            // complete before BuildPackage reads it.
            std::ofstream(root / "src" / path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            description.bundles.push_back({"b" + std::to_string(i), {{path, "", {}}}, "", {}});
        }
        manifest = ContentBuild::BuildPackage(root / "src", description, signer, root / "server");
        server.Start();
        std::ofstream list(root / "curl_list.txt");
        for (const ManifestBundle& bundle : manifest.bundles) {
            // Each url line is followed by its output line, the pairing curl expects in a config
            // file. The base URL is asked for after the server has started.
            list << "url = \"" << server.BaseUrl() << "/" << bundle.file << "\"\n"
                 << "output = \"" << (root / "curl_out" / bundle.file).string() << "\"\n";
        }
    }
    ~Content()
    {
        // The server stops before the folder it serves from is deleted.
        server.Stop();
        fs::remove_all(root);
    }
};

Content& TheContent()
{
    // Built on first use. The benchmarks call this ahead of their timing loops, so the build is
    // not measured.
    static Content content;
    return content;
}

double PeakResidentMegabytes()
{
    rusage usage{};
    // On Linux ru_maxrss is in kilobytes, so 204,800 becomes 200. It is a high-water mark for the
    // whole process: it never falls and includes the content build and earlier benchmarks.
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One run of the manager's road: initialise, manifest, download everything
// that is missing. Returns the files it downloaded.
int32_t RunManager(Content& content, const fs::path& dataFolder)
{
    // Player and manager are new in each call, so what one run leaves for the next is what lies in
    // dataFolder.
    Engine::Testing::WebTestPlayer player;
    Engine::PlayerOptions options;
    options.dataFolder = dataFolder.string();
    options.builtinFolder = (content.root / "builtin").string();
    Engine::Application::Configure(options);
    Engine::WebTransferPump::PollWait(std::chrono::milliseconds(2));
    HostAssetManager manager;
    manager.Initialize();
    auto package = manager.CreatePackage("bench");
    auto services = std::make_shared<LoopbackServices>(content.server.BaseUrl());
    // Steps the player until the operation is done. Running out of the million steps and ending
    // without success both throw, so later steps can rely on the earlier ones.
    auto run = [&](const std::shared_ptr<AsyncOperationBase>& operation) {
        if (!player.StepUntil([&] { return operation->IsDone(); }, 1'000'000) ||
            operation->Status() != EOperationStatus::Succeed) {
            throw std::runtime_error("bench step failed: " + operation->Error());
        }
    };
    run(package->InitializeAsync(InitializeParameters::Host(content.signer.PublicKeyHex(), FileSystemParameters::Builtin(),
                                                            FileSystemParameters::Cache(services))));
    run(package->UpdateManifestAsync("1.0.0", 60));
    // Created after the manifest update, since the manifest says which bundles the package has and
    // so which are missing.
    auto downloader = package->CreateDownloader(kConcurrency, 3, 60);
    downloader->Begin();
    run(downloader);
    return downloader->TotalDownloadCount();
}

void BM_ManagerDownload(benchmark::State& state)
{
    Content& content = TheContent();
    const fs::path data = content.root / "data_cold";
    int64_t served = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // An empty data folder makes each run a cold one; the removal happens while the clock is
        // paused.
        fs::remove_all(data);
        content.server.ResetCounters();
        state.ResumeTiming();
        if (RunManager(content, data) != kBundles) state.SkipWithError("not every bundle was downloaded");
        // The counters are reset before each run, so this is the amount of the last run and not a
        // sum.
        served = content.server.BytesServed();
    }
    state.counters["bytes_served"] = static_cast<double>(served);
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_ManagerDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlParallel(benchmark::State& state)
{
    Content& content = TheContent();
    if (std::system("curl --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("curl is not installed");
        return;
    }
    // --fail turns an HTTP error into a failing exit code, which the loop checks. --create-dirs is
    // needed because the output folder is deleted before each run.
    const std::string command = "curl --silent --fail --parallel --parallel-max " + std::to_string(kConcurrency) +
                                " --no-progress-meter --create-dirs --config " + (content.root / "curl_list.txt").string() + " 2>/dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(content.root / "curl_out");
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    }
}
// Real time is needed here: curl works in a child process, whose CPU time does not show in this
// one's.
BENCHMARK(BM_CurlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ManagerWarmCache(benchmark::State& state)
{
    Content& content = TheContent();
    // A folder apart from the cold benchmark's, filled once below and then kept across the
    // iterations.
    const fs::path data = content.root / "data_warm";
    fs::remove_all(data);
    RunManager(content, data);  // fills the cache
    int32_t downloaded = 0;
    int64_t served = 0;
    for (auto _ : state) {
        state.PauseTiming();
        content.server.ResetCounters();
        state.ResumeTiming();
        downloaded = RunManager(content, data);
        served = content.server.BytesServed();
    }
    // The server's byte count and the manager's own count must both be zero, so the check does not
    // rest on the manager's word alone.
    if (served != 0 || downloaded != 0) state.SkipWithError("the warm cache downloaded bundles");
    state.counters["files_downloaded"] = downloaded;
    state.counters["bytes_served"] = static_cast<double>(served);
}
BENCHMARK(BM_ManagerWarmCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
