/*
 * Runs AppendLogBlock on real files in a temporary folder and checks that a save either completes
 * or leaves the earlier log as it was. The fixture supplies the folder, a fixed header and the
 * expected block; the tests then vary the file's state, its rights, the space left and the moment
 * the process dies. Most of them also list the folder, because a save goes through a temporary
 * file beside the log. Umask, current folder, signal handlers and resource limits belong to the
 * whole process, so a test that changes one puts it back.
 */
#include "platform/LogFile.h"
#include "platform/KestleError.h"
#include "runs/ResultLog.h"

#include "LogTestSources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing::HasSubstr;

namespace {

// The bytes of a literal, NULs included.
template <std::size_t Size> std::string Bytes(const char (&literal)[Size]) {
    // The explicit length keeps embedded NULs, at which a plain conversion would stop; the - 1
    // drops the terminator.
    return {literal, Size - 1};
}

// A fresh folder per test, removed with its content afterwards.
class LogFileTest : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kestle-logs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        LogName = Folder + "/Benchmark.txt";
    }
    void TearDown() override {
        // Entries cannot be removed from a folder without write permission, so the rights come
        // back before rm runs.
        chmod(Folder.c_str(), 0700);
        std::system(("rm -rf '" + Folder + "'").c_str());
    }

    void WriteFile(const std::string& name, const std::string& content) {
        std::ofstream(name, std::ios::binary) << content;
    }
    static std::string ReadFile(const std::string& name) {
        // Opening at the end lets tellg give the size. The file must exist, as tellg returns -1
        // for a stream that failed to open.
        std::ifstream file(name, std::ios::binary | std::ios::ate);
        std::string content(static_cast<std::size_t>(file.tellg()), '\0');
        file.seekg(0).read(content.data(), static_cast<std::streamsize>(content.size()));
        return content;
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> entries;
        DIR* folder = opendir(Folder.c_str());
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                entries.push_back(name);
        }
        closedir(folder);
        return entries;
    }
    void Append(const std::string& fileName, ILogFileSystem& files = SystemLogFileSystem()) {
        AppendLogBlock(fileName, TRunKind::rkBenchmark, {"Max_A_a\t4\t812"}, Header.Sources(),
                       files);
    }
    // The error message of an append that must fail.
    std::string FailingAppend(const std::string& fileName,
                              ILogFileSystem& files = SystemLogFileSystem()) {
        try {
            // Exceptions other than KestleError are not caught here and fail the test by
            // themselves.
            Append(fileName, files);
        } catch (const KestleError& error) {
            return error.what();
        }
        ADD_FAILURE() << "the append did not fail";
        return {};
    }

    const std::string Block =
        TFakeHeaderSources::ExpectedHeader("benchmark") + "Max_A_a\t4\t812\r\n\r\n";
    std::string Folder;
    std::string LogName;
    TFakeHeaderSources Header;
};

TEST_F(LogFileTest, MissingLogIsCreatedWithTheUsersUmask) {
    // With this mask a file created with mode 0666 ends up as 0644. The old mask returns before
    // the first check, so that a failing ASSERT cannot leave it changed.
    const mode_t previousMask = umask(022);
    Append(LogName);
    umask(previousMask);
    EXPECT_EQ(ReadFile(LogName), Block);
    struct stat status;
    ASSERT_EQ(stat(LogName.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});
}

