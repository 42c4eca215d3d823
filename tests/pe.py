"""Reads in2cm.exe back as Windows would: PE hardening, the version resource,
the application manifest and the time stamp.

    pe.py PROGRAM VERSION EPOCH MANIFEST LICENSE DESCRIPTION

The copyright that the version resource shows is LICENSE's.

Exits 0 on pass, 1 on failure, 77 when Debian's python3-pefile is missing.
"""
import os
import sys
import xml.etree.ElementTree as ET

try:
    import pefile
except ImportError:
    print("SKIP: pefile is not installed (Debian package python3-pefile)")
    sys.exit(77)
if os.environ.get("IN2CM_USES_LOG"):
    with open(os.environ["IN2CM_USES_LOG"], "a", encoding="utf-8") as needs:
        needs.write(pefile.__file__ + "\n")

program, version, epoch, manifest_source, licence, description = (
    sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6])
failures = []


def want(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


pe = pefile.PE(program)
want(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"], "a 64-bit x86 program")
want(pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"], "a console program")
for flag in ("DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"):
    bit = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_" + flag]
    want(pe.OPTIONAL_HEADER.DllCharacteristics & bit != 0, flag)
dlls = sorted(d.dll.decode().lower() for d in pe.DIRECTORY_ENTRY_IMPORT)
want(dlls == ["kernel32.dll", "msvcrt.dll"], "imports KERNEL32.dll and msvcrt.dll only: %s" % dlls)
want(pe.FILE_HEADER.TimeDateStamp == epoch,
     "time stamp %d is the commit's, %d" % (pe.FILE_HEADER.TimeDateStamp, epoch))

# The version resource: the numbers and the texts that Properties shows.
numbers = [int(n) for n in version.split(".")] + [0]
fixed = pe.VS_FIXEDFILEINFO[0]
for name in ("File", "Product"):
    ms, ls = getattr(fixed, name + "VersionMS"), getattr(fixed, name + "VersionLS")
    got = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
    want(got == numbers, "%sVersion numbers %s" % (name, got))
# Windows (VerQueryValue, and so Properties) finds the texts as
# \StringFileInfo\LLLLCCCC\NAME, where \VarFileInfo\Translation names the
# language LLLL and the code page CCCC: a table under another name is never
# read.  English texts, in Unicode (code page 1200).
translation, tables = None, {}
for info in pe.FileInfo[0]:
    if info.Key == b"VarFileInfo":
        for var in info.Var:
            if b"Translation" in var.entry:
                translation = "%04x%04x" % tuple(int(word, 16) for word in var.entry[b"Translation"].split())
    elif info.Key == b"StringFileInfo":
        for table in info.StringTable:
            tables[table.LangID.decode().lower()] = {k.decode(): v.decode() for k, v in table.entries.items()}
want(translation == "040904b0", "the translation is US English in Unicode, 040904b0: %s" % translation)
want(translation in tables, "the string table %s is the one the translation names: %s" % (translation, sorted(tables)))
strings = tables.get(translation, {})
expected = {
    "FileDescription": description,
    "FileVersion": version + ".0",
    "ProductName": "in2cm",
    "ProductVersion": version + ".0",
    "OriginalFilename": "in2cm.exe",
    "InternalName": "in2cm",
    "CompanyName": "The in2cm authors",
    "LegalCopyright": [line.strip() for line in open(licence, encoding="utf-8")
                       if line.startswith("Copyright ")][0] + ". MIT License.",
}
for key, value in expected.items():
    want(strings.get(key) == value, "%s is %r: %r" % (key, value, strings.get(key)))

# The manifest: resource type 24, id 1.
manifest = None
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]:
        for entry in kind.directory.entries:
            if entry.id == 1:
                data = entry.directory.entries[0].data.struct
                manifest = pe.get_data(data.OffsetToData, data.Size)
want(manifest is not None, "a manifest as resource 1")


def tree(element):
    """An element as data: its tag, its attributes, its text and its
    children, in order; comments and the blanks between elements drop out."""
    return (element.tag, sorted(element.attrib.items()), (element.text or "").strip(),
            [tree(child) for child in element])


# Every element and attribute that Windows reads, whole: a second
# requestedExecutionLevel, uiAccess="true" or a Windows dropped all fail.
expected = """<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="in2cm" version="%s.0" processorArchitecture="amd64"/>
  <description>%s</description>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security><requestedPrivileges>
    <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
  </requestedPrivileges></security></trustInfo>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1"><application>
    <supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>
    <supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>
    <supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>
    <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
  </application></compatibility>
</assembly>""" % (version, description)
if manifest is not None:
    got = tree(ET.fromstring(manifest))
    ok = got == tree(ET.fromstring(expected))
    want(ok, "the manifest asks for asInvoker, uiAccess false, names Windows 7, 8, 8.1 and 10/11, "
         "and says nothing else")
    if not ok:
        print("     it is:", manifest.decode("utf-8", "replace"))
    with open(manifest_source, "rb") as source:
        want(got == tree(ET.fromstring(source.read())), "the manifest is %s's, as built" % manifest_source)

sys.exit(1 if failures else 0)
