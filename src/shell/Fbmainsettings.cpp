// The main window's input settings: the source and receiver page options, and every
// page's settings copied into the main set.
#include <algorithm>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogform.h"
#include "framework/utils/Stringutils.h"
#include "shell/Fbmainform.h"
#include "shell/Transponderpanel.h"
#include "shell/Filepagerules.h"
#include "shell/Settingscontrols.h"
#include "shell/Settingspanel.h"

namespace {

// The "From col:" and "length:" fields beside a "Parse line no." check box.
void ShowLineFields(QCheckBox* parse, QLineEdit* column, QLineEdit* length)
{
    const bool visible = parse->isChecked();
    column->setVisible(visible);
    length->setVisible(visible);
    for (QLabel* label : parse->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->text() == QLatin1String("From col:") || label->text() == QLatin1String("length:"))
            label->setVisible(visible);
}

std::vector<std::string> ColumnTexts(const QAbstractItemView* list, int column)
{
    std::vector<std::string> texts;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.push_back(model->index(row, column).data().toString().toStdString());
    return texts;
}

}  // namespace

void TFBMain::ConnectSettingsControls()
{
    connect(SFormatSPS, &QRadioButton::clicked, this, &TFBMain::SFormatSPSClick);
    connect(SFormatP1, &QRadioButton::clicked, this, &TFBMain::SFormatP1Click);
    connect(SLineParse, &QCheckBox::clicked, this, &TFBMain::ParseLineClick);
    connect(RLineParse, &QCheckBox::clicked, this, &TFBMain::ParseLineClick);
    connect(DefineCodeBtn, &QPushButton::clicked, this, &TFBMain::DefineCodeBtnClick);
    connect(RemoveCodeBtn, &QPushButton::clicked, this, &TFBMain::RemoveCodeBtnClick);
    connect(AddCodeBtn, &QPushButton::clicked, this, &TFBMain::AddCodeBtnClick);
    connect(SourceMatchingTime, &QCheckBox::clicked, this, &TFBMain::SourceMatchingOptionClick);
    connect(SourceMatchingID, &QCheckBox::clicked, this, &TFBMain::SourceMatchingOptionClick);
    ShowLineFields(SLineParse, SLineCol, SLineLen);
    ShowLineFields(RLineParse, RLineCol, RLineLen);
}

void TFBMain::StoreInputSettings()
{
    tessor_parms_struct& parms = mainParms;
    settingsPanel_->StoreProjectSettings(parms);
    parms.Src_Files = ColumnTexts(SDstList, NameColumn);
    parms.Rx_Files = ColumnTexts(RDstList, NameColumn);
    parms.Fb_Files = ColumnTexts(XDstList, NameColumn);
    parms.Rx_Indexes.clear();
    for (const std::string& text : ColumnTexts(RDstList, ExtraColumn))
        parms.Rx_Indexes.push_back(ControlRows::ColumnIndexOf(text));
    parms.Fb_Indexes.clear();
    for (const std::string& text : ColumnTexts(XDstList, ExtraColumn))
        parms.Fb_Indexes.push_back(ControlRows::ColumnIndexOf(text));
    for (std::size_t i = 0; i < P1ID.size(); ++i)
        parms.P1_Id[i] = ControlRows::P1IdOf(P1ID[i]->text().toStdString());
    parms.Active_Page = PageControl->currentIndex();
    parms.Wp.Top = y();
    parms.Wp.Left = x();
    parms.Wp.Height = height();
    parms.Wp.Width = width();
    parms.Wp.State = 0;
    parms.Wp.Visible = true;
    const QWidget* panels[3] = {SPanel, RPanel, DPanel};
    for (std::size_t i = 0; i < 3; ++i)
        parms.Panel_Width[i] = panels[i]->width();
    parms.Transponder_Col_Widths = transponders_->ColumnWidths();
    parms.Instr_Codes.clear();
    for (int row = 0; row < OutputComponentList->count(); ++row)
        parms.Instr_Codes.push_back(OutputComponentList->item(row)->text().toStdString());
    parms.Source_Matching = ControlRows::SourceMatchingOf(SourceMatchingTime->isChecked(), SourceMatchingID->isChecked());
}

void TFBMain::SFormatSPSClick()
{
    SFormatSPS->setChecked(true);
    SFormatP1->setChecked(false);
    P1IDPanel->setVisible(false);
    SPSParsePanel->setVisible(true);
    mainParms.P1_Source = false;
    modified = true;
}

void TFBMain::SFormatP1Click()
{
    SFormatP1->setChecked(true);
    SFormatSPS->setChecked(false);
    SPSParsePanel->setVisible(false);
    P1IDPanel->setVisible(true);
    mainParms.P1_Source = true;
    modified = true;
}

void TFBMain::ParseLineClick()
{
    ShowLineFields(SLineParse, SLineCol, SLineLen);
    ShowLineFields(RLineParse, RLineCol, RLineLen);
    modified = true;
}

namespace {
void EnableCodeButtons(QListWidget* output, QPushButton* add, QPushButton* define)
{
    const bool room = output->count() < static_cast<int>(ControlRows::MaxInstrumentCodes);
    add->setEnabled(room);
    define->setEnabled(room);
}
}  // namespace

void TFBMain::DefineCodeBtnClick()
{
    const DialogResult answer =
        PromptForText(this, "Add Receiver Component", "Instrument Code (max 2 characters):", std::string());
    const std::string code = ControlRows::DefinedCode(answer.Text1);
    if (!answer.Ok || code.empty())
        return;
    OutputComponentList->addItem(QString::fromStdString(code));
    EnableCodeButtons(OutputComponentList, AddCodeBtn, DefineCodeBtn);
    modified = true;
}

void TFBMain::RemoveCodeBtnClick()
{
    for (int row = OutputComponentList->count() - 1; row >= 0; --row)
        if (OutputComponentList->item(row)->isSelected())
            delete OutputComponentList->takeItem(row);
    AddCodeBtn->setEnabled(true);
    DefineCodeBtn->setEnabled(true);
    modified = true;
}

void TFBMain::AddCodeBtnClick()
{
    std::vector<std::string> selected;
    for (int row = 0; row < InputComponentList->count(); ++row)
        if (InputComponentList->item(row)->isSelected())
            selected.push_back(InputComponentList->item(row)->text().toStdString());
    if (selected.empty()) {
        App::ShowInformationMessage("Select instrument codes in input list");
        return;
    }
    std::vector<std::string> codes;
    for (int row = 0; row < OutputComponentList->count(); ++row)
        codes.push_back(OutputComponentList->item(row)->text().toStdString());
    const std::size_t before = codes.size();
    ControlRows::AppendCodes(codes, selected);
    for (std::size_t i = before; i < codes.size(); ++i)
        OutputComponentList->addItem(QString::fromStdString(codes[i]));
    EnableCodeButtons(OutputComponentList, AddCodeBtn, DefineCodeBtn);
    modified = true;
}

void TFBMain::SourceMatchingOptionClick()
{
    auto* clicked = qobject_cast<QCheckBox*>(sender());
    if (SourceMatchingTime->isChecked() || SourceMatchingID->isChecked())
        return;
    // At least one way of matching stays on: the other box takes over.
    (clicked == SourceMatchingID ? SourceMatchingTime : SourceMatchingID)->setChecked(true);
}
