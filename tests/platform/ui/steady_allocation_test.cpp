// Counts heap allocations of the whole test binary while a flag is up, to
// hold the UI layer to its promise: steady frames and steady vertex
// rebuilds allocate nothing once the buffers have grown.

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/ui/raw_image.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

// GCC cannot see that the replaced operator new above allocates with malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace Engine::UI {
namespace {

using Testing::UITest;

class SteadyAllocationTest : public UITest {
protected:
    template <class Frame>
    int64_t AllocationsOver(int frames, Frame frame)
    {
        allocations = 0;
        counting = true;
        for (int i = 0; i < frames; ++i) frame(i);
        counting = false;
        return allocations;
    }
};

TEST_F(SteadyAllocationTest, RebuildingLayoutAndVerticesEveryFrameAllocatesNothingOnceWarm)
{
    std::vector<Ref<RawImage>> images;
    for (int i = 0; i < 20; ++i) {
        images.push_back(AddGraphic<RawImage>(canvasNode_, "Image"));
        images.back()->texture(NewObject<Texture2D>(4, 4));
    }
    // Layout work every frame too, at several depths.
    std::vector<Ref<Testing::TraceElement>> layout;
    for (const Ref<SceneNode>& node : {images[0]->Node(), canvasNode_, images[1]->Node()}) {
        layout.push_back(node->AddComponent<Testing::TraceElement>());
    }
    bool red = false;
    auto recolourAndStep = [&](int) {
        red = !red;
        for (const Ref<RawImage>& image : images) image->color(red ? Color::Red : Color::Blue);
        for (const Ref<Testing::TraceElement>& element : layout) {
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*element);
        }
        player_.StepFrame();
    };
    for (int i = 0; i < 3; ++i) recolourAndStep(i);

    EXPECT_EQ(AllocationsOver(100, recolourAndStep), 0);
    EXPECT_EQ(images.front()->canvasRenderer()->meshSetCount(), 103);  // one per frame
    EXPECT_EQ(AllocationsOver(100, [&](int) { player_.StepFrame(); }), 0);
}

}  // namespace
}  // namespace Engine::UI
