// Replaces real files through SystemWholeFiles and checks that each ends up either wholly new or
// exactly as before, with nothing left beside it. Refusal runs the check and the write on the same
// name and demands the same message from both; most refusal tests go through it. InChild runs work
// under file-size limits or mounts that must not touch the test process and brings its result back
// as text. The define comes before the first include because the system headers read it.
#define _FILE_OFFSET_BITS 64

#include "platform/WholeFile.h"
#include "platform/KestleError.h"

#include "platform/linux/SystemServices.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t OtherUser = 65534;

std::string ReadFile(const std::string& name) {
    // A missing file reads as an empty string, so comparing with the expected content also catches
    // a file that is gone.
    std::ifstream file(name, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The iterator promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// What `work` returns, run in a child process, whose limits and mounts go
// with it.
std::string InChild(const std::function<std::string()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string text;
        try {
            text = work();
        } catch (const std::exception& error) {
            // The prefix tells an exception that left the work from a text the work returned.
            text = std::string("raised: ") + error.what();
        }
        const ssize_t written = write(pipeEnds[1], text.data(), text.size());
        // _exit keeps the child from running the fixture's destructors, which would act on the
        // folder the parent still uses.
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    // The loop below ends only when no write end is open any more, the parent's own included.
    close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

class WholeFileTest : public ::testing::Test {
protected:
    // The check and the write give the same refusal; the write changes nothing.
    std::string Refusal(const std::string& name) {
        // Stays empty when the check accepts the name, so a write that then refuses fails the
        // comparison below.
        std::string checked;
        try {
            Files.CheckReplaceable(name);
        } catch (const KestleError& error) {
            checked = error.what();
        }
        try {
            Files.Replace(name, "new");
            ADD_FAILURE() << name << " was replaced";
        } catch (const KestleError& error) {
            EXPECT_EQ(checked, error.what());
        }
        return checked;
    }

    TScratchFolder Scratch{"whole-file"};
    const std::string Folder = Scratch.Path;
    const std::string Name = Folder + "/run.json";
    // The check and the write go through the interface the program uses, on the real file system.
    IWholeFiles& Files = SystemWholeFiles();
};

TEST_F(WholeFileTest, ReplacesAFileWholeKeepingItsRightsAndLeavesNothingBeside) {
    Files.Replace(Name, "first");
    EXPECT_EQ(ReadFile(Name), "first");
    ASSERT_EQ(chmod(Name.c_str(), 0640), 0);
    Files.CheckReplaceable(Name);
    // The length is given because of the NUL inside: 6 + 1 + 4 = 11 bytes.
    Files.Replace(Name, std::string("second\0line", 11));
    EXPECT_EQ(ReadFile(Name), std::string("second\0line", 11));
    struct stat status;
    ASSERT_EQ(stat(Name.c_str(), &status), 0);
    // The new content arrives in a new file, so the 0640 set above must have been carried over to
    // it. The mask takes in the set-id and sticky bits too.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"run.json"});
    // At the longest name a folder takes.
    const std::string longest = Folder + "/" + std::string(NAME_MAX, 'J');
    // The name already has NAME_MAX characters, so a temporary name made by adding to it would be
    // refused as too long.
    Files.Replace(longest, "long");
    EXPECT_EQ(ReadFile(longest), "long");
}

// What is no regular file of the user's is never replaced by one.
TEST_F(WholeFileTest, OnlyARegularFileThatMayBeWrittenIsReplaced) {
    const std::string fifo = Folder + "/fifo";
    // Opening a pipe that nobody reads would block, so the refusal must come without such an open.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_EQ(Refusal(fifo), "Cannot write file \"" + fifo + "\": it is not a regular file.");

    const std::string device = Folder + "/full";
    ASSERT_EQ(symlink("/dev/full", device.c_str()), 0);
    EXPECT_EQ(Refusal(device), "Cannot write file \"" + device + "\": it is not a regular file.");
    struct stat status;
    // A rename over the link's target would have put a regular file in the place of the device; it
    // must still be a character device.
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    const std::string socketName = Folder + "/socket";
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field holds, so that the NUL from the zeroed structure always ends
    // the path.
    socketName.copy(address.sun_path, sizeof address.sun_path - 1);
    // bind is what creates the socket's entry in the folder.
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(Refusal(socketName),
              "Cannot write file \"" + socketName + "\": it is not a regular file.");
    close(listening);

    const std::string folder = Folder + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(Refusal(folder), "Cannot write file \"" + folder + "\": Is a directory.");

    // Root could write it all the same, but its owner asked for no writes.
    WriteFile(Name, "kept");
    ASSERT_EQ(chmod(Name.c_str(), 0444), 0);
    EXPECT_EQ(Refusal(Name), "Cannot write file \"" + Name + "\": Permission denied.");
    EXPECT_EQ(ReadFile(Name), "kept");

    const std::string missing = Folder + "/gone/run.json";
    EXPECT_EQ(Refusal(missing),
              "Cannot write file \"" + missing + "\": No such file or directory.");
    const std::string tooLong = Folder + "/" + std::string(NAME_MAX + 1, 'J');
    EXPECT_EQ(Refusal(tooLong), "Cannot write file \"" + tooLong + "\": File name too long.");
    // The earlier entries and no others: none of the refused writes left a temporary file or
    // created the missing name.
    EXPECT_EQ(Entries(Folder),
              (std::vector<std::string>{"fifo", "folder", "full", "run.json", "socket"}));
}

// A write that fails half-way leaves the earlier file as it was, and nothing beside it.
TEST_F(WholeFileTest, AWriteThatFailsKeepsTheEarlierFile) {
    WriteFile(Name, "the earlier document");
    const std::string content(64 * 1024, 'x');
    // A limit of 0 fails at the first byte, 8192 after an eighth of the 64 KiB content.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{8192}}) {
        const std::string outcome = InChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            // The hard limit falls as well, which an ordinary process could not undo; it ends with
            // the child. The result still gets out, because the limit holds for files and not for
            // the pipe.
            const rlimit fileSize{limit, limit};
            setrlimit(RLIMIT_FSIZE, &fileSize);
            Files.Replace(Name, content);
            return std::string("replaced");
        });
        EXPECT_EQ(outcome, "raised: Cannot write file \"" + Name + "\": File too large.")
            << "limit " << limit;
        EXPECT_EQ(ReadFile(Name), "the earlier document") << "limit " << limit;
        EXPECT_EQ(Entries(Folder), std::vector<std::string>{"run.json"}) << "limit " << limit;
    }

    // A full device: a file system of its own, 64 KiB small, in a mount
    // namespace of the child's.
    const std::string full = InChild([&]() -> std::string {
        // Root may make a mount namespace directly. An ordinary user gets the right to mount only
        // inside a user namespace of its own, which the second try asks for along with it.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "no mount namespace";
        // Made private first, so that the mount that follows does not spread to the rest of the
        // system.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", Folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            return "no tmpfs";
        // The new file system hides the folder's former content, so the earlier document has to be
        // written again inside it.
        WriteFile(Name, "the earlier document");
        try {
            Files.Replace(Name, std::string(256 * 1024, 'x'));
            return "replaced";
        } catch (const KestleError& error) {
            // Looked up inside the child, because the mount goes away with it. The last part
            // counts the entries: 1 means that only the earlier file is there.
            return error.what() + std::string(" | ") + ReadFile(Name) + " | " +
                   std::to_string(Entries(Folder).size());
        }
    });
    // Some systems forbid these mounts; the limits tested above have then still been checked.
    if (full == "no mount namespace" || full == "no tmpfs")
        GTEST_SKIP() << full;
    EXPECT_EQ(full, "Cannot write file \"" + Name +
                        "\": No space left on device. | the earlier document | 1");
}

