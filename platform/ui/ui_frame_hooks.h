#pragma once
// The UI layer's place in the frame loop: four hooks, installed on first
// need (a canvas enabled, an element queued for rebuild, a canvas event
// asked for) and again after a test reset, which removes every hook.
//
//   PreWillRender   root canvases fit their rects to the screen, then
//                   Canvas::preWillRenderCanvases is raised;
//   WillRender      Canvas::willRenderCanvases is raised;
//   LayoutRebuild   CanvasUpdateRegistry's layout queue is worked off;
//   GraphicRebuild  its graphic queue is worked off.
//
// Hooks added during a frame first run in the next frame.
// Threading: main thread only.

namespace Engine::UI::Detail {

void EnsureFrameHooks();

}  // namespace Engine::UI::Detail
