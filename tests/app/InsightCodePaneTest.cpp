/*
 * Drives TInsightCodePane, which lists the machine code of two copies side by side, without the
 * window that normally holds it. The fixture fills a snapshot with one insight for each entry of
 * CandidateTable, opens the pane and shows the snapshot. The tests then pick a copy through Follow
 * or ShowBesideBuiltIn, or change a box as a user would, and read the listings back as text. After
 * a move of the code or a load they hand the snapshot over again with Show. The syntax and the
 * command line are checked through a second pane, which has to start from what the first one
 * remembered.
 */
#include "AppTestSupport.h"

#include "app/InsightCodePane.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/ThisSystem.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Eight digits with leading zeros, such as 0x08049030: ten characters and the terminator, which
// fit the 16 of the buffer.
QString Hex(TMaxFunction function) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(function)));
    return QString::fromLatin1(text);
}

class InsightCodePaneTest : public testing::Test {
protected:
    InsightCodePaneTest() {
        // The insights go in by table order, so that Snapshot.Candidates and CandidateTable can be
        // indexed with the same number, as ZrnA does.
        for (const TCandidate& candidate : CandidateTable) {
            TCandidateInsight insight;
            insight.Index = candidate.Index;
            insight.Name = std::string(candidate.DisplayName);
            Snapshot.Candidates.push_back(insight);
        }
        // This is the one copy with a figure; the comma locale has to turn 3.25 into 3,25 in its
        // heading.
        Snapshot.Candidates[ZrnA].BestSliceCyclesPerCallMedian = 3.25;
        Pane.Open();
        Pane.Show(Snapshot);
    }

    static constexpr std::size_t ZrnA = 8;
    TWithApplication Application;
    QWidget Window;
    TCandidatePlacement Candidates{SystemExecutableMemory()};
    TLoadedRoutines Loaded{SystemExecutableMemory()};
    TFakeUserLocale Locale{","};
    TInsightSnapshot Snapshot;
    // Declared last, so that the application, the parent window and the objects passed in are
    // built before the pane and outlive it.
    TInsightCodePane Pane{&Window, Candidates, Loaded, Locale};
};

TEST_F(InsightCodePaneTest, ListsTheChosenCopyBesideItsTwinWithTheLocalesSeparator) {
    ASSERT_EQ(CandidateTable[ZrnA].DisplayName, "Max_ZRN_IA32_1_a");
    // Following one copy also sets the right side: a is put beside d here, and so is b of a loaded
    // routine further down.
    Pane.Follow(QStringLiteral("Max_ZRN_IA32_1_a"));
    EXPECT_EQ(Pane.RightBox->currentText(), QStringLiteral("Max_ZRN_IA32_1_d"));
    const QString left = Pane.LeftListing->toPlainText();
    EXPECT_TRUE(left.startsWith(QStringLiteral("Max_ZRN_IA32_1_a at ") +
                                Hex(Candidates.Function(CandidateTable[ZrnA]))))
        << left.toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral(": 6 bytes, 3 instructions, 1 line touched, 3,25 "
                                             "cycles a call (best slice)")))
        << left.toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("cmovg eax, edx")));
    EXPECT_TRUE(
        Pane.RightListing->toPlainText().startsWith(QStringLiteral("Max_ZRN_IA32_1_d at ")));
    // The twin's choice is the user's to change.
    Pane.RightBox->setCurrentText(QStringLiteral("Max_Ulk_Pas_1_b"));
    // Setting the box is enough to renew the listing; no call of Show comes between.
    EXPECT_TRUE(Pane.RightListing->toPlainText().startsWith(QStringLiteral("Max_Ulk_Pas_1_b at ")));
}

TEST_F(InsightCodePaneTest, FollowsTheBlockAndListsLoadedCopies) {
    Pane.Follow(QStringLiteral("Max_ZRN_IA32_1_a"));
    Candidates.PlaceAt(TBlockPlacement::bpLineOffset48);
    Loaded.PlaceAt(TBlockPlacement::bpLineOffset48);
    Loaded.Add({{"MyMax", {0x39, 0xD0, 0x0F, 0x4C, 0xC2, 0xC3}}});
    for (const TLoadedCopy& copy : Loaded.Copies()) {
        TCandidateInsight insight;
        insight.Name = copy.DisplayName;
        Snapshot.Candidates.push_back(insight);
    }
    // The block has moved since the fixture's Show, so the heading must now carry the address that
    // Candidates gives after PlaceAt.
    Pane.Show(Snapshot);
    EXPECT_TRUE(Pane.LeftListing->toPlainText().startsWith(
        QStringLiteral("Max_ZRN_IA32_1_a at ") + Hex(Candidates.Function(CandidateTable[ZrnA]))));
    Pane.Follow(QStringLiteral("MyMax_b"));
    EXPECT_EQ(Pane.RightBox->currentText(), QStringLiteral("MyMax_d"));
    // Copies() holds a, b, c and d of the routine in turn, so index 1 is MyMax_b.
    EXPECT_TRUE(Pane.LeftListing->toPlainText().startsWith(QStringLiteral("MyMax_b at ") +
                                                           Hex(Loaded.Copies()[1].Function)));
    EXPECT_TRUE(Pane.LeftListing->toPlainText().contains(QStringLiteral("cmovl eax, edx")));
}

