/*
 * Collects UI vertices and triangle indices in two growing lists, lets effects read or rewrite
 * them as a flat triangle stream, and finally splits the whole vertices into a mesh's separate
 * channels. Appending code takes the current vertex count as the base for its new indices, so that
 * count must be read before the vertices go in. Indices are stored unchecked and tested when a
 * stream is built from them; vertex reads and writes by index are tested at the call. The
 * mesh-filling step reuses scratch channel lists held by the buffer, although it is const.
 */
#include "platform/ui/vertex_helper.h"

#include "platform/core/exceptions.h"

namespace Engine::UI {

namespace {

// The mesh's value at index, or the default when the channel is missing.
template <class T>
T ChannelValue(const std::vector<T>& channel, size_t index, const T& fallback)
{
    return index < channel.size() ? channel[index] : fallback;
}

}  // namespace

VertexHelper::VertexHelper(const Mesh& mesh)
{
    // The positions set the vertex count, and a shorter channel is filled up per vertex. With 4
    // positions and 2 colours, vertices 2 and 3 become opaque white.
    const UIVertex& defaults = UIVertex::simpleVert;
    const size_t count = mesh.vertices().size();
    for (size_t i = 0; i < count; ++i) {
        AddVert(mesh.vertices()[i], ChannelValue(mesh.colors32(), i, defaults.color),
                ChannelValue(mesh.GetUVs(0), i, defaults.uv0), ChannelValue(mesh.GetUVs(1), i, defaults.uv1),
                ChannelValue(mesh.GetUVs(2), i, defaults.uv2), ChannelValue(mesh.GetUVs(3), i, defaults.uv3),
                ChannelValue(mesh.normals(), i, defaults.normal), ChannelValue(mesh.tangents(), i, defaults.tangent));
    }
    const std::vector<int32_t>& triangles = mesh.GetTriangles(0);
    indices_.assign(triangles.begin(), triangles.end());
}

void VertexHelper::Clear()
{
    // The channel lists need no clearing, since FillMesh resizes and overwrites them.
    vertices_.clear();
    indices_.clear();
}

void VertexHelper::AddVert(const Vector3& position, Color32 color, const Vector4& uv0)
{
    UIVertex& vertex = vertices_.emplace_back();
    vertex.position = position;
    vertex.color = color;
    vertex.uv0 = uv0;
}

void VertexHelper::AddVert(const Vector3& position, Color32 color, const Vector4& uv0, const Vector4& uv1,
                           const Vector3& normal, const Vector4& tangent)
{
    // The new element starts from UIVertex's member initialisers, so uv2 and uv3, which are not
    // passed here, stay zero.
    UIVertex& vertex = vertices_.emplace_back();
    vertex.position = position;
    vertex.color = color;
    vertex.uv0 = uv0;
    vertex.uv1 = uv1;
    vertex.normal = normal;
    vertex.tangent = tangent;
}

void VertexHelper::AddVert(const Vector3& position, Color32 color, const Vector4& uv0, const Vector4& uv1,
                           const Vector4& uv2, const Vector4& uv3, const Vector3& normal, const Vector4& tangent)
{
    // The values follow UIVertex's declaration order, not the parameter order. Several share a
    // type, so a swapped pair would still compile.
    vertices_.push_back({position, normal, tangent, color, uv0, uv1, uv2, uv3});
}

void VertexHelper::AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }

void VertexHelper::AddTriangle(int32_t index0, int32_t index1, int32_t index2)
{
    indices_.push_back(index0);
    indices_.push_back(index1);
    indices_.push_back(index2);
}

