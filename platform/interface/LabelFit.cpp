#include "LabelFit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "GuiThread.h"

int StandInLabelOverflow(bool box, const QString& label, const QFont& font, QSize size) {
    QB_ASSERT_GUI_THREAD("StandInLabelOverflow");
    // Made once and never shown; the GUI thread's alone.
    static QPushButton* const pushStandIn = new QPushButton;
    static QCheckBox* const boxStandIn = new QCheckBox;
    QAbstractButton* standIn = box ? static_cast<QAbstractButton*>(boxStandIn) : pushStandIn;
    standIn->setText(label);
    standIn->setFont(font);
    return LabelOverflow(standIn, size);
}

int LabelOverflow(const QAbstractButton* button, QSize size) {
    QB_ASSERT_GUI_THREAD("LabelOverflow");
    if (button->text().isEmpty()) return 0;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.rect = QRect(QPoint(0, 0), size);
    const QStyle* style = button->style();
    const bool box = qobject_cast<const QCheckBox*>(button) != nullptr;
    int room =
        style
            ->subElementRect(box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents,
                             &option, button)
            .width();
    // A menu's indicator takes its width from the label's room: with 80 pixels of contents, a 12
    // pixel indicator and a 75 pixel label, 75 - 68 = 7 pixels are lacking.
    if (auto* push = qobject_cast<const QPushButton*>(button); push != nullptr && push->menu())
        room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    return std::max(0, button->fontMetrics().horizontalAdvance(button->text()) - room);
}
