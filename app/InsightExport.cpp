/*
 * Turns an insight snapshot into CSV or JSON, both with the machine's description and the moment
 * of the export. The caller gets these two from DescribeMachine and ExportMomentNow and passes
 * them to RunsCsv or RunsJson. Both formats list the runs of the snapshot's block placement and
 * walk the same MachineFields and RunFields tables, so a field added to a table reaches both. Run
 * starts are monotonic readings, which the moment turns into times of day. Names and descriptions
 * come in the local encoding and leave as UTF-8.
 */
#include "app/InsightExport.h"

#include "app/LocalText.h"
#include "record/ExportTexts.h"
#include "record/JsonDocument.h"
#include "record/RunFields.h"
#include "sysinfo/SystemTexts.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace {

// Ends the comment lines put together here. Nothing is added after a CsvRecord, whose text has to
// bring its own line end.
constexpr const char* CsvLineEnd = "\r\n";

// Machine-readable in every locale: a point, and as many digits as the figure holds.
std::string Number(double value) {
    // QString::number does not follow the locale. Ten significant digits make 1234567.891234 into
    // 1234567.891, and a very small figure takes an exponent, as 0.00001 becomes 1e-05.
    return QString::number(value, 'g', 10).toStdString();
}

std::string Utf8(const std::string& localText) {
    return FromLocalText(localText).toStdString();
}

// A missing figure becomes an empty field, which a reader can tell from a measured 0.
std::string CsvNumber(std::optional<double> value) {
    return value ? Number(*value) : std::string();
}

struct TMachineField {
    const char* Name;
    const std::string TMachineDescription::*Text;
};
// Each name is both the label of a CSV comment line and a JSON key, and the member pointer picks
// its text out of a description. The order here is the order of the CSV's lines.
constexpr TMachineField MachineFields[] = {
    {"program", &TMachineDescription::Program}, {"version", &TMachineDescription::Version},
    {"build", &TMachineDescription::Build},     {"os", &TMachineDescription::Os},
    {"cpu", &TMachineDescription::Cpu},         {"features", &TMachineDescription::Features},
};

// The exports follow the window: the runs taken where the block lies now.
std::vector<const TRunRecord*> RunsAtThePlacement(const TInsightSnapshot& snapshot) {
    // The pointers lead into snapshot.Runs, so they hold only while the snapshot lives and its
    // runs are not changed.
    std::vector<const TRunRecord*> runs;
    for (const TRunRecord& run : snapshot.Runs)
        if (run.BlockPlacement == snapshot.BlockPlacement)
            runs.push_back(&run);
    return runs;
}

QString TimeText(const QDateTime& local) {
    // ISODate writes no offset for a plain local time; after the conversion a time two hours ahead
    // of UTC ends in "+02:00", so it can be read in another zone.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QDateTime LocalDateTimeOf(const TLocalDateTime& moment) {
    // Built as this system's local time, in whole seconds.
    return QDateTime(QDate(moment.Date.Year, moment.Date.Month, moment.Date.Day),
                     QTime(moment.Time.Hour, moment.Time.Minute, moment.Time.Second));
}

// Where the clock of the day was set between run and export, the start
// moves with it; the monotonic reading does not.
std::optional<QString> StartText(const TRunRecord& run, const TExportMoment& moment) {
    // A run without a reading has no start to tell: the CSV leaves the field empty and the JSON
    // writes null.
    if (!run.StartNanoseconds)
        return std::nullopt;
    // Only the difference of the two readings counts, so both must come from the same monotonic
    // clock. A run that began 90 s before an export at 12:00:00 gets 11:58:30, the distance being
    // rounded to whole seconds.
    const double secondsAgo =
        static_cast<double>(moment.MonotonicNanoseconds - *run.StartNanoseconds) / 1e9;
    return TimeText(LocalDateTimeOf(moment.Local).addSecs(-qRound64(secondsAgo)));
}

// What a comparison found, in a word.
QString ComparisonVerdict(const TComparison& comparison) {
    return FromLocalText(std::string(VerdictKey(comparison.Verdict)));
}

// The ends of a comparison's Hodges-Lehmann interval, where the runs give one.
std::optional<double> RatioLow(const TComparison& comparison) {
    if (!comparison.Shift.Interval)
        return std::nullopt;
    return comparison.Shift.Interval->first;
}

std::optional<double> RatioHigh(const TComparison& comparison) {
    if (!comparison.Shift.Interval)
        return std::nullopt;
    return comparison.Shift.Interval->second;
}

