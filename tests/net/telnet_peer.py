#!/usr/bin/python3
# Telnet servers that misbehave in the ways a network serial port can, for the tests of the
# program's RFC 2217 client. One listener per mode on a free loopback port; each serves any
# number of connections, each on a thread of its own.
#
#   telnet_peer.py [--dir DIR] -- COMMAND...
#
# COMMAND runs with ZAFT_PEER_<MODE>=rfc2217://127.0.0.1:PORT for each mode (upper case, "-" as
# "_"); its exit status is returned. With --dir (given to COMMAND as ZAFT_PEER_DIR), DIR/<mode>.received gets the raw bytes each
# connection received and DIR/<mode>.log a line for each Telnet command either end sent, so that
# a test can tell how the client answered (for instance "client DONT ECHO").
#
# Modes:
#   good             agrees to BINARY, SGA and COM-PORT-OPTION and answers each COM port command
#                    c with c+100 and the value asked for; drops data
#   never-confirm    agrees as good does but never answers a COM port command
#   refuse-com-port  answers WILL COM-PORT-OPTION with DONT
#   refuse-binary    answers WILL BINARY with DONT and DO BINARY with WONT
#   offer-echo       good, but offers WILL ECHO at once; echoes data if the client agrees
#   wrong-baud       good, but confirms every SET-BAUDRATE with 19200
#   endless-sb       once COM-PORT-OPTION is agreed, opens a subnegotiation that never ends
#   endless-sb-later good until the first data byte (the exchange has begun), then as endless-sb
#   line-error       good, and answers each data byte with a framing error of the line
#                    (NOTIFY-LINESTATE) and then a read-out reply that is whole, with its checksum
#                    right (an empty set-up): only the line's report tells that it may be corrupted
#   close-at-once    closes each connection at once
#   busy             sends "Port already in use" and closes, as ser2net does for a second client
#   not-telnet       sends "hello\r\n" every 100 ms and no Telnet command at all
#   silent           sends nothing
#   flood            good until the first data byte (the exchange has begun), then IAC NOP without
#                    end, as fast as the client takes it: a stream that decodes to no data
#   flood-before     from the moment it accepts, data bytes without end (never an IAC) as fast as
#                    the client takes them; never negotiates
#   noisy-checksum   never negotiates; from the first data byte (the exchange has begun), data
#                    without end, as a raw port on a noisy line might pass on: bytes that are no
#                    mark, digit, zero or IAC, and after every 207 of them a checksum text with a
#                    sign and a completion mark (CA 2D 31 32 CB CE), which no device sends
#   say-and-reset    answers the client's first negotiation, says "Device open failure: ..." and
#                    resets the connection, as ser2net in front of a device it cannot open
import os
import select
import socket
import struct
import sys
import threading
import time

from command_beside import accept_each, run_command_beside

IAC, SB, SE, WILL, WONT, DO, DONT, NOP = 255, 250, 240, 251, 252, 253, 254, 241
BINARY, ECHO, SGA, COM_PORT = 0, 1, 3, 44
SET_BAUDRATE = 1
SERVER_OFFSET = 100  # a server's answer to COM port command c is c + 100

VERBS = {WILL: "WILL", WONT: "WONT", DO: "DO", DONT: "DONT"}
OPTIONS = {BINARY: "BINARY", ECHO: "ECHO", SGA: "SGA", COM_PORT: "COM-PORT-OPTION"}

MODES = ["good", "never-confirm", "refuse-com-port", "refuse-binary", "offer-echo", "wrong-baud",
         "endless-sb", "endless-sb-later", "line-error", "close-at-once", "busy", "not-telnet", "silent",
         "flood", "flood-before", "noisy-checksum", "say-and-reset"]
# Modes that answer nothing at all, whatever the client sends.
MUTE = {"not-telnet", "silent", "flood-before", "noisy-checksum"}

# What the client may switch on: its own options (it sends WILL) and ours (it sends DO).
AGREE_WILL = {BINARY, SGA, COM_PORT}
AGREE_DO = {BINARY, SGA}
REFUSED = {
    "refuse-com-port": ({COM_PORT}, set()),
    "refuse-binary": ({BINARY}, {BINARY}),
}

# What a streaming mode sends without end, in the blocks it sends it in: never an IAC inside a
# subnegotiation, so that it never ends; the floods in blocks as large as a send takes at once.
FILLERS = {
    "endless-sb": bytes(range(IAC)) * 16,
    "endless-sb-later": bytes(range(IAC)) * 16,
    "flood": bytes([IAC, NOP]) * 32768,
    "flood-before": bytes(range(IAC)) * 256,
    "noisy-checksum":
        (bytes(range(0x3A, 0x7F)) * 3 + bytes([0xCA, 0x2D, 0x31, 0x32, 0xCB, 0xCE])) * 64,
}

