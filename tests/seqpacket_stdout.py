"""Runs a program with a SOCK_SEQPACKET socket as its standard output, which
keeps each write a record of its own, as some outputs do that are not
streams: prints the records, one a line, as Python byte strings, then the
program's exit status.

    seqpacket_stdout.py INPUT PROGRAM...

INPUT, with escapes as printf's, is the program's standard input.
"""
import socket
import subprocess
import sys

mine, its = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
data = sys.argv[1].encode().decode("unicode_escape").encode("latin-1")
process = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stdout=its, stderr=subprocess.DEVNULL)
its.close()
process.communicate(data, timeout=60)
while True:
    record = mine.recv(1 << 20)
    if not record:
        break
    print(record)
print(process.returncode)
