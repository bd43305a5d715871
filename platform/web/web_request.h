#pragma once
// WebRequest: the engine's web request object. A GET with a buffering
// download handler, a time-out, an optional certificate handler, and a send
// that can be awaited.
//
//   Task<std::string> Fetch(std::string url) {
//       std::unique_ptr<WebRequest> request = WebRequest::Get(url);
//       request->Timeout(3);
//       co_await request->SendAsync();  // raises WebRequestException unless Success
//       co_return request->Text();
//   }
//
// The transfer is a WebTransfer: redirects followed over http and https
// only, certificates always validated, driven by the per-frame web pump. A
// request never completes in the frame that sent it: IsDone() and the result
// first change in the ManagerUpdate phase of a later frame, and the task of
// SendAsync resumes its waiters in the dispatch drain after that.
//
// Threading: main thread only.
// Lifetime: the caller owns the request. Dispose() (or destruction) cancels
// a transfer in flight and releases the certificate handler; the results
// read so far stay readable. A request is sent at most once.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/engine/task.h"
#include "platform/web/certificate_handler.h"
#include "platform/web/download_handler.h"
#include "platform/web/web_request_result.h"
#include "platform/web/web_transfer.h"

namespace Engine {

// What awaiting a request that did not succeed raises. what() is the
// request's error text.
class WebRequestException : public std::runtime_error {
public:
    // Captures the stack of the code that raises it.
    WebRequestException(WebRequestResult result, int64_t responseCode, const std::string& error);

    WebRequestResult Result() const { return result_; }
    int64_t ResponseCode() const { return responseCode_; }
    // Where it was raised, one line per frame (platform/core/stack_trace.h).
    const std::string& StackTrace() const { return stackTrace_; }

private:
    WebRequestResult result_;
    int64_t responseCode_;
    std::string stackTrace_;
};

class WebRequest {
public:
    // The error text of a request disposed while in flight.
    static constexpr const char* kDisposedInFlight = "the request was disposed before it completed";

    // A GET of `url` whose body is buffered as text.
    static std::unique_ptr<WebRequest> Get(std::string url);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const { return url_; }

    // The time-out in whole seconds for the whole transfer; 0 or less means
    // none. Set before sending (InvalidOperationException afterwards).
    int32_t Timeout() const { return timeout_; }
    void Timeout(int32_t seconds);

    // The cap on the buffered body (DownloadHandlerBuffer::kDefaultMaxBytes);
    // a larger body ends in a DataProcessingError. Set before sending.
    int64_t MaxBodyBytes() const { return maxBodyBytes_; }
    void MaxBodyBytes(int64_t bytes);

    // The request's own certificate handler, owned by the request; none by
    // default. Set before sending.
    CertificateHandler* GetCertificateHandler() const { return certificateHandler_.get(); }
    void SetCertificateHandler(std::unique_ptr<CertificateHandler> handler);

    // Sends the request. The task completes once the request is done; its
    // await raises WebRequestException for every result except Success.
    // Throws InvalidOperationException when sent before or disposed.
    Task<> SendAsync();

    bool IsDone() const { return outcome_.result != WebRequestResult::InProgress; }
    // InProgress until done (and for a request never sent).
    WebRequestResult Result() const { return outcome_.result; }
    // The HTTP status of the final response; 0 when no response arrived.
    int64_t ResponseCode() const { return outcome_.responseCode; }
    // "" when there is no error.
    const std::string& Error() const { return outcome_.error; }
    // The body received, as text.
    const std::string& Text() const;

    void Dispose();
    bool IsDisposed() const { return disposed_; }

private:
    explicit WebRequest(std::string url) : url_(std::move(url)) {}

    void RequireUnsent() const;
    void Complete(const WebTransferOutcome& outcome);

    std::string url_;
    int32_t timeout_ = 0;
    int64_t maxBodyBytes_ = DownloadHandlerBuffer::kDefaultMaxBytes;
    std::shared_ptr<CertificateHandler> certificateHandler_;  // shared with the transfer only
    std::shared_ptr<DownloadHandlerBuffer> body_;
    std::optional<TaskCompletionSource<WebTransferOutcome>> completion_;
    WebTransferOutcome outcome_;
    bool sent_ = false;
    bool disposed_ = false;
    // Last: destroyed first, so its callback never outlives the request.
    std::unique_ptr<WebTransfer> transfer_;
};

}  // namespace Engine
