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
    positions_.clear();
    colors_.clear();
    for (std::vector<Vector4>& channel : uvs_) channel.clear();
    normals_.clear();
    tangents_.clear();
    indices_.clear();
}

void VertexHelper::AddVert(const Vector3& position, Color32 color, const Vector4& uv0)
{
    const UIVertex& defaults = UIVertex::simpleVert;
    AddVert(position, color, uv0, defaults.uv1, defaults.uv2, defaults.uv3, defaults.normal, defaults.tangent);
}

void VertexHelper::AddVert(const Vector3& position, Color32 color, const Vector4& uv0, const Vector4& uv1,
                           const Vector3& normal, const Vector4& tangent)
{
    const UIVertex& defaults = UIVertex::simpleVert;
    AddVert(position, color, uv0, uv1, defaults.uv2, defaults.uv3, normal, tangent);
}

void VertexHelper::AddVert(const Vector3& position, Color32 color, const Vector4& uv0, const Vector4& uv1,
                           const Vector4& uv2, const Vector4& uv3, const Vector3& normal, const Vector4& tangent)
{
    positions_.push_back(position);
    colors_.push_back(color);
    uvs_[0].push_back(uv0);
    uvs_[1].push_back(uv1);
    uvs_[2].push_back(uv2);
    uvs_[3].push_back(uv3);
    normals_.push_back(normal);
    tangents_.push_back(tangent);
}

void VertexHelper::AddVert(const UIVertex& vertex)
{
    AddVert(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.uv2, vertex.uv3, vertex.normal,
            vertex.tangent);
}

void VertexHelper::AddTriangle(int32_t index0, int32_t index1, int32_t index2)
{
    indices_.push_back(index0);
    indices_.push_back(index1);
    indices_.push_back(index2);
}

void VertexHelper::AddUIVertexQuad(const std::array<UIVertex, 4>& quad)
{
    const int32_t start = currentVertCount();
    for (const UIVertex& vertex : quad) AddVert(vertex);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& vertices, const std::vector<int32_t>& indices)
{
    const int32_t start = currentVertCount();
    for (const UIVertex& vertex : vertices) AddVert(vertex);
    for (int32_t index : indices) indices_.push_back(start + index);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream)
{
    const int32_t start = currentVertCount();
    for (const UIVertex& vertex : stream) AddVert(vertex);
    const auto wholeTriangles = static_cast<int32_t>(stream.size() / 3 * 3);
    for (int32_t i = 0; i < wholeTriangles; ++i) indices_.push_back(start + i);
}

UIVertex VertexHelper::VertexAt(size_t index) const
{
    UIVertex vertex;
    vertex.position = positions_[index];
    vertex.color = colors_[index];
    vertex.uv0 = uvs_[0][index];
    vertex.uv1 = uvs_[1][index];
    vertex.uv2 = uvs_[2][index];
    vertex.uv3 = uvs_[3][index];
    vertex.normal = normals_[index];
    vertex.tangent = tangents_[index];
    return vertex;
}

void VertexHelper::CheckIndex(int32_t index) const
{
    if (index < 0 || index >= currentVertCount()) {
        throw ArgumentOutOfRangeException("Vertex index out of range", "index");
    }
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t index) const
{
    CheckIndex(index);
    vertex = VertexAt(static_cast<size_t>(index));
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int32_t index)
{
    CheckIndex(index);
    const auto i = static_cast<size_t>(index);
    positions_[i] = vertex.position;
    colors_[i] = vertex.color;
    uvs_[0][i] = vertex.uv0;
    uvs_[1][i] = vertex.uv1;
    uvs_[2][i] = vertex.uv2;
    uvs_[3][i] = vertex.uv3;
    normals_[i] = vertex.normal;
    tangents_[i] = vertex.tangent;
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const
{
    stream.clear();
    for (int32_t index : indices_) {
        CheckIndex(index);
        stream.push_back(VertexAt(static_cast<size_t>(index)));
    }
}

void VertexHelper::FillMesh(Mesh& mesh) const
{
    mesh.Clear();
    if (currentVertCount() >= kMaxVertexCount) {
        throw ArgumentException(std::string(kTooManyVerticesMessage));
    }
    mesh.SetVertices(positions_);
    mesh.SetColors(colors_);
    for (int32_t channel = 0; channel < Mesh::kUVChannelCount; ++channel) {
        mesh.SetUVs(channel, uvs_[static_cast<size_t>(channel)]);
    }
    mesh.SetNormals(normals_);
    mesh.SetTangents(tangents_);
    mesh.SetTriangles(indices_, 0);
    mesh.RecalculateBounds();
}

}  // namespace Engine::UI
