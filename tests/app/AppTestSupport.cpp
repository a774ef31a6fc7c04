#include "AppTestSupport.h"

#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/FakeToolRuns.h"
#include "tests/support/InstantTimedSection.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The application object lives from the first test that needs it to the end
// of the test program, and is destroyed before the program exits, and with
// it the process's config home.
class TApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        Application.reset();
        ConfigHome.reset();
    }
    static std::unique_ptr<QApplication> Application;
    static std::unique_ptr<QTemporaryDir> ConfigHome;
};

std::unique_ptr<QApplication> TApplicationEnvironment::Application;
std::unique_ptr<QTemporaryDir> TApplicationEnvironment::ConfigHome;
// GoogleTest takes ownership of the environment, hence the bare `new`, and calls TearDown after
// the last test.
[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

} // namespace

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "app_test";
    static char* argv[] = {name, nullptr};
    if (TApplicationEnvironment::Application)
        return;
    TApplicationEnvironment::Application = std::make_unique<QApplication>(argc, argv);
    // The dialogs keep their history in the toolkit's settings file, found at
    // its first use: each test process has a config home of its own beside
    // the test program (never the user's), so that no test sees what another
    // chose (the sanitizer build lets fontconfig keep what it read of the
    // first, tests/lsan.supp).
    TApplicationEnvironment::ConfigHome = std::make_unique<QTemporaryDir>(
        QCoreApplication::applicationDirPath() + "/app_test-config-XXXXXX");
    if (!TApplicationEnvironment::ConfigHome->isValid())
        ADD_FAILURE() << "no config home: "
                      << TApplicationEnvironment::ConfigHome->errorString().toStdString();
    qputenv("XDG_CONFIG_HOME", TApplicationEnvironment::ConfigHome->path().toLocal8Bit());
    // What the About box reads, as the program's entry chooses it.
    static const TFakeSystemTexts texts;
    UseSystemTexts(texts);
}

TMainFormServices TFakeServices::ForMainForm() {
    return {.Platform = {.Locale = Locale,
                         .Clock = Clock,
                         .Scheduler = Scheduler,
                         .LogFiles = LogFiles,
                         .Console = Console,
                         .Output = Output,
                         .ExecutableMemory = ExecutableMemory,
                         .Conditions = Conditions,
                         .RoutineFiles = RoutineFiles,
                         .Tools = NoToolRuns(),
                         .Counters = Counters},
            .System = System,
            .LogReading = LogReading,
            .WholeFiles = WholeFiles,
            .Sections = InstantTimedSection};
}

TWindows::TWindows() {
    EnsureApplication();
    Main = std::make_unique<TMainForm>(Services.ForMainForm());
    MainForm = Main.get();
    About = std::make_unique<TAboutForm>();
    AboutForm = About.get();
}

TWindows::~TWindows() {
    // The global pointer is cleared first, so that it does not point at a destroyed box.
    AboutForm = nullptr;
    About.reset();
    Main.reset();
}

void AnswerNextModal(std::function<void(QWidget*)> answer) {
    constexpr int PollMilliseconds = 5;
    auto* poll = new QTimer;
    // Captures by value, since this function returns before the timer fires. Call it before the
    // action that opens the dialog: the dialog's own event loop then runs the timer.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        // Stopped before the answer runs, so that events handled within it cannot start a second
        // answer. The deletion is deferred because this code runs inside the timer's own signal.
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start(PollMilliseconds);
}
