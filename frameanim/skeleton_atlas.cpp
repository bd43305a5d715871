/*
 * Decodes baked sprite records and supplies the material that draws them. Both paths start at
 * dataTexture, which turns an asset's raw bytes into a float texture once and shares it through a
 * process-wide table: material binds that texture for the shader, while operator[] reads single
 * pixels from it on the CPU and keeps them per atlas. Data that is refused yields no texture, and
 * record reads then return zeros instead of failing.
 */
#include "frameanim/skeleton_atlas.h"

#include <fmt/format.h>

#include <stdexcept>

#include "frameanim/bake_fields.h"
#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/engine/test_reset.h"
#include "platform/resources/resources.h"

namespace SpineToFrameAnimation {

namespace {

// A data asset's texture, or the mark that its data was refused (logged once).
struct DataTextureEntry {
    Engine::Ref<Engine::Texture2D> texture;
    bool refused = false;
};

// Created on first call, so it can be used during static initialization whatever the order of the
// source files.
std::unordered_map<int32_t, DataTextureEntry>& DataTextures()
{
    static auto* textures = new std::unordered_map<int32_t, DataTextureEntry>();  // never destroyed
    return *textures;
}

// The comma expression exists for its side effect: initializing this constant registers the reset
// at program start.
[[maybe_unused]] const bool resetRegistered =
    (Engine::RegisterTestReset("SpineToFrameAnimation.DataTextures", &SkeletonAtlasInfo::ForgetDataTextures), true);

}  // namespace

void SkeletonFrame::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "atlasIndex", atlasIndex);
    Engine::Field(archive, "spriteIndex", spriteIndex);
}

int32_t SkeletonAnimation::frameCount()
{
    // -1 means not counted yet. Fill frames before the first call, because later changes to the
    // vector do not alter the kept count.
    if (_frameCount == -1) _frameCount = static_cast<int32_t>(frames.size());
    return _frameCount;
}

const SkeletonFrame& SkeletonAnimation::operator[](int32_t i) const
{
    if (i < 0 || static_cast<size_t>(i) >= frames.size()) throw std::out_of_range("frame index out of range");
    return frames[static_cast<size_t>(i)];
}

void SkeletonAnimation::Serialize(Engine::Archive& archive)
{
    Engine::Field(archive, "name", name);
    Engine::Field(archive, "fps", fps);
    Engine::Field(archive, "frames", frames);
}

Engine::Ref<Engine::Texture2D> SkeletonAtlasInfo::dataTexture() const
{
    if (!atlas) return {};
    // The lookup inserts an empty entry for a new asset; no texture and no refusal therefore means
    // not tried yet.
    DataTextureEntry& entry = DataTextures()[atlas->InstanceID()];
    if (entry.texture || entry.refused) return entry.texture;

    // The platform checks the outside sizes against the byte count (in 64
    // bits, each side within the maximum texture size) before allocating.
    Engine::Ref<Engine::Texture2D> texture;
    try {
        texture = Engine::Texture2D::FromRawData(size.x, size.y, Engine::TextureFormat::RGBAFloat, atlas->Bytes().data(),
                                                 atlas->Bytes().size());
    } catch (const Engine::ArgumentException& error) {
        Engine::Log::Error(fmt::format("frame-info data {}: {}", atlas->Name(), error.what()));
        // Remembering the refusal keeps later record reads from parsing the same bytes and logging
        // the same error again.
        entry.refused = true;
        return {};
    }
    texture->Name(atlas->Name());
    // Each pixel is data rather than colour, so filtering must not blend it with neighbouring
    // records.
    texture->filterMode(Engine::FilterMode::Point);
    texture->Apply(false);
    entry.texture = texture;
    return texture;
}

