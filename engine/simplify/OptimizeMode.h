#pragma once
// The mode word of an optimizable object: what its reduction protects, freezes, keeps and
// records. The setters of C3DExtObject keep at most one bit set in each of the groups
// border mode, normal mode, selection and symmetry (passing OPTIMIZE_SYMMETRY_ALL with
// on = 1 sets all three symmetry bits).
#include "platform/core/WinTypes.h"

enum _OPTIMIZE_MODE : UINT {
    OPTIMIZE_NONE = 0,
    OPTIMIZE_FREEZE_SELECTED = 0x1,         // selected points (point flag 1) stay
    OPTIMIZE_FREEZE_UNSELECTED = 0x2,       // points without point flag 1 stay
    OPTIMIZE_USER_FLAG = 0x4,               // stored only; changing it forces a full set-up
    OPTIMIZE_WORK_ON_COPY = 0x8,            // the optimized lists are the object's own
    OPTIMIZE_BORDER_REDUCE = 0x10,          // borders reduced like any point
    OPTIMIZE_BORDER_PROTECT = 0x20,         // move factors and constraint planes hold borders
    OPTIMIZE_BORDER_FREEZE = 0x40,          // border points stay
    OPTIMIZE_KEEP_UVW = 0x80,               // texture channels follow the contractions
    OPTIMIZE_FREEZE_UV_SEAMS = 0x100,       // points on a texture seam stay
    OPTIMIZE_KEEP_VC = 0x800,               // vertex-colour channels follow
    OPTIMIZE_FREEZE_VC_FRONTIERS = 0x1000,  // points on a colour frontier stay
    OPTIMIZE_KEEP_NORMALS = 0x8000,         // the specified normals follow
    OPTIMIZE_NORMAL_REDUCE = 0x10000,       // normal breaks reduced like any point
    OPTIMIZE_NORMAL_PROTECT = 0x20000,      // constraint planes hold normal breaks (default)
    OPTIMIZE_NORMAL_FREEZE = 0x40000,       // normal-break points stay
    OPTIMIZE_SYMMETRY_XY = 0x80000,         // mirrored across the XY plane (z)
    OPTIMIZE_SYMMETRY_XZ = 0x100000,        // mirrored across the XZ plane (y)
    OPTIMIZE_SYMMETRY_YZ = 0x400000,        // mirrored across the YZ plane (x)
    OPTIMIZE_COMPACTNESS_TEST = 0x800000,   // a contraction may not spoil triangle shapes
    OPTIMIZE_FLIP_TEST = 0x1000000,         // a contraction may not turn a face over
    OPTIMIZE_FREEZE_MATERIAL_SEAMS = 0x2000000,  // points where materials meet stay
    OPTIMIZE_POINT_TARGET = 0x10000000,     // the target counts points, not faces
    OPTIMIZE_ENDS_ONLY = 0x20000000,        // the merged point is one of the two ends
    OPTIMIZE_RECORD_HISTORY = 0x40000000,   // every contraction goes into the history
    OPTIMIZE_DEFER_COST_LIST = 0x80000000,  // the cost list waits for a forced preparation

    OPTIMIZE_SELECTION_MODES = 0x3,
    OPTIMIZE_BORDER_MODES = 0x70,
    OPTIMIZE_NORMAL_MODES = 0x70000,
    OPTIMIZE_SYMMETRY_ALL = 0x580000,
};

// How SetOptimizeMode (how, bit, on) applies a bit.
enum OptimizerNewState : int {
    OPTIMIZER_WORKING_COPY = 1,  // bit 8 with its lists, or any bit without state change
    OPTIMIZER_FULL_REINIT = 2,   // the bit, then quadrics and costs again
    OPTIMIZER_REPREPARE = 3,     // the word unchanged, the cost list again
    OPTIMIZER_SELECTION = 4,     // the selection mode (bit 1 or 2)
    OPTIMIZER_OPTION = 5,        // an option bit with the rules of its group
};

// The words the two callers give: the optimizer window (0xC1800020 with the working copy)
// and the batch's defaults. On a mesh without texture coordinates SetOptimizeMode reduces
// the batch word to 0x03800024.
constexpr UINT kOptimizerWindowMode = 0xC1800028u;
constexpr UINT kBatchDefaultMode = 0x238001A4u;
