// The sample scene run: three generated objects (a rough torus, a sphere and a terrain),
// each with texture coordinates, vertex colours and specified normals, made through the
// engine's object creator as the host makes them, reduced and replayed through the scene
// optimizer under the optimizer window's mode word.
#include "bench/SampleScene.h"

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/NormalFaceList.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/UVWFaceList.h"
#include "3d/geometry/UVWPointList.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/VCFaceList.h"
#include "3d/geometry/VCPointList.h"
#include "3d/scene/Scene.h"
#include "3d/scene/SceneNode.h"
#include "engine/simplify/ExtObject.h"
#include "engine/simplify/MultiresolutionObject.h"
#include "engine/simplify/SceneObjectWalk.h"
#include "engine/simplify/SceneOptimizer.h"
#include "engine/simplify/ZentrimObjectCreator.h"
#include "platform/core/String.h"

namespace bench {
namespace {

constexpr double kPi = 3.14159265358979323846;

using Triangle = std::array<int, 3>;

// A mesh with its channels: one colour and one normal per point (their faces are the
// geometry's), texture points of their own (their faces separate, so seams can be cut).
struct SampleMesh {
    const char16_t* name;
    std::vector<float> xyz;
    std::vector<Triangle> faces;
    std::vector<float> uv;  // two floats a texture point
    std::vector<Triangle> uvFaces;
    std::vector<CRGBColor> colours;
    std::vector<float> normals;  // three floats a point
};

// A repeatable value from the two indices, so that each run builds the same meshes. The unsigned
// products may wrap without harm, and the remainder 0 to 999 becomes -0.5 to 0.499; noise(0, 0)
// gives -0.5.
float noise(int a, int b) {
    const unsigned h = unsigned(a) * 73856093u ^ unsigned(b) * 19349663u;
    return float((h >> 7) % 1000) / 1000.0f - 0.5f;
}

// Clamped before scaling, so that a value outside 0 to 1 cannot wrap around in the byte: 1.2 gives
// 255, -0.1 gives 0, and 0.5 gives 127.5, rounded to 128.
BYTE channelByte(double value) { return BYTE(std::lround(std::fmin(std::fmax(value, 0.0), 1.0) * 255.0)); }

// The quad (a, b, c, d) as two triangles.
void addQuad(std::vector<Triangle>& faces, int a, int b, int c, int d) {
    // Both triangles keep the turning direction of a, b, c, d and share the diagonal from a to c.
    // Geometry and texture quads are split alike, which keeps their face lists in step.
    faces.push_back({a, b, c});
    faces.push_back({a, c, d});
}

// A torus whose tube is rough; the texture wraps once each way with its seams cut.
SampleMesh makeTorus(int around, int across) {
    // With 96 around and 48 across this gives 4608 points, 9216 triangles and 97 * 49 = 4753
    // texture points.
    SampleMesh m{u"Torus", {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            const double u = 2.0 * kPi * i / around;
            const double v = 2.0 * kPi * j / across;
            // The radius stays between about 0.294 and 0.406: a slow wave of 15 % with three
            // periods around the ring, and up to 1 % of noise per point.
            const double tube = 0.35 * (1.0 + 0.15 * std::sin(3.0 * u) + 0.02 * noise(i, j));
            // The unit normal of a smooth torus; the waves and the noise of the tube are not
            // worked into it.
            const double nx = std::cos(v) * std::cos(u), ny = std::cos(v) * std::sin(u), nz = std::sin(v);
            m.xyz.insert(m.xyz.end(), {float(std::cos(u) + tube * nx), float(std::sin(u) + tube * ny), float(tube * nz)});
            m.normals.insert(m.normals.end(), {float(nx), float(ny), float(nz)});
            m.colours.push_back(CRGBColor(channelByte(0.5 + 0.5 * std::cos(u)), channelByte(0.5 + 0.5 * std::sin(v)), BYTE(128)));
        }
    // One row and one column more than the points have: the last ones carry the coordinate 1 where
    // the first carry 0, although both lie on the same points. That is what cuts the seams.
    for (int i = 0; i <= around; ++i)
        for (int j = 0; j <= across; ++j) m.uv.insert(m.uv.end(), {float(i) / float(around), float(j) / float(across)});
    // Point indices wrap, which closes the surface: with 96 around, point(96, j) is point(0, j).
    const auto point = [&](int i, int j) { return (i % around) * across + (j % across); };
    // Texture indices do not wrap: texture(96, j) is 96 * 49 + j, the extra row with coordinate 1.
    // Wrapping here would squeeze the whole texture backwards into the last strip of quads.
    const auto texture = [&](int i, int j) { return i * (across + 1) + j; };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // The two calls must name the same corners in the same order, since face f of the
            // texture list belongs to face f of the geometry.
            addQuad(m.faces, point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1));
            addQuad(m.uvFaces, texture(i, j), texture(i + 1, j), texture(i + 1, j + 1), texture(i, j + 1));
        }
    return m;
}

// A sphere of rings and segments with a pole at each end; the texture's seam runs from
// pole to pole.
SampleMesh makeSphere(int rings, int segments) {
    // With 48 rings and 64 segments this gives 2 + 47 * 64 = 3010 points, 6016 triangles and 49 *
    // 65 = 3185 texture points.
    SampleMesh m{u"Sphere", {}, {}, {}, {}, {}, {}};
    // Position, normal and colour are appended together, so that one index serves all three. The
    // normal is the plain unit direction; only the position takes the radius 0.8 and the shift of
    // 3 along x, which keeps the sphere clear of the torus around the origin.
    const auto addPoint = [&](double theta, double phi) {
        const double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi), z = std::cos(theta);
        m.xyz.insert(m.xyz.end(), {float(0.8 * x + 3.0), float(0.8 * y), float(0.8 * z)});
        m.normals.insert(m.normals.end(), {float(x), float(y), float(z)});
        m.colours.push_back(CRGBColor(channelByte(0.5 + 0.5 * z), BYTE(64), channelByte(0.5 - 0.5 * z)));
    };
    addPoint(0.0, 0.0);  // north pole, point 0
    // Only the rings between the poles: at a pole the sine of theta vanishes and a full ring would
    // be a heap of points in one place.
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) addPoint(kPi * r / rings, 2.0 * kPi * s / segments);
    addPoint(kPi, 0.0);  // south pole, the last point
    // The index of the last point added: 1 + 47 * 64 = 3009 for 48 rings of 64 segments.
    const int south = 1 + (rings - 1) * segments;
    // Each pole has a full row of texture points here, unlike its single geometry point, and each
    // ring has one extra column for the seam.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) m.uv.insert(m.uv.end(), {float(s) / float(segments), 1.0f - float(r) / float(rings)});
    // Any segment of ring 0 is the north pole and any segment of the last ring the south pole; on
    // the rings between, segment 64 of 64 wraps to 0.
    const auto point = [&](int r, int s) { return r == 0 ? 0 : r == rings ? south : 1 + (r - 1) * segments + s % segments; };
    const auto texture = [&](int r, int s) { return r * (segments + 1) + s; };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // In the first band point(r, s) and point(r, s + 1) are both the north pole, so this
            // triangle would have two equal corners and is left out.
            if (r > 0) {
                m.faces.push_back({point(r, s), point(r + 1, s), point(r, s + 1)});
                m.uvFaces.push_back({texture(r, s), texture(r + 1, s), texture(r, s + 1)});
            }
            // In the last band point(r + 1, s) and point(r + 1, s + 1) are both the south pole, so
            // here the other triangle is left out. Each pole band thus has one triangle per
            // segment, the others two.
            if (r + 1 < rings) {
                m.faces.push_back({point(r, s + 1), point(r + 1, s), point(r + 1, s + 1)});
                m.uvFaces.push_back({texture(r, s + 1), texture(r + 1, s), texture(r + 1, s + 1)});
            }
        }
    return m;
}

