"""Runs a program on a terminal that hangs up after some bytes, as a modem
line or a closed terminal window does: the program's next read fails.

    hangup.py BYTES OUT PROGRAM...

Standard output and standard error both go to the file OUT; prints the
program's exit status.
"""
import array
import fcntl
import os
import pty
import sys
import termios
import time
import tty

data, out, command = sys.argv[1].encode(), sys.argv[2], sys.argv[3:]
master, slave = pty.openpty()
tty.setraw(slave)  # the bytes reach the program without a line break
pid = os.fork()
if pid == 0:
    fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.dup2(slave, 0)
    os.dup2(fd, 1)
    os.dup2(fd, 2)
    os.execvp(command[0], command)
os.write(master, data)
# Hang up only once the program has taken every byte.
pending = array.array("i", [1])
deadline = time.monotonic() + 60
while pending[0] > 0 and time.monotonic() < deadline:
    time.sleep(0.05)
    fcntl.ioctl(slave, termios.FIONREAD, pending)
os.close(slave)
os.close(master)
_, status = os.waitpid(pid, 0)
print(os.waitstatus_to_exitcode(status))
