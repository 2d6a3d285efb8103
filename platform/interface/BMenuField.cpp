/*
 * Shows a menu as a push button with a label beside it. The window thread keeps the label, divider
 * and enabled state and posts copies of them to the Qt widgets, which are touched only on the GUI
 * thread. Changes to the menu's items go another way, through the feed to the button's Qt menu,
 * and a chosen item comes back as a widget event that is handed to the menu.
 */
#include "BMenuField.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>

#include "Accessibility.h"
#include "BPopUpMenu.h"
#include "GuiThread.h"
#include "MenuMirror.h"
#include "QtConvert.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

// The field's content: the label left of the divider, the menu button right of it.
class BMenuField::_Content : public QWidget {
public:
    _Content() : label(new QLabel(this)), button(new QPushButton(this)), menu(new QMenu(button)) {
        button->setMenu(menu);
        button->setFocusPolicy(Qt::StrongFocus);
    }

    void SetDivider(int newDivider) {
        divider = newDivider;
        _Place();
    }

    QLabel* const label;
    QPushButton* const button;
    QMenu* const menu;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        _Place();
    }

private:
    int divider = 0;

    void _Place() {
        // A divider outside the field is cut to its edges: in a field 200 wide, 45 leaves the
        // button 155, 250 leaves it nothing, and a negative one hides the label.
        int labelWidth = std::clamp(divider, 0, width());
        label->setGeometry(0, 0, labelWidth, height());
        label->setVisible(labelWidth > 0);
        // A label that takes no room names nothing, for a screen reader either.
        label->setBuddy(labelWidth > 0 ? button : nullptr);
        button->setGeometry(labelWidth, 0, width() - labelWidth, height());
    }
};

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
                       uint32 resizingMode, uint32 flags)
    : BMenuField(frame, name, label, menu, false, resizingMode, flags) {}

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool,
                       uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags),
      fLabel(label != nullptr ? label : ""),
      fHasLabel(label != nullptr),
      fDivider(label != nullptr ? StringWidth(label) + 5 : 0) {
    // Menu() is used unchecked below, so the field needs a menu even when given none.
    if (menu == nullptr) menu = new BPopUpMenu("");
    fMenuItem = std::make_unique<BMenuItem>(menu);
    // Ties the tree to this field, so it has to be set before the items are announced below.
    fMenuItem->fField = this;
    fContent = _Queue()->Create<_Content>([widget = _QueuedWidget()](_Content* content) {
        widget->SetContent(content);
        widget->SetNamedWidget(content->button);
    });
    fFeed = std::make_unique<MenuFeed>(
        _Queue(), [content = fContent, widget = _QueuedWidget()](MenuMirror* mirror) {
            mirror->Attach(content->menu, widget);
        });
    _PushLabel();
    _PushAccessibleName();
    // Follows the name because the button has no text until now; with a name already set, this
    // post also fills in the description.
    _MenuChanged();
    // Items added before the field existed were not sent to its feed, so the whole list goes now.
    menu->_ItemsInserted(0, menu->CountItems());
}

// Members go in reverse order of declaration, so the feed is destroyed before the item, which
// deletes the menu.
BMenuField::~BMenuField() = default;

BMenu* BMenuField::Menu() const { return fMenuItem->Submenu(); }

BMenuItem* BMenuField::MenuItem() const { return fMenuItem.get(); }

// Leaves the divider as it is: a longer text gets no more room, and a field built with a null
// label stays at 0 until SetDivider is called.
void BMenuField::SetLabel(const char* label) {
    fLabel = label != nullptr ? label : "";
    fHasLabel = label != nullptr;
    _PushLabel();
    _PushAccessibleName();
}

const char* BMenuField::Label() const { return fHasLabel ? fLabel.c_str() : nullptr; }

void BMenuField::SetDivider(float divider) {
    fDivider = divider;
    _PushLabel();
    _PushAccessibleName();
}

float BMenuField::Divider() const { return fDivider; }

void BMenuField::SetEnabled(bool enabled) {
    if (enabled == fEnabled) return;
    fEnabled = enabled;
    _PushLabel();
    _MenuChanged();
}

bool BMenuField::IsEnabled() const { return fEnabled; }

// Both switches must be on for the button to work. The text is copied here, under the window lock,
// so the GUI thread never reads the item.
void BMenuField::_MenuChanged() {
    QString text = QString::fromUtf8(fMenuItem->Label());
    bool enabled = fEnabled && Menu()->IsEnabled();
    _Queue()->Post([content = fContent, text, enabled] {
        content->button->setText(text);
        content->button->setEnabled(enabled);
        // A button without a name is read out by its text, which a description would only repeat.
        if (!content->button->accessibleName().isEmpty())
            content->button->setAccessibleDescription(text);
    });
}

void BMenuField::_WidgetEvent(BMessage* event) {
    if (event->what == BMenu::_kItemChosen) Menu()->_ItemChosen(event);
}

// Runs after the content is made and the label pushed, as every post of the field does.
void BMenuField::_PushAccessibleName() {
    // Empty when the label is null or the divider is not above 0, so a label that is not shown
    // names nothing.
    QString label = fHasLabel && fDivider > 0 ? QString::fromUtf8(fLabel.c_str()) : QString();
    _Queue()->Post([content = fContent, label, name = StringToQt(AccessibleName())] {
        QString chosen = name.isEmpty() ? Accessibility::NameFromLabel(label) : name;
        content->button->setAccessibleName(chosen);
        content->button->setAccessibleDescription(chosen.isEmpty() ? QString()
                                                                   : content->button->text());
    });
}

void BMenuField::_PushLabel() {
    QString text = fHasLabel ? QString::fromUtf8(fLabel.c_str()) : QString();
    int divider = fHasLabel ? static_cast<int>(fDivider) : 0;
    bool enabled = fEnabled;
    _Queue()->Post([content = fContent, text, enabled, divider] {
        content->label->setText(text);
        content->label->setEnabled(enabled);
        content->SetDivider(divider);
    });
}
