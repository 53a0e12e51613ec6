#!/usr/bin/python3
# An RFC 2217 device server as many users run one: built the way pyserial's example server is,
# on pyserial's own PortManager, so that the program is tested against that server side as it
# is (it offers ECHO, never answers SET-CONTROL 14, sends modem state notifications). It serves
# one serial device on a free loopback port, one client at a time: a second client is accepted
# by the system but waits, unanswered, until the first has gone.
#
#   pyserial_server.py --device PATH [--dir DIR] -- COMMAND...
#
# COMMAND runs with ZAFT_NET_PYSERIAL=rfc2217://127.0.0.1:PORT and ZAFT_NET_PYSERIAL_PID; the
# server stops when COMMAND ends, or on TERM or INT (which go on to COMMAND first), and COMMAND's
# exit status is returned. The device is opened at 19200 baud 8N1 and put back so after each
# client, so that only what a client sets through RFC 2217 makes the line right. With --dir,
# DIR/pyserial_server.log gets PortManager's own log (the settings each client changed) and a
# line for each client.
#
# Needs Debian's python3-serial, hence /usr/bin/python3 rather than whatever python3 is first on
# PATH.
import errno
import logging
import os
import socket
import sys
import threading

import serial
import serial.rfc2217

from command_beside import accept_each, run_command_beside

START_BAUDRATE = 19200
SERIAL_POLL_S = 0.05  # how long the copier waits on the device before it looks whether to stop


class PortWithoutModemLines(serial.Serial):
    """A pseudo-terminal has no modem lines. pyserial's open() ignores the error that setting
    them then gives, its later setters and getters do not, and PortManager uses both once a
    client agrees to RFC 2217. Here the lines behave as on a port where they are not wired: set
    in vain, read as off. Any other failure is raised as usual."""

    def _modem_call(self, call, *args):
        try:
            return call(*args)
        except OSError as error:
            if error.errno not in (errno.EINVAL, errno.ENOTTY):
                raise
            return False

    def _update_rts_state(self):
        self._modem_call(super()._update_rts_state)

    def _update_dtr_state(self):
        self._modem_call(super()._update_dtr_state)

    @property
    def cts(self):
        return self._modem_call(lambda: serial.Serial.cts.fget(self))

    @property
    def dsr(self):
        return self._modem_call(lambda: serial.Serial.dsr.fget(self))

    @property
    def ri(self):
        return self._modem_call(lambda: serial.Serial.ri.fget(self))

    @property
    def cd(self):
        return self._modem_call(lambda: serial.Serial.cd.fget(self))


class Client:
    """One connection: the device's bytes go out escaped on a thread of their own, the client's
    bytes come in through PortManager's filter on the caller's thread."""

    def __init__(self, port, conn, log):
        self.port = port
        self.conn = conn
        self.send_lock = threading.Lock()
        self.alive = True
        self.manager = serial.rfc2217.PortManager(port, self, logger=log)

    def write(self, data):
        """PortManager's connection: its answers and the device's bytes share the socket."""
        with self.send_lock:
            self.conn.sendall(data)

    def copy_from_device(self):
        while self.alive:
            try:
                data = self.port.read(self.port.in_waiting or 1)
                if data:
                    self.write(b"".join(self.manager.escape(data)))
            except (OSError, serial.SerialException):
                break
        self.alive = False

    def serve(self):
        reader = threading.Thread(target=self.copy_from_device, daemon=True)
        reader.start()
        try:
            while self.alive:
                data = self.conn.recv(1024)
                if not data:
                    break
                self.port.write(b"".join(self.manager.filter(data)))
        except (OSError, serial.SerialException):
            pass  # the client reset the connection, or its set-up failed on the device
        finally:
            self.alive = False
            reader.join()


def serve_forever(server, port, log):
    settings = port.get_settings()

    def serve_one(conn, number):
        log.info("client %d connected", number)
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            Client(port, conn, log).serve()
        except OSError as error:  # gone before PortManager's first words reached it
            log.info("client %d: %s", number, error)
        finally:
            conn.close()
            port.apply_settings(settings)
            log.info("client %d gone", number)

    accept_each(server, serve_one)


def main(argv):
    device = out_dir = None
    while argv[:1] in (["--device"], ["--dir"]) and len(argv) >= 2:
        if argv[0] == "--device":
            device = argv[1]
        else:
            out_dir = argv[1]
        argv = argv[2:]
    if device is None or argv[:1] != ["--"] or len(argv) < 2:
        sys.stderr.write("usage: pyserial_server.py --device PATH [--dir DIR] -- COMMAND...\n")
        return 2
    command = argv[1:]

    log = logging.getLogger("pyserial_server")
    log.propagate = False
    if out_dir:
        os.makedirs(out_dir, exist_ok=True)
        handler = logging.FileHandler(os.path.join(out_dir, "pyserial_server.log"), mode="w")
        handler.setFormatter(logging.Formatter("%(relativeCreated)d ms %(levelname)s %(message)s"))
        log.addHandler(handler)
        log.setLevel(logging.DEBUG)
    else:
        log.addHandler(logging.NullHandler())

    port = PortWithoutModemLines()
    port.port = device
    port.baudrate = START_BAUDRATE
    port.timeout = SERIAL_POLL_S
    try:
        port.open()
    except serial.SerialException as error:
        sys.stderr.write("pyserial_server.py: %s\n" % error)
        return 1

    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    threading.Thread(target=serve_forever, args=(server, port, log), daemon=True).start()

    env = dict(os.environ)
    env["ZAFT_NET_PYSERIAL"] = "rfc2217://127.0.0.1:%d" % server.getsockname()[1]
    env["ZAFT_NET_PYSERIAL_PID"] = str(os.getpid())
    status = run_command_beside(command, env)
    server.close()
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
