/*
 * Gathers what a session holds after a batch into a plain TBatchResult, then turns that into one
 * JSON document and hands it to the file writer. BatchResultOf is the step that reads the
 * session's records, so BatchJson works from the result and the candidate table alone. The target
 * file is checked by a separate call, CheckBatchJsonTarget, which must come before
 * RunBatchWithJson, as the latter does not check for a clash with the logs itself.
 */
#include "session/BatchJson.h"

#include "candidates/KestleUnit.h"
#include "platform/KestleError.h"
#include "record/JsonDocument.h"
#include "record/RunFields.h"
#include "record/RunTexts.h"
#include "session/Session.h"
#include "sysinfo/ResultNames.h"

#include <cstdint>
#include <utility>

namespace {

// The outcome of the candidate's last validation line in the report.
std::optional<std::string_view> ValidationOutcome(const std::vector<std::string>& reportLines,
                                                  const std::string& name) {
    // The loop goes on after a match, so a later validation of the same name overrides an earlier
    // one. It stays empty when the name was never validated, which the document shows as null. The
    // views point to literals and so outlive the report lines.
    std::optional<std::string_view> outcome;
    for (const std::string& line : reportLines)
        if (const auto read = ReadReportLine(line);
            read && read->Kind == TReportLineKind::rlValidation && read->Name == name)
            outcome = read->Passed ? "Passed" : "Failed";
    return outcome;
}

// The keys that a built-in candidate and a loaded copy share, added to `copy`.
void AddCopyFields(TJson& copy, const TBatchResult& result, const std::string& name,
                   const TLinePlacement& place) {
    // Runs go with the name of their report line, as in the log; each says
    // what it timed.
    std::optional<std::int64_t> milliseconds;
    // Starts as an array, so that a copy without runs lists an empty one.
    TJson runs = TJson::array();
    for (const TRunRecord& run : result.Runs) {
        if (run.ReportedName != name)
            continue;
        // Overwritten by each matching run: the copy's own "milliseconds" is that of its last run,
        // while "runs" keeps them all. Without a match it is written as null.
        milliseconds = run.Milliseconds;
        TJson figures = {{"address", AddressText(run.Address)}};
        for (const TRunField& field : RunFields)
            figures[std::string(field.JsonKey)] = JsonNumber(field.Value(run));
        runs.push_back(std::move(figures));
    }
    copy["name"] = name;
    copy["address"] = AddressText(place.Address);
    copy["offsetMod64"] = place.OffsetInLine;
    copy["crosses64ByteLine"] = place.CrossesLine;
    copy["milliseconds"] = milliseconds ? TJson(*milliseconds) : TJson(nullptr);
    copy["runs"] = std::move(runs);
    const auto outcome = ValidationOutcome(result.ReportLines, name);
    copy["validation"] = outcome ? TJson(*outcome) : TJson(nullptr);
}

// The line map is indexed by the candidate's Index, so the two must keep the same numbering.
TJson CandidateJson(const TBatchResult& result, const TCandidate& candidate) {
    TJson json = TJson::object();
    AddCopyFields(json, result, std::string(candidate.DisplayName),
                  result.LineMap[static_cast<std::size_t>(candidate.Index)]);
    return json;
}

// Two lower-case digits per byte, the high half first and without separators: the bytes 0x0f, 0xa0
// give "0fa0".
std::string HexBytes(const std::vector<unsigned char>& bytes) {
    constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0xf];
    }
    return hex;
}

// The copy letter is made a string of one character, since a bare char would be stored as a
// number: 'a' as 97.
TJson LoadedCopyJson(const TBatchResult& result, const TLoadedCopyResult& copy) {
    TJson json = {{"file", copy.SourceFile},
                  {"routine", copy.RoutineName},
                  {"bytes", HexBytes(copy.Bytes)},
                  {"copy", std::string(1, copy.Copy)},
                  {"lineOffset", copy.LineOffset}};
    AddCopyFields(json, result, copy.Name, copy.Placement);
    json["failure"] = JsonText(copy.Failure);
    return json;
}

void WriteBatchJson(const std::string& fileName, const TSession& session, TRunKind kind,
                    IWholeFiles& files) {
    // The whole text is built before Replace is called, so an exception while building it leaves
    // the file untouched.
    files.Replace(fileName, BatchJson(BatchResultOf(session, kind)));
}

} // namespace

