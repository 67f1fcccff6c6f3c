// The benchmark's mesh files: OFF, OBJ and PLY read from bytes written out by hand, the PLY
// it writes against bytes written out by hand, and every reader fed truncated and damaged
// files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/MeshFile.h"

namespace {

using bench::PlainMesh;
using Reader = std::string (*)(const std::string&, PlainMesh&);

// Built with shifts, so the bytes come out lowest first on any host: 0x3F800000 becomes 00 00 80
// 3F.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}

// Two triangles over the unit square, as each reader should give them.
PlainMesh square() {
    PlainMesh m;
    m.xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f};
    // Corner counts per face; the corners of all faces follow each other in one flat list, so the
    // second face starts at entry 3. The two faces run along their shared edge 1-2 in opposite
    // directions, as neighbours with the same orientation do.
    m.sizes = {3, 3};
    m.corners = {0, 1, 2, 1, 3, 2};
    return m;
}

// The first face carries three more numbers after its corners and the second none; a reader must
// pass over them without taking them for the next face.
const std::string kOFF = "OFF\n# a square\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n1 1 0.5\n3 0 1 2 255 0 0\n3 1 3 2\n";
// OBJ counts points from 1 and negative indices back from the latest point, so 2, 4 and -2 of four
// points become 1, 3 and 2. The references after the slashes name entries the text does not
// define, and the read must still succeed.
const std::string kOBJ = "# a square\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0.5\nvt 0 0\nf 1 2 3\nf 2/1 4/2/3 -2\n";
// Holds what a reader has to step over: a comment, a fourth vertex property and a whole element
// after the faces. The coordinates are declared double, while the binary sample uses float.
const std::string kPLYText =
    "ply\nformat ascii 1.0\ncomment a square\nelement vertex 4\nproperty double x\nproperty double y\n"
    "property double z\nproperty uchar red\nelement face 2\nproperty list uchar uint vertex_indices\n"
    "element edge 1\nproperty int a\nproperty int b\nend_header\n"
    "0 0 0 9\n1 0 0 9\n0 1 0 9\n1 1 0.5 9\n3 0 1 2\n3 1 3 2\n0 1\n";
// float 0 = 00000000, 1 = 3F800000, 0.5 = 3F000000.
const std::string kPLYBinary = std::string("ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty float x\n"
                                           "property float y\nproperty float z\nelement face 2\n"
                                           "property list uchar int vertex_indices\nend_header\n") +
                               le32(0) + le32(0) + le32(0) + le32(0x3F800000) + le32(0) + le32(0) + le32(0) +
                               le32(0x3F800000) + le32(0) + le32(0x3F800000) + le32(0x3F800000) + le32(0x3F000000) +
                               "\x03" + le32(0) + le32(1) + le32(2) + "\x03" + le32(1) + le32(3) + le32(2);

// Floats are compared exactly; 0, 1 and 0.5 have exact binary forms, so no tolerance is needed.
void expectSame(const PlainMesh& a, const PlainMesh& b, const std::string& what) {
    EXPECT_EQ(a.xyz, b.xyz) << what;
    EXPECT_EQ(a.sizes, b.sizes) << what;
    EXPECT_EQ(a.corners, b.corners) << what;
}

struct Format {
    const char* name;
    Reader read;
    // A reference to one of the constants above, not a copy.
    const std::string& bytes;
};
const Format kFormats[] = {{"OFF", bench::ReadOFF, kOFF},
                           {"OBJ", bench::ReadOBJ, kOBJ},
                           {"PLY text", bench::ReadPLY, kPLYText},
                           {"PLY binary", bench::ReadPLY, kPLYBinary}};

}  // namespace

TEST(MeshFile, EachFormatReadsTheSquare) {
    for (const Format& f : kFormats) {
        PlainMesh mesh;
        // A reader returns its error text; the empty string means success.
        EXPECT_EQ(f.read(f.bytes, mesh), "") << f.name;
        expectSame(mesh, square(), f.name);
        EXPECT_EQ(mesh.TriangleCount(), 2u);
    }
}

TEST(MeshFile, WrittenPLYIsTheBinaryLayoutAndReadsBack) {
    // Compared byte for byte, header included, so a change to the header the writer produces needs
    // the same change in kPLYBinary.
    EXPECT_EQ(bench::PLYBytes(square()), kPLYBinary);
    PlainMesh back;
    EXPECT_EQ(bench::ReadPLY(bench::PLYBytes(square()), back), "");
    expectSame(back, square(), "round trip");
}

TEST(MeshFile, TruncatedFilesFailOrLoseOnlyTrailingBlanks) {
    for (const Format& f : kFormats) {
        // Each proper prefix is tried, from the empty file to one byte short of the whole.
        for (size_t n = 0; n < f.bytes.size(); ++n) {
            PlainMesh mesh;
            const std::string error = f.read(f.bytes.substr(0, n), mesh);
            // OBJ needs its own rule: a cut can also fall inside a number and leave a valid line,
            // such as "v 1 1 0" from "v 1 1 0.5", so only the limits and the corner range can be
            // checked.
            if (error.empty() && f.read == bench::ReadOBJ) {
                // OBJ announces no counts: a cut file is a smaller mesh, still whole.
                EXPECT_LE(mesh.PointCount(), 4u) << n;
                EXPECT_LE(mesh.FaceCount(), 2u) << n;
                for (int c : mesh.corners) EXPECT_LT(size_t(c), mesh.PointCount()) << n;
            } else if (error.empty()) {
                // Only a cut in the last line's blanks leaves the whole mesh.
                expectSame(mesh, square(), std::string(f.name) + " cut at " + std::to_string(n));
            } else {
                // A failed read must leave no partial mesh behind, even when the points had been
                // read before the cut.
                EXPECT_EQ(mesh.PointCount(), 0u) << f.name << " " << n;
                EXPECT_EQ(mesh.FaceCount(), 0u) << f.name << " " << n;
            }
        }
    }
}