files_lock = threading.Lock()


def escape(value):
    """VALUE as it goes inside a subnegotiation, or as data: each 255 doubled."""
    return value.replace(b"\xff", b"\xff\xff")


def describe(verb, option):
    return "%s %s" % (VERBS[verb], OPTIONS.get(option, str(option)))


def new_connection(mode, number, out_dir):
    refuse_will, refuse_do = REFUSED.get(mode, (set(), set()))
    return {
        "mode": mode, "number": number, "dir": out_dir,
        "state": "data", "verb": 0, "sb": bytearray(),  # the parser of the client's stream
        "will": AGREE_WILL - refuse_will, "do": AGREE_DO - refuse_do,
        "them": set(), "us": set(),  # options switched on, the client's and ours
        "offered": set(),            # our WILLs still unanswered
        "out": bytearray(), "streaming": mode == "flood-before",
    }


def note(c, text):
    if c["dir"]:
        with files_lock, open(os.path.join(c["dir"], c["mode"] + ".log"), "a") as f:
            f.write("connection %d: %s\n" % (c["number"], text))


def record(c, data):
    if c["dir"]:
        with files_lock, open(os.path.join(c["dir"], c["mode"] + ".received"), "ab") as f:
            f.write(data)


def send_verb(c, verb, option):
    note(c, "server " + describe(verb, option))
    c["out"] += bytes([IAC, verb, option])


def negotiate(c, verb, option):
    """Answers the client's VERB for OPTION. An option already in the state asked for gets no
    answer, or two ends that both answer every command would loop forever."""
    note(c, "client " + describe(verb, option))
    if c["mode"] in MUTE or c["streaming"]:
        return
    ours = verb in (DO, DONT)
    enabled = c["us"] if ours else c["them"]
    agreed = c["do"] if ours else c["will"]
    yes, no = (WILL, WONT) if ours else (DO, DONT)
    if verb in (WILL, DO):
        if ours and option in c["offered"]:  # the answer to our own offer
            c["offered"].discard(option)
            enabled.add(option)
        elif option not in agreed:
            send_verb(c, no, option)
        elif option not in enabled:
            enabled.add(option)
            send_verb(c, yes, option)
            if option == COM_PORT and c["mode"] == "endless-sb":
                note(c, "server SB COM-PORT-OPTION, never ended")
                c["out"] += bytes([IAC, SB, COM_PORT])
                c["streaming"] = True
    else:
        if ours:
            c["offered"].discard(option)
        if option in enabled:
            enabled.discard(option)
            send_verb(c, no, option)


def subnegotiate(c, payload):
    note(c, "client SB " + payload.hex(" "))
    if c["mode"] in MUTE or c["mode"] == "never-confirm" or c["streaming"]:
        return
    if len(payload) < 2 or payload[0] != COM_PORT or COM_PORT not in c["them"]:
        return
    command, value = payload[1], payload[2:]
    if command >= SERVER_OFFSET:
        return
    if command == SET_BAUDRATE and c["mode"] == "wrong-baud":
        value = (19200).to_bytes(4, "big")
    answer = bytes([COM_PORT, command + SERVER_OFFSET]) + value
    note(c, "server SB " + answer.hex(" "))
    c["out"] += bytes([IAC, SB]) + escape(answer) + bytes([IAC, SE])


def data_byte(c, byte):
    if c["mode"] == "line-error":
        note(c, "server SB NOTIFY-LINESTATE framing error, then a reply")
        c["out"] += bytes([IAC, SB, COM_PORT, 6 + SERVER_OFFSET, 0x08, IAC, SE])
        c["out"] += bytes([0xC8]) + bytes(42) + bytes([0xC9, 0xCA]) + b"0" + bytes([0xCB])
    if c["mode"] == "endless-sb-later" and not c["streaming"]:
        note(c, "server SB COM-PORT-OPTION after the first data byte, never ended")
        c["out"] += bytes([IAC, SB, COM_PORT])
        c["streaming"] = True
    if c["mode"] == "flood" and not c["streaming"]:
        note(c, "server IAC NOP without end from the first data byte")
        c["streaming"] = True
    if c["mode"] == "noisy-checksum" and not c["streaming"]:
        note(c, "server noise without end from the first data byte")
        c["streaming"] = True
    if ECHO in c["us"]:  # only offer-echo ever switches ECHO on, and only if the client agreed
        c["out"] += escape(bytes([byte]))


