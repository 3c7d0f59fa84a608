/*
 * Builds the non-modal replace dialog: two line edits, two check boxes, and four buttons from
 * SearchDialogButton. The dialog does no searching itself. Find Next, Replace and Replace All only
 * emit signals, and the receiver reads the texts and options back through FindText, ReplaceText
 * and Options. Cancel closes the window without emitting anything.
 */
#include "framework/gui/Replacedialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/gui/Finddialog.h"

namespace Gui {

ReplaceDialog::ReplaceDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace"));
    // Non-modal, so the text window stays usable while the dialog is open.
    setModal(false);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    ReplaceEdit = new QLineEdit(this);
    ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    WholeWord->setObjectName(QStringLiteral("WholeWord"));
    FindNextBtn = SearchDialogButton(QStringLiteral("&Find Next"), "FindNextBtn", this);
    // As the default button, Find Next is what Enter in either edit triggers.
    FindNextBtn->setDefault(true);
    ReplaceBtn = SearchDialogButton(QStringLiteral("&Replace"), "ReplaceBtn", this);
    ReplaceAllBtn = SearchDialogButton(QStringLiteral("Replace &All"), "ReplaceAllBtn", this);
    CancelBtn = SearchDialogButton(QStringLiteral("Cancel"), "CancelBtn", this);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Fi&nd what:"), FindEdit);
    fields->addRow(QStringLiteral("Re&place with:"), ReplaceEdit);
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

    // The signals carry no arguments, so whatever handles them has to call the getters for the
    // current field values.
    connect(FindNextBtn, &QPushButton::clicked, this, &ReplaceDialog::Find);
    connect(ReplaceBtn, &QPushButton::clicked, this, &ReplaceDialog::Replace);
    connect(ReplaceAllBtn, &QPushButton::clicked, this, &ReplaceDialog::ReplaceAll);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
}

QString ReplaceDialog::FindText() const
{
    return FindEdit->text();
}

QString ReplaceDialog::ReplaceText() const
{
    return ReplaceEdit->text();
}

// Aggregate initialisation in declaration order: match case first, whole word second.
SearchOptions ReplaceDialog::Options() const
{
    return {MatchCase->isChecked(), WholeWord->isChecked()};
}

}  // namespace Gui
