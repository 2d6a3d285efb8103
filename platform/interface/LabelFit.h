// Whether a native button shows its whole label: how many pixels wider a push button or a check
// box must be for the label to fit the room its style gives the text (0 when it fits). Platform
// classes only; GUI thread only.
#pragma once

#include <QSize>

class QAbstractButton;

int LabelOverflow(const QAbstractButton* button, QSize size);
