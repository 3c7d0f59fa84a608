/*
 * Checks the about box in four ways: the texts and icon it shows for a given record, when the
 * build-date row appears and how the build day is computed, that each way of closing the modal box
 * accepts it, and that clicking its two links hands the right addresses to the desktop. UrlCatcher
 * stands in for the desktop's URL handlers while it lives. Info builds the record, with only the
 * build day varying between tests. ClickLabel sends a real press and release so the labels' own
 * click handling runs.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QApplication>
#include <QUrl>
#include <cstdlib>

#include "framework/app/Aboutinfo.h"
#include "framework/gui/About.h"
#include "framework/utils/Versioninfo.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"

using namespace TestSupport;

namespace {

// Takes the addresses the desktop would open, so no mail program or browser starts.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object for the three schemes, so QDesktopServices::openUrl calls the slot
    // named "Open" instead of starting a program; the string must match the slot's name.
    UrlCatcher()
    {
        for (const char* scheme : {"mailto", "https", "http"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    // Unregisters the schemes so tests after this one get the desktop's default handling again.
    ~UrlCatcher() override
    {
        for (const char* scheme : {"mailto", "https", "http"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Every address received, as text, in the order it arrived.
    QStringList opened;

public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};

// All other fields are fixed so the text checks in the tests can name them exactly.
App::AboutInfo Info(int buildDate)
{
    App::AboutInfo info;
    info.Title = "Tessor";
    info.BuildDate = buildDate;
    info.SiteAddress = "https://www.example.org/products";
    info.SupportAddress = "help@example.org";
    return info;
}

// The press carries LeftButton in its held buttons and the release carries none, as a real click
// does. sendEvent delivers synchronously, so the click has been handled when this returns.
void ClickLabel(QLabel* label)
{
    const QPointF at(label->width() / 2.0, label->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, label->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &event);
    }
}

}  // namespace

TEST(About, TextsFromTheProgramAndTheRecord)
{
    Gui::TAboutBox box(nullptr, Info(0), "Orvo - Tessor - 6.10");
    const Utils::VersionInfo version;
    EXPECT_EQ(box.windowTitle().toStdString(), "Orvo - Tessor - 6.10");
    EXPECT_EQ(box.Title->text().toStdString(), "Tessor");
    EXPECT_EQ(box.Version->text().toStdString(), version.GetProductVersion());
    EXPECT_FALSE(box.Version->text().isEmpty());
    EXPECT_EQ(box.Copyright->text(), QStringLiteral("Copyright \u00A9 ") + QString::fromStdString(version.GetLegalCopyright()));
    EXPECT_EQ(box.WebLink->text().toStdString(), "www.example.org");
    EXPECT_EQ(box.WebLink->toolTip().toStdString(), "https://www.example.org/products");
    EXPECT_EQ(box.EmailLink->text().toStdString(), "help@example.org");
    EXPECT_FALSE(box.ApplicationIcon->pixmap().isNull());
    EXPECT_EQ(box.size(), QSize(453, 409));
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(About, BuildDateRowFollowsTheDayNumber)
{
    struct Case {
        int day;
        bool shown;
        QDate date;
    };
    // Zero and negative day numbers hide the row. Positive ones count days from the base date used
    // further down, so day 1 is the day after that base.
    for (const Case& c : {Case{0, false, {}}, Case{-5, false, {}}, Case{1, true, QDate(1899, 12, 31)},
                          Case{46369, true, QDate(2026, 12, 13)}}) {
        Gui::TAboutBox box(nullptr, Info(c.day), "About");
        EXPECT_EQ(!box.BuildDate->isHidden(), c.shown) << c.day;
        EXPECT_EQ(!box.BuildDateCaption->isHidden(), c.shown) << c.day;
        if (c.shown) {
            // Compared with the default locale's short format, so the check holds under any
            // locale.
            EXPECT_EQ(box.BuildDate->text(), QLocale().toString(c.date, QLocale::ShortFormat)) << c.day;
        }
    }
    // The program's own build day is a real day, today's or earlier.
    const int built = App::ProgramBuildDate();
    // A nonzero, plausible count; the next check allows one day past today for clock and time-zone
    // slack.
    EXPECT_GT(built, 40000);
    EXPECT_LE(QDate(1899, 12, 30).addDays(built), QDate::currentDate().addDays(1));
    // BuildDateFromDay turns an eight-digit year-month-day number into the day count. An
    // impossible day such as 32, or zero, gives 0, which the cases above show hides the row.
    EXPECT_EQ(App::BuildDateFromDay(20261213), 46369);
    EXPECT_EQ(App::BuildDateFromDay(20261232), 0);
    EXPECT_EQ(App::BuildDateFromDay(0), 0);
}

// Each build writes its day: this test program, linked by a build, carries the day it was
// linked (or the day before, for a build that ran over midnight), never a day kept from an
// earlier build or a cached object.
TEST(About, TheBuildDayIsTheDayOfTheBuild)
{
    // A reproducible build may pin the build day to that value, so the comparison with the file's
    // date would not hold.
    if (std::getenv("SOURCE_DATE_EPOCH"))
        GTEST_SKIP() << "SOURCE_DATE_EPOCH may set the build day";
    // The day the executable was last written stands for the day it was linked.
    const QDate linked = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
    const QDate built = QDate(1899, 12, 30).addDays(App::ProgramBuildDate());
    EXPECT_LE(built, linked) << built.toString(Qt::ISODate).toStdString();
    EXPECT_GE(built, linked.addDays(-1)) << built.toString(Qt::ISODate).toStdString();
    // Both build-day functions must agree: the stored year-month-day number converts to the same
    // count.
    EXPECT_EQ(App::ProgramBuildDate(), App::BuildDateFromDay(App::ProgramBuildDay()));
}

TEST(About, EscapeEnterAndOkClose)
{
    struct Case {
        const char* name;
        ModalAction action;
    };
    // All three ways close with Accepted, Escape included; the Do step first checks that OK is the
    // default button.
    for (const Case& c : {Case{"Escape", PressKey(Qt::Key_Escape)}, Case{"Enter", PressKey(Qt::Key_Return, "OKButton")},
                          Case{"OK", Click("OKButton")}}) {
        // The runner matches the modal box by class name, runs the scripted steps on it, and
        // records in Seen each box shown and its result.
        ScriptedModalRunner runner;
        runner.Expect("TAboutBox", {Do([](QDialog& dialog) {
                                        auto* box = qobject_cast<Gui::TAboutBox*>(&dialog);
                                        ASSERT_NE(box, nullptr);
                                        EXPECT_TRUE(box->OKButton->isDefault());
                                    }),
                                    c.action});
        Gui::ShowAboutBox("Orvo - Tessor - 6.10", Info(46369));
        ASSERT_EQ(runner.Seen().size(), 1u) << c.name;
        EXPECT_EQ(runner.Seen()[0].result, QDialog::Accepted) << c.name;
    }
}

TEST(About, LinksOpenTheSiteAndAMailToSupport)
{
    // Created before any click and destroyed at the end of the test, so no real program opens.
    UrlCatcher catcher;
    Gui::TAboutBox box(nullptr, Info(46369), "Orvo - Tessor - 6.10");
    box.show();
    ClickLabel(box.WebLink);
    ClickLabel(box.EmailLink);
    // The web link opens its full address and the mail link gets a "mailto:" prefix, in click
    // order.
    EXPECT_EQ(catcher.opened, (QStringList{QStringLiteral("https://www.example.org/products"),
                                           QStringLiteral("mailto:help@example.org")}));
    EXPECT_EQ(box.WebLink->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(SaveScreenshot(box, "about.png"));
}

#include "About_test.moc"
