/*
 * Keeps one process-wide map from a canvas's instance id to the graphics registered for that
 * canvas. Registering creates the canvas's list on first use and appends a graphic that is not in
 * it yet; unregistering removes the graphic and drops a list that has become empty. Lookups hand
 * out a reference to the stored list itself, or to a shared empty list, so callers see no copy.
 */
#include "platform/ui/graphic_registry.h"

#include <algorithm>
#include <unordered_map>

#include "platform/engine/test_reset.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace Engine::UI {

namespace {

// By the canvas's instance id (ids are never reused).
using GraphicsByCanvas = std::unordered_map<int32_t, std::vector<Ref<Graphic>>>;

GraphicsByCanvas& Registry()
{
    static auto* registry = new GraphicsByCanvas();  // never destroyed
    return *registry;
}

[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("ui.graphic_registry", [] { Registry().clear(); }), true);

}  // namespace

void GraphicRegistry::RegisterGraphicForCanvas(const Ref<Canvas>& canvas, const Ref<Graphic>& graphic)
{
    if (!canvas || !graphic) return;
    std::vector<Ref<Graphic>>& graphics = Registry()[canvas->InstanceID()];
    if (std::none_of(graphics.begin(), graphics.end(),
                     [&](const Ref<Graphic>& known) { return known.Get() == graphic.Get(); })) {
        graphics.push_back(graphic);
    }
}

void GraphicRegistry::UnregisterGraphicForCanvas(const Ref<Canvas>& canvas, const Ref<Graphic>& graphic)
{
    if (!canvas.HasReference() || !graphic.HasReference()) return;
    auto found = Registry().find(canvas->InstanceID());
    if (found == Registry().end()) return;
    std::erase_if(found->second, [&](const Ref<Graphic>& known) { return known.Get() == graphic.Get(); });
    // Ids are never reused, so an emptied list left here would stay for good. Erasing it also ends
    // any reference a lookup returned for this canvas.
    if (found->second.empty()) Registry().erase(found);
}

const std::vector<Ref<Graphic>>& GraphicRegistry::GetGraphicsForCanvas(const Ref<Canvas>& canvas)
{
    // Lets a lookup return a reference for an unknown canvas without inserting an entry, as
    // operator[] would.
    static const auto* none = new std::vector<Ref<Graphic>>();
    if (!canvas) return *none;
    auto found = Registry().find(canvas->InstanceID());
    return found == Registry().end() ? *none : found->second;
}

}  // namespace Engine::UI
