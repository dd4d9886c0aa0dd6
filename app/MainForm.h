// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window tMainForm: owns every control, all game state and all game operations.
#pragma once

#include "app/ScoreLabel.h"
#include "engine/GameTypes.h"
#include "pads/MouseCapture.h"
#include "results/ResultsTable.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QMouseEvent;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;
class Announcer;
class PadPanel;
class MidiPort;
class RegistryKey;
class tTopForm;

// Where the window reaches its real devices. Tests hand in recording doubles instead.
struct MainFormDevices {
    std::function<std::unique_ptr<MidiPort>()> midiPort;
    std::function<std::unique_ptr<RegistryKey>()> registryKey;
    // When set, an opening of the MIDI device asked for before the window is first shown waits
    // until just after its first frame, so that starting the synthesizer does not slow it.
    bool openToneAfterFirstFrame = false;

    static MainFormDevices system();
};

// Each subsystem folder defines its share of the methods: app/ the shell and menu, engine/ the
// rounds and the sequence, pads/ the pads' look and input, tone/ the MIDI output, results/ the
// best results, settings/ loading and saving.
class tMainForm : public QWidget {
    Q_OBJECT

public:
    explicit tMainForm(MainFormDevices devices = MainFormDevices::system(),
                       QWidget* parent = nullptr);
    ~tMainForm() override;

    // The window's two parts: the menu bar, and below it the client area that holds the controls.
    QMenuBar* menuBar() const { return MainMenu1; }
    QWidget* centralWidget() const { return client_; }

    // Controls of the window definition.
    ScoreLabel* CtrLbl = nullptr;
    QPushButton* StartBtn = nullptr;
    PadPanel* Btn1 = nullptr;
    PadPanel* Btn2 = nullptr;
    PadPanel* Btn3 = nullptr;
    PadPanel* Btn4 = nullptr;
    QTimer* Tmr = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* mGame = nullptr;
    QAction* mGameNew = nullptr;
    QAction* mTop = nullptr;
    QAction* N1 = nullptr;
    QAction* mExit = nullptr;
    QMenu* mOptions = nullptr;
    QMenu* mSpeed = nullptr;
    QAction* mSpeedLow = nullptr;
    QAction* mSpeedMid = nullptr;
    QAction* mSpeedHigh = nullptr;
    // Every speed item, one per row of Speeds and in its order; mSpeedLow, mSpeedMid and
    // mSpeedHigh are three of them.
    std::array<QAction*, Speeds.size()> speedItems{};
    QAction* mKeys = nullptr;
    QAction* mSound = nullptr;
    QAction* mSoundDif = nullptr;

    // Pads: Pads[1..4] are Btn1..Btn4; Pads[0] stays empty so a PadIndex indexes it directly.
    std::array<PadPanel*, PadCount + 1> Pads{};

    // Round engine.
    SequenceBlock* SeqHead = nullptr;
    SequenceBlock* SeqTail = nullptr;
    int SeqLength = 0;
    int SeqFill = 0;
    GamePhase Phase = gpIdle;
    PadIndex AttractPad = 0;
    int Countdown = 0;
    int SeqPos = 0;
    int Score = 0;

    // Tone output: the open device, or none.
    MidiPort* MidiOut = nullptr;

    // Best results.
    QString LastName;
    TopNameRows TopNames;
    TopScoreRows TopScores{};

    // Shell (app/).
    void FormCreate();
    void FormDestroy();
    void mExitClick();

    // Menu commands (app/MenuCommands.cpp).
    void mSpeedXXClick(QAction* Sender);
    // The speed that "Speed" saves: 3 if mSpeedHigh is checked, else 1 if mSpeedLow is, else 2;
    // that is the last checked row of Speeds besides the default, else the default.
    SpeedLevel speedToSave() const;
    // Checks the speed item whose Tag is `level` and unchecks the others.
    void checkSpeed(int level);
    // Hangjelzés is checked while a device is open (or about to open at start-up), and
    // Különböző hangmagasság can be changed exactly while it is checked.
    void showSoundState(bool on);
    void mKeysClick();
    void mSoundClick();
    void mSoundDifClick();

