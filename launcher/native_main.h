#pragma once
// NativeMain: the launcher's scene component and the first system code that
// runs. It walks the start-up road: login screen, SDK bridge, built-in server
// configuration and analytics, maintenance state and update information from
// the content server, minimum app version, hot update with code loading, and
// the hand-over to the game's entry component "PatchScripts.GameApp" on its
// own scene node. After the hand-over it stays and serves the game code with
// the launcher's screen operations (progress bar, tips, grading tip, the
// confirm dialog, the default package name).
//
// The road (states in run order, step codes, log lines, dialogs) is written
// down in docs/launcher.md. Every failure ends in a dialog of the confirm
// panel whose texts pass through PatchLangTool::TEXT.
//
// Lifetime: one per app, on the start scene's node next to HotUpdater; set
// the four object templates before the node activates. Instance() answers
// the component created last, none once it is destroyed. Dialog actions and
// fetch continuations hold weak handles: once the launcher is destroyed they
// do nothing.
// Threading: main thread only (engine callbacks, routines and the fetch
// continuations all run there).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/enum_name.h"
#include "platform/engine/component.h"
#include "platform/engine/object_template.h"
#include "platform/engine/routine.h"
#include "platform/engine/task.h"

namespace NativeScripts {

// The full name of the game's entry component, attached at the hand-over.
inline constexpr std::string_view kEntryTypeName = "PatchScripts.GameApp";

class HotUpdater;
class LoginView;
class PnlConfirmCs;
class ProgressBarView;

// The states of the start-up road. The values are not the run order; the
// states run as listed here, top to bottom.
enum class EStartUpState : int32_t {
    STATE_START = 0,
    STATE_INIT_GAME = 2,
    STATE_INIT_SDK = 1,
    STATE_LOAD_REMOTE_CONFIG = 3,
    STATE_GET_SERVER_STATE = 4,
    STATE_GET_UPDATE_INFO = 5,
    STATE_APP_UPDATE = 6,
    STATE_CHECK_UPDATE = 7,
    STATE_START_GAME = 8,
};

class NativeMain : public Engine::Component {
    ENGINE_TYPE(NativeMain, "NativeScripts.NativeMain", Engine::Component)

public:
    // The launcher created last; none once it is destroyed.
    static Engine::Ref<NativeMain> Instance();

    // Editor data: the login screen (with "login_view" carrying LoginView),
    // the grading tip panel, the confirm dialog and the progress bar.
    Engine::ObjectTemplate loginAssets;
    Engine::ObjectTemplate gradingTipAssets;
    Engine::ObjectTemplate csConfirmAssets;
    Engine::ObjectTemplate progressBarAssets;

    // The launcher's one confirm dialog; none before STATE_START ran.
    Engine::Ref<PnlConfirmCs> CsComfirmPanel() const;
    // The default package of the patch configuration the driver uses; none
    // before the first hot update started. The game loads its assets there.
    std::optional<std::string> GetDefaultPackageName() const;

    // Login-view texts; each does nothing while there is no login view.
    // Step code shown as "(S{0})".
    void SetProcess(std::string_view process);
    void ShowDelayTip(std::string_view content);
    void SetVersionTip(std::string_view version);
    // Grading button, warning and age tips, customer-service button, from
    // the update information.
    void SetEditionTip();

    // The grading tip panel at the scene's top level, created on first use.
    void ShowGradingTipUI();
    void HideGradingUI();
    void DestroyGradingTip();

    // The progress bar under the login screen, created on first use and kept
    // below the confirm dialog; `percent` is a fraction 0..1.
    void SetProgressBar(float percent, std::string_view tips);
    void HideProgressBar();
    // The bar's fraction; 0 while there is no bar.
    float GetProgressBarPercent() const;

    // The first type of that full name in the loaded code modules, searching
    // modules whose full name contains "Patch" first, each group in ordinal
    // order of full name; null when no module defines it.
    static const Engine::Type* FindTypeByName(std::string_view typeFullName);