Engine::Ref<Engine::Material> SkeletonAtlasInfo::material()
{
    static const int32_t kBaseMap = Engine::Shader::PropertyToID("_BaseMap");
    static const int32_t kFrameInfoMap = Engine::Shader::PropertyToID("_FrameInfoMap");
    static const int32_t kAtlasPixel = Engine::Shader::PropertyToID("_AtlasPixel");
    static const int32_t kSurface = Engine::Shader::PropertyToID("_Surface");
    static const int32_t kBlend = Engine::Shader::PropertyToID("_Blend");
    static const int32_t kSrcBlend = Engine::Shader::PropertyToID("_SrcBlend");
    static const int32_t kDstBlend = Engine::Shader::PropertyToID("_DstBlend");
    static const int32_t kSrcBlendAlpha = Engine::Shader::PropertyToID("_SrcBlendAlpha");
    static const int32_t kDstBlendAlpha = Engine::Shader::PropertyToID("_DstBlendAlpha");

    // A material lacking the data texture or the layout keyword could not place the sprite, so it
    // is not reused.
    if (mat && mat->GetTexture(kFrameInfoMap) && mat->IsKeywordEnabled(shaderKeyword)) return mat;
    // Only a material built here and still held in mat is destroyed. The weak reference tells it
    // apart from one assigned from outside without keeping it alive.
    if (Engine::Ref<Engine::Material> built = _builtMat.Lock(); built && built == mat) Engine::Destroy(built);

    auto material = Engine::NewObject<Engine::Material>(shader);
    material->Flags(Engine::HideFlags::HideAndDontSave);
    material->Name(texture ? texture->Name() : std::string());
    material->SetTexture(kBaseMap, texture);
    if (atlasPixel != 1) material->SetInt(kAtlasPixel, atlasPixel);
    material->SetTexture(kFrameInfoMap, dataTexture());
    material->EnableKeyword(shaderKeyword);
    material->SetFloat(kSurface, 1.0f);
    material->EnableKeyword("_SURFACE_TYPE_TRANSPARENT");
    // Blend-factor codes: 1 one, 5 source alpha, 10 one minus source alpha.
    material->SetFloat(kBlend, 0.0f);
    material->SetFloat(kSrcBlend, 5.0f);
    material->SetFloat(kDstBlend, 10.0f);
    // Alpha has its own factors so that coverage accumulates: 0.5 over 0.5 gives 0.5 + 0.5 x 0.5 =
    // 0.75, where source alpha as the first factor would give 0.5.
    material->SetFloat(kSrcBlendAlpha, 1.0f);
    material->SetFloat(kDstBlendAlpha, 10.0f);
    material->EnableKeyword("_ALPHAPREMULTIPLY_ON");
    material->EnableKeyword("_ALPHAMODULATE_ON");
    material->SetOverrideTag("RenderType", "Transparent");
    material->SetShaderPassEnabled("DepthOnly", false);
    mat = material;
    _builtMat = material;
    return material;
}

// Zeros returned for unreadable records are kept as well, so a repeated read of the same record
// does not reach the texture again.
Engine::Vector4 SkeletonAtlasInfo::operator[](int64_t r)
{
    auto cached = _cachedColors.find(r);
    if (cached != _cachedColors.end()) return cached->second;
    Engine::Vector4 record = ReadRecord(r);
    _cachedColors.emplace(r, record);
    return record;
}

Engine::Vector4 SkeletonAtlasInfo::ReadRecord(int64_t r) const
{
    Engine::Ref<Engine::Texture2D> data = dataTexture();
    // Rejecting atlasPixel <= 0 here also protects the division below.
    if (!data || atlasPixel <= 0 || r < 0) return {};
    const int64_t width = data->width();
    const int64_t pixels = width * data->height();
    // Compared before multiplying, so r x atlasPixel cannot overflow.
    if (r > (pixels - 1) / atlasPixel) return {};
    const int64_t p = r * atlasPixel;
    Engine::Color pixel = data->GetPixel(static_cast<int32_t>(p % width), static_cast<int32_t>(p / width));
    return {pixel.r, pixel.g, pixel.b, pixel.a};
}

void SkeletonAtlasInfo::Serialize(Engine::Archive& archive)
{
    std::string atlasPath = atlas ? atlas->Name() : std::string();
    ResourcePathField(archive, "atlas", atlasPath, "frame-info atlas");
    // The asset is stored by name only, so reading has to load it again; an empty path clears the
    // reference.
    if (archive.IsReading()) {
        atlas = atlasPath.empty() ? Engine::Ref<Engine::TextAsset>() : Engine::Resources::LoadText(atlasPath);
    }
    PairField(archive, "size", size);
    std::string shaderName = shader ? shader->Name() : std::string();
    Engine::Field(archive, "shader", shaderName);
    if (archive.IsReading()) shader = Engine::Shader::Find(shaderName);
    Engine::Field(archive, "atlasPixel", atlasPixel);
    Engine::Field(archive, "shaderKeyword", shaderKeyword);
}

// Drops the refusal marks along with the textures, so refused data is tried, and may be logged,
// once more.
void SkeletonAtlasInfo::ForgetDataTextures() { DataTextures().clear(); }

}  // namespace SpineToFrameAnimation
