# What each of the test servers here shares: taking its clients in, and its end, where the command
# runs with the server's variables and the server lives as long as it does.
import signal
import subprocess


def run_command_beside(command, env):
    """Runs command with env and gives its exit status; an interrupt or a stop goes on to the
    command first, whose status is then returned as usual (128 + N for a signal)."""
    child = subprocess.Popen(command, env=env)
    for sig in (signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, lambda number, _: child.send_signal(number))
    status = child.wait()
    return status if status >= 0 else 128 - status


def accept_each(server, handle):
    """Calls handle(connection, number) for each client, numbered from 1, until the listening
    socket is closed at exit."""
    number = 0
    while True:
        try:
            conn, _ = server.accept()
        except OSError:  # closed at exit
            return
        number += 1
        handle(conn, number)
