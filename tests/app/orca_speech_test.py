#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What Orca says while a blind operator works the window from the keyboard.

Run by orca_speech.sh, which gives it an X server, a private session bus and a working
folder. Starts a PulseAudio, a speech-dispatcher whose only voice is its dummy module, and
Orca with its debug log in the working folder; then the program. Each job is keys sent
with xdotool, and what Orca spoke meanwhile is read from the lines its debug log writes
for each utterance ("SPEECH OUTPUT: '...'"). Every job prints what was heard, and a job
whose words are missing fails."""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

STARTUP_S = 60  # against hangs only: the services are up in a few seconds
QUIET_S = 1.5  # Orca has finished with a key once its log stays this long unchanged
SETTLE_LIMIT_S = 30  # against a log that never settles

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def wait_for(what, test, timeout_s=STARTUP_S, interval_s=0.2):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(interval_s)
    sys.exit(f"orca_speech: {what} did not happen in {timeout_s} s")


class Services:
    """The sound server, the speech server, Orca and the program, all of this test's own,
    stopped in the reverse order at the end."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.orca_log = os.path.join(work, "orca-debug.log")
        self.pulse_socket = os.path.join(work, "pulse-native")
        self.speech_socket = os.path.join(work, "speechd.sock")

    def start(self, name, arguments, **kwargs):
        log = open(os.path.join(self.work, name + ".log"), "w")
        process = subprocess.Popen(
            arguments, stdout=log, stderr=subprocess.STDOUT, start_new_session=True, **kwargs
        )
        self.processes.append((name, process))
        return process

    def run(self, arguments, check=True):
        result = subprocess.run(arguments, capture_output=True, text=True, timeout=60)
        if check and result.returncode != 0:
            sys.exit(f"orca_speech: {' '.join(arguments)} failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def start_pulseaudio(self):
        config = os.path.join(self.work, "pulse-client.conf")
        with open(config, "w") as f:
            f.write("autospawn = no\n")
        os.environ["PULSE_CLIENTCONFIG"] = config
        os.environ["PULSE_SERVER"] = "unix:" + self.pulse_socket
        os.environ["PULSE_RUNTIME_PATH"] = os.path.join(self.work, "pulse-runtime")
        self.start(
            "pulseaudio",
            [
                "pulseaudio", "-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
                "--disallow-exit", "--use-pid-file=false", "--disable-shm=true",
                "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + self.pulse_socket,
            ],
        )
        wait_for(
            "PulseAudio answering",
            lambda: subprocess.run(["pactl", "info"], capture_output=True).returncode == 0,
        )

    def add_sound_input(self):
        """A sink to play into, and an input that hears it: Qt offers no sink's monitor as
        an input, so the input is the monitor remapped as a source of its own."""
        self.sink = "varnock_orca_test"
        self.run(["pactl", "load-module", "module-null-sink", "sink_name=" + self.sink,
                  "rate=48000"])
        source = self.sink + "_input"
        self.run(["pactl", "load-module", "module-remap-source", "source_name=" + source,
                  "master=" + self.sink + ".monitor"])
        # The name Qt offers it by: its description.
        listing = self.run(["pactl", "list", "sources"])
        block = listing.split("Name: " + source, 1)[1]
        return re.search(r"Description: (.*)", block).group(1).strip()

    def start_speech_dispatcher(self):
        """The dummy module is the only voice: it speaks no words, but Orca hands it every
        utterance as it would a real synthesiser. Its sound goes to libao's null driver,
        which takes it at once: played in real time, a cancelled utterance can hold up the
        next one, and with it Orca.

        For each utterance the module also plays a recorded notice, half a minute long,
        with the first of play, aplay and paplay that works. Here that would be paplay into
        the sink the receiver listens to, speech over the pass it is to decode. Players
        that play nothing stand first in its path."""
        with open(os.path.join(os.environ["HOME"], ".libao"), "w") as f:
            f.write("default_driver=null\n")
        silent = os.path.join(self.work, "silent-players")
        os.makedirs(silent, exist_ok=True)
        for player in ("play", "aplay", "paplay"):
            path = os.path.join(silent, player)
            with open(path, "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(path, 0o755)
        config = os.path.join(self.work, "speechd")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write(
                'AddModule "dummy" "sd_dummy" ""\n'
                'DefaultModule dummy\n'
                'AudioOutputMethod "libao"\n'
                'LogLevel 3\n'
            )
        os.environ["SPEECHD_ADDRESS"] = "unix_socket:" + self.speech_socket
        self.start(
            "speech-dispatcher",
            [
                "speech-dispatcher", "--run-single", "--timeout", "0",
                "--communication-method", "unix_socket", "--socket-path", self.speech_socket,
                "--config-dir", config, "--log-dir", self.work,
                "--pid-file", os.path.join(self.work, "speechd.pid"),
            ],
            env=dict(os.environ, PATH=silent + os.pathsep + os.environ["PATH"]),
        )
        wait_for("speech-dispatcher's socket", lambda: os.path.exists(self.speech_socket))

    def start_orca(self):
        prefs = os.path.join(self.work, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        self.start("orca", [sys.executable, __file__, "--orca", prefs, self.orca_log])
        wait_for("Orca starting", lambda: "SPEECH OUTPUT" in read(self.orca_log))

    def stop(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


# The utterance, then the voice's name and settings when they are not the default.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\S+)?\s*(?:\{.*\})?\s*$", re.M)


class Listener:
    """Reads what Orca spoke from its debug log, from a mark on."""

    def __init__(self, log):
        self.log = log
        self.mark = 0

    def settle(self):
        """Waits until Orca has stopped writing, then returns the utterances since the
        last call."""
        deadline = time.monotonic() + SETTLE_LIMIT_S
        size = -1
        quiet_since = time.monotonic()
        while time.monotonic() < deadline:
            now = os.path.getsize(self.log)
            if now != size:
                size = now
                quiet_since = time.monotonic()
            elif time.monotonic() - quiet_since >= QUIET_S:
                break
            time.sleep(0.1)
        text = read(self.log)
        heard = [m.group(1) for m in SPOKEN.finditer(text, self.mark)]
        self.mark = len(text)
        return heard

    def deluges(self, since):
        return read(self.log)[since:].count("DELUGE!")


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=30)


def press(*names):
    """Keys as a person presses them, one after the other. A chord's modifier goes down
    first and up last, a moment apart: Qt's accessibility bridge hands each key to Orca
    and back before the window sees it, and a modifier released at once can reach the
    window before the key it modified."""
    for name in names:
        *modifiers, key = name.split("+")
        for modifier in modifiers:
            xdotool("keydown", modifier)
            time.sleep(0.1)
        xdotool("key", key)
        time.sleep(0.3 if modifiers else 0.15)
        for modifier in reversed(modifiers):
            xdotool("keyup", modifier)
            time.sleep(0.1)


def window_shown(title):
    """Whether a window of this title is on screen."""
    found = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", f"^ *{title}$"],
        capture_output=True, text=True, timeout=30,
    )
    return bool(found.stdout.split())


def type_text(text):
    xdotool("type", "--delay", "150", text)


def to_clipboard(text, work):
    """Puts text on the clipboard as a program the user copied from would: xclip stays
    to hand it over and goes when the next copy replaces it."""
    path = os.path.join(work, "clipboard.txt")
    with open(path, "w") as f:
        f.write(text)
    subprocess.run(["xclip", "-selection", "clipboard", "-i", path], check=True, timeout=30)


def beacon_line(codes):
    return "BJ1SA XW XW " + " ".join(codes) + " XW XW"


# Two records; the second's channel 3 (Beacon RF Output Power) reads 111 mW, and its
# channel 6 (Linear Transponder ACG Volts) 1.76 V.
FIRST = ["TTT", "TTA", "AUA", "AUV", "EEE", "AUE", "AV6", "NNN", "AAA", "TTE", "AUV", "ETT", "T4A"]
SECOND = ["TTT", "TTA", "AUU", "AAA", "EEE", "AUE", "AB6", "NNN", "AAA", "TTE", "AUV", "ETT", "T4U"]


class Speech:
    """Jobs as steps of keys, and what Orca said for each."""

    def __init__(self, listener):
        self.listener = listener
        self.job = ""
        self.main_window = None

    def start(self, job):
        self.job = job
        print(f"\n== {job}", flush=True)

    def after(self, what, keys=(), text=None, focus=None):
        if focus:
            # As a window manager gives the window below the focus when one closes.
            xdotool("windowfocus", "--sync", focus)
        if keys:
            press(*keys)
        if text is not None:
            type_text(text)
        heard = self.listener.settle()
        print(f"  {what}: " + (" | ".join(heard) if heard else "(nothing)"), flush=True)
        return heard

    def move_to(self, what, phrase, key="Tab", limit=12):
        """Presses the key until Orca says the phrase, as a user listens for the control
        they are after; what was said on the way."""
        heard = []
        for _ in range(limit):
            step = self.after(f"{key} towards {what}", [key])
            heard += step
            if any(phrase in utterance for utterance in step):
                return heard
        fail(f"{self.job}: {what} was not reached with {key}")
        return heard

    def said(self, heard, phrase, why):
        if not any(phrase in utterance for utterance in heard):
            fail(f"{self.job}: {why}: '{phrase}' was not said")

    def not_said(self, heard, phrase, why):
        if any(phrase in utterance for utterance in heard):
            fail(f"{self.job}: {why}: '{phrase}' was said")


def repeated(utterances, longer_than=30):
    """Utterances of some length heard more than once."""
    seen, twice = set(), set()
    for utterance in utterances:
        if len(utterance) > longer_than:
            (twice if utterance in seen else seen).add(utterance)
    return sorted(twice)


def main_window_jobs(speech, work):
    speech.start("Tab through the entry row")
    tabs = []
    for k in range(1, 13):
        heard = speech.after(f"Tab to Code {k}", ["Tab"])
        speech.said(heard, f"Code {k},", "each field says its name")
        tabs += heard
    for utterance in repeated(tabs):
        fail(f"{speech.job}: said more than once: '{utterance}'")
    heard = speech.after("Tab to the first marker", ["Tab"])
    speech.said(heard, "BJ1SA", "the marker reads its text whole")
    for k in range(4):
        speech.after("Tab to the next marker", ["Tab"])

    speech.start("Typing a code")
    speech.after("Shift+Tab back to Code 3", ["shift+Tab"] * 14)
    heard = speech.after("type AUV", text="AUV")
    speech.said(heard, "123 mW", "the code's value when its third character is typed")
    heard = speech.after("Where Am I", ["KP_Enter"])
    speech.said(heard, "123 mW", "Where Am I tells the field's value")

    speech.start("Moving back erases")
    speech.after("Tab to Code 4", ["Tab"])
    heard = speech.after("Shift+Tab back to Code 3", ["shift+Tab"])
    speech.said(heard, "mpt", "a field emptied on entry says so")

    speech.start("Pasting two lines")
    to_clipboard(beacon_line(FIRST) + "\n" + beacon_line(SECOND) + "\n", work)
    # Code 4..12, the five markers, the record selector and Save lie between.
    heard = speech.after("Tab to the paste area", ["Tab"] * 17)
    speech.said(heard, "Telemetry to decode", "the paste area is reached")
    heard = speech.after("Ctrl+V", ["ctrl+v"])
    speech.said(heard, "2 records", "a paste says how many records it made")

    speech.start("Stepping the record selector")
    heard = speech.after("Shift+Tab to the selector", ["shift+Tab", "shift+Tab"])
    speech.said(heard, "Record 1 of 2", "the selector says where it stands")
    heard = speech.after("Left at the start", ["Left"])
    speech.said(heard, "Record 1 of 2", "a step past the end says where it stays")
    heard = speech.after("Right", ["Right"])
    speech.said(heard, "Record 2 of 2", "a step says the record and the count")
    heard = speech.after("Left", ["Left"])
    speech.said(heard, "Record 1 of 2", "a step says the record and the count")
    heard = speech.after("Right", ["Right"])
    speech.said(heard, "Record 2 of 2", "a step says the record and the count")

    speech.start("Save")
    heard = speech.after("Tab to Save", ["Tab"])
    speech.said(heard, "Save", "the button is reached")
    heard = speech.after("Return", ["Return"])
    speech.said(heard, "Report saved to " + os.path.join(work, "varnock_telem.txt"), "Save says where")

    speech.start("Choosing a chart channel")
    heard = speech.after("Tab to the record position", ["Tab", "Tab"])
    speech.said(heard, "2 of 2", "the record position reads whole")
    heard = speech.after("Tab to the chart", ["Tab"])
    speech.said(heard, "Transponder Temperature", "the chart says its channel")
    heard = speech.after("Tab to the chart's buttons", ["Tab"])
    speech.said(heard, "Transponder Temperature", "the chosen button says its channel")
    if sum("Telemetry Data" in utterance for utterance in heard) != 1:
        fail(f"{speech.job}: the buttons' group is not said exactly once on the way in")
    # The arrows move to the nearest button that way: channel 6 lies below channel 2.
    heard = speech.after("Down", ["Down"])
    speech.not_said(heard, "Telemetry Data", "a move within the group does not say the group")
    speech.said(heard, "Linear Transponder ACG Volts", "the next button says its channel")
    speech.said(heard, "1.76 V", "the button says its channel's value in the record shown")

    speech.start("Pasting 102 lines")
    lines = [beacon_line(FIRST if i % 2 == 0 else SECOND) for i in range(102)]
    to_clipboard("\n".join(lines) + "\n", work)
    mark = len(read(speech.listener.log))
    heard = speech.after("Shift+Tab to the paste area", ["shift+Tab"] * 3)
    speech.said(heard, "Telemetry to decode", "the paste area is reached")
    heard = speech.after("Ctrl+A, Ctrl+V", ["ctrl+a", "ctrl+v"])
    speech.said(heard, "100 records", "a paste says how many records it made")
    speech.said(heard, "only the first 100 are kept", "the notice beyond 100 records is read")
    if speech.listener.deluges(mark):
        fail(f"{speech.job}: Orca's event queue overflowed and dropped events")

    speech.start("Clearing")
    speech.move_to("CLR", "Clear pasted telemetry")
    heard = speech.after("Space", ["space"])
    speech.said(heard, "No records", "emptying the paste area says so")


def receiver_jobs(speech, services, synth):
    speech.start("The receiver with no sound input")
    heard = speech.after("Alt+F", ["alt+f"])
    heard += speech.after("L", ["l"])
    speech.said(heard, "Listen", "the window opens")
    speech.said(heard, "No sound input device found.", "the status says why nothing can start")
    heard = speech.after("Alt+S", ["alt+s"])
    speech.said(heard, "No sound input device found.", "Start with no device says why not")

    speech.start("A pass heard")
    device = services.add_sound_input()
    heard = speech.after("an input appears")
    heard += speech.move_to("the device list", "Input device", key="shift+Tab")
    speech.said(heard, device, "the chosen input device is said")
    pass_path = os.path.join(services.work, "pass.wav")
    services.run([synth, "--frames", "2", "--wpm", "22", "--snr", "15", "--lead-in", "1",
                  "--seed", "21", "-o", pass_path])
    heard = speech.after("Alt+S", ["alt+s"])
    speech.said(heard, "Listening to", "Start says what it listens to")
    player = services.start("paplay", ["paplay", "--device=" + services.sink, pass_path])
    deadline = time.monotonic() + 120
    heard = []
    while time.monotonic() < deadline and sum("Frame heard" in u for u in heard) < 2:
        heard += speech.listener.settle()
    print("  while the pass plays: " + " | ".join(heard), flush=True)
    frames = [u for u in heard if "added as a record" in u]
    if len(frames) != 2:
        fail(f"{speech.job}: {len(frames)} of 2 frames were announced")
    for utterance in heard:
        if "Frame heard" not in utterance and utterance != "notification.":
            fail(f"{speech.job}: said on its own while listening: '{utterance}'")
    player.wait(timeout=60)
    heard = speech.after("Alt+S", ["alt+s"])
    speech.said(heard, "Stopped. 2 records and 0 near misses heard.", "Stop says what was heard")
    heard = speech.after("Shift+Tab", ["shift+Tab"])
    speech.said(heard, "Input device", "Stop leaves the focus on its button")
    speech.move_to("the waterfall", "Waterfall")
    heard = speech.after("Right", ["Right"])
    speech.said(heard, " Hz", "the pitch set from the keyboard is said")

    speech.start("Escape closes the windows")
    heard = speech.after("Escape", ["Escape"])
    speech.said(heard, "Listening anywhere", "Escape on the waterfall first listens anywhere")
    speech.after("Escape again", ["Escape"])
    if window_shown("Listen"):
        fail(f"{speech.job}: Escape left the receiver window open")
    heard = speech.after("back in the main window", focus=speech.main_window)
    speech.said(heard, "Varnock frame", "the main window has the focus again")
    heard = speech.after("Info", ["alt+i"])
    speech.said(heard, "Info", "the About window opens")
    speech.after("Escape", ["Escape"])
    if window_shown("Info"):
        fail(f"{speech.job}: Escape left the About window open")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--orca":
        sys.exit(run_orca(sys.argv[2], sys.argv[3]))
    if len(sys.argv) != 4:
        sys.exit("usage: orca_speech_test.py PROGRAM SYNTH WORK")
    program, synth, work = sys.argv[1:]
    services = Services(work)
    try:
        services.start_pulseaudio()
        services.start_speech_dispatcher()
        services.start_orca()
        listener = Listener(services.orca_log)
        listener.settle()
        varnock = services.start("varnock", [program], cwd=work)
        # No window manager gives the window the focus: the test does, as a click would.
        window = subprocess.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(varnock.pid)],
            capture_output=True, text=True, timeout=STARTUP_S,
        ).stdout.split()[0]
        xdotool("windowfocus", "--sync", window)
        wait_for("the window being spoken", lambda: "Varnock" in read(services.orca_log)[listener.mark:])
        speech = Speech(listener)
        speech.main_window = window
        speech.start("The window opens")
        heard = speech.after("focus")
        speech.said(heard, "Code 0,", "the first field has the focus")
        # ORCA_SPEECH_ONLY=main or =receiver runs one group of jobs, to look into one.
        only = os.environ.get("ORCA_SPEECH_ONLY", "")
        if only != "receiver":
            main_window_jobs(speech, work)
        if only != "main":
            receiver_jobs(speech, services, synth)
        if varnock.poll() is not None:
            fail(f"the program ended with status {varnock.returncode}")
    finally:
        services.stop()
    if failures:
        sys.exit(f"orca_speech: {len(failures)} failures")
    print("orca_speech: Orca says what it should")


def run_orca(prefs, log):
    """Orca as its own command starts it, with two differences: its debug log is written
    line by line, so that the test reads each utterance as it is spoken, and it neither
    looks for nor ends other Orcas of the same user (a test beside this one, or the
    user's own screen reader)."""
    sys.argv = ["orca"]
    from orca import debug

    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(log, "w", buffering=1)
    from orca import orca

    manager = orca.getSettingsManager()
    # No braille display here: trying for one at every utterance only slows Orca down.
    manager.activate(prefs, {"enableBraille": False})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    main()
