#pragma once
// LoopbackHttpServer: a small HTTP/1.1 server on 127.0.0.1 for tests of the
// web facility and its users, plain or over TLS, with the faults those tests
// need: error statuses, HTML pages, redirects, bodies cut short, and replies
// that never come.
//
//   Engine::Testing::LoopbackHttpServer server;
//   server.Serve("/state", HttpReply::Status(200, "0"));
//   server.Serve("/flaky", [](int n) { return HttpReply::Status(n == 1 ? 500 : 200, "ok"); });
//   auto request = WebRequest::Get(server.Url("/state"));
//
// Routes match the path without its query; an unknown path answers 404.
// Connections are kept alive between requests unless a reply cuts them.
//
// Header-only, so any test binary linked with platform_web (which brings
// OpenSSL) can use it.
// Threading: one thread accepts, one serves each connection; Serve, the
// counters and Stop may be called from any thread.
// Lifetime: Stop (or the destructor) stops serving, ends stalled replies and
// joins every thread, so a test never leaves a thread behind.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Engine::Testing {

struct HttpReply {
    enum class Delivery {
        Whole,      // head and body
        Truncated,  // the head announces the whole body, then the connection closes early
        Stalled,    // nothing until the client gives up or the server stops
    };

    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    Delivery delivery = Delivery::Whole;
    size_t sentBodyBytes = 0;  // Truncated: how much of the body goes out

    static HttpReply Status(int status, std::string body = {})
    {
        HttpReply reply;
        reply.status = status;
        reply.body = std::move(body);
        return reply;
    }
    static HttpReply Html(std::string body)
    {
        HttpReply reply = Status(200, std::move(body));
        reply.contentType = "text/html";
        return reply;
    }
    static HttpReply Redirect(std::string location, int status = 302)
    {
        HttpReply reply = Status(status, "moved");
        reply.headers.emplace_back("Location", std::move(location));
        return reply;
    }
    static HttpReply Truncated(std::string body, size_t sentBodyBytes)
    {
        HttpReply reply = Status(200, std::move(body));
        reply.delivery = Delivery::Truncated;
        reply.sentBodyBytes = sentBodyBytes;
        return reply;
    }
    static HttpReply Stalled()
    {
        HttpReply reply;
        reply.delivery = Delivery::Stalled;
        return reply;
    }
};

class LoopbackHttpServer {
public:
    struct TlsIdentity {
        std::string certificateFile;  // PEM, the server certificate first
        std::string privateKeyFile;   // PEM
    };
    // Builds the reply to the n-th request (from 1) of its path.
    using Route = std::function<HttpReply(int requestNumber)>;

    // Starts serving at once on a free port. Throws std::runtime_error when
    // the socket or the TLS identity cannot be set up.
    explicit LoopbackHttpServer(std::optional<TlsIdentity> tls = std::nullopt)
    {
        std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test
        if (tls) SetUpTls(*tls);
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("loopback server: no socket");
        const int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            pipe2(stopPipe_, O_CLOEXEC) != 0) {
            Release();
            throw std::runtime_error("loopback server: cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        acceptThread_ = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackHttpServer() { Stop(); }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Serve(std::string path, Route route)
    {
        std::lock_guard lock(mutex_);
        routes_[std::move(path)] = std::move(route);
    }
    // The same reply every time.
    void Serve(std::string path, HttpReply reply)
    {
        Serve(std::move(path), [reply](int) { return reply; });
    }

    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port><path>", "https://..." with TLS; `host` may
    // name the loopback differently ("localhost").
    std::string Url(std::string_view path, std::string_view host = "127.0.0.1") const
    {
        return std::string(tls_ ? "https://" : "http://") + std::string(host) + ":" + std::to_string(port_) +
               std::string(path);
    }

    int RequestCount(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        auto found = requestCounts_.find(path);
        return found == requestCounts_.end() ? 0 : found->second;
    }
    int ConnectionCount() const
    {
        std::lock_guard lock(mutex_);
        return connectionCount_;
    }

    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
            // Wakes workers blocked in a read or a handshake.
            for (int fd : openConnections_) shutdown(fd, SHUT_RDWR);
        }
        // Wakes the accept loop and stalled replies.
        const char wake = 'x';
        while (write(stopPipe_[1], &wake, 1) < 0 && errno == EINTR) {
        }
        if (acceptThread_.joinable()) acceptThread_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (std::thread& worker : workers) worker.join();
        Release();
    }

private:
    // One accepted connection, plain or TLS.
    class Connection {
    public:
        Connection(int fd, SSL_CTX* tls) : fd_(fd)
        {
            if (tls == nullptr) return;
            ssl_ = SSL_new(tls);
            if (ssl_ == nullptr || SSL_set_fd(ssl_, fd) != 1 || SSL_accept(ssl_) != 1) failed_ = true;
            ERR_clear_error();
        }
        ~Connection()
        {
            if (ssl_ != nullptr) SSL_free(ssl_);
        }
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        bool Failed() const { return failed_; }
        int Fd() const { return fd_; }

