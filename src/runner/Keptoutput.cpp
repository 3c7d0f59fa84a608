#include "runner/Keptoutput.h"

namespace fs = std::filesystem;

namespace {

bool HoldsFiles(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            return true;
    return false;
}

}  // namespace

KeptOutput::KeptOutput(fs::path output, Event event) : output_(std::move(output)), event_(std::move(event)) {}

fs::path KeptOutput::Kept() const { return fs::path(output_.string() + ".kept"); }

fs::path KeptOutput::Failed() const { return fs::path(output_.string() + ".failed"); }

void KeptOutput::Step(const char* name) const
{
    if (event_)
        event_(name);
}

// Whatever stands in the output folder is not the last good run's: it gives way to them.
void KeptOutput::PutBack()
{
    std::error_code ec;
    fs::remove_all(output_, ec);
    Step("output given back");
    fs::rename(Kept(), output_, ec);
    keptHoldsLastGood_ = static_cast<bool>(ec);
    notGivenBack_ = ec.message();
}

void KeptOutput::Recover()
{
    std::error_code gone;
    fs::remove_all(Failed(), gone);
    // An output left half-written by a run that was killed gives way to the one it replaced.
    if (fs::is_directory(Kept(), gone))
        PutBack();
}

fs::path KeptOutput::WriteBeside()
{
    writesBeside_ = true;
    return Failed();
}

std::string KeptOutput::SetAside()
{
    std::error_code why;
    if (keptHoldsLastGood_) {
        // They could not be given back as the run began: what stands in their place is not
        // theirs.
        fs::remove_all(output_, why);
    } else {
        fs::remove_all(Kept(), why);
        Step("output set aside");
        // Set aside even when empty, so that whatever the run leaves gives way to it.
        fs::create_directories(output_, why);
        fs::rename(output_, Kept(), why);
        // Written into, the last run's folder would mix its files with this run's, and a
        // failure part way would leave neither whole.
        if (why)
            return "The SPS files and report of the last run in " + output_.string() + " could not be set aside (" +
                   why.message() + "): this run wrote no SPS file";
        keptHoldsLastGood_ = true;
    }
    writesInOutput_ = true;
    return {};
}

void KeptOutput::Release()
{
    std::error_code ec;
    fs::remove_all(Kept(), ec);
}

void KeptOutput::GiveBack()
{
    std::error_code moved;
    if (writesInOutput_ && HoldsFiles(output_)) {
        Step("output moved beside");
        fs::rename(output_, Failed(), moved);
        writesBeside_ = !moved;
        // Else the files go as the last good run's come back: the output folder holds no
        // failed run's files.
        if (moved)
            notMovedBeside_ = moved.message();
    }
    // A folder with nothing of the run's own is not named.
    if (writesBeside_ && !HoldsFiles(Failed())) {
        fs::remove_all(Failed(), moved);
        writesBeside_ = false;
    }
    if (!keptHoldsLastGood_)
        return;
    PutBack();
}

std::string KeptOutput::FailedFolder() const { return writesBeside_ ? Failed().string() : std::string(); }

std::string KeptOutput::KeptFolder() const { return keptHoldsLastGood_ ? Kept().string() : std::string(); }

std::string KeptOutput::FailedRunNote() const
{
    std::string note;
    if (!KeptFolder().empty())
        note = "The SPS files and report of the last run that worked are in " + Kept().string() +
               ": they could not be given back to " + output_.string() + " (" + notGivenBack_ +
               "); the next run gives them back.";
    else if (HoldsFiles(output_))
        note = "The SPS files and report in " + output_.string() +
               " were kept as the last run that worked wrote them: this run replaced none of them.";
    else
        note = "No SPS file was written to " + output_.string() + " (it holds none from an earlier run).";
    if (const std::string failed = FailedFolder(); !failed.empty())
        note += " This run's own SPS files and report are in " + failed + ".";
    else if (!notMovedBeside_.empty())
        note += " This run's own SPS files could not be moved to " + Failed().string() + " (" + notMovedBeside_ +
                ") and were removed.";
    return note;
}
