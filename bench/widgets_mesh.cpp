// Mesh components beside the 1,000-image baseline (bench/ui_bench.h):
//   RebuildLabels        1,000 world-space number labels of 8 picture-font
//                        characters, every one given a new text each frame
//                        (target: at most 1.5x the baseline, 0 allocations);
//   FillRadialBars       1,000 world-space Radial360 bars whose fill changes
//                        every frame (target: at most 1.5x, 0 allocations);
//   CheckAnimateHelpers  1,000 animate helpers with 4 listed properties and
//                        no change; the time reported is the frame's late
//                        part (after-animation and late-update passes, where
//                        the helpers compare), frame_ms the whole frame
//                        (target: at most 0.5 ms, 0 material rebuilds, 0
//                        allocations);
//   DrawAnimatedMeshes   1,000 meshes of 24 vertices in the interface with 2
//                        animated properties written into their renderers'
//                        blocks each frame, so every material is rebuilt
//                        (rebuild:0; target: at most 2x, 0 allocations), and
//                        with every mesh repopulated too (rebuild:1).
// Whole frames are timed unless said otherwise.

#include <string>
#include <vector>

#include "bench/ui_bench.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/picture_font.h"
#include "platform/render/shader.h"
#include "platform/render/sprite.h"
#include "platform/ui/raw_image.h"
#include "widgets/mesh/hud_atlas_num.h"
#include "widgets/mesh/hud_progress_bar.h"
#include "widgets/mesh/ui_animate_helper.h"
#include "widgets/mesh/ui_mesh_render_helper.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;
using NativeScripts::UI::VAnimatableProperty;

// Each benchmark below builds this many components and passes the same number to its frame runner,
// so the two must stay equal for per-component figures to hold.
constexpr int kComponents = 1000;

// A world node with a mesh filter and a mesh renderer.
Ref<SceneNode> WorldNode(const std::string& name)
{
    // Created without a parent, so the node stands outside the scene's canvas. The filter and
    // renderer are added first, so they are already present when a caller adds its own component.
    Ref<SceneNode> node = SceneNode::Create(name);
    node->AddComponent<Engine::MeshFilter>();
    node->AddComponent<Engine::MeshRenderer>();
    return node;
}

// The names and types declared here must agree with the property lists and blocks filled in below.
// CheckAnimateHelpers lists everything except _MainTex; DrawAnimatedMeshes lists only _Tint and
// _Glow.
Ref<Engine::Shader> AnimatedShader()
{
    using Engine::ShaderPropertyType;
    return Engine::Shader::Create("Bench/Animated", {{"_MainTex", ShaderPropertyType::Texture},
                                                     {"_Tint", ShaderPropertyType::Color},
                                                     {"_Offset", ShaderPropertyType::Vector},
                                                     {"_Glow", ShaderPropertyType::Float},
                                                     {"_Mask", ShaderPropertyType::Texture}});
}

// Called once per component, so 1,000 components hold 1,000 separate materials over one shared
// shader.
Ref<Engine::Material> AnimatedMaterial(const Ref<Engine::Shader>& shader)
{
    Ref<Engine::Material> material = Engine::NewObject<Engine::Material>(shader);
    material->Name("Animated");
    return material;
}

void RebuildLabels(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    std::vector<Engine::CharacterInfo> digits;
    // Ten glyphs side by side, each a tenth of the atlas wide: digit 3 spans u 0.3 to 0.4, which
    // is 16 of the texture's 160 pixels. Widths cycle through 10, 11 and 12, so digit 5 is 12 wide
    // and the labels are not evenly spaced.
    for (int d = 0; d < 10; ++d) {
        Engine::CharacterInfo info;
        info.index = static_cast<char32_t>(U'0' + d);
        info.glyphWidth = 10 + d % 3;
        info.glyphHeight = 16;
        const float u0 = 0.1f * static_cast<float>(d);
        info.uvBottomLeft = {u0, 0.0f};
        info.uvTopLeft = {u0, 1.0f};
        info.uvTopRight = {u0 + 0.1f, 1.0f};
        info.uvBottomRight = {u0 + 0.1f, 0.0f};
        digits.push_back(info);
    }
    Ref<Engine::Material> material = Engine::NewObject<Engine::Material>(Engine::Shader::Find("UI/Default Font"));
    material->mainTexture(Engine::NewObject<Engine::Texture2D>(160, 16));
    const Ref<Engine::Font> font = Engine::PictureFont::Create(material, digits);
    std::vector<Ref<HudAtlasNum>> labels;
    labels.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i) {
        Ref<SceneNode> node = WorldNode("Label" + std::to_string(i));
        // The node is off while the label is added, so the font is already set when the label
        // first becomes active.
        node->SetActive(false);
        Ref<HudAtlasNum> label = node->AddComponent<HudAtlasNum>();
        label->font = font;
        node->SetActive(true);
        labels.push_back(std::move(label));
    }
    // Both strings have eight characters and differ at every position, so each swap changes every
    // glyph while the glyph count stays the same. They are built once, outside the measured
    // frames, so the loop makes no strings of its own.
    const std::string texts[] = {"12345678", "87654321"};
    int frame = 0;
    UiBench::RunSteadyFrames(state, kComponents, [&] {
        // The counter is raised before the remainder is taken, so the first frame shows
        // "87654321", the second "12345678", and no frame repeats the text of the one before.
        const std::string& text = texts[++frame % 2];
        for (const Ref<HudAtlasNum>& label : labels) label->SetText(text);
        scene.player.StepFrame();
    });
}

