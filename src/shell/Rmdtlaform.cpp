/*
 * Builds the RMD-TLA correlation window on TlaBreakForm: a choice of match type, two limit edits
 * that share one place, and six columns. Options move both ways between the controls and the
 * host's parameters. LoadOptions writes the parameters into the controls under loading_, and
 * StoreOptions reads the controls back and marks the project modified. RunAnalysis checks the edit
 * of the chosen match and runs RmdTla::Run on the worker with the options taken from the controls.
 * It keeps the result in result_, from which CheckedSplits later takes the checked rows.
 */
#include "shell/Rmdtlaform.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <memory>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Winplacement.h"

namespace {

// A label and its edit, side by side; the two options share one place.
QWidget* EditPanel(const QString& name, const QString& caption, const QString& editName, QLabel*& label,
                   QLineEdit*& edit, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    label = new QLabel(caption, panel);
    edit = new QLineEdit(panel);
    edit->setObjectName(editName);
    edit->setFixedWidth(64);
    label->setBuddy(edit);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addStretch(1);
    return panel;
}

}  // namespace

TRMD_TLA::TRMD_TLA(QWidget* owner, MovementHost& host)
    : TlaBreakForm(owner, host, QStringLiteral("TRMD_TLA"), QStringLiteral("RMD_TLA"),
                   &tessor_parms_struct::Tla_Rmd_Wp, QSize(733, 446))
{
    MatchType = new QGroupBox(QStringLiteral("Match using"), TopPanel);
    MatchType->setObjectName(QStringLiteral("MatchType"));
    // The captions come from RmdTla::MatchTypeText with indexes 0 and 1, the same texts
    // LoadOptions later gives column 5.
    MatchTypeObs = new QRadioButton(QString::fromStdString(RmdTla::MatchTypeText(0)), MatchType);
    MatchTypeObs->setObjectName(QStringLiteral("MatchTypeObs"));
    MatchTypeTime = new QRadioButton(QString::fromStdString(RmdTla::MatchTypeText(1)), MatchType);
    MatchTypeTime->setObjectName(QStringLiteral("MatchTypeTime"));
    auto* matchLayout = new QHBoxLayout(MatchType);
    matchLayout->setContentsMargins(10, 4, 10, 6);
    matchLayout->setSpacing(24);
    matchLayout->addWidget(MatchTypeObs);
    matchLayout->addWidget(MatchTypeTime);

    DeltaObsPanel = EditPanel(QStringLiteral("DeltaObsPanel"), QStringLiteral("Max obs count TLA-RMD:"),
                              QStringLiteral("DeltaObs"), DeltaObsLabel, DeltaObs, TopPanel);
    DeltaHourPanel = EditPanel(QStringLiteral("DeltaHourPanel"), QStringLiteral("Max time difference TLA-RMD (hours):"),
                               QStringLiteral("DeltaHour"), DeltaHourLabel, DeltaHour, TopPanel);
    auto* options = new QGridLayout(TopPanel);
    options->setContentsMargins(8, 6, 8, 6);
    options->setHorizontalSpacing(16);
    options->setVerticalSpacing(4);
    options->addWidget(MatchType, 0, 0, 2, 1);
    // Both edits take the same place; only the one of the match type shows.
    options->addWidget(DeltaObsPanel, 0, 1);
    options->addWidget(DeltaHourPanel, 0, 1);
    auto* checks = new QHBoxLayout;
    checks->setSpacing(16);
    checks->addWidget(ShowTextReport);
    checks->addWidget(ShowRMD);
    checks->addStretch(1);
    options->addLayout(checks, 1, 1);
    options->addWidget(RunBtn, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    options->setColumnStretch(1, 1);

    SetColumns({{QStringLiteral("Receiver"), 180},
                {QStringLiteral("TLA Obs"), 65},
                {QStringLiteral("TLA Day-Time"), 140},
                {QStringLiteral("RMD Obs"), 65},
                {QStringLiteral("RMD Day-Time"), 140},
                {QStringLiteral("Delta Time"), 140}});

    // The slots are connected only after this load, so filling the edits here stores nothing back
    // into the parameters.
    loading_ = true;
    LoadOptions();
    loading_ = false;

    connect(MatchTypeObs, &QRadioButton::clicked, this, &TRMD_TLA::MatchTypeClick);
    connect(MatchTypeTime, &QRadioButton::clicked, this, &TRMD_TLA::MatchTypeClick);
    connect(DeltaObs, &QLineEdit::textChanged, this, &TRMD_TLA::OptionChange);
    connect(DeltaHour, &QLineEdit::textChanged, this, &TRMD_TLA::OptionChange);

    RunAnalysis();
}

int TRMD_TLA::MatchTypeIndex() const
{
    // Any state but MatchTypeTime checked, including neither button checked, counts as matching by
    // observation count.
    return MatchTypeTime->isChecked() ? RmdTla::MatchByElapsedTime : RmdTla::MatchByObservationCount;
}

namespace {

constexpr Utils::NumberField DeltaObsField{"Max obs count TLA-RMD", 0, 99999, true};
constexpr Utils::NumberField DeltaTimeField{"Max time difference TLA-RMD (hours)", 0, 87600, true};

// The stored value unless the edit holds a whole number in range.
std::int32_t TypedOr(const QLineEdit* edit, const Utils::NumberField& field, std::int32_t stored)
{
    const Utils::NumberEntry entry = Utils::ReadNumberEntry(edit->text().toStdString(), field);
    // An empty or invalid entry, such as "12a", or one out of the field's range, such as 100000
    // for the count, leaves the stored value.
    return entry.value ? static_cast<std::int32_t>(*entry.value) : stored;
}

}  // namespace

void TRMD_TLA::LoadOptions()
{
    // wasLoading restores the caller's flag, so a load within the constructor's own loading_ span
    // leaves it true.
    const bool wasLoading = loading_;
    loading_ = true;
    const tessor_parms_struct& parms = host_.MainParms();
    Gui::ApplyToForm(parms.Tla_Rmd_Wp, *this, true);
    const RmdTla::options_struct options = RmdTla::OptionsFrom(parms);
    (options.matchType == RmdTla::MatchByElapsedTime ? MatchTypeTime : MatchTypeObs)->setChecked(true);
    DeltaObs->setText(QString::number(options.deltaCount));
    DeltaHour->setText(QString::number(options.deltaHours));
    // Exactly one panel shows; the setText calls above fire textChanged, which OptionChange
    // ignores while loading_ is true.
    DeltaObsPanel->setVisible(options.matchType == RmdTla::MatchByObservationCount);
    DeltaHourPanel->setVisible(options.matchType == RmdTla::MatchByElapsedTime);
    SetColumnCaption(5, QString::fromStdString(RmdTla::MatchTypeText(options.matchType)));
    loading_ = wasLoading;
}

void TRMD_TLA::StoreOptions()
{
    tessor_parms_struct& parms = host_.MainParms();
    // An edit holding no valid number keeps the parameter as it was, so half-typed text never
    // overwrites a stored limit.
    Gui::ReadFromForm(parms.Tla_Rmd_Wp, *this);
    parms.TLA_RMD_Match_Type = MatchTypeIndex();
    parms.TLA_RMD_Delta_Count = TypedOr(DeltaObs, DeltaObsField, parms.TLA_RMD_Delta_Count);
    parms.TLA_RMD_Delta_Hour = TypedOr(DeltaHour, DeltaTimeField, parms.TLA_RMD_Delta_Hour);
    // Every store marks the project modified, even when nothing changed, as after a keystroke that
    // leaves the edit invalid.
    host_.MarkModified();
}

void TRMD_TLA::MatchTypeClick()
{
    // Storing first puts the new match type into the parameters; reloading then swaps the visible
    // panel and the column caption.
    StoreOptions();
    LoadOptions();
}

void TRMD_TLA::OptionChange()
{
    // Typing stores at each keystroke; without this test, LoadOptions' setText calls would write
    // the loaded values back and mark the project modified.
    if (!loading_)
        StoreOptions();
}

RmdTla::options_struct TRMD_TLA::ControlOptions() const
{
    RmdTla::options_struct options;
    options.matchType = MatchTypeIndex();
    const tessor_parms_struct& parms = host_.MainParms();
    // Falls back on the stored values the same way StoreOptions does.
    options.deltaCount = TypedOr(DeltaObs, DeltaObsField, parms.TLA_RMD_Delta_Count);
    options.deltaHours = TypedOr(DeltaHour, DeltaTimeField, parms.TLA_RMD_Delta_Hour);
    return options;
}

void TRMD_TLA::RunAnalysis()
{
    // The match in use is the one asked about: the other edit is hidden and unused.
    if (MatchTypeIndex() == RmdTla::MatchByElapsedTime ? !Gui::TakeNumberField(DeltaHour, DeltaTimeField)
                                                       : !Gui::TakeNumberField(DeltaObs, DeltaObsField))
        return;
    RestoreWorkingFolder();
    const RmdTla::options_struct options = ControlOptions();
    auto result = std::make_shared<RmdTla::run_result_struct>();
    RunWork(
        Gui::SessionState::Analysing, "RMD-TLA Correlation",
        [options, result](ReceiverJob& job) {
            DBManager db(job.Parms);
            *result = RmdTla::Run(job.Receivers, job.Parms, options, db, job.Progress());
            // Failures go into the job for the window, together with the analysis's not-done text.
            MovementForms::KeepAnalysisFailures(result->analysis.NotDoneText(), db, job);
        },
        [this, result](ReceiverJob&) {
            // result_ is replaced only when the work ends, so a CheckedSplits call before then
            // uses the previous run's rows.
            result_ = std::move(*result);
            std::vector<std::vector<std::string>> rows;
            for (const RmdTla::row_struct& row : result_.rows) {
                rows.push_back({row.receiverText, std::to_string(row.tlaObs), row.tlaDayTime,
                                std::to_string(row.rmdObs), row.rmdDayTime, row.valueText});
            }
            ShowAnalysis(std::move(rows), result_.confirmed, true, result_.reportPath, result_.lines);
        });
}

std::vector<int_pair_struct> TRMD_TLA::CheckedSplits()
{
    // The checks are copied into result_ first, because RmdTla::CheckedSplits reads them there;
    // list row r is result_.rows[r].
    for (std::size_t r = 0; r < result_.rows.size(); ++r)
        result_.rows[r].checked = IsRowChecked(static_cast<int>(r));
    return RmdTla::CheckedSplits(result_);
}
