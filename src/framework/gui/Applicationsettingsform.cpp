/*
 * Builds a modal dialog that hosts the settings frame above a row with OK and Cancel, and decides
 * when it may close. OK and Cancel set the accepted flag and go through the overridden done, which
 * asks FormCloseQuery: a rejected close always passes, and an accepted one waits for the frame's
 * Validate. Escape goes through Cancel, and the close box goes through done with the flag as it
 * stands, so the flag, not the result passed in, decides the outcome. ShowOptionsDialog seeds the
 * dialog with the stored frequency, runs it modally and writes back only the frequency, and only
 * after OK.
 */
#include "framework/gui/Applicationsettingsform.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/gui/Applicationsettingsframe.h"
#include "framework/gui/Modalseam.h"
#include "framework/app/Updatesettings.h"

namespace Gui {

TApplicationSettingsForm::TApplicationSettingsForm(QWidget* owner, const App::ApplicationSettings& settings)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TApplicationSettingsForm"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);

    ApplicationSettingsPanel = new QWidget(this);
    ApplicationSettingsPanel->setObjectName(QStringLiteral("ApplicationSettingsPanel"));
    auto* panelLayout = new QVBoxLayout(ApplicationSettingsPanel);
    panelLayout->setContentsMargins(20, 20, 20, 20);

    ButtonsPanel = new QWidget(this);
    ButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
    OKBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), ButtonsPanel);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Enter presses OK; Cancel must not become the default when it takes the focus.
    OKBtn->setDefault(true);
    CancelBtn =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), ButtonsPanel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(ButtonsPanel);
    buttons->setContentsMargins(20, 0, 20, 12);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ApplicationSettingsPanel, 1);
    layout->addWidget(ButtonsPanel);

    // The frame puts itself into the panel's vertical layout, so the panel's 20-pixel margins
    // frame it.
    Frame = new TApplicationSettingsFrame(this, settings, ApplicationSettingsPanel);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    // Wide enough for a folder path when the caller shows the databases row.
    resize(std::max(sizeHint().width(), 420), sizeHint().height());
}

void TApplicationSettingsForm::OKBtnClick()
{
    accepted_ = true;
    // The result given here is ignored by the overridden done; the flag set above decides it.
    done(QDialog::Accepted);
}

void TApplicationSettingsForm::CancelBtnClick()
{
    accepted_ = false;
    done(QDialog::Rejected);
}

bool TApplicationSettingsForm::FormCloseQuery()
{
    // Cancel always closes; OK closes only when Validate passes, and Validate has already shown
    // its own error boxes.
    return !accepted_ || Frame->Validate();
}

void TApplicationSettingsForm::done(int result)
{
    if (!FormCloseQuery())
        return;
    // For example, the close box passes Rejected, but after a refused OK the flag is still true,
    // so once the checks pass the dialog closes as Accepted.
    QDialog::done(accepted_ ? QDialog::Accepted : QDialog::Rejected);
}

void TApplicationSettingsForm::reject() { CancelBtnClick(); }

void TApplicationSettingsForm::closeEvent(QCloseEvent* event)
{
    // The close box keeps the flag: after a refused OK it runs the checks again.
    if (isVisible())
        done(QDialog::Rejected);
    // done may have refused to close, so the window stays open and the event is ignored.
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

App::ApplicationSettings TApplicationSettingsForm::GetSettings() const { return Frame->GetSettings(); }


bool ShowOptionsDialog(App::UpdateSettings& settings, QWidget* owner)
{
    App::ApplicationSettings values;
    values.UpdateCheckFrequency = settings.GetUpdateCheckFrequency();
    // Only the frequency is seeded, and the databases row is switched off.
    values.ShowDatabasesPanel = false;
    TApplicationSettingsForm form(owner, values);
    ExecModal(form);
    // The flag, not ExecModal's return, tells whether OK was taken.
    if (!form.IsAccepted())
        return false;
    settings.SetUpdateCheckFrequency(form.GetSettings().UpdateCheckFrequency);
    return true;
}

}  // namespace Gui