void FillRadialBars(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    const Ref<Engine::Sprite> sprite =
        Engine::Sprite::Create(Engine::NewObject<Engine::Texture2D>(64, 32), {0, 0, 64, 32}, {0.5f, 0.5f}, 100);
    std::vector<Ref<Common::HudProgressBar>> bars;
    bars.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i) {
        Ref<Common::HudProgressBar> bar = WorldNode("Bar" + std::to_string(i))->AddComponent<Common::HudProgressBar>();
        bar->sprite(sprite);
        bar->fillMethod(Engine::UI::FillMethod::Radial360);
        bars.push_back(std::move(bar));
    }
    bool high = false;
    UiBench::RunSteadyFrames(state, kComponents, [&] {
        high = !high;
        // The two amounts alternate, so no bar is ever given the value it already has. They also
        // end in different quarters of the circle: 0.35 in the second, 0.65 in the third.
        for (const Ref<Common::HudProgressBar>& bar : bars) bar->fillAmount(high ? 0.65f : 0.35f);
        scene.player.StepFrame();
    });
}

void CheckAnimateHelpers(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    const Ref<Engine::Texture2D> mask = Engine::NewObject<Engine::Texture2D>(4, 4);
    const Ref<Engine::Shader> shader = AnimatedShader();
    std::vector<Ref<Engine::UI::RawImage>> images;
    images.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i) {
        Ref<SceneNode> node = scene.AddChild("Animated" + std::to_string(i), {48, 48});
        Ref<Engine::UI::RawImage> image = node->AddComponent<Engine::UI::RawImage>();
        image->material(AnimatedMaterial(shader));
        // Switched off only after the image has its material, and back on once the helper's list
        // is filled, so the helper first becomes active with both in place.
        node->SetActive(false);
        Ref<NativeScripts::UI::UIAnimateHelper> helper = node->AddComponent<NativeScripts::UI::UIAnimateHelper>();
        helper->m_AnimatableProperties = {{"_Tint", Engine::ShaderPropertyType::Color},
                                          {"_Offset", Engine::ShaderPropertyType::Vector},
                                          {"_Glow", Engine::ShaderPropertyType::Float},
                                          {"_Mask", Engine::ShaderPropertyType::Texture}};
        node->SetActive(true);
        Engine::MaterialPropertyBlock block;
        block.SetColor("_Tint", {0.5f, 0.25f, 1.0f, 1.0f});
        block.SetVector("_Offset", {1, 2, 0, 0});
        block.SetFloat("_Glow", 0.75f);
        block.SetTexture("_Mask", mask);
        // This function never adds a MeshRenderer itself, so one must have come with the
        // components added above. The block sets a value for each of the four listed properties,
        // which gives the helper something to compare for every entry.
        node->GetComponent<Engine::MeshRenderer>()->SetPropertyBlock(block);
        images.push_back(std::move(image));
    }
    // Sums running totals over all images, so only the difference between two calls says how many
    // rebuilds happened in between.
    const auto rebuilds = [&] {
        int64_t count = 0;
        for (const Ref<Engine::UI::RawImage>& image : images) count += image->materialDirtyCount();
        return count;
    };
    // Lets the first reaction to the freshly set blocks pass before the starting total is read, so
    // that setup work is not counted as rebuilds.
    scene.player.StepFrames(3);
    const int64_t before = rebuilds();
    // Counted inside the callback, so the divisor covers every frame stepped since the starting
    // total, including any the runner steps outside its timed iterations.
    int64_t frames = 0;
    // The two stamps bracket the measured span: it starts at the animation stamp and ends at the
    // one before rendering. Both are read after StepFrame returns, so they belong to the frame
    // just run.
    UiBench::PhaseStamp animated(Engine::FramePhase::Animation);
    UiBench::PhaseStamp lateDone(Engine::FramePhase::PreWillRender);
    UiBench::RunTimedFrames(state, kComponents, [&] {
        scene.player.StepFrame();
        ++frames;
        return UiBench::SecondsBetween(animated.at(), lateDone.at());
    });
    // With no frames run the result is 0 rather than a division by zero. If every image were
    // rebuilt once a frame for 200 frames, this would be 200,000 / 200 = 1,000.
    state.counters["material_rebuilds_per_frame"] =
        benchmark::Counter(frames > 0 ? static_cast<double>(rebuilds() - before) / static_cast<double>(frames) : 0.0);
}