def parse(c, byte):
    """Steps the parser of the client's stream by one byte."""
    state = c["state"]
    if state == "data":
        if byte == IAC:
            c["state"] = "iac"
        else:
            data_byte(c, byte)
    elif state == "iac":
        c["state"] = "data"
        if byte == IAC:
            data_byte(c, byte)
        elif byte in VERBS:
            c["verb"] = byte
            c["state"] = "verb"
        elif byte == SB:
            c["sb"].clear()
            c["state"] = "sb"
        else:
            note(c, "client IAC %d" % byte)  # NOP, GA and the like: nothing to answer
    elif state == "verb":
        c["state"] = "data"
        negotiate(c, c["verb"], byte)
    elif state == "sb":
        if byte == IAC:
            c["state"] = "sb-iac"
        else:
            c["sb"].append(byte)
    elif state == "sb-iac":
        if byte == IAC:
            c["sb"].append(IAC)
            c["state"] = "sb"
        elif byte == SE:
            c["state"] = "data"
            subnegotiate(c, bytes(c["sb"]))
        else:
            # A command inside a subnegotiation ends it unfinished; the command still counts.
            note(c, "client SB %s cut short" % c["sb"].hex(" "))
            c["state"] = "iac"
            parse(c, byte)


def serve(conn, mode, number, out_dir):
    c = new_connection(mode, number, out_dir)
    note(c, "connected")
    try:
        if mode == "close-at-once":
            return
        if mode == "busy":
            conn.sendall(b"Port already in use\r\n")
            # Read what the client sent before closing: closing over unread bytes resets the
            # connection, and the client might lose the text.
            conn.shutdown(socket.SHUT_WR)
            conn.settimeout(2)
            data = conn.recv(4096)
            while data:
                record(c, data)
                data = conn.recv(4096)
            return
        if mode == "say-and-reset":
            # ser2net in front of a device it cannot open: it answers the negotiation, says why
            # and is gone, over bytes of the client's it has not read, which resets the
            # connection: the client's next write fails, after the words have come.
            conn.settimeout(2)
            data = conn.recv(4096)
            record(c, data)
            for byte in data:
                parse(c, byte)
            conn.sendall(bytes(c["out"]) + b"Device open failure: Value or file not found\r\n")
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            return
        if mode == "offer-echo":
            send_verb(c, WILL, ECHO)
            c["offered"].add(ECHO)
        conn.setblocking(False)
        filler = FILLERS.get(mode, b"")
        if c["streaming"]:
            note(c, "server data without end from the start")
        next_hello = time.monotonic()
        while True:
            writing = [conn] if c["out"] or c["streaming"] else []
            readable, writable, _ = select.select([conn], writing, [], 0.1)
            if readable:
                data = conn.recv(65536)
                if not data:
                    break
                record(c, data)
                for byte in data:
                    parse(c, byte)
            if mode == "not-telnet" and time.monotonic() >= next_hello:
                c["out"] += b"hello\r\n"
                next_hello += 0.1
            if writable:
                if c["streaming"] and not c["out"]:
                    c["out"] += filler
                try:
                    del c["out"][:conn.send(c["out"])]
                except BlockingIOError:
                    pass
    except OSError as error:  # the client reset the connection, or stopped reading for good
        note(c, "ended: %s" % error)
    finally:
        note(c, "closed")
        conn.close()


def listen(server, mode, out_dir):
    accept_each(server, lambda conn, number: threading.Thread(
        target=serve, args=(conn, mode, number, out_dir), daemon=True).start())


def main(argv):
    out_dir = None
    if argv[:1] == ["--dir"] and len(argv) >= 2:
        out_dir, argv = argv[1], argv[2:]
    if argv[:1] != ["--"] or len(argv) < 2:
        sys.stderr.write("usage: telnet_peer.py [--dir DIR] -- COMMAND...\n")
        return 2
    command = argv[1:]
    if out_dir:
        os.makedirs(out_dir, exist_ok=True)
        for mode in MODES:
            for suffix in (".received", ".log"):
                open(os.path.join(out_dir, mode + suffix), "wb").close()

    env = dict(os.environ)
    if out_dir:
        env["ZAFT_PEER_DIR"] = os.path.abspath(out_dir)
    servers = []
    for mode in MODES:
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(8)
        servers.append(server)
        name = "ZAFT_PEER_" + mode.upper().replace("-", "_")
        env[name] = "rfc2217://127.0.0.1:%d" % server.getsockname()[1]
        threading.Thread(target=listen, args=(server, mode, out_dir), daemon=True).start()

    status = run_command_beside(command, env)
    for server in servers:
        server.close()
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
