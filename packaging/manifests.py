"""Writes the winget manifests of the MSI and the scoop manifest of the zip,
into the release folder that holds them, with every value read from the
packages themselves: the MSI's version, codes, publisher and
description, the .rpm's licence and newest changelog entry, the zip's
layout and copyright line, and each file's SHA-256.

    manifests.py DIR URL PROJECT_URL MSI ZIP RPM

The manifests go into DIR.  URL is where the release's files are
published: each download is URL/FILE, FILE the package's own name.  URL
names the version (.../v1.2.0, say), so that scoop can find a later
release in the folder above, whose listing names each release's folder,
and its files there.  PROJECT_URL is the project's home page.
winget takes a multi-file manifest (version, installer and default
locale), submitted to github.com/microsoft/winget-pkgs under
manifests/i/in2cm/in2cm/VERSION/; scoop a JSON file, for a bucket.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import zipfile

folder, url, project = sys.argv[1], sys.argv[2].rstrip("/"), sys.argv[3]
msi_path, zip_path, rpm_path = sys.argv[4:7]
msi, archive = os.path.basename(msi_path), os.path.basename(zip_path)
identifier = "in2cm.in2cm"
schema = "1.10.0"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


properties = dict(line.split("\t", 1) for line in run("msiinfo", "export", msi_path, "Property").splitlines()[3:])
summary = dict(line.split(": ", 1) for line in run("msiinfo", "suminfo", msi_path).splitlines() if ": " in line)
version = properties["ProductVersion"]
licence = run("rpm", "-qp", "--qf", "%{LICENSE}", rpm_path)
notes = run("rpm", "-qp", "--qf", "%{CHANGELOGTEXT}", rpm_path).replace("\n- ", "\n").lstrip("- ")
with zipfile.ZipFile(zip_path) as z:
    program = [name for name in z.namelist() if name.endswith("/in2cm.exe")]
    if len(program) != 1:
        sys.exit("manifests: want one in2cm.exe in %s, it holds %d" % (archive, len(program)))
    top, _, program = program[0].partition("/")
    copyright = [line.strip() for line in z.read(top + "/LICENSE").decode("utf-8").splitlines()
                 if line.startswith("Copyright ")][0]
if version not in url:
    sys.exit("manifests: the address %s does not name the version %s" % (url, version))
base, folder_name = url.rsplit("/", 1)

# Strings are quoted as JSON quotes them, which YAML reads the same.
q = json.dumps


def write(name, kind, lines):
    with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
        f.write("# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json\n" % (kind, schema))
        f.write("PackageIdentifier: %s\nPackageVersion: %s\n" % (identifier, q(version)))
        f.write("".join(line + "\n" for line in lines))
        f.write("ManifestType: %s\nManifestVersion: %s\n" % (kind, schema))


write(identifier + ".yaml", "version", ["DefaultLocale: en-US"])
write(identifier + ".installer.yaml", "installer", [
    "InstallerType: msi",
    "Scope: machine",
    "Installers:",
    "- Architecture: x64",
    "  InstallerUrl: %s" % q("%s/%s" % (url, msi)),
    "  InstallerSha256: %s" % sha256(msi_path).upper(),
    "  ProductCode: %s" % q(properties["ProductCode"]),
    "  AppsAndFeaturesEntries:",
    "  - ProductCode: %s" % q(properties["ProductCode"]),
    "    UpgradeCode: %s" % q(properties["UpgradeCode"]),
    # The installer puts the program's folder on PATH.
    "Commands:",
    "- %s" % q(program[:-len(".exe")]),
])
write(identifier + ".locale.en-US.yaml", "defaultLocale", [
    "PackageLocale: en-US",
    "Publisher: %s" % q(properties["Manufacturer"]),
    "PublisherUrl: %s" % q(project),
    "PackageName: %s" % q(properties["ProductName"]),
    "PackageUrl: %s" % q(project),
    "License: %s" % q(licence),
    "LicenseUrl: %s" % q("https://spdx.org/licenses/%s.html" % licence),
    "Copyright: %s" % q(copyright),
    "ShortDescription: %s" % q(summary["Comments"]),
    "Moniker: %s" % q(properties["ProductName"]),
    "Tags:",
] + ["- %s" % q(tag) for tag in ("cli", "console", "converter", "inches", "centimetres", "units")] + [
    "ReleaseNotes: %s" % q(notes),
    "ReleaseNotesUrl: %s" % q(url + "/"),
])
scoop = {
    "version": version,
    "description": summary["Comments"],
    "homepage": project,
    "license": licence,
    "architecture": {"64bit": {"url": "%s/%s" % (url, archive), "hash": sha256(zip_path)}},
    "extract_dir": top,
    "bin": program,
    # A later release: its folder, named in the listing of the folder
    # above; its zip and extract_dir, named as this one's, with the hash
    # that its SHA256SUMS gives.
    "checkver": {"url": base + "/", "regex": re.escape(folder_name).replace(re.escape(version), r"([\d.]+)") + "/"},
    "autoupdate": {
        "architecture": {"64bit": {
            "url": ("%s/%s" % (url, archive)).replace(version, "$version"),
            "hash": {"url": "$baseurl/SHA256SUMS"},
        }},
        "extract_dir": top.replace(version, "$version"),
    },
}
with open(os.path.join(folder, "in2cm.json"), "w", encoding="utf-8", newline="\n") as f:
    f.write(json.dumps(scoop, indent=4) + "\n")
