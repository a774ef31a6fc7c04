/*
 * Appends blocks to real files in a scratch folder and compares the exact bytes, rights, owners
 * and error texts that result. The fixture holds the folder, the log's name and the expected
 * block; its Append composes a block under a fixed header and hands it to SystemLogFileSystem, and
 * FailingAppend turns a refusal into text for comparison. Appends that need an ordinary user's
 * rights, a second writer, a held lock or a kill run in forked children, which report through a
 * pipe, an exit status or the log itself. Tests that change the umask, current folder or file-size
 * limit of this process put it back before they compare.
 */
#include "platform/LogFile.h"
#include "platform/KestleError.h"
#include "record/ResultLog.h"

#include "platform/linux/SystemServices.h"
#include "tests/support/FixedLogHeader.h"
#include "tests/support/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing::HasSubstr;

namespace {

// The bytes of a literal, NULs included.
template <std::size_t Size> std::string Bytes(const char (&literal)[Size]) {
    // The length is passed on because a constructor from the pointer alone would stop at the first
    // NUL; the 1 taken off is the terminator, so Bytes("a\0b") has Size 4 and gives 3 bytes.
    return {literal, Size - 1};
}

// The account that root tests take on to meet the rights an ordinary user meets.
constexpr uid_t OtherUser = 65534;

bool RunningAsRoot() {
    return geteuid() == 0;
}

// Reads until the end of the file. On a pipe that end comes only when every write end is closed,
// so a caller closes its own copy first.
std::string ReadAll(int descriptor) {
    std::string content;
    char buffer[4096];
    ssize_t count;
    while ((count = read(descriptor, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<std::size_t>(count));
    return content;
}

// Runs `work` in a child process, as OtherUser when the tests run as root;
// returns the message of the KestleError it raised, empty when none.
std::string RunAsOrdinaryUser(const std::function<void()>& work) {
    int message[2];
    EXPECT_EQ(pipe(message), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(message[0]);
        // Groups go first and the user last: once setuid has given up root, the process may no
        // longer change its groups. A failure ends the child with status 2, which the parent
        // reports, so the work never runs with root's rights by mistake.
        if (RunningAsRoot() &&
            (setgroups(0, nullptr) != 0 || setgid(OtherUser) != 0 || setuid(OtherUser) != 0))
            _exit(2);
        try {
            work();
        } catch (const KestleError& error) {
            const std::string text = error.what();
            if (write(message[1], text.data(), text.size()) < 0)
                _exit(3);
        }
        // _exit leaves the fixture's destructors and the inherited stdio buffers alone; they
        // belong to the parent, which still needs the scratch folder.
        _exit(0);
    }
    // While the parent held this write end open, ReadAll below would wait for ever.
    close(message[1]);
    // The pipe is emptied before the wait, so that a child with a message longer than the pipe
    // holds cannot block on its write while the parent waits for its exit.
    const std::string text = ReadAll(message[0]);
    close(message[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return text;
}

// A fresh folder per test, removed with its content afterwards.
class LogFileTest : public testing::Test {
protected:
    void WriteFile(const std::string& name, const std::string& content) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before the next step looks at it. An existing file is cut to nothing first.
        std::ofstream(name, std::ios::binary) << content;
    }
    static std::string ReadFile(const std::string& name) {
        // Opened at its end so that tellg gives the size. The file must exist: after a failed open
        // tellg gives -1, which becomes an impossible string length and raises an exception.
        std::ifstream file(name, std::ios::binary | std::ios::ate);
        std::string content(static_cast<std::size_t>(file.tellg()), '\0');
        file.seekg(0).read(content.data(), static_cast<std::streamsize>(content.size()));
        return content;
    }
    // Needs the read right on the folder, so tests that took it away restore it before they call
    // this. The names come in the folder's own order, unsorted.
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
    // Every entry's name, type, rights, size and time of change, for telling
    // whether anything changed.
    std::string FolderState() const {
        std::string state;
        for (const std::string& entry : FolderEntries()) {
            struct stat status;
            // lstat describes a symbolic link itself, not its target. The time of change also
            // moves when only rights or owner change, which the size would not show.
            lstat((Folder + "/" + entry).c_str(), &status);
            state += entry + " " + std::to_string(status.st_mode) + " " +
                     std::to_string(status.st_size) + " " + std::to_string(status.st_ctim.tv_sec) +
                     "." + std::to_string(status.st_ctim.tv_nsec) + "\n";
        }
        return state;
    }
    void Append(const std::string& fileName, const std::vector<std::string>& lines = ReportLine) {
        // The block goes through the real file system code; only the header is fixed, so that the
        // expected bytes can be written down in advance.
        SystemLogFileSystem().AppendBlock(
            fileName, ComposeLogBlock(TRunKind::rkBenchmark, FixedLogHeader(), lines));
    }
    // The error message of an append that must fail.
    std::string FailingAppend(const std::string& fileName) {
        try {
            Append(fileName);
        } catch (const KestleError& error) {
            return error.what();
        }
        // The empty string returned after this also fails the caller's comparison with the
        // expected message.
        ADD_FAILURE() << "the append did not fail";
        return {};
    }
    // A folder or log of the ordinary user's own.
    void GiveToOrdinaryUser(const std::string& name) {
        // Without root the files already belong to the user who runs the tests, and nothing needs
        // giving away.
        if (RunningAsRoot()) {
            ASSERT_EQ(chown(name.c_str(), OtherUser, OtherUser), 0);
        }
    }

    // Static because it is the default argument of Append, which cannot name an ordinary member.
    static inline const std::vector<std::string> ReportLine{"Max_A_a\t4\t812"};
    // What one Append with the default line must add: header, report line and an empty line, with
    // CR LF ends. As it ends in a line end, two appends in a row give Block + Block with nothing
    // between.
    const std::string Block = ExpectedHeader("benchmark") + "Max_A_a\t4\t812\r\n\r\n";
    // Scratch, Folder and LogName are initialised in this order, each from the one before, so
    // their declarations must not be swapped.
    const TScratchFolder Scratch{"logs"};
    const std::string Folder = Scratch.Path;
    const std::string LogName = Folder + "/Benchmark.txt";
};

TEST_F(LogFileTest, MissingLogIsCreatedWithTheUsersUmask) {
    // A mask of 022 takes the write right from group and others, so 0666 becomes the 0644 expected
    // below. The mask belongs to the whole process and is put back before any check can leave the
    // test.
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
    // Mixes a byte that is no valid UTF-8 here, a NUL and three kinds of line end, so that any
    // conversion of the text on the way would show. The last line has no end, hence the CR LF
    // expected before the block.
    const std::string earlier = Bytes("caf\xE9\0\r\nlone lf\nlone cr\rlast");
    WriteFile(LogName, earlier);
    chmod(LogName.c_str(), 0640);
    // Another user's log, where the rights allow setting one up.
    const bool otherOwner = RunningAsRoot() && chown(LogName.c_str(), 4321, 4321) == 0;
    struct stat before;
    ASSERT_EQ(stat(LogName.c_str(), &before), 0);
    Append(LogName);
    EXPECT_EQ(ReadFile(LogName), earlier + "\r\n" + Block);
    struct stat status;
    ASSERT_EQ(stat(LogName.c_str(), &status), 0);
    // A log written anew and renamed into place could have the same bytes and rights, but not the
    // same inode number.
    EXPECT_EQ(status.st_ino, before.st_ino) << "the log was replaced, not appended to";
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    if (otherOwner) {
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 4321u);
    }
}

// Earlier is what the log holds before the append, BeforeBlock what must stand between those bytes
// and the block.
struct TEarlierContentCase {
    std::string Earlier;
    std::string BeforeBlock;
};

// An empty log and one that ends in LF, CR LF or a lone CR get no separator. Only the very last
// byte counts: "a\r\n\r\n\nb" ends in b and gets CR LF, and so does the nine-byte case, whose NUL
// follows its line end.
TEST_F(LogFileTest, EarlierBytesStayAndTheBlockStartsOnALineOfItsOwn) {
    // What goes between the earlier bytes and the block: a line end only where
    // the last line has none, as after a block cut short.
    const TEarlierContentCase cases[] = {
        {"", ""},
        {"a\r\nb\r\n", ""},
        {"a\nb\n", ""},
        {"a\rb\r", ""},
        {"a\r\n\r\n\nb", "\r\n"},
        {"last line without end", "\r\n"},
        {"[22.12.2026 00:00:01] Running \"kestle-bv\" benchmark version 1.8.1 with com", "\r\n"},
        {std::string("caf\xE9\0z\r\n\x00", 9), "\r\n"},
    };
    for (const auto& example : cases) {
        unlink(LogName.c_str());
        WriteFile(LogName, example.Earlier);
        Append(LogName);
        EXPECT_EQ(ReadFile(LogName), example.Earlier + example.BeforeBlock + Block)
            << "earlier content " << testing::PrintToString(example.Earlier);
    }
}

TEST_F(LogFileTest, LogBehindASymbolicLinkIsAppendedWhereItLies) {
    ASSERT_EQ(mkdir((Folder + "/elsewhere").c_str(), 0700), 0);
    const std::string target = Folder + "/elsewhere/Benchmark.txt";
    WriteFile(target, "earlier\n");
    // The target is relative and so counts from the link's folder, not from the current folder of
    // the process.
    ASSERT_EQ(symlink("elsewhere/Benchmark.txt", LogName.c_str()), 0);
    Append(LogName);
    struct stat link;
    ASSERT_EQ(lstat(LogName.c_str(), &link), 0);
    // The append must go through the link; a regular file in its place would leave the target
    // without the block.
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(ReadFile(target), "earlier\n" + Block);
}

// The append itself runs as root, so an owner of 0 means the user's own and OtherUser means
// somebody else.
struct TPlantedLinkCase {
    const char* Situation;
    uid_t LinkOwner;
    uid_t FolderOwner;
    bool Followed;
};

// In the first case the link belongs to 65534, while the user and the folder's owner are both 0,
// so it is refused. In the second the link's owner 0 is the user; in the third the link's owner
// 65534 is also the folder's.
TEST_F(LogFileTest, LinkIsFollowedOnlyWhenItsOwnerIsTheUserOrTheFoldersOwner) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "a link of another user can only be planted by root";
    const std::string shared = Folder + "/shared";
    const std::string config = Folder + "/config";
    const std::string planted = shared + "/Benchmark.txt";
    const TPlantedLinkCase cases[] = {
        {"another user's link in a shared folder", OtherUser, 0, false},
        {"the user's own link", 0, OtherUser, true},
        {"the folder owner's link", OtherUser, OtherUser, true},
    };
    for (const auto& example : cases) {
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        // mkdir's mode is cut by the umask, so the rights are set again here, with the sticky bit
        // of a shared folder such as /tmp.
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(chown(shared.c_str(), example.FolderOwner, example.FolderOwner), 0);
        WriteFile(config, "key=value\n");
        ASSERT_EQ(symlink(config.c_str(), planted.c_str()), 0);
        // lchown changes the link itself; chown would follow it and give away the config file.
        ASSERT_EQ(lchown(planted.c_str(), example.LinkOwner, example.LinkOwner), 0);
        if (example.Followed) {
            Append(planted);
            EXPECT_EQ(ReadFile(config), "key=value\n" + Block) << example.Situation;
        } else {
            EXPECT_EQ(FailingAppend(planted),
                      "Cannot write the log file \"" + planted +
                          "\": it is a symbolic link of another user (uid 65534), which is not "
                          "followed.");
            EXPECT_EQ(ReadFile(config), "key=value\n") << example.Situation;
        }
        // The next case makes the same folder and link again, which would fail if these were still
        // there.
        std::system(("rm -rf '" + shared + "'").c_str());
    }
}

// The first link passes the rule, since its owner is the user; the second belongs to 65534 in a
// folder of root's. A check of the first link alone would let the block into config. The message
// gives the name that was asked for, not that of the second link.
TEST_F(LogFileTest, EveryLinkOfAChainIsHeldToTheRule) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "a link of another user can only be planted by root";
    // The user's own link leads to one another user planted in a shared folder.
    const std::string shared = Folder + "/shared";
    const std::string config = Folder + "/config";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    WriteFile(config, "key=value\n");
    ASSERT_EQ(symlink(config.c_str(), (shared + "/Benchmark.txt").c_str()), 0);
    ASSERT_EQ(lchown((shared + "/Benchmark.txt").c_str(), OtherUser, OtherUser), 0);
    ASSERT_EQ(symlink("shared/Benchmark.txt", LogName.c_str()), 0);
    EXPECT_EQ(FailingAppend(LogName),
              "Cannot write the log file \"" + LogName +
                  "\": it is a symbolic link of another user (uid 65534), which is not followed.");
    EXPECT_EQ(ReadFile(config), "key=value\n");
    std::system(("rm -rf '" + shared + "'").c_str());
}

TEST_F(LogFileTest, BareNameMeansTheCurrentFolder) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(Folder.c_str()), 0);
    Append("Benchmark.txt");
    Append("Benchmark.txt");
    // The current folder belongs to the whole process, so it is put back before the results are
    // compared.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(ReadFile(LogName), Block + Block);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});
}

