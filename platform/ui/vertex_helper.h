#pragma once
// VertexHelper: the vertex buffer a UI graphic fills when its vertices are
// rebuilt and its mesh effects rewrite: one list per vertex channel plus a
// triangle index list, written into a mesh at the end (FillMesh).
//
// Two views of the same data:
//   - indexed: AddVert / AddTriangle, with the counts currentVertCount and
//     currentIndexCount;
//   - expanded triangle stream: GetUIVertexStream gives one vertex per
//     index (three per triangle), and AddUIVertexTriangleStream appends such
//     a stream back with sequential indices.
// The vertices are held whole (one UIVertex each), so the stream view is a
// copy of whole vertices in both directions; FillMesh splits them into the
// mesh's channels through member lists. Clear keeps the lists' storage, so
// a buffer reused every rebuild stops allocating once it has grown.
//
// Threading: main thread only; one buffer is not for nested use (the shared
// buffer of graphic rebuilds is guarded against it).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/math/color32.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"
#include "platform/render/mesh.h"
#include "platform/ui/ui_vertex.h"

namespace Engine::UI {

class VertexHelper {
public:
    // The most vertices a mesh may take is one less than this.
    static constexpr int32_t kMaxVertexCount = 65000;
    // What FillMesh says about a buffer of kMaxVertexCount vertices or more.
    static constexpr std::string_view kTooManyVerticesMessage = "Mesh can not have more than 65000 vertices";

    VertexHelper() = default;
    // A buffer holding the mesh's vertices and its first triangle list
    // (channels the mesh lacks take the default vertex's values).
    explicit VertexHelper(const Mesh& mesh);

    void Clear();
    int32_t currentVertCount() const { return static_cast<int32_t>(vertices_.size()); }
    int32_t currentIndexCount() const { return static_cast<int32_t>(indices_.size()); }

    // Short form: normal, tangent and uv1..uv3 take the default vertex's values.
    void AddVert(const Vector3& position, Color32 color, const Vector4& uv0);
    void AddVert(const Vector3& position, Color32 color, const Vector4& uv0, const Vector4& uv1,
                 const Vector3& normal, const Vector4& tangent);
    void AddVert(const Vector3& position, Color32 color, const Vector4& uv0, const Vector4& uv1,
                 const Vector4& uv2, const Vector4& uv3, const Vector3& normal, const Vector4& tangent);
    void AddVert(const UIVertex& vertex);
    // Indices are not checked here; FillMesh's mesh refuses bad ones.
    void AddTriangle(int32_t index0, int32_t index1, int32_t index2);
    // Four vertices and the triangles (0, 1, 2) and (2, 3, 0) among them.
    void AddUIVertexQuad(const std::array<UIVertex, 4>& quad);
    // Appends the vertices, and the indices shifted past the vertices
    // already held.
    void AddUIVertexStream(const std::vector<UIVertex>& vertices, const std::vector<int32_t>& indices);
    // Appends a triangle stream: the vertices, indexed in order. Trailing
    // vertices that make no whole triangle are added without an index.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);

    // Throws ArgumentOutOfRangeException for an index outside the vertices.
    void PopulateUIVertex(UIVertex& vertex, int32_t index) const;
    void SetUIVertex(const UIVertex& vertex, int32_t index);
    // Replaces stream's contents with one vertex per index, in index order;
    // throws ArgumentOutOfRangeException at an index outside the vertices.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;
    // Rewrites the buffer as its own triangle stream, as GetUIVertexStream,
    // Clear and AddUIVertexTriangleStream do together, but the stream is
    // built in scratch and traded for the buffer's list instead of copied
    // back; scratch keeps the old list's storage (its contents unspecified)
    // for the next call. Throws like GetUIVertexStream, with the buffer
    // unchanged.
    void ExpandToTriangleStream(std::vector<UIVertex>& scratch);
    // The vertices, for a mesh effect that rewrites them in place; valid
    // until the next call that adds vertices or clears.
    std::span<UIVertex> vertices() { return vertices_; }

    // Clears the mesh, then writes every channel and the triangles of
    // sub-mesh 0 and recomputes the bounds. With kMaxVertexCount vertices or
    // more it throws ArgumentException "Mesh can not have more than 65000
    // vertices" and the mesh stays cleared.
    void FillMesh(Mesh& mesh) const;

private:
    void CheckIndex(int32_t index) const;

    std::vector<UIVertex> vertices_;
    std::vector<int32_t> indices_;
    // FillMesh's channel lists, kept for their storage.
    struct Channels {
        std::vector<Vector3> positions;
        std::vector<Color32> colors;
        std::array<std::vector<Vector4>, Mesh::kUVChannelCount> uvs;
        std::vector<Vector3> normals;
        std::vector<Vector4> tangents;
    };
    mutable Channels channels_;
};

}  // namespace Engine::UI
