"""What built something, as Debian's .buildinfo records it: the installed
packages PACKAGE..., the essential ones, and what they depend on, each as
"NAME (= VERSION)" a line, sorted.

    installed-closure.py [--admindir DIR] PACKAGE...

Only installed packages are named, each once, at its installed version,
so that the list installs as it stands and nothing in it conflicts.  Of
an "A | B" dependency, or a virtual package's providers, one package is
followed, as dpkg-genbuildinfo follows installed packages only: one
that is already in the list, else the first alternative installed, a
virtual one's providers by name.  So what else the machine holds does
not change the list, unless it is an earlier alternative of a
dependency that another one meets here.  Exits 1 naming a PACKAGE that
is not installed.
"""
import re
import subprocess
import sys

args = sys.argv[1:]
admindir = "/var/lib/dpkg"
if args[:1] == ["--admindir"]:
    admindir, args = args[1], args[2:]

installed = {}  # name -> (version, arch, [dependency groups])
providers = {}  # virtual name -> [package names]
essential = []
native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
with open(admindir + "/status", encoding="utf-8", errors="replace") as status:
    for stanza in status.read().split("\n\n"):
        fields, key = {}, None
        for line in stanza.split("\n"):
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        # A package whose files are all in place is installed, whatever
        # another install is doing with it meanwhile: waiting for its
        # triggers (man-db's, base-files'), running them (libc-bin's
        # ldconfig leaves it half-configured), or not yet configured: the
        # states that package-functions.sh's in2cm_present_states lists.
        if fields.get("Status", "").split(" ")[-1] not in ("installed", "triggers-pending", "triggers-awaited",
                                                          "half-configured", "unpacked"):
            continue
        name, arch = fields["Package"], fields.get("Architecture", "")
        groups = []
        for field in ("Pre-Depends", "Depends"):
            for group in filter(None, (g.strip() for g in fields.get(field, "").split(","))):
                # "name:any (>= 1)": the name, without its qualifier.
                groups.append([re.split(r"[\s(:]", a.strip(), maxsplit=1)[0] for a in group.split("|")])
        if name in installed and installed[name][1] != arch and arch not in ("all", native):
            name = name + ":" + arch  # a foreign architecture's copy
        installed[name] = (fields.get("Version", ""), arch, groups)
        if fields.get("Essential") == "yes":
            essential.append(name)
        for provided in filter(None, (p.strip() for p in fields.get("Provides", "").split(","))):
            providers.setdefault(re.split(r"[\s(:]", provided, maxsplit=1)[0], []).append(name)

missing = [p for p in args if p.split(":")[0] not in installed and p not in installed]
if missing:
    sys.exit("installed-closure: not installed: " + " ".join(missing))

chosen = set()
queue = sorted(set(a if a in installed else a.split(":")[0] for a in args) | set(essential))
chosen.update(queue)


def candidates(name):
    """The installed packages that meet a dependency on NAME."""
    if name in installed:
        return [name]
    return sorted(providers.get(name, []))


while queue:
    package = queue.pop(0)
    for group in installed[package][2]:
        met = [c for a in group for c in candidates(a)]
        if not met or any(c in chosen for c in met):
            continue
        chosen.add(met[0])
        queue.append(met[0])

for name in sorted(chosen):
    print(f"{name} (= {installed[name][0]})")
