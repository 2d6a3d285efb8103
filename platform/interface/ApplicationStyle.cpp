/*
 * Replaces the two tool bar extension icons with ones painted on demand and passes other requests
 * to the base style. The icon engine draws a right-pointing shape and turns it for a vertical bar.
 */
#include "ApplicationStyle.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace {

// Two chevrons pointing along the bar (right for a row, down for a column), in the button
// text colour, at whatever size the button asks for.
class ChevronIconEngine : public QIconEngine {
public:
    explicit ChevronIconEngine(Qt::Orientation orientation) : fOrientation(orientation) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The palette is read at each paint, so the icon follows a change of colours.
        QPalette palette = QGuiApplication::palette();
        QColor colour = palette.color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The line grows with the button, to 2 pixels at a width of 16, but is never thinner than
        // 1.
        painter->setPen(QPen(colour, std::max(1.0, rect.width() / 8.0)));
        // Moving the origin to the centre first makes the rotation below turn the drawing in
        // place.
        painter->translate(rect.center());
        if (fOrientation == Qt::Vertical) painter->rotate(90);
        // A 16 by 16 button gives an arm of 4, so the chevrons span -4 to 0 and 0 to 4 and meet at
        // the centre.
        qreal arm = std::min(rect.width(), rect.height()) / 4.0;
        for (qreal x : {-arm, 0.0}) {
            const QPointF chevron[] = {{x, -arm}, {x + arm, 0}, {x, arm}};
            painter->drawPolyline(chevron, 3);
        }
        painter->restore();
    }

    QIconEngine* clone() const override { return new ChevronIconEngine(fOrientation); }

private:
    Qt::Orientation fOrientation;
};

}  // namespace

QIcon ApplicationStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                     const QWidget* widget) const {
    switch (icon) {
        case SP_ToolBarHorizontalExtensionButton:
            // The QIcon takes ownership of the engine.
            return QIcon(new ChevronIconEngine(Qt::Horizontal));
        case SP_ToolBarVerticalExtensionButton:
            return QIcon(new ChevronIconEngine(Qt::Vertical));
        default:
            return QProxyStyle::standardIcon(icon, option, widget);
    }
}