    // Round engine (engine/).
    void StartClick();
    void NewGame();
    void StartRound();
    void TmrTimer();
    void JudgePress(PadPanel* panel);
    void EndGame();
    // Writes the speed's step length into Countdown; it returns nothing.
    void StepTicks();
    void ClearSequence();
    SequenceBlock* NewSequenceBlock();
    void ExtendSequence();
    PadIndex SequenceAt(int p) const;

    // Pads (pads/).
    void SetPadLight(PadIndex pad, bool lit);
    void ShowPadCaptions(bool keysOn);
    void ShowStepOn(PadIndex pad);
    void ShowStepOff(PadIndex pad);
    void PressPad(PadPanel* panel);
    void ReleasePad(PadPanel* panel);
    void ReleaseAllPads();
    void ReleaseAndJudge(PadPanel* panel);
    void BtnMouseDown(PadPanel* Sender, Qt::MouseButton Button);
    void BtnMouseUp(PadPanel* Sender);
    // Every mouse button press and release that reaches the window passes here: the capture
    // rule decides which control it belongs to, and a pad's goes to BtnMouseDown or BtnMouseUp.
    void routeMouseButton(const QMouseEvent& event);
    // Return true when the key was a pad's control key and is consumed.
    bool FormKeyDown(QKeyEvent* Key);
    bool FormKeyUp(QKeyEvent* Key);

    // Tone output (tone/).
    void OpenTone();
    void CloseTone();
    void PlayTone(PadIndex pad);

    // Screen reader (app/Accessibility.cpp): what the screen shows, told in words.
    Announcer* announcer = nullptr;
    static QString stepWord(PadIndex pad);
    void tellNewGame();
    void tellStep(PadIndex pad);
    void tellTurn();
    void tellPress(PadIndex pad);
    void tellGameOver();
    void tellSetting(const QAction* item);
    void tellSoundFailed();
    // F10, as on the classic desktop: the menu bar opens at its first menu.
    void openMenuBar();

    // Best results (results/).
    void RecordResult(int score);
    void mTopClick();
    // From here on, a result or the menu that finds TopForm unset makes the results window
    // (owned by this window) and sets TopForm: the entry's way, so that the start makes none.
    void makeResultsWindowOnFirstUse();

    // Settings store (settings/).
    void LoadSettings();
    void SaveSettings();

    // Set when the window is asked to close while the end-of-game dialogs are up: the dialogs end
    // as Cancel would, the results window is skipped, and the window closes once EndGame is done.
    bool CloseRequested = false;

    // True once FormDestroy has run; a closed window does not run it again.
    bool formDestroyed() const { return formDestroyed_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* client_ = nullptr;

    void buildControls();
    void buildMenu();
    void placeOnScreen();
    void connectCommand(QAction* action, std::function<void()> handler);

    MainFormDevices devices_;
    MouseCapture mouseCapture_;
    std::unique_ptr<MidiPort> midiDevice_; // the device MidiOut points at while it is open
    std::uint64_t toneSession_ = 0;        // counts the openings of midiDevice_
    bool tonePending_ = false;             // an opening waits for the first frame
    std::mt19937 random_;
    bool formDestroyed_ = false;
    bool placedWhenShown_ = false;
    bool shown_ = false; // the window has been shown at least once
    // Set when loading stopped at an error or met an unreadable store: the next save keeps the
    // stored data as it was before replacing it.
    bool settingsUnread_ = false;
    bool makesResultsWindow_ = false; // see makeResultsWindowOnFirstUse()
    // TopForm, made first where this window makes it; null when there is none.
    tTopForm* resultsWindow();
    // The table as loading found it in the store, and the results that entered it since, in
    // their order: when another game saved in between, the save replays them onto the table as
    // stored by then instead of writing over that game's results.
    TopNameRows loadedNames_;
    TopScoreRows loadedScores_{};
    std::vector<std::pair<QString, std::int32_t>> newResults_;
};

// The program's two windows, set by the entry (and by tests that need the results window).
extern tMainForm* MainForm;
extern tTopForm* TopForm;