// Where the folder takes no new file, a file in it that may be written is
// still not written in place, where a failed write would lose it.
TEST_F(WholeFileTest, AFileInAFolderThatTakesNoNewFileIsRefused) {
    WriteFile(Name, "kept");
    // The folder can be searched and listed but takes no new entry, while the file itself stays
    // writable.
    ASSERT_EQ(chmod(Folder.c_str(), 0555), 0);
    EXPECT_EQ(Refusal(Name), "Cannot write file \"" + Name +
                                 "\": its folder takes no new file (Permission denied), and the "
                                 "file is only replaced by a new one, so that a failed write "
                                 "cannot lose it.");
    // With no earlier file there is nothing to lose, so the message only says that the file cannot
    // be created.
    const std::string created = Folder + "/new.json";
    EXPECT_EQ(Refusal(created), "Cannot create file \"" + created + "\": Permission denied.");
    // Put back before the listing, and so that the scratch folder can be emptied afterwards.
    ASSERT_EQ(chmod(Folder.c_str(), 0700), 0);
    EXPECT_EQ(ReadFile(Name), "kept");
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"run.json"});
}

// The logs' rule: a link is followed only when it is the user's or the
// folder owner's.
TEST_F(WholeFileTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const std::string shared = Folder + "/shared";
    const std::string victim = Folder + "/victim.txt";
    const std::string planted = shared + "/run.json";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    WriteFile(victim, "the other user's");
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    // The link alone changes hands; the victim and the folder stay root's, so the link's owner is
    // neither the user nor the folder's owner.
    ASSERT_EQ(lchown(planted.c_str(), OtherUser, OtherUser), 0);
    EXPECT_EQ(Refusal(planted), "Cannot write file \"" + planted +
                                    "\": it is a symbolic link of another user (uid 65534), "
                                    "which is not followed.");
    EXPECT_EQ(ReadFile(victim), "the other user's");

    // The folder owner's link is followed, to the file it names.
    ASSERT_EQ(chown(shared.c_str(), OtherUser, OtherUser), 0);
    Files.Replace(planted, "followed");
    EXPECT_EQ(ReadFile(victim), "followed");
    struct stat status;
    // The replacement went to the file at the end of the link, and the link itself must still be
    // one.
    ASSERT_EQ(lstat(planted.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// In the first pass the log does not exist and the link leads nowhere, so equality has to be found
// from the names and the folder; in the second there is a file to compare. A name in a missing
// folder counts as different, not as an error.
TEST_F(WholeFileTest, NamesOfOneFileAreToldApartFromOthers) {
    const std::string log = Folder + "/Kestle_Benchmark.txt";
    const std::string link = Folder + "/link.txt";
    ASSERT_EQ(symlink("Kestle_Benchmark.txt", link.c_str()), 0);
    // Before the log exists and after.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(Files.SameFile(log, Folder + "/./Kestle_Benchmark.txt"));
        EXPECT_TRUE(Files.SameFile(link, log));
        EXPECT_FALSE(Files.SameFile(log, Folder + "/run.json"));
        EXPECT_FALSE(Files.SameFile(log, Folder + "/gone/Kestle_Benchmark.txt"));
        WriteFile(log, "block");
    }
    const std::string hardLink = Folder + "/hard.txt";
    // The local variable link hides the function of that name, hence the leading colons. A hard
    // link shares no part of the name, so only the identity of the file itself can show that the
    // two are one.
    ASSERT_EQ(::link(log.c_str(), hardLink.c_str()), 0);
    EXPECT_TRUE(Files.SameFile(hardLink, log));
}

} // namespace
