/*
 * Runs one TCP connection, plain or TLS, through a shared template whose socket work happens on
 * the network I/O thread. Connect and then Authenticate pass their work to that thread and wait on
 * a promise; after them, ReadSome starts one read per call and Write sends or queues bytes. Queued
 * writes form a chain: WriteFront writes the front entry, OnWritten removes it and starts the
 * next. The closed flag, the descriptor and the queue are shared with calling threads under one
 * mutex, which is released before a user handler runs.
 */
#include "network/transport/tcp_stream.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>

#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <type_traits>
#include <utility>

#include "network/transport/network_threads.h"
#include "network/transport/socket_error.h"
#include "network/transport/tls_client_context.h"

namespace Orvane::Network {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;
using Tcp = asio::ip::tcp;
using TlsStream = asio::ssl::stream<Tcp::socket>;

// A TLS peer that drops the connection without a close alert has closed it
// all the same: report it like the end of a plain stream.
error_code AsEndOfStream(const error_code& error)
{
    return error == asio::ssl::error::stream_truncated ? error_code(asio::error::eof) : error;
}

template <class Stream>
class AsioTcpStream : public TcpStream, public std::enable_shared_from_this<AsioTcpStream<Stream>> {
public:
    template <class... StreamArgs>
    explicit AsioTcpStream(StreamArgs&&... streamArgs)
        : io_(NetworkThreads::Instance().Io()), stream_(io_, std::forward<StreamArgs>(streamArgs)...)
    {
    }

    Endpoint Connect(const std::vector<Endpoint>& endpoints) override
    {
        Endpoint connected;
        // The lambdas may refer to this call's locals because RunOnIoThread returns only after
        // `complete` was called, and that call is their last step.
        const error_code error = RunOnIoThread([this, &endpoints, &connected](auto complete) {
            asio::async_connect(Socket(), endpoints,
                                [this, &connected, complete](const error_code& result, const Endpoint& endpoint) {
                                    if (!result) {
                                        // Write uses fd_ on other threads, so it is set under the
                                        // lock. Until then it is -1, and a direct send fails with
                                        // a bad descriptor error.
                                        std::lock_guard lock(mutex_);
                                        fd_ = Socket().native_handle();
                                    }
                                    connected = endpoint;
                                    complete(result);
                                });
        });
        if (error) {
            throw SocketException::FromErrorCode(error);
        }
        return connected;
    }

    void Authenticate() override {}

    void ReadSome(size_t maxBytes, ReadHandler handler) override
    {
        // On the I/O thread dispatch runs this inline, so a read handler that calls ReadSome
        // starts the next read into the same buffer. It must be done with its bytes before it does
        // so.
        asio::dispatch(io_, [self = this->shared_from_this(), maxBytes, handler = std::move(handler)]() mutable {
            if (self->IsClosed()) {
                handler(asio::error::operation_aborted, {});
                return;
            }
            self->readBuffer_.resize(maxBytes);
            self->stream_.async_read_some(asio::buffer(self->readBuffer_),
                                          [self, handler = std::move(handler)](const error_code& error, size_t n) {
                                              // Bytes that arrived together with an error are not
                                              // passed on; the handler gets an empty span.
                                              if (error) {
                                                  handler(AsEndOfStream(error), {});
                                              } else {
                                                  handler(error, std::span(self->readBuffer_.data(), n));
                                              }
                                          });
        });
    }

