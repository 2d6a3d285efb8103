// The red wavy underline of misspelt words and the context menu that offers their corrections,
// on the GUI side of a text view. The words come from a SpellChecker's worker: a paragraph that
// changed is sent there, and its answer is applied when it comes back, so the GUI thread never
// waits for a dictionary. Until then a paragraph keeps the underlines of its previous text,
// moved with the edit. EditorSpelling serves a text editor, one paragraph per block;
// FieldSpelling a line edit, one paragraph in all. GUI thread only, made and deleted there,
// before the widget they serve.
#pragma once

#include <QObject>
#include <QSyntaxHighlighter>
#include <memory>

#include "SpellChecker.h"

class QLineEdit;
class QMenu;
class QTextBlock;
class QTextEdit;
struct BlockSpelling;

// What the checker's replies hold of a spelling object: cleared on the GUI thread as the object
// goes, and read only there.
struct SpellingLink {
    QObject* target = nullptr;
};

// The shared part: the checker, the link its replies use, the menu.
class TextSpelling {
public:
    TextSpelling(QObject* target, std::shared_ptr<SpellChecker> checker);
    virtual ~TextSpelling();

protected:
    // False for a paragraph without letters, which has no word to check.
    static bool _NeedsCheck(const QString& paragraph);
    // Asks for the paragraph's misspelt words; apply runs on the GUI thread with the answer,
    // while this object lives.
    void _Check(uint64 paragraphKey, const QString& paragraph,
                std::function<void(const SpellCheckResult&)> apply);
    // Shows the menu of a misspelt word (suggestions first, then "Ignore", "Add to
    // Dictionary", then standard's items) at globalPos once the suggestions have come;
    // replace runs when one is chosen. standard is made by the caller and deleted here.
    void _ShowMenu(const QString& word, QPoint globalPos, std::function<QMenu*()> standard,
                   std::function<void(const QString&)> replace);
    // Runs whenever the checker's verdicts may have changed.
    virtual void _Recheck() = 0;

    std::shared_ptr<SpellChecker> fChecker;
    std::shared_ptr<SpellingLink> fLink;
    uint64 fKeyBase;

private:
    int32 fListener;
};

class EditorSpelling : public QSyntaxHighlighter, public TextSpelling {
public:
    EditorSpelling(QTextEdit* editor, std::shared_ptr<SpellChecker> checker);
    ~EditorSpelling() override;

    // True while this object changes the text's formats, which the editor reports as changes
    // of its text.
    bool IsReformatting() const { return fReformatting; }

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void _Recheck() override;

private:
    void _Request(int blockNumber, const BlockSpelling* data);
    void _Apply(uint32 blockId, int blockNumber, const QString& text,
                const SpellCheckResult& result);
    void _Rehighlight(const QTextBlock& block);

    QTextEdit* fEditor;
    uint32 fNextBlockId = 1;
    bool fReformatting = false;
};

class FieldSpelling : public QObject, public TextSpelling {
public:
    FieldSpelling(QLineEdit* field, std::shared_ptr<SpellChecker> checker);
    ~FieldSpelling() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void _Recheck() override;

private:
    void _TextChanged(const QString& text);
    void _Underline();

    QLineEdit* fField;
    QString fText;  // the text fMisspelt belongs to
    std::vector<WordRange> fMisspelt;
    uint32 fGeneration = 0;  // of fMisspelt; 0 while they are only carried over from an edit
};
