#include "platform/web/web_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/exception_text.h"
#include "platform/engine/dispatch_guard.h"
#include "platform/engine/frame_loop.h"
#include "platform/engine/test_reset.h"
#include "platform/engine/time.h"
#include "platform/web/tls_setup.h"

namespace Engine {

struct WebTransfer::State {
    enum class Phase {
        Queued,     // waiting for the next pump to hand it to curl
        Running,    // in the multi handle
        Finished,   // ended; reported by the first pump of a later frame
        Reported,   // onComplete has been called
        Cancelled,  // destroyed by its owner, or dropped by the test reset
    };

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        if (easy != nullptr) curl_easy_cleanup(easy);
    }

    WebTransferOptions options;
    CURL* easy = nullptr;
    bool inMulti = false;
    Detail::CertificateHookTarget certificateHook;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string statusLine;  // of the latest response, without its line break
    std::string dataError;   // set when the download handler refused the body
    bool dataRefused = false;
    int64_t receivedBytes = 0;
    int32_t startFrame = 0;
    Phase phase = Phase::Queued;
    WebTransferOutcome ending;   // how it ended, until reported
    WebTransferOutcome outcome;  // what callers see
};

namespace {

// The schemes of the URL and of every redirect.
#ifdef FOUNDATION_HTTPS_ONLY
constexpr const char* kAllowedProtocols = "https";
#else
constexpr const char* kAllowedProtocols = "http,https";
#endif

using State = WebTransfer::State;
using Phase = State::Phase;

// --- curl callbacks (run inside curl_multi_perform, on the main thread) ---

size_t OnBody(char* data, size_t size, size_t count, void* userData)
{
    State& state = *static_cast<State*>(userData);
    const size_t bytes = size * count;
    if (state.phase == Phase::Cancelled) return CURL_WRITEFUNC_ERROR;
    // Held here: the handler may drop the transfer's own reference.
    std::shared_ptr<DownloadHandler> handler = state.options.downloadHandler;
    if (handler) {
        std::string error;
        bool accepted = false;
        try {
            accepted = handler->ReceiveData({reinterpret_cast<const uint8_t*>(data), bytes}, error);
        } catch (...) {
            error = "the download handler raised " + DescribeCurrentException();
        }
        if (!accepted) {
            state.dataRefused = true;
            state.dataError = error.empty() ? "the download handler refused the data" : std::move(error);
            return CURL_WRITEFUNC_ERROR;
        }
    }
    state.receivedBytes += static_cast<int64_t>(bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* userData)
{
    State& state = *static_cast<State*>(userData);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        state.statusLine.assign(line);
    }
    return size * count;
}

// --- set-up and outcome ---

CURLcode Configure(State& state)
{
    state.easy = curl_easy_init();
    if (state.easy == nullptr) return CURLE_FAILED_INIT;
    CURL* easy = state.easy;
    const WebTransferOptions& options = state.options;
    // curl takes 0 as "no time-out"; a negative value must never reach it.
    const long timeout = options.timeoutSeconds > 0 ? static_cast<long>(options.timeoutSeconds) : 0L;

    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_PRIVATE, static_cast<void*>(&state));
    set(CURLOPT_URL, options.url.c_str());
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, WebTransfer::kMaxRedirects);
    set(CURLOPT_TIMEOUT, timeout);
    set(CURLOPT_ERRORBUFFER, state.errorBuffer);
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&state));
    set(CURLOPT_HEADERFUNCTION, &OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&state));
    if (code == CURLE_OK) code = Detail::ApplyTrustedRoots(easy);
    if (code == CURLE_OK && options.certificateHandler) {
        state.certificateHook.handler = options.certificateHandler;
        code = Detail::InstallCertificateHook(easy, state.certificateHook);
    }
    return code;
}

std::string CurlErrorText(const State& state, CURLcode code)
{
    return state.errorBuffer[0] != '\0' ? std::string(state.errorBuffer) : std::string(curl_easy_strerror(code));
}

