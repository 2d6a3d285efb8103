/*
 * Stores font descriptions as plain values and measures text by handing a copy of the font to the
 * GUI thread and waiting for the answer. The setters keep the old value when given a null name or
 * a size that is not positive. The three shared system fonts are built once, at program start, and
 * reached through global pointers.
 */
#include "BFont.h"

#include <QFontMetricsF>
#include <cstring>

#include "GuiThread.h"
#include "QtConvert.h"

struct SystemFonts {
    BFont plain{BFont::SystemTag{}, B_REGULAR_FACE, kSystemFontSize};
    BFont bold{BFont::SystemTag{}, B_BOLD_FACE, kSystemFontSize};
    BFont fixed{BFont::SystemTag{}, B_REGULAR_FACE, 12};
    // Only family and style change here; the size of 12 stays.
    SystemFonts() { fixed.SetFamilyAndStyle("Monospace", "Regular"); }
};

namespace {
SystemFonts sSystemFonts;
}  // namespace

const BFont* be_plain_font = &sSystemFonts.plain;
const BFont* be_bold_font = &sSystemFonts.bold;
const BFont* be_fixed_font = &sSystemFonts.fixed;

BFont::BFont() : fFamily(kSystemFontFamily), fStyle("Regular") {}

BFont::BFont(const BFont* font) : BFont() {
    if (font != nullptr) *this = *font;
}

BFont::BFont(SystemTag, uint16 face, float size)
    : fFamily(kSystemFontFamily),
      fStyle(face & B_BOLD_FACE ? "Bold" : "Regular"),
      fSize(size),
      fFace(face) {}

// A null name keeps what was there. The face is worked out anew from the style name, ignoring
// case: "Bold Oblique" gives 0x0021, and an underscore face set earlier is dropped.
void BFont::SetFamilyAndStyle(const char* family, const char* style) {
    if (family != nullptr) fFamily = family;
    if (style == nullptr) return;
    fStyle = style;
    uint16 face = 0;
    if (strcasestr(style, "bold") != nullptr) face |= B_BOLD_FACE;
    if (strcasestr(style, "italic") != nullptr || strcasestr(style, "oblique") != nullptr)
        face |= B_ITALIC_FACE;
    fFace = face != 0 ? face : B_REGULAR_FACE;
}

const char* BFont::Family() const { return fFamily.c_str(); }
const char* BFont::Style() const { return fStyle.c_str(); }
void BFont::SetSize(float size) { fSize = size > 0 ? size : fSize; }
float BFont::Size() const { return fSize; }
// Zero means regular. The style name stays as it was.
void BFont::SetFace(uint16 face) { fFace = face != 0 ? face : B_REGULAR_FACE; }
uint16 BFont::Face() const { return fFace; }

float BFont::StringWidth(const char* string) const {
    return string == nullptr ? 0 : StringWidth(string, int32(strlen(string)));
}

// length counts bytes of UTF-8, not characters, and a terminating null before it ends the text
// early.
float BFont::StringWidth(const char* string, int32 length) const {
    if (string == nullptr || length <= 0) return 0;
    QString text = QString::fromUtf8(string, qsizetype(strnlen(string, size_t(length))));
    BFont font(*this);
    return GuiThread::Call(
        [&] { return float(QFontMetricsF(FontToQt(font)).horizontalAdvance(text)); });
}

void BFont::GetHeight(font_height* height) const {
    if (height == nullptr) return;
    BFont font(*this);
    *height = GuiThread::Call([&] {
        QFontMetricsF metrics(FontToQt(font));
        return font_height{float(metrics.ascent()), float(metrics.descent()),
                           float(metrics.leading())};
    });
}

// Sizes are compared exactly; a list view uses this to decide whether to measure again.
bool BFont::operator==(const BFont& other) const {
    return fFamily == other.fFamily && fStyle == other.fStyle && fSize == other.fSize &&
           fFace == other.fFace;
}
