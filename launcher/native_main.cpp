/*
 * Drives start-up as a state machine: SwitchState records a state and runs its step, and a step
 * enters the next state itself, directly when its work is synchronous or from a routine or fetch
 * continuation after a wait. The two content-server steps share FetchFile, which reports failure
 * as an empty result, so a step only chooses between going on and offering a retry. A failed step
 * leaves the state as it is until a dialog button runs the step again. The screen operations
 * further down work on views that InitGameManagerObj finds or that are created on first use.
 */
#include "launcher/native_main.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "common/https_request.h"
#include "launcher/analytics_manager.h"
#include "launcher/app_version.h"
#include "launcher/game_const.h"
#include "launcher/game_utils.h"
#include "launcher/global_settings.h"
#include "launcher/hot_updater.h"
#include "launcher/json_contract.h"
#include "launcher/login_view.h"
#include "launcher/patch_lang_tool.h"
#include "launcher/pnl_confirm_cs.h"
#include "launcher/progress_bar_view.h"
#include "launcher/remote_config.h"
#include "launcher/update_info_config.h"
#include "launcher/vsdk_manager.h"
#include "platform/assets/asset_manager.h"
#include "platform/code/module.h"
#include "platform/core/exception_text.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/crash/crash_reporter.h"
#include "platform/engine/application.h"
#include "platform/engine/scene.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/web/web_request.h"

