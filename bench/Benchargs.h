#pragma once
// The bench commands' options: the programs' command-line parser under the names the
// benchmarks use.
#include "framework/utils/Commandargs.h"

namespace SurveyGen {

using bench_option_struct = Utils::command_option_struct;
using bench_argument_struct = Utils::command_argument_struct;
using bench_command_struct = Utils::command_struct;
using BenchArgs = Utils::CommandArgs;
using Utils::PrintHelpWhenAsked;

}  // namespace SurveyGen
