/*
 * Ties the UI's canvas events and rebuild queues into the frame loop once, with a flag that stops
 * repeated installation and a test reset that clears it so the next call installs again.
 */
#include "platform/ui/ui_frame_hooks.h"

#include "platform/engine/frame_loop.h"
#include "platform/engine/test_reset.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_update_registry.h"

namespace Engine::UI::Detail {

struct UIFrameHooks {
    static void Install()
    {
        FrameLoop::AddFrameHook(FramePhase::PreWillRender, &Canvas::RunPreWillRender);
        FrameLoop::AddFrameHook(FramePhase::WillRender, &Canvas::RunWillRender);
        FrameLoop::AddFrameHook(FramePhase::LayoutRebuild, &CanvasUpdateRegistry::PerformLayoutUpdate);
        FrameLoop::AddFrameHook(FramePhase::GraphicRebuild, &CanvasUpdateRegistry::PerformGraphicUpdate);
    }
};

namespace {

bool& Installed()
{
    static bool installed = false;
    // Returned by reference so that the reset callback clears the same flag that EnsureFrameHooks
    // sets.
    return installed;
}

// The engine's reset removes the hooks themselves.
[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("ui.frame_hooks", [] { Installed() = false; }), true);

}  // namespace

void EnsureFrameHooks()
{
    if (Installed()) return;
    Installed() = true;
    UIFrameHooks::Install();
}

}  // namespace Engine::UI::Detail
