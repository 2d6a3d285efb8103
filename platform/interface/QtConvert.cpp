/*
 * Translates geometry, colours, fonts and strings between the two sides, rounding coordinates to
 * whole pixels on the way to Qt. FontToQt starts from the application's font, so what
 * InstallSystemFont sets becomes the base of the fonts converted after it.
 */
#include "QtConvert.h"

#include <QApplication>
#include <cmath>

#include "GuiThread.h"

QRect RectToQt(BRect rect) {
    // The edges are rounded first and the pixels counted between them: left 0.4 and right 9.6
    // become 0 and 10, a width of 11. An inverted rectangle gets size 0, not a negative one.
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

void InstallSystemFont() {
    QB_ASSERT_GUI_THREAD("InstallSystemFont");
    QFont font = QApplication::font();
    font.setFamilies({QString::fromUtf8(kSystemFontFamily), font.family()});
    font.setPixelSize(int(kSystemFontSize));
    QApplication::setFont(font);
}

QFont FontToQt(const BFont& font) {
    QB_ASSERT_GUI_THREAD("FontToQt");
    QFont result = QApplication::font();
    // The application's families follow as fallbacks, so a family that is not installed falls
    // back to the system font rather than to whatever the font matcher would pick.
    if (font.Family()[0] != '\0')
        result.setFamilies(QStringList(QString::fromUtf8(font.Family())) + result.families());
    // Qt refuses pixel sizes of zero or less, hence the floor of 1; 12.5 becomes 13.
    result.setPixelSize(std::max(1, int(std::lround(font.Size()))));
    result.setBold((font.Face() & B_BOLD_FACE) != 0);
    result.setItalic((font.Face() & B_ITALIC_FACE) != 0);
    result.setUnderline((font.Face() & B_UNDERSCORE_FACE) != 0);
    return result;
}

QString StringToQt(const char* string) {
    return string == nullptr ? QString() : QString::fromUtf8(string);
}
