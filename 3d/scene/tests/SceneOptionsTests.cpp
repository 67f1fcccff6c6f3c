// The scene IO options as data: their defaults, and the flags word remembered in the bag's
// 'FLAG' without the bits that hold for one run only.
#include <gtest/gtest.h>

#include "3d/scene/SceneOptions.h"

namespace {

TEST(SceneImportOptions, TheWeldBitIsNeverRemembered) {
    // The two halves mirror each other: SaveToData clears bit 0 on the way into the bag, and
    // InitFromData clears it again on the way out.
    CSceneImportOptions options;
    EXPECT_EQ(options.loading, 1);
    EXPECT_EQ(options.flags, 0u);
    options.customData.SetUInt('PARS', 4);
    options.flags = 0x31;
    CCustomData& stored = options.SaveToData();
    // The result is the options' own bag, not a copy, so the 'PARS' entry set before stays beside
    // 'FLAG'.
    EXPECT_EQ(&stored, &options.customData);
    UINT flags = 0;
    ASSERT_EQ(stored.GetUInt('FLAG', flags), 1);
    EXPECT_EQ(flags, 0x30u);
    EXPECT_EQ(options.flags, 0x31u) << "the run keeps its weld bit";

    CCustomData bag;
    // Such a bag could hold the bit from elsewhere: 0xFFFFFFFF is read as 0xFFFFFFFE.
    bag.SetUInt('FLAG', 0xFFFFFFFF);
    bag.SetUInt('PARS', 9);
    CSceneImportOptions read;
    read.InitFromData(bag);
    EXPECT_EQ(read.flags, 0xFFFFFFFEu);
    UINT parser = 0;
    EXPECT_EQ(read.customData.GetUInt('PARS', parser), 1);
    EXPECT_EQ(parser, 9u);

    // A nonzero start shows that an empty bag resets the flags; the 'PARS' entry read before is
    // dropped too.
    read.flags = 5;
    read.InitFromData(CCustomData());
    EXPECT_EQ(read.flags, 0u) << "no 'FLAG', no flags";
    EXPECT_FALSE(read.customData.HasData());
}

TEST(SceneExportOptions, DefaultsAndTheFormatBitsThatAreNeverRemembered) {
    CSceneExportOptions options;
    EXPECT_EQ(options.loading, 0);
    EXPECT_EQ(options.exportScene, nullptr);
    EXPECT_EQ(options.maxPoints, 0xFFFFFFFFu);
    EXPECT_EQ(options.maxFaces, 0xFFFFFFFFu);
    EXPECT_EQ(options.flags | options.swapMode | options.forced | options.defaults, 0u);
    EXPECT_EQ(options.objectNameRule | options.materialNameRule, 0u);
    EXPECT_TRUE(options.fileName.IsEmpty());

    struct Case { UINT flags; UINT stored; };
    // The excluded bits add up to 0x5220F, and 0xFFFFFFFF without them is 0xFFFADDF0.
    const Case cases[] = {
        {0xFFFFFFFF, 0xFFFADDF0},
        // 1, 2, 4, 8, 0x200, 0x2000, 0x10000 and 0x40000 are what the format requires.
        {0x5220F, 0},
        {0x80000 | 0x1000 | 0x100 | 0x40 | 0x20 | 0x10 | 0x4000, 0x80000 | 0x1000 | 0x100 | 0x40 | 0x20 | 0x10 | 0x4000},
        {0x400 | 0x2, 0x400},
    };
    for (const Case& c : cases) {
        // One options object serves all rows, so each save must overwrite the last 'FLAG'. The
        // second row stores 0, and the entry must still be found.
        options.flags = c.flags;
        UINT stored = 0;
        ASSERT_EQ(options.SaveToData().GetUInt('FLAG', stored), 1);
        EXPECT_EQ(stored, c.stored) << std::hex << c.flags;
        CSceneExportOptions read;
        CCustomData bag;
        bag.SetUInt('FLAG', c.flags);
        read.InitFromData(bag);
        EXPECT_EQ(read.flags, c.stored) << std::hex << c.flags;
    }
}

}  // namespace
