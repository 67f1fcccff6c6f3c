#pragma once
// Plain meshes for the engine benchmark: generated test shapes, and the OFF, OBJ and PLY
// files it reads and writes (PLY as binary little-endian, which the mesh scorer reads). The
// readers check every count against the bytes they have and every corner against the
// points, and report damaged input as an error text, never by reading past their input.
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct PlainMesh {
    std::vector<float> xyz;            // three floats a point
    std::vector<std::uint32_t> sizes;  // corners of each face
    std::vector<int> corners;          // the faces' corners, one face after the other

    std::size_t PointCount() const { return xyz.size() / 3; }
    std::size_t FaceCount() const { return sizes.size(); }
    // Faces of n corners count as n - 2 triangles.
    std::size_t TriangleCount() const;
};

// The most corners a face read from a file may have.
constexpr std::uint32_t kMaxFaceCorners = 1024;

// "" on success, else what is wrong with the input; the mesh is then empty.
std::string ReadOFF(const std::string& bytes, PlainMesh& mesh);
std::string ReadOBJ(const std::string& bytes, PlainMesh& mesh);
std::string ReadPLY(const std::string& bytes, PlainMesh& mesh);
// By the extension of the path (.off, .obj, .ply, any case).
std::string ReadMeshFile(const std::string& path, PlainMesh& mesh);

// Binary little-endian PLY: float x, y, z; a uchar count and int corners a face.
std::string PLYBytes(const PlainMesh& mesh);
std::string WritePLY(const std::string& path, const PlainMesh& mesh);

// A torus of about `triangles` triangles (twice as many steps around as across) whose tube
// radius varies smoothly plus a little point-to-point noise: closed, curved everywhere.
PlainMesh MakeNoisyTorus(std::size_t triangles);
// A height field of about `triangles` triangles over the unit square that is its own
// mirror across the plane x = 0.5, face for face: for the symmetry of the YZ plane.
PlainMesh MakeMirroredGrid(std::size_t triangles);

}  // namespace bench
