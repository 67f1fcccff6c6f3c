// Mesh files and generated shapes of the engine benchmark. Each reader takes the whole file
// as bytes, checks announced counts against what is left before it reserves anything, and
// stops at the first thing it cannot read.
#include "bench/MeshFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace bench {

// Turns the bytes of OFF, OBJ and PLY files into a PlainMesh, writes a mesh back as binary PLY and
// builds two test shapes. Text is read word by word through TextCursor; a PLY body goes through
// PlyBody, which uses the same cursor when the body is text. The readers fill the points, the face
// sizes and the corners, and finish with checkCorners, because a corner can be stored before its
// point is known. A failed read leaves through fail, which empties the mesh. Sizes and corners
// must stay in step: a face's corners begin at the sum of the sizes before it.
std::size_t PlainMesh::TriangleCount() const {
    std::size_t n = 0;
    for (std::uint32_t s : sizes) n += s >= 3 ? s - 2 : 0;
    return n;
}

namespace {

// A read position in text: numbers, words and line ends, with '#' comments skipped where
// the format has them.
class TextCursor {
public:
    // Holds only a view, so the text must outlive the cursor.
    explicit TextCursor(std::string_view text, bool comments) : m_text(text), m_comments(comments) {}

    // Moves past blanks, line ends and comments first, so a file that finishes with empty lines or
    // a comment still counts as ended.
    bool AtEnd() {
        skipBlanks(true);
        return m_pos >= m_text.size();
    }
    // Counts blanks and comments too, so it is an upper bound on what can still be read.
    std::size_t Left() const { return m_text.size() - m_pos; }

    // The next word on any line, or with `sameLine` of this line; empty at the end.
    std::string_view Word(bool sameLine = false) {
        // With `sameLine` the skip stops in front of the line end, so the word comes out empty and
        // the line end is still there for SkipLine.
        skipBlanks(!sameLine);
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !isBlank(m_text[m_pos])) ++m_pos;
        return m_text.substr(start, m_pos - start);
    }
    void SkipLine() {
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
        // Steps over the line end itself; a last line without one leaves the position at the end
        // of the text.
        if (m_pos < m_text.size()) ++m_pos;
    }
    template <typename T>
    bool Number(T& value, bool sameLine = false) {
        // The word is used up even when it does not parse, so a caller cannot try it again as
        // something else.
        return parse(Word(sameLine), value);
    }

    template <typename T>
    static bool parse(std::string_view w, T& value) {
        if (w.empty()) return false;
        const char* first = w.data();
        // from_chars takes a minus sign but no plus sign, so the plus is stepped over here.
        if (*first == '+') ++first;
        const auto result = std::from_chars(first, w.data() + w.size(), value);
        // The whole word has to be the number: "12abc" stops at the "a" and fails, as does a value
        // too large for T.
        return result.ec == std::errc() && result.ptr == w.data() + w.size();
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void skipBlanks(bool acrossLines) {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n' && !acrossLines) return;
            // The comment is skipped up to its line end but not over it, so the `acrossLines` test
            // above still decides whether to go on. A '#' inside a word starts no comment, because
            // Word looks only for blanks.
            if (m_comments && c == '#') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
                continue;
            }
            if (!isBlank(c)) return;
            ++m_pos;
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_comments;
};

// Drops whatever was read so far and hands the text back, so a reader can clear the mesh and
// return in one statement.
std::string fail(PlainMesh& mesh, const std::string& why) {
    mesh = PlainMesh();
    return why;
}

// Every corner names a point of the mesh.
std::string checkCorners(PlainMesh& mesh) {
    // Signed, so that the comparison with a possibly negative int corner is not done in unsigned
    // arithmetic.
    const long long points = (long long)mesh.PointCount();
    for (int c : mesh.corners)
        if (c < 0 || c >= points) return fail(mesh, "a face names a point the file does not have");
    return "";
}

// Records only the size; the caller stores the n corners itself, before or after this call. A
// refused size adds nothing, and the callers then give up on the whole mesh.
bool addFace(PlainMesh& mesh, std::uint32_t n) {
    if (n < 3 || n > kMaxFaceCorners) return false;
    mesh.sizes.push_back(n);
    return true;
}

}  // namespace

