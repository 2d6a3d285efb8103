/*
 * Describes fonts as plain values and measures text with them. Setters touch only the value's own
 * fields; measuring copies the font, converts it to a Qt font on the GUI thread and waits for the
 * answer. String widths go through a shared cache first, so a repeated label can skip that trip,
 * whereas GetHeight asks each time.
 */
#include "BFont.h"

#include <QFontMetricsF>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "GuiThread.h"
#include "QtConvert.h"

struct SystemFonts {
    BFont plain{BFont::SystemTag{}, B_REGULAR_FACE, kSystemFontSize};
    BFont bold{BFont::SystemTag{}, B_BOLD_FACE, kSystemFontSize};
    BFont fixed{BFont::SystemTag{}, B_REGULAR_FACE, 12};
    // The constructor used above gives the system family, so the fixed font's family is replaced
    // here; its size stays 12.
    SystemFonts() { fixed.SetFamilyAndStyle("Monospace", "Regular"); }
};

namespace {
SystemFonts sSystemFonts;

// Widths measured before, by font and text: the same labels are measured again and again (a
// tab view's each time it lays out or draws its tabs), and each measure is a round trip to the
// GUI thread. The installed fonts do not change while the program runs, so a width stays true.
// Its mutex is a leaf.
class WidthCache {
public:
    static constexpr size_t kMaxEntries = 4096;

    bool Find(const std::string& key, float* width) {
        std::lock_guard lock(fMutex);
        auto found = fWidths.find(key);
        if (found == fWidths.end()) return false;
        *width = found->second;
        return true;
    }

    // Long texts (an entry's lines) are not kept, and a full cache starts again.
    void Keep(std::string key, float width) {
        // The limit is on the whole key, so the font's part counts towards the 256 bytes along
        // with the text.
        if (key.size() > 256) return;
        std::lock_guard lock(fMutex);
        if (fWidths.size() >= kMaxEntries) fWidths.clear();
        // If two threads measured the same text at once, the second emplace leaves the first entry
        // in place.
        fWidths.emplace(std::move(key), width);
    }

private:
    std::mutex fMutex;
    std::unordered_map<std::string, float> fWidths;
};

WidthCache sWidths;

// Covers the same four properties as operator==; a new one that affects width must be added here
// too, or fonts that differ in it would share widths. The zero bytes keep neighbouring parts from
// running together, so "ab" then "c" differs from "a" then "bc".
std::string WidthKey(const BFont& font, const char* string, size_t length) {
    std::string key = font.Family();
    key += '\0';
    key += font.Style();
    key += '\0';
    key += std::to_string(font.Size());
    key += '\0';
    key += std::to_string(font.Face());
    key += '\0';
    key.append(string, length);
    return key;
}

}  // namespace

const BFont* be_plain_font = &sSystemFonts.plain;
const BFont* be_bold_font = &sSystemFonts.bold;
const BFont* be_fixed_font = &sSystemFonts.fixed;

BFont::BFont() : fFamily(kSystemFontFamily), fStyle("Regular") {}

// A null font yields the plain system font, set up by the delegated constructor.
BFont::BFont(const BFont* font) : BFont() {
    if (font != nullptr) *this = *font;
}

BFont::BFont(SystemTag, uint16 face, float size)
    : fFamily(kSystemFontFamily),
      fStyle(face & B_BOLD_FACE ? "Bold" : "Regular"),
      fSize(size),
      fFace(face) {}

// A null argument keeps what was there; without a style the face stays as well.
void BFont::SetFamilyAndStyle(const char* family, const char* style) {
    if (family != nullptr) fFamily = family;
    if (style == nullptr) return;
    fStyle = style;
    // The face is rebuilt from the style's name, ignoring case: "Bold Oblique" gives 0x0021, and
    // "Regular" matches nothing and becomes B_REGULAR_FACE.
    uint16 face = 0;
    if (strcasestr(style, "bold") != nullptr) face |= B_BOLD_FACE;
    if (strcasestr(style, "italic") != nullptr || strcasestr(style, "oblique") != nullptr)
        face |= B_ITALIC_FACE;
    fFace = face != 0 ? face : B_REGULAR_FACE;
}

const char* BFont::Family() const { return fFamily.c_str(); }
const char* BFont::Style() const { return fStyle.c_str(); }
// A size of zero or less is ignored and the old one kept.
void BFont::SetSize(float size) { fSize = size > 0 ? size : fSize; }
float BFont::Size() const { return fSize; }
void BFont::SetFace(uint16 face) { fFace = face != 0 ? face : B_REGULAR_FACE; }
uint16 BFont::Face() const { return fFace; }

float BFont::StringWidth(const char* string) const {
    return string == nullptr ? 0 : StringWidth(string, int32(strlen(string)));
}

float BFont::StringWidth(const char* string, int32 length) const {
    if (string == nullptr || length <= 0) return 0;
    // The length counts bytes and stops at a terminator: "OK" with length 10 measures 2 bytes and
    // shares its cache entry with the call that takes no length.
    const size_t bytes = strnlen(string, size_t(length));
    std::string key = WidthKey(*this, string, bytes);
    float width = 0;
    if (sWidths.Find(key, &width)) return width;
    QString text = QString::fromUtf8(string, qsizetype(bytes));
    BFont font(*this);
    // Capturing by reference works because Call returns only once the result is there. The cache's
    // mutex is not held meanwhile, so other threads can still look up widths.
    width = GuiThread::Call(
        [&] { return float(QFontMetricsF(FontToQt(font)).horizontalAdvance(text)); });
    sWidths.Keep(std::move(key), width);
    return width;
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

bool BFont::operator==(const BFont& other) const {
    return fFamily == other.fFamily && fStyle == other.fStyle && fSize == other.fSize &&
           fFace == other.fFace;
}