TEST(MeshFile, DamagedFilesAreRefused) {
    struct Case {
        const char* what;
        Reader read;
        std::string bytes;
    };
    std::string hugeBinary = kPLYBinary;
    // Four thousand million points of 12 bytes would need 48 GB, and the count exceeds a signed
    // 32-bit integer; the reader has to report an error.
    hugeBinary.replace(hugeBinary.find("vertex 4"), 8, "vertex 4000000000");
    std::string bigList = kPLYBinary;
    // 11 is the length of the header's last line and 48 the size of four points of three floats,
    // so this byte is the corner count of the first face. 200 corners need 800 bytes where 25 are
    // left.
    bigList[bigList.find("end_header\n") + 11 + 48] = char(200);  // 200 corners announced
    std::string badCorner = kPLYBinary;
    // The last four bytes are the last corner of the second face; 7 is no index into four points.
    badCorner.replace(badCorner.size() - 4, 4, le32(7));
    // Each entry is broken in the way its label says. In the OBJ case with -4 there are only three
    // points, so the index would fall one before the first.
    const Case cases[] = {
        {"OFF without magic", bench::ReadOFF, "4 2 0\n"},
        {"OFF counts beyond the file", bench::ReadOFF, "OFF\n4000000000 2000000000 0\n0 0 0\n"},
        {"OFF negative count", bench::ReadOFF, "OFF\n-4 2 0\n"},
        {"OFF corner out of range", bench::ReadOFF, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n"},
        {"OFF face of two corners", bench::ReadOFF, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1\n"},
        {"OFF letters for a number", bench::ReadOFF, "OFF\n3 1 0\n0 x 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"OBJ corner 0", bench::ReadOBJ, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n"},
        {"OBJ corner beyond the points", bench::ReadOBJ, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n"},
        {"OBJ corner before the first point", bench::ReadOBJ, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -4\n"},
        {"OBJ short point", bench::ReadOBJ, "v 0 0\nf 1 1 1\n"},
        {"OBJ face of two corners", bench::ReadOBJ, "v 0 0 0\nv 1 0 0\nf 1 2\n"},
        {"PLY without magic", bench::ReadPLY, "format ascii 1.0\nend_header\n"},
        {"PLY unknown format", bench::ReadPLY, "ply\nformat binary_big_endian 1.0\nend_header\n"},
        {"PLY unknown type", bench::ReadPLY, "ply\nformat ascii 1.0\nelement vertex 1\nproperty float128 x\nend_header\n"},
        {"PLY points without z", bench::ReadPLY,
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n0 0\n"},
        {"PLY count beyond the file", bench::ReadPLY, hugeBinary},
        {"PLY list beyond the file", bench::ReadPLY, bigList},
        {"PLY corner out of range", bench::ReadPLY, badCorner},
        {"PLY fractional corner", bench::ReadPLY,
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar float vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1.5 2\n"},
    };
    for (const Case& c : cases) {
        PlainMesh mesh;
        // Any error text passes; its wording is not tested.
        EXPECT_NE(c.read(c.bytes, mesh), "") << c.what;
        EXPECT_EQ(mesh.PointCount(), 0u) << c.what;
        EXPECT_EQ(mesh.FaceCount(), 0u) << c.what;
    }
}

TEST(MeshFile, GeneratedShapes) {
    const PlainMesh torus = bench::MakeNoisyTorus(1000);
    // The argument is not met exactly: 1000 gives 1024 triangles, while 200 below gives exactly
    // 200.
    EXPECT_EQ(torus.TriangleCount(), 4u * 16 * 16);
    const PlainMesh grid = bench::MakeMirroredGrid(200);
    // An assertion that ends the test, since the mirror search below is pointless on a wrong grid.
    ASSERT_EQ(grid.TriangleCount(), 2u * 10 * 10);
    // Every point has its mirror across x = 0 with the same y and z.
    const size_t n = grid.PointCount();
    for (size_t i = 0; i < n; ++i) {
        bool found = false;
        // Tries each point against all others, itself included: a point on the plane x = 0 is its
        // own mirror, as -0 equals 0. The comparison is exact, so the two halves must hold bitwise
        // matching magnitudes and not merely close ones.
        for (size_t j = 0; j < n && !found; ++j)
            found = grid.xyz[3 * j] == -grid.xyz[3 * i] && grid.xyz[3 * j + 1] == grid.xyz[3 * i + 1] &&
                    grid.xyz[3 * j + 2] == grid.xyz[3 * i + 2];
        EXPECT_TRUE(found) << i;
    }
}