// A comparison's verdict, median ratio, p-value, ratio and interval as CSV
// fields; all empty where there is none.
std::vector<std::string> ComparisonFields(const std::optional<TComparison>& comparison) {
    // Six empty fields for the six below. A field added there needs a higher count here and a new
    // name in both the ranking and the copies header of RunsCsv, or the columns shift.
    if (!comparison)
        return std::vector<std::string>(6);
    return {ComparisonVerdict(*comparison).toStdString(),
            Number(comparison->MedianRatio),
            Number(comparison->PValue),
            Number(comparison->Shift.Ratio),
            CsvNumber(RatioLow(*comparison)),
            CsvNumber(RatioHigh(*comparison))};
}

// `first` and `second` name the two as the window's sentence does.
TJson ComparisonJson(const TComparison& comparison, const std::string& first,
                     const std::string& second) {
    // This interval is separate from the one in Shift, and either can be missing; its two ends are
    // then passed on as empty values, while their keys stay in the object.
    const auto& family = comparison.FamilyInterval;
    return {
        {"verdict", ComparisonVerdict(comparison).toStdString()},
        {"medianRatio", JsonNumber(comparison.MedianRatio)},
        {"pValue", JsonNumber(comparison.PValue)},
        {"ratio", JsonNumber(comparison.Shift.Ratio)},
        {"ratioLow", JsonNumber(RatioLow(comparison))},
        {"ratioHigh", JsonNumber(RatioHigh(comparison))},
        {"familySize", comparison.FamilySize},
        {"familyConfidence", JsonNumber(comparison.FamilyConfidence)},
        {"familyRatioLow", JsonNumber(family ? std::optional(family->first) : std::nullopt)},
        {"familyRatioHigh", JsonNumber(family ? std::optional(family->second) : std::nullopt)},
        {"aheadInEveryRun", AheadInEveryRun(comparison)},
        {"runsOfEachNeeded", comparison.RunsOfEachNeeded},
        {"text", Utf8(VerdictSentence(comparison, first, second))},
    };
}

// Words the verdict on an implementation's copies as a whole; the single pairs take theirs from
// ComparisonVerdict. With no default label a compiler can warn when a new kind is not listed, and
// such a kind would end in the last text.
QString CopiesVerdict(TVerdictKind kind) {
    switch (kind) {
    case TVerdictKind::vkCopiesDiffer:
        return QStringLiteral("copies differ");
    case TVerdictKind::vkNoDifference:
        return QStringLiteral("no difference");
    case TVerdictKind::vkTooCloseToTell:
        return QStringLiteral("too close to tell");
    case TVerdictKind::vkTooFewRuns:
        break;
    }
    return QStringLiteral("too few runs");
}

std::string ZeroOne(bool yes) {
    return yes ? "1" : "0";
}

} // namespace

TMachineDescription DescribeMachine(const ISystemTexts& system) {
    // Filled by position: the texts must follow the order of TMachineDescription's members. As the
    // members are strings, two swapped texts would still compile and end under each other's names.
    return {system.ProgramFileName(),   system.ProgramVersionText(), system.BuildSettingsText(),
            system.OsDescriptionText(), system.CpuDescriptionText(), system.CpuFeatureListText()};
}

TExportMoment ExportMomentNow(IClock& clock) {
    // The two clocks are read one right after the other, because StartText treats them as the same
    // instant; a delay between them would shift the start of every exported run.
    return {clock.LocalDateTime(), clock.MonotonicNanoseconds()};
}

