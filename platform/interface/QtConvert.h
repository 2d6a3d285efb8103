// Conversions between this API's values and Qt's, for code on the GUI thread. BRect is right and
// bottom inclusive, QRect's size counts pixels: BRect(10, 20, 29, 39) is QRect(10, 20, 20, 20).
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include "BFont.h"
#include "BPoint.h"
#include "BRect.h"
#include "GraphicsDefs.h"

QRect RectToQt(BRect rect);
BRect RectFromQt(const QRect& rect);
QPoint PointToQt(BPoint point);
BPoint PointFromQt(const QPointF& point);
QColor ColorToQt(rgb_color color);
// GUI thread only: makes the plain system font the default of every Qt widget, with Qt's own
// default family as the fallback when the system family is missing.
void InstallSystemFont();
// GUI thread only: font families resolve through the GUI's font database.
QFont FontToQt(const BFont& font);
QString StringToQt(const char* string);
