// Shared pieces of the UI benchmarks: a 1920x1080 overlay canvas to put
// components on, the steady-frame runner that reports heap allocations per
// frame, and the 1,000-image baseline (`RebuildMixedImages`) that every UI
// component benchmark registers beside its own cases, so both run in one
// program on the same machine state and can be compared as a ratio.

#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/image_ex.h"
#include "platform/engine/frame_loop.h"
#include "platform/engine/scene_node.h"
#include "platform/engine/screen.h"
#include "platform/engine/testing/test_player.h"
#include "platform/render/texture_2d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace UiBench {

// A test player with a 1920x1080 screen and one overlay canvas.
struct CanvasScene {
    Engine::TestPlayer player;
    Engine::Ref<Engine::SceneNode> canvasNode;

    CanvasScene()
    {
        Engine::Screen::Width(1920);
        Engine::Screen::Height(1080);
        canvasNode = Engine::SceneNode::Create("Canvas", Engine::TypeOf<Engine::UI::RectTransform>());
        canvasNode->AddComponent<Engine::UI::Canvas>();
    }

    // A child of the canvas with a rect transform of the given size.
    Engine::Ref<Engine::SceneNode> AddChild(const std::string& name, Engine::Vector2 size)
    {
        Engine::Ref<Engine::SceneNode> node =
            Engine::SceneNode::CreateChild(canvasNode, name, Engine::TypeOf<Engine::UI::RectTransform>());
        Engine::RefCast<Engine::UI::RectTransform>(node->GetTransform())->sizeDelta(size);
        return node;
    }
};

// Runs `frame` a few times so buffers reach their steady size, then once per
// benchmark iteration while counting heap allocations. Reports
// items_per_second (itemsPerFrame per frame) and allocs_per_frame.
template <typename Frame>
void RunSteadyFrames(benchmark::State& state, int64_t itemsPerFrame, Frame&& frame)
{
    for (int i = 0; i < 3; ++i) frame();
    int64_t frames = 0;
    int64_t allocations = 0;
    {
        Testing::AllocationCountScope counting;
        for (auto _ : state) {
            frame();
            ++frames;
        }
        allocations = counting.Count();
    }
    state.SetItemsProcessed(frames * itemsPerFrame);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0);
}

using BenchClock = std::chrono::steady_clock;

inline double SecondsBetween(BenchClock::time_point from, BenchClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The time at which the frame loop last reached a hook phase, while alive.
class PhaseStamp {
public:
    explicit PhaseStamp(Engine::FramePhase phase)
        : token_(Engine::FrameLoop::AddFrameHook(phase, [this] { at_ = BenchClock::now(); }))
    {
    }
    ~PhaseStamp() { Engine::FrameLoop::RemoveFrameHook(token_); }
    PhaseStamp(const PhaseStamp&) = delete;
    PhaseStamp& operator=(const PhaseStamp&) = delete;

    BenchClock::time_point at() const { return at_; }

private:
    BenchClock::time_point at_;
    Engine::FrameHookToken token_;
};

// For benchmarks registered with UseManualTime() that time one part of each
// frame: like RunSteadyFrames, but `frame` returns the seconds of its timed
// part, which become the iteration's time; frame_ms reports the whole call.
template <typename Frame>
void RunTimedFrames(benchmark::State& state, int64_t itemsPerFrame, Frame&& frame)
{
    for (int i = 0; i < 3; ++i) frame();
    int64_t frames = 0;
    int64_t allocations = 0;
    double frameSeconds = 0.0;
    {
        Testing::AllocationCountScope counting;
        for (auto _ : state) {
            const BenchClock::time_point start = BenchClock::now();
            state.SetIterationTime(frame());
            frameSeconds += SecondsBetween(start, BenchClock::now());
            ++frames;
        }
        allocations = counting.Count();
    }
    const double count = frames > 0 ? static_cast<double>(frames) : 1.0;
    state.SetItemsProcessed(frames * itemsPerFrame);
    state.counters["frame_ms"] = benchmark::Counter(frameSeconds * 1000.0 / count);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / count);
}

// The baseline: 1,000 reworked images of mixed modes (filled radial and
// linear, sliced, sliced-and-filled, tiled, simple), every one refilled and
// rebuilt each frame.
inline void RebuildMixedImages(benchmark::State& state)
{
    constexpr int kImages = 1000;
    struct Mode {
        ImageEx::Type type;
        Engine::UI::FillMethod method;
    };
    using Engine::UI::FillMethod;
    static const Mode kModes[] = {
        {ImageEx::Type::Filled, FillMethod::Radial360}, {ImageEx::Type::Filled, FillMethod::Horizontal},
        {ImageEx::Type::Sliced, FillMethod::Radial360}, {ImageEx::Type::SlicedFilled, FillMethod::Horizontal},
        {ImageEx::Type::Tiled, FillMethod::Radial360},  {ImageEx::Type::Simple, FillMethod::Radial360},
    };

    CanvasScene scene;
    const Engine::Ref<Engine::Sprite> sprite = Engine::Sprite::Create(
        Engine::NewObject<Engine::Texture2D>(64, 32), {0, 0, 64, 32}, {0.5f, 0.5f}, 100, {16, 8, 16, 8});
    std::vector<Engine::Ref<ImageEx>> images;
    images.reserve(kImages);
    for (int i = 0; i < kImages; ++i) {
        Engine::Ref<ImageEx> image = scene.AddChild("Image" + std::to_string(i), {160, 48})->AddComponent<ImageEx>();
        const Mode& mode = kModes[i % std::size(kModes)];
        image->sprite(sprite);
        image->type(mode.type);
        image->fillMethod(mode.method);
        images.push_back(std::move(image));
    }
    bool high = false;
    RunSteadyFrames(state, kImages, [&] {
        high = !high;
        for (const Engine::Ref<ImageEx>& image : images) image->fillAmount(high ? 0.65f : 0.35f);
        scene.player.StepFrame();
    });
}

}  // namespace UiBench
