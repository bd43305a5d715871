/*
 * Collects font atlas rebuilds and refreshes the affected outlines once, just before canvases
 * render. OnFontTextureRebuild only records the font and subscribes PreWillRender, which takes the
 * recorded fonts, unsubscribes and calls OnFontChange on each tracked outline using one of them.
 * Repeated rebuilds of a font before that point therefore cost one refresh. The first Track call
 * connects the font event, and all methods work on the single FixerState.
 */
#include "widgets/text/outline_ex_font_fixer.h"

#include <algorithm>
#include <vector>

#include "platform/engine/test_reset.h"
#include "platform/ui/canvas.h"
#include "widgets/text/outline_ex.h"

using Engine::Font;
using Engine::Ref;

namespace {

struct FixerState {
    std::vector<Ref<OutlineEx>> m_Outlines;
    std::vector<Ref<Font>> m_DirtyFonts;
    // The fonts being worked off; kept to reuse its storage.
    std::vector<Ref<Font>> refreshing;
    bool m_Inited = false;
};

FixerState& State()
{
    // Created at first use and left on the heap, so calls during program shutdown still find it.
    static auto* state = new FixerState();  // never destroyed
    return *state;
}

// The font's and the canvas's own resets drop the events' listeners.
[[maybe_unused]] const bool kResetRegistered =
    (Engine::RegisterTestReset("widgets.outline_ex_font_fixer", [] { State() = FixerState(); }), true);

bool Contains(const std::vector<Ref<Font>>& fonts, const Ref<Font>& font)
{
    // Compares object identity, not font contents.
    return std::any_of(fonts.begin(), fonts.end(), [&](const Ref<Font>& entry) { return entry.Get() == font.Get(); });
}

}  // namespace

void OutlineExFontFixer::Init()
{
    FixerState& state = State();
    state.m_Outlines.clear();
    state.m_DirtyFonts.clear();
    Font::textureRebuilt().AddListener(&OutlineExFontFixer::OnFontTextureRebuild);
    state.m_Inited = true;
}

void OutlineExFontFixer::Track(OutlineEx& outline)
{
    FixerState& state = State();
    // Connects the font event at the first outline; `m_Inited` keeps later outlines from
    // subscribing again.
    if (!state.m_Inited) Init();
    const bool tracked = std::any_of(state.m_Outlines.begin(), state.m_Outlines.end(),
                                     [&](const Ref<OutlineEx>& entry) { return entry.Get() == &outline; });
    if (!tracked) state.m_Outlines.emplace_back(&outline);
}

void OutlineExFontFixer::UnTrack(OutlineEx& outline)
{
    FixerState& state = State();
    // An outline that is no longer alive is not searched for here; PreWillRender sweeps out
    // entries whose reference tests false.
    if (!state.m_Inited || !outline.IsAlive()) return;
    std::erase_if(state.m_Outlines, [&](const Ref<OutlineEx>& entry) { return entry.Get() == &outline; });
}

void OutlineExFontFixer::OnFontTextureRebuild(Ref<Font> font)
{
    if (!font.HasReference()) return;
    FixerState& state = State();
    // Tested before the font is added: only the step from an empty list to a filled one
    // subscribes, so several dirty fonts share one callback.
    if (state.m_DirtyFonts.empty()) Engine::UI::Canvas::preWillRenderCanvases().AddListener(&OutlineExFontFixer::PreWillRender);
    if (!Contains(state.m_DirtyFonts, font)) state.m_DirtyFonts.push_back(std::move(font));
}

void OutlineExFontFixer::PreWillRender()
{
    FixerState& state = State();
    std::erase_if(state.m_Outlines, [](const Ref<OutlineEx>& outline) { return !outline; });
    // A rebuild raised by the refreshes below subscribes again for the next frame.
    state.refreshing.clear();
    // Leaves `m_DirtyFonts` empty during the refreshes, so a rebuild they raise counts as the
    // first of a new round.
    state.refreshing.swap(state.m_DirtyFonts);
    // Must come before the refreshes; afterwards it would cancel a subscription they had just
    // made.
    Engine::UI::Canvas::preWillRenderCanvases().RemoveListener(&OutlineExFontFixer::PreWillRender);
    // An outline's refresh may track or untrack outlines.
    for (size_t i = 0; i < state.m_Outlines.size(); ++i) {
        // Indexing and a copied reference stay valid if tracking another outline makes the vector
        // reallocate, where an iterator would not.
        const Ref<OutlineEx> outline = state.m_Outlines[i];
        if (outline && Contains(state.refreshing, outline->font())) outline->OnFontChange();
    }
    // Releases the font references but keeps the storage for the next round.
    state.refreshing.clear();
}

size_t OutlineExFontFixer::TrackedCount() { return State().m_Outlines.size(); }

size_t OutlineExFontFixer::DirtyFontCount() { return State().m_DirtyFonts.size(); }