    void Write(std::span<const uint8_t> bytes, WriteHandler done) override
    {
        error_code error;
        {
            std::lock_guard lock(mutex_);
            if (closed_) {
                error = asio::error::operation_aborted;
            } else {
                // A direct send is allowed only with an empty queue, or it would overtake older
                // bytes. If the kernel takes 60 of 100 bytes, the other 40 are copied and queued,
                // and `done` waits for them. A TLS stream queues all 100.
                if (writes_.empty()) {
                    bytes = bytes.subspan(WriteNow(bytes, error));
                }
                // An empty write skips the queue and succeeds at once, even while older writes are
                // still waiting.
                if (!error && !bytes.empty()) {
                    writes_.push_back({{bytes.begin(), bytes.end()}, std::move(done)});
                    // Only the write that makes the queue non-empty starts the chain; later ones
                    // are picked up by OnWritten. It must be post and not dispatch: on the I/O
                    // thread dispatch would run WriteFront here, which locks the mutex_ this
                    // thread already holds.
                    if (writes_.size() == 1) {
                        asio::post(io_, [self = this->shared_from_this()] { self->WriteFront(); });
                    }
                    return;
                }
            }
        }
        // The lock is released by now, so `done` may call Write again.
        done(error);
    }

    void Close() override
    {
        // Called from another thread, Close returns before the socket is closed; on the I/O thread
        // it has closed it by the time it returns.
        asio::dispatch(io_, [self = this->shared_from_this()] {
            {
                std::lock_guard lock(self->mutex_);
                if (self->closed_) {
                    return;
                }
                // Both change under the lock before the descriptor is closed. Otherwise a Write on
                // another thread could send to a number the OS has already given to a new socket.
                self->closed_ = true;
                self->fd_ = -1;
            }
            error_code ignored;
            // This acts on the TCP socket beneath a TLS session, so no TLS close alert is sent.
            // Errors are ignored because the socket may not be connected yet.
            self->Socket().shutdown(Tcp::socket::shutdown_both, ignored);
            self->Socket().close(ignored);
        });
    }

protected:
    Tcp::socket::lowest_layer_type& Socket() { return stream_.lowest_layer(); }

    bool IsClosed()
    {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    // Runs `start(complete)` on the I/O thread and waits until it calls
    // complete(error); a closed stream fails at once.
    template <class Start>
    error_code RunOnIoThread(Start start)
    {
        // Shared with the completion, which may still be inside set_value
        // when the waiting thread wakes up and returns.
        auto result = std::make_shared<std::promise<error_code>>();
        std::future<error_code> finished = result->get_future();
        auto complete = [result](const error_code& error) { result->set_value(error); };
        // `start` can be captured by reference because this frame stays until the result is set.
        // Checking IsClosed on the I/O thread, where Close also does its work, means a later Close
        // finds the operation started and cancels it.
        asio::dispatch(io_, [this, &start, complete] {
            if (IsClosed()) {
                complete(asio::error::operation_aborted);
                return;
            }
            start(complete);
        });
        // On the I/O thread this would wait forever, since the completion needs that same thread
        // to run.
        return finished.get();
    }

    // Declared before stream_, which is constructed from it.
    asio::io_context& io_;
    Stream stream_;

private:
    static constexpr bool IsPlain = std::is_same_v<Stream, Tcp::socket>;

    struct QueuedWrite {
        std::vector<uint8_t> bytes;
        WriteHandler done;
    };

    // Under mutex_ with nothing queued: what the kernel takes right now, on
    // the calling thread. The socket is non-blocking (the pending read made
    // it so), so this never waits; a TLS session is only written by the I/O
    // thread.
    size_t WriteNow(std::span<const uint8_t> bytes, error_code& error)
    {
        if constexpr (!IsPlain) {
            return 0;
        }
        size_t written = 0;
        while (written < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into the error EPIPE instead of a
            // SIGPIPE that could end the process.
            const ssize_t n =
                ::send(fd_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                written += static_cast<size_t>(n);
            } else if (errno != EINTR) {
                // A full send buffer is no error: `error` stays clear and Write queues the rest.
                // Any other errno ends the write as failed, even if part of the bytes went out.
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    error = error_code(errno, boost::system::system_category());
                }
                break;
            }
        }
        return written;
    }