// A rolling height field with an open border, coloured by height.
SampleMesh makeTerrain(int n) {
    SampleMesh m{u"Terrain", {}, {}, {}, {}, {}, {}};
    // The smooth part of the surface, without noise, so that the normals below can be taken from
    // its slope.
    const auto height = [](double x, double y) { return 0.25 * std::sin(3.0 * x) * std::cos(2.0 * y) + 0.1 * std::sin(7.0 * x + y); };
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            // x runs from -1 to 1 and y from -4 to -2; the shift of 3 keeps the terrain clear of
            // the torus.
            const double px = 2.0 * x / n - 1.0, py = 2.0 * y / n - 1.0 - 3.0;
            const double h = height(px, py) + 0.005 * noise(x, y);
            m.xyz.insert(m.xyz.end(), {float(px), float(py), float(h)});
            const double e = 1e-3;
            // The slopes are central differences of the smooth height, so the small noise added to
            // the point does not tilt its normal.
            const double dx = (height(px + e, py) - height(px - e, py)) / (2 * e);
            const double dy = (height(px, py + e) - height(px, py - e)) / (2 * e);
            // The upward normal of a height field is (-dx, -dy, 1) before scaling. The 1 under the
            // root keeps the length at 1 or more, so the divisions below never meet zero.
            const double length = std::sqrt(dx * dx + dy * dy + 1.0);
            m.normals.insert(m.normals.end(), {float(-dx / length), float(-dy / length), float(1.0 / length)});
            // The height can reach about 0.35 either way, so 0.3 + h may fall a little below zero;
            // channelByte cuts that to 0.
            m.colours.push_back(CRGBColor(channelByte(0.3 + h), channelByte(0.6 - h), BYTE(40)));
            m.uv.insert(m.uv.end(), {float(x) / float(n), float(y) / float(n)});
        }
    const int row = n + 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Points lie row by row, n + 1 to a row: with n = 60, p + 61 is the point one row on.
            // The loops stop before the last row and column, which gives 7200 triangles on 3721
            // points.
            const int p = y * row + x;
            addQuad(m.faces, p, p + 1, p + row + 1, p + row);
        }
    // Texture points were added one per point in the same order and nothing wraps, so the
    // geometry's faces index them as they are.
    m.uvFaces = m.faces;
    return m;
}

