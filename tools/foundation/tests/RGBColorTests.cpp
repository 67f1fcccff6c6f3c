// Colour values: construction and conversion, the wrapping byte arithmetic, the colour
// model with Darken and Lighten, and the four-byte archive record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MemFile.h"
#include "tools/foundation/RGBColor.h"
#include "platform/core/tests/TextPrinting.h"

namespace {

// The fields follow the index order color[0] to color[3]. Ints let the tables give expected bytes
// in plain braces without casts.
struct Bytes { int r, g, b, a; };

// Uses EXPECT rather than ASSERT, so a wrong red does not hide what happened to the other
// channels. The label tells which table row failed, as the row itself is not printed.
void expectColor(const CRGBColor& color, Bytes expected, const char* what) {
    EXPECT_EQ(color[0], expected.r) << what;
    EXPECT_EQ(color[1], expected.g) << what;
    EXPECT_EQ(color[2], expected.b) << what;
    EXPECT_EQ(color[3], expected.a) << what;
}

TEST(CRGBColor, ConstructsFromEveryForm) {
    // The fourth byte is 40 rather than 255, so the row "buffer of 3" would show it if the alpha
    // were read from the buffer.
    const BYTE four[] = {10, 20, 30, 40};
    struct Case { const char* what; CRGBColor color; Bytes expected; };
    // A COLORREF holds red in its low byte, so 0x00336699 gives red 0x99. Floats are multiplied by
    // the last argument and cut: 0.5 * 255 = 127.5 gives 127. Products past a byte keep their low
    // eight bits: 2 * 200 = 400 gives 400 - 256 = 144, and -1 gives 255. The 255 and 0 expected
    // for 1e30 and -1e30 are the low bytes of the largest and smallest 32-bit int.
    const Case cases[] = {
        {"default", CRGBColor(), {0, 0, 0, 255}},
        {"three bytes", CRGBColor(BYTE(1), BYTE(2), BYTE(3)), {1, 2, 3, 255}},
        {"four bytes", CRGBColor(1, 2, 3, 4), {1, 2, 3, 4}},
        {"COLORREF", CRGBColor(COLORREF(0x00336699)), {0x99, 0x66, 0x33, 255}},
        {"COLORREF high byte ignored", CRGBColor(COLORREF(0xFF010203)), {3, 2, 1, 255}},
        {"buffer of 3", CRGBColor(four, 3), {10, 20, 30, 255}},
        {"buffer of 4", CRGBColor(four, 4), {10, 20, 30, 40}},
        {"floats", CRGBColor(1.0f, 0.5f, 0.25f, 255.0f), {255, 127, 63, 255}},
        {"floats with alpha", CRGBColor(1.0f, 0.5f, 0.25f, 0.1f, 255.0f), {255, 127, 63, 25}},
        {"floats truncate, not round", CRGBColor(0.999f, 0.0039f, 0.5f, 255.0f), {254, 0, 127, 255}},
        {"floats wrap past 255", CRGBColor(2.0f, 1.0f, 0.0f, 200.0f), {144, 200, 0, 255}},
        {"negative floats wrap", CRGBColor(-1.0f, 0.0f, 0.0f, 1.0f), {255, 0, 0, 255}},
        {"huge and NaN floats stay defined", CRGBColor(1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f, 1.0f),
         {255, 0, 0, 255}},
    };
    for (const Case& c : cases)
        expectColor(c.color, c.expected, c.what);
}

TEST(CRGBColor, ConvertsToWindowsColourAndCompares) {
    // The default colour has alpha 255, so a result of 0 also shows that the alpha does not reach
    // the high byte.
    EXPECT_EQ(COLORREF(CRGBColor()), 0u);
    EXPECT_EQ(COLORREF(CRGBColor(0x99, 0x66, 0x33, 0x12)), 0x00336699u);   // alpha dropped
    EXPECT_TRUE(CRGBColor(1, 2, 3, 4) == CRGBColor(1, 2, 3, 4));
    EXPECT_TRUE(CRGBColor(1, 2, 3, 4) != CRGBColor(1, 2, 3, 5));           // alpha counts
    EXPECT_TRUE(CRGBColor(1, 2, 3, 4) != CRGBColor(0, 2, 3, 4));
}

TEST(CRGBColor, SetsAndGetsComponentArrays) {
    // The calls below share this one object, and each expectation builds on the state the call
    // before it left. Alpha 9 appears in no input array, so finding it later proves that it was
    // kept.
    CRGBColor color(9, 9, 9, 9);
    const float floats[] = {0.5f, 0.25f, 1.0f, 0.0f};
    color.SetColor3(floats, 255.0f);
    expectColor(color, {127, 63, 255, 9}, "SetColor3 keeps alpha");
    const double doubles[] = {0.1, 0.2, 0.3, 0.4};
    color.SetColor4(doubles, 100.0f);
    expectColor(color, {10, 20, 30, 40}, "SetColor4 double");
    // The scale multiplies here too: 0.25 * 2 = 0.5 is cut to 0. Unlike SetColor3, this call
    // replaces the alpha, with 0.0 * 2 = 0.
    color.SetColor4(floats, 2.0f);
    expectColor(color, {1, 0, 2, 0}, "SetColor4 float");
    const BYTE bytes[] = {5, 6, 7, 8};
    color.SetColor4(bytes);
    expectColor(color, {5, 6, 7, 8}, "SetColor4 bytes");
    // The alpha was 8 before this call. A COLORREF carries none, so it goes back to 255 instead of
    // staying.
    color.SetColor(COLORREF(0x00010203));
    expectColor(color, {3, 2, 1, 255}, "SetColor COLORREF");

    // The channels are multiples of 51, a fifth of 255, so the divisions below give short values
    // such as 51 / 255 = 0.2.
    color = CRGBColor(51, 102, 204, 255);
    int ints[4];
    color.GetColor4(ints);
    EXPECT_EQ(ints[2], 204);
    float out[4];
    // The getter divides by the scale where the setters multiply by it. It returns the caller's
    // array, so the call can stand directly as an argument.
    EXPECT_EQ(color.GetColor4f(out, 255.0f), out);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    double outD[4];
    // The scale need not be 255, and results may exceed 1: 102 / 51 = 2.
    color.GetColor4d(outD, 51.0f);
    EXPECT_DOUBLE_EQ(outD[1], 2.0);
    float r, g, b, a;
    // Normalize takes no scale; its results are those of a division by 255, as in 204 / 255 = 0.8.
    color.Normalize(r, g, b, a);
    EXPECT_FLOAT_EQ(b, 0.8f);
    EXPECT_FLOAT_EQ(a, 1.0f);
}

TEST(CRGBColor, ArithmeticWrapsModulo256) {
    struct Case { const char* what; CRGBColor color; Bytes expected; };
    // The compound operators change their object, so their results are prepared here and the table
    // holds the finished colours.
    CRGBColor scaled(200, 100, 10, 200);
    scaled *= 2.0f;
    CRGBColor halved(200, 101, 3, 255);
    halved *= 0.5f;
    // The compound form scales the alpha like the other channels, 200 * 2 = 400 giving 144, while
    // the binary operators ignore both alphas and set 255. Sums and differences keep the low byte:
    // 200 + 100 = 300 gives 44, and 0 - 255 = -255 gives 1.
    const Case cases[] = {
        {"*= wraps every byte, alpha too", scaled, {144, 200, 20, 144}},
        {"*= truncates", halved, {100, 50, 1, 127}},
        {"* float sets alpha 255", CRGBColor(200, 100, 10, 7) * 2.0f, {144, 200, 20, 255}},
        {"* double truncates", CRGBColor(3, 5, 7, 7) * 0.5, {1, 2, 3, 255}},
        {"+ wraps", CRGBColor(200, 1, 255, 7) + CRGBColor(100, 2, 1, 9), {44, 3, 0, 255}},
        {"- wraps", CRGBColor(1, 5, 0, 7) - CRGBColor(2, 3, 255, 9), {255, 2, 1, 255}},
    };
    for (const Case& c : cases)
        expectColor(c.color, c.expected, c.what);
}

TEST(ColourModel, ConvertsRGBToHSL) {
    struct Case { float r, g, b; float h, s, l; };
    // In this model l is the largest component and s is (largest - smallest) / largest, so 0.8,
    // 0.4, 0.4 has l 0.8 and s 0.5. The hue is a fraction of the full circle. For 1, 0, 0.5 it
    // would be -1/12, which is brought round to 11/12. Greys and black have no hue and report 0.
    const Case cases[] = {
        {1, 0, 0, 0.0f, 1, 1},
        {0, 1, 0, 1.0f / 3, 1, 1},
        {0, 0, 1, 2.0f / 3, 1, 1},
        {1, 1, 0, 1.0f / 6, 1, 1},
        {0, 1, 1, 0.5f, 1, 1},
        {1, 0, 1, 5.0f / 6, 1, 1},
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0, 0, 0, 0, 0, 0},
        {1, 0.5f, 0, 1.0f / 12, 1, 1},
        {0.8f, 0.4f, 0.4f, 0, 0.5f, 0.8f},
        {1, 0, 0.5f, 11.0f / 12, 1, 1},
    };
    for (const Case& c : cases) {
        // No expected value is negative, so an output that the conversion forgets to write fails
        // the comparison.
        float h = -1, s = -1, l = -1;
        ConvertRGBToHSL(c.r, c.g, c.b, h, s, l);
        EXPECT_NEAR(h, c.h, 1e-6) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(s, c.s, 1e-6) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(l, c.l, 1e-6) << c.r << " " << c.g << " " << c.b;
        // The hue range is half open: 1 would be a second name for red, which has the hue 0.
        EXPECT_LT(h, 1.0f);
    }
}

