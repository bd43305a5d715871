#pragma once
// The launcher's four object templates, built by code in place of editor
// data: the login screen ("login_scene": a canvas with its scaler and the
// child "login_view" carrying LoginView), the grading tip panel
// ("gradingTipView", its own canvas, PnlGradingTipCs), the confirm dialog
// ("csComfirmPanel", an active template with PnlConfirmCs on its root) and
// the progress bar ("ProgressBarView", ProgressBarView on its root with the
// `Info` group). Every view field is wired; label nodes carry the names the
// app's screen observer looks for. The node trees are written down in
// docs/launcher-views.md.
//
// Register at start-up (the app's set-up, a test's SetUp), after the engine
// is configured; a test reset forgets the templates. A caller that needs to
// act on a built copy (the app's screen observer) takes the builders, wraps
// the one it cares about and registers them.
// Threading: main thread only. The builders share the art (font, sprites)
// made with them; they need the engine that made it.

#include "platform/engine/object_template.h"

namespace NativeScripts {

struct LauncherTemplates {
    Engine::ObjectTemplate login;
    Engine::ObjectTemplate gradingTip;
    Engine::ObjectTemplate confirmDialog;
    Engine::ObjectTemplate progressBar;
};

// The builders behind the four templates, in the same order.
struct LauncherTemplateBuilders {
    Engine::TemplateBuilder login;
    Engine::TemplateBuilder gradingTip;
    Engine::TemplateBuilder confirmDialog;
    Engine::TemplateBuilder progressBar;
};

// Makes the art once and the four builders that share it.
LauncherTemplateBuilders MakeLauncherTemplateBuilders();

// Registers (or replaces) the four templates under their names and returns
// their handles, for NativeMain's loginAssets, gradingTipAssets,
// csConfirmAssets and progressBarAssets.
LauncherTemplates RegisterLauncherTemplates(LauncherTemplateBuilders builders);
LauncherTemplates RegisterLauncherTemplates();

}  // namespace NativeScripts