template <typename LIST>
void setTriangles(LIST& list, const std::vector<Triangle>& faces) {
    // Serves the geometry, texture, colour and normal lists alike. The faces keep the order of the
    // input, so index f means the same triangle in each list filled from the same mesh.
    list.SetSize(int(faces.size()), 3);
    for (size_t f = 0; f < faces.size(); ++f) {
        CFace* face = list.ElementAt(int(f));
        face->SetSize(3);
        for (int k = 0; k < 3; ++k) face->SetAt(k, faces[f][size_t(k)]);
    }
}

// The object as the host makes it: through the engine's creator, then filled.
C3DExtObject* makeObject(const SampleMesh& m) {
    C3DZentrimObjectCreator creator;
    // The cast is not checked at run time; it relies on this creator making a C3DExtObject.
    C3DExtObject* object = static_cast<C3DExtObject*>(creator.GetNewPolygonalObject());
    CExtPointList& points = *object->GetPointList();
    const int count = int(m.xyz.size() / 3);
    points.SetSize(count);
    for (int i = 0; i < count; ++i) {
        C3DExtPoint* p = points.ElementAt(i);
        p->x = m.xyz[size_t(3 * i)];
        p->y = m.xyz[size_t(3 * i + 1)];
        p->z = m.xyz[size_t(3 * i + 2)];
    }
    setTriangles(*object->GetInitialFaceList(), m.faces);

    // Each channel is allocated here, filled and then passed to AddChannel; this function does not
    // delete it afterwards.
    CUVWChannel* uv = new CUVWChannel;
    CUVWPointList& uvPoints = *uv->GetUVWPointList();
    uvPoints.SetSize(int(m.uv.size() / 2));
    for (int i = 0; i < uvPoints.GetSize(); ++i) uvPoints[i]->SetUV(m.uv[size_t(2 * i)], m.uv[size_t(2 * i + 1)], 0.0f);
    // The texture has its own faces, because a point on a seam has more than one texture point.
    setTriangles(*uv->GetUVWFaceList(), m.uvFaces);
    object->AddChannel(uv);

    CVCChannel* colours = new CVCChannel;
    CVCPointList& colourPoints = *colours->GetVCPointList();
    colourPoints.SetSize(int(m.colours.size()));
    for (int i = 0; i < colourPoints.GetSize(); ++i) colourPoints[i]->SetColor(m.colours[size_t(i)]);
    // One colour per point in point order, so the geometry's faces serve as the colour faces; the
    // normals below work the same way.
    setTriangles(*colours->GetVCFaceList(), m.faces);
    object->AddChannel(colours);

    CSpecNormalChannel* normals = new CSpecNormalChannel;
    C3DVectorList& vectors = *normals->GetNormalVectorList();
    // Sized by the number of points, since the normal faces reuse point indices.
    vectors.SetSize(count);
    for (int i = 0; i < count; ++i)
        vectors[i]->Init(m.normals[size_t(3 * i)], m.normals[size_t(3 * i + 1)], m.normals[size_t(3 * i + 2)]);
    setTriangles(*normals->GetNormalFaceList(), m.faces);
    object->AddChannel(normals);
    return object;
}

