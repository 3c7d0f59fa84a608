/*
 * Builds the non-modal find and replace dialogs of the text windows. Each dialog only collects
 * input: its buttons emit Find, Replace or ReplaceAll, and the owner reads the getters to do the
 * work. Cancel closes either dialog.
 */
#include "framework/gui/Finddialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Gui {
namespace {

// Buttons made here do not become default on focus, so Enter reaches only the button set as
// default.
QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TFindDialog::TFindDialog(QWidget* owner) : QDialog(owner)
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
    // Down starts checked. Because they share the group box, the two radio buttons exclude each
    // other.
    DownBtn->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(UpBtn);
    directionLayout->addWidget(DownBtn);
    FindNextBtn = Button(QStringLiteral("&Find Next"), "FindNextBtn", this);
    // The default button answers Enter in the find field.
    FindNextBtn->setDefault(true);
    CancelBtn = Button(QStringLiteral("Cancel"), "CancelBtn", this);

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

    connect(FindNextBtn, &QPushButton::clicked, this, &TFindDialog::Find);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
    // Find Next follows the text: it is enabled only while the text is not empty, and it stays
    // disabled until the first change.
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { FindNextBtn->setEnabled(!FindEdit->text().isEmpty()); });
    FindNextBtn->setEnabled(false);
}

QString TFindDialog::FindText() const
{
    return FindEdit->text();
}

SearchOptions TFindDialog::Options() const
{
    return {MatchCase->isChecked(), WholeWord->isChecked()};
}

bool TFindDialog::Down() const
{
    return DownBtn->isChecked();
}

// The replace dialog has a second text field and no direction choice. Its Find Next stays enabled
// whatever the find text holds.
TReplaceDialog::TReplaceDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace"));
    setModal(false);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    ReplaceEdit = new QLineEdit(this);
    ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    WholeWord->setObjectName(QStringLiteral("WholeWord"));
    FindNextBtn = Button(QStringLiteral("&Find Next"), "FindNextBtn", this);
    // Enter presses Find Next, so it searches rather than replaces.
    FindNextBtn->setDefault(true);
    ReplaceBtn = Button(QStringLiteral("&Replace"), "ReplaceBtn", this);
    ReplaceAllBtn = Button(QStringLiteral("Replace &All"), "ReplaceAllBtn", this);
    CancelBtn = Button(QStringLiteral("Cancel"), "CancelBtn", this);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Fi&nd what:"), FindEdit);
    fields->addRow(QStringLiteral("Re&place with:"), ReplaceEdit);
    // The fields and boxes take the left column, which is stretched to use spare width; the
    // buttons stack on the right.
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(MatchCase);
    left->addWidget(WholeWord);
    left->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextBtn);
    buttons->addWidget(ReplaceBtn);
    buttons->addWidget(ReplaceAllBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Each button emits its own signal; the dialog neither searches nor replaces by itself.
    connect(FindNextBtn, &QPushButton::clicked, this, &TReplaceDialog::Find);
    connect(ReplaceBtn, &QPushButton::clicked, this, &TReplaceDialog::Replace);
    connect(ReplaceAllBtn, &QPushButton::clicked, this, &TReplaceDialog::ReplaceAll);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
}

QString TReplaceDialog::FindText() const
{
    return FindEdit->text();
}

QString TReplaceDialog::ReplaceText() const
{
    return ReplaceEdit->text();
}

SearchOptions TReplaceDialog::Options() const
{
    // The same two boxes as in the find dialog, match case and then whole word.
    return {MatchCase->isChecked(), WholeWord->isChecked()};
}

}  // namespace Gui
