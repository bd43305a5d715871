#pragma once
// ContentServer: a loopback HTTP file server for tests, benchmarks and the
// demo. It serves the files under a root folder (what the content-build
// tool wrote) at "http://127.0.0.1:<port>/<path>", ignores query strings,
// and can inject faults per file name: 404, 500, a 200 HTML page, a stall
// (no answer until the server stops), a truncated body, a corrupted body
// (one byte flipped, same length).
//
// Origin placeholder: content that names its own URLs (an update
// information whose package URL is on this server) is written before the
// port is known. With SubstituteOrigin(placeholder) every served ".json"
// file has each occurrence of the placeholder replaced by BaseUrl(); other
// files, and every file while no placeholder is set, are served as stored.
//
// Threading: Start, Stop and the fault and counter calls may come from any
// thread; requests are answered on the server's own threads. Stop (also run
// by the destructor) releases stalled requests first, then joins.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace Testing {

class ContentServer {
public:
    enum class Fault { None, NotFound, ServerError, HtmlPage, Stall, TruncatedBody, CorruptBody };

    // The body of the HtmlPage fault.
    static constexpr const char* kHtmlPage = "<!DOCTYPE html><html><body>Gateway</body></html>";

    // The placeholder the content tools write for the serving origin.
    static constexpr const char* kOriginPlaceholder = "{{content_origin}}";

    explicit ContentServer(std::filesystem::path root);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds 127.0.0.1 on a free port (or `port`) and starts serving; throws
    // std::runtime_error when it cannot bind.
    void Start(uint16_t port = 0);
    void Stop();

    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>".
    std::string BaseUrl() const;

    // The next `count` requests for `fileName` (the last path component) get
    // `fault`; a negative count means every request.
    void SetFault(const std::string& fileName, Fault fault, int32_t count = -1);
    void ClearFaults();

    // From now on, served ".json" files get `placeholder` replaced by
    // BaseUrl() (see above); an empty placeholder turns this off.
    void SubstituteOrigin(std::string placeholder);

    // Requests seen for `fileName`, and body bytes sent for all files.
    int32_t RequestCount(const std::string& fileName) const;
    // Every request target as received (path and query, "/cdn/a.json?123"),
    // in arrival order.
    std::vector<std::string> RequestLog() const;
    int64_t BytesServed() const { return bytesServed_.load(); }
    void ResetCounters();

private:
    struct FaultRule {
        Fault fault = Fault::None;
        int32_t remaining = 0;  // < 0: always
    };

    Fault TakeFault(const std::string& fileName);
    void WaitForStop();

    std::filesystem::path root_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, FaultRule> faults_;
    std::map<std::string, int32_t> requests_;
    std::vector<std::string> requestLog_;
    std::string originPlaceholder_;
    std::atomic<int64_t> bytesServed_{0};
    std::atomic<bool> stopping_{false};
    std::condition_variable stopped_;
};

}  // namespace Testing
