// The style every widget of the program draws with: the desktop's own, except for the icons Qt
// would read from image files while a widget is being made. A menu bar reads its overflow
// button's arrows as it is constructed, and that first image read makes Qt look through every
// installed image plug-in, milliseconds before the first window can show. Those arrows are
// drawn instead. GUI thread only; the Qt application owns it once set.
#pragma once

#include <QProxyStyle>

class ApplicationStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override;
};