// The machine, ranking and copies come first, on lines that begin with "#", and the runs follow as
// the only plain table. A reader that skips the "#" lines is left with one header and its records.
QByteArray RunsCsv(const TInsightSnapshot& snapshot, const TMachineDescription& machine,
                   const TExportMoment& moment) {
    std::string csv;
    const auto comment = [&csv](const QString& line) { csv += line.toStdString() + CsvLineEnd; };
    for (const TMachineField& field : MachineFields)
        comment(QStringLiteral("# %1: %2")
                    .arg(QLatin1String(field.Name), FromLocalText(machine.*field.Text)));
    comment(QStringLiteral("# exported: %1").arg(TimeText(LocalDateTimeOf(moment.Local))));
    // The line is left out where the placement gives no offset; the JSON has null in that case.
    if (const auto lineOffset = LineOffsetOf(snapshot.BlockPlacement))
        comment(QStringLiteral("# block: offset %1 in a 64-byte line").arg(*lineOffset));
    // The prefix stands before the first field, on the header as on the records, so a reader can
    // pick the lines by it, cut it off and parse the rest as CSV.
    csv += "# ranking: " + CsvRecord({"rank", "implementation", "median_best_slice_ns_per_call",
                                      "runs", "against_next", "next_median_ratio", "next_p_value",
                                      "next_ratio", "next_ratio_low", "next_ratio_high"});
    const std::vector<TRankedImplementation>& ranked = snapshot.Ranking.Entries;
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        const TRankedImplementation& entry = ranked[k];
        // The rank is the entry's place in the ranking, counted from 1. These four fields and the
        // six of the comparison fill the header's ten columns.
        std::vector<std::string> fields{std::to_string(k + 1), Utf8(entry.Implementation),
                                        Number(entry.MedianBestSliceNsPerCall),
                                        std::to_string(entry.Runs)};
        // The returned vector lives until the loop ends, so its strings can be moved out. An entry
        // without a comparison still adds six empty fields.
        for (std::string& field : ComparisonFields(entry.AgainstNext))
            fields.push_back(std::move(field));
        csv += "# ranking: " + CsvRecord(fields);
    }
    csv += "# copies: " +
           CsvRecord({"implementation", "slower_copy", "faster_copy", "slower_crosses_64_byte_line",
                      "faster_crosses_64_byte_line", "slower_runs", "faster_runs", "verdict",
                      "median_ratio", "p_value", "ratio", "ratio_low", "ratio_high"});
    for (const TImplementationVerdict& verdict : snapshot.Verdicts)
        for (const TCopyComparison& pair : verdict.Pairs) {
            // The slower copy is the first side of the test and the faster one the second, hence
            // FirstRuns and SecondRuns. Seven fields here and six from the comparison match the
            // header's thirteen.
            std::vector<std::string> fields{
                Utf8(verdict.Implementation),        std::string(1, pair.SlowerCopy),
                std::string(1, pair.FasterCopy),     ZeroOne(pair.SlowerCrossesLine),
                ZeroOne(pair.FasterCrossesLine),     std::to_string(pair.Test.FirstRuns),
                std::to_string(pair.Test.SecondRuns)};
            for (std::string& field : ComparisonFields(pair.Test))
                fields.push_back(std::move(field));
            csv += "# copies: " + CsvRecord(fields);
        }
    // Eight fixed columns, then those of RunFields, then the start. The records below are put
    // together in the same order, and a change in one needs the same change in the other.
    std::vector<std::string> columns{
        "sequence", "candidate",     "implementation",       "copy",
        "address",  "offset_mod_64", "crosses_64_byte_line", "crosses_32_byte_boundary"};
    for (const TRunField& field : RunFields)
        columns.emplace_back(field.CsvColumn);
    columns.emplace_back("started_at");
    csv += CsvRecord(columns);
    for (const TRunRecord* placed : RunsAtThePlacement(snapshot)) {
        const TRunRecord& run = *placed;
        // Null when the snapshot has no candidate for the run. Its implementation, copy and
        // crossings then stay empty, while the address and offset come from the run itself.
        const TCandidateInsight* candidate = CandidateOf(snapshot, run);
        // Three outcomes: "1", "0", or empty where there is no candidate to ask, so that an
        // unknown crossing does not read as none.
        const auto yesNo = [&](bool TLinePlacement::*crosses) {
            return candidate ? std::string(candidate->Placement.*crosses ? "1" : "0")
                             : std::string();
        };
        // The offset is the remainder of the address by the line size: with lines of 64 bytes,
        // 0x1050 is 4176 and gives 16.
        std::vector<std::string> fields{std::to_string(run.Sequence),
                                        Utf8(run.CandidateName),
                                        candidate ? Utf8(candidate->Implementation) : std::string(),
                                        candidate ? std::string(1, candidate->Copy) : std::string(),
                                        AddressText(run.Address),
                                        std::to_string(run.Address % CacheLineSize),
                                        yesNo(&TLinePlacement::CrossesLine),
                                        yesNo(&TLinePlacement::CrossesHalfLine)};
        // Walks the same table as the header did, which keeps figures and column names in step.
        for (const TRunField& field : RunFields)
            fields.push_back(CsvNumber(field.Value(run)));
        fields.push_back(StartText(run, moment).value_or(QString()).toStdString());
        csv += CsvRecord(fields);
    }
    return QByteArray::fromStdString(csv);
}

