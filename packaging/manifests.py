"""Writes the winget manifests of the MSI and the scoop manifest of the zip,
into the release folder that holds them, with every value read from the
packages themselves: the MSI's version, codes, publisher and
description, the .rpm's licence, the zip's layout, and each file's SHA-256.

    manifests.py DIR URL MSI ZIP RPM

The manifests go into DIR.  URL is where the release's files are
published: each download is URL/FILE, FILE the package's own name.
winget takes a multi-file manifest (version, installer and default
locale), submitted to github.com/microsoft/winget-pkgs under
manifests/i/in2cm/in2cm/VERSION/; scoop a JSON file, for a bucket.
"""
import hashlib
import json
import os
import subprocess
import sys
import zipfile

folder, url, msi_path, zip_path, rpm_path = sys.argv[1], sys.argv[2].rstrip("/"), sys.argv[3], sys.argv[4], sys.argv[5]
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
with zipfile.ZipFile(zip_path) as z:
    program = [name for name in z.namelist() if name.endswith("/in2cm.exe")]
if len(program) != 1:
    sys.exit("manifests: want one in2cm.exe in %s, it holds %d" % (archive, len(program)))
top, _, program = program[0].partition("/")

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
])
write(identifier + ".locale.en-US.yaml", "defaultLocale", [
    "PackageLocale: en-US",
    "Publisher: %s" % q(properties["Manufacturer"]),
    "PackageName: %s" % q(properties["ProductName"]),
    "License: %s" % q(licence),
    "ShortDescription: %s" % q(summary["Comments"]),
])
scoop = {
    "version": version,
    "description": summary["Comments"],
    "homepage": url,
    "license": licence,
    "architecture": {"64bit": {"url": "%s/%s" % (url, archive), "hash": sha256(zip_path)}},
    "extract_dir": top,
    "bin": program,
}
with open(os.path.join(folder, "in2cm.json"), "w", encoding="utf-8", newline="\n") as f:
    f.write(json.dumps(scoop, indent=4) + "\n")
