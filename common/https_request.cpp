/*
 * Runs the GET as a coroutine that builds and awaits a fresh request for each attempt. An
 * attempt's error is first stored as an exception pointer, so that the owner test comes before any
 * logging, retry or return. The request variable lives outside the loop, which lets the last
 * failed request reach the caller.
 */
#include "common/https_request.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/core/log.h"

namespace Common {

namespace {

// Made after every attempt, before anything else is done with its outcome.
void EndIfOwnerExpired(const Engine::WeakRef<Engine::Object>& owner, const std::string& url)
{
    if (owner.Lock() == nullptr) throw Engine::TaskCanceledException("call owner expired. url=" + url);
}

struct AttemptFailure {
    std::string message;
    std::string stackTrace;  // "" when the error carries none
};

AttemptFailure DescribeFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Engine::WebRequestException& failure) {
        // Tried before the general handlers because only this type supplies a stack trace.
        return {failure.what(), failure.StackTrace()};
    } catch (const std::exception& failure) {
        return {failure.what(), {}};
    } catch (...) {
        return {"unknown exception", {}};
    }
}

}  // namespace

bool DefaultCertificateHandler::ValidateCertificate(std::span<const uint8_t> certificateData)
{
    return ValidateWithPlatformRules(certificateData);
}

Engine::Task<std::unique_ptr<Engine::WebRequest>> HttpsRequest::HttpGet(Engine::WeakRef<Engine::Object> owner,
                                                                        std::string url, int32_t retry,
                                                                        int32_t timeout)
{
    // Even 0 or a negative count makes one attempt, so the loop always leaves a request to return.
    retry = std::max(retry, 1);
    // Only the upper end is limited: 60 becomes 30, while 0 and negative values pass unchanged.
    timeout = std::min(timeout, kMaxTimeoutSeconds);
    int32_t attempt = 0;
    std::unique_ptr<Engine::WebRequest> request;
    while (attempt < retry) {
        request.reset();  // disposes the failed attempt before the next one exists
        request = Engine::WebRequest::Get(url);
        request->Timeout(timeout);
        request->SetCertificateHandler(std::make_unique<DefaultCertificateHandler>());

        std::exception_ptr error;
        try {
            co_await request->SendAsync();
        } catch (...) {
            // Only stored here, so that the cancellation thrown by the owner test below leaves the
            // coroutine instead of counting as a failed attempt.
            error = std::current_exception();
        }
        EndIfOwnerExpired(owner, url);
        if (!error) {
            // The await raises on every failure, so this only guards the
            // contract of the request.
            if (request->Result() == Engine::WebRequestResult::ConnectionError) {
                ++attempt;
                continue;
            }
            co_return std::move(request);
        }
        const AttemptFailure failure = DescribeFailure(error);
        Engine::Log::Warning("HttpGet exception. url=" + url + ", msg=" + failure.message + "\n" + failure.stackTrace);
        ++attempt;
    }
    // Every attempt has failed; the last request is still held, since reset() runs only when
    // another attempt starts.
    co_return std::move(request);
}

}  // namespace Common
