/*
 * Gathers vertices and triangles one at a time and hands them to a mesh in one go. AddVert appends
 * to three parallel lists, so entry i of each describes vertex i, and triangle indices refer to
 * that order. A build runs Clear, then the adds, then FillMesh, which only reads the three lists
 * and the indices, so one build can fill several meshes.
 */
#include "widgets/mesh/simple_vertex_helper.h"

#include <algorithm>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/ui/vertex_helper.h"

using Engine::Color32;
using Engine::Vector2;
using Engine::Vector3;

// A negative capacity counts as 0; cast to size_t unclamped, it would ask reserve for a huge
// amount.
SimpleVertexHelper::SimpleVertexHelper(int32_t capacity) : capacity_(std::max(capacity, 0))
{
    InitializeListsIfNeeded();
}

SimpleVertexHelper::SimpleVertexHelper(const Engine::Mesh& mesh)
{
    InitializeListsIfNeeded();
    const std::vector<Vector3>& positions = mesh.vertices();
    const std::vector<Color32>& colors = mesh.colors32();
    const std::vector<Engine::Vector4>& uvs = mesh.GetUVs(0);
    // The position count decides the vertex count. With 4 positions and 2 colours, vertices 2 and
    // 3 turn white.
    for (size_t i = 0; i < positions.size(); ++i) {
        const Color32 color = i < colors.size() ? colors[i] : Color32(255, 255, 255, 255);
        const Vector2 uv = i < uvs.size() ? Vector2(uvs[i]) : Vector2();
        AddVert(positions[i], color, uv);
    }
    const std::vector<int32_t>& triangles = mesh.GetTriangles(0);
    // The indices need no offset, because the copied vertices start at 0 in lists that were empty.
    m_Indices.insert(m_Indices.end(), triangles.begin(), triangles.end());
}

void SimpleVertexHelper::InitializeListsIfNeeded()
{
    if (m_ListsInitalized) return;
    const auto capacity = static_cast<size_t>(capacity_);
    m_Positions.reserve(capacity);
    m_Colors.reserve(capacity);
    m_Uv0S.reserve(capacity);
    m_Indices.reserve(capacity);
    m_ListsInitalized = true;
}

void SimpleVertexHelper::Clear()
{
    if (!m_ListsInitalized) return;
    m_Positions.clear();
    m_Colors.clear();
    m_Uv0S.clear();
    m_Indices.clear();
}

void SimpleVertexHelper::Dispose()
{
    m_Positions = {};
    m_Colors = {};
    m_Uv0S = {};
    m_Indices = {};
    meshUVs_ = {};
    m_ListsInitalized = false;
}

void SimpleVertexHelper::AddVert(const Vector3& position, Color32 color, const Vector2& uv0)
{
    InitializeListsIfNeeded();
    m_Positions.push_back(position);
    m_Colors.push_back(color);
    m_Uv0S.push_back(uv0);
}

void SimpleVertexHelper::AddTriangle(int32_t index0, int32_t index1, int32_t index2)
{
    InitializeListsIfNeeded();
    m_Indices.push_back(index0);
    m_Indices.push_back(index1);
    m_Indices.push_back(index2);
}

void SimpleVertexHelper::FillMesh(Engine::Mesh& mesh)
{
    InitializeListsIfNeeded();
    mesh.Clear();
    if (currentVertCount() >= Engine::UI::VertexHelper::kMaxVertexCount) {
        throw Engine::ArgumentException(std::string(Engine::UI::VertexHelper::kTooManyVerticesMessage));
    }
    meshUVs_.clear();
    // The mesh takes four floats per coordinate, so (0.25, 0.5) goes in as (0.25, 0.5, 0, 0).
    for (const Vector2& uv : m_Uv0S) meshUVs_.emplace_back(uv.x, uv.y, 0.0f, 0.0f);
    mesh.SetVertices(m_Positions);
    mesh.SetColors(m_Colors);
    mesh.SetUVs(0, meshUVs_);
    mesh.SetTriangles(m_Indices, 0);
    mesh.RecalculateBounds();
}