TBatchResult BatchResultOf(const TSession& session, TRunKind kind) {
    // Without a log header the fields of a default one are used, so callers that need a real
    // header have to test for it first, as RunBatchWithJson does after an error.
    TBatchResult result{.RunKind = kind,
                        .Header = session.LastLogHeader().value_or(TLogHeader{}),
                        .Placement = session.Candidates().Placement(),
                        .BlockLineOffset = LineOffsetOfBlock(session.Candidates().Block()),
                        .LineMap = LineMapAt(static_cast<std::uint32_t>(
                            reinterpret_cast<std::uintptr_t>(session.Candidates().Block().Start))),
                        .Runs = {},
                        .ReportLines = session.Report().Lines(),
                        .LoadedCopies = {}};
    // Runs at an earlier placement lay elsewhere than the line map says.
    for (const TRunRecord& run : session.Insight().Runs())
        if (run.BlockPlacement == result.Placement)
            result.Runs.push_back(run);
    const TLoadedRoutines& loaded = session.LoadedRoutines();
    // Copies refer to their routine by name: the source file and the bytes are looked up with
    // RoutineName, the failure with the DisplayName of the single copy. Two copies of one routine
    // therefore share their bytes but can differ in failure.
    for (const TLoadedCopy& copy : loaded.Copies()) {
        TLoadedCopyResult entry;
        entry.SourceFile = session.SourceFileOf(copy.RoutineName);
        entry.RoutineName = copy.RoutineName;
        // Bytes stay empty when no routine has the name.
        for (const TLoadedRoutine& routine : loaded.Routines())
            if (routine.Name == copy.RoutineName)
                entry.Bytes = routine.Bytes;
        entry.Name = copy.DisplayName;
        entry.Copy = copy.Copy;
        entry.LineOffset = loaded.LineOffset();
        entry.Placement =
            PlacementAt(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(copy.Function)),
                        static_cast<unsigned>(copy.Size));
        if (const auto failure = session.LoadedFailures().find(copy.DisplayName);
            failure != session.LoadedFailures().end())
            entry.Failure = failure->second;
        result.LoadedCopies.push_back(std::move(entry));
    }
    return result;
}

std::string BatchJson(const TBatchResult& result) {
    const TLogHeader& header = result.Header;
    TJson document = {
        {"format", BatchJsonFormat},
        {"run", result.RunKind == TRunKind::rkBenchmark ? "benchmark" : "validation"},
        {"date", header.ShortDate},
        {"time", header.LongTime},
        {"program", header.ProgramFileName},
        {"version", header.ProgramVersion},
        {"build", header.BuildSettings},
        {"os", header.OsDescription},
        {"cpu", header.CpuDescription},
        {"features", header.CpuFeatures},
        {"placement", PlacementName(result.Placement)},
        // As linked, "placement" leaves open where the linker put the block.
        {"blockOffsetMod64", result.BlockLineOffset},
    };
    // Every candidate of the table gets an entry, also one that the batch did not run; its "runs"
    // is then empty and its time null.
    TJson& candidates = document["candidates"] = TJson::array();
    for (const TCandidate& candidate : CandidateTable)
        candidates.push_back(CandidateJson(result, candidate));
    // A batch without loaded routines writes the document it always wrote.
    if (!result.LoadedCopies.empty()) {
        TJson& loaded = document["loaded"] = TJson::array();
        for (const TLoadedCopyResult& copy : result.LoadedCopies)
            loaded.push_back(LoadedCopyJson(result, copy));
    }
    return JsonDocumentText(document);
}

// All four log names are compared whatever the kind of batch, so a benchmark's document cannot
// replace a validation log either.
void CheckBatchJsonTarget(const std::string& fileName, const TResultFileNames& logs,
                          IWholeFiles& files) {
    // The run's own logs, named, also where a link leads to one still to be made.
    for (const std::string& log : {logs.BenchmarkFileName, logs.ValidationFileName,
                                   OwnRoutinesFileName(logs.BenchmarkFileName),
                                   OwnRoutinesFileName(logs.ValidationFileName)})
        if (files.SameFile(fileName, log))
            throw TRefusedRequest("Cannot write file \"" + fileName + "\": it is the log file \"" +
                                  log + "\", whose blocks the document would replace.");
    // Comes after the comparisons, so that a clash with a log is reported as such, with the name
    // of the log.
    files.CheckReplaceable(fileName);
}

void RunBatchWithJson(TSession& session, TRunKind kind,
                      const std::optional<std::string>& jsonFileName, IWholeFiles& files) {
    // Only a KestleError leads to a document after a failed batch; other exceptions pass straight
    // through.
    try {
        session.RunBatchFromCommandLine(kind);
    } catch (const KestleError& error) {
        // A batch that ended before its block was made has no results to write.
        if (!jsonFileName || !session.LastLogHeader())
            throw;
        // When the document fails as well, one error carries both messages, the batch's first, so
        // that neither hides the other.
        try {
            WriteBatchJson(*jsonFileName, session, kind, files);
        } catch (const KestleError& documentError) {
            throw KestleError(std::string(error.what()) + " " + documentError.what());
        }
        // Raises the batch's own error again with its original type: the inner handler, if
        // entered, has already left by its own throw. A caller thus sees the failure even though
        // the document was written.
        throw;
    }
    if (jsonFileName)
        WriteBatchJson(*jsonFileName, session, kind, files);
}
