// Writes a synthetic survey project with its truth file:
//   tessor_surveygen --out FOLDER [--name Survey] [--lines 2] [--points 10] [--obs 60]
//     [--kinds picks|ranges|mixed] [--pattern grid|circles] [--straight-rays]
//     [--range-noise M] [--pick-noise MS] [--outliers FRACTION] [--move RECEIVER]
//     [--move-distance M] [--drop-sd M] [--seed N]
#include <cstdio>
#include <exception>
#include <filesystem>

#include "Benchargs.h"
#include "Surveygen.h"
#include "framework/utils/Exception.h"

using namespace SurveyGen;

int main(int argc, char** argv)
{
    try {
        const BenchArgs args(argc, argv,
                             {"out", "name", "lines", "points", "obs", "kinds", "pattern",
                              "straight-rays!", "range-noise", "pick-noise", "outliers", "move",
                              "move-distance", "drop-sd", "seed", "interval", "line-spacing",
                              "shot-interval", "shot-line-spacing", "radius"});
        if (!args.Has("out")) {
            std::fprintf(stderr, "usage: tessor_surveygen --out FOLDER [options]\n");
            return 2;
        }
        survey_spec_struct spec;
        spec.name = args.Text("name", spec.name);
        spec.receiverLines = static_cast<int>(args.Integer("lines", spec.receiverLines));
        spec.receiversPerLine = static_cast<int>(args.Integer("points", spec.receiversPerLine));
        spec.observationsPerReceiver = static_cast<int>(args.Integer("obs", spec.observationsPerReceiver));
        const std::string kinds = args.Text("kinds", "picks");
        spec.kinds = kinds == "ranges"  ? ObservationKinds::Ranges
                     : kinds == "mixed" ? ObservationKinds::Mixed
                                        : ObservationKinds::Picks;
        spec.pattern = args.Text("pattern", "grid") == "circles" ? ShotPattern::Circles : ShotPattern::Grid;
        if (args.Has("straight-rays"))
            spec.pickModel = PickModel::StraightRays;
        spec.rangeNoiseSd = args.Real("range-noise", spec.rangeNoiseSd);
        spec.pickNoiseSd = args.Real("pick-noise", spec.pickNoiseSd);
        spec.outlierFraction = args.Real("outliers", spec.outlierFraction);
        spec.movingReceiver = static_cast<int>(args.Integer("move", spec.movingReceiver));
        spec.moveDistance = args.Real("move-distance", spec.moveDistance);
        spec.dropErrorSd = args.Real("drop-sd", spec.dropErrorSd);
        spec.seed = static_cast<std::uint64_t>(args.Integer("seed", 1));
        spec.receiverInterval = args.Real("interval", spec.receiverInterval);
        spec.receiverLineSpacing = args.Real("line-spacing", spec.receiverLineSpacing);
        spec.shotInterval = args.Real("shot-interval", spec.shotInterval);
        spec.shotLineSpacing = args.Real("shot-line-spacing", spec.shotLineSpacing);
        spec.circleRadius = args.Real("radius", spec.circleRadius);

        const Survey survey(spec);
        const written_survey_struct w = WriteSurveyProject(survey, args.Text("out", "."));
        std::printf("project      %s\n", w.projectFile.string().c_str());
        std::printf("truth        %s\n", w.truthFile.string().c_str());
        std::printf("receivers    %d\n", survey.ReceiverCount());
        std::printf("sources      %zu\n", survey.Sources().size());
        std::printf("observations %lld in %zu files\n", static_cast<long long>(w.observations),
                    w.dataFiles.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessor_surveygen: %s\n", e.what());
        return 1;
    }
}