void VertexHelper::AddUIVertexQuad(const std::array<UIVertex, 4>& quad)
{
    // Taken before the insert: with 4 vertices held, the quad gets (4, 5, 6) and (6, 7, 4).
    const int32_t start = currentVertCount();
    vertices_.insert(vertices_.end(), quad.begin(), quad.end());
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& vertices, const std::vector<int32_t>& indices)
{
    const int32_t start = currentVertCount();
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    for (int32_t index : indices) indices_.push_back(start + index);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream)
{
    const int32_t start = currentVertCount();
    vertices_.insert(vertices_.end(), stream.begin(), stream.end());
    // Integer division drops the remainder. With 6 vertices held and a stream of 7, the new
    // indices are 6 to 11 and vertex 12 has none.
    const auto wholeTriangles = static_cast<int32_t>(stream.size() / 3 * 3);
    const size_t first = indices_.size();
    indices_.resize(first + static_cast<size_t>(wholeTriangles));
    for (int32_t i = 0; i < wholeTriangles; ++i) indices_[first + static_cast<size_t>(i)] = start + i;
}

void VertexHelper::CheckIndex(int32_t index) const
{
    // The index is signed, so a negative one is caught here before callers cast it to size_t. An
    // empty buffer rejects every index.
    if (index < 0 || index >= currentVertCount()) {
        throw ArgumentOutOfRangeException("Vertex index out of range", "index");
    }
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t index) const
{
    CheckIndex(index);
    vertex = vertices_[static_cast<size_t>(index)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int32_t index)
{
    CheckIndex(index);
    vertices_[static_cast<size_t>(index)] = vertex;
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const
{
    stream.clear();
    stream.reserve(indices_.size());
    for (int32_t index : indices_) {
        // A throw here leaves stream holding the vertices copied so far.
        CheckIndex(index);
        stream.push_back(vertices_[static_cast<size_t>(index)]);
    }
}

void VertexHelper::ExpandToTriangleStream(std::vector<UIVertex>& scratch)
{
    GetUIVertexStream(scratch);
    // The swap comes after the step that can throw on a bad index, so until then both member lists
    // are untouched.
    vertices_.swap(scratch);
    const size_t wholeTriangles = vertices_.size() / 3 * 3;
    // The list now holds one vertex per old index, so this never grows: 7 indices leave 7 vertices
    // and 6 indices.
    indices_.resize(wholeTriangles);
    for (size_t i = 0; i < wholeTriangles; ++i) indices_[i] = static_cast<int32_t>(i);
}

void VertexHelper::FillMesh(Mesh& mesh) const
{
    mesh.Clear();
    // 64999 vertices pass and 65000 throw.
    if (currentVertCount() >= kMaxVertexCount) {
        throw ArgumentException("Mesh can not have more than 65000 vertices");
    }
    Channels& c = channels_;
    const size_t count = vertices_.size();
    // All channels get the same length, and the loop below overwrites what an earlier fill left.
    // These lists are shared by every call on this buffer, so two fills of it must not overlap.
    c.positions.resize(count);
    c.colors.resize(count);
    for (std::vector<Vector4>& channel : c.uvs) channel.resize(count);
    c.normals.resize(count);
    c.tangents.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const UIVertex& vertex = vertices_[i];
        c.positions[i] = vertex.position;
        c.colors[i] = vertex.color;
        c.uvs[0][i] = vertex.uv0;
        c.uvs[1][i] = vertex.uv1;
        c.uvs[2][i] = vertex.uv2;
        c.uvs[3][i] = vertex.uv3;
        c.normals[i] = vertex.normal;
        c.tangents[i] = vertex.tangent;
    }
    // Vertices go in before the triangles that refer to them, and the bounds come last because
    // they depend on the positions.
    mesh.SetVertices(c.positions);
    mesh.SetColors(c.colors);
    for (int32_t channel = 0; channel < Mesh::kUVChannelCount; ++channel) {
        mesh.SetUVs(channel, c.uvs[static_cast<size_t>(channel)]);
    }
    mesh.SetNormals(c.normals);
    mesh.SetTangents(c.tangents);
    mesh.SetTriangles(indices_, 0);
    mesh.RecalculateBounds();
}

}  // namespace Engine::UI