std::string ReadOFF(const std::string& bytes, PlainMesh& mesh) {
    mesh = PlainMesh();
    TextCursor in(bytes, true);
    if (in.Word() != "OFF") return fail(mesh, "not an OFF file");
    // The edge count has to be present as a number but is not used afterwards.
    long long points = 0, faces = 0, edges = 0;
    if (!in.Number(points) || !in.Number(faces) || !in.Number(edges) || points < 0 || faces < 0)
        return fail(mesh, "bad OFF counts");
    // A point takes at least six characters, a face at least eight.
    if ((unsigned long long)points > in.Left() / 6 || (unsigned long long)faces > in.Left() / 8)
        return fail(mesh, "OFF counts beyond the size of the file");
    // The bound above keeps this in proportion to the input: a point takes 12 bytes here against
    // at least 6 characters of text, so at most twice what is left. It also keeps the product from
    // overflowing.
    mesh.xyz.resize(size_t(points) * 3);
    for (float& v : mesh.xyz)
        if (!in.Number(v)) return fail(mesh, "truncated or damaged OFF points");
    mesh.sizes.reserve(size_t(faces));
    for (long long f = 0; f < faces; ++f) {
        std::uint32_t n = 0;
        if (!in.Number(n) || !addFace(mesh, n)) return fail(mesh, "bad OFF face size");
        for (std::uint32_t k = 0; k < n; ++k) {
            int c = 0;
            // Corners must stand on the line of their face size, so a short face fails here
            // instead of taking numbers from the next line.
            if (!in.Number(c, true)) return fail(mesh, "truncated or damaged OFF face");
            mesh.corners.push_back(c);
        }
        in.SkipLine();  // a colour may follow
    }
    return checkCorners(mesh);
}

std::string ReadOBJ(const std::string& bytes, PlainMesh& mesh) {
    mesh = PlainMesh();
    TextCursor in(bytes, true);
    // AtEnd has already moved to the next word, so the key below is never empty and each pass uses
    // up some text.
    while (!in.AtEnd()) {
        const std::string_view key = in.Word();
        if (key == "v") {
            for (int k = 0; k < 3; ++k) {
                float v = 0;
                if (!in.Number(v, true)) return fail(mesh, "damaged OBJ point");
                mesh.xyz.push_back(v);
            }
        } else if (key == "f") {
            std::uint32_t n = 0;
            // The empty word at the line end finishes the face, and n has then counted its
            // corners.
            for (std::string_view w = in.Word(true); !w.empty(); w = in.Word(true), ++n) {
                long long c = 0;
                // Only the part before the first slash is used: "7/2/5" gives 7, and a word
                // without a slash is taken whole. Zero is refused because OBJ counts from 1.
                if (!TextCursor::parse(w.substr(0, w.find('/')), c) || c == 0) return fail(mesh, "damaged OBJ face");
                // Negative corners count back from the points read so far.
                const long long point = c > 0 ? c - 1 : (long long)mesh.PointCount() + c;
                // With 10 points read, corner 1 becomes 0, -1 becomes 9 and -11 becomes -1, which
                // is refused. The upper limit keeps the cast to int exact.
                if (point < 0 || point > 0x7FFFFFFF) return fail(mesh, "OBJ corner out of range");
                mesh.corners.push_back(int(point));
            }
            if (!addFace(mesh, n)) return fail(mesh, "bad OBJ face size");
        }
        // Passes over lines with other keys, and over values after the third of a point.
        in.SkipLine();
    }
    // A positive corner may name a point that comes later in the file, so the upper end can be
    // checked only now.
    return checkCorners(mesh);
}

