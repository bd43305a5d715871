/*
 * Keeps mesh data in vectors whose storage is reused, and checks incoming arrays before they
 * replace what is stored. Positions come first: the channel and triangle setters measure their
 * input against vertices_, so data set ahead of its positions is refused, or dropped later if the
 * count changes. Refused input changes nothing. Setting positions does not touch the bounds; call
 * RecalculateBounds afterwards.
 */
#include "platform/render/mesh.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/log.h"

namespace Engine {

namespace {

// Gives GetUVs something to return by reference for a bad channel. The vector is never freed, so
// the reference stays valid even during static destruction at exit.
const std::vector<Vector4>& NoUVs()
{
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
    for (std::vector<Vector4>& channel : uvs_) channel.clear();
    // Clears the inner lists, not triangles_ itself: GetTriangles indexes it for every sub-mesh
    // below subMeshCount_, which does not change here.
    for (std::vector<int32_t>& list : triangles_) list.clear();
    bounds_ = Bounds();
}

void Mesh::CopyFrom(const Mesh& source)
{
    vertices_.assign(source.vertices_.begin(), source.vertices_.end());
    normals_.assign(source.normals_.begin(), source.normals_.end());
    tangents_.assign(source.tangents_.begin(), source.tangents_.end());
    colors_.assign(source.colors_.begin(), source.colors_.end());
    for (size_t channel = 0; channel < uvs_.size(); ++channel) {
        uvs_[channel].assign(source.uvs_[channel].begin(), source.uvs_[channel].end());
    }
    // Must run before the loop: it makes triangles_ long enough for the indices below and empties
    // lists past the new count. Copying 2 sub-meshes over 5 leaves lists 2 to 4 empty.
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
    // Only the length is compared. Going from 4 to 6 positions empties a channel of 4 normals,
    // while 4 new positions keep the old normals, even if they no longer suit the shape.
    auto dropIfStale = [count](auto& channel) {
        if (!channel.empty() && channel.size() != count) channel.clear();
    };
    dropIfStale(normals_);
    dropIfStale(tangents_);
    dropIfStale(colors_);
    for (std::vector<Vector4>& channel : uvs_) dropIfStale(channel);
    // The cast turns a negative index into a huge value, so one comparison covers both ends.
    auto outside = [count](int32_t index) { return static_cast<size_t>(index) >= count; };
    for (std::vector<int32_t>& list : triangles_) {
        // A list goes as a whole. Going from 4 to 3 vertices empties {0, 1, 2, 2, 3, 0} because of
        // its 3, but {0, 1, 2} stays.
        if (std::any_of(list.begin(), list.end(), outside)) list.clear();
    }
}

template <class T>
void Mesh::SetChannel(std::vector<T>& channel, const std::vector<T>& values, const char* channelName)
{
    // An empty array passes for any vertex count and is the way to remove a channel.
    if (!values.empty() && values.size() != vertices_.size()) {
        Log::Error(fmt::format("Mesh \"{}\": {} {} for {} vertices; the channel is left as it was", Name(),
                               values.size(), channelName, vertices_.size()));
        return;
    }
    channel.assign(values.begin(), values.end());
}

void Mesh::SetNormals(const std::vector<Vector3>& normals) { SetChannel(normals_, normals, "normals"); }
void Mesh::SetTangents(const std::vector<Vector4>& tangents) { SetChannel(tangents_, tangents, "tangents"); }
void Mesh::SetColors(const std::vector<Color32>& colors) { SetChannel(colors_, colors, "colours"); }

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
    // triangles_ grows but never shrinks, so dropped lists keep their storage for reuse. Growing
    // can move the lists, which invalidates references obtained from GetTriangles.
    if (triangles_.size() < static_cast<size_t>(subMeshCount_)) triangles_.resize(static_cast<size_t>(subMeshCount_));
    // Emptied now so that a later, higher count does not bring old indices back: going from 3 to 1
    // and back to 3 leaves lists 1 and 2 empty.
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
    // The whole list is checked before the assign, so a bad index near the end cannot leave a
    // half-written list. An empty list passes and clears the sub-mesh.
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
    // Starts from the first vertex, not from a default box, which could pull in a point the mesh
    // does not have. Vertices at x = 2 and x = 4 give a box from 2 to 4.
    bounds_ = Bounds(vertices_.front(), Vector3::Zero);
    for (const Vector3& vertex : vertices_) bounds_.Encapsulate(vertex);
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    // One-way: passing false does not restore readability, and neither does Clear. Only CopyFrom
    // can, by taking the source's flag.
    if (markNoLongerReadable) readable_ = false;
}

}  // namespace Engine
