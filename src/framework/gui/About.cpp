#include "framework/gui/About.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "framework/gui/Controlutils.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Versioninfo.h"

namespace Gui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The label only looks like a link: underline, blue text and a hand cursor. The click itself is
// caught by TAboutBox::eventFilter.
void MakeLink(QLabel* label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
}

}  // namespace

std::string SiteHostName(const std::string& address)
{
    // An address without a scheme, such as "support.example", parses as a relative path. Its host
    // is then empty, so the whole text is returned unchanged.
    const QUrl url(Q(address));
    const QString host = url.host();
    return host.isEmpty() ? address : host.toStdString();
}

QString BuildDateText(int buildDate)
{
    // Zero or a negative day number means no build date is known; ShowAboutInfo hides the row for
    // those values anyway.
    if (buildDate < 1)
        return QString();
    // Day numbers count from 30 December 1899.
    const QDate date = QDate(1899, 12, 30).addDays(buildDate);
    // Worked example: day 2 gives 1 January 1900, shown in the default locale's short format.
    return QLocale().toString(date, QLocale::ShortFormat);
}

TAboutBox::TAboutBox(QWidget* owner, const App::AboutInfo& info, const std::string& caption)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      info_(info)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setModal(true);
    // The size is fixed, so the layouts below only share this area among the panels and never
    // resize the window.
    setFixedSize(453, 409);

    BuildHeaderPanel();
    BuildInfoPanel();
    BuildFooterPanel();
    BuildButtonsPanel();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(HeaderPanel);
    layout->addWidget(InfoPanel, 1);
    layout->addWidget(FooterPanel);
    layout->addWidget(ButtonsPanel);

    // The panels must exist first, because ShowAboutInfo writes into their labels.
    ShowAboutInfo(info, caption);

    if (QWidget* main = GetMainForm()) {
        const QRect frame = main->frameGeometry();
        // Centring comes after setFixedSize, so width() and height() are final: 453/2 = 226 and
        // 409/2 = 204 are taken off the main frame's centre.
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
}

void TAboutBox::BuildHeaderPanel()
{
    HeaderPanel = Named(new QWidget(this), "HeaderPanel");
    HeaderPanel->setAutoFillBackground(true);
    QPalette headerPalette = HeaderPanel->palette();
    headerPalette.setColor(QPalette::Window, Qt::white);
    HeaderPanel->setPalette(headerPalette);
    ApplicationIcon = Named(new QLabel(HeaderPanel), "ApplicationIcon");
    Title = Named(new QLabel(HeaderPanel), "Title");
    Title->setAlignment(Qt::AlignCenter);
    Title->setWordWrap(true);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    Title->setFont(titleFont);
    QPalette titlePalette = Title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::black);
    Title->setPalette(titlePalette);
    auto* header = new QHBoxLayout(HeaderPanel);
    header->setContentsMargins(16, 12, 16, 12);
    header->addWidget(ApplicationIcon);
    header->addWidget(Title, 1);
    // The icon's width again on the right keeps the title centred in the window.
    header->addSpacing(64);
}

void TAboutBox::BuildInfoPanel()
{
    InfoPanel = Named(new QWidget(this), "InfoPanel");
    auto* grid = new QGridLayout(InfoPanel);
    grid->setContentsMargins(40, 16, 40, 8);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // Creates a right-aligned caption in column 0 and its value label in column 1, storing both
    // through the reference parameters into the members.
    auto row = [&](int at, const char* captionName, const char* captionText, const char* valueName,
                   QLabel*& captionLabel, QLabel*& value) {
        captionLabel = Named(new QLabel(QLatin1String(captionText), InfoPanel), captionName);
        captionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value = Named(new QLabel(InfoPanel), valueName);
        grid->addWidget(captionLabel, at, 0);
        grid->addWidget(value, at, 1);
    };
    // Rows 0 and 5 are empty and share the spare height, so the rows sit in the middle.
    row(1, "VersionCaption", "Version:", "Version", VersionCaption, Version);
    row(2, "BuildDateCaption", "Build date:", "BuildDate", BuildDateCaption, BuildDate);
    row(3, "WebsiteCaption", "Website:", "WebLink", WebsiteCaption, WebLink);
    row(4, "TechnicalSupportCaption", "Technical support:", "EmailLink", TechnicalSupportCaption, EmailLink);
    // Equal stretch on both columns puts the boundary between captions and values at the middle of
    // the panel.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(5, 1);
    MakeLink(WebLink);
    MakeLink(EmailLink);
    // Without the filter, releases on these labels would reach no handler and the links would do
    // nothing.
    WebLink->installEventFilter(this);
    EmailLink->installEventFilter(this);
}

