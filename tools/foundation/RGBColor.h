#pragma once
// The system's colour values. CRGBColor is four bytes red, green, blue, alpha (0
// transparent, 255 opaque), in that order in memory and in archives; material colours,
// vertex colours and view colours are held in it. CRGB32Color has 32-bit components for
// summing colours. The colour model is hue/saturation/value, whose functions carry the
// names HSL: "luminance" is the largest of red, green and blue.
#include <concepts>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class CArchive;

// The colour model, components in [0, 1]; hue in [0, 1) with red at 0, green at 1/3 and
// blue at 2/3.
void ConvertRGBToHSL(float r, float g, float b, float& h, float& s, float& l);
void ConvertHSLToRGB(float h, float s, float l, float& r, float& g, float& b);

class CRGBColor {
public:
    CRGBColor() : m_rgba{0, 0, 0, 255} {}
    CRGBColor(BYTE r, BYTE g, BYTE b) : m_rgba{r, g, b, 255} {}
    CRGBColor(BYTE r, BYTE g, BYTE b, BYTE a) : m_rgba{r, g, b, a} {}
    // Integer literals of one type, CRGBColor(1, 2, 3, 4), mean bytes (otherwise the call
    // would be ambiguous with the float form below). Values keep their low byte.
    template <std::integral T>
    CRGBColor(T r, T g, T b, T a) : m_rgba{BYTE(r), BYTE(g), BYTE(b), BYTE(a)} {}
    explicit CRGBColor(COLORREF color) { SetColor(color); }
    // Red, green and blue from the buffer; alpha from the fourth byte unless count is 3.
    CRGBColor(const BYTE* components, int count);
    // Each component = value x scale, truncated toward zero, low byte kept.
    CRGBColor(float r, float g, float b, float scale) { SetColor(r, g, b, scale); }
    CRGBColor(float r, float g, float b, float a, float scale) { SetColor(r, g, b, a, scale); }

    CRGBColor(const CRGBColor&) = default;
    CRGBColor& operator=(const CRGBColor&) = default;

    bool operator==(const CRGBColor& other) const;
    bool operator!=(const CRGBColor& other) const { return !(*this == other); }

    // The Windows colour value 0x00BBGGRR; alpha is dropped.
    operator COLORREF() const { return RGB(m_rgba[0], m_rgba[1], m_rgba[2]); }

    BYTE& operator[](int i) { return m_rgba[i]; }             // 0 red ... 3 alpha, unchecked
    const BYTE& operator[](int i) const { return m_rgba[i]; }
    BYTE* ValPtr() { return m_rgba; }
    const BYTE* ValPtr() const { return m_rgba; }

    BYTE GetRed() const { return m_rgba[0]; }
    BYTE GetGreen() const { return m_rgba[1]; }
    BYTE GetBlue() const { return m_rgba[2]; }
    BYTE GetAlpha() const { return m_rgba[3]; }

    void SetColor(COLORREF color);
    void SetColor(BYTE r, BYTE g, BYTE b);
    void SetColor(BYTE r, BYTE g, BYTE b, BYTE a);
    template <std::integral T>
    void SetColor(T r, T g, T b, T a) { SetColor(BYTE(r), BYTE(g), BYTE(b), BYTE(a)); }
    void SetColor(float r, float g, float b, float scale);
    void SetColor(float r, float g, float b, float a, float scale);
    void SetColor4(const BYTE* components);
    void SetColor4(const float* values, float scale);
    void SetColor4(const double* values, float scale);
    void SetColor3(const float* values, float scale);          // alpha unchanged
    void SetColor3(const double* values, float scale);

    void GetColor4(int* out) const;
    void GetColor4(BYTE* out) const;
    void GetColor4(float* out, float divisor) const;
    float* GetColor4f(float* out, float divisor) const;
    void GetColor4d(double* out, float divisor) const;
    // Components / 255.
    void Normalize(float& r, float& g, float& b) const;
    void Normalize(float& r, float& g, float& b, float& a) const;

    // All four bytes scaled and truncated, wrapping modulo 256 (no clamping).
    CRGBColor& operator*=(float factor);
    // Red, green and blue scaled and truncated; alpha 255.
    CRGBColor operator*(float factor) const;
    CRGBColor operator*(double factor) const;
    // Byte-wise sum or difference of red, green and blue, wrapping modulo 256; alpha 255.
    CRGBColor operator+(const CRGBColor& other) const;
    CRGBColor operator-(const CRGBColor& other) const;

    void ConvertToHSL(float& h, float& s, float& l) const;
    // Red, green, blue from the model x 255, truncated; alpha unchanged.
    void InitFromHSL(float h, float s, float l);
    float GetHue() const;
    float GetSaturation() const;
    float GetLuminance() const;
    void SetHue(float hue);
    void SetSaturation(float saturation);
    void SetLuminance(float luminance);
    // Largest component minus or plus amount (at most 1), hue and saturation kept; a
    // result of 0 or less gives black. Alpha unchanged.
    void Darken(float amount);
    void Lighten(float amount);

    // "R : % d  G : %d  B : %d" (string 5260 of the current resource handle).
    void GetString(CString& text) const;
    CString GetString() const;

    // The four bytes red, green, blue, alpha.
    void Serialize(CArchive& ar);

private:
    BYTE m_rgba[4];
};

class CRGB32Color {
public:
    CRGB32Color() : m_rgba{0, 0, 0, 0xFFFFFF} {}
    CRGB32Color(UINT r, UINT g, UINT b) : m_rgba{r, g, b, 0xFFFFFF} {}
    CRGB32Color(UINT r, UINT g, UINT b, UINT a) : m_rgba{r, g, b, a} {}

    void SetColor(UINT r, UINT g, UINT b);
    void SetColor(UINT r, UINT g, UINT b, UINT a);

    CRGB32Color& operator=(const CRGBColor& color);
    // The four bytes added or subtracted, alpha included (modulo 2^32).
    CRGB32Color& operator+=(const CRGBColor& color);
    CRGB32Color& operator-=(const CRGBColor& color);
    // The four integers scaled and truncated (modulo 2^32).
    CRGB32Color& operator*=(float factor);

    // Each of the four sums / divisor, truncated and clamped to 0..255 (a divisor that is
    // not positive counts as 1), so that a sum of n colours divided by n is their mean.
    CRGBColor ConvertToRGBColor(float divisor) const;

    UINT operator[](int i) const { return m_rgba[i]; }         // 0 red ... 3 alpha, unchecked

private:
    UINT m_rgba[4];
};