namespace {

struct PlyProperty {
    std::string name;
    std::string type;       // scalar type, or the list's item type
    std::string countType;  // the list's count type; empty for a scalar
};

// Elements are kept in header order, which is also the order of their items in the body.
struct PlyElement {
    std::string name;
    unsigned long long count = 0;
    std::vector<PlyProperty> properties;
};

// Zero stands for an unknown type name, so the header check uses this as its test for valid types
// too.
std::size_t plySize(const std::string& type) {
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
    if (type == "int" || type == "uint" || type == "float" || type == "int32" || type == "uint32" || type == "float32")
        return 4;
    if (type == "double" || type == "float64") return 8;
    return 0;
}

// `as` uses its argument only for the type. The copy is needed because a value in the body may
// start at any address, and a double holds each of these types exactly.
double plyValue(const unsigned char* p, const std::string& type) {
    auto as = [p](auto v) {
        std::memcpy(&v, p, sizeof(v));
        return double(v);
    };
    if (type == "char" || type == "int8") return as(std::int8_t());
    if (type == "uchar" || type == "uint8") return as(std::uint8_t());
    if (type == "short" || type == "int16") return as(std::int16_t());
    if (type == "ushort" || type == "uint16") return as(std::uint16_t());
    if (type == "int" || type == "int32") return as(std::int32_t());
    if (type == "uint" || type == "uint32") return as(std::uint32_t());
    if (type == "float" || type == "float32") return as(float());
    return as(double());
}

// Values of the body, binary or text, with the bounds checked on every read.
class PlyBody {
public:
    // Both members view the same body, but only one of them advances: m_pos for binary, the cursor
    // for text.
    PlyBody(std::string_view body, bool binary) : m_body(body), m_text(body, false), m_binary(binary) {}
    std::size_t Left() const { return m_binary ? m_body.size() - m_pos : m_text.Left(); }
    bool Read(const std::string& type, double& value) {
        // Text values ignore the declared type and are parsed as double, so counts and corners
        // still need isWhole.
        if (!m_binary) return m_text.Number(value);
        const std::size_t n = plySize(type);
        // m_pos never passes the end, so the subtraction cannot wrap, whereas adding n to m_pos
        // would need its own care.
        if (n == 0 || m_body.size() - m_pos < n) return false;
        value = plyValue(reinterpret_cast<const unsigned char*>(m_body.data()) + m_pos, type);
        m_pos += n;
        return true;
    }

private:
    std::string_view m_body;
    TextCursor m_text;
    bool m_binary;
    std::size_t m_pos = 0;
};

bool isIndexList(const PlyProperty& p) {
    return !p.countType.empty() && (p.name == "vertex_indices" || p.name == "vertex_index");
}

// NaN fails the comparison with its own floor and infinity fails the bounds, so a value that
// passes can be cast to an integer.
bool isWhole(double v, double low, double high) { return v == std::floor(v) && v >= low && v <= high; }

}  // namespace

std::string ReadPLY(const std::string& bytes, PlainMesh& mesh) {
    mesh = PlainMesh();
    const std::size_t headerEnd = bytes.find("end_header");
    if (bytes.compare(0, 3, "ply") != 0 || headerEnd == std::string::npos) return fail(mesh, "not a PLY file");
    const std::size_t bodyStart = bytes.find('\n', headerEnd);
    if (bodyStart == std::string::npos) return fail(mesh, "truncated PLY header");
    std::istringstream header(bytes.substr(0, headerEnd));
    std::string line;
    std::string format;
    std::vector<PlyElement> elements;
    while (std::getline(header, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "format") {
            words >> format;
        } else if (key == "element") {
            PlyElement e;
            if (!(words >> e.name >> e.count)) return fail(mesh, "bad PLY element");
            elements.push_back(e);
        } else if (key == "property") {
            // A property belongs to the element line last seen above it.
            if (elements.empty()) return fail(mesh, "PLY property outside an element");
            PlyProperty p;
            std::string type;
            words >> type;
            // "list uchar int vertex_indices" gives count type uchar, item type int and that name;
            // "float x" leaves the count type empty, which marks a scalar.
            if (type == "list")
                words >> p.countType >> p.type >> p.name;
            else
                words >> p.name, p.type = type;
            if (!words || plySize(p.type) == 0 || (!p.countType.empty() && plySize(p.countType) == 0))
                return fail(mesh, "bad PLY property");
            elements.back().properties.push_back(p);
        }
    }
    const bool binary = format == "binary_little_endian";
    // A header without a format line ends here too, since the format is then empty.
    if (!binary && format != "ascii") return fail(mesh, "unsupported PLY format");

    PlyBody body(std::string_view(bytes).substr(bodyStart + 1), binary);
    // Elements other than points and faces are read as well, because the next element starts only
    // where their values end.
    for (const PlyElement& e : elements) {
        // Every item takes at least one byte (two characters as text).
        std::size_t least = 0;
        // A list is sure to hold only its count, as it may be empty. Three floats make 12 bytes,
        // so 1000 bytes left allow at most 83 such points; a uchar count with int items makes 1
        // byte.
        for (const PlyProperty& p : e.properties) least += binary ? plySize(p.countType.empty() ? p.type : p.countType) : 2;
        if (least && e.count > body.Left() / least) return fail(mesh, "PLY counts beyond the size of the file");
        const bool vertices = e.name == "vertex";
        const bool faces = e.name == "face";
        int xyzAt[3] = {-1, -1, -1};
        // Finds the coordinates by name, so they may stand in any order and among other
        // properties.
        for (size_t i = 0; i < e.properties.size(); ++i)
            for (int k = 0; k < 3; ++k)
                if (e.properties[i].countType.empty() && e.properties[i].name == std::string(1, char('x' + k))) xyzAt[k] = int(i);
        if (vertices && (xyzAt[0] < 0 || xyzAt[1] < 0 || xyzAt[2] < 0)) return fail(mesh, "PLY points without x, y, z");
        if (vertices) mesh.xyz.resize(size_t(e.count) * 3);
        if (faces) mesh.sizes.reserve(size_t(e.count));
        for (unsigned long long item = 0; item < e.count; ++item) {
            for (size_t i = 0; i < e.properties.size(); ++i) {
                const PlyProperty& p = e.properties[i];
                double v = 0;
                if (p.countType.empty()) {
                    if (!body.Read(p.type, v)) return fail(mesh, "truncated or damaged PLY body");
                    // Other scalars, such as normals or colours, are read only to move past them.
                    for (int k = 0; k < 3; ++k)
                        if (vertices && xyzAt[k] == int(i)) mesh.xyz[size_t(item) * 3 + size_t(k)] = float(v);
                    continue;
                }
                double n = 0;
                // The limit holds for every list, not just for corners, and makes the casts of n
                // below exact.
                if (!body.Read(p.countType, n) || !isWhole(n, 0, kMaxFaceCorners)) return fail(mesh, "bad PLY list size");
                const bool corners = faces && isIndexList(p);
                if (corners && !addFace(mesh, std::uint32_t(n))) return fail(mesh, "bad PLY face size");
                for (std::uint32_t k = 0; k < std::uint32_t(n); ++k) {
                    if (!body.Read(p.type, v)) return fail(mesh, "truncated or damaged PLY list");
                    if (!corners) continue;
                    // Must come before the cast, which is undefined for a double outside int.
                    // Negative values pass here and are refused by checkCorners.
                    if (!isWhole(v, -2147483648.0, 2147483647.0)) return fail(mesh, "bad PLY corner");
                    mesh.corners.push_back(int(v));
                }
            }
        }
    }
    return checkCorners(mesh);
}

