// Download of 1,000 bundles of 16 KB at concurrency 10 from one loopback
// content server, started once for the whole program: the asset manager's
// downloader against `curl --parallel --parallel-max 10` over the same
// list. Both clients run alternately in every round (the order flips each
// round), so both see the same machine load; the reported time is the
// manager's, the counters give the medians of both, their CPU times and
// `ratio`, the median of the per-round ratios manager / curl. A second
// benchmark runs the manager over the warm cache, which must download 0
// bytes. Figures are recorded in docs/assets.md.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/assets/host_asset_manager.h"
#include "platform/engine/player_options.h"
#include "platform/os/child_process.h"
#include "platform/web/testing/web_test_player.h"
#include "tests/support/content_server/content_server.h"
#include "tools/content_build/content_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace Engine::Assets;

// RunRound compares the downloader's count with this number, which works because each bundle holds
// exactly one file and a cold cache lacks all of them.
constexpr int kBundles = 1000;
constexpr size_t kBundleBytes = 16 * 1024;
// Handed to both the manager's downloader and curl's --parallel-max; the ratio compares like with
// like only while both use the same limit.
constexpr int kConcurrency = 10;

// Main and fallback addresses are the same, so falling back still reaches the loopback server. The
// base carries no trailing slash, since one is added here.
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
    fs::path root = fs::temp_directory_path() / ("asset_download_bench_" + std::to_string(::getpid()));
    ManifestSigner signer = ManifestSigner::Generate();
    PackageManifest manifest;
    // Members are initialised in declaration order, and this path is built from root, so root must
    // stay declared above it.
    Testing::ContentServer server{root / "server"};

    // Order matters: the sources must exist before the package is built, and the curl list comes
    // last because it needs the manifest's file names and the server's address.
    Content()
    {
        fs::remove_all(root);
        // The fixed seed gives the same bytes in every process, so runs compare. Random content
        // also leaves compression nothing to gain and makes the bundles differ from one another.
        std::mt19937 random(7);
        ContentBuild::PackageDescription description{"bench", "1.0.0", {}};
        std::string bytes(kBundleBytes, '\0');
        for (int i = 0; i < kBundles; ++i) {
            for (char& c : bytes) c = static_cast<char>(random());
            const std::string path = "files/f" + std::to_string(i) + ".bin";
            fs::create_directories(root / "src/files");
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before BuildPackage reads it.
            std::ofstream(root / "src" / path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            description.bundles.push_back({"b" + std::to_string(i), {{path, "", {}}}, "", {}});
        }
        manifest = ContentBuild::BuildPackage(root / "src", description, signer, root / "server");
        server.Start();
        std::ofstream list(root / "curl_list.txt");
        for (const ManifestBundle& bundle : manifest.bundles) {
            // Curl pairs each url with the output that follows it, so the two lines must be
            // written together and in the manifest's order.
            list << "url = \"" << server.BaseUrl() << "/" << bundle.file << "\"\n"
                 << "output = \"" << (root / "curl_out" / bundle.file).string() << "\"\n";
        }
    }
    ~Content()
    {
        // The server stops first so that it is not running over a folder being deleted.
        server.Stop();
        fs::remove_all(root);
    }
};

// Built on the first call and destroyed at program exit. Both benchmarks call it before their
// timing loops, so building the content is never part of a measured time.
Content& TheContent()
{
    static Content content;
    return content;
}

double PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes: 51200 becomes 50 MB. It is the whole process's
    // high-water mark and never falls, so it includes building the content and the server's
    // threads.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One run of the manager's road: initialise, manifest, download everything
// that is missing. Returns the files it downloaded.
int32_t RunManager(Content& content, const fs::path& dataFolder)
{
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
    // Steps frames until the operation is done, at most a million of them; running out of steps or
    // ending in any status but Succeed throws.
    auto run = [&](const std::shared_ptr<AsyncOperationBase>& operation) {
        if (!player.StepUntil([&] { return operation->IsDone(); }, 1'000'000) ||
            operation->Status() != EOperationStatus::Succeed) {
            throw std::runtime_error("bench step failed: " + operation->Error());
        }
    };
    run(package->InitializeAsync(InitializeParameters::Host(content.signer.PublicKeyHex(), FileSystemParameters::Builtin(),
                                                            FileSystemParameters::Cache(services))));
    run(package->UpdateManifestAsync("1.0.0", 60));
    // The downloader is created only after the manifest update, since the manifest decides what is
    // missing: 1000 files with an empty data folder, 0 with a filled one.
    auto downloader = package->CreateDownloader(kConcurrency, 3, 60);
    downloader->Begin();
    run(downloader);
    return downloader->TotalDownloadCount();
}

// Takes a copy, so sorting leaves the caller's round order alone. Needs at least one value. An
// even count averages the middle two: {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

