#include "CompletionList.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>
#include <algorithm>

#include "BMessage.h"
#include "GuiThread.h"
#include "ViewWidget.h"

CompletionList::Fragment CompletionList::FragmentAt(const QString& text, qsizetype caret,
                                                    const QString& separators) {
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    qsizetype start = caret;
    while (start > 0 && !separators.contains(text[start - 1])) --start;
    qsizetype end = caret;
    while (end < text.size() && !separators.contains(text[end])) ++end;
    while (start < caret && text[start].isSpace()) ++start;
    while (end > caret && text[end - 1].isSpace()) --end;
    return {start, end, text.mid(start, caret - start)};
}

CompletionList::CompletionList(QLineEdit* field, ViewWidget* control, QString separators)
    : QObject(field),
      fField(field),
      fControl(control),
      fSeparators(std::move(separators)),
      fModel(new QStringListModel(this)),
      fCompleter(new QCompleter(fModel, this)) {
    fCompleter->setWidget(field);
    fCompleter->setCompletionMode(QCompleter::PopupCompletion);
    fCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    fCompleter->setFilterMode(Qt::MatchStartsWith);
    fCompleter->setMaxVisibleItems(6);
    fCompleter->popup()->setAccessibleName("Completions");
    QObject::connect(field, &QLineEdit::textEdited, this, [this] { _Edited(); });
    QObject::connect(fCompleter, qOverload<const QString&>(&QCompleter::activated), this,
                     [this](const QString& candidate) { _Accept(candidate); });
}

CompletionList::Fragment CompletionList::_Current() const {
    return FragmentAt(fField->text(), fField->cursorPosition(), fSeparators);
}

// What is shown stays in step with the typing at once, from the candidates there are; the
// owner's answer for the new fragment follows.
void CompletionList::_Edited() {
    QB_ASSERT_GUI_THREAD("CompletionList::_Edited");
    BMessage event(kFragmentEdited);
    event.AddString("fragment", _Current().typed.toStdString());
    fControl->PostEvent(event);
    _Show();
}

void CompletionList::SetCandidates(const QStringList& candidates) {
    QB_ASSERT_GUI_THREAD("CompletionList::SetCandidates");
    fModel->setStringList(candidates);
    if (fField->hasFocus()) _Show();
}

void CompletionList::_Show() {
    const QString typed = _Current().typed;
    if (typed.isEmpty()) {
        fCompleter->popup()->hide();
        return;
    }
    fCompleter->setCompletionPrefix(typed);
    // A list that offers only what is typed already, as after a choice, says nothing.
    const bool nothingMore =
        fCompleter->completionCount() == 0 ||
        (fCompleter->completionCount() == 1 &&
         fCompleter->currentCompletion().compare(typed, Qt::CaseInsensitive) == 0);
    if (nothingMore) {
        fCompleter->popup()->hide();
        return;
    }
    fCompleter->complete();
}

// The whole fragment gives way to the candidate, as typing it would, so the field's owner hears
// of it as of any edit.
void CompletionList::_Accept(const QString& candidate) {
    const Fragment fragment = _Current();
    fField->setSelection(int(fragment.start), int(fragment.end - fragment.start));
    fField->insert(candidate);
    fCompleter->popup()->hide();
}
