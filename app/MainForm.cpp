// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window shell: its layout and menu, creation and destruction, key and mouse preview.
#include "app/MainForm.h"

#include "app/AccessibleFactory.h"
#include "app/Announcer.h"
#include "app/Application.h"
#include "app/Faces.h"
#include "app/MenuAccessible.h"
#include "app/ScoreLabel.h"
#include "app/ScreenFit.h"
#include "app/ShutdownSignals.h"
#include "app/Title.h"
#include "app/WindowLayout.h"
#include "pads/PadPanel.h"
#include "settings/RegistryKey.h"
#include "tone/MidiPort.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

tMainForm* MainForm = nullptr;
tTopForm* TopForm = nullptr;

namespace {

constexpr int TickMilliseconds = 100;
constexpr QPoint WindowPlace(192, 114);

// Screen readers read the window as a window, with the menu bar and the controls inside it; a
// top-level widget of no window class would be read as a bare client area.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(tMainForm* form) : QAccessibleWidget(form, QAccessible::Window) {}
};

QString startupText() {
    return QStringList{
        QStringLiteral("Rövid távú memória tesztje"),
        QStringLiteral("v1.0"),
        QStringLiteral("Szabad szoftver, Qt 6 alapokon"),
        QStringLiteral("Jó szórakozást és jó memóriát!"),
    }
        .join(QStringLiteral("\r\n"));
}

} // namespace

MainFormDevices MainFormDevices::system() {
    return {[] { return makeSystemMidiPort(ApplicationTitle); },
            [] { return makeSystemRegistryKey(); }, true};
}

tMainForm::tMainForm(MainFormDevices devices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      devices_(std::move(devices)) {
    installAccessibleFactoryOnce<tMainForm, WindowAccessible>();
    setWindowTitle(QStringLiteral("Rövid távú memória tesztje"));
    setFont(windowFace());
    buildControls();
    buildMenu();
    setFixedSize(sizeHint());
    placeOnScreen();

    // The window's handlers see every key before the focused control does.
    qApp->installEventFilter(this);

    ErrorBox::guard([this] { FormCreate(); });
}

tMainForm::~tMainForm() {
    qApp->removeEventFilter(this);
    // A window destroyed without being closed still gives its memory back.
    ClearSequence();
}

// The window opens at its own place when all of it fits in the screen's available area there;
// otherwise (a small screen, a large scale factor) it moves left and up just enough, so that no
// pad is out of reach. Until the window is first shown its frame is unknown, and room is kept
// for a title bar; once shown, the real frame decides.
void tMainForm::placeOnScreen() {
    QScreen* screen = QGuiApplication::screenAt(WindowPlace);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QSize frame = frameGeometry().size();
    if (frame == size())
        frame.rheight() += style()->pixelMetric(QStyle::PM_TitleBarHeight);
    move(fitOnScreen(WindowPlace, frame, screen->availableGeometry()));
}

void tMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shown_ = true;
    if (!placedWhenShown_ && !event->spontaneous()) {
        placedWhenShown_ = true;
        if (frameGeometry().size() != size())
            placeOnScreen();
    }
}

void tMainForm::buildControls() {
    using namespace WindowLayout;
    const auto place = [](QWidget* control, const Box& box) {
        control->setGeometry(box.x, box.y, box.width, box.height);
    };
    // The menu bar goes above the client area (buildMenu); a plain layout does this with far
    // less code than a main window's, whose dock and tool bar areas the game has no use for.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    client->setBackgroundRole(QPalette::Button);
    client->setAutoFillBackground(true);
    layout->addWidget(client);
    client_ = client;

    CtrLbl = new ScoreLabel(client);
    place(CtrLbl, ScoreBox);
    CtrLbl->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    CtrLbl->setWordWrap(false);
    CtrLbl->setTextFormat(Qt::PlainText);
    CtrLbl->setFont(pixelFace(DisplayFamily, 13));

    StartBtn = new QPushButton(QStringLiteral("Start!"), client);
    place(StartBtn, StartBox);
    StartBtn->setFont(pixelFace(DisplayFamily, 27, true));
    StartBtn->setAutoDefault(true); // Enter starts a game, as Space does
    connect(StartBtn, &QPushButton::clicked, this, [this] { StartClick(); });

    for (PadIndex pad = 1; pad <= PadCount; ++pad) {
        auto* panel = new PadPanel(pad, client);
        panel->setObjectName(QStringLiteral("Btn%1").arg(pad));
        place(panel, PadBoxes[static_cast<std::size_t>(pad)]);
        Pads[static_cast<std::size_t>(pad)] = panel;
    }
    Btn1 = Pads[1];
    Btn2 = Pads[2];
    Btn3 = Pads[3];
    Btn4 = Pads[4];

    StartBtn->setFocus();
    announcer = new Announcer(client);

    Tmr = new QTimer(this);
    Tmr->setTimerType(Qt::PreciseTimer);
    Tmr->setInterval(TickMilliseconds);
    connect(Tmr, &QTimer::timeout, this, [this] { TmrTimer(); });
    Tmr->start();
}

