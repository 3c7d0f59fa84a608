// Writes a synthetic survey project with its truth file:
//   tessor_surveygen --out FOLDER [options]; --help lists the options.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Benchargs.h"
#include "Surveygen.h"
#include "framework/utils/Exception.h"
#include "framework/utils/Stringutils.h"

using namespace SurveyGen;

namespace {

std::string Number(double value) { return Utils::FormatGeneralDot(value); }

// What the command does and every option it takes; the parser knows no other.
bench_command_struct Command()
{
    // A default spec. Each default shown in the help is read from it, so the help text follows the
    // struct's own values.
    const survey_spec_struct d;
    return {
        "tessor_surveygen",
        "Writes a synthetic survey project into FOLDER: Project/NAME.fbp and .rmd, a source file, a\n"
        "receiver file, one data file per receiver line and NAME_truth.csv with the true positions.",
        {},
        {
            {"out", "FOLDER", "the folder the project is written into (needed)", true},
            {"name", "NAME", "the project's name (default " + d.name + ")"},
            {"lines", "N", "receiver lines (default " + Number(d.receiverLines) + ")"},
            {"points", "N", "receivers per line (default " + Number(d.receiversPerLine) + ")"},
            {"obs", "N", "observations per receiver (default " + Number(d.observationsPerReceiver) + ")"},
            {"kinds", "picks|ranges|mixed", "first breaks, slope ranges, or both (default picks)"},
            {"pattern", "grid|circles", "shot lines over the receivers, or pinger circles round them (default grid)"},
            {"interval", "M", "receiver interval (default " + Number(d.receiverInterval) + ")"},
            {"line-spacing", "M", "receiver line spacing (default " + Number(d.receiverLineSpacing) + ")"},
            {"depth", "M", "water depth at the first receiver; the seabed slopes gently from there (default " +
                               Number(d.seabedDepth) + ")"},
            {"shot-interval", "M", "shot interval along a shot line (default " + Number(d.shotInterval) + ")"},
            {"shot-line-spacing", "M", "shot line spacing (default " + Number(d.shotLineSpacing) + ")"},
            {"radius", "M", "radius of the pinger circles (default " + Number(d.circleRadius) + ")"},
            {"straight-rays", "", "first breaks of straight rays instead of the default travel-time model"},
            {"range-noise", "M", "noise on slope ranges (default " + Number(d.rangeNoiseSd) + ")"},
            {"pick-noise", "MS", "noise on first-break picks (default " + Number(d.pickNoiseSd) + ")"},
            {"outliers", "FRACTION", "share of observations with a gross error (default " + Number(d.outlierFraction) + ")"},
            {"move", "N", "receiver that moves half-way (counted from 0, line by line; default none)"},
            {"move-distance", "M", "how far it moves (default " + Number(d.moveDistance) + ")"},
            {"drop-sd", "M", "how far receivers land from their preplot positions (default " + Number(d.dropErrorSd) + ")"},
            {"seed", "N", "the random seed (default 1)"},
        },
    };
}

}  // namespace

int main(int argc, char** argv)
{
    // Built once and used both for the help and for parsing.
    const bench_command_struct command = Command();
    if (PrintHelpWhenAsked(argc, argv, command))
        return 0;
    try {
        const BenchArgs args(argc, argv, command);
        // Without --out it prints the usage and exits 2.
        if (!args.Has("out")) {
            std::fprintf(stderr, "%s\n--help lists the options\n", command.Usage().c_str());
            return 2;
        }
        survey_spec_struct spec;
        // Each option falls back on the spec's own value, so an option left out keeps the struct's
        // default.
        spec.name = args.Text("name", spec.name);
        spec.receiverLines = static_cast<int>(args.Integer("lines", spec.receiverLines));
        spec.receiversPerLine = static_cast<int>(args.Integer("points", spec.receiversPerLine));
        spec.observationsPerReceiver = static_cast<int>(args.Integer("obs", spec.observationsPerReceiver));
        const std::string kinds = args.Text("kinds", "picks");
        // Any value other than ranges or mixed, misspellings included, gives picks.
        spec.kinds = kinds == "ranges"  ? ObservationKinds::Ranges
                     : kinds == "mixed" ? ObservationKinds::Mixed
                                        : ObservationKinds::Picks;
        // Any value other than circles gives grid.
        spec.pattern = args.Text("pattern", "grid") == "circles" ? ShotPattern::Circles : ShotPattern::Grid;
        if (args.Has("straight-rays"))
            spec.pickModel = PickModel::StraightRays;
        spec.rangeNoiseSd = args.Real("range-noise", spec.rangeNoiseSd);
        spec.pickNoiseSd = args.Real("pick-noise", spec.pickNoiseSd);
        spec.outlierFraction = args.Real("outliers", spec.outlierFraction);
        spec.movingReceiver = static_cast<int>(args.Integer("move", spec.movingReceiver));
        spec.moveDistance = args.Real("move-distance", spec.moveDistance);
        spec.dropErrorSd = args.Real("drop-sd", spec.dropErrorSd);
        // The seed is always set, 1 when not given; a negative value wraps to a large unsigned
        // one.
        spec.seed = static_cast<std::uint64_t>(args.Integer("seed", 1));
        spec.receiverInterval = args.Real("interval", spec.receiverInterval);
        spec.receiverLineSpacing = args.Real("line-spacing", spec.receiverLineSpacing);
        spec.seabedDepth = args.Real("depth", spec.seabedDepth);
        spec.shotInterval = args.Real("shot-interval", spec.shotInterval);
        spec.shotLineSpacing = args.Real("shot-line-spacing", spec.shotLineSpacing);
        spec.circleRadius = args.Real("radius", spec.circleRadius);

        // The survey is built in full from the spec before anything is written.
        const Survey survey(spec);
        const written_survey_struct w = WriteSurveyProject(survey, args.Text("out", "."));
        std::printf("project      %s\n", w.projectFile.string().c_str());
        std::printf("truth        %s\n", w.truthFile.string().c_str());
        // The receiver and source counts come from the survey; the observation and file counts
        // come from what was written.
        std::printf("receivers    %d\n", survey.ReceiverCount());
        std::printf("sources      %zu\n", survey.Sources().size());
        std::printf("observations %lld in %zu files\n", static_cast<long long>(w.observations),
                    w.dataFiles.size());
        return 0;
    } catch (const std::exception& e) {
        // Any exception, a bad option value included, exits 1.
        std::fprintf(stderr, "tessor_surveygen: %s\n--help lists the options\n", e.what());
        return 1;
    }
}
