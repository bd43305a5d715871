/*
 * Carries one GET from configuration through sending to a stored outcome. The setters record
 * values that SendAsync hands to the transfer and its body buffer, so RequireUnsent bars later
 * changes. The transfer's callback and Dispose both end in Complete, which stores the outcome for
 * the getters and then settles the task that SendAsync returned.
 */
#include "platform/web/web_request.h"

#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/stack_trace.h"

namespace Engine {

namespace {

std::string ExceptionText(WebRequestResult result, const std::string& error)
{
    // With an empty error, ProtocolError reads "the web request ended with ProtocolError".
    return error.empty() ? "the web request ended with " + EnumName(result) : error;
}

// The awaitable face of one send: raises unless the transfer succeeded.
// Takes only values, so it stays valid if the request goes away meanwhile.
Task<> RaiseUnlessSuccess(Task<WebTransferOutcome> completion)
{
    const WebTransferOutcome outcome = co_await std::move(completion);
    if (outcome.result != WebRequestResult::Success) {
        throw WebRequestException(outcome.result, outcome.responseCode, outcome.error);
    }
}

}  // namespace

[[gnu::noinline]] WebRequestException::WebRequestException(WebRequestResult result, int64_t responseCode,
                                                           const std::string& error)
    : std::runtime_error(ExceptionText(result, error)),
      result_(result),
      responseCode_(responseCode),
      stackTrace_(StackTraceText(CaptureStackTrace(1)))
{
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url)
{
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url)));
}

WebRequest::~WebRequest() { Dispose(); }

void WebRequest::Timeout(int32_t seconds)
{
    RequireUnsent();
    timeout_ = seconds;
}

void WebRequest::MaxBodyBytes(int64_t bytes)
{
    RequireUnsent();
    maxBodyBytes_ = bytes;
}

void WebRequest::SetCertificateHandler(std::unique_ptr<CertificateHandler> handler)
{
    RequireUnsent();
    certificateHandler_ = std::move(handler);
}

Task<> WebRequest::SendAsync()
{
    RequireUnsent();
    sent_ = true;
    body_ = std::make_shared<DownloadHandlerBuffer>(maxBodyBytes_);
    TaskCompletionSource<WebTransferOutcome> completion;
    // Both copies stand for one completion: Complete settles it through completion_, while the
    // returned task comes from the local one.
    completion_ = completion;
    WebTransferOptions options;
    options.url = url_;
    options.timeoutSeconds = timeout_;
    options.downloadHandler = body_;
    options.certificateHandler = certificateHandler_;
    // The transfer is a member and never calls back once destroyed, so
    // `this` outlives every call of this callback.
    options.onComplete = [this](const WebTransferOutcome& outcome) { Complete(outcome); };
    transfer_ = WebTransfer::Start(std::move(options));
    return RaiseUnlessSuccess(completion.GetTask());
}

const std::string& WebRequest::Text() const
{
    static const std::string kNone;
    // body_ is null until SendAsync creates it; Dispose keeps it, so text received before a
    // cancellation stays readable.
    return body_ ? body_->Text() : kNone;
}

void WebRequest::Dispose()
{
    if (disposed_) return;
    disposed_ = true;
    transfer_.reset();
    certificateHandler_.reset();
    // With the transfer gone its callback can no longer report, so a waiter would hang unless
    // disposal itself completes the request. A finished request keeps its outcome, and one never
    // sent stays InProgress.
    if (sent_ && !IsDone()) {
        Complete({WebRequestResult::ConnectionError, 0, kDisposedInFlight});
    }
    completion_.reset();
}

void WebRequest::RequireUnsent() const
{
    // Checked first, so a request both sent and disposed reports the disposal.
    if (disposed_) throw InvalidOperationException("the web request has been disposed");
    if (sent_) throw InvalidOperationException("the web request has already been sent");
}

void WebRequest::Complete(const WebTransferOutcome& outcome)
{
    // Stored before the task is settled, so resumed code finds IsDone() true and the result in
    // place.
    outcome_ = outcome;
    if (completion_) completion_->TrySetResult(outcome);
}

}  // namespace Engine
