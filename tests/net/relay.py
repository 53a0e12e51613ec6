#!/usr/bin/python3
# A TCP relay that holds each direction's bytes back by a fixed delay: a device server far away
# on a slow network, in front of one on the loopback. It listens on a free loopback port and
# serves any number of connections, each on threads of its own with a connection of its own to
# the target.
#
#   relay.py (--to HOST:PORT | --to-env VARIABLE) --delay-ms N [--jitter-ms J] [--tunnel]
#            [--dir DIR] -- COMMAND...
#
# --to-env takes the target from an environment variable that an outer wrapper set, a scheme
# in front of it dropped (ZAFT_NET_RAW=socket://127.0.0.1:P of tools/ser2net-run).
#
# COMMAND runs with ZAFT_NET_RELAY=127.0.0.1:PORT (no scheme: the caller adds the one the target
# speaks, rfc2217:// or socket://) and ZAFT_NET_RELAY_PID; the relay stops when COMMAND ends, or
# on TERM or INT (which go on to COMMAND first), and COMMAND's exit status is returned.
#
# What arrives from one side goes out to the other N ms after it arrived, in order; the end of one
# direction (its sender shut it down or closed) is passed on N ms later, so that a server that
# says something and closes is heard out. With --jitter-ms each stretch of bytes is held back N ms
# give or take up to J ms, by chance (seeded, the same series for every run), and never overtakes
# the one before: a path whose delay varies, as TCP delivers it. A reset, or a target that cannot be reached, closes
# both sides at once. The delay is a latency, not a limit of throughput.
#
# The relay connects to the target as soon as a client has connected to it: a far end that hears
# of a new client before the last one's close, as a forwarder of its own beside the server would.
# With --tunnel the connect travels the path first (N ms), as through an SSH tunnel, whose
# channel is opened by a message behind the last one's close on the same stream. With --dir,
# DIR/relay.log gets a line for each connection: when it came, when each direction ended and why.
import collections
import os
import random
import socket
import sys
import threading
import time

from command_beside import accept_each, run_command_beside

files_lock = threading.Lock()


def note(out_dir, number, text):
    if out_dir:
        with files_lock, open(os.path.join(out_dir, "relay.log"), "a") as f:
            f.write("%.3f connection %d: %s\n" % (time.monotonic(), number, text))


class Direction:
    """One direction of one connection: bytes read from src wait in due order until their time
    has come and are then sent to dst. None in the queue stands for the end of src."""

    def __init__(self, name, src, dst, delay, jitter, link):
        self.name = name
        self.src = src
        self.dst = dst
        self.delay = delay
        self.jitter = jitter
        self.chance = random.Random(len(name))
        self.last_due = 0.0
        self.link = link
        self.queue = collections.deque()
        self.src_ended = False
        self.ready = threading.Condition()

    def put(self, data, arrived=None):
        with self.ready:
            held = self.delay + self.chance.uniform(-self.jitter, self.jitter)
            arrived = time.monotonic() if arrived is None else arrived
            self.last_due = max(self.last_due, arrived + held)
            self.src_ended = self.src_ended or data is None
            self.queue.append((self.last_due, data))
            self.ready.notify()

    def read(self):
        if self.src_ended:
            return  # the end came before the target was reached
        try:
            while True:
                data = self.src.recv(65536)
                self.put(data or None)
                if not data:
                    return
        except OSError as error:
            self.link.broken(self.name, error)
            self.put(None)

    def write(self):
        try:
            while True:
                with self.ready:
                    while not self.queue and not self.link.closed:
                        self.ready.wait()
                    if self.link.closed:
                        return
                    due, data = self.queue[0]
                left = due - time.monotonic()
                if left > 0:
                    time.sleep(left)
                    continue
                with self.ready:
                    self.queue.popleft()
                if data is None:
                    self.dst.shutdown(socket.SHUT_WR)
                    self.link.ended(self.name)
                    return
                self.dst.sendall(data)
        except OSError as error:
            self.link.broken(self.name, error)