    // I/O thread: writes the front of the queue.
    void WriteFront()
    {
        // Used after the lock is released. That works because entries are removed on the I/O
        // thread alone, and push_back on a deque does not move the existing ones.
        const std::vector<uint8_t>* front;
        {
            std::lock_guard lock(mutex_);
            if (!closed_) {
                front = &writes_.front().bytes;  // stays put while later writes are queued
            } else {
                front = nullptr;
            }
        }
        // Close ran between the post in Write and this call, or between two writes of the chain.
        if (front == nullptr) {
            FailQueued(asio::error::operation_aborted);
            return;
        }
        // async_write repeats partial writes until the whole buffer is out or an error occurs, so
        // OnWritten runs once per entry.
        asio::async_write(stream_, asio::buffer(*front),
                          [self = this->shared_from_this()](const error_code& error, size_t) { self->OnWritten(error); });
    }

    void OnWritten(const error_code& error)
    {
        QueuedWrite finished;
        std::deque<QueuedWrite> failed;
        bool more = false;
        {
            std::lock_guard lock(mutex_);
            finished = std::move(writes_.front());
            writes_.pop_front();
            if (error) {
                // Part of the failed entry may have been sent, so sending later entries would
                // leave a gap in the byte stream. They are taken out under the lock and failed
                // below.
                failed.swap(writes_);
            } else {
                more = !writes_.empty();
            }
        }
        // `more` was read under the same lock as the pop. If it is false, the next Write finds an
        // empty queue and starts a new chain, so two chains never run at once.
        if (more) {
            WriteFront();
        }
        finished.done(error);
        for (QueuedWrite& write : failed) {
            write.done(error);
        }
    }

    void FailQueued(const error_code& error)
    {
        std::deque<QueuedWrite> failed;
        {
            std::lock_guard lock(mutex_);
            failed.swap(writes_);
        }
        for (QueuedWrite& write : failed) {
            write.done(error);
        }
    }

    std::vector<uint8_t> readBuffer_;  // I/O thread only

    std::mutex mutex_;  // guards what follows
    bool closed_ = false;
    int fd_ = -1;
    std::deque<QueuedWrite> writes_;  // the front one is being written by the I/O thread
};

// Holds the context in a base constructed before (and destroyed after) the
// TLS session made from it.
struct TlsContextHolder {
    std::shared_ptr<TlsClientContext> context;
};

class TlsTcpStream final : private TlsContextHolder, public AsioTcpStream<TlsStream> {
public:
    // tlsContext must not be null: the session is created from its native context right here.
    TlsTcpStream(std::shared_ptr<TlsClientContext> tlsContext, std::string targetHost)
        : TlsContextHolder{std::move(tlsContext)},
          AsioTcpStream<TlsStream>(context->Native()),
          targetHost_(std::move(targetHost))
    {
    }

    void Authenticate() override
    {
        std::string failure;
        const error_code error = RunOnIoThread([this, &failure](auto complete) {
            // The server name goes out in the first handshake message, so it has to be set before
            // the handshake starts.
            TlsClientContext::PrepareConnection(stream_.native_handle(), targetHost_);
            stream_.async_handshake(asio::ssl::stream_base::client,
                                    [this, &failure, complete](const error_code& result) {
                                        if (result) {
                                            // Read the verification result on the thread that owns the session.
                                            failure = TlsClientContext::DescribeFailure(stream_.native_handle(),
                                                                                        targetHost_, result);
                                        }
                                        complete(result);
                                    });
        });
        if (error) {
            // `failure` is empty when the stream was already closed and no handshake began; the
            // plain error text is used then.
            throw TlsException(failure.empty() ? error.message() : failure);
        }
    }

private:
    std::string targetHost_;
};

}  // namespace

std::shared_ptr<TcpStream> TcpStream::CreatePlain() { return std::make_shared<AsioTcpStream<Tcp::socket>>(); }

std::shared_ptr<TcpStream> TcpStream::CreateTls(std::shared_ptr<TlsClientContext> context, std::string targetHost)
{
    return std::make_shared<TlsTcpStream>(std::move(context), std::move(targetHost));
}

}  // namespace Orvane::Network
