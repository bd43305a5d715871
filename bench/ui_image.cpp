// Image rebuilds: 1,000 reworked images of mixed modes (filled radial and
// linear, sliced, sliced-and-filled, tiled, simple) on one overlay canvas,
// every one refilled and rebuilt each frame. Reports images rebuilt per
// second (items_per_second) and the heap allocations per steady frame,
// which the design promises to be 0.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/image_ex.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/screen.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/texture_2d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace {

using Engine::NewObject;
using Engine::Ref;
using Engine::UI::FillMethod;

// Spread over the six modes in turn, this gives the first four modes 167 images each and the last
// two 166.
constexpr int kImages = 1000;

struct Mode {
    ImageEx::Type type;
    FillMethod method;
};

// Each row sets both type and fill method, including rows whose type is not a filled one.
const Mode kModes[] = {
    {ImageEx::Type::Filled, FillMethod::Radial360}, {ImageEx::Type::Filled, FillMethod::Horizontal},
    {ImageEx::Type::Sliced, FillMethod::Radial360}, {ImageEx::Type::SlicedFilled, FillMethod::Horizontal},
    {ImageEx::Type::Tiled, FillMethod::Radial360},  {ImageEx::Type::Simple, FillMethod::Radial360},
};

// Builds the scene once, warms it up, then times whole player frames in which the fill amount of
// every image changes.
void RebuildMixedImages(benchmark::State& state)
{
    // Declared first, so it is destroyed last, after the references to the nodes, the sprite and
    // the images.
    Engine::TestPlayer player;
    Engine::Screen::Width(1920);
    Engine::Screen::Height(1080);
    Ref<Engine::SceneNode> canvasNode =
        Engine::SceneNode::Create("Canvas", Engine::TypeOf<Engine::UI::RectTransform>());
    canvasNode->AddComponent<Engine::UI::Canvas>();
    // The borders of 16 and 8 leave a 32 by 16 middle in the 64 by 32 sprite, so the sliced modes
    // have real edges and a centre to build.
    const Ref<Engine::Sprite> sprite =
        Engine::Sprite::Create(NewObject<Engine::Texture2D>(64, 32), {0, 0, 64, 32}, {0.5f, 0.5f}, 100, {16, 8, 16, 8});
    std::vector<Ref<ImageEx>> images;
    images.reserve(kImages);
    for (int i = 0; i < kImages; ++i) {
        Ref<Engine::SceneNode> node = Engine::SceneNode::CreateChild(canvasNode, "Image" + std::to_string(i),
                                                                     Engine::TypeOf<Engine::UI::RectTransform>());
        // Larger than the sprite in both directions, so the sliced and tiled images have an area
        // to fill beyond its native size.
        Engine::RefCast<Engine::UI::RectTransform>(node->GetTransform())->sizeDelta({160, 48});
        Ref<ImageEx> image = node->AddComponent<ImageEx>();
        const Mode& mode = kModes[i % std::size(kModes)];
        image->sprite(sprite);
        image->type(mode.type);
        image->fillMethod(mode.method);
        images.push_back(image);
    }
    bool high = false;
    auto frame = [&] {
        // Switches between 0.65 and 0.35, so each frame sets a value that differs from the last. A
        // repeated value could leave an image with nothing to rebuild.
        high = !high;
        for (const Ref<ImageEx>& image : images) image->fillAmount(high ? 0.65f : 0.35f);
        player.StepFrame();
    };
    for (int i = 0; i < 3; ++i) frame();  // buffers grow to their steady size

    int64_t frames = 0;
    int64_t allocations = 0;
    {
        // Opened after the warm-up frames, so their allocations and those of the scene setup are
        // not counted.
        Testing::AllocationCountScope counting;
        for (auto _ : state) {
            frame();
            ++frames;
        }
        // Read while the counting scope is still open and before the counters below are stored,
        // which may allocate themselves.
        allocations = counting.Count();
    }
    state.SetItemsProcessed(frames * kImages);
    // An average: 500 allocations over 250 frames would report 2. The check avoids a division by
    // zero when no frame ran.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0);
}

BENCHMARK(RebuildMixedImages)->Unit(benchmark::kMillisecond);

}  // namespace
