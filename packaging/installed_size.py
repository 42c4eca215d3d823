"""Sets a .deb's Installed-Size as dpkg-gencontrol counts it, in place.

    installed_size.py PACKAGE

CPack counts a directory at the size that the file system gives it (4 KiB
on ext4, a few bytes on a tmpfs), so the same files made another field on
another file system.  dpkg-gencontrol counts each file's size in KiB,
rounded up, and 1 KiB for anything else, the package's top folder
included.  Only that line of the control file changes: each member keeps
its header but for its size, each file in control.tar.gz its metadata.
"""
import gzip
import io
import math
import re
import sys
import tarfile

path = sys.argv[1]
with open(path, "rb") as f:
    data = f.read()
if not data.startswith(b"!<arch>\n"):
    sys.exit("installed_size: %s is no ar archive" % path)
members, at = [], 8
while at < len(data):
    header = data[at:at + 60]
    size = int(header[48:58])
    members.append([header, data[at + 60:at + 60 + size]])
    at += 60 + size + size % 2


def member(name):
    for m in members:
        if m[0][:16].decode().strip().rstrip("/") == name:
            return m
    sys.exit("installed_size: %s has no %s" % (path, name))


with tarfile.open(fileobj=io.BytesIO(member("data.tar.gz")[1])) as data_tar:
    size = 1 + sum(math.ceil(entry.size / 1024) if entry.isfile() else 1
                   for entry in data_tar.getmembers() if entry.name not in (".", "./"))

control = member("control.tar.gz")
out = io.BytesIO()
with tarfile.open(fileobj=io.BytesIO(control[1])) as old, \
        tarfile.open(fileobj=out, mode="w", format=old.format) as new:
    for entry in old.getmembers():
        body = old.extractfile(entry).read() if entry.isfile() else None
        if entry.name in ("./control", "control"):
            body, count = re.subn(rb"(?m)^Installed-Size: \d+$", b"Installed-Size: %d" % size, body)
            if count != 1:
                sys.exit("installed_size: %s's control file has no Installed-Size" % path)
            entry.size = len(body)
        new.addfile(entry, io.BytesIO(body) if body is not None else None)
control[1] = gzip.compress(out.getvalue(), compresslevel=9, mtime=0)
control[0] = control[0][:48] + b"%-10d" % len(control[1]) + control[0][58:]

with open(path, "wb") as f:
    f.write(b"!<arch>\n")
    for header, body in members:
        f.write(header + body + (b"\n" if len(body) % 2 else b""))
