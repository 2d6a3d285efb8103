// A font description: family, style, size and face. A plain value any thread may copy; the GUI
// thread turns it into a Qt font when it draws or measures. Sizes are in pixels, as points were
// on the screens this API was made for. The interface is laid out for a narrow face: the system
// family is DejaVu Sans Condensed at 11 pixels; where that family is missing, the GUI's own
// default family stands in.
#pragma once

#include <string>

#include "SupportDefs.h"

struct font_height {
    float ascent = 0;
    float descent = 0;
    float leading = 0;
};

// Masks for BView::SetFont: which properties of the given font to take.
constexpr uint32 B_FONT_FAMILY_AND_STYLE = 0x00000001;
constexpr uint32 B_FONT_SIZE = 0x00000002;
constexpr uint32 B_FONT_SHEAR = 0x00000004;
constexpr uint32 B_FONT_ROTATION = 0x00000008;
constexpr uint32 B_FONT_SPACING = 0x00000010;
constexpr uint32 B_FONT_ENCODING = 0x00000020;
constexpr uint32 B_FONT_FACE = 0x00000040;
constexpr uint32 B_FONT_FLAGS = 0x00000080;
constexpr uint32 B_FONT_ALL = 0x000000ff;

// Faces.
constexpr uint16 B_ITALIC_FACE = 0x0001;
constexpr uint16 B_UNDERSCORE_FACE = 0x0002;
constexpr uint16 B_BOLD_FACE = 0x0020;
constexpr uint16 B_REGULAR_FACE = 0x0040;

class BFont {
public:
    // The plain system font.
    BFont();
    BFont(const BFont* font);
    BFont(const BFont& font) = default;
    BFont& operator=(const BFont& font) = default;

    // An empty family, or one that is not installed, stands for the GUI's default family.
    void SetFamilyAndStyle(const char* family, const char* style);
    const char* Family() const;
    const char* Style() const;
    void SetSize(float size);
    float Size() const;
    void SetFace(uint16 face);
    uint16 Face() const;

    // Measured on the GUI thread (a blocking call from any other thread).
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetHeight(font_height* height) const;

    bool operator==(const BFont& other) const;
    bool operator!=(const BFont& other) const { return !(*this == other); }

private:
    struct SystemTag {};
    BFont(SystemTag, uint16 face, float size);
    friend struct SystemFonts;

    std::string fFamily;
    std::string fStyle;
    float fSize = 11;
    uint16 fFace = B_REGULAR_FACE;
};

// The family and size of the plain and bold system fonts.
constexpr const char* kSystemFontFamily = "DejaVu Sans Condensed";
constexpr float kSystemFontSize = 11;

// The system fonts: plain 11 and bold 11 in the system family, fixed 12 in a monospace one.
extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;
