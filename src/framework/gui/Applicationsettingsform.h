#pragma once
// The "Options" window: the application settings frame with OK and Cancel. OK closes only
// when the frame's checks pass; Cancel, Escape or the close box before OK apply nothing.
#include <QDialog>

#include "framework/utils/Definitions.h"

class QPushButton;

namespace Gui {

class TApplicationSettingsFrame;

class TApplicationSettingsForm : public QDialog {
    Q_OBJECT
public:
    TApplicationSettingsForm(QWidget* owner, const App::ApplicationSettings& settings);

    void OKBtnClick();
    void CancelBtnClick();
    bool FormCloseQuery();
    bool IsAccepted() const { return accepted_; }
    App::ApplicationSettings GetSettings() const;

    QWidget* ApplicationSettingsPanel = nullptr;
    QWidget* ButtonsPanel = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    TApplicationSettingsFrame* Frame = nullptr;

    void done(int result) override;
    void reject() override;  // Escape: as Cancel

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool accepted_ = false;
};

}  // namespace Gui

namespace App {
class UpdateSettings;
}

namespace Gui {

// The Options command: the dialog with the stored update-check frequency and no other
// rows; OK stores the chosen frequency, nothing else. Answers whether OK was taken.
bool ShowOptionsDialog(App::UpdateSettings& settings, QWidget* owner = nullptr);

}  // namespace Gui