// The progress of the run: only counted, never cancelled.
int countProgress(_ZentrimProgress what, const _ZentrimProgressInfo&, void* data) {
    // The data must be the ten counters registered with SetProgressCallback. The access is
    // checked: a report kind of 10 or more throws instead of writing past the array.
    ++static_cast<std::array<int, 10>*>(data)->at(size_t(what));
    return 0;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The temporary CStringA lives until the end of the full expression, long enough for the
// std::string to copy its characters.
std::string utf8(const CString& text) { return std::string(CStringA(text).GetString()); }

// Faces come before points; the brace initialisers and the call of GetCurrentSize rely on this
// order.
struct Counts {
    int faces;
    int points;
};

// The counts of every multiresolution object of the scene, in scene order.
std::vector<Counts> levelsOf(C3DScene* scene) {
    // The entries carry no name: callers match them by index with the names and input counts,
    // which were collected in the order the nodes were added.
    std::vector<Counts> counts;
    CSceneObjectWalk walk(scene, RUNTIME_CLASS(CMultiresolutionObject));
    C3DSceneNode* node = nullptr;
    while (CMultiresolutionObject* object = walk.NextAs<CMultiresolutionObject>(node)) {
        Counts c{};
        object->GetCurrentSize(c.faces, c.points);
        counts.push_back(c);
    }
    return counts;
}

void printLevels(std::FILE* out, const char* title, double milliseconds, const std::vector<std::string>& names,
                 const std::vector<Counts>& counts) {
    std::fprintf(out, "  %-22s %9.3f ms ", title, milliseconds);
    // Stops at the shorter of the two lists, so a count without a name is not printed.
    for (size_t i = 0; i < counts.size() && i < names.size(); ++i)
        std::fprintf(out, " | %s %6d faces %6d points", names[i].c_str(), counts[i].faces, counts[i].points);
    std::fprintf(out, "\n");
}

}  // namespace