// A box of 24 vertices (four per face, so each face has its own corners)
// and 12 triangles, 0.4 units wide.
Ref<Engine::Mesh> BoxMesh()
{
    std::vector<Engine::Vector3> vertices;
    std::vector<Engine::Vector4> uvs;
    std::vector<int32_t> triangles;
    const float h = 0.2f;
    for (int face = 0; face < 6; ++face) {
        // Faces come in pairs per axis, negative side first: faces 0 and 1 lie at x = -0.2 and
        // 0.2, face 5 at z = 0.2.
        const int axis = face / 2;
        const float side = face % 2 == 0 ? -h : h;
        const int32_t first = static_cast<int32_t>(vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            // Corners run around the edge of the face as (-,-), (-,+), (+,+), (+,-). The index
            // pattern below relies on this order to split the square along its diagonal from
            // corner 0 to corner 2.
            const float a = corner < 2 ? -h : h;
            const float b = corner == 0 || corner == 3 ? -h : h;
            Engine::Vector3 v;
            v[axis] = side;
            // The other two axes wrap around, so for axis 2 they are 0 and 1.
            v[(axis + 1) % 3] = a;
            v[(axis + 2) % 3] = b;
            vertices.push_back(v);
            uvs.push_back({a > 0 ? 1.0f : 0.0f, b > 0 ? 1.0f : 0.0f, 0, 0});
        }
        // Indices are shifted to the face's own vertices: face 2 starts at vertex 8 and adds 8, 9,
        // 10, 10, 11, 8.
        for (int32_t index : {0, 1, 2, 2, 3, 0}) triangles.push_back(first + index);
    }
    Ref<Engine::Mesh> mesh = Engine::NewObject<Engine::Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetUVs(0, uvs);
    mesh->SetTriangles(triangles, 0);
    return mesh;
}

void DrawAnimatedMeshes(benchmark::State& state)
{
    UiBench::CanvasScene scene;
    const Ref<Engine::Mesh> box = BoxMesh();
    const Ref<Engine::Shader> shader = AnimatedShader();
    std::vector<Ref<NativeScripts::UI::UIMeshRenderHelper>> helpers;
    std::vector<Ref<Engine::MeshRenderer>> renderers;
    helpers.reserve(kComponents);
    renderers.reserve(kComponents);
    for (int i = 0; i < kComponents; ++i) {
        Ref<SceneNode> node = scene.AddChild("Mesh" + std::to_string(i), {48, 48});
        // Kept off until mesh, material and property list are all set, so the helper never becomes
        // active half configured. All nodes share the one box mesh but have their own materials.
        node->SetActive(false);
        node->AddComponent<Engine::MeshFilter>()->sharedMesh(box);
        Ref<Engine::MeshRenderer> renderer = node->AddComponent<Engine::MeshRenderer>();
        renderer->sharedMaterial(AnimatedMaterial(shader));
        Ref<NativeScripts::UI::UIMeshRenderHelper> helper =
            node->AddComponent<NativeScripts::UI::UIMeshRenderHelper>();
        helper->m_AnimatableProperties = {{"_Tint", Engine::ShaderPropertyType::Color},
                                          {"_Glow", Engine::ShaderPropertyType::Float}};
        node->SetActive(true);
        helpers.push_back(std::move(helper));
        renderers.push_back(std::move(renderer));
    }
    const bool repopulate = state.range(0) != 0;
    // One block serves every renderer in every frame, so the loop does not construct a new one
    // each time.
    Engine::MaterialPropertyBlock block;
    int frame = 0;
    UiBench::RunSteadyFrames(state, kComponents, [&] {
        // Runs from 0.01 to 0.99 and then drops to 0 on frame 100, so both properties differ from
        // the previous frame's values even at the wrap.
        const float t = 0.01f * static_cast<float>(++frame % 100);
        for (const Ref<Engine::MeshRenderer>& renderer : renderers) {
            // What an animator's pose does each evaluation.
            renderer->GetPropertyBlock(block);
            block.SetColor("_Tint", {t, 0.5f, 1.0f, 1.0f});
            block.SetFloat("_Glow", 1.0f + t);
            renderer->SetPropertyBlock(block);
        }
        // Marked before the step, so repopulating the mesh and rebuilding the material fall in the
        // same frame.
        if (repopulate) {
            for (const Ref<NativeScripts::UI::UIMeshRenderHelper>& helper : helpers) helper->SetVerticesDirty();
        }
        scene.player.StepFrame();
    });
}

}  // namespace

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
BENCHMARK(RebuildLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(FillRadialBars)->Unit(benchmark::kMillisecond);
// Manual time because the callback returns the span between its two stamps, not the length of the
// whole frame.
BENCHMARK(CheckAnimateHelpers)->UseManualTime()->Unit(benchmark::kMillisecond);
// The argument arrives as state.range(0), and each value runs the function again with a newly
// built scene.
BENCHMARK(DrawAnimatedMeshes)->ArgName("rebuild")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