TEST(ColourModel, ConvertsHSLToRGB) {
    struct Case { float h, s, l; float r, g, b; };
    // The smallest component is l * (1 - s): with s 0.5 and l 0.8 it is 0.4, which is the red of
    // the cyan row. A saturation of 0 gives a grey whatever the hue, and a luminance of 0 or below
    // gives black. The NaN row must come out as hue 0.
    const Case cases[] = {
        {0, 1, 1, 1, 0, 0},
        {1, 1, 1, 1, 0, 0},                    // a hue of 1 is the hue of 0
        {1.0f / 3, 1, 1, 0, 1, 0},
        {2.0f / 3, 1, 0.5f, 0, 0, 0.5f},
        {1.0f / 6, 1, 1, 1, 1, 0},
        {0.5f, 0.5f, 0.8f, 0.4f, 0.8f, 0.8f},
        {0.25f, 0, 0.3f, 0.3f, 0.3f, 0.3f},
        {0.75f, 1, 0, 0, 0, 0},
        {0.5f, 1, -1, 0, 0, 0},
        {1.5f, 1, 1, 0, 1, 1},                 // hues outside [0, 1] go round the circle
        {-0.5f, 1, 1, 0, 1, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        float r = -1, g = -1, b = -1;
        ConvertHSLToRGB(c.h, c.s, c.l, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-6) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(g, c.g, 1e-6) << c.h << " " << c.s << " " << c.l;
        EXPECT_NEAR(b, c.b, 1e-6) << c.h << " " << c.s << " " << c.l;
    }
}

TEST(CRGBColor, DarkensLightensAndReplacesModelComponents) {
    struct Case { const char* what; CRGBColor color; Bytes expected; };
    // Each colour is changed before the table is built, because these methods work in place.
    // Alphas such as 77 and 5 show that the alpha survives the trip through the colour model.
    CRGBColor darker(255, 0, 0, 77);
    darker.Darken(0.25f);
    CRGBColor black(10, 200, 30, 77);
    black.Darken(1.0f);
    CRGBColor lighter(100, 0, 0, 77);
    lighter.Lighten(1.0f);
    CRGBColor lighterGreen(0, 51, 0, 255);
    lighterGreen.Lighten(0.2f);
    CRGBColor greyLighter(100, 100, 100, 255);
    greyLighter.Lighten(0.5f);
    CRGBColor pinkDarker(204, 102, 102, 255);
    pinkDarker.Darken(0.4f);
    CRGBColor hue(255, 0, 0, 5);
    hue.SetHue(1.0f / 3);
    CRGBColor saturation(255, 0, 0, 5);
    saturation.SetSaturation(0.5f);
    CRGBColor luminance(255, 0, 0, 5);
    luminance.SetLuminance(0.5f);
    // Darken subtracts its amount from the luminance and Lighten adds it, with the result held in
    // 0 to 1. Red darkened by 0.25 has 0.75 * 255 = 191.25, cut to 191. Grey 100 lightened by 0.5
    // has (100 / 255 + 0.5) * 255 = 227.5, cut to 227. Pink goes from luminance 0.8 to 0.4, which
    // halves all three channels.
    const Case cases[] = {
        {"Darken 0.25 of red", darker, {191, 0, 0, 77}},
        {"Darken below 0 gives black", black, {0, 0, 0, 77}},
        {"Lighten 1 of a saturated colour", lighter, {255, 0, 0, 77}},
        {"Lighten 0.2 of dark green", lighterGreen, {0, 102, 0, 255}},
        {"Lighten of a grey", greyLighter, {227, 227, 227, 255}},
        {"Darken of pink keeps hue and saturation", pinkDarker, {102, 51, 51, 255}},
        {"SetHue", hue, {0, 255, 0, 5}},
        {"SetSaturation", saturation, {255, 127, 127, 5}},
        {"SetLuminance", luminance, {127, 0, 0, 5}},
    };
    for (const Case& c : cases)
        expectColor(c.color, c.expected, c.what);

    const CRGBColor sample(204, 102, 102, 255);
    EXPECT_NEAR(sample.GetHue(), 0.0f, 1e-6);
    EXPECT_NEAR(sample.GetSaturation(), 0.5f, 1e-6);
    EXPECT_NEAR(sample.GetLuminance(), 0.8f, 1e-6);
    EXPECT_NEAR(CRGBColor(0, 255, 0, 255).GetHue(), 1.0f / 3, 1e-6);
    // Equal channels make the difference zero, so the saturation is exactly 0 and needs no
    // tolerance.
    EXPECT_EQ(CRGBColor(128, 128, 128, 255).GetSaturation(), 0.0f);
}

TEST(CRGB32Color, SumsColoursAndAveragesThem) {
    CRGB32Color sum;
    EXPECT_EQ(sum[3], 0xFFFFFFu);
    // Assignment also replaces the initial alpha of 0xFFFFFF. Otherwise the alpha total of 40 + 80
    // + 120 = 240 below would be far off.
    sum = CRGBColor(10, 20, 30, 40);
    sum += CRGBColor(20, 40, 60, 80);
    sum += CRGBColor(30, 60, 255, 120);
    EXPECT_EQ(sum[0], 60u);
    EXPECT_EQ(sum[2], 345u);
    EXPECT_EQ(sum[3], 240u);
    // The sums are wider than a byte, so blue can reach 345 and still give the true mean, 345 / 3
    // = 115.
    expectColor(sum.ConvertToRGBColor(3.0f), {20, 40, 115, 80}, "mean of three");
    // Converting clamps, unlike the wrapping arithmetic of CRGBColor: blue 345 becomes 255, not
    // 345 - 256 = 89.
    expectColor(sum.ConvertToRGBColor(1.0f), {60, 120, 255, 240}, "clamped to a byte");
    expectColor(sum.ConvertToRGBColor(0.0f), {60, 120, 255, 240}, "divisor 0 counts as 1");
    sum -= CRGBColor(30, 60, 255, 120);
    EXPECT_EQ(sum[2], 90u);
    sum *= 0.5f;
    EXPECT_EQ(sum[0], 15u);
    EXPECT_EQ(sum[1], 30u);
    EXPECT_EQ(sum[2], 45u);
    CRGB32Color small(1, 2, 3);
    EXPECT_EQ(small[3], 0xFFFFFFu);
    small -= CRGBColor(2, 0, 0, 0);
    EXPECT_EQ(small[0], 0xFFFFFFFFu);      // unsigned, wraps
}

std::vector<BYTE> storeColor(CRGBColor color) {
    CMemFile file;
    {
        // The archive buffers its output, so the inner block ends its life, and flushes it, before
        // the length is taken.
        CArchive ar(&file, CArchive::store);
        color.Serialize(ar);
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    // Writing left the position at the end, where a read would return nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Loads a colour from the bytes; false when the archive raised an exception.
bool loadColor(std::vector<BYTE> bytes, CRGBColor& color, int& cause) {
    // The file works on the buffer of the by-value parameter, which lives until the function
    // returns.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        // The archive is declared inside the try block, so it is destroyed before the handler runs
        // and before the file goes away.
        CArchive ar(&file, CArchive::load);
        color.Serialize(ar);
    } catch (CArchiveException* e) {
        // The cause has to be copied first, because Delete releases the exception object. On
        // success the caller's cause is left untouched.
        cause = e->m_cause;
        e->Delete();
        return false;
    }
    return true;
}

TEST(CRGBColor, ArchivesItsFourBytes) {
    // The record is the four channels in index order, with no header or version before them.
    EXPECT_EQ(storeColor(CRGBColor(1, 2, 3, 4)), (std::vector<BYTE>{0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(storeColor(CRGBColor()), (std::vector<BYTE>{0x00, 0x00, 0x00, 0xFF}));

    CRGBColor color;
    int cause = 0;
    ASSERT_TRUE(loadColor({0xFE, 0x10, 0x00, 0x80}, color, cause));
    expectColor(color, {0xFE, 0x10, 0x00, 0x80}, "loaded");
}

TEST(CRGBColor, ATruncatedArchiveRaisesAndKeepsTheColour) {
    // Lengths 0 to 3 stop before each of the four channels in turn.
    for (size_t length = 0; length < 4; ++length) {
        CRGBColor color(9, 8, 7, 6);
        int cause = 0;
        // The filler 0x55 differs from all four channels, so a channel assigned before the whole
        // record was read would show up below.
        const std::vector<BYTE> bytes(length, 0x55);
        EXPECT_FALSE(loadColor(bytes, color, cause)) << length;
        EXPECT_EQ(cause, CArchiveException::endOfFile) << length;
        expectColor(color, {9, 8, 7, 6}, "after a truncated archive");
    }
}

}  // namespace
