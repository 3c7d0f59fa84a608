/*
 * A dialog that shows a file name and two radio buttons and cannot be closed until one of them is
 * checked. AskSpsFormatRevision shows it modally with no owner and turns the checked button into a
 * revision number. The done override is where OK, Escape and the close control are all refused
 * until a button is checked.
 */
#include "framework/gui/Spsformatdialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "framework/app/Messageservice.h"
#include "framework/gui/Modalseam.h"

TSPSFormat::TSPSFormat(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TSPSFormat"));
    setWindowTitle(QStringLiteral("SPS Format Revision"));
    // CustomizeWindowHint with only WindowTitleHint asks for a title bar without the usual system
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    Label1 = new QLabel(QStringLiteral("Tessor is unable to detect the format revision version for the file:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    FileName = new QLabel(this);
    FileName->setObjectName(QStringLiteral("FileName"));
    FileName->setWordWrap(true);
    // The fixed 410 by 42 pixel box with word wrap breaks a long path over lines instead of
    // widening the dialog. Plain text keeps a name from being read as rich text.
    FileName->setFixedSize(410, 42);
    FileName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FileName->setTextFormat(Qt::PlainText);
    FormatRevision = new QGroupBox(QStringLiteral("Specify Format Revision"), this);
    FormatRevision->setObjectName(QStringLiteral("FormatRevision"));
    Revision10 = new QRadioButton(QStringLiteral("Revision 1.0"), FormatRevision);
    Revision10->setObjectName(QStringLiteral("Revision10"));
    Revision21 = new QRadioButton(QStringLiteral("Revision 2.1"), FormatRevision);
    Revision21->setObjectName(QStringLiteral("Revision21"));
    // Both buttons have the group box as parent, which makes them exclusive. Neither starts
    // checked, so ItemIndex begins at -1.
    auto* columns = new QHBoxLayout(FormatRevision);
    columns->addWidget(Revision10);
    columns->addWidget(Revision21);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addWidget(Label1);
    layout->addWidget(FileName);
    layout->addWidget(FormatRevision);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TSPSFormat::ItemIndex() const
{
    if (Revision10->isChecked())
        return 0;
    if (Revision21->isChecked())
        return 1;
    return -1;
}

void TSPSFormat::done(int result)
{
    // OK, Escape and the close control all need a choice first.
    if (ItemIndex() < 0) {
        App::ShowInformationMessage("Specify a format", App::MB_OK);
        return;
    }
    QDialog::done(result);
}

int AskSpsFormatRevision(const std::string& fileName)
{
    TSPSFormat dialog(nullptr);
    dialog.FileName->setText(QString::fromStdString(fileName));
    Gui::ExecModal(dialog);
    // ItemIndex 0 gives 1; any other index gives 2.
    return dialog.ItemIndex() == 0 ? 1 : 2;
}
