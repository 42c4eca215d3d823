"""Runs a program with standard output a pipe that nobody will read: its
read end is closed before the program starts, so that the first write
fails at once, with no reader to wait for.  SIGPIPE is as the system
gives it, or ignored with --ignore-sigpipe.

    no_reader.py [--ignore-sigpipe] PROGRAM...

Standard input and standard error are the caller's; prints the program's
exit status, 128 + N where signal N ended it, as a shell would.
"""
import os
import subprocess
import sys

command = sys.argv[1:]
ignore = command[:1] == ["--ignore-sigpipe"]
if ignore:
    command = command[1:]
read_end, write_end = os.pipe()
os.close(read_end)
# Python ignores SIGPIPE; restoring the signals gives the program the
# system's default.
status = subprocess.call(command, stdout=write_end, restore_signals=not ignore)
print(128 - status if status < 0 else status)