std::string ReadMeshFile(const std::string& path, PlainMesh& mesh) {
    mesh = PlainMesh();
    std::ifstream file(path, std::ios::binary);
    if (!file) return "cannot open " + path;
    std::ostringstream all;
    // An empty file gives an empty string: ReadOFF and ReadPLY refuse it, while ReadOBJ returns
    // success with an empty mesh.
    all << file.rdbuf();
    const std::string bytes = all.str();
    // Without a dot the extension is empty, and with the last dot in a folder name it contains a
    // slash; both end as unknown types.
    std::string ext = path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.'));
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".off") return ReadOFF(bytes, mesh);
    if (ext == ".obj") return ReadOBJ(bytes, mesh);
    if (ext == ".ply") return ReadPLY(bytes, mesh);
    return "unknown mesh file type: " + path;
}

std::string PLYBytes(const PlainMesh& mesh) {
    std::string out = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(mesh.PointCount()) +
                      "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                      std::to_string(mesh.FaceCount()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    out.append(reinterpret_cast<const char*>(mesh.xyz.data()), mesh.xyz.size() * sizeof(float));
    std::size_t at = 0;
    for (std::uint32_t n : mesh.sizes) {
        // The count is a single byte, so a larger face is cut to its first 255 corners, while `at`
        // still moves by the full n to keep later faces in place. WritePLY refuses such meshes
        // beforehand.
        const unsigned char count = static_cast<unsigned char>(std::min<std::uint32_t>(n, 255));
        out.push_back(char(count));
        out.append(reinterpret_cast<const char*>(mesh.corners.data() + at), count * sizeof(int));
        at += n;
    }
    return out;
}

std::string WritePLY(const std::string& path, const PlainMesh& mesh) {
    // Checked before the file is opened, since opening it would already empty an existing one.
    for (std::uint32_t n : mesh.sizes)
        if (n > 255) return "a face has more corners than PLY's count byte holds";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = PLYBytes(mesh);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return file ? "" : "cannot write " + path;
}

