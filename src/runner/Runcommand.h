#pragma once
// The runner's command line: its options, and what it prints of a run in its order: the figures of each stage, the receivers,
// observations and SPS files; then, after whatever a measure adds, the run's messages, what
// a failed run left in its output folder, and the line that says what the exit status means.
#include <string>
#include <vector>

#include "framework/utils/Commandargs.h"
#include "runner/Runproject.h"

// The options of a run: the work folder, movement detection, centimetres, resume.
std::vector<Utils::command_option_struct> RunCommandOptions();
// The run's options as the command line gives them.
run_options_struct RunOptionsOf(const Utils::CommandArgs& args);

std::vector<std::string> RunFigureLines(const run_report_struct& report);
std::vector<std::string> RunClosingLines(const run_report_struct& report);