QByteArray RunsJson(const TInsightSnapshot& snapshot, const TMachineDescription& machine,
                    const TExportMoment& moment) {
    TJson described = TJson::object();
    for (const TMachineField& field : MachineFields)
        described[field.Name] = Utf8(machine.*field.Text);

    TJson lineMap = TJson::array();
    // Lists the snapshot's candidates whether or not they have runs. The runs below carry no
    // implementation or crossings of their own, so a reader finds these here by the candidate's
    // name.
    for (const TCandidateInsight& candidate : snapshot.Candidates)
        lineMap.push_back({
            {"candidate", Utf8(candidate.Name)},
            {"implementation", Utf8(candidate.Implementation)},
            {"copy", std::string(1, candidate.Copy)},
            {"address", AddressText(candidate.Placement.Address)},
            {"offsetMod64", candidate.Placement.OffsetInLine},
            {"size", candidate.Placement.Size},
            {"crosses64ByteLine", candidate.Placement.CrossesLine},
            {"crosses32ByteBoundary", candidate.Placement.CrossesHalfLine},
        });

    TJson runs = TJson::array();
    for (const TRunRecord* placed : RunsAtThePlacement(snapshot)) {
        const TRunRecord& run = *placed;
        const auto started = StartText(run, moment);
        TJson record = {
            {"sequence", run.Sequence},
            {"candidate", Utf8(run.CandidateName)},
            {"address", AddressText(run.Address)},
            {"startedAt", started ? TJson(started->toStdString()) : TJson(nullptr)},
        };
        // These keys join the four fixed ones in one object, so a JsonKey equal to one of them
        // would replace its value.
        for (const TRunField& field : RunFields)
            record[std::string(field.JsonKey)] = JsonNumber(field.Value(run));
        runs.push_back(std::move(record));
    }

    TJson ranking = TJson::array();
    const std::vector<TRankedImplementation>& entries = snapshot.Ranking.Entries;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const TRankedImplementation& entry = entries[k];
        // Stays null for an entry that has no comparison with a next one.
        TJson againstNext = nullptr;
        if (const std::optional<TComparison>& next = entry.AgainstNext) {
            // The next entry is named first and this one second, slower before faster as in the
            // copies' pairs. An entry with a comparison must have a successor, so the ranking's
            // last entry may not carry one, or k + 1 would run past the end.
            againstNext =
                ComparisonJson(*next, entries[k + 1].Implementation, entry.Implementation);
            againstNext["runsOfEachToShow"] = snapshot.Ranking.RunsOfEachToShow;
        }
        ranking.push_back({
            {"implementation", Utf8(entry.Implementation)},
            {"medianBestSliceNsPerCall", JsonNumber(entry.MedianBestSliceNsPerCall)},
            {"runs", entry.Runs},
            {"againstNext", std::move(againstNext)},
        });
    }
    TJson copyVerdicts = TJson::array();
    for (const TImplementationVerdict& verdict : snapshot.Verdicts) {
        TJson pairs = TJson::array();
        for (const TCopyComparison& pair : verdict.Pairs) {
            // The names go into the comparison's sentence, which then speaks of "copy A" and "copy
            // B" rather than of bare letters.
            TJson comparison = ComparisonJson(pair.Test, std::string("copy ") + pair.SlowerCopy,
                                              std::string("copy ") + pair.FasterCopy);
            // Added to the shared comparison object, so a pair holds the test's figures and its
            // own two copies side by side.
            comparison["slowerCopy"] = std::string(1, pair.SlowerCopy);
            comparison["fasterCopy"] = std::string(1, pair.FasterCopy);
            comparison["slowerCrosses64ByteLine"] = pair.SlowerCrossesLine;
            comparison["fasterCrosses64ByteLine"] = pair.FasterCrossesLine;
            comparison["slowerRuns"] = pair.Test.FirstRuns;
            comparison["fasterRuns"] = pair.Test.SecondRuns;
            pairs.push_back(std::move(comparison));
        }
        // The verdict and run counts here are the implementation's as a whole; each pair keeps its
        // own verdict, which can be another.
        copyVerdicts.push_back({
            {"implementation", Utf8(verdict.Implementation)},
            {"verdict", CopiesVerdict(verdict.Kind).toStdString()},
            {"runsOfEachToShow", verdict.RunsOfEachToShow},
            {"runsOfEachNeeded", verdict.RunsOfEachNeeded},
            {"pairs", std::move(pairs)},
        });
    }
    // Implementations that the ranking could not place are listed by name, so a reader sees that
    // they were left out for want of runs.
    TJson withoutRuns = TJson::array();
    for (const std::string& implementation : snapshot.Ranking.WithoutRuns)
        withoutRuns.push_back(Utf8(implementation));

    const auto lineOffset = LineOffsetOf(snapshot.BlockPlacement);
    // The arrays built above are moved in and must not be used after this. The tie margin goes
    // with the ranking, so that a reader knows the margin its verdicts were given with.
    const TJson document = {{"machine", std::move(described)},
                            {"exported", TimeText(LocalDateTimeOf(moment.Local)).toStdString()},
                            {"blockLineOffset", lineOffset ? TJson(*lineOffset) : TJson(nullptr)},
                            {"lineMap", std::move(lineMap)},
                            {"runs", std::move(runs)},
                            {"ranking",
                             {{"tieMargin", JsonNumber(TieMargin)},
                              {"fastestFirst", std::move(ranking)},
                              {"withoutRuns", std::move(withoutRuns)}}},
                            {"copyVerdicts", std::move(copyVerdicts)}};
    return QByteArray::fromStdString(JsonDocumentText(document));
}
