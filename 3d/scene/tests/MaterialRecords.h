#pragma once
// Material and map records written out by hand, field by field, for the archive tests of
// the materials, their table and their maps.
#include <string>
#include <string_view>

#include "3d/geometry/tests/ArchiveBytes.h"

namespace scene_test {

using geometry_test::Bytes;

// An archived string in the wide form: FF, FFFE, a one-byte length in units, UTF-16LE.
inline Bytes& wideString(Bytes& b, std::u16string_view text) {
    b.vec().push_back(0xFF);
    b.u16(0xFFFE);
    b.vec().push_back(static_cast<BYTE>(text.size()));
    for (char16_t unit : text) b.u16(unit);
    return b;
}

// The narrow form of older files: a one-byte length in bytes, then Windows-1252 text.
inline Bytes& narrowString(Bytes& b, std::string_view text) {
    b.vec().push_back(static_cast<BYTE>(text.size()));
    for (char c : text) b.vec().push_back(static_cast<BYTE>(c));
    return b;
}

inline Bytes& rgba(Bytes& b, BYTE r, BYTE g, BYTE bl, BYTE a) {
    for (BYTE v : {r, g, bl, a}) b.vec().push_back(v);
    return b;
}

// The fields of a map record after the file name.
struct MapRecord {
    std::uint32_t type = 1;
    std::uint32_t projection = 2;
    std::uint32_t axis = 1;
    float translation[3] = {0, 0, 0};  // the rest of the matrix is the identity
    std::uint32_t tileFlags = 0;
    float tile[3] = {1, 1, 1};
    std::uint32_t loadState = 0;
    std::uint32_t channel = 0xFFFFFFFF;
};

inline Bytes& mapRecordAfterName(Bytes& b, const MapRecord& r) {
    b.u32(r.type).u32(r.projection).u32(r.axis);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) b.f32(col == 3 && row < 3 ? r.translation[row] : row == col ? 1.0f : 0.0f);
    b.u32(r.tileFlags).f32(r.tile[0]).f32(r.tile[1]).f32(r.tile[2]);
    return b.u32(r.loadState).u32(r.channel);
}

// A material record with construction colours and factors, a name, and optionally a
// diffuse map (its record follows the diffuse colour's presence word).
inline Bytes& materialRecord(Bytes& b, std::u16string_view name, std::uint32_t id, const MapRecord* diffuse = nullptr,
                             std::u16string_view mapFile = u"") {
    b.u32(0x400);  // flags
    wideString(b, name);
    rgba(b.f32(1.0f), 30, 30, 30, 255).u32(0);
    rgba(b.f32(0.5f), 192, 192, 192, 255).u32(diffuse ? 1 : 0);
    if (diffuse) mapRecordAfterName(wideString(b, mapFile), *diffuse);
    rgba(b.f32(0.25f), 192, 192, 192, 255).u32(0);
    b.f32(0.0f).u32(0);             // transparency and its map
    b.f32(1.0f).u32(0xFFFFFFFF);    // vertex-colour weight and channel
    b.f32(-1.0f);                   // smooth angle
    return b.u32(id);
}

}  // namespace scene_test
