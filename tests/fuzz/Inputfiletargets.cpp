// Targets of the source and receiver readers and of the old projects' record files.
#include "Fuzztargets.h"

#include "framework/app/Moduleerrorhandler.h"
#include "import/Legacydb.h"
#include "import/Spsfiles.h"
#include "model/Spsutils.h"
#include "model/Tessordefinitions.h"

TESSOR_FUZZ_TARGET(sps_source)
{
    file_attributes_struct file(FuzzTargets::WriteInput(data, "sources.sps").string());
    // The same file is read under both revisions. Each pass has its own output vector and error
    // handler, so faults of one revision never carry into the other.
    for (const int revision : {1, 2}) {
        file.file_format = revision;
        std::vector<source_struct> sources;
        App::ModuleErrorHandler errors;
        ReadSpsSourceFile(file, sources, 2, 10, &errors);
    }
}

TESSOR_FUZZ_TARGET(sps_receiver)
{
    const std::filesystem::path path = FuzzTargets::WriteInput(data, "receivers.rps");
    for (const int revision : {1, 2}) {
        std::vector<receiver_struct> receivers;
        App::ModuleErrorHandler errors;
        ReadSpsReceiverFile(path, receivers, revision, 2, 10, 1, &errors);
    }
    // Both revision detectors write into the same three outputs. Their values are not checked;
    // only getting through the read matters.
    std::int32_t h023 = 0, pointIndex = 0;
    char letter = ' ';
    DetectSpsRevisionOfStream(path.string(), h023, pointIndex, letter);
    DetectSpsRevisionOfFile(path.string(), h023, pointIndex, letter);
}

TESSOR_FUZZ_TARGET(p190)
{
    const std::filesystem::path path = FuzzTargets::WriteInput(data, "sources.p190");
    // The same file is read under two different filters, so the filtering paths of the reader run
    // as well.
    for (const P190Filter& filter : {P190Filter{0, 0, 0, 0}, P190Filter{'S', 0, '1', ' '}}) {
        std::vector<source_struct> sources;
        App::ModuleErrorHandler errors;
        ReadP190SourceFile(path, sources, filter, 1, &errors);
    }
    int first = 0;
    ReadP190FirstRecordTime(path, first);
}

TESSOR_FUZZ_TARGET(old_transponders)
{
    std::vector<receiver_struct_old> records;
    App::ModuleErrorHandler errors;
    // Records are converted only when the reader answers true; a refused file ends the target.
    if (!ReadLegacyTransponderDb(FuzzTargets::WriteInput(data, "old_trans.db"), records, &errors))
        return;
    for (const receiver_struct_old& old : records) {
        receiver_struct receiver;
        ConvertOldReceiver(old, receiver);
    }
}

TESSOR_FUZZ_TARGET(old_observations)
{
    std::vector<FB_struct_old> records;
    App::ModuleErrorHandler errors;
    ReadLegacyObservationDb(FuzzTargets::WriteInput(data, "old_obs.db"), records, &errors);
}
