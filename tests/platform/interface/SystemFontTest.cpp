#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <tuple>

#include "BButton.h"
#include "BCheckBox.h"
#include "BFont.h"
#include "ControlTestWindow.h"
#include "GuiThread.h"
#include "QtConvert.h"
#include "ViewWidget.h"

namespace {

struct ResolvedFont {
    QString family;
    int pixelSize;
};

ResolvedFont Resolve(const QFont& font) {
    QFontInfo info(font);
    return {info.family(), info.pixelSize()};
}

}  // namespace

// The frames of the windows were laid out for a narrow face: the native widgets must draw with
// it too, not with Qt's wider default.
TEST(SystemFont, FontsAndNativeWidgetsUseTheNarrowFace) {
    EXPECT_STREQ(be_plain_font->Family(), "DejaVu Sans Condensed");
    EXPECT_EQ(be_plain_font->Size(), 11);
    EXPECT_EQ(BFont().Size(), 11);
    auto* window = new ControlTestWindow;
    auto* button = new BButton(BRect(10, 10, 100, 34), "button", "Log On", nullptr);
    window->fBackground->AddChild(button);
    auto [application, plain, bold, native] = GuiThread::Call([&] {
        return std::tuple(Resolve(QApplication::font()), Resolve(FontToQt(*be_plain_font)),
                          Resolve(FontToQt(*be_bold_font)),
                          Resolve(button->_Widget()->Content()->font()));
    });
    for (const ResolvedFont& font : {application, plain, bold, native}) {
        EXPECT_EQ(font.family, "DejaVu Sans Condensed");
        EXPECT_EQ(font.pixelSize, 11);
    }
    window->Close();
}

TEST(SystemFont, AMissingFamilyFallsBackToTheSystemFace) {
    BFont missing(be_plain_font);
    missing.SetFamilyAndStyle("No Such Family Anywhere", "Regular");
    EXPECT_EQ(missing.StringWidth("Remember Password"),
              be_plain_font->StringWidth("Remember Password"));
    ResolvedFont resolved = GuiThread::Call([&] { return Resolve(FontToQt(missing)); });
    EXPECT_EQ(resolved.family, "DejaVu Sans Condensed");
}

// The room a check box or push button leaves for its label, against the label's width in the
// widget's font: Qt clips what does not fit. GUI thread only.
int LabelOverflow(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement contents = qobject_cast<QCheckBox*>(button) != nullptr
                                      ? QStyle::SE_CheckBoxContents
                                      : QStyle::SE_PushButtonContents;
    int room = button->style()->subElementRect(contents, &option, button).width();
    return button->fontMetrics().horizontalAdvance(button->text()) - room;
}

// Labels of the login and Settings windows in the frames those windows give them.
TEST(SystemFont, NativeControlsFitTheirLabelsInTheFramesTheyAreGiven) {
    auto* window = new ControlTestWindow;
    BView* controls[] = {
        new BCheckBox(BRect(65, 267, 188, 285), "Remember", "Remember Password", nullptr),
        new BCheckBox(BRect(10, 20, 155, 38), "Proxy", "User Proxy Server", nullptr),
        new BButton(BRect(169, 16, 319, 40), "Import", "Import NetPositive Settings", nullptr),
    };
    for (BView* control : controls) window->fBackground->AddChild(control);
    for (BView* control : controls) {
        int overflow = GuiThread::Call([&] {
            return LabelOverflow(static_cast<QAbstractButton*>(control->_Widget()->Content()));
        });
        EXPECT_LE(overflow, 0) << control->Name();
    }
    window->Close();
}
