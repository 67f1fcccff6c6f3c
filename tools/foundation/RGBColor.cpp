// Colour values: conversions between bytes, Windows colour values, floats and the
// hue/saturation/value model. Scaled components are truncated toward zero and keep their
// low byte, so values outside 0..255 wrap rather than clamp.
#include "tools/foundation/RGBColor.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/Archive.h"
#include "tools/foundation/ResourceText.h"

namespace {

constexpr UINT IDS_COLOR_COMPONENTS = 5260;   // "R : % d  G : %d  B : %d"

// Truncates toward zero through a 64-bit integer, so that any float (huge, negative,
// NaN) converts without undefined behaviour; the caller keeps the low bits it needs.
std::int64_t truncateWide(double value) {
    // NaN has to be caught first, since it fails both range tests below and would reach the cast.
    if (std::isnan(value))
        return 0;
    // 9.2e18 lies just under 2^63, so whatever passes both tests fits the 64-bit integer.
    if (value >= 9.2e18)
        return INT64_MAX;
    if (value <= -9.2e18)
        return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// 300.7 truncates to 300 and is stored as 44; -1.5 truncates to -1 and is stored as 255.
BYTE scaledByte(double value) {
    return static_cast<BYTE>(static_cast<std::uint64_t>(truncateWide(value)) & 0xFF);
}

UINT scaledUint(double value) {
    return static_cast<UINT>(static_cast<std::uint64_t>(truncateWide(value)) & 0xFFFFFFFFu);
}

}  // namespace

// The hue is found as a position 0 to 6 around the colour circle, then divided by 6. For (1, 0.5,
// 0) red is largest and blue smallest, gc is 0.5, so the position is 1 - 0.5 = 0.5 and the hue
// about 0.083.
void ConvertRGBToHSL(float r, float g, float b, float& h, float& s, float& l) {
    const float maxValue = std::fmax(r, std::fmax(g, b));
    const float minValue = std::fmin(r, std::fmin(g, b));
    l = maxValue;
    // Black would divide by zero in the saturation and greys in the hue. Both get hue 0, so the
    // hue a colour had before it became grey cannot be recovered.
    if (maxValue == 0.0f || maxValue == minValue) {
        h = 0.0f;
        s = 0.0f;
        return;
    }
    s = 1.0f - minValue / maxValue;
    const float d = maxValue - minValue;
    const float rc = (maxValue - r) / d;
    const float gc = (maxValue - g) / d;
    const float bc = (maxValue - b) / d;
    if (r == maxValue)
        h = (g == minValue) ? 5.0f + bc : 1.0f - gc;
    else if (b == maxValue)
        h = (r == minValue) ? 3.0f + gc : 5.0f - rc;
    else
        h = (b == minValue) ? 1.0f + rc : 3.0f - bc;
    h /= 6.0f;
    // Pure red has green as smallest and bc = 1, which gives position 6 and hue 1; this brings it
    // back to 0.
    if (h >= 1.0f)
        h -= 1.0f;
}

// Inverse of ConvertRGBToHSL. For h 0.25, s 0.5, l 0.8 the position is 1.5, so sector 1 with f
// 0.5; m is 0.4, n 0.2 and down 0.6, giving (0.6, 0.8, 0.4).
void ConvertHSLToRGB(float h, float s, float l, float& r, float& g, float& b) {
    // Written as a negation so that a NaN luminance gives black too.
    if (!(l > 0.0f)) {
        r = g = b = 0.0f;
        return;
    }
    // The hue is circular; one outside [0, 1] (or NaN) is brought back into it so that the
    // sector index below stays in range.
    if (!(h >= 0.0f && h <= 1.0f)) {
        // Keeps the fractional part: 1.25 becomes 0.25 and -0.25 becomes 0.75.
        h = std::isfinite(h) ? h - std::floor(h) : 0.0f;
    }
    // A hue of exactly 1 gives 6 with f = 0, which the default case turns into the same red as hue
    // 0.
    const int i = static_cast<int>(h * 6.0f);
    const float f = h * 6.0f - static_cast<float>(i);
    const float m = (1.0f - s) * l;
    const float n = (l - m) * f;
    // Across a sector one component stays at l and one at m, while the third falls from l to m
    // (down) or rises from m to l (up).
    const float down = l - n;
    const float up = n + m;
    switch (i) {
    case 1: r = down; g = l; b = m; break;
    case 2: r = m; g = l; b = up; break;
    case 3: r = m; g = down; b = l; break;
    case 4: r = up; g = m; b = l; break;
    case 5: r = l; g = m; b = down; break;
    default: r = l; g = up; b = m; break;       // 0 and 6
    }
}

// Any count other than 3 reads four bytes, so the buffer must hold them.
CRGBColor::CRGBColor(const BYTE* components, int count) {
    m_rgba[0] = components[0];
    m_rgba[1] = components[1];
    m_rgba[2] = components[2];
    m_rgba[3] = (count == 3) ? BYTE(255) : components[3];
}

// Alpha takes part: two colours that differ only in transparency are unequal.
bool CRGBColor::operator==(const CRGBColor& other) const {
    return std::memcmp(m_rgba, other.m_rgba, sizeof m_rgba) == 0;
}

void CRGBColor::SetColor(COLORREF color) {
    SetColor(GetRValue(color), GetGValue(color), GetBValue(color), BYTE(255));
}

void CRGBColor::SetColor(BYTE r, BYTE g, BYTE b) {
    m_rgba[0] = r;
    m_rgba[1] = g;
    m_rgba[2] = b;
    m_rgba[3] = 255;
}

void CRGBColor::SetColor(BYTE r, BYTE g, BYTE b, BYTE a) {
    m_rgba[0] = r;
    m_rgba[1] = g;
    m_rgba[2] = b;
    m_rgba[3] = a;
}

// With scale 255 a component of 0.5 gives 127.5 and is stored as 127. Alpha becomes opaque,
// whereas SetColor3 leaves it alone.
void CRGBColor::SetColor(float r, float g, float b, float scale) {
    m_rgba[0] = scaledByte(r * scale);
    m_rgba[1] = scaledByte(g * scale);
    m_rgba[2] = scaledByte(b * scale);
    m_rgba[3] = 255;
}

void CRGBColor::SetColor(float r, float g, float b, float a, float scale) {
    m_rgba[0] = scaledByte(r * scale);
    m_rgba[1] = scaledByte(g * scale);
    m_rgba[2] = scaledByte(b * scale);
    m_rgba[3] = scaledByte(a * scale);
}

void CRGBColor::SetColor4(const BYTE* components) {
    std::memcpy(m_rgba, components, sizeof m_rgba);
}

void CRGBColor::SetColor4(const float* values, float scale) {
    for (int i = 0; i < 4; ++i)
        m_rgba[i] = scaledByte(values[i] * scale);
}

void CRGBColor::SetColor4(const double* values, float scale) {
    for (int i = 0; i < 4; ++i)
        m_rgba[i] = scaledByte(values[i] * scale);
}

void CRGBColor::SetColor3(const float* values, float scale) {
    for (int i = 0; i < 3; ++i)
        m_rgba[i] = scaledByte(values[i] * scale);
}

void CRGBColor::SetColor3(const double* values, float scale) {
    for (int i = 0; i < 3; ++i)
        m_rgba[i] = scaledByte(values[i] * scale);
}

void CRGBColor::GetColor4(int* out) const {
    for (int i = 0; i < 4; ++i)
        out[i] = m_rgba[i];
}

void CRGBColor::GetColor4(BYTE* out) const {
    std::memcpy(out, m_rgba, sizeof m_rgba);
}

void CRGBColor::GetColor4(float* out, float divisor) const {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>(m_rgba[i]) / divisor;
}

float* CRGBColor::GetColor4f(float* out, float divisor) const {
    GetColor4(out, divisor);
    return out;
}

void CRGBColor::GetColor4d(double* out, float divisor) const {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<double>(m_rgba[i]) / static_cast<double>(divisor);
}

void CRGBColor::Normalize(float& r, float& g, float& b) const {
    r = m_rgba[0] / 255.0f;
    g = m_rgba[1] / 255.0f;
    b = m_rgba[2] / 255.0f;
}

void CRGBColor::Normalize(float& r, float& g, float& b, float& a) const {
    Normalize(r, g, b);
    a = m_rgba[3] / 255.0f;
}

// Alpha is scaled as well, unlike in operator*. A factor of 1.5 takes 200 to 300, stored as 44.
CRGBColor& CRGBColor::operator*=(float factor) {
    for (BYTE& component : m_rgba)
        component = scaledByte(static_cast<float>(component) * factor);
    return *this;
}

CRGBColor CRGBColor::operator*(float factor) const {
    return CRGBColor(scaledByte(m_rgba[0] * factor), scaledByte(m_rgba[1] * factor), scaledByte(m_rgba[2] * factor));
}

CRGBColor CRGBColor::operator*(double factor) const {
    return CRGBColor(scaledByte(m_rgba[0] * factor), scaledByte(m_rgba[1] * factor), scaledByte(m_rgba[2] * factor));
}

CRGBColor CRGBColor::operator+(const CRGBColor& other) const {
    return CRGBColor(BYTE(m_rgba[0] + other.m_rgba[0]), BYTE(m_rgba[1] + other.m_rgba[1]), BYTE(m_rgba[2] + other.m_rgba[2]));
}

// 10 - 20 is stored as 246.
CRGBColor CRGBColor::operator-(const CRGBColor& other) const {
    return CRGBColor(BYTE(m_rgba[0] - other.m_rgba[0]), BYTE(m_rgba[1] - other.m_rgba[1]), BYTE(m_rgba[2] - other.m_rgba[2]));
}

void CRGBColor::ConvertToHSL(float& h, float& s, float& l) const {
    float r, g, b;
    Normalize(r, g, b);
    ConvertRGBToHSL(r, g, b, h, s, l);
}

// Saturation and luminance are not limited here, so callers keep them in 0 to 1: a luminance of
// 1.2 would give 306 for the largest component, stored as 50.
void CRGBColor::InitFromHSL(float h, float s, float l) {
    float r, g, b;
    ConvertHSLToRGB(h, s, l, r, g, b);
    m_rgba[0] = scaledByte(r * 255.0f);
    m_rgba[1] = scaledByte(g * 255.0f);
    m_rgba[2] = scaledByte(b * 255.0f);
}

float CRGBColor::GetHue() const {
    float h, s, l;
    ConvertToHSL(h, s, l);
    return h;
}

float CRGBColor::GetSaturation() const {
    float h, s, l;
    ConvertToHSL(h, s, l);
    return s;
}

float CRGBColor::GetLuminance() const {
    float h, s, l;
    ConvertToHSL(h, s, l);
    return l;
}

// A grey has saturation 0 and stays as it is whatever hue is set.
void CRGBColor::SetHue(float hue) {
    float h, s, l;
    ConvertToHSL(h, s, l);
    InitFromHSL(hue, s, l);
}

// A grey reports hue 0, so raising its saturation turns it reddish.
void CRGBColor::SetSaturation(float saturation) {
    float h, s, l;
    ConvertToHSL(h, s, l);
    InitFromHSL(h, saturation, l);
}

// Setting 0 loses hue and saturation with the colour: raising the luminance of the resulting black
// gives a grey.
void CRGBColor::SetLuminance(float luminance) {
    float h, s, l;
    ConvertToHSL(h, s, l);
    InitFromHSL(h, s, luminance);
}

// A luminance of 0 or less gives black through InitFromHSL itself.
void CRGBColor::Darken(float amount) {
    float h, s, l;
    ConvertToHSL(h, s, l);
    // All three components shrink in the same ratio, because m and n in ConvertHSLToRGB are
    // proportional to the luminance.
    InitFromHSL(h, s, l - amount);
}

void CRGBColor::Lighten(float amount) {
    float h, s, l;
    ConvertToHSL(h, s, l);
    // The cap at 1 keeps the largest component at 255; beyond that it would wrap to a dark value.
    InitFromHSL(h, s, std::fmin(l + amount, 1.0f));
}

void CRGBColor::GetString(CString& text) const {
    text = GetString();
}

CString CRGBColor::GetString() const {
    return FormatString(IDS_COLOR_COMPONENTS, int(m_rgba[0]), int(m_rgba[1]), int(m_rgba[2]));
}

void CRGBColor::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        for (BYTE component : m_rgba)
            ar << component;
        return;
    }
    // Read whole before anything changes, so that a short archive leaves the colour as it was.
    BYTE loaded[4];
    for (BYTE& component : loaded)
        ar >> component;
    std::memcpy(m_rgba, loaded, sizeof m_rgba);
}

