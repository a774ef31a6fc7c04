#include "app/InsightExport.h"

#include "app/LocalText.h"
#include "runs/ExportTexts.h"
#include "runs/RunFields.h"
#include "sysinfo/SystemTexts.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace {

constexpr const char* CsvLineEnd = "\r\n";

QString Address(std::uint32_t address) {
    return QString::fromStdString(AddressText(address));
}

// Machine-readable in every locale: a point, and as many digits as the figure holds.
std::string Number(double value) {
    return QString::number(value, 'g', 10).toStdString();
}

std::string Utf8(const std::string& localText) {
    return FromLocalText(localText).toStdString();
}

std::string CsvNumber(std::optional<double> value) {
    return value ? Number(*value) : std::string();
}

QJsonValue JsonNumber(std::optional<double> value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue JsonText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

struct TMachineField {
    const char* Name;
    const std::string TMachineDescription::*Text;
};
constexpr TMachineField MachineFields[] = {
    {"program", &TMachineDescription::Program}, {"version", &TMachineDescription::Version},
    {"build", &TMachineDescription::Build},     {"os", &TMachineDescription::Os},
    {"cpu", &TMachineDescription::Cpu},         {"features", &TMachineDescription::Features},
};

// The exports follow the window: the runs taken where the block lies now.
std::vector<const TRunRecord*> RunsAtThePlacement(const TInsightSnapshot& snapshot) {
    std::vector<const TRunRecord*> runs;
    for (const TRunRecord& run : snapshot.Runs)
        if (run.BlockPlacement == snapshot.BlockPlacement)
            runs.push_back(&run);
    return runs;
}

QString TimeText(const QDateTime& local) {
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QDateTime LocalDateTimeOf(const TLocalDateTime& moment) {
    return QDateTime(QDate(moment.Date.Year, moment.Date.Month, moment.Date.Day),
                     QTime(moment.Time.Hour, moment.Time.Minute, moment.Time.Second));
}

// Where the clock of the day was set between run and export, the start
// moves with it; the monotonic reading does not.
std::optional<QString> StartText(const TRunRecord& run, const TExportMoment& moment) {
    if (!run.StartNanoseconds)
        return std::nullopt;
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
QJsonObject ComparisonJson(const TComparison& comparison, const std::string& first,
                           const std::string& second) {
    const auto& family = comparison.FamilyInterval;
    return {
        {QStringLiteral("verdict"), ComparisonVerdict(comparison)},
        {QStringLiteral("medianRatio"), comparison.MedianRatio},
        {QStringLiteral("pValue"), comparison.PValue},
        {QStringLiteral("ratio"), comparison.Shift.Ratio},
        {QStringLiteral("ratioLow"), JsonNumber(RatioLow(comparison))},
        {QStringLiteral("ratioHigh"), JsonNumber(RatioHigh(comparison))},
        {QStringLiteral("familySize"), comparison.FamilySize},
        {QStringLiteral("familyConfidence"), comparison.FamilyConfidence},
        {QStringLiteral("familyRatioLow"),
         JsonNumber(family ? std::optional(family->first) : std::nullopt)},
        {QStringLiteral("familyRatioHigh"),
         JsonNumber(family ? std::optional(family->second) : std::nullopt)},
        {QStringLiteral("aheadInEveryRun"), AheadInEveryRun(comparison)},
        {QStringLiteral("runsOfEachNeeded"), comparison.RunsOfEachNeeded},
        {QStringLiteral("text"), FromLocalText(VerdictSentence(comparison, first, second))},
    };
}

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
    return {system.ProgramFileName(),   system.ProgramVersionText(), system.BuildSettingsText(),
            system.OsDescriptionText(), system.CpuDescriptionText(), system.CpuFeatureListText()};
}

TExportMoment ExportMomentNow(IClock& clock) {
    return {clock.LocalDateTime(), clock.MonotonicNanoseconds()};
}

QByteArray RunsCsv(const TInsightSnapshot& snapshot, const TMachineDescription& machine,
                   const TExportMoment& moment) {
    std::string csv;
    const auto comment = [&csv](const QString& line) { csv += line.toStdString() + CsvLineEnd; };
    for (const TMachineField& field : MachineFields)
        comment(QStringLiteral("# %1: %2")
                    .arg(QLatin1String(field.Name), FromLocalText(machine.*field.Text)));
    comment(QStringLiteral("# exported: %1").arg(TimeText(LocalDateTimeOf(moment.Local))));
    if (const auto lineOffset = LineOffsetOf(snapshot.BlockPlacement))
        comment(QStringLiteral("# block: offset %1 in a 64-byte line").arg(*lineOffset));
    csv += "# ranking: " + CsvRecord({"rank", "implementation", "median_best_slice_ns_per_call",
                                      "runs", "against_next", "next_median_ratio", "next_p_value",
                                      "next_ratio", "next_ratio_low", "next_ratio_high"});
    const std::vector<TRankedImplementation>& ranked = snapshot.Ranking.Entries;
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        const TRankedImplementation& entry = ranked[k];
        std::vector<std::string> fields{std::to_string(k + 1), Utf8(entry.Implementation),
                                        Number(entry.MedianBestSliceNsPerCall),
                                        std::to_string(entry.Runs)};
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
            std::vector<std::string> fields{
                Utf8(verdict.Implementation),        std::string(1, pair.SlowerCopy),
                std::string(1, pair.FasterCopy),     ZeroOne(pair.SlowerCrossesLine),
                ZeroOne(pair.FasterCrossesLine),     std::to_string(pair.Test.FirstRuns),
                std::to_string(pair.Test.SecondRuns)};
            for (std::string& field : ComparisonFields(pair.Test))
                fields.push_back(std::move(field));
            csv += "# copies: " + CsvRecord(fields);
        }
    std::vector<std::string> columns{
        "sequence", "candidate",     "implementation",       "copy",
        "address",  "offset_mod_64", "crosses_64_byte_line", "crosses_32_byte_boundary"};
    for (const TRunField& field : RunFields)
        columns.emplace_back(field.CsvColumn);
    columns.emplace_back("started_at");
    csv += CsvRecord(columns);
    for (const TRunRecord* placed : RunsAtThePlacement(snapshot)) {
        const TRunRecord& run = *placed;
        const TCandidateInsight* candidate = CandidateOf(snapshot, run);
        const auto yesNo = [&](bool TLinePlacement::*crosses) {
            return candidate ? std::string(candidate->Placement.*crosses ? "1" : "0")
                             : std::string();
        };
        std::vector<std::string> fields{std::to_string(run.Sequence),
                                        Utf8(run.CandidateName),
                                        candidate ? Utf8(candidate->Implementation) : std::string(),
                                        candidate ? std::string(1, candidate->Copy) : std::string(),
                                        AddressText(run.Address),
                                        std::to_string(run.Address % CacheLineSize),
                                        yesNo(&TLinePlacement::CrossesLine),
                                        yesNo(&TLinePlacement::CrossesHalfLine)};
        for (const TRunField& field : RunFields)
            fields.push_back(CsvNumber(field.Value(run)));
        fields.push_back(StartText(run, moment).value_or(QString()).toStdString());
        csv += CsvRecord(fields);
    }
    return QByteArray::fromStdString(csv);
}

QByteArray RunsJson(const TInsightSnapshot& snapshot, const TMachineDescription& machine,
                    const TExportMoment& moment) {
    QJsonObject described;
    for (const TMachineField& field : MachineFields)
        described.insert(QLatin1String(field.Name), FromLocalText(machine.*field.Text));

    QJsonArray lineMap;
    for (const TCandidateInsight& candidate : snapshot.Candidates)
        lineMap.append(QJsonObject{
            {QStringLiteral("candidate"), FromLocalText(candidate.Name)},
            {QStringLiteral("implementation"), FromLocalText(candidate.Implementation)},
            {QStringLiteral("copy"), QString(QLatin1Char(candidate.Copy))},
            {QStringLiteral("address"), Address(candidate.Placement.Address)},
            {QStringLiteral("offsetMod64"), static_cast<int>(candidate.Placement.OffsetInLine)},
            {QStringLiteral("size"), static_cast<int>(candidate.Placement.Size)},
            {QStringLiteral("crosses64ByteLine"), candidate.Placement.CrossesLine},
            {QStringLiteral("crosses32ByteBoundary"), candidate.Placement.CrossesHalfLine},
        });

    QJsonArray runs;
    for (const TRunRecord* placed : RunsAtThePlacement(snapshot)) {
        const TRunRecord& run = *placed;
        QJsonObject record{
            {QStringLiteral("sequence"), run.Sequence},
            {QStringLiteral("candidate"), FromLocalText(run.CandidateName)},
            {QStringLiteral("address"), Address(run.Address)},
            {QStringLiteral("startedAt"), JsonText(StartText(run, moment))},
        };
        for (const TRunField& field : RunFields)
            record.insert(
                QLatin1String(field.JsonKey.data(), static_cast<qsizetype>(field.JsonKey.size())),
                JsonNumber(field.Value(run)));
        runs.append(record);
    }

    QJsonArray ranking;
    const std::vector<TRankedImplementation>& entries = snapshot.Ranking.Entries;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const TRankedImplementation& entry = entries[k];
        QJsonValue againstNext(QJsonValue::Null);
        if (const std::optional<TComparison>& next = entry.AgainstNext) {
            QJsonObject comparison =
                ComparisonJson(*next, entries[k + 1].Implementation, entry.Implementation);
            comparison.insert(QStringLiteral("runsOfEachToShow"),
                              snapshot.Ranking.RunsOfEachToShow);
            againstNext = comparison;
        }
        ranking.append(QJsonObject{
            {QStringLiteral("implementation"), FromLocalText(entry.Implementation)},
            {QStringLiteral("medianBestSliceNsPerCall"), entry.MedianBestSliceNsPerCall},
            {QStringLiteral("runs"), entry.Runs},
            {QStringLiteral("againstNext"), againstNext},
        });
    }
    QJsonArray copyVerdicts;
    for (const TImplementationVerdict& verdict : snapshot.Verdicts) {
        QJsonArray pairs;
        for (const TCopyComparison& pair : verdict.Pairs) {
            QJsonObject comparison =
                ComparisonJson(pair.Test, std::string("copy ") + pair.SlowerCopy,
                               std::string("copy ") + pair.FasterCopy);
            comparison.insert(QStringLiteral("slowerCopy"), QString(QLatin1Char(pair.SlowerCopy)));
            comparison.insert(QStringLiteral("fasterCopy"), QString(QLatin1Char(pair.FasterCopy)));
            comparison.insert(QStringLiteral("slowerCrosses64ByteLine"), pair.SlowerCrossesLine);
            comparison.insert(QStringLiteral("fasterCrosses64ByteLine"), pair.FasterCrossesLine);
            comparison.insert(QStringLiteral("slowerRuns"), pair.Test.FirstRuns);
            comparison.insert(QStringLiteral("fasterRuns"), pair.Test.SecondRuns);
            pairs.append(comparison);
        }
        copyVerdicts.append(QJsonObject{
            {QStringLiteral("implementation"), FromLocalText(verdict.Implementation)},
            {QStringLiteral("verdict"), CopiesVerdict(verdict.Kind)},
            {QStringLiteral("runsOfEachToShow"), verdict.RunsOfEachToShow},
            {QStringLiteral("runsOfEachNeeded"), verdict.RunsOfEachNeeded},
            {QStringLiteral("pairs"), pairs},
        });
    }
    QJsonArray withoutRuns;
    for (const std::string& implementation : snapshot.Ranking.WithoutRuns)
        withoutRuns.append(FromLocalText(implementation));

    const auto lineOffset = LineOffsetOf(snapshot.BlockPlacement);
    const QJsonObject document{
        {QStringLiteral("machine"), described},
        {QStringLiteral("exported"), TimeText(LocalDateTimeOf(moment.Local))},
        {QStringLiteral("blockLineOffset"),
         lineOffset ? QJsonValue(static_cast<int>(*lineOffset)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("lineMap"), lineMap},
        {QStringLiteral("runs"), runs},
        {QStringLiteral("ranking"), QJsonObject{{QStringLiteral("tieMargin"), TieMargin},
                                                {QStringLiteral("fastestFirst"), ranking},
                                                {QStringLiteral("withoutRuns"), withoutRuns}}},
        {QStringLiteral("copyVerdicts"), copyVerdicts}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}
