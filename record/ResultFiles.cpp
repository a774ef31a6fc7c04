/*
 * Turns batch documents and logs alike into log blocks for one callback, and passes over a log's
 * block that repeats a document's run. A file whose first character after white space is '{' is
 * taken for a document. Its run is checked, written out as the text of a log block and read back
 * by ReadLogBlocks, so both kinds of file take the same path. RunIdentity reduces a block to a
 * text, and the set of the documents' texts tells the repeats. A KestleError while one file is
 * read is recorded against it, and the others are still read.
 */
#include "record/ResultFiles.h"

#include "platform/KestleError.h"
#include "record/LogLines.h"
#include "record/RunTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace {

// DocumentRun and ReportLinesOf throw their reasons without the file's name or a full stop; both
// are added here.
[[noreturn]] void RaiseDocumentError(const std::string& fileName, const std::string& reason) {
    throw KestleError("Cannot read the batch document \"" + fileName + "\": " + reason + ".");
}

bool HoldsLineBreak(const std::string& text) {
    // The length is given so that the view takes in the NUL, where a view of the bare literal
    // would end.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

// Whole milliseconds as a benchmark line can hold them.
std::optional<std::int64_t> WholeMilliseconds(double value) {
    constexpr double MostMilliseconds = 999'999'999;
    // The negated range also refuses NaN, which fails both comparisons, and it stands before the
    // conversion, which is defined only for values that fit. 12.5 is refused because its floor is
    // 12.
    if (!(value >= 0 && value <= MostMilliseconds) || std::floor(value) != value)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<TRunKind> RunKindNamed(const std::string& run) {
    if (run == "benchmark")
        return TRunKind::rkBenchmark;
    if (run == "validation")
        return TRunKind::rkValidation;
    return std::nullopt;
}

std::optional<TBlockPlacement> PlacementNamed(const std::string& name) {
    const auto found = std::find_if(BlockPlacements.begin(), BlockPlacements.end(),
                                    [&](TBlockPlacement p) { return PlacementName(p) == name; });
    return found == BlockPlacements.end() ? std::nullopt : std::optional(*found);
}

// The report lines the run wrote: a benchmark line per run, or the outcome
// of a validation; a validation's log block holds no benchmark figures.
std::vector<std::string> ReportLinesOf(const TBatchDocument& document, TRunKind kind) {
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < document.Candidates.size(); ++index) {
        const TBatchDocumentCandidate& candidate = document.Candidates[index];
        const std::string what = "candidate " + std::to_string(index + 1);
        if (HoldsLineBreak(candidate.Name))
            throw KestleError(what + ": its name holds a line break");
        if (!IsAddressText(candidate.Address))
            throw KestleError(what + ": \"address\" is not eight hexadecimal digits");
        if (kind == TRunKind::rkValidation) {
            if (candidate.Validation && *candidate.Validation != "Passed" &&
                *candidate.Validation != "Failed")
                throw KestleError(what + ": \"validation\" is neither \"Passed\" nor \"Failed\"");
            if (candidate.Validation)
                lines.push_back(ValidationLine(candidate.Name, *candidate.Validation == "Passed"));
            continue;
        }
        for (std::size_t run = 0; run < candidate.RunMilliseconds.size(); ++run) {
            const auto milliseconds = WholeMilliseconds(candidate.RunMilliseconds[run]);
            if (!milliseconds)
                throw KestleError(what + ", run " + std::to_string(run + 1) +
                                  ": the milliseconds are not a whole number from 0 to 999999999");
            // The line takes only the address's last digit; the check above has already refused an
            // empty address, on which back() would be undefined.
            lines.push_back(BenchmarkLine(candidate.Name, candidate.Address.back(), *milliseconds));
        }
        if (!lines.empty() && lines.back().size() > LongestLogLine)
            throw KestleError(what + ": its name is " + std::to_string(candidate.Name.size()) +
                              " characters long, more than a log's line holds");
    }
    return lines;
}

// Reads up to `limit` bytes, and one more to tell that there were more.
std::string ReadUpTo(ILogSource& source, std::string content, std::size_t limit) {
    constexpr std::size_t Chunk = 64 * 1024;
    // The last chunk is not cut to the limit, so the result can pass it by up to 65536 bytes: a
    // size above `limit` says only that there was more.
    while (content.size() <= limit) {
        const std::size_t filled = content.size();
        content.resize(filled + Chunk);
        const std::size_t count = source.Read(content.data() + filled, Chunk);
        content.resize(filled + count);
        if (count == 0)
            break;
    }
    return content;
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The whole file when it is a document; nothing for a log, whose first
// bytes are all that is read.
std::optional<std::string> DocumentContent(ILogSource& source) {
    std::string content;
    for (;;) {
        const std::size_t start = content.size();
        // Asks for at least two bytes more than before and then searches only the new ones, since
        // the earlier ones were all white space. No growth means that the file ended without any
        // other character, and it goes on as a log.
        content = ReadUpTo(source, std::move(content), start + 1);
        if (content.size() == start)
            return std::nullopt;
        const auto first = std::find_if_not(content.begin() + static_cast<std::ptrdiff_t>(start),
                                            content.end(), IsWhiteSpace);
        if (first != content.end()) {
            if (*first != '{')
                return std::nullopt;
            return ReadUpTo(source, std::move(content), LargestBatchDocument);
        }
        // White space alone must not fill the memory either, so a blank file beyond this size is
        // given up as a document.
        if (content.size() > LargestBatchDocument)
            return std::nullopt;
    }
}

struct TFileRead {
    // Set before the document is parsed, so that one that fails is still reported as a document.
    bool Document = false;
    // Why the file cannot be read, said in the files' order.
    std::optional<std::string> Error;
    // A document's run; none for a document of a repeated run or of another version.
    std::optional<TLogBlock> DocumentBlock;
    // A document of another version holds no block this program reads.
    bool WithoutBlock = false;
    TBlockPlacement Placement = TBlockPlacement::bpAsLinked;
};

std::string FormatNumber(double format) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", format);
    return text;
}

} // namespace

