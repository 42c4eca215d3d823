"""Writes the notices of others' code that a statically linked program
holds, found from the linker's map of it.

    notices.py MAP NAME NOTICES BUILT_USING [--crlf]
    notices.py --entry PACKAGE...

The components are the archives that the linker took members from and the
object files that it loaded, outside the build tree.  Each file is traced
to its Debian package (dpkg -S); packaging/licences.txt names the
component and its licence; the package's copyright file follows in full,
with the licence texts of /usr/share/common-licenses that it points to.
NAME is what the notices are of (in2cm.exe, say).  BUILT_USING gets the
source packages, as Debian's Built-Using field names them.  --crlf ends
the lines as Windows' Notepad wants.  Fails, naming the file and its
package, where licences.txt does not know that package.  With --entry, says
which line of licences.txt each package takes, or fails.
"""
import fnmatch
import os
import re
import subprocess
import sys

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "licences.txt")
LICENCES = "/usr/share/common-licenses"


def taken(map_path):
    """The absolute paths of the archives that members were taken from and
    of the object files loaded, in the order the linker met them."""
    files, section = [], None
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Archive member included"):
                section = "members"
                continue
            if section == "members" and line.strip() and not line[0].isspace() and not line.startswith("/"):
                section = None
            if section == "members":
                member = re.match(r"(/[^(]+)\(", line)
                if member:
                    files.append(member.group(1))
            load = re.match(r"LOAD (/\S+\.o(?:bj)?)$", line.rstrip("\n"))
            if load:
                files.append(load.group(1))
    if not any(p.endswith(".a") for p in files) and archives_loaded(map_path):
        sys.exit("notices: %s loads archives but takes no member, as far as it says in English: "
                 "link with LC_ALL=C" % map_path)
    seen = []
    for path in (os.path.realpath(p) for p in files):
        if path not in seen:
            seen.append(path)
    return seen


def archives_loaded(map_path):
    with open(map_path, encoding="utf-8", errors="replace") as f:
        return any(re.match(r"LOAD /\S+\.a$", line.rstrip("\n")) for line in f)


def packages_of(paths):
    """The Debian package of each path, in one dpkg -S: each run of it reads
    dpkg's whole list of files."""
    if not paths:
        return {}
    out = subprocess.run(["dpkg", "-S"] + sorted(set(paths)), capture_output=True, text=True)
    found = {}
    for line in out.stdout.splitlines():
        name, _, where = line.partition(": ")
        if not name.startswith("diversion"):
            found[where] = name.split(":")[0]
    for path in paths:
        if path not in found:
            sys.exit("notices: %s belongs to no Debian package (dpkg -S): its licence cannot be known" % path)
    return found


def versions(packages):
    """Each package's version, and its source package's name and version, as
    dpkg knows them, in one dpkg-query (which, asked of none, lists all)."""
    if not packages:
        return {}
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t${Version}\t${source:Package}\t${source:Version}\n"]
                         + sorted(packages), capture_output=True, text=True, check=True).stdout
    return {fields[0]: fields[1:] for fields in (line.split("\t") for line in out.splitlines())}


def read_table():
    """licences.txt's lines, by the package name or pattern each begins with."""
    table = {}
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                fields = [field.strip() for field in line.split("|")]
                table[fields[0]] = fields[1:]
    return table


def entry(table, package):
    """The line of licences.txt for the package (whose name may hold the
    version of what it packs, as libgcc-12-dev does), or None."""
    for pattern, fields in table.items():
        if fnmatch.fnmatchcase(package, pattern):
            return fields
    return None


def main():
    if sys.argv[1:2] == ["--entry"] and len(sys.argv) > 2:
        table = read_table()
        for package in sys.argv[2:]:
            fields = entry(table, package)
            if fields is None:
                sys.exit("notices: %s does not know the Debian package %s" % (TABLE, package))
            print("%s: %s, %s" % (package, fields[0], fields[1]))
        return
    args = [a for a in sys.argv[1:] if a != "--crlf"]
    if len(args) != 4:
        sys.exit(__doc__)
    map_path, name, out_path, built_using_path = args
    table = read_table()
    packages, entries = {}, {}
    paths = list(taken(map_path))
    owner = packages_of(paths)
    for path in paths:
        packages.setdefault(owner[path], []).append(path)
    for package, paths in packages.items():
        entries[package] = entry(table, package)
        if entries[package] is None:
            sys.exit("notices: the linker took %s from the Debian package %s, which %s does not know: "
                     "add its component, licence and note there" % (paths[0], package, TABLE))

    head = ["Others' code in %s" % name, "",
            "in2cm is under the MIT licence (LICENSE).  %s also holds code of the" % name,
            "components below, linked in statically from these Debian packages' files.",
            "Each is given with its licence; its package's copyright file follows in",
            "full, then the licence texts that the file points to.", ""]
    body, sources, texts = [], set(), []
    known = versions(packages)
    for k, (package, paths) in enumerate(packages.items(), 1):
        component, licence, needs, note = entries[package]
        version, source_name, source_version = known[package]
        source = "%s %s" % (source_name, source_version)
        sources.add("%s (= %s)" % tuple(source.split(" ")))
        head += ["%d. %s" % (k, component),
                 "   Debian package: %s %s, from the source package %s" % (package, version, source),
                 "   Licence: %s" % licence]
        head += ["   Files: " + paths[0]] + ["          " + p for p in paths[1:]]
        head += ["   " + line for line in wrap(note)] + [""]
        copyright = "/usr/share/doc/%s/copyright" % package
        with open(copyright, encoding="utf-8") as f:
            body += ["=" * 8 + " %s: %s " % (package, copyright) + "=" * 8, "", f.read().rstrip("\n"), ""]
        texts += [t for t in needs.split() if t not in texts]
    for text in texts:
        with open(os.path.join(LICENCES, text), encoding="utf-8") as f:
            body += ["=" * 8 + " %s/%s " % (LICENCES, text) + "=" * 8, "", f.read().rstrip("\n"), ""]
    end = "\r\n" if "--crlf" in sys.argv else "\n"
    with open(out_path, "w", encoding="utf-8", newline="") as f:
        f.write(end.join(line.replace("\r", "") for line in "\n".join(head + body).split("\n")) + end)
    with open(built_using_path, "w", encoding="utf-8") as f:
        f.write(", ".join(sorted(sources)) + "\n")


def wrap(text, width=72):
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    return lines + ([line] if line else [])


if __name__ == "__main__":
    main()
