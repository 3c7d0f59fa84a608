#pragma once
// The About box: the product's title, version, build date, copyright and the links to
// the maker's site and technical support.
#include <QDialog>
#include <string>

#include "framework/app/Aboutinfo.h"

class QLabel;
class QPushButton;
class QWidget;

namespace Gui {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(QWidget* owner, const App::AboutInfo& info, const std::string& caption);

    void FormShow();
    void EmailClick();
    void WebClick();

    QWidget* HeaderPanel = nullptr;
    QLabel* Title = nullptr;
    QLabel* ApplicationIcon = nullptr;
    QWidget* InfoPanel = nullptr;
    QLabel* VersionCaption = nullptr;
    QLabel* Version = nullptr;
    QLabel* BuildDateCaption = nullptr;
    QLabel* BuildDate = nullptr;
    QLabel* WebsiteCaption = nullptr;
    QLabel* WebLink = nullptr;
    QLabel* TechnicalSupportCaption = nullptr;
    QLabel* EmailLink = nullptr;
    QWidget* FooterPanel = nullptr;
    QLabel* Copyright = nullptr;
    QWidget* ButtonsPanel = nullptr;
    QPushButton* OKButton = nullptr;

    void reject() override;  // Escape closes with OK as well

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildHeaderPanel();
    void BuildInfoPanel();
    void BuildFooterPanel();
    void BuildButtonsPanel();
    // Icon, captions, version, copyright, links and build date.
    void ShowAboutInfo(const App::AboutInfo& info, const std::string& caption);

    App::AboutInfo info_;
};

// The host name a site address shows ("https://www.orvo.example/x" -> "www.orvo.example");
// the text itself when it names no host.
std::string SiteHostName(const std::string& address);
// The build date as the About box shows it: the locale's short date, empty below 1.
QString BuildDateText(int buildDate);

// Shows the box modally over the main window and frees it.
void ShowAboutBox(const std::string& caption, const App::AboutInfo& info);

}  // namespace Gui
