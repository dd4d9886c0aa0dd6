// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The round engine driven tick by tick: timing, the sequence store, scoring and restarts.
#include "pads/PadPanel.h"
#include "pads/PadTable.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

using namespace TestSupport;

namespace {

// All three actions are set, not just the chosen one, so a speed checked earlier does not linger.
void checkSpeed(tMainForm& form, int speed) {
    form.mSpeedLow->setChecked(speed == SpeedSlow);
    form.mSpeedMid->setChecked(speed == SpeedMedium);
    form.mSpeedHigh->setChecked(speed == SpeedFast);
}

// The pad shown lit, 0 when all are dark, -1 when more than one is lit.
PadIndex litPad(const tMainForm& form) {
    // The colours come from the panels, not from the engine's own state. With pads 2 and 3 lit the
    // value goes 0, 2, -1, and a third lit pad leaves it at -1.
    PadIndex lit = 0;
    for (PadIndex pad = 1; pad <= PadCount; ++pad) {
        if (padColor(form.Pads[pad]) == QColor::fromRgb(PadLooks[pad].lit))
            lit = lit == 0 ? pad : -1;
    }
    return lit;
}

// Counts by following the links, so a block that was never joined to the chain shows up as a wrong
// count.
int blockCount(const tMainForm& form) {
    int blocks = 0;
    for (const SequenceBlock* b = form.SeqHead; b; b = b->Next)
        ++blocks;
    return blocks;
}

} // namespace