namespace {

// Reproducible point-to-point noise in [-1, 1].
float jitter(std::uint32_t i, std::uint32_t j) {
    std::uint32_t h = i * 0x9E3779B1u ^ (j + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // The low 24 bits are a whole number that a float holds exactly: 0 gives -1 and 0x7FFFFF gives
    // 0.
    return float(h & 0xFFFFFF) / float(0x7FFFFF) - 1.0f;
}

}  // namespace

PlainMesh MakeNoisyTorus(std::size_t triangles) {
    // The mesh has 2 * nu * nv = 4 * nv * nv triangles, so 10000 gives nv = 50 and nu = 100. The
    // minimum of 3 makes 36 triangles the smallest torus.
    const int nv = std::max(3, int(std::lround(std::sqrt(double(triangles) / 4.0))));
    const int nu = 2 * nv;
    PlainMesh m;
    m.xyz.reserve(size_t(nu) * nv * 3);
    const double twoPi = 2.0 * std::acos(-1.0);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double u = twoPi * i / nu;
            const double v = twoPi * j / nv;
            // u and v appear only in whole multiples, so the surface meets itself without a step
            // after a full turn either way.
            const double smooth = std::sin(3 * u + 1.3) * std::cos(5 * v) + 0.5 * std::sin(7 * u - 2 * v + 0.7) * std::sin(11 * v + 0.3) +
                                  0.25 * std::cos(13 * u + 17 * v);
            // The smooth part stays within 1.75, so the tube radius stays between about 0.37 and
            // 0.43, well short of the axis at distance 1.
            const double r = 0.4 * (1.0 + 0.04 * smooth + 0.0005 * jitter(std::uint32_t(i), std::uint32_t(j)));
            m.xyz.push_back(float((1.0 + r * std::cos(v)) * std::cos(u)));
            m.xyz.push_back(float((1.0 + r * std::cos(v)) * std::sin(u)));
            m.xyz.push_back(float(r * std::sin(v)));
        }
    // Wraps both ways, so the last row and column join the first without doubled points: with nu =
    // 100 and nv = 50, id(100, 50) is 0.
    auto id = [nu, nv](int i, int j) { return (j % nv) * nu + (i % nu); };
    m.sizes.assign(size_t(2) * nu * nv, 3);
    m.corners.reserve(m.sizes.size() * 3);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // a, b, c, d run around one square; both triangles keep that direction and share the
            // diagonal a-c.
            const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            m.corners.insert(m.corners.end(), {a, b, c, a, c, d});
        }
    return m;
}

PlainMesh MakeMirroredGrid(std::size_t triangles) {
    // The grid has 2 * n * n triangles. 18000 gives n = 95, made even as 96, hence 18432
    // triangles.
    int n = std::max(2, int(std::lround(std::sqrt(double(triangles) / 2.0))));
    n += n & 1;  // a column of points on the mirror plane
    const int half = n / 2;
    // x runs from about -0.5 to 0.5 and y from 0 to about 1.
    const float step = 1.0f / float(n);
    PlainMesh m;
    m.xyz.reserve(size_t(n + 1) * (n + 1) * 3);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // Height and noise depend on the distance from the plane, not on the side, so columns
            // half - 3 and half + 3 get identical heights.
            const int fromPlane = std::abs(i - half);
            const double u = double(fromPlane) / n;
            const double v = double(j) / n;
            const double h = 0.05 * (std::sin(9 * u + 0.4) * std::cos(7 * v) + 0.5 * std::cos(23 * u * v + 1.1)) +
                             0.0005 * jitter(std::uint32_t(fromPlane), std::uint32_t(j));
            // Centred on x = 0, so that mirrored points hold exactly negated coordinates.
            m.xyz.push_back(float(i - half) * step);
            m.xyz.push_back(float(j) * step);
            m.xyz.push_back(float(h));
        }
    const int row = n + 1;
    // Here i counts from the mirror plane, from -half to half, so negating it gives the mirrored
    // point. With n = 100, id(-50, 0) is 0 and id(50, 0) is 100.
    auto id = [row, half](int i, int j) { return j * row + (i + half); };
    // The right half's faces, each with its mirror image corner for corner.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < half; ++i) {
            const int t[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& f : t) {
                // Each face is followed directly by its mirror image, so faces 2k and 2k + 1 form
                // a pair.
                m.sizes.push_back(3);
                m.corners.insert(m.corners.end(), {id(f[0][0], f[0][1]), id(f[1][0], f[1][1]), id(f[2][0], f[2][1])});
                m.sizes.push_back(3);
                // Keeping the corner order turns the winding around: right-hand faces run
                // counterclockwise seen from +z, these clockwise. Points with i = 0 are shared by
                // both halves.
                m.corners.insert(m.corners.end(), {id(-f[0][0], f[0][1]), id(-f[1][0], f[1][1]), id(-f[2][0], f[2][1])});
            }
        }
    return m;
}

}  // namespace bench