// The syntax chosen lists both copies, and the next pane starts from it.
TEST_F(InsightCodePaneTest, ListsInTheChosenSyntaxAndRemembersIt) {
    Pane.Follow(QStringLiteral("Max_ZRN_IA32_1_a"));
    // Both strings start with the same three bytes; the syntax changes the mnemonic, the register
    // prefixes and the order of the operands.
    const QString intel = QStringLiteral("0f 4f c2              cmovg eax, edx\n");
    const QString att = QStringLiteral("0f 4f c2              cmovgl %edx, %eax\n");
    ASSERT_EQ(Pane.SyntaxBox->currentText(), QStringLiteral("Intel"));
    EXPECT_TRUE(Pane.LeftListing->toPlainText().contains(intel));
    Pane.SyntaxBox->setCurrentText(QStringLiteral("AT&T"));
    for (const QPlainTextEdit* listing : {Pane.LeftListing, Pane.RightListing}) {
        EXPECT_TRUE(listing->toPlainText().contains(att)) << listing->toPlainText().toStdString();
        EXPECT_FALSE(listing->toPlainText().contains(intel));
    }
    // The second pane is built while the first is still open, so the choice has to be stored when
    // it is made and not when a pane closes.
    EXPECT_EQ(TInsightCodePane(&Window, Candidates, Loaded, Locale).SyntaxBox->currentText(),
              QStringLiteral("AT&T"));
    Pane.SyntaxBox->setCurrentText(QStringLiteral("Intel"));
    EXPECT_TRUE(Pane.RightListing->toPlainText().contains(intel));
    EXPECT_EQ(TInsightCodePane(&Window, Candidates, Loaded, Locale).SyntaxBox->currentText(),
              QStringLiteral("Intel"));
}

// A copy just loaded stands beside copy a of the fastest built-in
// implementation, or of the conditional-move one before any is ranked.
TEST_F(InsightCodePaneTest, ShowsALoadedCopyBesideTheFastestBuiltInImplementation) {
    Loaded.Add({{"MyMax", {0x39, 0xD0, 0x0F, 0x4C, 0xC2, 0xC3}}});
    for (const TLoadedCopy& copy : Loaded.Copies()) {
        TCandidateInsight insight;
        insight.Name = copy.DisplayName;
        Snapshot.Candidates.push_back(insight);
    }
    Pane.Show(Snapshot);
    // The fixture has opened the window already; closed first, it can show that ShowBesideBuiltIn
    // leaves it closed.
    Pane.Window->close();
    Pane.ShowBesideBuiltIn(QStringLiteral("MyMax_a"));
    EXPECT_FALSE(Pane.Window->isVisible()) << "opened only when asked";
    Pane.Open();
    EXPECT_EQ(Pane.LeftBox->currentText(), QStringLiteral("MyMax_a"));
    EXPECT_EQ(Pane.RightBox->currentText(), QStringLiteral("Max_ZRN_IA32_1_a"));
    EXPECT_TRUE(Pane.LeftListing->toPlainText().startsWith(QStringLiteral("MyMax_a at ")));
    // A loaded routine ranked first is no built-in copy.
    for (const char* implementation : {"MyMax", "Max_Ulk_Pas_1", "Max_ZRN_IA32_1"}) {
        TRankedImplementation ranked;
        ranked.Implementation = implementation;
        Snapshot.Ranking.Entries.push_back(ranked);
    }
    Pane.Show(Snapshot);
    Pane.ShowBesideBuiltIn(QStringLiteral("MyMax_b"));
    EXPECT_EQ(Pane.LeftBox->currentText(), QStringLiteral("MyMax_b"));
    EXPECT_EQ(Pane.RightBox->currentText(), QStringLiteral("Max_Ulk_Pas_1_a"));
    EXPECT_TRUE(Pane.RightListing->toPlainText().startsWith(QStringLiteral("Max_Ulk_Pas_1_a at ")));
}

TEST_F(InsightCodePaneTest, StartsFromTheReadmesRoutineAndRemembersItsCommandLine) {
    EXPECT_TRUE(
        QString::fromStdString(Pane.TypedSource())
            .contains(QStringLiteral("__attribute__((regparm(2))) int MyMax(int a, int b)")));
    // setText does not emit editingFinished, so remembering the line must not depend on Enter or
    // on the field losing the focus.
    Pane.CommandLineEdit->setText(QStringLiteral("clang -m32 -O2 -fno-pie -c -march=i686"));
    EXPECT_EQ(Pane.RememberedCommandLine(), "clang -m32 -O2 -fno-pie -c -march=i686");
    const TInsightCodePane later(&Window, Candidates, Loaded, Locale);
    EXPECT_EQ(later.CommandLineEdit->text(),
              QStringLiteral("clang -m32 -O2 -fno-pie -c -march=i686"));
}

} // namespace
