// Material property blocks: set and get by shader property id, beside a
// plain baseline in the same program.
//
//   Flat/FloatArray         baseline: the same values written into and read
//                           back from a flat float array, one slot per property
//   Block/FloatById/<n>     SetFloat then GetFloat by id over n properties
//   Block/ColorById/<n>     SetColor then GetColor by id over n properties
//   Block/FloatByName/<n>   the same as FloatById, by name (a table lookup each)
//   Renderer/RoundTrip      GetPropertyBlock, one SetFloat and one SetColor,
//                           SetPropertyBlock on a mesh renderer, as components
//                           that drive a renderer's block do every frame
//
// Every case reports items_per_second, one item per set or get (the round
// trip counts its four calls), and allocs_per_op (promised 0: blocks keep
// their storage).

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "platform/engine/scene_node.h"
#include "platform/engine/testing/test_player.h"
#include "platform/engine/transform.h"
#include "platform/render/material_property_block.h"
#include "platform/render/mesh_renderer.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace {

constexpr int kMaxProperties = 16;

std::vector<std::string> PropertyNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("_BenchProperty" + std::to_string(i));
    return names;
}

std::vector<int32_t> PropertyIds(int count)
{
    std::vector<int32_t> ids;
    for (const std::string& name : PropertyNames(count)) ids.push_back(Engine::Shader::PropertyToID(name));
    return ids;
}

void ReportAllocations(benchmark::State& state, const Testing::AllocationCountScope& scope, int64_t operations)
{
    state.counters["allocs_per_op"] = static_cast<double>(scope.Count()) / static_cast<double>(operations);
}

// Runs `setGet(key, value)` (one set and one get) for every key per
// iteration; it returns the value read, which feeds the next value.
template <class Key, class SetGet>
void RunSetGet(benchmark::State& state, const std::vector<Key>& keys, SetGet setGet)
{
    float value = 0.0f;
    Testing::AllocationCountScope scope;
    for (auto _ : state) {
        for (const Key& key : keys) value += setGet(key, value) * 0.5f + 1.0f;
        benchmark::DoNotOptimize(value);
    }
    const int64_t operations = state.iterations() * static_cast<int64_t>(keys.size()) * 2;
    state.SetItemsProcessed(operations);
    ReportAllocations(state, scope, operations);
}

void FlatFloatArray(benchmark::State& state)
{
    std::vector<size_t> slots(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = i;
    std::array<float, kMaxProperties> values{};
    RunSetGet(state, slots, [&](size_t slot, float value) {
        values[slot] = value;
        benchmark::DoNotOptimize(values);
        return values[slot];
    });
}

void BlockFloatById(benchmark::State& state)
{
    Engine::MaterialPropertyBlock block;
    RunSetGet(state, PropertyIds(static_cast<int>(state.range(0))), [&](int32_t id, float value) {
        block.SetFloat(id, value);
        benchmark::DoNotOptimize(block);
        return block.GetFloat(id);
    });
}

void BlockColorById(benchmark::State& state)
{
    Engine::MaterialPropertyBlock block;
    RunSetGet(state, PropertyIds(static_cast<int>(state.range(0))), [&](int32_t id, float value) {
        block.SetColor(id, Engine::Color(value, 0.25f, 0.5f, 1.0f));
        benchmark::DoNotOptimize(block);
        return block.GetColor(id).r;
    });
}

void BlockFloatByName(benchmark::State& state)
{
    Engine::MaterialPropertyBlock block;
    RunSetGet(state, PropertyNames(static_cast<int>(state.range(0))), [&](const std::string& name, float value) {
        block.SetFloat(name, value);
        benchmark::DoNotOptimize(block);
        return block.GetFloat(name);
    });
}

void RendererRoundTrip(benchmark::State& state)
{
    Engine::TestPlayer player;
    Engine::Ref<Engine::SceneNode> node = Engine::SceneNode::Create("Bench", Engine::TypeOf<Engine::Transform>());
    Engine::Ref<Engine::MeshRenderer> renderer = node->AddComponent<Engine::MeshRenderer>();
    const int32_t cutoff = Engine::Shader::PropertyToID("_Cutoff");
    const int32_t color = Engine::Shader::PropertyToID("_Color");
    Engine::MaterialPropertyBlock block;
    float value = 0.0f;
    // Grow the renderer's block and the scratch block once, as the first frame does.
    block.SetFloat(cutoff, value);
    block.SetColor(color, Engine::Color::White);
    renderer->SetPropertyBlock(block);
    Testing::AllocationCountScope scope;
    for (auto _ : state) {
        renderer->GetPropertyBlock(block);
        block.SetFloat(cutoff, value);
        block.SetColor(color, Engine::Color(value, 0.0f, 0.0f, 1.0f));
        renderer->SetPropertyBlock(block);
        value += 0.001f;
    }
    benchmark::DoNotOptimize(value);
    state.SetItemsProcessed(state.iterations() * 4);
    ReportAllocations(state, scope, state.iterations() * 4);
}

}  // namespace

BENCHMARK(FlatFloatArray)->Name("Flat/FloatArray")->Arg(4)->Arg(16);
BENCHMARK(BlockFloatById)->Name("Block/FloatById")->Arg(4)->Arg(16);
BENCHMARK(BlockColorById)->Name("Block/ColorById")->Arg(4)->Arg(16);
BENCHMARK(BlockFloatByName)->Name("Block/FloatByName")->Arg(4)->Arg(16);
BENCHMARK(RendererRoundTrip)->Name("Renderer/RoundTrip");
