#pragma once
// A project's input files put into the main window's file pages the way a person sets them.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <string>

#include "Windowcontrols.h"
#include "Surveygen.h"
#include "model/Tessordefinitions.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "shell/Projectrules.h"
#include "shell/Settingscontrols.h"

namespace TestSupport {

// The small survey the main window's tests work on: two lines of three receivers with
// twelve observations each.
inline SurveyGen::survey_spec_struct SmallSurveySpec()
{
    SurveyGen::survey_spec_struct spec;
    spec.receiverLines = 2;
    spec.receiversPerLine = 3;
    spec.observationsPerReceiver = 12;
    return spec;
}

// The window as opening projectFile leaves it: the commands that work on a project answer.
inline void OpenAsProject(TFBMain& window, const std::string& projectFile)
{
    window.projectPath = projectFile;
    window.rmdPath = ProjectRules::RmdPathOf(projectFile);
    window.UpdateProjectCommands();
}

inline void PutIntoPages(TFBMain& window, const tessor_parms_struct& parms, const std::string& projectFile)
{
    OpenAsProject(window, projectFile);
    window.mainParms = parms;
    Child<QLineEdit>(window, "SFolder")->setText(QString::fromStdString(parms.Src_Folder));
    Child<QLineEdit>(window, "RFolder")->setText(QString::fromStdString(parms.Rx_Folder));
    Child<QLineEdit>(window, "XFolder")->setText(QString::fromStdString(parms.Fb_Folder));
    for (const std::string& name : parms.Src_Files)
        FileListItems::Append(*Child<QTreeWidget>(window, "SDstList"), FileRow{name, 0.0, 0, ""});
    for (const std::string& name : parms.Rx_Files)
        FileListItems::Append(*Child<QTreeWidget>(window, "RDstList"), FileRow{name, 0.0, 0, "1"});
    for (std::size_t k = 0; k < parms.Fb_Files.size(); ++k)
        FileListItems::Append(*Child<QTreeWidget>(window, "XDstList"),
                              FileRow{parms.Fb_Files[k], 0.0, 0, std::to_string(parms.Fb_Indexes[k] + 1)});
    Child<QRadioButton>(window, "SFormatSPS")->setChecked(!parms.P1_Source);
    Child<QCheckBox>(window, "SourceMatchingTime")->setChecked(parms.Source_Matching != 1);
    Child<QCheckBox>(window, "SourceMatchingID")->setChecked(parms.Source_Matching != 0);
    Child<QComboBox>(window, "TransponderMatchingOption")->setCurrentIndex(parms.Transponder_Matching);
    // The numeric settings show the project's numbers, as every form does once it is filled.
    for (auto rows : {ControlRows::OutputRows(), ControlRows::FilePageRows()})
        for (const ControlRows::ControlRow& row : rows)
            if (ControlRows::NumberFieldOf(row) != nullptr)
                Child<QLineEdit>(window, row.control)
                    ->setText(QString::fromStdString(ControlRows::ShownValue(row, window.mainParms).text));
}

}  // namespace TestSupport
