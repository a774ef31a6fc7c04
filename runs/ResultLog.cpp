#include "runs/ResultLog.h"

#include "platform/OsCall.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const char LineEnd[] = "\r\n";
constexpr std::size_t LineEndSize = sizeof LineEnd - 1;
// Large enough for few system calls, small enough to be nothing beside a log
// of hundreds of megabytes.
constexpr std::size_t CopyChunkSize = 64 * 1024;

const char* RunKindName(TRunKind runKind) {
    return runKind == TRunKind::rkBenchmark ? "benchmark" : "validation";
}

// Collects small writes into few large ones.
class TLogWriter {
public:
    explicit TLogWriter(ILogReplacement& target) : Target(target) { Buffer.reserve(CopyChunkSize); }

    void Append(const char* data, std::size_t size) {
        if (Buffer.size() + size > Buffer.capacity())
            Flush();
        if (size >= Buffer.capacity())
            Target.Write(data, size);
        else
            Buffer.insert(Buffer.end(), data, data + size);
    }

    void AppendLineEnd() { Append(LineEnd, LineEndSize); }

    void AppendLine(const std::string& line) {
        Append(line.data(), line.size());
        AppendLineEnd();
    }

    void Flush() {
        if (!Buffer.empty())
            Target.Write(Buffer.data(), Buffer.size());
        Buffer.clear();
    }

private:
    ILogReplacement& Target;
    std::vector<char> Buffer;
};

// Copies the earlier lines of a log, ending each with CR LF. A CR that ends
// one piece may be the first half of a CR LF whose LF begins the next.
class TLineEndNormaliser {
public:
    explicit TLineEndNormaliser(TLogWriter& writer) : Writer(writer) {}

    void Add(const char* data, std::size_t size) {
        const char* position = data;
        const char* const end = data + size;
        if (AfterCr && position < end) {
            AfterCr = false;
            if (*position == '\n')
                ++position;
        }
        // memchr finds each kind of line end far faster than a loop over the
        // bytes; a position found stays valid until the copy passes it.
        const char* nextCr = Find(position, end, '\r');
        const char* nextLf = Find(position, end, '\n');
        while (position < end) {
            if (nextCr < position)
                nextCr = Find(position, end, '\r');
            if (nextLf < position)
                nextLf = Find(position, end, '\n');
            const char* lineEnd = std::min(nextCr, nextLf);
            if (lineEnd > position) {
                Writer.Append(position, static_cast<std::size_t>(lineEnd - position));
                InsideLine = true;
            }
            if (lineEnd == end)
                break;
            Writer.AppendLineEnd();
            InsideLine = false;
            position = lineEnd + 1;
            if (*lineEnd == '\r') {
                if (position == end)
                    AfterCr = true;
                else if (*position == '\n')
                    ++position;
            }
        }
    }

    // A last line without a line end is a line all the same.
    void Finish() {
        if (InsideLine)
            Writer.AppendLineEnd();
    }

private:
    static const char* Find(const char* from, const char* end, char byte) {
        const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
        return found ? static_cast<const char*>(found) : end;
    }

    TLogWriter& Writer;
    bool AfterCr = false;
    bool InsideLine = false;
};

void CopyEarlierLines(ILogSource& source, TLogWriter& writer) {
    std::vector<char> chunk(CopyChunkSize);
    TLineEndNormaliser normaliser(writer);
    for (;;) {
        const std::size_t count = source.Read(chunk.data(), chunk.size());
        if (count == 0)
            break;
        normaliser.Add(chunk.data(), count);
    }
    normaliser.Finish();
}

} // namespace

std::string FormatLogHeader1(TRunKind runKind, const std::string& shortDate,
                             const std::string& longTime, const std::string& programFileName,
                             const std::string& programVersion, const std::string& buildSettings) {
    return "[" + shortDate + " " + longTime + "] Running \"" + programFileName + "\" " +
           RunKindName(runKind) + " version " + programVersion + " with compiler settings: \"" +
           buildSettings + "\".";
}

std::string FormatLogHeader2(const std::string& osDescription, const std::string& cpuDescription,
                             const std::string& cpuFeatures) {
    return "OS: \"" + osDescription + "\". CPU :\"" + cpuDescription + " / " + cpuFeatures + "\".";
}

TLocalDateTime ReadLocalDateTime() {
    timespec now{};
    CheckOsCall(clock_gettime(CLOCK_REALTIME, &now) == 0);
    std::tm local{};
    CheckOsCall(localtime_r(&now.tv_sec, &local) != nullptr);
    constexpr long NanosecondsPerMillisecond = 1000000;
    return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
            {local.tm_hour, local.tm_min, local.tm_sec,
             static_cast<int>(now.tv_nsec / NanosecondsPerMillisecond)}};
}

void AppendLogBlock(const std::string& fileName, TRunKind runKind,
                    const std::vector<std::string>& reportLines, const TLogHeaderSources& sources,
                    ILogFileSystem& fileSystem) {
    // The whole header is composed before the log is opened, so that a
    // failing provider leaves the log untouched.
    const std::string shortDate = sources.Locale.FormatShortDate(sources.ReadClock().Date);
    const std::string longTime = sources.Locale.FormatLongTime(sources.ReadClock().Time);
    const std::string programFileName = sources.ProgramFileName();
    const std::string programVersion = sources.ProgramVersionText();
    const std::string buildSettings = sources.BuildSettingsText();
    const std::string header1 = FormatLogHeader1(runKind, shortDate, longTime, programFileName,
                                                 programVersion, buildSettings);
    const std::string osDescription = sources.OsDescriptionText();
    const std::string cpuDescription = sources.CpuDescriptionText();
    const std::string cpuFeatures = sources.CpuFeatureListText();
    const std::string header2 = FormatLogHeader2(osDescription, cpuDescription, cpuFeatures);

    const auto earlier = fileSystem.OpenExisting(fileName);
    const auto replacement = fileSystem.BeginReplacement(fileName);
    TLogWriter writer(*replacement);
    if (earlier)
        CopyEarlierLines(*earlier, writer);
    writer.AppendLine(header1);
    writer.AppendLine(header2);
    for (const std::string& line : reportLines)
        writer.AppendLine(line);
    writer.AppendLineEnd();
    writer.Flush();
    replacement->Commit();
}