// The file name is NAME_MAX - 4 letters plus the four characters of ".txt", exactly the limit, so
// a helper file named after the log with anything added could not be created.
TEST_F(LogFileTest, NameAtTheFileNameLimitTakesBlocks) {
    // Nothing is written under a longer name beside the log.
    const std::string name = Folder + "/" + std::string(NAME_MAX - 4, 'K') + ".txt";
    Append(name);
    Append(name);
    EXPECT_EQ(ReadFile(name), Block + Block);
}

TEST_F(LogFileTest, NameTakenByFolderIsAClearErrorAndChangesNothing) {
    ASSERT_EQ(mkdir(LogName.c_str(), 0755), 0);
    EXPECT_EQ(FailingAppend(LogName),
              "Cannot read the log file \"" + LogName + "\": Is a directory.");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});
    struct stat status;
    ASSERT_EQ(stat(LogName.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST_F(LogFileTest, PipeOrDeviceInTheLogsPlaceIsRefusedWithoutWaiting) {
    // Opening a pipe that no one writes would wait for ever.
    ASSERT_EQ(mkfifo(LogName.c_str(), 0600), 0);
    EXPECT_EQ(FailingAppend(LogName),
              "Cannot read the log file \"" + LogName + "\": it is not a regular file.");
    unlink(LogName.c_str());
    // The link is the user's own and may be followed, so this refusal is about the kind of file at
    // its end.
    ASSERT_EQ(symlink("/dev/null", LogName.c_str()), 0);
    EXPECT_EQ(FailingAppend(LogName),
              "Cannot read the log file \"" + LogName + "\": it is not a regular file.");
}

// The append creates a missing log but not a missing folder; the system's own words for the error
// reach the user.
TEST_F(LogFileTest, MissingFolderIsAClearError) {
    const std::string name = Folder + "/gone/Benchmark.txt";
    EXPECT_EQ(FailingAppend(name),
              "Cannot write the log file \"" + name + "\": No such file or directory.");
}

TEST_F(LogFileTest, WriteProtectedLogIsRefusedWhoeverRuns) {
    // Root could write it all the same; its owner asked for no writes.
    WriteFile(LogName, "earlier\r\n");
    chmod(LogName.c_str(), 0444);
    // For root the kernel would grant the open, so the refusal has to come from a look at the mode
    // bits, in the same words an ordinary user gets.
    EXPECT_EQ(FailingAppend(LogName),
              "Cannot write the log file \"" + LogName + "\": Permission denied.");
    EXPECT_EQ(ReadFile(LogName), "earlier\r\n");
}

// LogMode counts only where LogExists is true; otherwise the append has to create the log.
struct TRightsCase {
    const char* Situation;
    mode_t FolderMode;
    bool LogExists;
    mode_t LogMode;
    // Empty when the block is appended.
    std::string Refusal;
};

// An existing log needs its own read and write rights, while the folder need only let the user
// through: 0500 and 0300 both do. A new log needs the folder's write right, so 0300 takes one and
// 0500 does not.
TEST_F(LogFileTest, AnOrdinaryUsersRightsOnLogAndFolderAreRespected) {
    const std::string read = "Cannot read the log file \"" + LogName + "\": Permission denied.";
    const std::string write = "Cannot write the log file \"" + LogName + "\": Permission denied.";
    const TRightsCase cases[] = {
        {"log without read right", 0700, true, 0200, read},
        {"read-only log", 0700, true, 0444, write},
        {"writable log in a read-only folder", 0500, true, 0600, ""},
        {"log in a folder without read right", 0300, true, 0600, ""},
        {"new log in a folder without read right", 0300, false, 0, ""},
        {"new log in a read-only folder", 0500, false, 0, write},
    };
    GiveToOrdinaryUser(Folder);
    for (const auto& example : cases) {
        unlink(LogName.c_str());
        if (example.LogExists) {
            WriteFile(LogName, "earlier\r\n");
            GiveToOrdinaryUser(LogName);
            // The rights are narrowed after the content is written, since an ordinary user could
            // not write into a log of mode 0444.
            chmod(LogName.c_str(), example.LogMode);
        }
        // Last of the steps, because a folder of mode 0500 would not have let the log be set up.
        chmod(Folder.c_str(), example.FolderMode);
        const std::string refusal = RunAsOrdinaryUser([&] { Append(LogName); });
        // Opened up again for the parent, which may itself be an ordinary user and has to list the
        // folder, read the log and remove it for the next case.
        chmod(Folder.c_str(), 0700);
        chmod(LogName.c_str(), 0600);
        EXPECT_EQ(refusal, example.Refusal) << example.Situation;
        const std::string earlier = example.LogExists ? "earlier\r\n" : "";
        const std::string expected = example.Refusal.empty() ? earlier + Block : earlier;
        // A new log that was refused has no file, and ReadFile needs one.
        if (example.LogExists || example.Refusal.empty()) {
            EXPECT_EQ(ReadFile(LogName), expected) << example.Situation;
        }
        // A subset, because the folder is empty after a refused new log; a name other than the
        // log's fails.
        EXPECT_THAT(FolderEntries(), testing::IsSubsetOf(std::vector<std::string>{"Benchmark.txt"}))
            << example.Situation;
    }
}

// Arrange runs in the parent and sets up the folder. Limit may be empty; it runs in each child, so
// that what it sets ends with that child.
struct TCheckCase {
    const char* Situation;
    std::function<void()> Arrange;
    // Run in the child before the check and the append, for limits of its own.
    std::function<void()> Limit;
};

// Each case runs the check and then the append in children under the same conditions and compares
// their messages, both empty where both accept. The wording itself is pinned by other tests; here
// only agreement counts, and that the check leaves no trace.
TEST_F(LogFileTest, CheckBeforeABatchChangesNothingAndRefusesWhatTheAppendWould) {
    // The content is 9 bytes long, so the case with a file-size limit of 9 leaves no room for a
    // single byte more.
    const auto writeLog = [&](mode_t mode) {
        WriteFile(LogName, "earlier\r\n");
        GiveToOrdinaryUser(LogName);
        chmod(LogName.c_str(), mode);
    };
    const auto limitFileSize = [](rlim_t bytes) {
        // Ignored, the signal no longer ends the process, and a write past the limit fails with an
        // error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    // Under root the child runs as OtherUser: a link of that owner is its own and is followed to
    // the device, while 4321 is neither the user nor the folder's owner. Without root the owner is
    // ignored and the link is the user's.
    const auto linkOf = [&](uid_t owner, const std::string& target) {
        symlink(target.c_str(), LogName.c_str());
        if (RunningAsRoot())
            lchown(LogName.c_str(), owner, owner);
    };
    // A vector rather than an array, because one more case joins it when the tests run as root.
    std::vector<TCheckCase> cases = {
        {"no log yet", [] {}, {}},
        {"writable log", [&] { writeLog(0600); }, {}},
        {"writable log in a read-only folder",
         [&] {
             writeLog(0600);
             chmod(Folder.c_str(), 0500);
         },
         {}},
        {"folder in the log's place", [&] { mkdir(LogName.c_str(), 0700); }, {}},
        {"pipe in the log's place", [&] { mkfifo(LogName.c_str(), 0600); }, {}},
        {"the user's link to a device", [&] { linkOf(OtherUser, "/dev/zero"); }, {}},
        {"read-only log", [&] { writeLog(0444); }, {}},
        {"log without read right", [&] { writeLog(0200); }, {}},
        {"new log in a read-only folder", [&] { chmod(Folder.c_str(), 0500); }, {}},
        {"log at its file-size limit", [&] { writeLog(0600); }, [&] { limitFileSize(9); }},
        {"new log under a file-size limit of nothing", [] {}, [&] { limitFileSize(0); }},
    };
    if (RunningAsRoot())
        cases.push_back({"another user's link",
                         [&] {
                             WriteFile(Folder + "/config", "key=value\n");
                             linkOf(4321, Folder + "/config");
                         },
                         {}});
    GiveToOrdinaryUser(Folder);
    for (const auto& example : cases) {
        // The star stands outside the quotes so that the shell expands it: the content goes and
        // the folder stays, with its owner.
        std::system(("rm -rf '" + Folder + "'/*").c_str());
        example.Arrange();
        // Taken after Arrange and before the check, so that a difference can only come from the
        // check. The append comes later because it may change the folder.
        const std::string before = FolderState();
        const std::string checked = RunAsOrdinaryUser([&] {
            if (example.Limit)
                example.Limit();
            SystemLogFileSystem().CheckAppendable(LogName);
        });
        EXPECT_EQ(FolderState(), before) << example.Situation << ": the check changed the folder";
        const std::string appended = RunAsOrdinaryUser([&] {
            if (example.Limit)
                example.Limit();
            // Past the check, as at the end of a batch.
            SystemLogFileSystem().AppendBlock(LogName, "new block\r\n");
        });
        // Only now, since both runs must meet the same rights; the next case's clearing needs the
        // folder writable.
        chmod(Folder.c_str(), 0700);
        EXPECT_EQ(checked, appended) << example.Situation;
    }
}

TEST_F(LogFileTest, FileSizeLimitAnywhereInTheBlockIsAClearErrorAndChangesNothing) {
    // The kernel refuses or cuts the write itself, as a full disk would; the
    // program ignores the signal that would otherwise end it.
    const std::string earlier(100000, 'x');
    WriteFile(LogName, earlier);
    // Each limit stops the write elsewhere: 70000 lies below the present size, 100000 allows no
    // new byte, one more splits the CR LF separator, ten more cut into the block, and the last is
    // one byte short of the 2 + Block.size() needed.
    const rlim_t limits[] = {70000, earlier.size(), earlier.size() + 1, earlier.size() + 10,
                             earlier.size() + 2 + Block.size() - 1};
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const rlim_t limit : limits) {
        rlimit limited = previous;
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again
        // without special rights.
        limited.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const std::string message = FailingAppend(LogName);
        // The limit holds for every file this process writes, so it goes back before a check can
        // print or leave the test.
        setrlimit(RLIMIT_FSIZE, &previous);
        EXPECT_EQ(message, "Cannot write the log file \"" + LogName + "\": File too large.")
            << "limit " << limit;
        EXPECT_EQ(ReadFile(LogName), earlier) << "limit " << limit;
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});

    // A log that the failing append created is not left behind, empty or cut.
    unlink(LogName.c_str());
    rlimit limited = previous;
    // Ten bytes are fewer than the block needs, so the append can create the log but not finish
    // it.
    limited.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string message = FailingAppend(LogName);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(message, "Cannot write the log file \"" + LogName + "\": File too large.");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

// One block per writer and count, told apart by its only report line.
std::string WriterLine(char writer, int count) {
    // WriterLine('P', 3) gives "Max_P_a\t4\t3". The writer's letter stands at index 4, where the
    // concurrency test looks for it.
    return std::string("Max_") + writer + "_a\t4\t" + std::to_string(count);
}

// Two processes append to one log at the same time. The order between them is free, but each block
// must be whole, and each writer's own counts must rise without a gap.
TEST_F(LogFileTest, ConcurrentAppendersKeepEveryBlockAndTheEarlierBytes) {
    constexpr int AppendsPerWriter = 150;
    const std::string earlier = Bytes("old\r\nlast line without end");
    WriteFile(LogName, earlier);
    std::vector<pid_t> writers;
    for (const char writer : {'P', 'Q'}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int count = 0; count < AppendsPerWriter; ++count)
                Append(LogName, {WriterLine(writer, count)});
            _exit(0);
        }
        writers.push_back(child);
    }
    for (const pid_t writer : writers) {
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::string log = ReadFile(LogName);
    // Exactly one separator follows the earlier bytes, whichever writer came first; every later
    // block starts after a complete one.
    ASSERT_EQ(log.compare(0, earlier.size() + 2, earlier + "\r\n"), 0);
    std::size_t position = earlier.size() + 2;
    // The next count expected from each writer: index 0 for 'P' and 1 for 'Q', from writer - 'P'.
    int next[2] = {0, 0};
    const std::string header = ExpectedHeader("benchmark");
    // Steps from block to block, and every step is asserted: after one torn or mixed block the
    // position would mean nothing for the rest.
    while (position < log.size()) {
        ASSERT_EQ(log.compare(position, header.size(), header), 0) << "at byte " << position;
        position += header.size();
        const char writer = log.at(position + 4);
        ASSERT_TRUE(writer == 'P' || writer == 'Q') << "at byte " << position;
        const std::string line = WriterLine(writer, next[writer - 'P']++) + "\r\n\r\n";
        ASSERT_EQ(log.compare(position, line.size(), line), 0) << "at byte " << position;
        position += line.size();
    }
    // The walk shows that no block is out of order; these totals show that none is missing at the
    // end.
    EXPECT_EQ(next[0], AppendsPerWriter);
    EXPECT_EQ(next[1], AppendsPerWriter);
}

TEST_F(LogFileTest, AppenderWaitingLongForTheLockSaysSo) {
    WriteFile(LogName, "earlier\r\n");
    // The lock belongs to this opening of the file. The append opens the log for itself and so has
    // to wait, although the child inherits this descriptor. Reading rights are enough for flock.
    const int held = open(LogName.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's standard error goes into the pipe, so the parent can wait for the message
        // itself instead of guessing a delay.
        dup2(errors[1], STDERR_FILENO);
        Append(LogName);
        _exit(0);
    }
    close(errors[1]);
    pollfd said{errors[0], POLLIN, 0};
    // Waits up to ten seconds for the first output. The lock is still held at that point, so the
    // log must be unchanged.
    ASSERT_EQ(poll(&said, 1, 10000), 1) << "no word of the wait";
    EXPECT_EQ(ReadFile(LogName), "earlier\r\n") << "written without the lock";
    // Unlocked explicitly: the child holds a copy of the descriptor, so closing the parent's alone
    // would not release the lock.
    flock(held, LOCK_UN);
    close(held);
    int status = 0;
    waitpid(child, &status, 0);
    // The whole of the child's error output is compared, so the notice must come once and alone.
    EXPECT_EQ(ReadAll(errors[0]),
              "Waiting for another program to finish writing the log file \"" + LogName + "\".\n");
    close(errors[0]);
    EXPECT_EQ(ReadFile(LogName), "earlier\r\n" + Block);
}

TEST_F(LogFileTest, KillAtAnyMomentLeavesEarlierBytesAndAtMostATornBlockAtTheEnd) {
    // A block of some megabytes, so that a kill can fall inside its write.
    const std::vector<std::string> lines(200000, "Max_A_a\t4\t812");
    // Built by hand to match what Append writes. Each line is 13 characters plus CR LF, so 200000
    // lines make 3,000,000 bytes beside the header.
    std::string block = ExpectedHeader("benchmark");
    for (const auto& line : lines)
        block += line + "\r\n";
    block += "\r\n";
    std::string earlier = "earlier\r\n";
    WriteFile(LogName, earlier);
    // The fixed seed gives the same delays on each run, from 0 to 60 milliseconds; where in the
    // append they fall still depends on the machine.
    std::mt19937 random(16);
    std::uniform_int_distribution<int> delayMicroseconds(0, 60000);
    for (int trial = 0; trial < 8; ++trial) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Append(LogName, lines);
            _exit(0);
        }
        usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        // SIGKILL cannot be caught, so the append gets no chance to tidy up. A child that has
        // already finished keeps its process id until waitpid, so the signal then hits nothing
        // else.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        const std::string now = ReadFile(LogName);
        ASSERT_EQ(now.compare(0, earlier.size(), earlier), 0) << "trial " << trial;
        // What follows the earlier bytes: nothing, a torn block, or the whole
        // block, each after the line end that a torn predecessor needs.
        std::string added = now.substr(earlier.size());
        // If the last trial tore the log in mid-line, as after "Max_A", the next append first adds
        // CR LF, which is no part of the block and is taken off here.
        if (added.rfind("\r\n", 0) == 0 && earlier.back() != '\n')
            added.erase(0, 2);
        // Equal only when the added bytes are a beginning of the block: none, some or all of them.
        // Anything beyond its end makes the comparison fail.
        EXPECT_EQ(block.compare(0, added.size(), added), 0) << "trial " << trial;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Benchmark.txt"});
        // A torn end becomes part of the earlier bytes, so the next trial also shows that an
        // append after it leaves it as it is.
        earlier = now;
    }
}

} // namespace