// Each test builds its own form and calls the timer handler itself instead of waiting for real
// time, so tick counts are exact and no game state passes from one test to the next.
class RoundEngineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again for each data row.
    void init() { clearErrors(); }

    // Catches an off-by-one in any stretch: every tick of round n is checked against the step
    // that should be lit on it.
    void stepsLightOnTheirTicks_data() {
        QTest::addColumn<int>("speed");
        // How long a step stays lit at that speed. The dark stretch after it is one tick shorter.
        QTest::addColumn<int>("stepTicks");
        QTest::addColumn<int>("round");
        QTest::newRow("slow, one step") << int(SpeedSlow) << 6 << 1;
        QTest::newRow("medium, one step") << int(SpeedMedium) << 4 << 1;
        QTest::newRow("fast, one step") << int(SpeedFast) << 3 << 1;
        QTest::newRow("slow, four steps") << int(SpeedSlow) << 6 << 4;
        QTest::newRow("medium, three steps") << int(SpeedMedium) << 4 << 3;
        QTest::newRow("fast, three steps") << int(SpeedFast) << 3 << 3;
    }
    void stepsLightOnTheirTicks() {
        QFETCH(int, speed);
        QFETCH(int, stepTicks);
        QFETCH(int, round);
        auto form = makeForm();
        checkSpeed(*form, speed);
        form->StartClick();
        // Earlier rounds are played out in full, so tick 1 below is the first tick of the tested
        // round's opening pause. For round 1 the loop does nothing.
        for (int r = 1; r < round; ++r) {
            QVERIFY(tickUntilAnswer(*form) > 0);
            playRound(*form);
        }
        QCOMPARE(form->SeqLength, round);

        // One step is stepTicks lit and stepTicks - 1 dark. At medium speed that is 4 + 3 = 7, so
        // three steps light on ticks 10, 17 and 24, and the answer phase starts on tick 10 + 21 =
        // 31.
        const int period = 2 * stepTicks - 1;
        const int answerTick = 10 + round * period;
        for (int t = 1; t <= answerTick; ++t) {
            form->TmrTimer();
            // Stays 0 in the opening pause and the dark stretches, where no step's lit span covers
            // t.
            PadIndex expected = 0;
            for (int k = 1; k <= round; ++k) {
                const int on = 10 + (k - 1) * period;
                if (t >= on && t < on + stepTicks)
                    expected = form->SequenceAt(k);
            }
            QCOMPARE(litPad(*form), expected);
            // Checked on every tick, so a turn that opens early fails as surely as one that opens
            // late.
            QCOMPARE(form->Phase == gpAnswer, t == answerTick);
        }
        QCOMPARE(form->SeqPos, 0);
    }

    // Catches a speed read at the wrong moment: the stretch under way keeps its length.
    void speedChangeWaitsForTheNextStretch() {
        auto form = makeForm();
        checkSpeed(*form, SpeedMedium);
        form->StartClick();
        tick(*form, 10); // the first step lights, for 4 ticks
        QCOMPARE(form->Phase, gpShowLit);
        checkSpeed(*form, SpeedSlow);
        tick(*form, 3);
        QCOMPARE(form->Phase, gpShowLit);
        tick(*form, 1); // lit stretch over after 4 ticks; the dark one is slow: 5 more
        QCOMPARE(form->Phase, gpShowDark);
        tick(*form, 4);
        QCOMPARE(form->Phase, gpShowDark);
        tick(*form, 1);
        QCOMPARE(form->Phase, gpAnswer);
    }

    void roundsRepeatEarlierSteps() {
        auto form = makeForm();
        form->StartClick();
        QVector<PadIndex> shown;
        for (int round = 1; round <= 5; ++round) {
            QVERIFY(tickUntilAnswer(*form) > 0);
            QCOMPARE(form->SeqLength, round);
            // SequenceAt() counts steps from 1 and the vector from 0, hence p - 1. The newest step
            // has nothing to be compared with yet and is recorded after the loop.
            for (int p = 1; p < round; ++p)
                QCOMPARE(form->SequenceAt(p), shown[p - 1]);
            shown.append(form->SequenceAt(round));
            playRound(*form);
        }
    }

    // Catches a block boundary off by one and a new block that redraws earlier steps.
    void sequenceBlocksLinkAtTheirBoundaries() {
        auto form = makeForm();
        form->ClearSequence(); // on an empty sequence: nothing to do
        QVERIFY(!form->SeqHead);
        QCOMPARE(form->SequenceAt(1), 0);

        QVector<PadIndex> steps;
        // 505 is 2 * 252 + 1, the smallest length that needs a third block.
        for (int n = 1; n <= 505; ++n) {
            form->ExtendSequence();
            QCOMPARE(form->SeqLength, n);
            // Division rounded up: 252 steps give 503 / 252 = 1 block with a fill of 252, and 253
            // steps give 504 / 252 = 2 blocks with a fill of 1.
            const int blocks = (n + SequenceBlockEntries - 1) / SequenceBlockEntries;
            QCOMPARE(blockCount(*form), blocks);
            QCOMPARE(form->SeqFill, n - SequenceBlockEntries * (blocks - 1));
            steps.append(form->SequenceAt(n));
            QVERIFY(steps.back() >= 1 && steps.back() <= PadCount);
            // The whole sequence is read again just before and just after each new block is
            // linked, which is when earlier steps could be lost or changed.
            if (n == 252 || n == 253 || n == 504 || n == 505) {
                for (int p = 1; p <= n; ++p)
                    QCOMPARE(form->SequenceAt(p), steps[p - 1]);
            }
        }
        QCOMPARE(form->SequenceAt(253), PadIndex(form->SeqHead->Next->Entries[0]));
        QCOMPARE(form->SequenceAt(505), PadIndex(form->SeqTail->Entries[0]));
        QCOMPARE(form->SeqHead->Next->Next, form->SeqTail);
        // Step 757 would need a fourth block, while the three present hold 756.
        QCOMPARE(form->SequenceAt(3 * 252 + 1), 0); // past the end of the chain

        form->ClearSequence();
        QVERIFY(!form->SeqHead && !form->SeqTail);
        QCOMPARE(form->SeqLength, 0);
        QCOMPARE(form->SeqFill, 0);
    }

    // Catches a biased draw: each pad gets about a quarter of many steps.
    void padsAreDrawnEvenly() {
        auto form = makeForm();
        std::array<int, PadCount + 1> counts{};
        // 10080 draws give an expected 2520 per pad. The limits lie 220 away, about five standard
        // deviations (some 43 each) of an even independent draw, so chance alone hardly ever fails
        // the test.
        for (int n = 0; n < 252 * 40; ++n) {
            form->ExtendSequence();
            ++counts[form->SequenceAt(form->SeqLength)];
        }
        for (PadIndex pad = 1; pad <= PadCount; ++pad)
            QVERIFY2(counts[pad] > 2300 && counts[pad] < 2740,
                     qPrintable(QString::number(counts[pad])));
    }

    void scoreCountsEveryCorrectRelease_data() {
        QTest::addColumn<int>("round");
        QTest::addColumn<int>("correct");
        QTest::newRow("wrong at once") << 1 << 0;
        QTest::newRow("round 2, one right") << 2 << 1;
        QTest::newRow("round 4, three right") << 4 << 3;
        QTest::newRow("round 5, none right") << 5 << 0;
    }
    void scoreCountsEveryCorrectRelease() {
        QFETCH(int, round);
        QFETCH(int, correct);
        auto form = makeForm();
        DialogCloser closer;
        form->StartClick();
        for (int r = 1; r < round; ++r) {
            QVERIFY(tickUntilAnswer(*form) > 0);
            playRound(*form);
        }
        QVERIFY(tickUntilAnswer(*form) > 0);
        // Steps are answered in order from 1. The click after the loop is wrong for the very next
        // step, which ends the game there.
        for (int p = 1; p <= correct; ++p)
            clickPad(*form, rightPad(*form, p));
        clickPad(*form, wrongPad(*form, correct + 1));

        // Finished rounds give 1 + 2 + ... + (round - 1) points. For round 4 with three right that
        // is 6 + 3 = 9.
        const int expected = round * (round - 1) / 2 + correct;
        QCOMPARE(form->Score, expected);
        QCOMPARE(form->CtrLbl->text(), QString::number(expected));
        QCOMPARE(form->Phase, gpIdle);
        // The form is never shown here, so isVisible() would be false either way; isHidden() tells
        // whether the button itself was hidden.
        QVERIFY(!form->StartBtn->isHidden());
        QCOMPARE(form->focusWidget(), form->StartBtn);
        if (expected == 0)
            QCOMPARE(closer.closed(), 0); // no dialog for a score of nothing
    }

    // Catches a game that judges pads by membership rather than position.
    void rightPadsInWrongOrderEndTheGameWhereTheyDiffer() {
        auto form = makeForm();
        DialogCloser closer;
        form->StartClick();
        // Play on until a round holds two different pads next to each other.
        for (;;) {
            QVERIFY(tickUntilAnswer(*form) > 0);
            const int n = form->SeqLength;
            // Only the newest pair needs checking, as earlier pairs were compared in earlier
            // rounds. All steps before the last are therefore the same pad when the loop ends.
            if (n >= 2 && form->SequenceAt(n - 1) != form->SequenceAt(n))
                break;
            playRound(*form);
        }
        const int n = form->SeqLength;
        const int before = form->Score;
        for (int p = 1; p <= n - 2; ++p)
            clickPad(*form, rightPad(*form, p));
        // This pad belongs to the round, but step n - 1 is due and differs from it. Only the n - 2
        // clicks before it score.
        clickPad(*form, rightPad(*form, n)); // the last two swapped
        QCOMPARE(form->Score, before + n - 2);
        QCOMPARE(form->Phase, gpIdle);
    }

    void newGameDuringAStepRestartsAtOnce() {
        auto form = makeForm();
        form->StartClick();
        QVERIFY(tickUntilAnswer(*form) > 0);
        playRound(*form);
        // Round 2's first step lights on the tenth tick, so the restart comes while a pad is lit.
        tick(*form, 10);
        QCOMPARE(form->Phase, gpShowLit);
        QVERIFY(litPad(*form) > 0);

        form->mGameNew->trigger();
        QCOMPARE(litPad(*form), 0);
        QCOMPARE(form->Score, 0);
        QCOMPARE(form->CtrLbl->text(), QStringLiteral("0"));
        QCOMPARE(form->SeqLength, 1);
        // The pause before the first step has the same phase as the dark stretches. It runs its
        // full ten ticks again, with nothing left over from the interrupted round.
        QCOMPARE(form->Phase, gpShowDark);
        tick(*form, 9);
        QCOMPARE(litPad(*form), 0);
        tick(*form, 1);
        QCOMPARE(litPad(*form), form->SequenceAt(1));
    }

    void newGameSetsTheScoreLabel() {
        auto form = makeForm();
        // Until the first game starts, the score label holds the program's title text.
        QVERIFY(form->CtrLbl->text().startsWith(QStringLiteral("Rövid távú memória tesztje\r\n")));
        form->StartClick();
        QCOMPARE(form->CtrLbl->text(), QStringLiteral("0"));
        QCOMPARE(form->CtrLbl->font().pixelSize(), 80);
        QVERIFY(form->StartBtn->isHidden());
    }

    // Catches an idle cycle that skips, repeats or lights two pads, or restarts after a game.
    void idleCycleLightsOnePadPerTickAndResumes() {
        auto form = makeForm();
        QCOMPARE(form->AttractPad, 0);
        // The wrap from 4 back to 1 is included, and the cycle is left standing at pad 2.
        for (PadIndex expected : {1, 2, 3, 4, 1, 2}) {
            form->TmrTimer();
            QCOMPARE(form->AttractPad, expected);
            QCOMPARE(litPad(*form), expected);
        }
        form->StartClick();
        QVERIFY(tickUntilAnswer(*form) > 0);
        // A wrong first pad ends the game with a score of 0, for which no dialog opens, so no
        // DialogCloser is needed.
        clickPad(*form, wrongPad(*form, 1));
        QCOMPARE(form->Phase, gpIdle);
        form->TmrTimer();
        // The ticks spent in the game did not move the cycle: it goes on from 2 to 3 instead of
        // starting again at 1.
        QCOMPARE(form->AttractPad, 3);
    }

    void gameOverIgnoresTicks() {
        auto form = makeForm();
        // The state is set by hand. A tick handled as idle would move AttractPad to 3 and light a
        // pad, and one handled as part of a round would change Countdown.
        form->Phase = gpGameOver;
        form->Countdown = 5;
        form->AttractPad = 2;
        tick(*form, 20);
        QCOMPARE(form->Countdown, 5);
        QCOMPARE(form->AttractPad, 2);
        QCOMPARE(litPad(*form), 0);
    }
};

MNEMORA_TEST_MAIN(RoundEngineTest)
#include "tst_roundengine.moc"
