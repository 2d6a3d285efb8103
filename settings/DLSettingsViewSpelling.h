// The Settings window's "Spelling" tab: "Check spelling as I type" and the "Language" of the
// installed dictionaries, kept in the store as "spell_check" and "spell_language" and handed to
// the program's spell checker at once and on every change. Below them a line tells what the
// checker reports: no dictionary installed, a dictionary that could not be loaded. Its controls
// are added on the first attach, which is when the tab is first selected, and talk to the tab
// itself. Every method runs with the Settings window locked.
#pragma once

#include <memory>

#include "BView.h"

class BCheckBox;
class BMenuField;
class BTextView;
class SettingsFile;
class SpellChecker;

class DLSettingsViewSpelling : public BView {
public:
    static constexpr char kSpellCheckKey[] = "spell_check";
    static constexpr char kSpellLanguageKey[] = "spell_language";

    // Reads the two settings (adding missing ones with their defaults: on when a dictionary is
    // installed, the language of LANG or else the first one) and hands them to checker.
    DLSettingsViewSpelling(BRect frame, SettingsFile* store, std::shared_ptr<SpellChecker> checker);
    ~DLSettingsViewSpelling() override;

    void AttachedToWindow() override;
    void MessageReceived(BMessage* message) override;

    // The controls; null until the view has first been attached.
    BCheckBox* CheckBox() const { return fCheck; }
    BMenuField* LanguageField() const { return fLanguage; }
    // What the status line says ("" for nothing to tell).
    std::string StatusText() const;

private:
    void _AddControls();
    void _StoreCheck();
    void _StoreLanguage(BMessage* message);
    void _ShowStatus();

    SettingsFile* const fStore;
    const std::shared_ptr<SpellChecker> fChecker;
    bool fEnabled;
    std::string fCode;
    int32 fListener = -1;

    BCheckBox* fCheck = nullptr;
    BMenuField* fLanguage = nullptr;
    BTextView* fStatus = nullptr;
};