TEST_F(LogFileTest, ExistingBytesModeAndOwnerAreKept) {
    // Covers the four line ends a log can hold: CRLF stays, a lone LF or CR becomes CRLF, and the
    // unfinished last line gains one. The NUL and the non-ASCII byte must pass through unchanged.
    const std::string earlier = Bytes("caf\xE9\0\r\nlone lf\nlone cr\rlast");
    WriteFile(LogName, earlier);
    chmod(LogName.c_str(), 0640);
    // Another user's log, where the rights allow setting one up.
    const bool otherOwner = geteuid() == 0 && chown(LogName.c_str(), 4321, 4321) == 0;
    Append(LogName);
    EXPECT_EQ(ReadFile(LogName), Bytes("caf\xE9\0\r\nlone lf\r\nlone cr\r\nlast\r\n") + Block);
    struct stat status;
    ASSERT_EQ(stat(LogName.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    if (otherOwner) {
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 4321u);
    }
}

TEST_F(LogFileTest, LogBehindASymbolicLinkIsReplacedWhereItLies) {
    ASSERT_EQ(mkdir((Folder + "/elsewhere").c_str(), 0700), 0);
    const std::string target = Folder + "/elsewhere/Benchmark.txt";
    WriteFile(target, "earlier\n");
    // The target is relative to the link's own folder, not to the current one, so resolving it
    // against the wrong folder would miss the file.
    ASSERT_EQ(symlink("elsewhere/Benchmark.txt", LogName.c_str()), 0);
    Append(LogName);
    struct stat link;
    // lstat looks at the link itself. Renaming a new file onto the link's name would have replaced
    // the link with a regular file.
    ASSERT_EQ(lstat(LogName.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(ReadFile(target), "earlier\r\n" + Block);
}

TEST_F(LogFileTest, BareNameMeansTheCurrentFolder) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(Folder.c_str()), 0);
    Append("Benchmark.txt");
    // The first append creates the log and this one replaces it, so both paths are tried with a
    // name that has no folder part.
    Append("Benchmark.txt");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(ReadFile(LogName), Block + Block);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});
}

TEST_F(LogFileTest, NameTakenByFolderIsAClearErrorAndChangesNothing) {
    ASSERT_EQ(mkdir(LogName.c_str(), 0755), 0);
    // The save already fails on reading the old content, before any replacement is written.
    EXPECT_EQ(FailingAppend(LogName),
              "Cannot read the log file \"" + LogName + "\": Is a directory.");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});
    struct stat status;
    ASSERT_EQ(stat(LogName.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST_F(LogFileTest, MissingFolderIsAClearError) {
    const std::string name = Folder + "/gone/Benchmark.txt";
    // A log that does not exist is no error when reading, so the missing folder shows up only when
    // writing starts.
    EXPECT_EQ(FailingAppend(name),
              "Cannot write the log file \"" + name + "\": No such file or directory.");
}

TEST_F(LogFileTest, MissingRightsAreAClearErrorAndChangeNothing) {
    if (geteuid() == 0)
        GTEST_SKIP() << "file rights do not bind the superuser";
    WriteFile(LogName, "earlier\r\n");
    // Write permission alone: the old content cannot be read, so the append must stop instead of
    // starting an empty log.
    chmod(LogName.c_str(), 0200);
    EXPECT_EQ(FailingAppend(LogName),
              "Cannot read the log file \"" + LogName + "\": Permission denied.");
    chmod(LogName.c_str(), 0600);
    // The log itself is readable and writable again, but the folder accepts no new entries, which
    // the temporary file needs.
    chmod(Folder.c_str(), 0500);
    EXPECT_EQ(FailingAppend(LogName),
              "Cannot write the log file \"" + LogName + "\": Permission denied.");
    chmod(Folder.c_str(), 0700);
    EXPECT_EQ(ReadFile(LogName), "earlier\r\n");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});
}

// Passes writes to the real files until a given number of bytes has gone.
class TFailingAfterBytes : public ILogFileSystem {
public:
    explicit TFailingAfterBytes(std::size_t limit) : Limit(limit) {}
    std::unique_ptr<ILogSource> OpenExisting(const std::string& fileName) override {
        return SystemLogFileSystem().OpenExisting(fileName);
    }
    std::unique_ptr<ILogReplacement> BeginReplacement(const std::string& fileName) override {
        return std::make_unique<TReplacement>(SystemLogFileSystem().BeginReplacement(fileName),
                                              Limit);
    }

private:
    class TReplacement : public ILogReplacement {
    public:
        TReplacement(std::unique_ptr<ILogReplacement> real, std::size_t limit)
            : Real(std::move(real)), Left(limit) {}
        void Write(const char* data, std::size_t size) override {
            // Passes on the part that still fits before throwing, so the real temporary file holds
            // a partial copy when the failure comes.
            const std::size_t passed = std::min(size, Left);
            Real->Write(data, passed);
            Left -= passed;
            if (passed < size)
                throw KestleError("Cannot write the log file: No space left on device.");
        }
        void Commit() override { Real->Commit(); }

