"""What a release's BUILDINFO lists, from dpkg databases made up here:
only installed packages, each once, with no pair that conflicts, and the
same list whatever else the machine holds (what CI installs for other
jobs while a release builds, say).

    installed-closure.py CLOSURE WORK_DIR
"""
import os
import subprocess
import sys

closure, work = sys.argv[1], sys.argv[2]


def stanza(name, version="1", status="install ok installed", **fields):
    lines = [f"Package: {name}", f"Status: {status}", "Architecture: amd64", f"Version: {version}"]
    lines += [f"{key.replace('_', '-')}: {value}" for key, value in fields.items()]
    return "\n".join(lines) + "\n"


# The build used "tool" alone; the rest is what it depends on, as on a
# Debian 12 machine: alternatives, a virtual package, a package that was
# removed but left its configuration, an essential one, and two that
# another install has in hand: one whose triggers wait, one whose
# trigger runs.
base = [
    stanza("tool", "2.0-1", Depends="libc6 (>= 2.36), make | make-guile, debconf (>= 0.5) | debconf-2.0, init-system-helpers"),
    stanza("libc6", "2.36-9", Depends="libgcc-s1, libc-bin"),
    stanza("libc-bin", "2.36-9", status="install ok half-configured"),
    stanza("libgcc-s1", "12.2.0-14", Depends="gcc-12-base (= 12.2.0-14), libc6 (>= 2.35)"),
    stanza("gcc-12-base", "12.2.0-14"),
    stanza("make", "4.3-4.1", status="install ok triggers-pending"),
    stanza("debconf", "1.5.82", Provides="debconf-2.0"),
    stanza("init-system-helpers", "1.65.2", Depends="perl-base (>= 5.20.1-3), usrmerge | usr-is-merged"),
    stanza("usr-is-merged", "35"),
    stanza("perl-base", "5.36.0-7", Essential="yes"),
    stanza("usrmerge", "35", status="deinstall ok config-files", Depends="libfile-find-rule-perl"),
    stanza("make-guile", "4.3-4.1", status="purge ok not-installed"),
]
# Installed later, for jobs that the release does not use: packages that
# depend on the build's, a later alternative and another provider of a
# virtual package that the build's list meets, and what the removed
# package depended on.
extra = [
    stanza("lintian", "2.116.3", Depends="libfile-find-rule-perl, libtext-iconv-perl, tool, make-guile | make"),
    stanza("libfile-find-rule-perl", "0.34-4", Depends="libnumber-compare-perl, libtext-glob-perl"),
    stanza("libnumber-compare-perl", "0.03-3"),
    stanza("libtext-glob-perl", "0.11-3"),
    stanza("libtext-iconv-perl", "1.7-8", Depends="libc6 (>= 2.4), perl-base"),
    stanza("cdebconf", "0.270", Provides="debconf-2.0"),
]
want = """debconf (= 1.5.82)
gcc-12-base (= 12.2.0-14)
init-system-helpers (= 1.65.2)
libc-bin (= 2.36-9)
libc6 (= 2.36-9)
libgcc-s1 (= 12.2.0-14)
make (= 4.3-4.1)
perl-base (= 5.36.0-7)
tool (= 2.0-1)
usr-is-merged (= 35)
"""

failed = 0
for case, stanzas in (("as built", base), ("with more installed", base + extra),
                      ("in another order", list(reversed(base + extra)))):
    admin = os.path.join(work, case.replace(" ", "-"))
    os.makedirs(admin, exist_ok=True)
    with open(os.path.join(admin, "status"), "w") as status:
        status.write("\n".join(stanzas))
    run = subprocess.run([sys.executable, closure, "--admindir", admin, "tool"], capture_output=True, text=True)
    if run.returncode != 0 or run.stdout != want:
        print(f"FAIL installed-closure: {case}, the list of what built it is\n{run.stdout}{run.stderr}want\n{want}")
        failed += 1
    else:
        print(f"ok: {case}, the list names only installed packages, each once")
run = subprocess.run([sys.executable, closure, "--admindir", os.path.join(work, "as-built"), "tool", "usrmerge"],
                     capture_output=True, text=True)
if run.returncode != 1 or "not installed: usrmerge" not in run.stderr:
    print(f"FAIL installed-closure: a package used but not installed gives status {run.returncode}: {run.stderr}")
    failed += 1
print(f"installed-closure: {4 - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