class Link:
    """A client's connection and the relay's own to the target, with their two directions."""

    def __init__(self, client, target, delay, jitter, number, out_dir):
        self.client = client
        self.target = target
        self.number = number
        self.out_dir = out_dir
        self.lock = threading.Lock()
        self.open_directions = 2
        self.closed = False
        self.directions = [Direction("client to target", client, target, delay, jitter, self),
                           Direction("target to client", target, client, delay, jitter, self)]

    def start(self):
        for d in self.directions:
            threading.Thread(target=d.read, daemon=True).start()
            threading.Thread(target=d.write, daemon=True).start()

    def ended(self, name):
        note(self.out_dir, self.number, name + " ended")
        with self.lock:
            self.open_directions -= 1
            last = self.open_directions == 0
        if last:
            self.close()

    def broken(self, name, error):
        note(self.out_dir, self.number, "%s broken: %s" % (name, error))
        self.close()

    def close(self):
        with self.lock:
            if self.closed:
                return
            self.closed = True
        note(self.out_dir, self.number, "closed")
        for s in (self.client, self.target):
            try:
                s.shutdown(socket.SHUT_RDWR)  # wakes the readers
            except OSError:
                pass
            s.close()
        for d in self.directions:  # and the writers
            with d.ready:
                d.ready.notify()


def read_for(client, seconds):
    """What the client sends in the next seconds, each piece with when it came (None: its end)."""
    early = []
    end = time.monotonic() + seconds
    while time.monotonic() < end and (not early or early[-1][1] is not None):
        client.settimeout(max(end - time.monotonic(), 0.001))
        try:
            data = client.recv(65536)
        except socket.timeout:
            break
        except OSError:
            data = b""
        early.append((time.monotonic(), data or None))
    client.settimeout(None)
    return early


def relay(client, target_address, delay, jitter, connect_delay, number, out_dir):
    # What the client sends while the connect travels keeps the time it came.
    early = read_for(client, connect_delay) if connect_delay > 0 else []
    try:
        target = socket.create_connection(target_address)
    except OSError as error:
        note(out_dir, number, "target not reached: %s" % error)
        client.close()
        return
    for s in (client, target):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    link = Link(client, target, delay, jitter, number, out_dir)
    for arrived, data in early:
        link.directions[0].put(data, arrived)
    link.start()


def listen(server, target_address, delay, jitter, connect_delay, out_dir):
    def start_relay(client, number):
        note(out_dir, number, "connected")
        threading.Thread(target=relay,
                         args=(client, target_address, delay, jitter, connect_delay, number,
                               out_dir),
                         daemon=True).start()

    accept_each(server, start_relay)


def main(argv):
    target = delay_ms = out_dir = None
    jitter_ms = "0"
    tunnel = False
    options = (["--to"], ["--to-env"], ["--delay-ms"], ["--jitter-ms"], ["--dir"])
    while argv[:1] == ["--tunnel"] or (argv[:1] in options and len(argv) >= 2):
        if argv[0] == "--tunnel":
            tunnel, argv = True, argv[1:]
            continue
        option, value, argv = argv[0], argv[1], argv[2:]
        if option == "--to":
            target = value
        elif option == "--to-env":
            target = os.environ.get(value, "").split("://")[-1] or None
        elif option == "--delay-ms":
            delay_ms = value
        elif option == "--jitter-ms":
            jitter_ms = value
        else:
            out_dir = value
    usage = ("usage: relay.py (--to HOST:PORT | --to-env VARIABLE) --delay-ms N [--jitter-ms J] "
             "[--tunnel] [--dir DIR] -- COMMAND...\n")
    if target is None or delay_ms is None or argv[:1] != ["--"] or len(argv) < 2:
        sys.stderr.write(usage)
        return 2
    host, _, port = target.rpartition(":")
    if (not host or not port.isdigit() or not delay_ms.isdigit() or not jitter_ms.isdigit()
            or int(jitter_ms) > int(delay_ms)):
        sys.stderr.write(usage)
        return 2
    command = argv[1:]
    if out_dir:
        os.makedirs(out_dir, exist_ok=True)
        open(os.path.join(out_dir, "relay.log"), "w").close()

    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    threading.Thread(target=listen,
                     args=(server, (host.strip("[]"), int(port)), int(delay_ms) / 1000.0,
                           int(jitter_ms) / 1000.0, int(delay_ms) / 1000.0 if tunnel else 0.0,
                           out_dir),
                     daemon=True).start()

    env = dict(os.environ)
    env["ZAFT_NET_RELAY"] = "127.0.0.1:%d" % server.getsockname()[1]
    env["ZAFT_NET_RELAY_PID"] = str(os.getpid())
    status = run_command_beside(command, env)
    server.close()
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
