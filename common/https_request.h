#pragma once
// HttpsRequest::HttpGet: an HTTP GET of one URL that repeats failed
// attempts a bounded number of times, gives every attempt a time-out and a
// certificate handler of its own, and gives up as cancelled when the engine
// object that asked for it has been destroyed meanwhile.
// DefaultCertificateHandler is the handler of every attempt.
//
//   std::unique_ptr<Engine::WebRequest> request =
//       co_await Common::HttpsRequest::HttpGet(Engine::Ref<Engine::Object>(this), url, 5, 3);
//   if (request->Result() != Engine::WebRequestResult::Success || request->ResponseCode() != 200) ...
//
// The task ends in one of three ways:
//   - completed with the request of the last attempt: the one that did not
//     fail, or, once every attempt failed, the last failed one (its result,
//     status and error text describe that failure);
//   - cancelled with "call owner expired. url=" + url (awaiting it raises
//     Engine::TaskCanceledException) when the owner is none or destroyed
//     after an attempt; no warning is logged for that attempt;
//   - faulted with an unexpected error raised outside an attempt.
// Attempts: max(retry, 1), one right after the other. Each failed attempt
// logs the warning "HttpGet exception. url=<url>, msg=<message>\n<stack>".
// The time-out is capped at kMaxTimeoutSeconds; 0 or less means none.
//
// Threading: main thread only; several calls may run at once and share
// nothing. Lifetime: the caller owns and disposes the returned request; at
// most one request of a call is alive at any time.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/ref.h"
#include "platform/engine/task.h"
#include "platform/web/certificate_handler.h"
#include "platform/web/web_request.h"

namespace Common {

// Accepts exactly what the platform's standard validation accepts: a chain
// to a trusted root, inside its validity period, issued for the request's
// host. A rejected certificate fails the attempt with a connection error.
class DefaultCertificateHandler final : public Engine::CertificateHandler {
public:
    DefaultCertificateHandler() = default;
    bool ValidateCertificate(std::span<const uint8_t> certificateData) override;
};

class HttpsRequest {
public:
    HttpsRequest() = delete;

    static constexpr int32_t kMaxTimeoutSeconds = 30;

    // Starts at once (the first attempt is sent before it returns) and
    // returns the task of the whole operation. `owner` may be any engine
    // object, or none.
    static Engine::Task<std::unique_ptr<Engine::WebRequest>> HttpGet(Engine::WeakRef<Engine::Object> owner,
                                                                     std::string url, int32_t retry = 5,
                                                                     int32_t timeout = 3);
};

}  // namespace Common
