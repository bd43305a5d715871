#pragma once
// SimpleVertexHelper: a small vertex buffer for world-space meshes:
// positions, 32-bit colours, one texture-coordinate channel and triangle
// indices, written into a mesh at the end (FillMesh).
//
// The four lists are made together, with one starting capacity (16 unless
// given), by the first operation that needs them; Clear keeps their storage,
// so a buffer reused for every build stops allocating once it has grown.
// Dispose drops the storage (a later operation makes the lists again).
//
// Threading: main thread only; one buffer serves one build at a time.

#include <cstdint>
#include <vector>

#include "platform/math/color32.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"
#include "platform/render/mesh.h"

class SimpleVertexHelper {
public:
    static constexpr int32_t kDefaultCapacity = 16;

    SimpleVertexHelper() = default;
    explicit SimpleVertexHelper(int32_t capacity);
    // The mesh's vertices, 32-bit colours, channel-0 texture coordinates and
    // the indices of its first sub-mesh. A mesh without colours or texture
    // coordinates gives white colours and (0, 0) coordinates, so the lists
    // stay of one length.
    explicit SimpleVertexHelper(const Engine::Mesh& mesh);

    // Empties the lists (when they exist), keeping their storage.
    void Clear();
    // Empties and drops the lists.
    void Dispose();

    int32_t currentVertCount() const { return static_cast<int32_t>(m_Positions.size()); }
    int32_t currentIndexCount() const { return static_cast<int32_t>(m_Indices.size()); }

    void AddVert(const Engine::Vector3& position, Engine::Color32 color, const Engine::Vector2& uv0);
    // Indices are not checked here; FillMesh's mesh refuses bad ones.
    void AddTriangle(int32_t index0, int32_t index1, int32_t index2);

    // Clears the mesh; with 65000 vertices or more throws ArgumentException
    // "Mesh can not have more than 65000 vertices" and the mesh stays
    // cleared; else sets vertices, colours, uv channel 0 and the triangles
    // of sub-mesh 0, and recalculates the bounds.
    void FillMesh(Engine::Mesh& mesh);

private:
    void InitializeListsIfNeeded();

    std::vector<Engine::Vector3> m_Positions;
    std::vector<Engine::Color32> m_Colors;
    std::vector<Engine::Vector2> m_Uv0S;
    std::vector<int32_t> m_Indices;
    bool m_ListsInitalized = false;
    int32_t capacity_ = kDefaultCapacity;
    // The uv channel as the mesh takes it (four floats per vertex).
    std::vector<Engine::Vector4> meshUVs_;
};
