/*
 * Implements the Time Lapse Analysis window. The constructor adds Delta Day and Delta Hour edits
 * beside the inherited controls and fills them from the main parameters. Edits store in-range
 * numbers back into those parameters and mark the project modified. RunAnalysis checks both fields
 * and then hands work to RunWork. The work runs Tla::RunAnalysis with its own DBManager and builds
 * the row texts. Once it has ended, the done callback keeps the result and gives ShowAnalysis one
 * (receiver, fb) pair per break. CheckedSplits marks the breaks from the list's check boxes by row
 * index.
 */
#include "shell/Tlaform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/utils/Stringutils.h"

namespace {

// The largest gaps that still say anything about one deployment.
constexpr Utils::NumberField DeltaDayField{"Delta Day", 0, 3650};
// 87600 is 3650 × 24, so both fields allow the same longest gap.
constexpr Utils::NumberField DeltaHourField{"Delta Hour", 0, 87600};

}  // namespace

TTLA::TTLA(QWidget* owner, MovementHost& host)
    : TlaBreakForm(owner, host, QStringLiteral("TTLA"), QStringLiteral("Time Lapse Analysis"),
                   &tessor_parms_struct::Tla_Wp, QSize(600, 315))
{
    DeltaDayLabel = new QLabel(QStringLiteral("Delta Day:"), TopPanel);
    DeltaDay = new QLineEdit(TopPanel);
    DeltaDay->setObjectName(QStringLiteral("DeltaDay"));
    DeltaDay->setToolTip(QStringLiteral("Max days between successive observations"));
    DeltaHourLabel = new QLabel(QStringLiteral("Delta Hour:"), TopPanel);
    DeltaHour = new QLineEdit(TopPanel);
    DeltaHour->setObjectName(QStringLiteral("DeltaHour"));
    DeltaHour->setToolTip(QStringLiteral("Max hours between successive observations"));
    for (QLineEdit* edit : {DeltaDay, DeltaHour})
        edit->setFixedWidth(64);
    DeltaDayLabel->setBuddy(DeltaDay);
    DeltaHourLabel->setBuddy(DeltaHour);
    auto* options = new QHBoxLayout(TopPanel);
    options->setContentsMargins(8, 8, 8, 8);
    options->setSpacing(6);
    options->addWidget(DeltaDayLabel);
    options->addWidget(DeltaDay);
    options->addSpacing(12);
    options->addWidget(DeltaHourLabel);
    options->addWidget(DeltaHour);
    options->addSpacing(16);
    options->addWidget(ShowTextReport);
    options->addSpacing(8);
    options->addWidget(ShowRMD);
    options->addStretch(1);
    options->addWidget(RunBtn);

    SetColumns({{QStringLiteral("Receiver"), 180},
                {QStringLiteral("Obs Idx"), 65},
                {QStringLiteral("Day-Time"), 140},
                {QStringLiteral("Elapsed Day/Time"), 140},
                {QStringLiteral("Obs Used"), 70}});

    loading_ = true;
    const tessor_parms_struct& parms = host_.MainParms();
    DeltaDay->setText(QString::fromStdString(Utils::FormatGeneralDot(parms.TLA_Delta_Min)));
    DeltaHour->setText(QString::fromStdString(Utils::FormatGeneralDot(parms.TLA_Delta_Hour)));
    loading_ = false;

    // Connected only after the fill, so showing the stored values calls no OptionChange.
    connect(DeltaDay, &QLineEdit::textChanged, this, &TTLA::OptionChange);
    connect(DeltaHour, &QLineEdit::textChanged, this, &TTLA::OptionChange);
}

void TTLA::OptionChange()
{
    if (loading_)
        return;
    // Only numbers in range are stored; Run tells what else was typed.
    tessor_parms_struct& parms = host_.MainParms();
    // A field out of range or not a number gives no value; "5000" days, for example, leaves
    // TLA_Delta_Min as it was.
    const Utils::NumberEntry days = Utils::ReadNumberEntry(DeltaDay->text().toStdString(), DeltaDayField);
    const Utils::NumberEntry hours = Utils::ReadNumberEntry(DeltaHour->text().toStdString(), DeltaHourField);
    if (days.value)
        parms.TLA_Delta_Min = *days.value;
    if (hours.value)
        parms.TLA_Delta_Hour = *hours.value;
    // Marked modified even when neither field held a number in range.
    host_.MarkModified();
}

void TTLA::RunAnalysis()
{
    // A field that fails stops the command before any work starts.
    if (!Gui::TakeNumberFields({{DeltaDay, &DeltaDayField}, {DeltaHour, &DeltaHourField}}))
        return;
    RestoreWorkingFolder();
    // Shared so the work callback can fill them and the done callback can read them after this
    // call has returned.
    auto result = std::make_shared<Tla::analysis_result_struct>();
    auto rows = std::make_shared<std::vector<std::vector<std::string>>>();
    RunWork(
        Gui::SessionState::Analysing, "Time lapse analysis",
        [result, rows](ReceiverJob& job) {
            // The database is opened from the job's parameters inside the work itself.
            DBManager db(job.Parms);
            *result = Tla::RunAnalysis(job.Receivers, job.Parms, db, job.Progress());
            *rows = BreakRowTexts(*result);
            MovementForms::KeepAnalysisFailures(result->NotDoneText(), db, job);
        },
        [this, result, rows](ReceiverJob&) {
            // result_ changes only here, once the work has ended, so Analysis() and CheckedSplits
            // see one finished run.
            result_ = std::move(*result);
            std::vector<int_pair_struct> breaks;
            // breaks_[i] is made from result_.breaks[i], which keeps list row i, its plot and its
            // split on the same break.
            for (const obs_time_delta_struct& found : result_.breaks)
                breaks.emplace_back(found.receiver, found.fb);
            // reportFolderMade is what ShowAnalysis takes as "report written".
            ShowAnalysis(std::move(*rows), std::move(breaks), result_.reportFolderMade, result_.reportPath, result_.lines);
        });
}

std::vector<std::vector<std::string>> TTLA::BreakRowTexts(const Tla::analysis_result_struct& result)
{
    std::vector<std::vector<std::string>> texts;
    for (Tla::list_row_struct& row : Tla::FillList(result))
        texts.push_back({std::move(row.receiver), std::move(row.obsIdx), std::move(row.dayTime),
                         std::move(row.elapsed), std::move(row.obsUsed)});
    return texts;
}

std::vector<int_pair_struct> TTLA::CheckedSplits()
{
    // A copy, so result_'s checked flags are not changed; row b is taken to be break b.
    std::vector<obs_time_delta_struct> breaks = result_.breaks;
    for (std::size_t b = 0; b < breaks.size(); ++b)
        breaks[b].checked = IsRowChecked(static_cast<int>(b));
    return Tla::CheckedSplits(breaks);
}
