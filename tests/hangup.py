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

# The kernel's numbers for read(2): a program under qemu-user reads through
# the host's, a 32-bit program on a 64-bit x86 or Arm kernel through 3.
READ = {"x86_64": {"0", "3"}, "aarch64": {"63", "3"}, "i686": {"3"}}
READ = READ[os.uname().machine]

data, out, command = sys.argv[1].encode(), sys.argv[2], sys.argv[3:]
master, slave = pty.openpty()
tty.setraw(slave)  # the bytes reach the program without a line break
deadline = time.monotonic() + 60


def waiting():
    """The number of bytes that the terminal holds for its reader."""
    pending = array.array("i", [0])
    fcntl.ioctl(slave, termios.FIONREAD, pending)
    return pending[0]


def reading(pid):
    """Whether the program is blocked in a read of its standard input; one
    that runs shows "running" here."""
    with open(f"/proc/{pid}/syscall") as f:
        call = f.read().split()
    return len(call) > 1 and call[0] in READ and int(call[1], 16) == 0


# The bytes reach the terminal before the program starts, so that once none
# are left, the program has read them all.
os.write(master, data)
while waiting() < len(data) and time.monotonic() < deadline:
    time.sleep(0.01)
pid = os.fork()
if pid == 0:
    fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.dup2(slave, 0)
    os.dup2(fd, 1)
    os.dup2(fd, 2)
    os.execvp(command[0], command)
# Hang up only while the program waits in its next read: a read that starts
# after the hang-up meets the end of the file, not the error.
done, status = os.waitpid(pid, os.WNOHANG)
while not done and (waiting() or not reading(pid)) and time.monotonic() < deadline:
    time.sleep(0.01)
    done, status = os.waitpid(pid, os.WNOHANG)
os.close(slave)
os.close(master)
if not done:
    _, status = os.waitpid(pid, 0)
print(os.waitstatus_to_exitcode(status))
