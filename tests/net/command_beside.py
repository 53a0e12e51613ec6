# The end of each of the test servers here: the command runs with the server's variables and the
# server lives as long as it does.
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
