#pragma once
// WebTransfer: one HTTP(S) GET driven by the web pump, the layer under
// WebRequest and the asset downloads.
//
// A transfer starts when it is created; its body goes to a DownloadHandler
// as it arrives and its end is reported once through `onComplete`. Many
// transfers may run at once; callers that want at most N in flight start at
// most N. Every transfer:
//   - follows redirects (at most kMaxRedirects), over http and https only,
//     for the URL itself and every redirect; https only in a build made
//     with FOUNDATION_HTTPS_ONLY (a plain-http URL or redirect then fails
//     like an unreachable server);
//   - validates server certificates (web_trust.h), optionally narrowed by a
//     CertificateHandler;
//   - has a time-out in whole seconds for the whole transfer; 0 or less
//     means none.
//
// The pump (WebTransferPump) drives all transfers from the main thread once
// per frame, in FramePhase::ManagerUpdate, through libcurl's multi interface;
// nothing here starts a thread. A transfer never completes in the frame that
// started it, not even when it fails at once (a refused URL, a set-up error):
// IsDone(), Outcome() and onComplete first change in a later frame's pump.
// A transfer started by an onComplete callback is handed to curl within the
// pump that ran the callback, so a chain of downloads keeps its connections
// busy.
//
// Threading: main thread only. Handlers and onComplete run inside the pump.
// Lifetime: the caller owns the transfer; destroying it cancels a running
// transfer silently (no onComplete afterwards), also from inside its own
// callbacks. The transfer keeps its handlers until it is destroyed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/web/certificate_handler.h"
#include "platform/web/download_handler.h"
#include "platform/web/web_request_result.h"

namespace Engine {

// How a transfer ended.
struct WebTransferOutcome {
    WebRequestResult result = WebRequestResult::InProgress;
    int64_t responseCode = 0;  // HTTP status of the final response; 0 when none arrived
    std::string error;         // "" when there is no error
};

struct WebTransferOptions {
    std::string url;
    int32_t timeoutSeconds = 0;  // the whole transfer; <= 0: no time-out
    std::shared_ptr<DownloadHandler> downloadHandler;        // none: the body is dropped
    std::shared_ptr<CertificateHandler> certificateHandler;  // none: the platform's checks alone
    std::function<void(const WebTransferOutcome&)> onComplete;
};

class WebTransfer {
public:
    static constexpr long kMaxRedirects = 10;

    // Starts a transfer; it is sent from the next pump on, or from the
    // running pump when an onComplete callback starts it.
    static std::unique_ptr<WebTransfer> Start(WebTransferOptions options);

    ~WebTransfer();
    WebTransfer(const WebTransfer&) = delete;
    WebTransfer& operator=(const WebTransfer&) = delete;

    const std::string& Url() const;
    bool IsDone() const;
    // InProgress until done.
    const WebTransferOutcome& Outcome() const;
    // Body bytes handed to the download handler so far.
    int64_t ReceivedBytes() const;
    // The body size the server announced; -1 while unknown.
    int64_t ExpectedBytes() const;

    struct State;  // internal, shared with the pump

private:
    explicit WebTransfer(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

// The per-frame driver of every WebTransfer.
class WebTransferPump {
public:
    WebTransferPump() = delete;

    // Moves every transfer on: sends new ones, hands out received data, and
    // reports those that finished before this frame. Runs at most once per
    // frame: the pump's own ManagerUpdate hook calls it, and an engine area
    // that wants its I/O at a fixed point of its own update may call it
    // first.
    static void Pump();

    // How long one pump may wait in curl's poll for network activity while
    // transfers are running. 0 (the default) never blocks the frame; tests
    // set a few milliseconds so that stepping frames follows loopback I/O
    // instead of spinning.
    static void PollWait(std::chrono::milliseconds wait);
    static std::chrono::milliseconds PollWait();

    // Transfers started and neither reported nor destroyed.
    static size_t ActiveCount();
};

}  // namespace Engine
