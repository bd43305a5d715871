#include "tests/support/content_server/content_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace Testing {

namespace fs = std::filesystem;

namespace {

// Enough workers that a few stalled requests never starve the others.
constexpr size_t kWorkerThreads = 32;
// A stalled request gives up by itself after this, should Stop never come.
constexpr auto kLongestStall = std::chrono::seconds(120);

// "/a/b.json" gives "b.json", and a path ending in a slash gives an empty name.
std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file under `root` that `requestPath` names, or none for anything that
// could leave the root.
std::optional<fs::path> Resolve(const fs::path& root, const std::string& requestPath)
{
    if (requestPath.empty() || requestPath.front() != '/') return std::nullopt;
    // Normalising folds inner steps, so "a/../b" becomes "b" and a ".." that climbs out ends up in
    // front: "a/../../x" becomes "../x". That is why looking at the first component is enough
    // below.
    fs::path relative = fs::path(requestPath.substr(1)).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return std::nullopt;
    return root / relative;
}

// `from` must not be empty, or the search would match at each position without end; the caller
// checks that.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// None for a missing file, a folder or a failed read. An empty file is not a failure and gives an
// empty string.
std::optional<std::string> ReadAll(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    const auto size = fs::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    std::string bytes(error ? 0 : static_cast<size_t>(size), '\0');
    if (error || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

}  // namespace

ContentServer::ContentServer(fs::path root) : root_(std::move(root)) {}

// A std::thread must be joined before it is destroyed, and Stop does that.
ContentServer::~ContentServer() { Stop(); }

std::string ContentServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ContentServer::Start(uint16_t port)
{
    if (server_) throw std::runtime_error("the content server is already running");
    stopping_ = false;
    server_ = std::make_unique<httplib::Server>();
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    // One request per connection: a kept-alive connection would hold Stop up
    // for the whole keep-alive time-out.
    server_->set_keep_alive_max_count(1);
    // The listening socket, to widen its backlog once it is bound.
    auto listenSocket = std::make_shared<socket_t>(INVALID_SOCKET);
    server_->set_socket_options([listenSocket](socket_t sock) {
        httplib::default_socket_options(sock);
        *listenSocket = sock;
    });
    server_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string fileName = LastComponent(request.path);
        std::string placeholder;
        {
            std::lock_guard lock(mutex_);
            ++requests_[fileName];
            requestLog_.push_back(request.target);
            placeholder = originPlaceholder_;
        }
        const Fault fault = TakeFault(fileName);
        switch (fault) {
            case Fault::NotFound:
                response.status = 404;
                return;
            case Fault::ServerError:
                response.status = 500;
                return;
            case Fault::HtmlPage:
                response.set_content(kHtmlPage, "text/html");
                return;
            case Fault::Stall:
                WaitForStop();
                response.status = 503;
                return;
            default:
                break;
        }
        std::optional<fs::path> path = Resolve(root_, request.path);
        std::optional<std::string> body = path ? ReadAll(*path) : std::nullopt;
        if (!body) {
            response.status = 404;
            return;
        }
        if (!placeholder.empty() && path->extension() == ".json") ReplaceAll(*body, placeholder, BaseUrl());
        if (fault == Fault::CorruptBody && !body->empty()) (*body)[body->size() / 2] ^= 0x5A;
        if (fault == Fault::TruncatedBody) {
            // Announce the whole length, send half, then drop the connection.
            auto shared = std::make_shared<std::string>(std::move(*body));
            response.set_content_provider(shared->size(), "application/octet-stream",
                                          [this, shared](size_t offset, size_t, httplib::DataSink& sink) {
                                              const size_t half = shared->size() / 2;
                                              if (offset >= half) return false;
                                              sink.write(shared->data() + offset, half - offset);
                                              bytesServed_ += static_cast<int64_t>(half - offset);
                                              return true;
                                          });
            return;
        }
        bytesServed_ += static_cast<int64_t>(body->size());
        response.set_content(std::move(*body), "application/octet-stream");
    });
    const int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        server_.reset();
        throw std::runtime_error("the content server cannot bind 127.0.0.1");
    }
    port_ = static_cast<uint16_t>(bound);
    // The packaged cpp-httplib listens with a backlog of 5: a client that
    // opens ten connections at once overflows it, the kernel drops SYNs and
    // each costs the client a one-second retransmit. A real content server
    // takes what the system allows; listen() again only widens the queue.
    if (*listenSocket == INVALID_SOCKET || ::listen(*listenSocket, SOMAXCONN) != 0) {
        server_.reset();
        throw std::runtime_error("the content server cannot listen on 127.0.0.1");
    }
    auto listenEnded = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, listenEnded] {
        server_->listen_after_bind();
        *listenEnded = true;
    });
    // A stop that comes before the accept loop runs would be lost (and the
    // join would hang), so Start returns only once the server is running.
    while (!server_->is_running()) {
        if (*listenEnded) {
            thread_.join();
            server_.reset();
            throw std::runtime_error("the content server could not listen");
        }
        std::this_thread::yield();
    }
}

void ContentServer::Stop()
{
    if (!server_) return;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a request between checking the flag and going to sleep cannot
        // miss the wake-up.
        stopping_ = true;
    }
    // Comes before the join, which would otherwise wait for stalled requests to run into their own
    // limit.
    stopped_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    // A null server marks the stopped state: a second Stop returns at once, and Start may be
    // called again.
    server_.reset();
}

void ContentServer::WaitForStop()
{
    std::unique_lock lock(mutex_);
    // The flag is tested before sleeping too, so a stall that begins after Stop returns
    // immediately.
    stopped_.wait_for(lock, kLongestStall, [this] { return stopping_.load(); });
}

void ContentServer::SetFault(const std::string& fileName, Fault fault, int32_t count)
{
    std::lock_guard lock(mutex_);
    // A positive count spoils that many requests, a negative one spoils them until the fault is
    // cleared, and 0 spoils none. An earlier fault for the same name is replaced.
    faults_[fileName] = {fault, count};
}

void ContentServer::ClearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

ContentServer::Fault ContentServer::TakeFault(const std::string& fileName)
{
    std::lock_guard lock(mutex_);
    auto found = faults_.find(fileName);
    // An entry that is used up stays in the map with 0 remaining. With a count of 2, two requests
    // get the fault and the third gets None.
    if (found == faults_.end() || found->second.remaining == 0) return Fault::None;
    if (found->second.remaining > 0) --found->second.remaining;
    return found->second.fault;
}

int32_t ContentServer::RequestCount(const std::string& fileName) const
{
    std::lock_guard lock(mutex_);
    auto found = requests_.find(fileName);
    return found == requests_.end() ? 0 : found->second;
}

std::vector<std::string> ContentServer::RequestLog() const
{
    std::lock_guard lock(mutex_);
    // A copy made under the lock, so the caller can read it while requests go on arriving.
    return requestLog_;
}

void ContentServer::SubstituteOrigin(std::string placeholder)
{
    std::lock_guard lock(mutex_);
    // An empty placeholder turns the substitution off.
    originPlaceholder_ = std::move(placeholder);
}

// Leaves the faults and the placeholder as they are.
void ContentServer::ResetCounters()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
    requestLog_.clear();
    bytesServed_ = 0;
}

}  // namespace Testing
