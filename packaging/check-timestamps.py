"""Checks that every time stamp in the packages is EPOCH: the file times in
the .deb (its ar members and both tar archives), the .rpm's build time and
file times, the .tar.gz's file times, the zip's entries (UTC, two-second
steps), the MSI's summary times, in2cm.exe's link time, and each gzip
header's time unless it has none (0).

    check-timestamps.py EPOCH FILE...

Exits 0 when every stamp is EPOCH, 1 otherwise.
"""
import datetime
import io
import struct
import subprocess
import sys
import tarfile
import zipfile

epoch, files = int(sys.argv[1]), sys.argv[2:]
failures = []


def want(stamps, what):
    """stamps: (name, seconds) pairs, all of which must be EPOCH."""
    wrong = [(name, t) for name, t in stamps if t != epoch]
    if not stamps:
        failures.append(what + ": no time stamp found")
    for name, t in wrong:
        failures.append("%s: %s is %s, want %d" % (what, name, t, epoch))
    print("%s %s: %d time stamps" % ("FAIL" if wrong or not stamps else "ok  ", what, len(stamps)))


def tar_stamps(data, what):
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return [(what + ":" + m.name, int(m.mtime)) for m in tar.getmembers()]


def gzip_stamp(data, what):
    """A gzip header's time, unless it is 0, which says it has none."""
    t = struct.unpack("<I", data[4:8])[0]
    return [(what + " (gzip header)", t)] if t != 0 else []


for path in files:
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".deb"):
        stamps, at = [], 8
        while at < len(data):
            name = data[at:at + 16].decode().strip().rstrip("/")
            mtime = int(data[at + 16:at + 28].decode().strip())
            size = int(data[at + 48:at + 58].decode().strip())
            member = data[at + 60:at + 60 + size]
            stamps.append((name, mtime))
            if ".tar" in name:
                stamps += tar_stamps(member, name)
                if name.endswith(".gz"):
                    stamps += gzip_stamp(member, name)
            at += 60 + size + size % 2
        want(stamps, path)
    elif path.endswith(".rpm"):
        def query(fmt):
            return subprocess.run(["rpm", "-qp", "--qf", fmt, path], check=True,
                                  capture_output=True, text=True).stdout.split()
        stamps = [("BUILDTIME", int(query("%{BUILDTIME}")[0]))]
        stamps += [("FILEMTIMES " + n, int(t)) for n, t in
                   zip(query("[%{FILENAMES}\n]"), query("[%{FILEMTIMES}\n]"))]
        want(stamps, path)
    elif path.endswith(".tar.gz"):
        want(gzip_stamp(data, path) + tar_stamps(data, path), path)
    elif path.endswith(".zip"):
        stamps = []
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                when = datetime.datetime(*info.date_time, tzinfo=datetime.timezone.utc)
                stamps.append((info.filename, int(when.timestamp())))
        want(stamps, path)
    elif path.endswith(".msi"):
        # The summary's times, as msiinfo prints them in UTC.
        out = subprocess.run(["msiinfo", "suminfo", path], check=True, capture_output=True, text=True,
                             env={"TZ": "UTC", "LC_ALL": "C", "PATH": "/usr/bin:/bin"}).stdout
        stamps = []
        for line in out.splitlines():
            name, _, value = line.partition(": ")
            if name in ("Created", "Last saved"):
                when = datetime.datetime.strptime(value.strip(), "%a %b %d %H:%M:%S %Y")
                stamps.append((name, int(when.replace(tzinfo=datetime.timezone.utc).timestamp())))
        want(stamps, path)
    elif path.endswith(".exe"):
        pe = struct.unpack("<I", data[0x3C:0x40])[0]
        want([("TimeDateStamp", struct.unpack("<I", data[pe + 8:pe + 12])[0])], path)
    else:
        failures.append("%s: no way to read its time stamps" % path)

for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
