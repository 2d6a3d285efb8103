#include "QtConvert.h"

#include <QApplication>
#include <cmath>
#include <mutex>

#include "GuiThread.h"

QRect RectToQt(BRect rect) {
    int left = int(std::lround(rect.left));
    int top = int(std::lround(rect.top));
    return QRect(left, top, std::max(0, int(std::lround(rect.right)) - left + 1),
                 std::max(0, int(std::lround(rect.bottom)) - top + 1));
}

BRect RectFromQt(const QRect& rect) {
    return BRect(float(rect.left()), float(rect.top()), float(rect.left() + rect.width() - 1),
                 float(rect.top() + rect.height() - 1));
}

QPoint PointToQt(BPoint point) {
    return QPoint(int(std::lround(point.x)), int(std::lround(point.y)));
}

BPoint PointFromQt(const QPointF& point) { return BPoint(float(point.x()), float(point.y())); }

QColor ColorToQt(rgb_color color) {
    return QColor(color.red, color.green, color.blue, color.alpha);
}

namespace {

// The system font as installed, for measuring on any thread. Copies are taken under the mutex,
// and each caller changes its own copy, so no two threads share one font's cached engine.
struct InstalledFont {
    std::mutex mutex;
    QFont font;
    bool installed = false;
};

InstalledFont& TheInstalledFont() {
    static InstalledFont* installed = new InstalledFont;  // used until the process ends
    return *installed;
}

QFont SystemFontCopy() {
    InstalledFont& installed = TheInstalledFont();
    std::lock_guard lock(installed.mutex);
    if (installed.installed) return installed.font;
    QFont font;
    font.setFamilies({QString::fromUtf8(kSystemFontFamily)});
    return font;
}

}  // namespace

void InstallSystemFont() {
    QB_ASSERT_GUI_THREAD("InstallSystemFont");
    QFont font = QApplication::font();
    font.setFamilies({QString::fromUtf8(kSystemFontFamily), font.family()});
    font.setPixelSize(int(kSystemFontSize));
    QApplication::setFont(font);
    InstalledFont& installed = TheInstalledFont();
    std::lock_guard lock(installed.mutex);
    installed.font = font;
    installed.installed = true;
}

QFont FontToQt(const BFont& font) {
    QFont result = SystemFontCopy();
    // The system families follow as fallbacks, so a family that is not installed falls back to
    // the system font rather than to whatever the font matcher would pick.
    if (font.Family()[0] != '\0')
        result.setFamilies(QStringList(QString::fromUtf8(font.Family())) + result.families());
    result.setPixelSize(std::max(1, int(std::lround(font.Size()))));
    result.setBold((font.Face() & B_BOLD_FACE) != 0);
    result.setItalic((font.Face() & B_ITALIC_FACE) != 0);
    result.setUnderline((font.Face() & B_UNDERSCORE_FACE) != 0);
    return result;
}

QString StringToQt(const char* string) {
    return string == nullptr ? QString() : QString::fromUtf8(string);
}
