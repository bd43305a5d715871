#pragma once
// FontUpdateTracker: tells the texts drawn from a font that its atlas was
// rebuilt (Font::textureRebuilt), so that they ask for their glyphs again
// and rebuild. Texts are tracked while they are active; the tracker is
// subscribed to the font event only while it tracks any text.
//
// It holds handles to the texts, and skips texts destroyed meanwhile.
// Process-wide; cleared by the test reset. Threading: main thread only.

#include "platform/engine/ref.h"
#include "platform/render/font.h"

namespace Engine::UI {

class Text;

class FontUpdateTracker {
public:
    // Either does nothing for a font that is not set; tracking a text twice
    // tracks it once.
    static void TrackText(const Ref<Font>& font, Text& text);
    static void UntrackText(const Ref<Font>& font, Text& text);
};

}  // namespace Engine::UI