// Throws at the first thing that does not fit, so a document gives its whole run or nothing. The
// placement is returned beside the block because the header has no field for it; for a log, the
// file name tells it.
TDocumentRun DocumentRun(const TBatchDocument& document) {
    // A run's milliseconds have the same key in every format so far.
    if (document.Format != 1 && document.Format != BatchJsonFormat)
        throw KestleError("it is of format " + FormatNumber(document.Format) +
                          ", which this program does not read");
    const auto kind = RunKindNamed(document.Run);
    if (!kind)
        throw KestleError("\"run\" is neither \"benchmark\" nor \"validation\"");
    const auto placement = PlacementNamed(document.Placement);
    if (!placement)
        throw KestleError("\"placement\" is none of the program's placements");
    const TLogHeader header{.ShortDate = document.Date,
                            .LongTime = document.Time,
                            .ProgramFileName = document.Program,
                            .ProgramVersion = document.Version,
                            .BuildSettings = document.Build,
                            .OsDescription = document.Os,
                            .CpuDescription = document.Cpu,
                            .CpuFeatures = document.Features};
    const std::pair<const char*, const std::string*> texts[] = {
        {"date", &header.ShortDate},          {"time", &header.LongTime},
        {"program", &header.ProgramFileName}, {"version", &header.ProgramVersion},
        {"build", &header.BuildSettings},     {"os", &header.OsDescription},
        {"cpu", &header.CpuDescription},      {"features", &header.CpuFeatures}};
    // A break inside a text would end its header line early when the block is read back.
    for (const auto& [key, text] : texts)
        if (HoldsLineBreak(*text))
            throw KestleError("a text of its header holds a line break");
    // A header line longer than the reader keeps whole would be read back as
    // no block at all.
    if (FormatLogHeader1(*kind, header).size() > LongestLogLine ||
        FormatLogHeader2(header).size() > LongestLogLine) {
        // The line as a whole is too long, so the message names its likeliest cause, the longest
        // text, or the first of several equally long.
        const auto longest =
            std::max_element(texts, std::end(texts), [](const auto& a, const auto& b) {
                return a.second->size() < b.second->size();
            });
        throw KestleError("its header is longer than a log's line holds: \"" +
                          std::string(longest->first) + "\" is " +
                          std::to_string(longest->second->size()) + " characters long");
    }
    return {ComposeLogBlock(*kind, header, ReportLinesOf(document, *kind)), *placement};
}

// A block of another version counts as well as a whole one, and so does one without its closing
// line, as when the limit cuts a long first block short.
bool HoldsLogBlock(ILogSource& source) {
    // Only the file's beginning is read: a log of many blocks costs no more.
    class TFirstBytes final : public ILogSource {
    public:
        explicit TFirstBytes(ILogSource& whole) : Whole(whole) {}
        std::size_t Read(char* buffer, std::size_t capacity) override {
            const std::size_t count = Whole.Read(buffer, std::min(capacity, Left));
            Left -= count;
            return count;
        }

    private:
        ILogSource& Whole;
        std::size_t Left = LogBlockSearchBytes;
    } firstBytes(source);
    TLogReadCounts counts;
    ReadLogBlocks(firstBytes, counts, [](const TLogBlock&) {});
    return counts.Blocks + counts.TruncatedBlocks + counts.OtherVersionBlocks > 0;
}