// Builds the scene, sets the optimizer up, reduces, replays and freezes, in that order, since each
// step uses the result of the one before. A missing multiresolution scene ends the run at once;
// later failures are counted, so that the remaining steps still print their figures.
int RunSampleScene(std::FILE* out) {
    using clock = std::chrono::steady_clock;
    const std::vector<SampleMesh> meshes = {makeTorus(96, 48), makeSphere(48, 64), makeTerrain(60)};
    C3DScene scene;
    std::vector<std::string> names;
    std::vector<Counts> input;
    for (const SampleMesh& m : meshes) {
        C3DSceneNode* node = new C3DSceneNode;
        node->SetObject(makeObject(m));
        node->SetName(m.name);
        scene.AddNode(nullptr, node);
        names.push_back(utf8(m.name));
        // Taken from the generated arrays and not read back from the scene, so the later checks
        // compare the engine with independent numbers.
        input.push_back({int(m.faces.size()), int(m.xyz.size() / 3)});
    }

    // Declared after the scene, so it is destroyed before the scene it works on.
    CSceneOptimizer optimizer;
    std::array<int, 10> reports{};
    optimizer.SetScene(scene);
    optimizer.SetProgressCallback(countProgress, &reports);
    // The optimizer window's word, with texture coordinates, colours and normals kept.
    const UINT mode = kOptimizerWindowMode | OPTIMIZE_KEEP_UVW | OPTIMIZE_KEEP_VC | OPTIMIZE_KEEP_NORMALS;
    auto start = clock::now();
    // The clock spans the lock, the mode and the unlock, so the set-up is timed whichever of these
    // calls does the work.
    optimizer.LockInitialization();
    optimizer.SetOptimizeMode(int(mode), 0);
    optimizer.UnlockInitialization();
    const double setUp = millisecondsSince(start);

    int totalFaces = 0;
    for (const Counts& c : input) totalFaces += c.faces;
    std::fprintf(out, "Sample scene: %zu objects, %d triangles, mode word 0x%08X (texture coordinates, vertex colours and "
                      "normals kept)\n", meshes.size(), totalFaces, optimizer.GetSceneOptimizeMode() | (mode & 0xFu));
    for (size_t i = 0; i < meshes.size(); ++i)
        std::fprintf(out, "  %-8s %6d faces %6d points, 1 texture channel, 1 colour channel, specified normals\n",
                     names[i].c_str(), input[i].faces, input[i].points);
    std::fprintf(out, "  set-up of the objects            %9.3f ms\n", setUp);

    start = clock::now();
    int cancelled = 0;
    // Ratio 0 asks for as much as can be removed. With a face target, C3DExtObject::Optimize
    // raises 0 to 1 face, so its loop normally ends at an empty heap or at the maximum cost.
    const int removed = optimizer.Optimize(0.0, cancelled);
    const double reduction = millisecondsSince(start);
    std::fprintf(out, "  full reduction, recorded         %9.3f ms  (%d faces removed, %u removable)\n", reduction, removed,
                 optimizer.GetInitialRemovableFacesNumber());

    start = clock::now();
    C3DScene* multiresolution = optimizer.GetScene(GET_SCENE_MULTIRESOLUTION);
    const double build = millisecondsSince(start);
    if (cancelled || !multiresolution) {
        std::fprintf(out, "FAILED: no multiresolution scene\n");
        return 1;
    }
    std::fprintf(out, "  multiresolution scene            %9.3f ms  (%d nodes)\n", build, multiresolution->GetNodeNbr(1));

    int failures = 0;
    // Read before any ratio is set: the new scene must show the input counts, and this list is the
    // reference for the return to ratio 1.
    const std::vector<Counts> full = levelsOf(multiresolution);
    printLevels(out, "full form", 0.0, names, full);
    for (size_t i = 0; i < full.size() && i < input.size(); ++i)
        if (full[i].faces != input[i].faces || full[i].points != input[i].points) {
            std::fprintf(out, "FAILED: %s does not show its full form\n", names[i].c_str());
            ++failures;
        }

    // The order matters: down in steps to the minimum, up again part of the way and then fully, so
    // that both directions are replayed. The last ratio must stay 0.3, because the frozen scene
    // below is labelled with it.
    const double ratios[] = {0.5, 0.25, 0.1, 0.0, 0.6, 1.0, 0.3};
    std::vector<Counts> last;
    for (double ratio : ratios) {
        start = clock::now();
        optimizer.SetMultiresolutionRatio(ratio, 0, OPTIMIZE_TO_FACE_RATIO);
        // The clock is read before the levels are gathered and printed, so only the replay is
        // timed.
        const double replay = millisecondsSince(start);
        last = levelsOf(multiresolution);
        // Rounded, not truncated: a product such as 0.29 * 100 comes out just below the whole
        // number and would lose one per cent.
        const std::string title = "replay to " + std::to_string(int(std::lround(ratio * 100))) + " %";
        printLevels(out, title.c_str(), replay, names, last);
        if (ratio == 1.0)
            for (size_t i = 0; i < last.size(); ++i)
                if (last[i].faces != full[i].faces || last[i].points != full[i].points) {
                    std::fprintf(out, "FAILED: %s does not come back to its full form\n", names[i].c_str());
                    ++failures;
                }
        // Ratio 0 must reach the recorded minimum, compared as face totals over the whole scene.
        // The exact comparison works because the ratio is the literal from the list.
        if (ratio == 0.0 && optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_CURRENT_FACES) !=
                                optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_MIN_FACES)) {
            std::fprintf(out, "FAILED: ratio 0 does not show the reduced meshes\n");
            ++failures;
        }
    }

    start = clock::now();
    C3DScene* frozen = optimizer.GetScene(GET_SCENE_FROZEN);
    const double freeze = millisecondsSince(start);
    printLevels(out, "frozen at 30 %", freeze, names, levelsOf(frozen));
    // Only the total of faces is compared, with the level left by the last replay; a replay
    // between the freeze and this check would upset it.
    if (!frozen || frozen->GetFaceNbr() != optimizer.GetMultiresolutionInfo(MULTIRESOLUTION_CURRENT_FACES)) {
        std::fprintf(out, "FAILED: the frozen scene does not hold the levels shown\n");
        ++failures;
    }
    std::fprintf(out, "  progress reports: %d statuses, %d ranges, %d positions, %d cancel polls\n",
                 reports[ZENTRIM_PROGRESS_OBJECT] + reports[ZENTRIM_PROGRESS_MULTIRESOLUTION], reports[ZENTRIM_PROGRESS_RANGE],
                 reports[ZENTRIM_PROGRESS_POSITION], reports[ZENTRIM_PROGRESS_CHECK_CANCEL]);
    std::fprintf(out, failures ? "Sample scene: FAILED\n" : "Sample scene: all levels as expected\n");
    return failures ? 1 : 0;
}

}  // namespace bench
