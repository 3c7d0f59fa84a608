/*
 * Builds the non-modal find dialog: a text field, boxes for match case and whole word, an Up/Down
 * choice and two buttons. Find Next only emits Find, and the owner reads FindText, Options and
 * Down to do the search. Cancel only closes the dialog.
 */
#include "framework/gui/Finddialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Gui {

QPushButton* SearchDialogButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // With auto-default off, Enter does not press a button just because it has focus; only the
    // button set as default answers it.
    button->setAutoDefault(false);
    return button;
}

FindDialog::FindDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    WholeWord->setObjectName(QStringLiteral("WholeWord"));
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    UpBtn = new QRadioButton(QStringLiteral("&Up"), direction);
    UpBtn->setObjectName(QStringLiteral("UpBtn"));
    DownBtn = new QRadioButton(QStringLiteral("&Down"), direction);
    DownBtn->setObjectName(QStringLiteral("DownBtn"));
    // Down is the starting direction. The two radio buttons share the group box, so Qt keeps only
    // one of them checked.
    DownBtn->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(UpBtn);
    directionLayout->addWidget(DownBtn);
    FindNextBtn = SearchDialogButton(QStringLiteral("&Find Next"), "FindNextBtn", this);
    // Enter in the text field presses Find Next, which emits Find.
    FindNextBtn->setDefault(true);
    CancelBtn = SearchDialogButton(QStringLiteral("Cancel"), "CancelBtn", this);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Fi&nd what:"), FindEdit);
    auto* options = new QVBoxLayout;
    options->addWidget(MatchCase);
    options->addWidget(WholeWord);
    auto* lower = new QHBoxLayout;
    lower->addLayout(options);
    lower->addWidget(direction);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(lower);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(FindNextBtn, &QPushButton::clicked, this, &FindDialog::Find);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
    // Find Next is enabled only while the text is not empty. It starts disabled below because no
    // text change has fired yet.
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { FindNextBtn->setEnabled(!FindEdit->text().isEmpty()); });
    FindNextBtn->setEnabled(false);
}

QString FindDialog::FindText() const
{
    return FindEdit->text();
}

SearchOptions FindDialog::Options() const
{
    // The two boxes, match case and then whole word, fill SearchOptions.
    return {MatchCase->isChecked(), WholeWord->isChecked()};
}

bool FindDialog::Down() const
{
    return DownBtn->isChecked();
}

}  // namespace Gui
