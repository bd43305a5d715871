// Text components beside the 1,000-image baseline (bench/ui_bench.h):
//   RebuildOutlinedTexts  1,000 10-glyph texts, every one rebuilt each
//                         frame, with an outline (outlined:1; target: at
//                         most 2x the baseline's time per frame) and without
//                         (outlined:0, what the outline adds to);
//   FlushDirtyStyles      1,000 distance-field texts restyled in one frame
//                         over 10 styles; times the one flush of the dirty
//                         list alone (target: at most 1 ms) and reports the
//                         pool's size after it (target: 10 entries).

#include <chrono>
#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "platform/render/font.h"
#include "platform/render/material.h"
#include "platform/ui/sdf_text.h"
#include "platform/ui/text.h"
#include "widgets/text/outline_ex.h"
#include "widgets/text/sdf_text_extend.h"
#include "widgets/text/sdf_text_shared_material.h"

namespace {

constexpr int kComponents = 1000;

void RebuildOutlinedTexts(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    const Engine::Ref<Engine::Font> font = Engine::Font::CreateBuiltinTestFont();
    std::vector<Engine::Ref<Engine::UI::Text>> texts;
    texts.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i) {
        Engine::Ref<Engine::UI::Text> text =
            scene.AddChild("Text" + std::to_string(i), {160, 48})->AddComponent<Engine::UI::Text>();
        text->font(font);
        text->text("OUTLINED10");
        if (state.range(0) != 0) text->Node()->AddComponent<OutlineEx>();
        texts.push_back(std::move(text));
    }
    UiBench::RunSteadyFrames(state, kComponents, [&] {
        for (const Engine::Ref<Engine::UI::Text>& text : texts) text->SetVerticesDirty();
        scene.player.StepFrame();
    });
}

void FlushDirtyStyles(benchmark::State& state)
{
    constexpr int kStyles = 10;
    UiBench::CanvasScene scene;
    const Engine::Ref<Engine::Material> origin = Engine::NewObject<Engine::Material>();
    origin->Name("Sdf");
    std::vector<Engine::Ref<NativeScripts::SdfTextExtend>> styled;
    styled.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i) {
        Engine::Ref<Engine::UI::SdfText> text =
            scene.AddChild("Sdf" + std::to_string(i), {160, 48})->AddComponent<Engine::UI::SdfText>();
        text->sharedMaterial(origin);
        styled.push_back(text->Node()->AddComponent<NativeScripts::SdfTextExtend>());
    }
    scene.player.StepFrame();
    int round = 0;
    const auto restyle = [&] {
        ++round;
        for (int i = 0; i < kComponents; ++i) {
            const float dilate = 0.05f * static_cast<float>((i + round) % kStyles);
            styled[static_cast<size_t>(i)]->face({{255, 255, 255, 255}, dilate, 0.0f});
        }
    };
    int64_t allocations = 0;
    int64_t flushes = 0;
    for (auto _ : state) {
        restyle();
        Testing::AllocationCountScope counting;
        const auto start = std::chrono::steady_clock::now();
        NativeScripts::DirtyChecker::CheckDirties();
        const auto end = std::chrono::steady_clock::now();
        allocations += counting.Count();
        ++flushes;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        scene.player.StepFrame();  // the texts take their new materials; old ones are destroyed
    }
    state.SetItemsProcessed(flushes * kComponents);
    state.counters["pool_entries"] =
        benchmark::Counter(static_cast<double>(NativeScripts::SdfTextSharedMaterial::Entries().size()));
    state.counters["allocs_per_flush"] =
        benchmark::Counter(flushes > 0 ? static_cast<double>(allocations) / static_cast<double>(flushes) : 0.0);
}

}  // namespace

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(RebuildOutlinedTexts)->ArgName("outlined")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FlushDirtyStyles)->UseManualTime()->Unit(benchmark::kMillisecond);
