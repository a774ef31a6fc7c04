/*
 * Turns the last batch of a session into an indented JSON document and writes it to a file.
 * BatchResultOf first copies what is needed out of the session, so BatchJson works from that
 * snapshot alone. BatchJson then walks the candidate table and gathers for each candidate its
 * place in memory, its runs and its validation outcome. WriteBatchJson hands the finished bytes to
 * the whole-file writer.
 */
#include "app/BatchJson.h"

#include "app/WholeFile.h"
#include "platform/LocalText.h"
#include "runs/RunTexts.h"
#include "runs/Session.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

constexpr int FormatVersion = 1;

// The outcome of the candidate's last validation line in the report.
QJsonValue ValidationOutcome(const std::vector<std::string>& reportLines, const std::string& name) {
    // Stays empty when no line matches, which becomes a JSON null; a later match replaces an
    // earlier one.
    std::optional<std::string_view> outcome;
    for (const std::string& line : reportLines) {
        const std::string_view value = ValueField(line);
        // The size test accepts only a line made of the name, one separating character and the
        // value: a name of 10 characters with "Passed" needs a line of exactly 17.
        if (NameField(line) == name && NameField(line).size() + 1 + value.size() == line.size() &&
            (value == "Passed" || value == "Failed"))
            outcome = value;
    }
    return outcome ? QJsonValue(QString::fromLatin1(outcome->data(), outcome->size()))
                   : QJsonValue(QJsonValue::Null);
}

QJsonValue SliceFigures(const std::optional<TSliceFigures>& slices) {
    // A run without slice figures keeps its entry in the document, with null in place of the
    // object.
    if (!slices)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("bestSliceNsPerCall"), slices->BestSliceNsPerCall},
                       {QStringLiteral("medianSliceNsPerCall"), slices->MedianSliceNsPerCall},
                       {QStringLiteral("interference"), slices->InterferenceShare},
                       {QStringLiteral("ticksPerCall"), slices->TicksPerCall},
                       {QStringLiteral("ticksPerNanosecond"), slices->TicksPerNanosecond}};
}

} // namespace

TBatchResult BatchResultOf(const TSession& session, TRunKind kind) {
    // Designated initialisers must stay in the order in which TBatchResult declares its members. A
    // session without a log header gives an empty one, and the block's start address is reduced to
    // its low 32 bits for the line map.
    TBatchResult result{.RunKind = kind,
                        .Header = session.LastLogHeader().value_or(TLogHeader{}),
                        .Placement = session.Candidates().Placement(),
                        .LineMap = LineMapAt(static_cast<std::uint32_t>(
                            reinterpret_cast<std::uintptr_t>(session.Candidates().Block().Start))),
                        .Runs = {},
                        .ReportLines = session.Report().Lines()};
    // Runs at an earlier placement lay elsewhere than the line map says.
    for (const TRunRecord& run : session.Insight().Runs())
        if (run.BlockPlacement == result.Placement)
            result.Runs.push_back(run);
    return result;
}

// Every candidate of the table gets an entry, even one that did not run: its runs are then an
// empty array and its milliseconds null.
QByteArray BatchJson(const TBatchResult& result) {
    QJsonArray candidates;
    for (const TCandidate& candidate : CandidateTable) {
        const std::string name(candidate.DisplayName);
        QJsonArray runs;
        std::optional<std::int64_t> milliseconds;
        for (const TRunRecord& run : result.Runs) {
            if (run.CandidateIndex != candidate.Index)
                continue;
            // Overwritten by each matching run, so the candidate's own figure is that of its last
            // run; the array keeps them all.
            milliseconds = run.Milliseconds;
            runs.append(
                QJsonObject{{QStringLiteral("milliseconds"), static_cast<qint64>(run.Milliseconds)},
                            {QStringLiteral("slices"), SliceFigures(run.Slices)}});
        }
        // The line map is indexed by the candidate's own index, not by its position in the table,
        // so that index must lie within the map.
        const TLinePlacement& place = result.LineMap[static_cast<std::size_t>(candidate.Index)];
        // The address is written as eight upper-case hexadecimal digits padded with zeros:
        // 0x401a30 becomes "00401A30". QJsonObject sorts its keys, so the order written here is
        // not the order in the file.
        candidates.append(QJsonObject{
            {QStringLiteral("name"), FromLocalText(name)},
            {QStringLiteral("address"),
             QStringLiteral("%1").arg(place.Address, 8, 16, QLatin1Char('0')).toUpper()},
            {QStringLiteral("offsetMod64"), static_cast<int>(place.OffsetInLine)},
            {QStringLiteral("crosses64ByteLine"), place.CrossesLine},
            {QStringLiteral("milliseconds"), milliseconds
                                                 ? QJsonValue(static_cast<qint64>(*milliseconds))
                                                 : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("runs"), runs},
            {QStringLiteral("validation"), ValidationOutcome(result.ReportLines, name)},
        });
    }
    const TLogHeader& header = result.Header;
    const QJsonObject document{
        {QStringLiteral("format"), FormatVersion},
        {QStringLiteral("run"), result.RunKind == TRunKind::rkBenchmark
                                    ? QStringLiteral("benchmark")
                                    : QStringLiteral("validation")},
        {QStringLiteral("date"), FromLocalText(header.ShortDate)},
        {QStringLiteral("time"), FromLocalText(header.LongTime)},
        {QStringLiteral("program"), FromLocalText(header.ProgramFileName)},
        {QStringLiteral("version"), FromLocalText(header.ProgramVersion)},
        {QStringLiteral("build"), FromLocalText(header.BuildSettings)},
        {QStringLiteral("os"), FromLocalText(header.OsDescription)},
        {QStringLiteral("cpu"), FromLocalText(header.CpuDescription)},
        {QStringLiteral("features"), FromLocalText(header.CpuFeatures)},
        {QStringLiteral("placement"), QString::fromStdString(PlacementName(result.Placement))},
        {QStringLiteral("candidates"), candidates},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

void WriteBatchJson(const QString& fileName, const TBatchResult& result) {
    // The document is complete before the file is touched, so a failure while building it leaves
    // an existing file as it was.
    const QByteArray content = BatchJson(result);
    // A short write, or the -1 of a failed one, differs from the size and reports failure to the
    // writer.
    WriteWholeFile(fileName,
                   [&](QIODevice& file) { return file.write(content) == content.size(); });
}
