/*
 * Reads one file whose records each carry several observations. The format's field layout splits
 * each record into a source key, a transponder key and an observation list whose first entry is
 * the record's base. Unless the project has pinger positions, each record must match a source. Its
 * kind observations are then tagged and appended to the transponder with its key, which is created
 * at its first record, and FileObservationBatches hands full batches on; a refused batch stops the
 * read. Afterwards offsets come from point numbers, the file's new transponders are resorted, and
 * skipped records and the file's end are reported.
 */
#include "import/Multiobsfile.h"

#include <exception>
#include <iterator>

#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "import/Dataformat.h"
#include "import/Fileobservationbatches.h"
#include "import/Observationlinereader.h"
#include "import/Obsreadersupport.h"
#include "import/Skippedrecords.h"

namespace {

// The source key starts with every field zero but the index, which is 1 as in the
// single-observation reader, so that matching by time and point finds index-1 shots.
source_struct ZeroSourceKey()
{
    source_struct key;
    key.id = 0;
    key.file_id = 0;
    key.linenum = 0.0;
    key.num = 0.0;
    // The field set to 1 is sps_index.
    key.sps_index = 1;
    key.has_obs = false;
    key.use = false;
    key.day = 0;
    key.time = 0.0;
    return key;
}

// A record's kind observations join its transponder's (added at its first record), each
// tagged with its shot, its transponder and the file.
void StoreRecordObservations(fb_read_context_struct& context, const file_attributes_struct& file,
                             const receiver_struct& receiverKey, std::int32_t k,
                             std::vector<FB_struct>& observations, TransponderKeyMap& keys,
                             FileObservationBatches& batches)
{
    fb_files_parms_struct& parms = context.parms;
    std::int32_t t = FindTransponderByKey(receiverKey, keys);
    if (t < 0) {
        // A new transponder goes at the end of the list, so its index is the list's size before
        // the push; registering the key lets later records find it.
        t = static_cast<std::int32_t>(context.transponders.size());
        context.transponders.push_back(receiverKey);
        GiveReceiverToFile(context.transponders.back(), file);
        RegisterTransponderKey(receiverKey, t, keys);
    }
    receiver_struct& transponder = context.transponders[static_cast<std::size_t>(t)];
    batches.Size(transponder);
    // Starts after the base entry; the caller passes only lists of two or more.
    for (auto fb = observations.begin() + 1; fb != observations.end(); ++fb) {
        // With pinger positions, k is -1, and the observations get no source index or texts.
        if (k >= 0) {
            fb->s_idx = k;
            SetObservationSourceTexts(*fb, context.sources[static_cast<std::size_t>(k)]);
        }
        fb->Tline = receiverKey.linenum;
        fb->Tnum = receiverKey.num;
        fb->Tindex = receiverKey.sps_index;
        fb->file_id = file.id;
        fb->status = ObservationStatus::NotUsed;
        fb->format_idx = file.fb_format_idx;
        ++transponder.compute.num_obs;
        if (fb->type == 'B')
            parms.bearings_read = true;
        else
            parms.ranges_read = true;  // H, L, X, Y or Z
    }
    batches.Appended(observations.size() - 1);
    // The entries are moved out; the caller clears the vector before the next record.
    transponder.fbs.insert(transponder.fbs.end(), std::make_move_iterator(observations.begin() + 1),
                           std::make_move_iterator(observations.end()));
}

}  // namespace

bool ReadMultiObservationFile(fb_read_context_struct& context, const file_attributes_struct& file,
                              fbformat_struct format)
{
    fb_files_parms_struct& parms = context.parms;
    const std::string fileName = Utils::GetFileNameOf(file.path);

    fb_field_layout_struct layout;
    ObservationLineReader reader(context.fileProgress);
    // A format that cannot be used stops here, before any record is read.
    if (!SetUpFileReading(context, file, fileName, format, true, layout, reader)) return false;
    source_struct sourceKey = ZeroSourceKey();
    receiver_struct receiverKey;

    // This file's new transponders start here; ResortTransponders sorts only from this index on.
    const std::size_t firstOfFile = context.transponders.size();
    FileObservationBatches batches(context, file, firstOfFile);
    TransponderKeyMap keys;
    SkippedRecords skipped(fileName);
    std::vector<FB_struct> observations;
    bool accepted = false;
    bool handedOn = true;
    long long records = 0;
    long long cutLine = 0;  // the record the file ends inside
    CutReason cutReason = CutReason::None;
    FieldShapes shapes;  // of the records before the last line
    layout.shapes = &shapes;

    try {
        std::string line, problem;
        // Header records would find no source; they are skipped as the format says.
        for (int i = 0; i < format.SkipLines && reader.Next(line); ++i) {
        }
        while (reader.Next(line)) {
            // A line that ends the file inside a record ends the read; cutLine and cutReason go to
            // ReportFileEnd.
            if (EndsInsideRecord(context, reader, line, true, accepted, cutLine, cutReason,
                                 [&] { return RecordEndsBeforeItsFields(layout, line); },
                                 [&] { return LastFieldShorterThanBefore(layout, line); }))
                break;
            if (!TakeRecord(line, reader.LineNumber(), records, skipped)) continue;
            observations.clear();
            if (!ExtractFormatFields(layout, line, sourceKey, receiverKey, observations, &problem)) {
                // A line that PassOverText does not take is reported with the extractor's problem.
                if (!PassOverText(layout, line, reader.LineNumber(), records, skipped))
                    skipped.AddUnconverted(reader.LineNumber(), problem);
                continue;
            }
            // The first observation is the record's base; only the kind observations are kept.
            if (observations.size() < 2) continue;

            std::int32_t k = -1;
            if (!parms.has_pinger_positions) {
                k = FindRecordSource(context, sourceKey);
                if (k < 0) {
                    skipped.AddUnmatched(reader.LineNumber());
                    continue;
                }
                source_struct& source = context.sources[static_cast<std::size_t>(k)];
                // The matched source is marked as having observations and in use.
                source.has_obs = true;
                source.use = true;
            }
            accepted = true;

            StoreRecordObservations(context, file, receiverKey, k, observations, keys, batches);
            if (!batches.HandOnWhenFull()) {
                // A refused batch makes the whole call answer false, even with transponders in the
                // list.
                handedOn = false;
                break;
            }
        }
    } catch (const std::exception& e) {
        context.fileIncomplete = true;
        // The problem is reported at the line after the last line counted.
        parms.messages.push_back(FormatRecordProblem(fileName, reader.LineNumber() + 1, e.what()));
        App::ShowErrorMessage("Error reading FB file:\n\n" + fileName, App::MB_OK);
    }
    // The digest is taken even after an exception, from what the reader got through.
    context.fileDigest = reader.ContentDigest();

    SetOffsetsFromPointNumbers(context.transponders);
    SetOffsetsFromPointNumbers(context.preplot);
    ResortTransponders(context.transponders, keys, firstOfFile);

    parms.records_skipped += skipped.Count();
    skipped.AppendTo(parms.messages, &parms.file_errors);
    ReportFileEnd(parms, fileName, records, accepted, cutLine, cutReason);
    // A file read whole still answers false when the list stays empty.
    return handedOn && !context.transponders.empty();
}
