// The time of adding one block to a log of a given size: the append in place,
// side by side with the whole-log copy and rename that it replaced (kept here
// only, as the reference), on the same file in the same run. Prints the
// median, range and ratio per size.
//
//   bench_log_append [folder [rounds [largest MiB]]]

#define _FILE_OFFSET_BITS 64

#include "BenchSupport.h"

#include "platform/LogFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what) {
    // The text comes from errno, so the call must directly follow the one that failed, before
    // another call can change it.
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The former writer: the earlier content, every line end made CR LF, and the
// block go into a temporary file beside the log, which is synced, renamed
// over the log, and the folder synced.
class TCopyAndRename {
public:
    // Reads the whole earlier log in chunks through AddEarlier, then adds the block, so the cost
    // grows with the log's size and not just the block's. The object lives for one append and
    // holds the output buffer and the line-end state.
    static void Append(const std::string& fileName, const std::string& block) {
        const std::string temporary = fileName + ".bench.tmp";
        // O_EXCL makes the open fail if the temporary file already exists, so no other content is
        // overwritten or mixed in.
        const int output = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (output < 0)
            Fail("create");
        TCopyAndRename copy(output);
        const int input = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (input >= 0) {
            std::vector<char> chunk(ChunkSize);
            ssize_t count;
            while ((count = read(input, chunk.data(), chunk.size())) > 0)
                copy.AddEarlier(chunk.data(), static_cast<std::size_t>(count));
            close(input);
            // An earlier last line without an end gets one, so that the block starts on a line of
            // its own.
            if (copy.InsideLine)
                copy.Put("\r\n", 2);
        }
        copy.Put(block.data(), block.size());
        copy.Flush();
        // The content must reach the disk before the rename: otherwise a crash could leave the
        // log's name on a file whose data was never written.
        if (fdatasync(output) != 0 || close(output) != 0)
            Fail("sync");
        if (rename(temporary.c_str(), fileName.c_str()) != 0)
            Fail("rename");
        // The rename is an entry in the folder, so the folder is synced too. For
        // "/tmp/kestle-bench-log.txt" that is "/tmp"; a name without a slash lies in the current
        // folder.
        const auto slash = fileName.rfind('/');
        const int folder =
            open(slash == std::string::npos ? "." : fileName.substr(0, slash).c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fsync(folder);
        close(folder);
    }

private:
    static constexpr std::size_t ChunkSize = 64 * 1024;

    explicit TCopyAndRename(int output) : Output(output) { Buffer.reserve(ChunkSize); }

    // Flushing before the insert keeps the buffer within its reserved capacity; only a piece
    // larger than that capacity makes it grow.
    void Put(const char* data, std::size_t size) {
        if (Buffer.size() + size > Buffer.capacity())
            Flush();
        Buffer.insert(Buffer.end(), data, data + size);
    }

    void Flush() {
        std::size_t written = 0;
        // A write may take fewer bytes than asked, so the loop goes on from where the last one
        // stopped.
        while (written < Buffer.size()) {
            const ssize_t count = write(Output, Buffer.data() + written, Buffer.size() - written);
            if (count <= 0)
                Fail("write");
            written += static_cast<std::size_t>(count);
        }
        Buffer.clear();
    }

    void AddEarlier(const char* data, std::size_t size) {
        const char* position = data;
        const char* const end = data + size;
        // The previous chunk ended in CR, and its line end is already put out. An LF at the start
        // of this chunk is the second half of that pair: "a\r" followed by "\nb" gives "a\r\nb",
        // not an extra empty line.
        if (AfterCr && position < end) {
            AfterCr = false;
            if (*position == '\n')
                ++position;
        }
        while (position < end) {
            const char* nextCr = Find(position, end, '\r');
            const char* nextLf = Find(position, end, '\n');
            // Find gives `end` for a byte that is absent, so the minimum is the nearer line end,
            // or `end` when the rest of the chunk has none.
            const char* lineEnd = std::min(nextCr, nextLf);
            if (lineEnd > position) {
                Put(position, static_cast<std::size_t>(lineEnd - position));
                InsideLine = true;
            }
            if (lineEnd == end)
                break;
            Put("\r\n", 2);
            InsideLine = false;
            position = lineEnd + 1;
            // CR LF counts as one line end, a lone CR or LF as one each. When the CR is the
            // chunk's last byte, the decision passes to the next call through AfterCr.
            if (*lineEnd == '\r') {
                if (position == end)
                    AfterCr = true;
                else if (*position == '\n')
                    ++position;
            }
        }
    }

    static const char* Find(const char* from, const char* end, char byte) {
        const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
        return found ? static_cast<const char*>(found) : end;
    }

    int Output;
    std::vector<char> Buffer;
    bool AfterCr = false;
    bool InsideLine = false;
};

// Earlier blocks' lines up to about `bytes`.
void WriteLog(const std::string& fileName, std::uint64_t bytes) {
    std::string chunk;
    while (chunk.size() < 1024 * 1024)
        chunk += "Max_RTL_IA32_1_a\t0\t1234\r\n";
    const int output = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0)
        Fail("create log");
    for (std::uint64_t written = 0; written < bytes;) {
        // The last write is cut to the bytes still missing, so the log can end within a line: 1024
        // bytes are 40 lines of 25 bytes and 24 bytes of the next, up to its CR.
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), bytes - written));
        if (write(output, chunk.data(), size) != static_cast<ssize_t>(size))
            Fail("write log");
        written += size;
    }
    // Synced here, ahead of the timing, so that writing out the fill is not left to the timed
    // appends.
    fdatasync(output);
    close(output);
}