    private:
        // Owned here, so that the exception destroys it without a Commit; that is when the
        // temporary file has to vanish.
        std::unique_ptr<ILogReplacement> Real;
        std::size_t Left;
    };
    std::size_t Limit;
};

TEST_F(LogFileTest, SaveFailingMidwayLeavesEarlierLogWholeAndNoTemporary) {
    // Large enough that the copy is written in several pieces.
    std::string earlier;
    for (int line = 0; line < 20000; ++line)
        earlier += "Max_A_a\t4\t" + std::to_string(line) + "\n";
    WriteFile(LogName, earlier);
    // Fails on the first write, in the middle and near the end of the copy. The old log has
    // 308,890 bytes and grows by 20,000 CRs to 328,890, so the last limit, 308,920, still falls
    // inside the copy.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{70000}, earlier.size() + 30}) {
        TFailingAfterBytes files(limit);
        EXPECT_THAT(FailingAppend(LogName, files), HasSubstr("No space left on device"));
        EXPECT_EQ(ReadFile(LogName), earlier) << "failing after " << limit << " bytes";
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});
    }
}

TEST_F(LogFileTest, FileSizeLimitMidwayIsAClearErrorAndChangesNothing) {
    // The kernel refuses the write itself here, as a full disk would.
    const std::string earlier(100000, 'x');
    WriteFile(LogName, earlier);
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG, whose
    // text the message carries.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit drops, so it can be raised again without privileges. It lies below the
    // 100,000 bytes of the old log, which had to be written before.
    limited.rlim_cur = 70000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string message = FailingAppend(LogName);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(message, "Cannot write the log file \"" + LogName + "\": File too large.");
    EXPECT_EQ(ReadFile(LogName), earlier);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});
}

TEST_F(LogFileTest, KillDuringSaveLeavesEarlierOrCompleteLog) {
    std::string lines;
    // These lines already end in CRLF, so the copy keeps the old bytes and earlier + Block is the
    // exact complete result. Twenty copies make about 16.8 MB, enough for a kill to land inside
    // the save.
    for (int line = 0; line < 50000; ++line)
        lines += "Max_A_a\t4\t" + std::to_string(line) + "\r\n";
    std::string earlier;
    for (int copy = 0; copy < 20; ++copy)
        earlier += lines;
    WriteFile(LogName, earlier);
    // Kills early in the copy, late in it, and after the save has ended.
    for (const int delayMicroseconds : {2000, 40000, 300000}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                Append(LogName);
            } catch (...) {
            }
            // _exit leaves the child without running the parent's exit handlers or flushing its
            // inherited buffers, and the catch above keeps an exception from reaching the test
            // framework in the child.
            _exit(0);
        }
        usleep(delayMicroseconds);
        kill(child, SIGKILL);
        // Waiting ensures that the child is gone before the log is read. Until then its process id
        // stays reserved, so the kill is harmless if the child has already finished.
        waitpid(child, nullptr, 0);

        const std::string now = ReadFile(LogName);
        EXPECT_TRUE(now == earlier || now == earlier + Block)
            << "killed after " << delayMicroseconds << " us: " << now.size() << " bytes";
        // A save that completed has added a block, so the next round starts from what is there
        // now.
        earlier = now;
        // A killed save may leave its temporary file, never a damaged log.
        for (const std::string& entry : FolderEntries()) {
            if (entry == "Benchmark.txt")
                continue;
            EXPECT_THAT(entry, testing::MatchesRegex("Benchmark\\.txt\\.[0-9a-f]{6}\\.tmp"));
            unlink((Folder + "/" + entry).c_str());
        }
    }
}

} // namespace
