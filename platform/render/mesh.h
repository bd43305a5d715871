#pragma once
// Mesh: vertex channels and triangle lists, as vertex buffers fill them and
// renderers (the canvas renderer, mesh filters) hold them.
//
// Channels: positions (which set the vertex count), normals, tangents,
// colours and four texture-coordinate channels of four floats each.
// Colours are one channel set in either form, 32-bit or float; the mesh
// keeps the form set last and reading the other form converts it (floats
// to bytes clamp to 0..1, scale by 255 and round ties to even; bytes to
// floats divide by 255).
// A channel other than positions is either empty or holds one value per
// vertex; a setter given any other length logs an error and leaves the
// channel as it was, and new positions of another count empty the channels
// and triangle lists that no longer fit. Triangle lists are per sub-mesh;
// indices must refer to existing vertices and come in threes, else the
// setter logs an error and leaves the list as it was.
//
// Setters copy into storage the mesh keeps, and Clear keeps that storage,
// so a mesh refilled every frame stops allocating once it has grown.
//
// Lifetime: an engine object (NewObject / Destroy).
// Threading: main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/math/bounds.h"
#include "platform/math/color.h"
#include "platform/math/color32.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"

namespace Engine {

class Mesh : public Object {
    ENGINE_TYPE(Mesh, "Engine.Mesh", Object)

public:
    static constexpr int32_t kUVChannelCount = 4;

    Mesh() = default;

    // Empties every channel and triangle list (the sub-mesh count stays).
    void Clear();
    // Takes every channel, triangle list, bound and flag of source.
    void CopyFrom(const Mesh& source);

    int32_t vertexCount() const { return static_cast<int32_t>(vertices_.size()); }
    const std::vector<Vector3>& vertices() const { return vertices_; }
    void SetVertices(const std::vector<Vector3>& vertices);
    const std::vector<Vector3>& normals() const { return normals_; }
    void SetNormals(const std::vector<Vector3>& normals);
    const std::vector<Vector4>& tangents() const { return tangents_; }
    void SetTangents(const std::vector<Vector4>& tangents);
    const std::vector<Color32>& colors32() const;
    void SetColors(const std::vector<Color32>& colors);
    const std::vector<Color>& colors() const;
    void SetColors(const std::vector<Color>& colors);
    // channel 0..3; another channel logs an error (set) or reads as empty (get).
    const std::vector<Vector4>& GetUVs(int32_t channel) const;
    void SetUVs(int32_t channel, const std::vector<Vector4>& uvs);

    // At least 1; a new mesh has 1. Fewer drops the lists beyond the count.
    int32_t subMeshCount() const { return subMeshCount_; }
    void subMeshCount(int32_t count);
    // An empty list for a sub-mesh outside the count.
    const std::vector<int32_t>& GetTriangles(int32_t subMesh) const;
    void SetTriangles(const std::vector<int32_t>& triangles, int32_t subMesh);

    const Bounds& bounds() const { return bounds_; }
    // The smallest box holding every position; zero for an empty mesh.
    void RecalculateBounds();
    // Each vertex's normal: the normalised sum of the face normals of the
    // triangles (of every sub-mesh) that use it, each weighted by its area,
    // facing the side from which the triangle runs clockwise. A vertex no
    // triangle uses, or only degenerate ones, gets (0, 0, 0).
    void RecalculateNormals();

    // False after UploadMeshData(true): the data stays, readers must refuse it.
    bool isReadable() const { return readable_; }
    void UploadMeshData(bool markNoLongerReadable);
    // Marks the mesh as refilled often (a hint with no headless effect).
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }

private:
    // False (logged) when the count does not fit.
    template <class T>
    bool SetChannel(std::vector<T>& channel, const std::vector<T>& values, const char* channelName);
    template <class Form>
    bool SetColorForm(std::vector<Form>& channel, const std::vector<Form>& colors, bool isFloat);

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    // The form set last is current; the other is converted on read.
    mutable std::vector<Color32> colors_;
    mutable std::vector<Color> floatColors_;
    bool floatColorsCurrent_ = false;
    mutable bool otherColorFormStale_ = false;
    std::array<std::vector<Vector4>, kUVChannelCount> uvs_;
    // Storage for more lists than subMeshCount_ may stay allocated.
    std::vector<std::vector<int32_t>> triangles_{1};
    int32_t subMeshCount_ = 1;
    Bounds bounds_;
    bool readable_ = true;
    bool dynamic_ = false;
};

}  // namespace Engine
