/*
 * Passes a font's texture rebuild on to the texts that use the font. TrackText and UntrackText
 * keep one list of texts per font instance id, and RebuildTextsOf, the listener on the font event,
 * looks up the list and calls FontTextureChanged on each live text. The first tracked text
 * subscribes the listener, and removing the last one unsubscribes it.
 */
#include "platform/ui/font_update_tracker.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/test_reset.h"
#include "platform/ui/text.h"

namespace Engine::UI {

namespace {

struct TrackerState {
    // Tracked texts by their font's instance id (readable after destroy).
    std::unordered_map<int32_t, std::vector<Ref<Text>>> texts;
    bool subscribed = false;
};

TrackerState& State()
{
    static auto* state = new TrackerState();  // never destroyed
    return *state;
}

// The font's own reset drops the event's listeners along with this one.
[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("ui.font_update_tracker", [] { State() = TrackerState(); }), true);

void RebuildTextsOf(Ref<Font> font)
{
    if (!font.HasReference()) return;
    auto entry = State().texts.find(font->InstanceID());
    // Because the loop runs over a copy, a text untracked by an earlier one in the same pass is
    // still notified.
    if (entry == State().texts.end()) return;
    // A text may untrack itself (or others) while it reacts.
    const std::vector<Ref<Text>> texts = entry->second;
    for (const Ref<Text>& text : texts) {
        if (text) text->FontTextureChanged();
    }
}

}  // namespace

void FontUpdateTracker::TrackText(const Ref<Font>& font, Text& text)
{
    if (!font.HasReference()) return;
    TrackerState& state = State();
    std::vector<Ref<Text>>& texts = state.texts[font->InstanceID()];
    // Compares by object identity, which keeps each text in a font's list at most once.
    const bool tracked =
        std::any_of(texts.begin(), texts.end(), [&](const Ref<Text>& entry) { return entry.Get() == &text; });
    if (tracked) return;
    texts.emplace_back(&text);
    if (!state.subscribed) {
        Font::textureRebuilt().AddListener(&RebuildTextsOf);
        state.subscribed = true;
    }
}

void FontUpdateTracker::UntrackText(const Ref<Font>& font, Text& text)
{
    if (!font.HasReference()) return;
    TrackerState& state = State();
    auto entry = state.texts.find(font->InstanceID());
    if (entry == state.texts.end()) return;
    std::erase_if(entry->second, [&](const Ref<Text>& tracked) { return tracked.Get() == &text; });
    if (!entry->second.empty()) return;
    // Empty lists are removed, so that an empty map means no text is tracked and the listener can
    // go.
    state.texts.erase(entry);
    if (state.texts.empty() && state.subscribed) {
        Font::textureRebuilt().RemoveListener(&RebuildTextsOf);
        state.subscribed = false;
    }
}

}  // namespace Engine::UI
