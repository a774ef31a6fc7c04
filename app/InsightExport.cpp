#include "app/InsightExport.h"

#include "app/LocalText.h"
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

QString AddressText(std::uint32_t address) {
    return QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper();
}

// Machine-readable in every locale: a point, and as many digits as the figure holds.
QString Number(double value) {
    return QString::number(value, 'g', 10);
}

QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvNumber(std::optional<double> value) {
    return value ? Number(*value) : QString();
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

std::optional<double> SliceFigure(const TRunRecord& run, double TSliceFigures::*figure) {
    if (!run.Slices)
        return std::nullopt;
    return (*run.Slices).*figure;
}

// What the next in the ranking is to an entry, in a word.
QString NeighbourVerdict(const TComparison& next) {
    if (next.BeyondNoise)
        return QStringLiteral("differs");
    return next.CouldShow ? QStringLiteral("tie") : QStringLiteral("too few runs");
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
    QStringList lines;
    for (const TMachineField& field : MachineFields)
        lines << QStringLiteral("# %1: %2")
                     .arg(QLatin1String(field.Name), FromLocalText(machine.*field.Text));
    lines << QStringLiteral("# exported: %1").arg(TimeText(LocalDateTimeOf(moment.Local)));
    if (const auto lineOffset = LineOffsetOf(snapshot.BlockPlacement))
        lines << QStringLiteral("# block: offset %1 in a 64-byte line").arg(*lineOffset);
    lines << QStringLiteral("# ranking: rank,implementation,median_best_slice_ns_per_call,runs,"
                            "against_next,next_median_ratio,next_p_value");
    const std::vector<TRankedImplementation>& ranked = snapshot.Ranking.Entries;
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        const TRankedImplementation& entry = ranked[k];
        const std::optional<TComparison>& next = entry.AgainstNext;
        lines << QStringLiteral("# ranking: ") +
                     QStringList{QString::number(k + 1),
                                 CsvField(FromLocalText(entry.Implementation)),
                                 Number(entry.MedianBestSliceNsPerCall),
                                 QString::number(entry.Runs),
                                 next ? NeighbourVerdict(*next) : QString(),
                                 next ? Number(next->MedianRatio) : QString(),
                                 next ? Number(next->PValue) : QString()}
                         .join(QLatin1Char(','));
    }
    lines << QStringLiteral(
        "sequence,candidate,implementation,copy,address,offset_mod_64,crosses_64_byte_line,"
        "crosses_32_byte_boundary,milliseconds,best_slice_ns_per_call,median_slice_ns_per_call,"
        "interference,ticks_per_call,ticks_per_ns,load_average_at_start,started_at");
    for (const TRunRecord* placed : RunsAtThePlacement(snapshot)) {
        const TRunRecord& run = *placed;
        const TCandidateInsight* candidate = CandidateOf(snapshot, run);
        const auto yesNo = [&](bool TLinePlacement::*crosses) {
            return candidate ? QString::number(candidate->Placement.*crosses ? 1 : 0) : QString();
        };
        QStringList fields{QString::number(run.Sequence),
                           CsvField(FromLocalText(run.CandidateName)),
                           candidate ? CsvField(FromLocalText(candidate->Implementation))
                                     : QString(),
                           candidate ? QString(QLatin1Char(candidate->Copy)) : QString(),
                           AddressText(run.Address),
                           QString::number(run.Address % CacheLineSize),
                           yesNo(&TLinePlacement::CrossesLine),
                           yesNo(&TLinePlacement::CrossesHalfLine),
                           QString::number(run.Milliseconds),
                           CsvNumber(SliceFigure(run, &TSliceFigures::BestSliceNsPerCall)),
                           CsvNumber(SliceFigure(run, &TSliceFigures::MedianSliceNsPerCall)),
                           CsvNumber(SliceFigure(run, &TSliceFigures::InterferenceShare)),
                           CsvNumber(SliceFigure(run, &TSliceFigures::TicksPerCall)),
                           CsvNumber(SliceFigure(run, &TSliceFigures::TicksPerNanosecond)),
                           CsvNumber(run.LoadAverageAtStart),
                           StartText(run, moment).value_or(QString())};
        lines << fields.join(QLatin1Char(','));
    }
    QByteArray csv;
    for (const QString& line : lines)
        csv += line.toUtf8() + CsvLineEnd;
    return csv;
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
            {QStringLiteral("address"), AddressText(candidate.Placement.Address)},
            {QStringLiteral("offsetMod64"), static_cast<int>(candidate.Placement.OffsetInLine)},
            {QStringLiteral("size"), static_cast<int>(candidate.Placement.Size)},
            {QStringLiteral("crosses64ByteLine"), candidate.Placement.CrossesLine},
            {QStringLiteral("crosses32ByteBoundary"), candidate.Placement.CrossesHalfLine},
        });

    QJsonArray runs;
    for (const TRunRecord* placed : RunsAtThePlacement(snapshot)) {
        const TRunRecord& run = *placed;
        runs.append(QJsonObject{
            {QStringLiteral("sequence"), run.Sequence},
            {QStringLiteral("candidate"), FromLocalText(run.CandidateName)},
            {QStringLiteral("address"), AddressText(run.Address)},
            {QStringLiteral("milliseconds"), static_cast<qint64>(run.Milliseconds)},
            {QStringLiteral("bestSliceNsPerCall"),
             JsonNumber(SliceFigure(run, &TSliceFigures::BestSliceNsPerCall))},
            {QStringLiteral("medianSliceNsPerCall"),
             JsonNumber(SliceFigure(run, &TSliceFigures::MedianSliceNsPerCall))},
            {QStringLiteral("interference"),
             JsonNumber(SliceFigure(run, &TSliceFigures::InterferenceShare))},
            {QStringLiteral("ticksPerCall"),
             JsonNumber(SliceFigure(run, &TSliceFigures::TicksPerCall))},
            {QStringLiteral("ticksPerNanosecond"),
             JsonNumber(SliceFigure(run, &TSliceFigures::TicksPerNanosecond))},
            {QStringLiteral("loadAverageAtStart"), JsonNumber(run.LoadAverageAtStart)},
            {QStringLiteral("startedAt"), JsonText(StartText(run, moment))},
        });
    }

    QJsonArray ranking;
    for (const TRankedImplementation& entry : snapshot.Ranking.Entries) {
        QJsonValue againstNext(QJsonValue::Null);
        if (const std::optional<TComparison>& next = entry.AgainstNext)
            againstNext = QJsonObject{
                {QStringLiteral("verdict"), NeighbourVerdict(*next)},
                {QStringLiteral("medianRatio"), next->MedianRatio},
                {QStringLiteral("pValue"), next->PValue},
                {QStringLiteral("runsOfEachToShow"), snapshot.Ranking.RunsOfEachToShow},
            };
        ranking.append(QJsonObject{
            {QStringLiteral("implementation"), FromLocalText(entry.Implementation)},
            {QStringLiteral("medianBestSliceNsPerCall"), entry.MedianBestSliceNsPerCall},
            {QStringLiteral("runs"), entry.Runs},
            {QStringLiteral("againstNext"), againstNext},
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
                                                {QStringLiteral("withoutRuns"), withoutRuns}}}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}
