#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays a game of the real program by ear, as a blind player would: with sound off, it hears
# only what Orca speaks (as Speech Dispatcher is given it), picks the pads from those words, presses
# them with their keys, and checks what Orca says for a new game, the steps, the presses, game
# over, the name box, the results window and the menu (whose items it also reads on the AT-SPI
# bus, as Orca finds them). Run under run-with-orca.sh.
# Usage: play-by-ear-orca.py PROGRAM [TRANSCRIPT]. Exits 0 when every check passed.
import os

import pyatspi
import subprocess
import sys
import time

PROGRAM = sys.argv[1]
TRANSCRIPT = sys.argv[2] if len(sys.argv) > 2 else None
SPEECH = os.environ["MNEMORA_ORCA_SPEECH"]
# The words for each pad's place, and the keypad digit that presses it.
PADS = {"Felső": "8", "Jobb": "6", "Alsó": "2", "Bal": "4"}
TARGET_SCORE = 5

failures = []


def check(ok, what):
    print(time.strftime("%H:%M:%S ") + ("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


class Ear:
    """What Orca has said, an utterance a line, as the speech server is given it."""

    def __init__(self):
        self.heard = []  # every utterance since the program started
        self.read_upto = 0  # utterances in the log already looked at
        self.next = 0  # the first utterance not consumed yet
        self.game_over = 0  # where the wait for game over began

    def _read(self):
        try:
            with open(SPEECH, encoding="utf-8", errors="replace") as spoken:
                lines = [line.strip().rstrip(".") for line in spoken if line.strip()]
        except FileNotFoundError:
            lines = []
        self.heard.extend(lines[self.read_upto:])
        self.read_upto = len(lines)

    def skip_all(self):
        self._read()
        self.next = len(self.heard)

    def wait_for(self, predicate, what, timeout=30.0, required=True):
        """Consumes utterances until one satisfies predicate; returns it, or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self._read()
            while self.next < len(self.heard):
                said = self.heard[self.next]
                self.next += 1
                if predicate(said):
                    return said
            time.sleep(0.05)
        if required:
            check(False, "Orca said %s within %g s" % (what, timeout))
        return None


def key(*names):
    subprocess.run(["xdotool", "key"] + list(names), check=True)


class Screen:
    """The program's objects on the accessibility bus, found by name, clicked by the mouse."""

    def __init__(self, pid):
        self.app = None
        end = time.monotonic() + 60
        while self.app is None and time.monotonic() < end:
            self.app = next((a for a in pyatspi.Registry.getDesktop(0)
                             if a is not None and a.get_process_id() == pid), None)
            time.sleep(0.2)
        if self.app is None:
            raise RuntimeError("the program does not appear on the accessibility bus")

    def find(self, name, role=None, timeout=30.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            found = pyatspi.findDescendant(
                self.app, lambda a: a is not None and a.name == name
                and (role is None or a.getRole() == role)
                and a.getState().contains(pyatspi.STATE_SHOWING))
            if found is not None:
                return found
            time.sleep(0.1)
        raise RuntimeError("no %s on the screen" % name)

    def click(self, name, role=None):
        box = self.find(name, role).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                        str(box.y + box.height // 2), "click", "1"], check=True)


def settings_file():
    folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "mnemora")
    os.makedirs(folder, exist_ok=True)
    # Sound off, the slow speed, keyboard control on; two better results, so that the player's
    # own row is the third and not the first one that a reader meets.
    with open(os.path.join(folder, "settings.reg"), "w", encoding="utf-8") as f:
        f.write("Windows Registry Editor Version 5.00\n\n"
                "[HKEY_CURRENT_USER\\Software\\Mnemora]\n"
                '"Sound"=dword:00000000\n"SoundDif"=dword:00000000\n'
                '"Speed"=dword:00000001\n"Keys"=dword:00000001\n'
                '"Name1"="Bea"\n"Ctr1"=dword:00000032\n'
                '"Name2"="Csaba"\n"Ctr2"=dword:00000028\n')


def main():
    settings_file()
    ear = Ear()
    ear.skip_all()
    game = subprocess.Popen([PROGRAM])
    try:
        screen = Screen(game.pid)
        print(time.strftime("%H:%M:%S ") + "found the program on the bus", flush=True)
        play(ear)
        menu_states(screen)
        menu_by_keys(ear)
    finally:
        game.terminate()
        game.wait(timeout=30)
        if TRANSCRIPT:
            ear._read()
            with open(TRANSCRIPT, "w", encoding="utf-8") as f:
                f.write("\n".join(ear.heard) + "\n")
    print("%d checks failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


def play(ear):
    ear.wait_for(lambda s: s.startswith("Start!"), "the Start! button when the window opens")
    key("F2")
    check(ear.wait_for(lambda s: s == "Új teszt", "a new game") is not None,
          "a new game is announced")
    score = 0
    round_length = 0
    while score < TARGET_SCORE:
        round_length += 1
        steps = []
        while len(steps) < round_length:
            said = ear.wait_for(lambda s: s in PADS or s.startswith("Vége"), "a lit step")
            if said is None or said.startswith("Vége"):
                check(False, "round %d shows its %d steps" % (round_length, round_length))
                return
            steps.append(said)
        print("round %d: heard %s" % (round_length, ", ".join(steps)), flush=True)
        if ear.wait_for(lambda s: s == "Ön jön", "that it is the player's turn") is None:
            return
        for step in steps:
            key(PADS[step])
            score += 1
            expected = "%s, %d pont" % (step, score)
            said = ear.wait_for(lambda s: s == expected or s.startswith("Vége"),
                                "the press confirmed")
            if said != expected:
                check(False, "the press of %s is confirmed as %r" % (step, expected))
                return
    check(True, "reached %d points from the announcements alone" % score)

    # A wrong press: the first step of the next round, answered by another pad.
    round_length += 1
    first = ear.wait_for(lambda s: s in PADS, "the next round's first step")
    if first is None:
        return
    for _ in range(round_length - 1):
        ear.wait_for(lambda s: s in PADS, "a lit step")
    ear.wait_for(lambda s: s == "Ön jön", "that it is the player's turn")
    wrong = next(word for word in PADS if word != first)
    key(PADS[wrong])
    # The score enters the table third: the name box comes up, then the results window.
    box = ear.wait_for(lambda s: "Gratulálunk!" in s, "the name box")
    check(box is not None and ("%d pont" % score) in box, "the name box tells the score")
    key("Return")
    # The row reads "3. Névtelen, 6 pont, új eredmény"; the speech server takes "3." apart.
    ear.wait_for(lambda s: s.startswith("OK"), "the results window's OK button")
    row = ear.wait_for(lambda s: "%d pont, új eredmény" % score in s,
                       "the player's row in the results window")
    check(row is not None and ear.heard[ear.next - 2] in ("3", "3."),
          "the results window tells the player's own row, the third")
    key("Return")
    ear.game_over = ear.next
    over = ear.wait_for(lambda s: s.startswith("Vége"), "game over")
    check(over == "Vége, %d pont" % score, "game over is announced with the score")


def menu_by_keys(ear):
    """The settings menu through the keyboard, as Orca speaks it."""
    # The main window is back once Start! has the focus again, which Orca may have told before
    # or after game over.
    if not any(s.startswith("Start!") for s in ear.heard[ear.game_over:]):
        ear.wait_for(lambda s: s.startswith("Start!"), "the focus back on Start!", timeout=10)
    key("F10")
    check(ear.wait_for(lambda s: s.startswith("Teszt"), "the menu bar after F10") is not None,
          "F10 opens the menu bar")
    key("Right")  # the settings menu opens on Sebesség
    spoken = []
    for _ in range(3):
        key("Down")
        said = ear.wait_for(lambda s: s.split(" ")[0] in ("Billentyűk", "Hangjelzés", "Különböző"),
                            "a menu item")
        spoken.append(said or "")
    greyed = ear.next  # what Orca says next about the greyed-out item
    key("Down")
    spoken.append(ear.wait_for(lambda s: s.startswith("Sebesség"), "Sebesség") or "")
    print("menu items heard: %s" % spoken, flush=True)
    check(spoken[0] == "Billentyűk check box checked", "a ticked item is spoken as checked")
    check(spoken[1] == "Hangjelzés check box not checked",
          "an unticked item is spoken as not checked")
    check(spoken[2] == "Különböző hangmagasság check box not checked"
          and ear.heard[greyed] == "grayed",
          "a greyed-out item is reached and spoken as unavailable")
    check(spoken[3] == "Sebesség collapsed", "an item with a submenu is spoken as one")
    # Ticking an item confirms its new state.
    key("Up", "Up", "Up")
    ear.wait_for(lambda s: s.startswith("Billentyűk"), "Billentyűk again")
    key("Return")
    check(ear.wait_for(lambda s: s == "Billentyűk: kikapcsolva", "the new state") is not None,
          "ticking an item confirms its new state")


def menu_states(screen):
    """The settings menu's items as Orca reads them: their roles and states on the bus."""
    keys = pyatspi.findDescendant(screen.app, lambda a: a is not None and a.name == "Billentyűk")
    sound = pyatspi.findDescendant(screen.app, lambda a: a is not None and a.name == "Hangjelzés")
    pitch = pyatspi.findDescendant(screen.app,
                                   lambda a: a is not None and a.name == "Különböző hangmagasság")
    speed = pyatspi.findDescendant(screen.app, lambda a: a is not None and a.name == "Sebesség"
                                   and a.getRole() != pyatspi.ROLE_POPUP_MENU)
    slow = pyatspi.findDescendant(screen.app, lambda a: a is not None and a.name == "Lassú")
    check(keys is not None and keys.getRole() == pyatspi.ROLE_CHECK_BOX
          and keys.getState().contains(pyatspi.STATE_CHECKED),
          "a ticked item is a check box, checked")
    check(sound is not None and sound.getRole() == pyatspi.ROLE_CHECK_BOX
          and not sound.getState().contains(pyatspi.STATE_CHECKED),
          "an unticked item is a check box, not checked")
    check(pitch is not None and not pitch.getState().contains(pyatspi.STATE_SENSITIVE),
          "a greyed-out item is unavailable")
    check(speed is not None and speed.getState().contains(pyatspi.STATE_EXPANDABLE),
          "an item with a submenu is expandable")
    check(slow is not None and slow.getRole() == pyatspi.ROLE_RADIO_BUTTON
          and slow.getState().contains(pyatspi.STATE_CHECKED),
          "the speed ticked is a radio button, checked")


if __name__ == "__main__":
    sys.exit(main())
