#!/usr/bin/python3
# zaft1-sim as the program meets it on its end of the terminal: a line that starts set up wrongly,
# takes bytes in at 9600 baud, flips bits when told to, never tidies up for the program, and a
# device that can go deaf or be pulled out and that tells what set-up it holds, in the words of
# the user's language. Each case runs against a simulator of its own, which must exit cleanly (no
# sanitizer report).
#
#   line_test.py SIMULATOR
import errno
import fcntl
import os
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

REQUEST = b"\xcd"
CHECKSUM_END = 0xCB
COMPLETION = 0xCE


def frame(length):
    """An upload frame with two patterns of LENGTH bits; no byte of it is a mark."""
    record = bytes(range(1, 35)) + length.to_bytes(4, "little") * 2
    pattern = bytes(i % 2 for i in range(length))
    return b"\xc8" + record + pattern + pattern


def in_locale(locale):
    """The environment with LOCALE as the one locale that counts."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LC_ALL", "LC_MESSAGES", "LANGUAGE")}
    env["LANG"] = locale
    return env


class Simulator:
    def __init__(self, program, locale):
        self.dir = tempfile.TemporaryDirectory()
        d = self.dir.name
        self.program = program
        self.link = os.path.join(d, "port")
        self.control = os.path.join(d, "control")
        self.log = os.path.join(d, "received")
        self.line_log = os.path.join(d, "line")
        self.state = os.path.join(d, "state")
        self.out = open(os.path.join(d, "out"), "w+b")
        self.err = open(os.path.join(d, "err"), "w+b")
        self.process = subprocess.Popen(
            [program, "--link", self.link, "--control", self.control, "--log", self.log,
             "--line-log", self.line_log, "--state", self.state],
            stdin=subprocess.DEVNULL, stdout=self.out, stderr=self.err, env=in_locale(locale))
        deadline = time.monotonic() + 10
        while not os.path.islink(self.link):
            if self.process.poll() is not None or time.monotonic() >= deadline:
                self.process.kill()
                self.process.wait()
                raise AssertionError("no link")
            time.sleep(0.02)

    def faults(self, text):
        # Written aside and moved into place, so that the simulator never reads it half written.
        with open(self.control + ".new", "w") as f:
            f.write(text)
        os.replace(self.control + ".new", self.control)

    def received(self):
        with open(self.log, "rb") as f:
            return f.read()

    def wait_received(self, count):
        deadline = time.monotonic() + 3
        while len(self.received()) < count:
            assert time.monotonic() < deadline, f"simulator took in {self.received().hex()}"
            time.sleep(0.01)

    def held(self):
        with open(self.state) as f:
            return f.read()

    def line_faults(self):
        with open(self.line_log, encoding="utf-8") as f:
            return f.read()

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=10)
        self.err.seek(0)
        errors = self.err.read().decode(errors="replace")
        assert status == 0 and errors == "", f"simulator exit {status}: {errors}"
        assert not os.path.lexists(self.link), "link left at exit"

    def paths(self):
        """The terminals' paths the simulator printed."""
        self.out.seek(0)
        return self.out.read().decode().split()


def open_port(path, set_up=True, purge=True):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    if set_up:
        tio = termios.tcgetattr(fd)
        tio[0:4] = [0, 0, termios.CS8 | termios.CREAD | termios.CLOCAL, 0]
        tio[4] = tio[5] = termios.B9600
        tio[6][termios.VMIN] = 1
        tio[6][termios.VTIME] = 0
        termios.tcsetattr(fd, termios.TCSANOW, tio)
    if purge:
        termios.tcflush(fd, termios.TCIOFLUSH)
    return fd


def read_until(fd, end, timeout):
    """The bytes up to and with the byte END, and when that came; None as the time without it."""
    data = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if select.select([fd], [], [], max(0, deadline - time.monotonic()))[0]:
            data += os.read(fd, 4096)
            if end is not None and end in data:
                return data, time.monotonic()
    return data, None


def read_for(fd, seconds):
    data, _ = read_until(fd, None, seconds)
    return data


def pending(fd):
    buffer = fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0")
    return int.from_bytes(buffer, sys.byteorder)


def readout(fd, timeout=2.0):
    os.write(fd, REQUEST)
    reply, at = read_until(fd, CHECKSUM_END, timeout)
    assert at is not None, f"no read-out reply: {reply.hex()}"
    return reply