WebTransferOutcome OutcomeOf(const State& state, CURLcode code)
{
    long status = 0;
    curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK) {
        if (status >= 400) {
            std::string error = state.statusLine.empty() ? "HTTP error " + std::to_string(status) : state.statusLine;
            return {WebRequestResult::ProtocolError, status, std::move(error)};
        }
        return {WebRequestResult::Success, status, {}};
    }
    if (state.dataRefused) return {WebRequestResult::DataProcessingError, status, state.dataError};
    if (code == CURLE_BAD_CONTENT_ENCODING) {
        return {WebRequestResult::DataProcessingError, status, CurlErrorText(state, code)};
    }
    return {WebRequestResult::ConnectionError, status, CurlErrorText(state, code)};
}

// --- the pump ---

class TransferPump {
public:
    static TransferPump& Instance()
    {
        static TransferPump* pump = new TransferPump();  // never destroyed: no exit-time curl teardown
        return *pump;
    }

    void Add(std::shared_ptr<State> state)
    {
        transfers_.push_back(std::move(state));
        if (!hookAdded_) {
            FrameLoop::AddFrameHook(FramePhase::ManagerUpdate, [] { Instance().Run(); });
            hookAdded_ = true;
        }
    }

    void Cancel(State& state)
    {
        if (state.phase == Phase::Cancelled) return;
        state.phase = Phase::Cancelled;
        // curl must not lose a handle inside its own callbacks: then the
        // removal waits for the end of the perform.
        if (!inPerform_) Sweep();
        ReleaseCallbacks(state);
    }

    void Run()
    {
        const int32_t frame = Time::FrameCount();
        if (frame == lastFrame_) return;
        lastFrame_ = frame;
        if (transfers_.empty()) return;
        SendQueued();
        if (running_ > 0) Perform(true);
        Report(frame);
        // Transfers that the callbacks started go out at once: a downloader
        // that starts the next file when one ends keeps its connections busy
        // instead of leaving them idle until the next frame.
        if (SendQueued() > 0) Perform(false);
    }

    void Reset()
    {
        // Taken out first: dropping a callback may destroy other transfers.
        std::vector<std::shared_ptr<State>> dropped;
        dropped.swap(transfers_);
        for (const std::shared_ptr<State>& state : dropped) {
            Detach(*state);
            state->phase = Phase::Cancelled;
        }
        running_ = 0;
        hookAdded_ = false;  // the reset removes the engine's frame hooks
        lastFrame_ = -1;
        pollWait_ = std::chrono::milliseconds(0);
        for (const std::shared_ptr<State>& state : dropped) ReleaseCallbacks(*state);
    }