// Two blocks count as the same run where these texts are equal. A benchmark candidate A with two
// lines of 120 ms and one of 125 adds the line "A 120x2 125x1P0F0", so one more line makes another
// run. Residues take no part.
std::string RunIdentity(const TLogBlock& block, std::optional<TBlockPlacement> placement) {
    const TLogBlockHeader& header = block.Header;
    std::string identity = header.RunKind == TRunKind::rkBenchmark ? "benchmark\n" : "validation\n";
    identity += placement ? PlacementName(*placement) : "placement unknown";
    for (const std::string* text :
         {&header.Stamp, &header.ProgramFileName, &header.ProgramVersion, &header.BuildSettings,
          &header.OsDescription, &header.CpuDescription, &header.CpuFeatures})
        identity += '\n' + *text;
    std::vector<std::pair<const std::string*, const TBlockFigures*>> candidates;
    // The reader keeps names from a log's earlier blocks with empty figures. If they were left in,
    // a run would differ between its document, which is a single block, and a log with other
    // blocks before it.
    for (const auto& [name, figures] : block.Candidates)
        if (!figures.Empty())
            candidates.emplace_back(&name, &figures);
    // The map's order is unspecified and may differ between equal blocks; the milliseconds are in
    // ascending order already.
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return *a.first < *b.first; });
    auto addNumber = [&](char tag, std::uint64_t number) {
        identity += tag;
        identity += std::to_string(number);
    };
    for (const auto& [name, figures] : candidates) {
        identity += '\n';
        identity += *name;
        for (const auto& [milliseconds, lines] : figures->Milliseconds) {
            addNumber(' ', milliseconds);
            addNumber('x', lines);
        }
        addNumber('P', figures->Passed);
        addNumber('F', figures->Failed);
    }
    return identity;
}

// Goes over the files twice: the first pass reads documents whole and only the beginning of logs,
// the second opens the logs afresh and hands on blocks and reports errors in the order of
// `fileNames`. The counts add to what `comparison` already holds.
void ReadResultFiles(
    const std::vector<std::string>& fileNames, ILogReading& reading, TResultFilesRead& comparison,
    const std::function<void(const TLogBlock&, std::optional<TBlockPlacement>)>& onBlock) {
    // Documents first, so that a log's block can be told to be a document's
    // run whatever the order, and memory follows the documents, not the logs.
    std::vector<TFileRead> files(fileNames.size());
    std::unordered_set<std::string> documentRuns;
    for (std::size_t index = 0; index < fileNames.size(); ++index) {
        const std::string& fileName = fileNames[index];
        TFileRead& file = files[index];
        try {
            const auto source = reading.Open(fileName);
            const auto content = DocumentContent(*source);
            if (!content)
                continue;
            file.Document = true;
            TDocumentRun run;
            // Only errors in the document's content get the file's name here; the new KestleError
            // then reaches the outer handler, which stores it like one from Open.
            try {
                run = DocumentRun(ReadBatchDocument(*content));
            } catch (const KestleError& error) {
                RaiseDocumentError(fileName, error.what());
            }
            file.Placement = run.Placement;
            TTextLogSource block(run.LogBlock);
            const std::uint64_t blocksBefore = comparison.Counts.Blocks;
            // Going through the logs' own reader gives the block the same form as a log's, without
            // which the two identities could not be compared.
            ReadLogBlocks(block, comparison.Counts, [&](const TLogBlock& read) {
                // Of several documents of one run, the first in the list keeps the block. It is
                // copied because the second pass needs it after this read has ended.
                if (documentRuns.insert(RunIdentity(read, run.Placement)).second)
                    file.DocumentBlock = read;
                else
                    ++comparison.RepeatedBlocks;
            });
            ++comparison.DocumentsRead;
            // A repeated run has moved the count too, so its document is not taken for one without
            // a block.
            file.WithoutBlock = comparison.Counts.Blocks == blocksBefore;
        } catch (const KestleError& error) {
            file.Error = error.what();
        }
    }
    for (std::size_t index = 0; index < fileNames.size(); ++index) {
        const std::string& fileName = fileNames[index];
        const TFileRead& file = files[index];
        if (file.Error) {
            comparison.Unreadable.push_back({fileName, *file.Error, file.Document});
            continue;
        }
        if (file.Document) {
            // A document of a repeated run has neither a block nor WithoutBlock set and adds
            // nothing here; RepeatedBlocks has counted it.
            if (file.DocumentBlock)
                onBlock(*file.DocumentBlock, file.Placement);
            if (file.WithoutBlock)
                comparison.WithoutBlocks.push_back(fileName);
            continue;
        }
        try {
            const auto source = reading.Open(fileName);
            const auto placement = LogPlacement(fileName);
            const std::uint64_t blocksBefore = comparison.Counts.Blocks;
            ReadLogBlocks(*source, comparison.Counts, [&](const TLogBlock& block) {
                // Repeats are looked for among the documents' runs only, so a block that stands in
                // two logs is handed on twice. Without documents the identity is not built at all,
                // which spares that work for each block.
                if (!documentRuns.empty() && documentRuns.count(RunIdentity(block, placement))) {
                    ++comparison.RepeatedBlocks;
                    return;
                }
                onBlock(block, placement);
            });
            // Reached only when the log was read to its end. After a failing read the blocks
            // before it have already been dealt with and stay counted, while the file is listed as
            // unreadable.
            ++comparison.LogsRead;
            if (comparison.Counts.Blocks == blocksBefore)
                comparison.WithoutBlocks.push_back(fileName);
        } catch (const KestleError& error) {
            comparison.Unreadable.push_back({fileName, error.what()});
        }
    }
}