namespace NativeScripts {

namespace {

using Engine::Log::Error;
using Engine::Log::Info;
using Engine::Log::Warning;

constexpr std::string_view kInitializingTip = "正在初始化游戏...";
// Both content-server files use the same attempt count and timeout; HttpGet gets them together,
// and a dialog appears only after it has given up.
constexpr int32_t kFetchAttempts = 5;
constexpr int32_t kFetchTimeoutSeconds = 3;

// Done in the first dispatch drain of a later frame: lets a step that fails
// without I/O report its failure on a later frame, as the web requests do.
struct LaterFrame {
    // Taken when the awaiter is built, that is at the co_await. Built in frame 120, it is not done
    // for the rest of frame 120 and done from frame 121 on.
    int32_t frame = Engine::Time::FrameCount();
    bool IsDone() const { return Engine::Time::FrameCount() > frame; }
};

// One content-server file fetched by a start-up step.
struct FetchedFile {
    std::string_view requestLine;  // logged with the URL before the request
    std::string_view failedLine;   // the error line's prefix
};

// FetchFile is a coroutine that keeps only a reference to its descriptor across the awaits, so
// descriptors need static lifetime like these two; a temporary would dangle after the first
// suspension.
constexpr FetchedFile kServerStateFile{"获取更新维护状态配置文件: ", "获取更新维护状态配置文失败"};
constexpr FetchedFile kUpdateInfoFile{"获取更新信息配置文件: ", "获取更新信息配置文失败"};

// Also used by ApplyUpdateInfo, so a body that arrives but does not parse is logged in the same
// shape as a failed request.
void LogFetchFailed(const FetchedFile& file, Engine::WebRequestResult result, int64_t code, std::string_view msg)
{
    Error(Engine::Format("{0}: result={1},code={2},msg={3}", file.failedLine, Engine::EnumName(result), code, msg));
}

bool IsFetchFailure(const Engine::WebRequest& request)
{
    // A 200 answer can still carry a web page in place of the file, for example from a network's
    // sign-in page, so a body that begins with an HTML doctype counts as failed too.
    return request.Result() != Engine::WebRequestResult::Success || request.ResponseCode() != 200 ||
           request.Text().starts_with("<!DOCTYPE html>");
}

void SetCrashTags(std::initializer_list<std::pair<std::string_view, std::string>> tags)
{
    // The callback captures the tags by reference, and the list lives only as long as the call, so
    // this relies on ConfigureScope running the callback before it returns.
    Engine::Crash::CrashReporter::ConfigureScope([&](Engine::Crash::Scope& scope) {
        for (const auto& [key, value] : tags) scope.SetTag(std::string(key), value);
    });
}

// The body of one content-server file, or none when the fetch failed (its
// error line logged) or the owner was destroyed meanwhile (nothing logged).
Engine::Task<std::optional<std::string>> FetchFile(Engine::WeakRef<Engine::Object> owner, const FetchedFile& file,
                                                   std::optional<std::string> url)
{
    // Without the wait, a retry that fails at once would open its new dialog inside the old one's
    // button press, and the press would then hide it.
    if (!url) {
        // The URL builder logged the missing key; fail on a later frame
        // without a request.
        co_await LaterFrame{};
        // The owner is checked again after a wait because it can be destroyed in between; a
        // destroyed owner ends the fetch without an error line.
        if (!owner.Lock()) co_return std::nullopt;
        // There is no HTTP answer to describe here, so the line carries InProgress and code 0, the
        // same pair that the exception path below uses.
        LogFetchFailed(file, Engine::WebRequestResult::InProgress, 0, "no URL");
        co_return std::nullopt;
    }
    Info(std::string(file.requestLine) + *url);
    std::unique_ptr<Engine::WebRequest> request;
    // The cancellation handler has to stand before the catch-all; otherwise destroying the
    // launcher during a request would be logged as a failed fetch.
    try {
        request = co_await Common::HttpsRequest::HttpGet(owner, *url, kFetchAttempts, kFetchTimeoutSeconds);
    } catch (const Engine::TaskCanceledException&) {
        co_return std::nullopt;  // the owner is gone: nothing more to say
    } catch (...) {
        // An error outside the attempts is a failed fetch too, with its dialog.
        LogFetchFailed(file, Engine::WebRequestResult::InProgress, 0, Engine::DescribeCurrentException());
        co_return std::nullopt;
    }
    // Tested before the response is judged, so that a request which finishes after the owner has
    // gone logs nothing.
    if (!owner.Lock()) co_return std::nullopt;
    if (IsFetchFailure(*request)) {
        LogFetchFailed(file, request->Result(), request->ResponseCode(), request->Error());
        co_return std::nullopt;
    }
    co_return request->Text();
}

}  // namespace

Engine::WeakRef<NativeMain> NativeMain::_instance;

Engine::Ref<NativeMain> NativeMain::Instance()
{
    return _instance.Lock();
}

// ---- engine callbacks

void NativeMain::OnCreate()
{
    LogLaunch("NativeMain Awake");
    _instance = Engine::Ref<NativeMain>(this);
    // Each value is asked before the scope callback runs: it runs under the
    // crash reporter's lock.
    const std::string udid = GameUtils::GetOpenUDID().value_or("");
    // These tags are set before the road starts, so a crash report from the steps below already
    // carries them; sdkName and patchVersion follow once their configuration is read.
    SetCrashTags({{"udid", udid},
                  {"appVersion", Engine::Application::Version()},
                  {"platform", "Android"},
                  {"platformLib", GameUtils::GetPlatformLibVersion()},
                  {"platformVersion", GameUtils::GetPlatformVersion()}});
    Engine::Assets::AssetManager().Initialize();
    Engine::SceneManager::DontDestroyOnLoad(Engine::Ref<NativeMain>(this));
    // The updater must sit on this same node. If it is missing the handle stays empty, and
    // CheckUpdate later turns that into a failed update with its dialog.
    _hotUpdater = GetComponent<HotUpdater>();
    Engine::Screen::SleepTimeout(Engine::Screen::NeverSleep);
}

void NativeMain::OnStart()
{
    // Runs nested: this one call passes through STATE_START and STATE_INIT_GAME and reaches
    // STATE_INIT_SDK, where a routine takes over.
    SwitchState(EStartUpState::STATE_START);
}

void NativeMain::OnDestroy()
{
    // Pairs with Initialize in OnCreate.
    Engine::Assets::AssetManager().Shutdown();
}

// ---- the road

void NativeMain::SwitchState(EStartUpState state)
{
    Info("===========SwitchState : " + Engine::EnumName(state));
    // Must be set before the step runs, because steps call SwitchState again from inside the
    // switch. Set afterwards, the unwinding calls would put the earlier state back: STATE_START
    // would overwrite STATE_INIT_SDK.
    _curState = state;
    switch (state) {
    case EStartUpState::STATE_START:
        LogLaunch("Start Init");
        InitGameManagerObj();
        SwitchState(EStartUpState::STATE_INIT_GAME);
        break;
    // Has no work of its own; it only passes the road on to the SDK step.
    case EStartUpState::STATE_INIT_GAME:
        SwitchState(EStartUpState::STATE_INIT_SDK);
        break;
    case EStartUpState::STATE_INIT_SDK:
        LogLaunch("Init SDK");
        StartRoutine(InitSDK());
        break;
    case EStartUpState::STATE_LOAD_REMOTE_CONFIG:
        SetProcess("004");
        LogLaunch("Load RemoteConfig");
        // Has to come before the server-state step, whose URL is asked from RemoteConfig.
        LoadRemoteConfig();
        SwitchState(EStartUpState::STATE_GET_SERVER_STATE);
        break;
    case EStartUpState::STATE_GET_SERVER_STATE:
        LogLaunch("Require Server state");
        // Returns before the answer is there; FetchServerState enters the next state when it has a
        // body.
        RequireServerState();
        break;
    case EStartUpState::STATE_GET_UPDATE_INFO:
        LogLaunch("Require Update info");
        RequireUpdateInfo();
        break;
    case EStartUpState::STATE_APP_UPDATE:
        LogLaunch("Check App update");
        CheckAppUpdate();
        break;
    case EStartUpState::STATE_CHECK_UPDATE:
        LogLaunch("Check Hot update");
        StartRoutine(CheckUpdate());
        break;
    case EStartUpState::STATE_START_GAME:
        LogLaunch("Game Start");
        ShowDelayTip(PatchLangTool::TEXT(kInitializingTip));
        SetProcess("013");
        StartGame();
        break;
    }
}

void NativeMain::InitGameManagerObj()
{
    // An existing login screen is reused by name. A new one gets that same name, so a later lookup
    // finds it and does not create a second.
    _loginScene = Engine::SceneNode::Find("login_scene");
    if (!_loginScene) {
        _loginScene = Engine::Instantiate(loginAssets);
        _loginScene->Name("login_scene");
    }
    Engine::SceneManager::DontDestroyOnLoad(_loginScene);
    // The login view is optional: without this child _loginView stays empty, and the login-text
    // setters do nothing.
    if (Engine::Ref<Engine::Transform> view = _loginScene->GetTransform()->Find("login_view")) {
        _loginView = view->GetComponent<LoginView>();
    }
    // Placed under the login screen, the dialog stays across scene loads together with it and
    // becomes a sibling of the progress bar, which SetProgressBar needs for its drawing order.
    Engine::Ref<Engine::SceneNode> dialog = Engine::Instantiate(csConfirmAssets, _loginScene->GetTransform());
    dialog->Name("csComfirmPanel");
    CsComfirmPanel_ = dialog->GetComponent<PnlConfirmCs>();
    // Reported last because the step code is dropped while _loginView is still empty.
    SetProcess("001");
}

Engine::Routine NativeMain::InitSDK()
{
    SetProcess("003");
    Engine::Ref<Engine::SceneNode> sdkNode = Engine::SceneNode::Create("VSDKManager");
    sdkNode->AddComponent<SDK::VSDKManager>();
    // The name is read from the node itself, so the name given to the SDK and the node's real name
    // cannot drift apart.
    SDK::VSDKManager::Instance()->SetObjectName(sdkNode->Name());
    Engine::SceneManager::DontDestroyOnLoad(sdkNode);
    // The condition is polled, and the road stands still here until the SDK reports that it has
    // finished.
    co_await Engine::WaitUntil([] { return SDK::VSDKManager::Instance()->IsInitFinish(); });
    SwitchState(EStartUpState::STATE_LOAD_REMOTE_CONFIG);
}

void NativeMain::LoadRemoteConfig()
{
    // Only a read error is absorbed here; an exception of another type leaves this method and the
    // road does not go on to the next state.
    try {
        RemoteConfig::LoadRemoteConfig();
    } catch (const JsonReadError& error) {
        // Carries on without a configuration: the fetch steps then show
        // their retry dialog instead of stopping silently.
        Error("RemoteConfig is unreadable: " + std::string(error.what()));
    }
    const std::string sdkName = RemoteConfig::GetSdkName();
    SetCrashTags({{"sdkName", sdkName}});
    // The SDK name is known only after the load above. The default SDK reports as "k40_internal",
    // and another name is passed on unchanged. On the road this runs before the first ReportFunnel
    // call, which FetchUpdateInfo makes.
    AnalyticsManager::Instance().Init(sdkName == GameConst::SDK_DEFAULT ? std::string("k40_internal") : sdkName);
}

void NativeMain::RequireServerState()
{
    // Nobody awaits the task, so it must deal with its own outcome: it ends in the next state, in
    // a dialog, or silently when the launcher is gone.
    FetchServerState().Forget();
}

void NativeMain::RequireUpdateInfo()
{
    FetchUpdateInfo().Forget();
}

Engine::Task<void> NativeMain::FetchServerState()
{
    // Kept in the coroutine's frame so that the launcher can be tested after the wait; no member
    // may be touched between the co_await and that test.
    const Engine::Ref<NativeMain> self(this);
    SetProcess("005");
    const std::optional<std::string> body = co_await FetchFile(self, kServerStateFile, RemoteConfig::GetServerStateUrl());
    // An empty body also results when the launcher was destroyed during the fetch, so this test
    // must come before the dialog is considered.
    if (!self) co_return;
    if (!body) {
        ShowFetchFailedDialog(&NativeMain::RequireServerState);
        co_return;
    }
    Info("serverstate.json: " + *body);
    // Maintenance does not stop the road: the flag is only noted for others to read. A body other
    // than "0" leaves the flag as it was and does not clear it.
    if (IsServerMaintainBody(*body)) GlobalSettings::ServerMaintain(true);
    SwitchState(EStartUpState::STATE_GET_UPDATE_INFO);
}

Engine::Task<void> NativeMain::FetchUpdateInfo()
{
    const Engine::Ref<NativeMain> self(this);
    SetProcess("006");
    const std::optional<std::string> body = co_await FetchFile(self, kUpdateInfoFile, RemoteConfig::GetUpdateInfoUrl());
    if (!self) co_return;
    // A body that arrives but cannot be read is treated like a failed fetch, so the retry
    // downloads the file again. The order matters, since ApplyUpdateInfo needs a body.
    if (!body || !ApplyUpdateInfo(*body)) {
        ShowFetchFailedDialog(&NativeMain::RequireUpdateInfo);
        co_return;
    }
    // The patch version, like the edition tips below, comes from the update information, so both
    // have to wait until ApplyUpdateInfo has succeeded.
    SetCrashTags({{"patchVersion", UpdateInfoConfig::GetPatchVersion().value_or("")}});
    ReportFunnel(JLogEventId::INIT_GAME_FIRST, JLogEventId::INIT_GAME);
    SetEditionTip();
    SwitchState(EStartUpState::STATE_APP_UPDATE);
}

bool NativeMain::ApplyUpdateInfo(const std::string& body)
{
    Info("updateInfo.json: " + body);
    // The raw text is stored before it is parsed, so it is kept even when the parse fails; a
    // successful retry replaces it.
    GlobalSettings::UpdateInfo(body);
    try {
        UpdateInfoConfig::LoadUpdateInfoConfig(body);
        return true;
    } catch (const JsonReadError& error) {
        // Success and 200 in the error line show that the transfer worked and the content was at
        // fault.
        LogFetchFailed(kUpdateInfoFile, Engine::WebRequestResult::Success, 200,
                       "unreadable updateinfo.json: " + std::string(error.what()));
        return false;
    }
}

bool NativeMain::IsServerMaintainBody(std::string_view body)
{
    // "0" and "0\n" both mean maintenance. "0\n\n" and "0\r\n" do not, because only one line feed
    // is dropped and the rest must match exactly; an empty body does not either.
    if (body.ends_with('\n')) body.remove_suffix(1);
    return body == "0";
}

void NativeMain::CheckAppUpdate()
{
    SetProcess("009");
    ReportFunnel(JLogEventId::CHECK_APP_FIRST, JLogEventId::CHECK_APP);
    const std::string& appVersion = Engine::Application::Version();
    const std::string minimum = UpdateInfoConfig::GetMinAppVersion().value_or("");
    Info(Engine::Format("appVersion:{0}, 远端要求app的最低版本:{1}", appVersion, minimum));
    const auto appParts = AppVersion::ParseParts(appVersion);
    const auto minimumParts = AppVersion::ParseParts(minimum);
    // If either version cannot be parsed, the check is skipped with a warning and the road goes
    // on, so a missing minimum does not lock players out.
    if (!appParts || !minimumParts) {
        Warning(Engine::Format("No minimum app version applies: cannot compare app version \"{0}\" with \"{1}\"",
                               appVersion, minimum));
    } else if (AppVersion::IsOlderThan(*appParts, *minimumParts)) {
        // The road ends here: no state follows, and the dialog's single button only opens the
        // app's store page.
        ShowAppTooOldDialog();
        return;
    }
    SwitchState(EStartUpState::STATE_CHECK_UPDATE);
}

Engine::Routine NativeMain::CheckUpdate()
{
    SetProcess("011");
    ReportFunnel(JLogEventId::START_UPDATE_FIRST, JLogEventId::START_UPDATE);
    // Compared after the attempt to see whether it failed without a frame passing. A retry pressed
    // in frame 500 that throws in frame 500 waits for frame 501 before its dialog is shown.
    const int32_t startFrame = Engine::Time::FrameCount();
    // C++ does not allow co_await inside a catch handler, so the outcome is carried out of the try
    // block in this flag. It stays false when anything throws.
    bool succeeded = false;
    // Whatever the update raises is a failed update with a retry dialog,
    // never a routine that ends without a word.
    try {
        // Thrown so that a missing updater takes the same path as a failed update: logged below,
        // then the retry dialog.
        if (!_hotUpdater) throw std::logic_error("NativeMain: no HotUpdater on the launcher's node");
        // Installed before the update starts so that its first report is not missed. The updater
        // stores the callback, so it holds the launcher weakly and a report after the launcher's
        // destruction does nothing.
        _hotUpdater->onDownloadProgressCallback = [weak = Engine::WeakRef<NativeMain>(Engine::Ref<NativeMain>(this))](
                                                      int32_t currentCount, int32_t totalCount, int64_t currentBytes,
                                                      int64_t totalBytes) {
            if (Engine::Ref<NativeMain> self = weak.Lock()) {
                self->OnDownloadProgress(currentCount, totalCount, currentBytes, totalBytes);
            }
        };
        co_await _hotUpdater->StartHotUpdate();
        // The result belongs to the run just awaited, so it is read only after StartHotUpdate has
        // completed.
        succeeded = _hotUpdater->result.first;
    } catch (...) {
        Error("NativeMain: the hot update failed: " + Engine::DescribeCurrentException());
    }
    if (!succeeded) {
        // A retry runs inside the dialog's button press, and the dialog hides
        // itself after the press: a failure within the same frame waits for
        // the next one so that its dialog stays up.
        if (Engine::Time::FrameCount() == startFrame) co_await Engine::NextFrame{};
        ShowHotUpdateFailedDialog();
        co_return;
    }
    SetVersionTip(UpdateInfoConfig::GetPatchVersion().value_or(""));
    ReportFunnel(JLogEventId::FINISH_UDPATE_FIRST, JLogEventId::FINISH_UPDATE);
    SwitchState(EStartUpState::STATE_START_GAME);
}

void NativeMain::OnDownloadProgress(int32_t /*currentCount*/, int32_t /*totalCount*/, int64_t currentBytes,
                                    int64_t totalBytes)
{
    // Single precision throughout; a report of 0 total bytes shows 0.
    const float total = static_cast<float>(totalBytes);
    // Downloads fill only the first 45 percent of the bar: 50 of 100 bytes gives 0.225, and 100 of
    // 100 gives 0.45. Both counts are converted to float before dividing, since an integer
    // division would give 0 until the end.
    const float fraction = total == 0.0f ? 0.0f : static_cast<float>(currentBytes) / total * 0.45f;
    SetProgressBar(fraction, PatchLangTool::TEXT(kInitializingTip));
}

void NativeMain::StartGame()
{
    // The entry class is looked up by name at run time because it comes from the loaded code
    // modules and the launcher does not link to it. A null result attaches nothing.
    if (const Engine::Type* entry = FindTypeByName(kEntryTypeName)) Node()->AddComponent(*entry);
    ReportFunnel(JLogEventId::FINISH_INIT_FIRST, JLogEventId::FINISH_INIT);
}

const Engine::Type* NativeMain::FindTypeByName(std::string_view typeFullName)
{
    for (const Engine::Code::Module* module : Engine::Code::ModulesInSearchOrder()) {
        // The first hit wins, so the module order decides which definition is used when two
        // modules contain the same full name.
        if (const Engine::Type* type = module->FindType(typeFullName)) return type;
    }
    return nullptr;
}

void NativeMain::TiktokReportScene(int32_t /*sceneId*/) {}

// ---- dialogs

void NativeMain::ShowFetchFailedDialog(void (NativeMain::*retry)())
{
    // The member pointer lets both fetch steps share this dialog. A retry calls the step directly
    // and not through SwitchState, so the current state stays the same and no state line is
    // logged.
    ShowDialog("连接错误", "无法连接服务器，请检查您的网络连接后再次尝试", "重试", "退出游戏",
               [retry](NativeMain& self) { (self.*retry)(); }, [](NativeMain&) { GameUtils::ApplicationQuit(); });
}

void NativeMain::ShowAppTooOldDialog()
{
    // The empty cancel label selects the one-button layout, and the empty cancel action stays
    // empty through Guarded.
    ShowDialog("发现新版本", "好消息，有新版本上架啦，马上去更新吧。", "马上更新", {},
               [](NativeMain&) { GameUtils::LaunchAppDetail(); }, {});
}

void NativeMain::ShowHotUpdateFailedDialog()
{
    ShowDialog("提示", "获取文件失败，请检查您的网络后再次尝试。", "重试", "退出游戏",
               [](NativeMain& self) { self.RetryHotUpdate(); }, [](NativeMain&) { GameUtils::ApplicationQuit(); });
}

void NativeMain::RetryHotUpdate()
{
    // The packages of the failed attempt are dropped before the state is entered again, so the
    // next StartHotUpdate does not meet them.
    if (_hotUpdater) _hotUpdater->DestroyAllPackages();
    SwitchState(EStartUpState::STATE_CHECK_UPDATE);
}

void NativeMain::ShowDialog(std::string_view title, std::string_view content, std::string_view confirmLabel,
                            std::string_view cancelLabel, DialogAction confirm, DialogAction cancel)
{
    // The texts in the order the dialog takes them; an empty cancel label
    // is the one-button layout, not a text.
    const std::string confirmText = PatchLangTool::TEXT(confirmLabel);
    const std::string cancelText = cancelLabel.empty() ? std::string() : PatchLangTool::TEXT(cancelLabel);
    // Without a dialog there is no button to press, so the road stays in its current state and
    // this log line is the only sign of it.
    if (!CsComfirmPanel_) {
        Error(Engine::Format("NativeMain: no confirm dialog to show \"{0}\"", title));
        return;
    }
    CsComfirmPanel_->SetButtonLabel(confirmText, cancelText);
    const std::string titleText = PatchLangTool::TEXT(title);
    const std::string contentText = PatchLangTool::TEXT(content);
    CsComfirmPanel_->Show(titleText, contentText, Guarded(std::move(confirm)), Guarded(std::move(cancel)));
}

std::function<void()> NativeMain::Guarded(DialogAction action)
{
    // An empty action stays an empty function. Wrapped in the lambda it would look callable to the
    // dialog and then throw std::bad_function_call when pressed.
    if (!action) return {};
    return [weak = Engine::WeakRef<NativeMain>(Engine::Ref<NativeMain>(this)), action = std::move(action)] {
        if (Engine::Ref<NativeMain> self = weak.Lock()) action(*self);
    };
}

// ---- screen operations

Engine::Ref<PnlConfirmCs> NativeMain::CsComfirmPanel() const
{
    return CsComfirmPanel_;
}

std::optional<std::string> NativeMain::GetDefaultPackageName() const
{
    if (!_hotUpdater || !_hotUpdater->patchConfig) return std::nullopt;
    return _hotUpdater->patchConfig->defaultPackageName;
}

void NativeMain::SetProcess(std::string_view process)
{
    if (_loginView) _loginView->SetLoginProcess(process);
}

void NativeMain::ShowDelayTip(std::string_view content)
{
    if (_loginView) _loginView->ShowDelayTip(content);
}

void NativeMain::SetVersionTip(std::string_view version)
{
    if (_loginView) _loginView->SetVersionTip(version);
}

void NativeMain::SetEditionTip()
{
    if (!_loginView) return;
    _loginView->ShowGradingTip();
    _loginView->SetWarningTip();
    _loginView->SetAgeTip();
    _loginView->ShowCustomerServiceBtn();
}

void NativeMain::ShowGradingTipUI()
{
    // Hiding only deactivates the panel, so showing it again reuses the same one; a new panel is
    // created only at first or after DestroyGradingTip.
    if (!_gradingTipView) {
        _gradingTipView = Engine::Instantiate(gradingTipAssets);
        _gradingTipView->Name("gradingTipView");
    }
    _gradingTipView->SetActive(true);
}

void NativeMain::HideGradingUI()
{
    if (_gradingTipView) _gradingTipView->SetActive(false);
}

void NativeMain::DestroyGradingTip()
{
    if (!_gradingTipView) return;
    Engine::Destroy(_gradingTipView);
    // The handle is cleared at once so that the next ShowGradingTipUI creates a new panel and does
    // not reach for the one being destroyed.
    _gradingTipView.Reset();
}

void NativeMain::SetProgressBar(float percent, std::string_view tips)
{
    if (!_progressBarView) {
        const Engine::Ref<Engine::Transform> parent = _loginScene ? _loginScene->GetTransform() : nullptr;
        // A new child arrives last among its siblings. With the dialog at index 3 the bar starts
        // at 4, then takes 3, which moves the dialog to 4 and so in front of the bar.
        Engine::Ref<Engine::SceneNode> bar = Engine::Instantiate(progressBarAssets, parent);
        // Takes the dialog's place, so the dialog (now after it) draws on top.
        if (CsComfirmPanel_) bar->GetTransform()->SetSiblingIndex(CsComfirmPanel_->GetTransform()->GetSiblingIndex());
        bar->Name("ProgressBarView");
        _progressBarView = bar->GetComponent<ProgressBarView>();
    }
    _progressBarView->IsShow(true);
    _progressBarView->SetProgress(percent);
    _progressBarView->SetTips(tips);
}

void NativeMain::HideProgressBar()
{
    if (_progressBarView) _progressBarView->IsShow(false);
}

float NativeMain::GetProgressBarPercent() const
{
    return _progressBarView ? _progressBarView->curProgress() : 0.0f;
}

// ---- helpers

void NativeMain::ReportFunnel(std::string_view firstEventId, std::string_view eventId)
{
    AnalyticsManager& analytics = AnalyticsManager::Instance();
    // Each step reports a pair of events. After a hot-update retry, for example, START_UPDATE is
    // logged again, while START_UPDATE_FIRST goes through LogEventOnce.
    analytics.LogEventOnce(GameConst::FTUE_LOG_EVENT_FIRST_TYPE, firstEventId);
    analytics.LogEvent(GameConst::FTUE_LOG_EVENT_TYPE, eventId);
}

void NativeMain::LogLaunch(std::string_view what)
{
    // The time counts from process start-up, so the difference between two launch lines is the
    // time spent between those steps.
    Info(Engine::Format("[Launch] {0}: {1}", what, Engine::FormatFloat(Engine::Time::RealTimeSinceStartup())));
}

}  // namespace NativeScripts