// A Benchmark All block after a Clear: two header lines, 24 lines, an empty line.
std::string BenchmarkAllBlock() {
    std::string block = "[22.12.2026 07:09:08] Running \"kestle-bv\" benchmark version 1.8.1 with "
                        "compiler settings: \"R- Q- O+\".\r\nOS: \"Debian GNU/Linux 12\". CPU "
                        ":\"AMD EPYC 7B12 / MMX SSE SSE2\".\r\n";
    for (int line = 0; line < 24; ++line)
        block += "Max_RTL_IA32_1_a\t0\t1234\r\n";
    return block + "\r\n";
}

// Takes seconds and prints milliseconds. The vector must not be empty, which main ensures with at
// least one round.
void Report(const char* label, const std::vector<double>& seconds) {
    std::printf("  %-16s median %10.3f ms  range %10.3f .. %10.3f ms\n", label,
                Median(seconds) * 1000, *std::min_element(seconds.begin(), seconds.end()) * 1000,
                *std::max_element(seconds.begin(), seconds.end()) * 1000);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::uint64_t largestMiB = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1024;
    const std::string logName = folder + "/kestle-bench-log.txt";
    const std::string block = BenchmarkAllBlock();

    std::printf("log append: %d rounds per size, in place and by copy alternating, in %s\n", rounds,
                folder.c_str());
    try {
        for (const std::uint64_t size :
             {std::uint64_t{1024}, std::uint64_t{100} << 20, largestMiB << 20}) {
            WriteLog(logName, size);
            std::vector<double> inPlace, copy, ratios;
            // Both ways add the block to the same log, in place first, so it grows by two blocks a
            // round. From the second round on, the in-place append works on the file that the copy
            // renamed into place.
            for (int round = 0; round < rounds; ++round) {
                std::int64_t start = Now();
                RealServices().LogFiles.AppendBlock(logName, block);
                inPlace.push_back(ElapsedSeconds(start));
                start = Now();
                TCopyAndRename::Append(logName, block);
                copy.push_back(ElapsedSeconds(start));
                // Ratios are taken within a round, so the printed median is that of the paired
                // ratios and can differ from the ratio of the two medians.
                ratios.push_back(copy.back() / inPlace.back());
            }
            std::printf("log of %llu bytes\n", static_cast<unsigned long long>(size));
            Report("in place", inPlace);
            Report("copy and rename", copy);
            std::printf("  copy / in place: median %.1f, range %.1f .. %.1f\n", Median(ratios),
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        unlink(logName.c_str());
        return 1;
    }
    unlink(logName.c_str());
    return 0;
}