    // The state entered last (STATE_START before the first frame).
    EStartUpState CurrentState() const { return _curState; }

    // The steps that the road runs; public because the game code and the
    // views may call them. InitSDK runs only as a routine of this component.
    Engine::Routine InitSDK();
    // Start the fetch step once (a new cache-busting URL each time); the
    // fetch runs asynchronously and the road goes on from its continuation.
    void RequireServerState();
    void RequireUpdateInfo();
    // Hand-over to "PatchScripts.GameApp" and the last funnel event.
    void StartGame();
    // Does nothing; kept for the game code.
    void TiktokReportScene(int32_t sceneId);

    // What a fetch step makes of a response: the maintenance body is "0",
    // with at most one trailing line feed dropped first.
    static bool IsServerMaintainBody(std::string_view body);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void SwitchState(EStartUpState state);
    void InitGameManagerObj();
    void LoadRemoteConfig();
    void CheckAppUpdate();
    Engine::Routine CheckUpdate();
    void OnDownloadProgress(int32_t currentCount, int32_t totalCount, int64_t currentBytes, int64_t totalBytes);

    Engine::Task<void> FetchServerState();
    Engine::Task<void> FetchUpdateInfo();
    // Logs the body, keeps it as GlobalSettings::UpdateInfo and reads it;
    // false (error line logged) when it does not read.
    bool ApplyUpdateInfo(const std::string& body);

    // A dialog action; it runs only while this launcher is alive.
    using DialogAction = std::function<void(NativeMain&)>;
    void ShowFetchFailedDialog(void (NativeMain::*retry)());
    void ShowAppTooOldDialog();
    void ShowHotUpdateFailedDialog();
    // Translates the texts and shows them on the confirm dialog; an empty
    // cancel label gives the one-button layout.
    void ShowDialog(std::string_view title, std::string_view content, std::string_view confirmLabel,
                    std::string_view cancelLabel, DialogAction confirm, DialogAction cancel);
    std::function<void()> Guarded(DialogAction action);
    void RetryHotUpdate();

    static void ReportFunnel(std::string_view firstEventId, std::string_view eventId);
    static void LogLaunch(std::string_view what);

    static Engine::WeakRef<NativeMain> _instance;

    Engine::Ref<HotUpdater> _hotUpdater;
    Engine::Ref<Engine::SceneNode> _loginScene;
    Engine::Ref<LoginView> _loginView;
    Engine::Ref<Engine::SceneNode> _gradingTipView;
    Engine::Ref<ProgressBarView> _progressBarView;
    Engine::Ref<PnlConfirmCs> CsComfirmPanel_;
    EStartUpState _curState = EStartUpState::STATE_START;
};

}  // namespace NativeScripts

ENGINE_ENUM_NAMES(NativeScripts::EStartUpState, {NativeScripts::EStartUpState::STATE_START, "STATE_START"},
                  {NativeScripts::EStartUpState::STATE_INIT_GAME, "STATE_INIT_GAME"},
                  {NativeScripts::EStartUpState::STATE_INIT_SDK, "STATE_INIT_SDK"},
                  {NativeScripts::EStartUpState::STATE_LOAD_REMOTE_CONFIG, "STATE_LOAD_REMOTE_CONFIG"},
                  {NativeScripts::EStartUpState::STATE_GET_SERVER_STATE, "STATE_GET_SERVER_STATE"},
                  {NativeScripts::EStartUpState::STATE_GET_UPDATE_INFO, "STATE_GET_UPDATE_INFO"},
                  {NativeScripts::EStartUpState::STATE_APP_UPDATE, "STATE_APP_UPDATE"},
                  {NativeScripts::EStartUpState::STATE_CHECK_UPDATE, "STATE_CHECK_UPDATE"},
                  {NativeScripts::EStartUpState::STATE_START_GAME, "STATE_START_GAME"})
