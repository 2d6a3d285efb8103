// Whether a native button shows its whole label: how many pixels wider a push button or a check
// box must be for the label to fit the room its style gives the text (0 when it fits). Platform
// classes only; GUI thread only.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QAbstractButton;

int LabelOverflow(const QAbstractButton* button, QSize size);
// The same for a push button (or a check box) that is not made yet, showing label in font.
int StandInLabelOverflow(bool box, const QString& label, const QFont& font, QSize size);
