#pragma once
// The options of one scene read or save: the flags word with the bits the parser or the
// format always sets and those it proposes when nothing is stored yet, the property bag in
// which they are remembered per file class ('FLAG' holds the flags), and, for a save, the
// export copy and the limits and name rules of the export preparation. The IO front end
// fills them, the options dialogs change them and the parsers read them.
#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/IoOptions.h"

class C3DScene;

// Import flags; the other bits belong to the parser.
enum _SCENE_IMPORT_FLAGS : UINT {
    IMPORT_WELD_POINTS = 1,  // the clean-up welds coincident points; never stored
};

// Export flags: what the export preparation does to the copy it hands the writer.
enum _SCENE_EXPORT_FLAGS : UINT {
    EXPORT_REMOVE_GROUPS = 0x1,
    EXPORT_SKIP_CURVES = 0x2,
    EXPORT_SKIP_PATCHES = 0x4,
    EXPORT_SKIP_POLYGONS = 0x8,
    EXPORT_SKIP_UVW = 0x10,
    EXPORT_SKIP_VERTEX_COLORS = 0x20,
    EXPORT_SKIP_SPEC_NORMALS = 0x40,
    EXPORT_HIDDEN_OBJECTS = 0x100,
    EXPORT_CLEAN_GROUPS = 0x200,
    EXPORT_TRIANGULATE = 0x400,
    EXPORT_QUADRANGULATE = 0x800,
    EXPORT_DISCONNECT_FACES = 0x1000,
    EXPORT_CONCATENATE = 0x2000,
    EXPORT_PATCHES_SUBDIVIDED = 0x4000,
    EXPORT_PATCHES_UNSUBDIVIDED = 0x8000,
    EXPORT_RENAME = 0x10000,
    EXPORT_GENERATE_UVW = 0x20000,
    EXPORT_GLOBALIZE_UVW = 0x40000,
    EXPORT_WORLD_COORDINATES = 0x80000,
    EXPORT_USE_SCENE = 0x1000000,
    // What the format requires rather than what the user chose: never remembered.
    EXPORT_FORMAT_REQUIREMENTS = 0x5220F,
};

class CSceneImportOptions : public CIoOptions {
public:
    static constexpr UINT kFlagsID = 'FLAG';

    CSceneImportOptions() : CIoOptions(1) {}

    // 'FLAG' = flags without the weld bit, into the bag; the bag.
    CCustomData& SaveToData();
    // The bag copied, the flags read from its 'FLAG' (0 without) less the weld bit.
    void InitFromData(const CCustomData& data);

    CCustomData customData;  // the options as stored: 'FLAG' and what the parser keeps
    UINT flags = 0;          // _SCENE_IMPORT_FLAGS and the parser's bits
    UINT forced = 0;         // bits the parser always sets
    UINT defaults = 0;       // bits the parser sets while nothing is stored
};

class CSceneExportOptions : public CIoOptions {
public:
    static constexpr UINT kFlagsID = 'FLAG';
    static constexpr UINT kNoLimit = 0xFFFFFFFFu;

    CSceneExportOptions() : CIoOptions(0) {}

    // 'FLAG' = flags without the format requirements, into the bag; the bag.
    CCustomData& SaveToData();
    // The bag copied, the flags read from its 'FLAG' (0 without) less the format
    // requirements.
    void InitFromData(const CCustomData& data);

    C3DScene* exportScene = nullptr;  // the copy the export preparation made; not owned here
    CCustomData customData;           // 'FLAG' and what the parser keeps
    UINT flags = 0;                   // _SCENE_EXPORT_FLAGS
    UINT swapMode = 0;                // axis swap and mirror mode
    UINT forced = 0;                  // bits the format imposes
    UINT defaults = 0;                // bits the format proposes while nothing is stored
    UINT maxPoints = kNoLimit;        // per object
    UINT maxFaces = kNoLimit;         // per object
    UINT objectNameRule = 0;          // bits 0-23 the longest name, 24-31 the name options
    UINT materialNameRule = 0;
    CString fileName;                 // the target file
};