def wrong_settings_until_the_program_sets_the_line(sim):
    fd = open_port(sim.link, set_up=False, purge=False)
    tio = termios.tcgetattr(fd)
    assert tio[5] == termios.B19200 and tio[4] == termios.B19200
    assert tio[2] & termios.CSTOPB and tio[2] & termios.CRTSCTS
    assert tio[0] & termios.IXON and tio[0] & termios.IXOFF
    assert tio[0] & termios.ICRNL and tio[1] & termios.OPOST and tio[3] & termios.ICANON
    assert not tio[3] & termios.ECHO
    # Canonical input would hold the reply back until a line end: only the input is set raw here.
    tio[0] &= ~termios.ICRNL
    tio[3] &= ~(termios.ICANON | termios.ISIG | termios.IEXTEN)
    termios.tcsetattr(fd, termios.TCSANOW, tio)
    readout(fd)
    lines = sim.line_faults().splitlines()
    for wrong in ("nicht 9600 Baud", "2 Stoppbits", "RTS/CTS-Flusssteuerung an",
                  "XON/XOFF-Flusssteuerung an", "gesendete Bytes umgesetzt"):
        assert f"Austausch 1: {wrong}" in lines, lines
    os.close(fd)
    fd = open_port(sim.link)
    readout(fd)
    assert sim.line_faults().splitlines() == lines, "set line still found wrong"
    os.close(fd)


# An English user's line log, help and messages are English, with no German word left; a German
# user's, or one whose locale names no language, are the German ones.
def each_user_reads_their_language(sim):
    fd = open_port(sim.link, set_up=False, purge=False)
    tio = termios.tcgetattr(fd)
    tio[0] &= ~termios.ICRNL
    tio[3] &= ~(termios.ICANON | termios.ISIG | termios.IEXTEN)
    termios.tcsetattr(fd, termios.TCSANOW, tio)
    readout(fd)
    os.close(fd)
    lines = sim.line_faults().splitlines()
    for wrong in ("not 9600 baud", "2 stop bits", "RTS/CTS flow control on",
                  "XON/XOFF flow control on", "bytes sent translated"):
        assert f"Exchange 1: {wrong}" in lines, lines
    german = ("Baud", "Stopp", "Fluss", "umgesetzt", "Austausch", "\u00e4", "\u00fc", "\u00f6")
    for locale, words in (("en_US.UTF-8", "english"), ("fr_FR.UTF-8", "english"),
                          ("de_AT.UTF-8", "german"), ("C", "german")):
        shown = subprocess.run([sim.program, "--help"], env=in_locale(locale),
                               capture_output=True, text=True)
        wrong = subprocess.run([sim.program, "--fault", "wobble"], env=in_locale(locale),
                               capture_output=True, text=True)
        assert shown.returncode == 0 and wrong.returncode == 2, f"{locale}: {wrong.stderr}"
        if words == "english":
            assert shown.stdout.startswith("Usage: zaft1-sim [OPTIONS]\n"), shown.stdout[:80]
            assert wrong.stderr == "zaft1-sim: --fault: unknown fault: wobble\n", wrong.stderr
            text = shown.stdout + wrong.stderr
            left = [w for w in german if w in text]
            assert not left, f"{locale}: German left: {left}"
        else:
            assert shown.stdout.startswith("Aufruf: zaft1-sim [OPTIONEN]\n"), shown.stdout[:80]
            assert wrong.stderr == "zaft1-sim: --fault: unbekannte St\u00f6rung: wobble\n", \
                wrong.stderr


def input_is_paced_at_9600_baud(sim):
    fd = open_port(sim.link)
    readout(fd)
    time.sleep(1)  # an idle line earns no credit for the next frame
    upload = frame(255)  # 553 bytes, 576 ms on the line
    for faults, earliest, latest in (("none", 0.54, 1.5), ("no-pace", 0.0, 0.4)):
        sim.faults(faults)
        start = time.monotonic()
        os.write(fd, upload)
        reply, at = read_until(fd, COMPLETION, 3)
        assert at is not None, f"{faults}: no reply: {reply.hex()}"
        assert earliest <= at - start <= latest, f"{faults}: reply after {at - start:.3f} s"
    assert sim.received() == REQUEST + upload * 2
    os.close(fd)


def replies_stay_on_the_line(sim):
    fd = open_port(sim.link)
    reference = readout(fd)
    # A second request waits behind the reply in flight unless drop-pending says otherwise.
    for second, replies in (("none", 2), ("drop-pending", 1)):
        sim.faults("delay=300")
        logged = len(sim.received())
        os.write(fd, REQUEST)
        sim.wait_received(logged + 1)
        sim.faults(second)
        os.write(fd, REQUEST)
        got = read_for(fd, 1.5)
        assert got == reference * replies, f"{second}: {got.hex()}"

    sim.faults("late-once=600")
    start = time.monotonic()
    os.write(fd, REQUEST)
    reply, at = read_until(fd, CHECKSUM_END, 2.5)
    assert reply == reference and 0.6 <= at - start <= 1.6, f"late by {at and at - start}"
    os.write(fd, REQUEST)
    assert read_for(fd, 1.2) == b"", "late-once answered twice"
    sim.faults("none")
    assert readout(fd) == reference  # and arms late-once again

    # The program gave up and closed the port; the late reply waits for its next opening.
    sim.faults("late-once=300")
    os.write(fd, REQUEST)
    os.close(fd)
    time.sleep(0.9)
    fd = open_port(sim.link, purge=False)
    assert read_for(fd, 0.3) == reference, "late reply lost"
    os.close(fd)


