// The list under a one-line field that completes the fragment of its text the caret is in: the
// GUI side of BTextControl::SetCompletionMessage. Fragments are separated by any of the given
// characters, and blanks around one do not count. At every user edit it posts the fragment's
// typed part (before the caret) as a widget event of the control; the candidates the control's
// owner answers with are shown, those that start with what is typed now (case aside), in a
// popup list under the field: Up and Down choose a row, Enter or a click puts it in the
// fragment's place as a user edit would, Escape closes the list, and typing goes on in the field.
// A screen reader sees the list and its rows.
//
// Threads: GUI thread only; it lives as long as the field, which owns it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "SupportDefs.h"

class QCompleter;
class QLineEdit;
class QStringListModel;
class ViewWidget;

class CompletionList : public QObject {
public:
    // Where the fragment the caret is in lies in a text: from start to end, blanks around it
    // left out, of which typed (the part before the caret) is what completions must start
    // with.
    struct Fragment {
        qsizetype start;
        qsizetype end;
        QString typed;
    };
    static Fragment FragmentAt(const QString& text, qsizetype caret, const QString& separators);

    // The widget event that carries the typed part, in the string "fragment".
    static constexpr uint32 kFragmentEdited = FourCC("_qCF");

    CompletionList(QLineEdit* field, ViewWidget* control, QString separators);

    // The owner's answer: what the fragment may become.
    void SetCandidates(const QStringList& candidates);

private:
    Fragment _Current() const;
    void _Edited();
    void _Show();
    void _Accept(const QString& candidate);

    QLineEdit* fField;
    ViewWidget* fControl;
    const QString fSeparators;
    QStringListModel* fModel;
    QCompleter* fCompleter;
};