template <class Work>
double SecondsOf(Work&& work)
{
    // The steady clock never jumps when the system time is adjusted.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// CPU seconds (user and system) of this thread, and of the waited-for
// children so far.
double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}
// A child's time is added only once it has been waited for, so the second reading must come after
// Wait().
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// One round: the cold-cache manager run and the curl run, in `managerFirst`
// order. False (with `error`) when either did not fetch every bundle.
struct Round {
    double managerSeconds = 0;
    double curlSeconds = 0;
    double managerCpuSeconds = 0;  // the main thread's; the server's threads serve both clients
    double curlCpuSeconds = 0;     // the curl process's
    int64_t managerBytesServed = 0;
};

bool RunRound(Content& content, bool managerFirst, Round& round, std::string& error)
{
    const fs::path data = content.root / "data_cold";
    // Without this the manager would find the previous round's cache and download nothing.
    fs::remove_all(data);
    fs::remove_all(content.root / "curl_out");
    auto manager = [&] {
        const int64_t before = content.server.BytesServed();
        const double cpuBefore = ThreadCpuSeconds();
        int32_t downloaded = 0;
        round.managerSeconds = SecondsOf([&] { downloaded = RunManager(content, data); });
        round.managerCpuSeconds = ThreadCpuSeconds() - cpuBefore;
        // The server's counter is read as a difference; the clients run one after the other, so
        // curl's bytes stay out of it.
        round.managerBytesServed = content.server.BytesServed() - before;
        if (downloaded != kBundles) error = "the manager did not download every bundle";
    };
    auto curl = [&] {
        int code = 0;
        const double cpuBefore = ChildrenCpuSeconds();
        round.curlSeconds = SecondsOf([&] {
            // --fail turns an HTTP error into a failed transfer instead of a saved error page, and
            // --create-dirs remakes the output folder removed above.
            Engine::Os::ChildProcess process(
                "curl", {"--silent", "--fail", "--parallel", "--parallel-max", std::to_string(kConcurrency),
                         "--create-dirs", "--config", (content.root / "curl_list.txt").string()});
            // Waiting inside the timed work makes curl's time span process start to exit.
            code = process.Wait();
        });
        round.curlCpuSeconds = ChildrenCpuSeconds() - cpuBefore;
        if (code != 0) error = "curl failed with exit code " + std::to_string(code);
    };
    if (managerFirst) {
        manager();
        curl();
    } else {
        curl();
        manager();
    }
    return error.empty();
}

void BM_ManagerAgainstCurl(benchmark::State& state)
{
    Content& content = TheContent();
    if (std::system("curl --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("curl is not installed");
        return;
    }
    std::vector<double> managerMs;
    std::vector<double> curlMs;
    std::vector<double> ratios;
    std::vector<double> managerCpuMs;
    std::vector<double> curlCpuMs;
    int64_t served = 0;
    for (auto _ : state) {
        Round round;
        std::string error;
        // The number of finished rounds picks the order: rounds 0, 2, 4 start with the manager, 1,
        // 3, 5 with curl.
        if (!RunRound(content, managerMs.size() % 2 == 0, round, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(round.managerSeconds);
        managerMs.push_back(round.managerSeconds * 1000.0);
        curlMs.push_back(round.curlSeconds * 1000.0);
        // Taken within one round, so load that slows both clients largely cancels: 300 ms against
        // 200 ms gives 1.5.
        ratios.push_back(round.managerSeconds / round.curlSeconds);
        managerCpuMs.push_back(round.managerCpuSeconds * 1000.0);
        curlCpuMs.push_back(round.curlCpuSeconds * 1000.0);
        served = round.managerBytesServed;
    }
    state.counters["manager_ms"] = Median(managerMs);
    state.counters["curl_ms"] = Median(curlMs);
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["manager_cpu_ms"] = Median(managerCpuMs);
    state.counters["curl_cpu_ms"] = Median(curlCpuMs);
    state.counters["bytes_served"] = static_cast<double>(served);
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}
// Manual time keeps curl's run out of the reported figure. Ten rounds give each order five turns
// and keep the medians' input from being empty.
BENCHMARK(BM_ManagerAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_ManagerWarmCache(benchmark::State& state)
{
    Content& content = TheContent();
    const fs::path data = content.root / "data_warm";
    fs::remove_all(data);
    RunManager(content, data);  // fills the cache
    int32_t downloaded = 0;
    int64_t served = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Resetting per pass, with the clock paused, makes the served figure that of a single
        // pass.
        content.server.ResetCounters();
        state.ResumeTiming();
        downloaded = RunManager(content, data);
        served = content.server.BytesServed();
    }
    if (served != 0 || downloaded != 0) state.SkipWithError("the warm cache downloaded bundles");
    state.counters["files_downloaded"] = downloaded;
    state.counters["bytes_served"] = static_cast<double>(served);
}
// Wall time is reported because waiting would not show in CPU time.
BENCHMARK(BM_ManagerWarmCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