    std::chrono::milliseconds pollWait_{0};
    std::vector<std::shared_ptr<State>> transfers_;  // started, not yet reported or cancelled

private:
    TransferPump()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
    }

    // Hands queued transfers to curl; returns how many it handed over.
    int SendQueued()
    {
        int sent = 0;
        for (const std::shared_ptr<State>& state : transfers_) {
            if (state->phase != Phase::Queued) continue;
            const CURLMcode code = multi_ == nullptr ? CURLM_OUT_OF_MEMORY : curl_multi_add_handle(multi_, state->easy);
            if (code != CURLM_OK) {
                Finish(*state, {WebRequestResult::ConnectionError, 0, curl_multi_strerror(code)});
                continue;
            }
            state->inMulti = true;
            state->phase = Phase::Running;
            ++running_;
            ++sent;
        }
        return sent;
    }

    // Moves the running transfers on; with `mayWait`, waits up to the poll
    // wait for activity when the first round finished nothing.
    void Perform(bool mayWait)
    {
        inPerform_ = true;
        int stillRunning = 0;
        curl_multi_perform(multi_, &stillRunning);
        if (mayWait && pollWait_.count() > 0 && stillRunning == running_) {
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(pollWait_.count()), nullptr);
            curl_multi_perform(multi_, &stillRunning);
        }
        inPerform_ = false;

        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            State* state = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &state);
            const CURLcode code = message->data.result;
            Detach(*state);
            if (state->phase == Phase::Running) Finish(*state, OutcomeOf(*state, code));
        }
        Sweep();
    }

    // Reports what ended before this frame, in start order. A callback may
    // start or destroy transfers, this one included.
    void Report(int32_t frame)
    {
        for (const std::shared_ptr<State>& state : transfers_) {
            if (state->phase == Phase::Finished && state->startFrame != frame) batch_.push_back(state);
        }
        if (batch_.empty()) return;
        std::erase_if(transfers_, [frame](const std::shared_ptr<State>& state) {
            return state->phase == Phase::Finished && state->startFrame != frame;
        });
        for (const std::shared_ptr<State>& state : batch_) {
            if (state->phase != Phase::Finished) continue;  // destroyed by an earlier callback of this batch
            state->outcome = state->ending;
            state->phase = Phase::Reported;
            std::function<void(const WebTransferOutcome&)> onComplete = std::move(state->options.onComplete);
            state->options.onComplete = nullptr;
            if (onComplete) Detail::InvokeGuarded([&] { onComplete(state->outcome); });
        }
        batch_.clear();
    }

    // Callbacks and handlers go as soon as the transfer is cancelled; one
    // that is running right now holds its own reference.
    static void ReleaseCallbacks(State& state)
    {
        state.options.onComplete = nullptr;
        state.options.downloadHandler.reset();
        state.certificateHook.handler.reset();
    }

    void Finish(State& state, WebTransferOutcome ending)
    {
        state.ending = std::move(ending);
        state.phase = Phase::Finished;
    }

    void Detach(State& state)
    {
        if (!state.inMulti) return;
        curl_multi_remove_handle(multi_, state.easy);
        state.inMulti = false;
        --running_;
    }

    // Drops cancelled transfers (after a perform, or at once outside one).
    void Sweep()
    {
        std::erase_if(transfers_, [this](const std::shared_ptr<State>& state) {
            if (state->phase != Phase::Cancelled) return false;
            Detach(*state);
            return true;
        });
    }

    CURLM* multi_ = nullptr;
    int running_ = 0;  // transfers in the multi handle
    bool inPerform_ = false;
    bool hookAdded_ = false;
    int32_t lastFrame_ = -1;
    std::vector<std::shared_ptr<State>> batch_;  // reused by every report
};

const bool kResetRegistered = [] {
    RegisterTestReset("platform_web.WebTransferPump", [] { TransferPump::Instance().Reset(); });
    return true;
}();

}  // namespace

std::unique_ptr<WebTransfer> WebTransfer::Start(WebTransferOptions options)
{
    TransferPump& pump = TransferPump::Instance();  // initialises curl before the first handle
    auto state = std::make_shared<State>();
    state->options = std::move(options);
    state->startFrame = Time::FrameCount();
    const CURLcode code = Configure(*state);
    if (code != CURLE_OK) {
        // Reported like any other failure: by a pump of a later frame.
        state->ending = {WebRequestResult::ConnectionError, 0, curl_easy_strerror(code)};
        state->phase = Phase::Finished;
    }
    pump.Add(state);
    return std::unique_ptr<WebTransfer>(new WebTransfer(std::move(state)));
}

WebTransfer::WebTransfer(std::shared_ptr<State> state) : state_(std::move(state)) {}

WebTransfer::~WebTransfer() { TransferPump::Instance().Cancel(*state_); }

const std::string& WebTransfer::Url() const { return state_->options.url; }

bool WebTransfer::IsDone() const { return state_->phase == Phase::Reported; }

const WebTransferOutcome& WebTransfer::Outcome() const { return state_->outcome; }

int64_t WebTransfer::ReceivedBytes() const { return state_->receivedBytes; }

int64_t WebTransfer::ExpectedBytes() const
{
    curl_off_t length = -1;
    if (state_->easy == nullptr || curl_easy_getinfo(state_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
        return -1;
    }
    return static_cast<int64_t>(length);
}

void WebTransferPump::Pump() { TransferPump::Instance().Run(); }

void WebTransferPump::PollWait(std::chrono::milliseconds wait)
{
    TransferPump::Instance().pollWait_ = std::max(wait, std::chrono::milliseconds(0));
}

std::chrono::milliseconds WebTransferPump::PollWait() { return TransferPump::Instance().pollWait_; }

size_t WebTransferPump::ActiveCount() { return TransferPump::Instance().transfers_.size(); }

}  // namespace Engine