        // > 0 bytes read; <= 0 closed or failed.
        int Read(char* buffer, int size)
        {
            if (ssl_ == nullptr) return static_cast<int>(recv(fd_, buffer, static_cast<size_t>(size), 0));
            const int read = SSL_read(ssl_, buffer, size);
            ERR_clear_error();
            return read;
        }
        bool WriteAll(std::string_view data)
        {
            while (!data.empty()) {
                const int chunk = static_cast<int>(std::min<size_t>(data.size(), 1 << 20));
                const int written = ssl_ != nullptr ? SSL_write(ssl_, data.data(), chunk)
                                                    : static_cast<int>(send(fd_, data.data(), chunk, MSG_NOSIGNAL));
                if (written <= 0) {
                    ERR_clear_error();
                    return false;
                }
                data.remove_prefix(static_cast<size_t>(written));
            }
            return true;
        }

    private:
        int fd_;
        SSL* ssl_ = nullptr;
        bool failed_ = false;
    };

    struct Request {
        std::string path;  // without the query
        bool close = false;
    };

    void SetUpTls(const TlsIdentity& identity)
    {
        tls_ = SSL_CTX_new(TLS_server_method());
        if (tls_ == nullptr || SSL_CTX_use_certificate_chain_file(tls_, identity.certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls_, identity.privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            ERR_clear_error();
            Release();
            throw std::runtime_error("loopback server: cannot load the TLS identity " + identity.certificateFile);
        }
    }

    void Release()
    {
        for (int* fd : {&listener_, &stopPipe_[0], &stopPipe_[1]}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        if (tls_ != nullptr) SSL_CTX_free(tls_);
        tls_ = nullptr;
    }

    void AcceptLoop()
    {
        for (;;) {
            pollfd waits[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0) continue;
            if (waits[1].revents != 0) return;
            if ((waits[0].revents & POLLIN) == 0) continue;
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            if (stopping_) {
                close(fd);
                return;
            }
            openConnections_.insert(fd);
            ++connectionCount_;
            workers_.emplace_back([this, fd] { ServeConnection(fd); });
        }
    }

    void ServeConnection(int fd)
    {
        {
            Connection connection(fd, tls_);
            std::string pending;
            while (!connection.Failed()) {
                std::optional<Request> request = ReadRequest(connection, pending);
                if (!request) break;
                const HttpReply reply = ReplyTo(request->path);
                if (reply.delivery == HttpReply::Delivery::Stalled) {
                    WaitForHangUp(connection);
                    break;
                }
                if (!connection.WriteAll(Render(reply))) break;
                if (reply.delivery == HttpReply::Delivery::Truncated || request->close) break;
            }
        }
        // Forgotten before closing, so Stop never shuts down a reused fd.
        std::lock_guard lock(mutex_);
        openConnections_.erase(fd);
        close(fd);
    }

    static std::optional<Request> ReadRequest(Connection& connection, std::string& pending)
    {
        constexpr size_t kMaxHead = 64 * 1024;
        size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            if (pending.size() > kMaxHead) return std::nullopt;
            char buffer[4096];
            const int read = connection.Read(buffer, sizeof buffer);
            if (read <= 0) return std::nullopt;
            pending.append(buffer, static_cast<size_t>(read));
        }
        std::string head = pending.substr(0, headEnd);
        pending.erase(0, headEnd + 4);

        // "GET /path?query HTTP/1.1"
        const size_t firstSpace = head.find(' ');
        const size_t secondSpace = head.find(' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos) return std::nullopt;
        Request request;
        request.path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        request.path = request.path.substr(0, request.path.find('?'));
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        request.close = head.find("\r\nconnection: close") != std::string::npos;
        return request;
    }

    HttpReply ReplyTo(const std::string& path)
    {
        Route route;
        int number;
        {
            std::lock_guard lock(mutex_);
            number = ++requestCounts_[path];
            auto found = routes_.find(path);
            if (found != routes_.end()) route = found->second;
        }
        return route ? route(number) : HttpReply::Status(404, "no such path");
    }

    static std::string Render(const HttpReply& reply)
    {
        std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
        text += "Content-Type: " + reply.contentType + "\r\n";
        text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
        text += "\r\n";
        const bool cut = reply.delivery == HttpReply::Delivery::Truncated;
        text.append(reply.body, 0, cut ? std::min(reply.sentBodyBytes, reply.body.size()) : reply.body.size());
        return text;
    }

    static std::string ReasonPhrase(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
        }
    }

    // A stalled reply: wait until the client hangs up or the server stops.
    void WaitForHangUp(Connection& connection)
    {
        for (;;) {
            pollfd waits[2] = {{connection.Fd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0) continue;
            if (waits[1].revents != 0) return;
            char buffer[512];
            if (connection.Read(buffer, sizeof buffer) <= 0) return;
        }
    }

    SSL_CTX* tls_ = nullptr;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::map<std::string, int, std::less<>> requestCounts_;
    std::set<int> openConnections_;
    std::vector<std::thread> workers_;
    int connectionCount_ = 0;
    bool stopping_ = false;
};

// A loopback port with nothing listening: connecting to it is refused at
// once, which stands in for an unreachable host without leaving the machine.
inline uint16_t ClosedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace Engine::Testing