void CRGB32Color::SetColor(UINT r, UINT g, UINT b) {
    // The same alpha as the constructors without one. ConvertToRGBColor clamps it to 255 for
    // divisors up to 65793.
    SetColor(r, g, b, 0xFFFFFF);
}

void CRGB32Color::SetColor(UINT r, UINT g, UINT b, UINT a) {
    m_rgba[0] = r;
    m_rgba[1] = g;
    m_rgba[2] = b;
    m_rgba[3] = a;
}

// Replaces alpha too, so a sum begun by assigning its first colour averages alpha properly: 100
// and 200 over divisor 2 give 150. A default-constructed sum starts from alpha 0xFFFFFF instead.
CRGB32Color& CRGB32Color::operator=(const CRGBColor& color) {
    for (int i = 0; i < 4; ++i)
        m_rgba[i] = color[i];
    return *this;
}

CRGB32Color& CRGB32Color::operator+=(const CRGBColor& color) {
    for (int i = 0; i < 4; ++i)
        m_rgba[i] += color[i];
    return *this;
}

// A component may pass below zero for a while: 5 - 10 wraps to a huge value, and adding 10 again
// gives 5.
CRGB32Color& CRGB32Color::operator-=(const CRGBColor& color) {
    for (int i = 0; i < 4; ++i)
        m_rgba[i] -= color[i];
    return *this;
}

CRGB32Color& CRGB32Color::operator*=(float factor) {
    // Double holds every 32-bit value exactly; float would already round large sums.
    for (UINT& component : m_rgba)
        component = scaledUint(static_cast<double>(component) * factor);
    return *this;
}

CRGBColor CRGB32Color::ConvertToRGBColor(float divisor) const {
    // Zero, negative and NaN divisors all fail the comparison and count as 1.
    const double d = (divisor > 0.0f) ? divisor : 1.0;
    BYTE out[4];
    for (int i = 0; i < 4; ++i) {
        // Components are unsigned and d is positive, so only the upper end needs clamping. 200 +
        // 101 over 2 gives 150.5, stored as 150.
        const double value = std::floor(m_rgba[i] / d);
        out[i] = static_cast<BYTE>(value > 255.0 ? 255.0 : value);
    }
    return CRGBColor(out, 4);
}
