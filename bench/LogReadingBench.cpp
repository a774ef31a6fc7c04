// Reading logs back for the comparison, side by side with a plain read of
// the same files through the same buffer size: the time over the reference
// as a ratio, and the peak memory for 10 and for 100 logs, which must not
// grow with the number of logs; and the relative view's verdicts on the
// table read, as a share of the reading.
//
//   bench_log_reading [rounds] [megabytes per log]

#include "BenchSupport.h"

#include "judge/LogComparison.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const Machines[] = {
    "AMD EPYC (AuthenticAMD, type 0, family 0AF, model 01, stepping 1), %d.%d MHz, 15 CPU "
    "cores, 1 physical CPUs",
    "Pentium 4 [Northwood] (GenuineIntel, type 0, family 00F, model 02, stepping 9), %d.%d MHz, "
    "2 logical CPUs, 1 physical CPUs",
    "Intel Pentium M [Dothan] (GenuineIntel, type 0, family 6, model 13, stepping 8), %d.%d MHz, "
    "1 physical CPUs",
};

// Benchmark All blocks as the program writes them, each machine at a clock
// that drifts from block to block, until the log has `bytes`.
std::string GeneratedLog(std::size_t bytes, unsigned seed) {
    std::string log;
    log.reserve(bytes + 4096);
    unsigned state = seed;
    auto next = [&state](unsigned range) {
        state = state * 134775813u + 1;
        return static_cast<unsigned>((static_cast<unsigned long long>(state) * range) >> 32);
    };
    char line[512];
    while (log.size() < bytes) {
        const unsigned machine = next(3);
        std::snprintf(line, sizeof line,
                      "[22 Dec 2026 %02u:%02u:%02u] Running \"kestle-bv\" benchmark version 1.8.1 "
                      "with compiler settings: \"R- Q- O+\".\r\n",
                      next(24), next(60), next(60));
        log += line;
        char cpu[256];
        std::snprintf(cpu, sizeof cpu, Machines[machine], 2800 + static_cast<int>(next(500)),
                      static_cast<int>(next(10)));
        log += "OS: \"Debian GNU/Linux 12 (bookworm) (Linux.6.1.0) 6.1.0-17-686-pae\". CPU :\"";
        log += cpu;
        log += " / AMD MMX SSE SSE2 SSE3\".\r\n";
        // An uncleared report holds the lines of earlier runs too.
        const int lines = next(4) == 0 ? 2 * CandidateCount : CandidateCount;
        for (int i = 0; i < lines; ++i) {
            const TCandidate& candidate =
                CandidateTable[static_cast<std::size_t>(i % CandidateCount)];
            std::snprintf(line, sizeof line, "%.*s\t%X\t%u\r\n",
                          static_cast<int>(candidate.DisplayName.size()),
                          candidate.DisplayName.data(), candidate.Residue, 700 + next(700));
            log += line;
        }
        log += "\r\n";
    }
    return log;
}

// The floor any reader stands on: the same files read in the same pieces,
// their line feeds counted so that the loop is not removed.
std::size_t ReferenceRead(const std::vector<std::string>& files) {
    std::vector<char> buffer(64 * 1024);
    std::size_t lineFeeds = 0;
    for (const std::string& file : files) {
        const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        for (ssize_t count; (count = read(descriptor, buffer.data(), buffer.size())) > 0;)
            for (ssize_t i = 0; i < count; ++i)
                lineFeeds += buffer[static_cast<std::size_t>(i)] == '\n';
        close(descriptor);
    }
    return lineFeeds;
}

// The peak resident memory since the last reset, in KiB.
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::size_t megabytes =
        argc > 2 ? std::max<std::size_t>(1, std::strtoul(argv[2], nullptr, 10)) : 1;
    constexpr int LogCount = 100;

    char pattern[] = "/tmp/kestle-bench-logs-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    std::vector<std::string> files;
    for (int log = 0; log < LogCount; ++log) {
        files.push_back(folder + "/Kestle_1.8.1_Benchmark_" + std::to_string(log) + ".txt");
        std::ofstream(files.back(), std::ios::binary)
            << GeneratedLog(megabytes * 1024 * 1024, static_cast<unsigned>(log));
    }

    std::printf("reading %d logs of %zu MB: %d rounds, product and reference alternating\n",
                LogCount, megabytes, rounds);
    std::vector<double> product, reference, ratios;
    TLogComparison comparison;
    for (int round = 0; round < rounds; ++round) {
        double productSeconds = 0, referenceSeconds = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool productTurn = (turn == 0) == (round % 2 == 0);
            const std::int64_t start = Now();
            if (productTurn)
                comparison = CompareLogFiles(
                    files, RealServices().LogReading,
                    TLocalStampForm(RealServices().Locale, RealServices().Texts.CpuMachineText()));
            else if (ReferenceRead(files) == 0)
                std::fprintf(stderr, "the reference read no line\n");
            (productTurn ? productSeconds : referenceSeconds) = ElapsedSeconds(start);
        }
        product.push_back(productSeconds);
        reference.push_back(referenceSeconds);
        ratios.push_back(productSeconds / referenceSeconds);
    }
    auto range = [](const std::vector<double>& values) {
        return std::pair{*std::min_element(values.begin(), values.end()),
                         *std::max_element(values.begin(), values.end())};
    };
    const auto [productLow, productHigh] = range(product);
    const auto [referenceLow, referenceHigh] = range(reference);
    const auto [ratioLow, ratioHigh] = range(ratios);
    std::printf("product   %.3f s median (%.3f-%.3f)\n", Median(product), productLow, productHigh);
    std::printf("reference %.3f s median (%.3f-%.3f)\n", Median(reference), referenceLow,
                referenceHigh);
    std::printf("ratio     %.2f median (%.2f-%.2f)\n", Median(ratios), ratioLow, ratioHigh);
    std::printf("%s\n", ComparisonSummary(comparison).c_str());

    // The relative view's verdicts on every cell against the first column,
    // as a share of the reading that made the table.
    std::vector<double> verdictShares;
    std::size_t verdicts = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t start = Now();
        for (const auto& row : CellVerdicts(comparison.Table, 0).Cells)
            for (const auto& cell : row)
                verdicts += cell.has_value();
        verdictShares.push_back(ElapsedSeconds(start) / product[static_cast<std::size_t>(round)]);
    }
    const auto [shareLow, shareHigh] = range(verdictShares);
    std::printf("verdicts  %zu against column 1: %.3f of a reading, median (%.3f-%.3f)\n",
                verdicts / static_cast<std::size_t>(rounds), Median(verdictShares), shareLow,
                shareHigh);

    // Each reading starts from the same resident base: what it adds is its own.
    for (const int count : {10, LogCount}) {
        comparison = {};
        ResetPeakResident();
        const long base = PeakResidentKiB();
        comparison = CompareLogFiles(
            std::vector<std::string>(files.begin(), files.begin() + count),
            RealServices().LogReading,
            TLocalStampForm(RealServices().Locale, RealServices().Texts.CpuMachineText()));
        std::printf("%3d logs: peak resident %ld KiB, %ld KiB above the start; %zu columns\n",
                    count, PeakResidentKiB(), PeakResidentKiB() - base,
                    comparison.Table.Columns.size());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
