// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers for the Qt test suites.
#include "support/TestSupport.h"

#include "pads/PadPanel.h"
#include "settings/RegistryKey.h"
#include "tone/MidiPort.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>

namespace TestSupport {

// The list is built on first use and shared by the sink and the suites; texts pile up until
// clearErrors().
QStringList& errors() {
    static QStringList texts;
    return texts;
}

void clearErrors() {
    errors().clear();
}

void installErrorSink() {
    ErrorBox::setSink([](const QString& text) { errors().append(text); });
}

MainFormDevices silentDevices() {
    return {[] { return std::unique_ptr<MidiPort>(); },
            [] { return std::unique_ptr<RegistryKey>(); }};
}

// Renders the pad off screen and samples one pixel 4 past the bevel's width on both axes, so the
// bevel's shading is not what gets read.
QColor padColor(PadPanel* pad) {
    constexpr int Inside = PadPanel::BevelWidth + 4;
    return pad->grab().toImage().pixelColor(Inside, Inside);
}

// The caller owns the form; the global MainForm only points at it.
std::unique_ptr<tMainForm> makeForm(MainFormDevices devices) {
    auto form = std::make_unique<tMainForm>(std::move(devices));
    MainForm = form.get();
    return form;
}

void tick(tMainForm& form, int n) {
    for (int i = 0; i < n; ++i)
        form.TmrTimer();
}

// Ticks before it looks, so a form already in gpAnswer still gets one tick; a limit below 1 gives
// -1 without ticking.
int tickUntilAnswer(tMainForm& form, int limit) {
    for (int ticks = 1; ticks <= limit; ++ticks) {
        form.TmrTimer();
        if (form.Phase == gpAnswer)
            return ticks;
    }
    return -1;
}

PadIndex rightPad(const tMainForm& form, int p) {
    return form.SequenceAt(p);
}

// The next pad up, wrapping within 1..PadCount: with PadCount 4, pad 2 gives 3 and pad 4 gives 1.
PadIndex wrongPad(const tMainForm& form, int p) {
    return form.SequenceAt(p) % PadCount + 1;
}

QWindow* pointerWindow(tMainForm& form) {
    // A form never shown may have no window handle yet; winId() forces the native window into
    // being.
    if (!form.windowHandle())
        form.winId();
    return form.windowHandle();
}

QPoint padPoint(const tMainForm& form, PadIndex pad) {
    const PadPanel* panel = form.Pads[static_cast<std::size_t>(pad)];
    return panel->mapTo(&form, panel->rect().center());
}

void clickPad(tMainForm& form, PadIndex pad) {
    QTest::mouseClick(pointerWindow(form), Qt::LeftButton, {}, padPoint(form, pad));
}

void playRound(tMainForm& form) {
    // Read once, so clicks that change SeqLength cannot alter this round's count.
    const int length = form.SeqLength;
    for (int p = 1; p <= length; ++p)
        clickPad(form, rightPad(form, p));
}

// Call this before opening the dialog: the check runs from the event loop, the dialog's own
// included, and queues itself again until a modal widget is up, then calls fn once.
void whenModal(std::function<void(QWidget* dialog)> fn) {
    QTimer::singleShot(0, qApp, [fn = std::move(fn)]() mutable {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            fn(dialog);
            return;
        }
        whenModal(std::move(fn));
    });
}

} // namespace TestSupport

namespace TestSupport {

DialogCloser::DialogCloser() : timer_(std::make_unique<QTimer>()) {
    // The timer fires only inside a dialog's own event loop, so it costs nothing elsewhere.
    timer_->setInterval(0);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            ++closed_;
            dialog->close();
        }
    });
    timer_->start();
}

DialogCloser::~DialogCloser() = default;

} // namespace TestSupport
