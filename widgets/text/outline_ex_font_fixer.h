#pragma once
// OutlineExFontFixer: refreshes every outlined text whose font atlas was
// rebuilt, once, just before the canvases render.
//
// Initialised by the first Track, it stays subscribed to
// Font::textureRebuilt() for the process. A rebuild marks its font dirty
// and, for the first dirty font, subscribes PreWillRender to
// Canvas::preWillRenderCanvases(). PreWillRender drops destroyed outlines,
// takes the dirty fonts out and unsubscribes, then calls OnFontChange on
// every tracked outline drawn from one of them. A rebuild raised while it
// runs is therefore kept for the next frame's pass.
//
// Outlines are held as handles and skipped once destroyed. Process-wide;
// cleared by the test reset. Threading: main thread only.

#include <cstddef>

#include "platform/engine/ref.h"
#include "platform/render/font.h"

class OutlineEx;

class OutlineExFontFixer {
public:
    static void Init();
    static void Track(OutlineEx& outline);
    static void UnTrack(OutlineEx& outline);
    // The listeners of the two events.
    static void OnFontTextureRebuild(Engine::Ref<Engine::Font> font);
    static void PreWillRender();

    static size_t TrackedCount();
    static size_t DirtyFontCount();
};
