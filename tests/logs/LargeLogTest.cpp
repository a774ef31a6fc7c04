/*
 * Sends a log of more than two gigabytes through AppendLogBlock without holding it in memory or on
 * disk. TGeneratedLog invents the old content as it is read, TCountingFileSystem adds up what is
 * written, and the test compares the totals with computed ones.
 */
#include "runs/ResultLog.h"

#include "LogTestSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

const std::vector<std::string> ReportLines{"Max_A_a\t4\t812", "Max_B_b\t8\t905"};
const std::string ReportBlock = "Max_A_a\t4\t812\r\nMax_B_b\t8\t905\r\n\r\n";

// Content made up as it is read, so that nothing of this size is ever held.
class TGeneratedLog : public ILogSource {
public:
    // 100 bytes with a bare LF, so the rewrite to CRLF adds one byte per line.
    static inline const std::string Line = std::string(99, 'x') + "\n";
    explicit TGeneratedLog(std::uint64_t lineCount) : LinesLeft(lineCount) {
        for (int line = 0; line < LinesPerPiece; ++line)
            Piece += Line;
    }
    // Hands out whole lines only, at most 100 of them (10,000 bytes) per call. The buffer must
    // hold at least one line, since a result of 0 stands for the end of the log.
    std::size_t Read(char* buffer, std::size_t capacity) override {
        const std::uint64_t lines =
            std::min<std::uint64_t>({LinesLeft, LinesPerPiece, capacity / Line.size()});
        LinesLeft -= lines;
        return Piece.copy(buffer, static_cast<std::size_t>(lines) * Line.size());
    }

private:
    static constexpr int LinesPerPiece = 100;
    std::string Piece;
    std::uint64_t LinesLeft;
};

// Counts what is written instead of keeping it.
class TCountingFileSystem : public ILogFileSystem {
public:
    std::uint64_t LineCount = 0;
    std::uint64_t Bytes = 0;
    std::uint64_t LineEnds = 0;
    bool Committed = false;

    std::unique_ptr<ILogSource> OpenExisting(const std::string&) override {
        return std::make_unique<TGeneratedLog>(LineCount);
    }
    std::unique_ptr<ILogReplacement> BeginReplacement(const std::string&) override {
        return std::make_unique<TReplacement>(*this);
    }

private:
    class TReplacement : public ILogReplacement {
    public:
        explicit TReplacement(TCountingFileSystem& owner) : Owner(owner) {}
        void Write(const char* data, std::size_t size) override {
            Owner.Bytes += size;
            Owner.LineEnds += static_cast<std::uint64_t>(std::count(data, data + size, '\n'));
        }
        void Commit() override { Owner.Committed = true; }

    private:
        TCountingFileSystem& Owner;
    };
};

TEST(AppendLogBlockTest, LogLargerThanTwoGigabytesIsStreamed) {
    // Too large to be held at once in a 32-bit process, and past any signed
    // 32-bit count of bytes.
    TCountingFileSystem files;
    // 22,000,000 lines of 100 bytes are 2,200,000,000 bytes, above the signed 32-bit maximum of
    // 2,147,483,647.
    files.LineCount = 22'000'000;
    TFakeHeaderSources header;
    AppendLogBlock("Benchmark.txt", TRunKind::rkBenchmark, ReportLines, header.Sources(), files);
    const std::uint64_t blockBytes =
        TFakeHeaderSources::ExpectedHeader("benchmark").size() + ReportBlock.size();
    EXPECT_TRUE(files.Committed);
    // The extra 1 is the CR that each old line gains.
    EXPECT_EQ(files.Bytes, files.LineCount * (TGeneratedLog::Line.size() + 1) + blockBytes);
    // The new block has five line ends: two header lines, two report lines and the empty line.
    EXPECT_EQ(files.LineEnds, files.LineCount + 5);
}

} // namespace