// Check marks belong to the handlers: Qt flips a checkable action before it reports the
// trigger, so the flip is undone first and the handler sets the state itself.
void tMainForm::connectCommand(QAction* action, std::function<void()> handler) {
    connect(action, &QAction::triggered, this, [action, handler = std::move(handler)](bool) {
        if (action->isCheckable())
            action->setChecked(!action->isChecked());
        handler();
    });
}

void tMainForm::buildMenu() {
    installMenuAccessibles();
    MainMenu1 = new QMenuBar(this);
    layout()->setMenuBar(MainMenu1);
    MainMenu1->setNativeMenuBar(false);

    mGame = MainMenu1->addMenu(QStringLiteral("&Teszt"));
    mGameNew = mGame->addAction(QStringLiteral("Ú&j teszt"));
    mGameNew->setShortcut(QKeySequence(Qt::Key_F2));
    connectCommand(mGameNew, [this] { StartClick(); });
    mTop = mGame->addAction(QStringLiteral("&Legjobbak..."));
    connectCommand(mTop, [this] { mTopClick(); });
    N1 = mGame->addSeparator();
    mExit = mGame->addAction(QStringLiteral("&Kilépés"));
    mExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connectCommand(mExit, [this] { mExitClick(); });

    mOptions = MainMenu1->addMenu(QStringLiteral("&Beállítások"));
    mSpeed = mOptions->addMenu(QStringLiteral("&Sebesség"));
    for (std::size_t row = 0; row < Speeds.size(); ++row) {
        QAction* item = mSpeed->addAction(QString::fromUtf8(Speeds[row].menuText));
        item->setCheckable(true);
        item->setData(int{Speeds[row].level});
        connectCommand(item, [this, item] { mSpeedXXClick(item); });
        speedItems[row] = item;
    }
    mSpeedLow = speedItems[speedRow(SpeedSlow)];
    mSpeedMid = speedItems[speedRow(SpeedMedium)];
    mSpeedHigh = speedItems[speedRow(SpeedFast)];

    mKeys = mOptions->addAction(QStringLiteral("&Billentyűk"));
    mKeys->setCheckable(true);
    connectCommand(mKeys, [this] { mKeysClick(); });
    mSound = mOptions->addAction(QStringLiteral("&Hangjelzés"));
    mSound->setCheckable(true);
    connectCommand(mSound, [this] { mSoundClick(); });
    mSoundDif = mOptions->addAction(QStringLiteral("&Különböző hangmagasság"));
    mSoundDif->setCheckable(true);
    connectCommand(mSoundDif, [this] { mSoundDifClick(); });

    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this] { openMenuBar(); });

    // The bar and its drop-down menus share one face: the desktop's menu font, as on the
    // classic desktop, rather than the window's own face that the bar would otherwise inherit.
    const QFont menuFace = QApplication::font("QMenu");
    MainMenu1->setFont(menuFace);
    for (QMenu* menu : {mGame, mOptions, mSpeed})
        menu->setFont(menuFace);
    letKeysReachDisabledItems(mOptions);
}

void tMainForm::FormCreate() {
    random_.seed(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    ReleaseAllPads();
    CtrLbl->setText(startupText());
    LoadSettings();
}

void tMainForm::FormDestroy() {
    formDestroyed_ = true;
    Phase = gpIdle;
    ClearSequence();
    SaveSettings();
    CloseTone();
}

void tMainForm::mExitClick() {
    close();
}

void tMainForm::closeEvent(QCloseEvent* event) {
    // Only a close from outside the window gets here while a modal dialog is up (the window
    // system holds back the close box meanwhile): the dialogs end as Cancel would.
    endModalDialogs();
    if (Phase == gpGameOver) {
        // The end-of-game dialogs run inside a handler of this window, which must finish before
        // the window goes: EndGame closes it again once the result is recorded.
        CloseRequested = true;
        event->ignore();
        return;
    }
    // The window goes first, so that a box about saving stands on its own rather than over a
    // window that still looks alive.
    hide();
    if (!formDestroyed_)
        ErrorBox::guard([this] { FormDestroy(); });
    event->accept();
}

bool tMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Mouse buttons are taken as the window receives them, before Qt picks a widget for them.
    // The second press of a double click arrives here as a press like any other (Qt adds a
    // double-click event of its own afterwards, which is left alone).
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
        watched == static_cast<QObject*>(windowHandle())) {
        routeMouseButton(*static_cast<QMouseEvent*>(event));
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    // A consumed key stops here; one passed on may come back for each parent it is offered to,
    // which is harmless because nothing happens unless the key is consumed.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    return type == QEvent::KeyPress ? FormKeyDown(key) : FormKeyUp(key);
}