def the_state_file_says_the_set_up_held(sim):
    fd = open_port(sim.link)
    reference = readout(fd)
    initial = reference[:reference.index(b"\xca")]
    assert sim.held() == initial.hex().upper() + "\n", sim.held()
    for faults, upload, held in (("none", frame(5), frame(5)), ("forget", frame(7), frame(5))):
        sim.faults(faults)
        os.write(fd, upload)
        assert read_until(fd, COMPLETION, 2)[1] is not None, faults
        assert sim.held() == held.hex().upper() + "\n", f"{faults}: {sim.held()}"
    left = [name for name in os.listdir(sim.dir.name) if name.startswith("state")]
    assert left == ["state"], left
    os.close(fd)


def flip_turns_one_bit_of_every_byte(sim):
    fd = open_port(sim.link)
    reference = readout(fd)
    # The request goes clean; the reply, sent once the line has turned noisy, does not.
    sim.faults("delay=500")
    os.write(fd, REQUEST)
    sim.wait_received(2)
    sim.faults("flip=1")
    got = read_for(fd, 1.5)
    assert len(got) == len(reference), got.hex()
    assert all(bin(a ^ b).count("1") == 1 for a, b in zip(got, reference)), got.hex()
    # A request the line turned into another byte begins nothing.
    os.write(fd, REQUEST)
    sim.wait_received(3)
    assert bin(sim.received()[2] ^ REQUEST[0]).count("1") == 1, sim.received().hex()
    assert read_for(fd, 0.5) == b""
    sim.faults("none")
    time.sleep(0.1)
    assert readout(fd) == reference
    os.close(fd)


def a_full_terminal_loses_bytes(sim):
    fd = open_port(sim.link)
    reference = readout(fd)
    sim.faults("long-reply")
    os.write(fd, REQUEST * 20)  # 22000 bytes of replies, more than the terminal holds
    time.sleep(0.6)
    assert pending(fd) < 20 * 1100
    termios.tcflush(fd, termios.TCIFLUSH)
    sim.faults("none")
    assert readout(fd) == reference, "device still sending what the terminal could not take"
    os.close(fd)


def a_deaf_device_stalls_the_program(sim):
    fd = open_port(sim.link)
    reference = readout(fd)
    sim.faults("deaf")
    time.sleep(0.3)
    try:
        os.write(fd, REQUEST * 16)
        assert False, "a deaf device's line took bytes"
    except BlockingIOError:
        pass
    sim.faults("none")
    time.sleep(0.3)
    assert readout(fd) == reference
    assert sim.received() == REQUEST * 2, "deaf time in the log"
    os.close(fd)


def a_hang_up_leaves_a_new_terminal(sim):
    fd = open_port(sim.link)
    upload = frame(5)
    os.write(fd, upload)
    assert read_until(fd, COMPLETION, 2)[1] is not None
    reference = readout(fd)
    old = os.readlink(sim.link)
    sim.faults("hangup-after=150 delay=600")
    os.write(fd, REQUEST)
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    events = poller.poll(3000)
    assert events and events[0][1] & select.POLLHUP and events[0][1] & select.POLLERR, events
    try:
        pending(fd)
        assert False, "FIONREAD on a hung-up terminal"
    except OSError as e:
        assert e.errno == errno.EIO, e
    assert os.read(fd, 100) == b""
    sim.faults("none")
    deadline = time.monotonic() + 3
    while os.readlink(sim.link) == old:
        assert time.monotonic() < deadline, "link still on the old terminal"
        time.sleep(0.02)
    assert sim.paths() == [old, os.readlink(sim.link)], sim.paths()
    new = open_port(sim.link, set_up=False, purge=False)
    assert termios.tcgetattr(new)[5] == termios.B19200, "new terminal set up rightly"
    os.close(new)
    new = open_port(sim.link)
    time.sleep(0.8)
    assert pending(new) == 0, "the old terminal's reply came through"
    assert readout(new) == reference, "set-up lost"
    os.close(new)
    os.close(fd)


def main():
    program = sys.argv[1]
    # A stop runs the finally below, which ends the simulator of the case.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    # The German words are the ones the cases look for, the language of a locale that names none.
    cases = [(case, "C.UTF-8") for case in (
        wrong_settings_until_the_program_sets_the_line, input_is_paced_at_9600_baud,
        replies_stay_on_the_line, the_state_file_says_the_set_up_held,
        flip_turns_one_bit_of_every_byte, a_full_terminal_loses_bytes,
        a_deaf_device_stalls_the_program, a_hang_up_leaves_a_new_terminal)]
    cases.append((each_user_reads_their_language, "en_US.UTF-8"))
    failed = 0
    for case, locale in cases:
        try:
            sim = Simulator(program, locale)
        except AssertionError as e:
            failed += 1
            print(f"FAILED {case.__name__}: {e}")
            continue
        try:
            case(sim)
            sim.stop()
            print(f"ok {case.__name__}")
        except AssertionError as e:
            failed += 1
            print(f"FAILED {case.__name__}: {e}")
        finally:
            if sim.process.poll() is None:
                sim.process.kill()
                sim.process.wait()
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
