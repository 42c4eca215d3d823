"""The copyright of each borrowed file, as its own header says it.

A file that we did not write all of carries its copyright itself: where
the file can hold no comment (a specs file), in FILE.license beside it.
That header is what the rest must say: the SPDX document that reuse
writes for a release must name each of its holders and its licence for
that file, and Debian's copyright file must give the file a stanza with
the same holders and licence; every stanza there but "Files: *" must be
of such a file, and .reuse/dep5 must hold "Files: *" alone, so that a
header or a stanza lost, and the file then read as ours alone, is seen.

    borrowed.py SOURCE_DIR SPDX_DOCUMENT
prints what it checked, or each disagreement and exits 1.
"""
import os
import re
import sys

# The header's tags, put together here, so that reuse does not take this
# file's own text for a header of it.
COPYRIGHT = "SPDX-" + "FileCopyrightText"
LICENCE = "SPDX-" + "License-Identifier"


def stanzas(path):
    """The Files stanzas of a copyright file in Debian's format: each as
    (files, holders, licence)."""
    out = []
    for para in re.split(r"\n\s*\n", open(path, encoding="utf-8").read()):
        fields, key = {}, None
        for line in para.splitlines():
            if line[:1] in (" ", "\t") and key:
                fields[key].append(line.strip())
            elif ":" in line:
                key, value = line.split(":", 1)
                fields[key] = [value.strip()] if value.strip() else []
        if "Files" in fields:
            out.append((" ".join(fields["Files"]).split(), [h for h in fields.get("Copyright", []) if h],
                        " ".join(fields.get("License", [])[:1])))
    return out


def main():
    top, spdx = sys.argv[1], sys.argv[2]
    faults = []
    document = {}
    for block in open(spdx, encoding="utf-8").read().split("\n\n"):
        name = re.search(r"^FileName: \./(.+)$", block, re.M)
        if name:
            text = re.search(r"^FileCopyrightText: <text>(.*?)</text>", block, re.M | re.S)
            document[name.group(1)] = (text.group(1) if text else "",
                                       re.findall(r"^LicenseInfoInFile: (.+)$", block, re.M))
    # The files that reuse read (so not those of build folders), each with
    # its header where it has one beside it.
    headers = {}
    for path in document:
        if os.path.isfile(os.path.join(top, path + ".license")):
            text = open(os.path.join(top, path + ".license"), encoding="utf-8").read()
            headers[path] = (re.findall(r"^%s: (.+)$" % COPYRIGHT, text, re.M),
                             " AND ".join(re.findall(r"^%s: (.+)$" % LICENCE, text, re.M)))
    if not headers:
        faults.append("no file carries a header of its own (FILE.license): there is nothing to check")

    debian = stanzas(os.path.join(top, "packaging/debian/copyright"))
    for path, (holders, licence) in sorted(headers.items()):
        if not holders or not licence:
            faults.append(f"{path}.license names no {COPYRIGHT} or no {LICENCE}")
            continue
        text, licences = document.get(path, ("", []))
        for holder in holders:
            if holder not in text:
                faults.append(f"the SPDX document does not name {holder!r} for {path}")
        if licence not in licences:
            faults.append(f"the SPDX document gives {path} the licences {licences}, not {licence}")
        mine = [s for s in debian if path in s[0]]
        if not mine:
            faults.append(f"packaging/debian/copyright has no stanza for {path}")
        elif sorted(mine[-1][1]) != sorted(holders) or mine[-1][2] != licence:
            faults.append(f"packaging/debian/copyright gives {path} {mine[-1][1]} under {mine[-1][2]},"
                          f" where its header says {holders} under {licence}")
    for files, holders, licence in debian:
        for path in files:
            if path != "*" and path not in headers:
                faults.append(f"packaging/debian/copyright has a stanza for {path}, which has no header of its own"
                              f" ({path}.license)")
    dep5 = [files for files, _, _ in stanzas(os.path.join(top, ".reuse/dep5"))]
    if dep5 != [["*"]]:
        faults.append(f".reuse/dep5 has stanzas for {dep5}: a borrowed file says its copyright in FILE.license")
    for fault in faults:
        print(f"FAIL borrowed: {fault}")
    if faults:
        return 1
    print(f"borrowed: {', '.join(sorted(headers))}: each holder and licence of its header in the SPDX document"
          " and in packaging/debian/copyright")
    return 0


if __name__ == "__main__":
    sys.exit(main())
