"""Checks a release folder's winget and scoop manifests: each format's
required fields and the forms its schema allows, and every value against
the packages themselves, read here apart from the code that wrote them.

    manifests.py DIR VERSION URL PROJECT_URL DESCRIPTION

Exits 0 when every check holds, 1 otherwise.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import zipfile

import yaml

folder, version, url, project, description = sys.argv[1], sys.argv[2], sys.argv[3].rstrip("/"), sys.argv[4], sys.argv[5]
msi = "in2cm-%s-x64.msi" % version
archive = "in2cm-%s-win64.zip" % version
failures = []


def want(what, seen, expected):
    if seen != expected:
        failures.append("%s is %r, want %r" % (what, seen, expected))


def digest(name):
    with open(os.path.join(folder, name), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


table = subprocess.run(["msiinfo", "export", os.path.join(folder, msi), "Property"],
                       check=True, capture_output=True, text=True).stdout
properties = dict(line.split("\t", 1) for line in table.splitlines()[3:])
schema = "1.10.0"
guid = r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}"

# winget's schemas: the fields each manifest requires, and the ones
# it may have of those written here (the schemas allow no others).
winget = {
    "version": ("in2cm.in2cm.yaml", {"PackageIdentifier", "PackageVersion", "DefaultLocale"}, set()),
    "installer": ("in2cm.in2cm.installer.yaml", {"PackageIdentifier", "PackageVersion", "Installers"},
                  {"InstallerType", "Scope", "Commands"}),
    "defaultLocale": ("in2cm.in2cm.locale.en-US.yaml",
                      {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
                       "License", "ShortDescription"},
                      {"PublisherUrl", "PackageUrl", "LicenseUrl", "Copyright", "Moniker", "Tags", "ReleaseNotes",
                       "ReleaseNotesUrl"}),
}
manifests = {}
for kind, (name, required, optional) in winget.items():
    try:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        failures.append("cannot read %s: %s" % (name, e.strerror))
        manifests[kind] = {}
        continue
    want(name + "'s schema line", text.splitlines()[0],
         "# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json" % (kind, schema))
    m = yaml.safe_load(text)
    manifests[kind] = m
    required = required | {"ManifestType", "ManifestVersion"}
    for field in sorted(required - m.keys()):
        failures.append("%s lacks %s" % (name, field))
    for field in sorted(m.keys() - required - optional):
        failures.append("%s has %s, which its schema does not allow" % (name, field))
    want(name + "'s ManifestType", m.get("ManifestType"), kind)
    want(name + "'s ManifestVersion", m.get("ManifestVersion"), schema)
    want(name + "'s PackageIdentifier", m.get("PackageIdentifier"), "in2cm.in2cm")
    want(name + "'s PackageVersion", m.get("PackageVersion"), version)

installer, locale = manifests["installer"], manifests["defaultLocale"]
want("DefaultLocale", manifests["version"].get("DefaultLocale"), "en-US")
want("PackageLocale", locale.get("PackageLocale"), "en-US")
want("InstallerType", installer.get("InstallerType"), "msi")
want("Scope", installer.get("Scope"), "machine")
installers = installer.get("Installers") or [{}]
want("the number of installers", len(installers), 1)
one = installers[0]
want("Architecture", one.get("Architecture"), "x64")
want("InstallerUrl", one.get("InstallerUrl"), "%s/%s" % (url, msi))
if not re.fullmatch(r"https?://.+", one.get("InstallerUrl", "")):
    failures.append("InstallerUrl is not an http or https URL")
want("InstallerSha256", one.get("InstallerSha256"), digest(msi).upper())
want("ProductCode", one.get("ProductCode"), properties.get("ProductCode"))
want("AppsAndFeaturesEntries", one.get("AppsAndFeaturesEntries"),
     [{"ProductCode": properties.get("ProductCode"), "UpgradeCode": properties.get("UpgradeCode")}])
for code in ("ProductCode", "UpgradeCode"):
    if not re.fullmatch(guid, properties.get(code, "")):
        failures.append("the MSI's %s is %r, not a GUID" % (code, properties.get(code)))
want("ProductVersion", properties.get("ProductVersion"), version)
want("Publisher", locale.get("Publisher"), properties.get("Manufacturer"))
want("PackageName", locale.get("PackageName"), properties.get("ProductName"))
want("License", locale.get("License"), "MIT")
want("ShortDescription", locale.get("ShortDescription"), description)
# What a user of winget reads and searches for: the project's pages, the
# licence's text, the copyright of the program's LICENSE, the changes of
# this release as the .rpm's changelog gives them, and the command that
# the installer puts on PATH, the program in the zip.
want("PublisherUrl", locale.get("PublisherUrl"), project)
want("PackageUrl", locale.get("PackageUrl"), project)
want("LicenseUrl", locale.get("LicenseUrl"), "https://spdx.org/licenses/MIT.html")
with zipfile.ZipFile(os.path.join(folder, archive)) as z:
    licence_file = [n for n in z.namelist() if n.endswith("/LICENSE")]
    copyright = [line.strip() for line in z.read(licence_file[0]).decode("utf-8").splitlines()
                 if line.startswith("Copyright ")] if licence_file else []
want("Copyright", locale.get("Copyright"), copyright[0] if copyright else "the zip's LICENSE's")
want("Moniker", locale.get("Moniker"), "in2cm")
tags = locale.get("Tags") or []
if not tags or len(tags) > 16 or any(not re.fullmatch(r"[a-z0-9-]{1,40}", t) for t in tags):
    failures.append("Tags are %r: want 1 to 16, each of lower-case letters, digits and -" % tags)
changes = subprocess.run(["rpm", "-qp", "--changelog", os.path.join(folder, "in2cm-%s-1.x86_64.rpm" % version)],
                         check=True, capture_output=True, text=True).stdout.split("\n\n")[0].splitlines()
want("ReleaseNotes", (locale.get("ReleaseNotes") or "").splitlines(), [line[2:] for line in changes[1:]])
want("ReleaseNotesUrl", locale.get("ReleaseNotesUrl"), url + "/")
want("Commands", installer.get("Commands"), ["in2cm"])

try:
    with open(os.path.join(folder, "in2cm.json"), encoding="utf-8") as f:
        scoop = json.load(f)
except OSError as e:
    failures.append("cannot read in2cm.json: %s" % e.strerror)
    scoop = {}
# scoop needs a version and a download; its buckets' checks want a
# description, a home page and a licence too.
for field in ("version", "description", "homepage", "license", "bin", "checkver", "autoupdate"):
    if field not in scoop:
        failures.append("in2cm.json lacks %s" % field)
want("scoop's version", scoop.get("version"), version)
want("scoop's license", scoop.get("license"), "MIT")
want("scoop's description", scoop.get("description"), locale.get("ShortDescription"))
download = scoop.get("architecture", {}).get("64bit", {})
want("scoop's url", download.get("url"), "%s/%s" % (url, archive))
want("scoop's hash", download.get("hash"), digest(archive))
want("scoop's homepage", scoop.get("homepage"), project)
# A bucket follows new releases: checkver finds this version in the listing
# of the folder above, and autoupdate, given it, names this release's files.
parent, name = url.rsplit("/", 1)
checkver = scoop.get("checkver", {})
want("checkver's url", checkver.get("url"), parent + "/")
found = re.search(checkver.get("regex", "^$"), '<a href="%s/">%s/</a>' % (name, name))
want("the version that checkver finds in this release's folder", found and found.group(1), version)
update = scoop.get("autoupdate", {})
later = update.get("architecture", {}).get("64bit", {})
want("autoupdate's url, given this version", later.get("url", "").replace("$version", version), download.get("url"))
want("autoupdate's hash", later.get("hash"), {"url": "$baseurl/SHA256SUMS"})
with open(os.path.join(folder, "SHA256SUMS"), encoding="utf-8") as f:
    if "%s  %s\n" % (digest(archive), archive) not in f.read():
        failures.append("SHA256SUMS, where autoupdate takes the hash from, does not give the zip's")
want("autoupdate's extract_dir, given this version", update.get("extract_dir", "").replace("$version", version),
     scoop.get("extract_dir"))
with zipfile.ZipFile(os.path.join(folder, archive)) as z:
    program = "%s/%s" % (scoop.get("extract_dir"), scoop.get("bin"))
    if program not in z.namelist():
        failures.append("the zip holds no %s, which scoop's extract_dir and bin name" % program)

for failure in failures:
    print("FAIL manifests: " + failure)
if not failures:
    print("ok: the winget and scoop manifests have their formats' fields, and the packages' values")
sys.exit(1 if failures else 0)
