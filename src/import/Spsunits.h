#pragma once
// What an SPS file's header says of its units: the factor from its grid units to metres
// (H201), by which eastings and northings are read, the grid units it names (H20), and the
// unit of its depths (a header record "Depth units ...", as the SPS output writes "H26
// Depth units Centimetres"). A file in centimetres read as metres would put every receiver
// a hundred times too far.
#include <cmath>
#include <string>
#include <string_view>

namespace App {
class ModuleErrorHandler;
}

namespace PositionRecords {

class SpsUnits {
public:
    // Takes a header record; false, with Problem() set, for a unit that cannot be used.
    bool Take(std::string_view line, long lineNumber);

    // Once the header is read: false, with Problem() set, when the grid units name a unit
    // other than metres and no factor to metre says how to read them (blank or missing).
    bool Settled();

    bool Converts() const { return gridFactor_ != 1.0 || depthFactor_ != 1.0; }
    double Grid(double value) const { return ToMetres(value, gridFactor_); }
    double Depth(double value) const { return ToMetres(value, depthFactor_); }
    const std::string& Problem() const { return problem_; }

    // What was applied, for the import's messages; empty when nothing was converted.
    std::string Applied(const std::string& path) const;

private:
    bool TakeGridFactor(std::string_view line, long lineNumber);
    // The grid units' description, in the header's value columns from 33: the first word
    // that names a unit of length ("International Meters", "Centimetres"); a description
    // that names none says nothing of the units.
    void TakeGridUnits(std::string_view line, long lineNumber);
    bool TakeDepthUnit(std::string_view text, long lineNumber);

    // A factor that is the inverse of a whole number divides, so that 45007798 cm give
    // exactly 450077.98 m.
    static double ToMetres(double value, double factor)
    {
        if (factor == 1.0)
            return value;
        const double inverse = std::round(1.0 / factor);
        if (inverse >= 2.0 && std::fabs(inverse * factor - 1.0) < 1e-12)
            return value / inverse;
        return value * factor;
    }

    double gridFactor_ = 1.0;
    std::string gridText_;
    long gridLine_ = 0;
    long blankFactorLine_ = 0;
    double gridUnitsMetres_ = 1.0;
    std::string gridUnitsText_;
    long gridUnitsLine_ = 0;
    double depthFactor_ = 1.0;
    std::string depthText_;
    long depthLine_ = 0;
    std::string problem_;
};

// A file whose header gives a unit that cannot be used is not read: said in errors, with
// what of the file stays (kept: "sources", "receivers").
void RefuseUnits(const SpsUnits& units, const std::string& path, const char* kept, App::ModuleErrorHandler* errors);
// What was converted, among the warnings.
void SayUnits(const SpsUnits& units, const std::string& path, App::ModuleErrorHandler* errors);

}  // namespace PositionRecords
