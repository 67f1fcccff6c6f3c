#pragma once
// Helpers of the key tests: the pieces of key records written out by hand, and matrix
// comparisons.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "3d/geometry/Matrix.h"
#include "3d/geometry/tests/ArchiveBytes.h"

namespace key_test {

using geometry_test::Bytes;
using geometry_test::loadBytes;
using geometry_test::loadError;
using geometry_test::storeBytes;

constexpr double kPi = 3.14159265358979323846;

inline Bytes& i64(Bytes& b, std::int64_t v) {
    const auto bits = static_cast<std::uint64_t>(v);
    return b.u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
}

// An empty property bag as the bag archive writes it: the magic 'CUS4' and length 0.
inline Bytes& emptyBag(Bytes& b) {
    return b.u32(0x43555334).u32(0);
}

// A vector or axis record: flags, then x, y, z.
inline Bytes& vector3(Bytes& b, std::uint32_t flags, float x, float y, float z) {
    return b.u32(flags).f32(x).f32(y).f32(z);
}

inline void expectMatrixNear(const C4x4Matrix& actual, const C4x4Matrix& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "entry " << i;
}

inline C4x4Matrix rotation(float angle, float x, float y, float z) {
    C4x4Matrix m(1);
    m.InitRotation(angle, x, y, z);
    return m;
}

// What a load raised: the cause of a CArchiveException, or a CFileException (the bag's
// answer to a damaged bag), or nothing.
struct LoadOutcome {
    int archiveCause = -1;
    bool fileError = false;
    bool Threw() const { return archiveCause >= 0 || fileError; }
};

inline LoadOutcome loadOutcome(std::vector<BYTE> bytes, const std::function<void(CArchive&)>& read) {
    LoadOutcome outcome;
    try {
        loadBytes(std::move(bytes), read);
    } catch (CArchiveException* e) {
        outcome.archiveCause = e->m_cause;
        e->Delete();
    } catch (CFileException* e) {
        outcome.fileError = true;
        e->Delete();
    }
    return outcome;
}

}  // namespace key_test
