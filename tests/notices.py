"""The notices of others' code in a package carry what their licences ask.

    notices.py NOTICES

For each component that the notices list, with its Debian package and its
licence (an SPDX expression), the package's copyright file of this machine
must be quoted in full, and each licence that the expression names must be
there in full too:
- a GNU licence (GPL, LGPL, AGPL) as the text of /usr/share/common-licenses,
  quoted in full, and its "-only" or "-or-later" as the copyright file
  grants it: "or (at your option) any later version", or not;
- an exception (WITH) as its own text in the copyright file;
- any other as a License field of the copyright file (DEP-5) with the
  licence's text, or with a pointer to /usr/share/common-licenses whose
  text is quoted; the public domain, which has no text, by the field alone.
Exits 1, naming each licence that falls short, 0 when all hold.
"""
import os
import re
import sys

LICENCES = "/usr/share/common-licenses"
# Each exception that a component may name, and words that its text holds.
EXCEPTIONS = {"GCC-exception-3.1": ["GCC RUNTIME LIBRARY EXCEPTION", "Version 3.1"]}
# What has no text to carry: the License field alone says it.
NO_TEXT = {"public-domain"}

path = sys.argv[1]
with open(path, encoding="utf-8") as f:
    text = f.read().replace("\r\n", "\n")
name = os.path.basename(path)
failures = []

# The sections that follow the list: "======== TITLE ========", then text.
sections, title = {}, None
for line in text.split("\n"):
    heading = re.fullmatch(r"======== (.*) ========", line)
    if heading:
        title = heading.group(1)
        sections[title] = []
    elif title is not None:
        sections[title].append(line)
sections = {k: "\n".join(v).strip("\n") for k, v in sections.items()}
components = re.findall(r"^\d+\. (.*)\n   Debian package: (\S+) .*\n   Licence: (.*)$", text, re.M)
if not components:
    failures.append("%s lists no component with its Debian package and licence" % name)


def words(t):
    return " ".join(t.split())


def quoted(file):
    """The file as the notices quote it, or None; what this machine has of
    it must be what they quote."""
    want = open(file, encoding="utf-8").read().strip("\n")
    for title, body in sections.items():
        if title.endswith(file) and body == want:
            return body
    failures.append("%s does not quote %s in full" % (name, file))
    return None


for component, package, expression in components:
    copyright = quoted("/usr/share/doc/%s/copyright" % package)
    if copyright is None:
        continue
    flat = words(copyright)
    for licence in re.findall(r"[A-Za-z0-9.+-]+", expression):
        if licence in ("AND", "OR", "WITH"):
            continue
        gnu = re.fullmatch(r"((?:A|L)?GPL)-(\d)\.(\d)-(only|or-later)", licence)
        if gnu:
            family, major, minor, scope = gnu.groups()
            version = major if minor == "0" and family != "LGPL" else "%s.%s" % (major, minor)
            quoted(os.path.join(LICENCES, "%s-%s" % (family, version)))
            later = re.search(r"version %s(?:\.0)?(?: of the License)?,? or \(at your option\) any later version"
                              % re.escape(version), flat)
            if bool(later) != (scope == "or-later"):
                failures.append("%s gives %s the licence %s, but its copyright file %s" % (
                    name, component, licence,
                    "grants version %s or any later version" % version if later
                    else "grants no later version than %s" % version))
        elif licence in EXCEPTIONS:
            for phrase in EXCEPTIONS[licence]:
                if phrase not in flat:
                    failures.append("%s names %s for %s, whose copyright file lacks [%s]"
                                    % (name, licence, component, phrase))
        elif "exception" in licence:
            failures.append("%s names the exception %s, whose text this check does not know" % (name, licence))
        else:
            short = licence[len("LicenseRef-"):] if licence.startswith("LicenseRef-") else licence
            if short in NO_TEXT and re.search(r"^License: %s$" % re.escape(short), copyright, re.M):
                continue
            body = re.search(r"^License: %s\n((?: .*\n?)+)" % re.escape(short), copyright, re.M)
            if not body:
                failures.append("%s names %s for %s, whose copyright file has no License: %s with its text"
                                % (name, licence, component, short))
                continue
            pointer = re.search(re.escape(LICENCES) + r"/([A-Za-z0-9.+-]+)", body.group(1))
            if pointer:
                quoted(os.path.join(LICENCES, pointer.group(1).rstrip(".")))

for failure in failures:
    print("FAIL notices: " + failure)
if not failures:
    print("ok: %s carries the text of every licence of its %d components" % (name, len(components)))
sys.exit(1 if failures else 0)