void TAboutBox::BuildFooterPanel()
{
    FooterPanel = Named(new QWidget(this), "FooterPanel");
    Copyright = Named(new QLabel(FooterPanel), "Copyright");
    Copyright->setAlignment(Qt::AlignCenter);
    Copyright->setWordWrap(true);
    auto* footer = new QVBoxLayout(FooterPanel);
    footer->setContentsMargins(16, 4, 16, 4);
    footer->addWidget(Copyright);
}

void TAboutBox::BuildButtonsPanel()
{
    ButtonsPanel = Named(new QWidget(this), "ButtonsPanel");
    OKButton = Named(new QPushButton(QStringLiteral("OK"), ButtonsPanel), "OKButton");
    OKButton->setDefault(true);
    auto* buttons = new QHBoxLayout(ButtonsPanel);
    buttons->setContentsMargins(16, 4, 16, 12);
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    // OK ends the dialog directly with Accepted, the same result reject gives.
    connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}

void TAboutBox::ShowAboutInfo(const App::AboutInfo& info, const std::string& caption)
{
    // 1. The application's icon, the logo when the application has none.
    QIcon icon = QApplication::windowIcon();
    // pixmap(64, 64) may return a smaller image; the scaling below fits either source into 64 by
    // 64 without distorting it.
    const QPixmap pixmap = icon.isNull() ? GetLogo() : icon.pixmap(64, 64);
    ApplicationIcon->setPixmap(pixmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ApplicationIcon->setFixedSize(64, 64);
    // 2 to 5.
    setWindowTitle(Q(caption));
    Title->setText(Q(info.Title));
    const Utils::VersionInfo version;
    Version->setText(Q(version.GetProductVersion()));
    Copyright->setText(QStringLiteral("Copyright \u00A9 ") + Q(version.GetLegalCopyright()));
    // 6. The links.
    WebLink->setText(Q(SiteHostName(info.SiteAddress)));
    WebLink->setToolTip(Q(info.SiteAddress));
    EmailLink->setText(Q(info.SupportAddress));
    EmailLink->setToolTip(QStringLiteral("Write to technical support"));
    // 7. The build date.
    if (info.BuildDate < 1) {
        // Hiding both the caption and the value leaves no empty row; the stretch rows 0 and 5
        // still centre the remaining rows.
        BuildDate->setVisible(false);
        BuildDateCaption->setVisible(false);
    } else {
        BuildDate->setText(BuildDateText(info.BuildDate));
    }
}

void TAboutBox::FormShow() { OKButton->setFocus(); }

void TAboutBox::showEvent(QShowEvent* event)
{
    // The base handler runs first, then the focus moves to OK each time the box is shown.
    QDialog::showEvent(event);
    FormShow();
}

// Escape and the window's close route here. Because the result is Accepted, the caller cannot tell
// them from OK.
void TAboutBox::reject() { done(QDialog::Accepted); }

void TAboutBox::EmailClick() { ShellOpen("mailto:" + info_.SupportAddress, std::string()); }

void TAboutBox::WebClick() { ShellOpen(info_.SiteAddress, std::string()); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on one of the two link labels is consumed; returning true keeps
    // the label from handling it further. Every other event goes to the base filter.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == WebLink) {
            WebClick();
            return true;
        }
        if (watched == EmailLink) {
            EmailClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutBox(const std::string& caption, const App::AboutInfo& info)
{
    // The box has no owner and lives on the stack, so it is destroyed when ExecModal returns and
    // this function ends.
    TAboutBox box(nullptr, info, caption);
    ExecModal(box);
}

}  // namespace Gui
