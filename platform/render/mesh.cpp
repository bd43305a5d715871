/*
 * Keeps mesh data in parallel vertex arrays and per-sub-mesh index lists, refusing input that does
 * not fit together. The position count governs the rest, so positions go in first, then channels
 * of that length and triangles whose indices lie below it. Bounds and normals are not updated
 * along the way: callers recalculate them once positions and triangles are in place. Colours live
 * in two arrays, and one is converted into the other only when the form not set last is read.
 */
#include "platform/render/mesh.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/log.h"

namespace Engine {

namespace {

const std::vector<Vector4>& NoUVs()
{
    // Allocated once and never freed, so the returned reference stays valid even while other
    // static objects are destroyed at exit.
    static const auto* empty = new std::vector<Vector4>();
    return *empty;
}

const std::vector<int32_t>& NoTriangles()
{
    static const auto* empty = new std::vector<int32_t>();
    return *empty;
}

}  // namespace

void Mesh::Clear()
{
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    floatColors_.clear();
    otherColorFormStale_ = false;
    for (std::vector<Vector4>& channel : uvs_) channel.clear();
    for (std::vector<int32_t>& list : triangles_) list.clear();
    bounds_ = Bounds();
}

void Mesh::CopyFrom(const Mesh& source)
{
    vertices_.assign(source.vertices_.begin(), source.vertices_.end());
    normals_.assign(source.normals_.begin(), source.normals_.end());
    tangents_.assign(source.tangents_.begin(), source.tangents_.end());
    colors_.assign(source.colors_.begin(), source.colors_.end());
    floatColors_.assign(source.floatColors_.begin(), source.floatColors_.end());
    // Both flags travel with both arrays, so a conversion still pending in source stays pending
    // here.
    floatColorsCurrent_ = source.floatColorsCurrent_;
    otherColorFormStale_ = source.otherColorFormStale_;
    for (size_t channel = 0; channel < uvs_.size(); ++channel) {
        uvs_[channel].assign(source.uvs_[channel].begin(), source.uvs_[channel].end());
    }
    // Runs before the loop because it makes triangles_ long enough and empties the lists beyond
    // the count. Spare lists that source merely keeps allocated are not copied.
    subMeshCount(source.subMeshCount_);
    for (int32_t subMesh = 0; subMesh < subMeshCount_; ++subMesh) {
        const std::vector<int32_t>& from = source.triangles_[static_cast<size_t>(subMesh)];
        triangles_[static_cast<size_t>(subMesh)].assign(from.begin(), from.end());
    }
    bounds_ = source.bounds_;
    readable_ = source.readable_;
    dynamic_ = source.dynamic_;
}

void Mesh::SetVertices(const std::vector<Vector3>& vertices)
{
    vertices_.assign(vertices.begin(), vertices.end());
    // Keep every channel and list valid for the new count.
    const size_t count = vertices_.size();
    // Only a changed count empties a channel: when 4 positions replace 4 others, the old normals
    // and tangents stay until set or recalculated.
    auto dropIfStale = [count](auto& channel) {
        if (!channel.empty() && channel.size() != count) channel.clear();
    };
    dropIfStale(normals_);
    dropIfStale(tangents_);
    dropIfStale(colors_);
    dropIfStale(floatColors_);
    for (std::vector<Vector4>& channel : uvs_) dropIfStale(channel);
    auto outside = [count](int32_t index) { return static_cast<size_t>(index) >= count; };
    for (std::vector<int32_t>& list : triangles_) {
        // One index out of range costs the whole list: going from 4 vertices to 3, the list 0, 1,
        // 2, 0, 2, 3 is emptied, while 0, 1, 2 is kept.
        if (std::any_of(list.begin(), list.end(), outside)) list.clear();
    }
}

template <class T>
bool Mesh::SetChannel(std::vector<T>& channel, const std::vector<T>& values, const char* channelName)
{
    // An empty array passes at any vertex count and clears the channel.
    if (!values.empty() && values.size() != vertices_.size()) {
        Log::Error(fmt::format("Mesh \"{}\": {} {} for {} vertices; the channel is left as it was", Name(),
                               values.size(), channelName, vertices_.size()));
        return false;
    }
    channel.assign(values.begin(), values.end());
    return true;
}

void Mesh::SetNormals(const std::vector<Vector3>& normals) { SetChannel(normals_, normals, "normals"); }
void Mesh::SetTangents(const std::vector<Vector4>& tangents) { SetChannel(tangents_, tangents, "tangents"); }
template <class Form>
bool Mesh::SetColorForm(std::vector<Form>& channel, const std::vector<Form>& colors, bool isFloat)
{
    // The flags change only once the array is accepted; a refused one leaves the earlier form
    // current.
    if (!SetChannel(channel, colors, "colours")) return false;
    floatColorsCurrent_ = isFloat;
    otherColorFormStale_ = true;
    return true;
}

void Mesh::SetColors(const std::vector<Color32>& colors) { SetColorForm(colors_, colors, false); }
void Mesh::SetColors(const std::vector<Color>& colors) { SetColorForm(floatColors_, colors, true); }

// Const, yet it may fill the mutable array: the first read after a float set converts, and later
// reads reuse the result.
const std::vector<Color32>& Mesh::colors32() const
{
    if (floatColorsCurrent_ && otherColorFormStale_) {
        colors_.resize(floatColors_.size());
        for (size_t i = 0; i < floatColors_.size(); ++i) colors_[i] = Color32(floatColors_[i]);
        otherColorFormStale_ = false;
    }
    return colors_;
}

const std::vector<Color>& Mesh::colors() const
{
    if (!floatColorsCurrent_ && otherColorFormStale_) {
        floatColors_.resize(colors_.size());
        for (size_t i = 0; i < colors_.size(); ++i) floatColors_[i] = Color(colors_[i]);
        otherColorFormStale_ = false;
    }
    return floatColors_;
}

const std::vector<Vector4>& Mesh::GetUVs(int32_t channel) const
{
    if (channel < 0 || channel >= kUVChannelCount) return NoUVs();
    return uvs_[static_cast<size_t>(channel)];
}

void Mesh::SetUVs(int32_t channel, const std::vector<Vector4>& uvs)
{
    if (channel < 0 || channel >= kUVChannelCount) {
        Log::Error(fmt::format("Mesh \"{}\": there is no texture-coordinate channel {}", Name(), channel));
        return;
    }
    SetChannel(uvs_[static_cast<size_t>(channel)], uvs, "texture coordinates");
}

void Mesh::subMeshCount(int32_t count)
{
    subMeshCount_ = count < 1 ? 1 : count;
    // The outer array only grows and dropped lists are emptied in place, so their storage is
    // reused; going from 3 to 1 and back to 3 gives sub-meshes 1 and 2 empty.
    if (triangles_.size() < static_cast<size_t>(subMeshCount_)) triangles_.resize(static_cast<size_t>(subMeshCount_));
    for (size_t dropped = static_cast<size_t>(subMeshCount_); dropped < triangles_.size(); ++dropped) {
        triangles_[dropped].clear();
    }
}

const std::vector<int32_t>& Mesh::GetTriangles(int32_t subMesh) const
{
    if (subMesh < 0 || subMesh >= subMeshCount_) return NoTriangles();
    return triangles_[static_cast<size_t>(subMesh)];
}

void Mesh::SetTriangles(const std::vector<int32_t>& triangles, int32_t subMesh)
{
    if (subMesh < 0 || subMesh >= subMeshCount_) {
        Log::Error(fmt::format("Mesh \"{}\": sub-mesh {} is outside its {} sub-meshes", Name(), subMesh,
                               subMeshCount_));
        return;
    }
    if (triangles.size() % 3 != 0) {
        Log::Error(fmt::format("Mesh \"{}\": {} triangle indices are not a whole number of triangles", Name(),
                               triangles.size()));
        return;
    }
    // Every index is checked before anything is written, so a bad one late in the input cannot
    // leave the list half replaced. An empty input passes and clears the sub-mesh.
    for (int32_t index : triangles) {
        if (index < 0 || index >= vertexCount()) {
            Log::Error(fmt::format("Mesh \"{}\": triangle index {} refers to no vertex (the mesh has {})", Name(),
                                   index, vertexCount()));
            return;
        }
    }
    triangles_[static_cast<size_t>(subMesh)].assign(triangles.begin(), triangles.end());
}

void Mesh::RecalculateBounds()
{
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // The corners are kept as they are while scanning, not re-derived from
    // a centre and extents at every vertex: exact, and one conversion.
    Vector3 low = vertices_.front();
    Vector3 high = low;
    for (const Vector3& vertex : vertices_) {
        low = Vector3::Min(low, vertex);
        high = Vector3::Max(high, vertex);
    }
    bounds_.SetMinMax(low, high);
}

void Mesh::RecalculateNormals()
{
    // Sized to the positions, so the list indices can be used unchecked below: SetTriangles
    // refuses, and SetVertices empties, lists that point past the last vertex.
    normals_.assign(vertices_.size(), Vector3::Zero);
    for (int32_t subMesh = 0; subMesh < subMeshCount_; ++subMesh) {
        const std::vector<int32_t>& list = triangles_[static_cast<size_t>(subMesh)];
        for (size_t i = 0; i + 2 < list.size(); i += 3) {
            const auto a = static_cast<size_t>(list[i]);
            const auto b = static_cast<size_t>(list[i + 1]);
            const auto c = static_cast<size_t>(list[i + 2]);
            // Twice the area, facing the side from which a, b, c run clockwise.
            const Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // The cross product is added unnormalised so that larger triangles weigh more. For a
            // (0, 0, 0), b (0, 1, 0), c (1, 0, 0) it is (0, 0, -1), of length 1 for an area of
            // 0.5.
            normals_[a] += face;
            normals_[b] += face;
            normals_[c] += face;
        }
    }
    // Not Vector3::Normalize, whose cut-off would zero the normals of small triangles.
    for (Vector3& normal : normals_) {
        const float length = normal.magnitude();
        // A zero sum, from an unused vertex or faces that cancel out, must skip the division or
        // the normal would become NaN.
        normal = length > 0.0f ? normal / length : Vector3::Zero;
    }
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    // One way: passing false does not make the mesh readable again, and Clear leaves the flag
    // alone.
    if (markNoLongerReadable) readable_ = false;
}

}  // namespace Engine
