#!/usr/bin/python3
"""Sets the VBA reader's view of real workbooks against an independent
reader, Python's zipfile with olefile (Debian's python3-olefile), at the
level of streams: the same modules as the VBA storage holds streams for
(less the project's own streams and caches), the kinds the PROJECT stream's
lines give, and each source's first line naming its module.

Usage: office_olefile_check.py OFFICE_LIST DOCUMENT...
Exits 77 (skipped) without olefile."""
import io
import subprocess
import sys
import zipfile

try:
    import olefile
except ImportError:
    print("skipped: olefile is not installed (Debian package python3-olefile)")
    sys.exit(77)

KINDS = {b"Module": ".bas", b"Class": ".cls", b"Document": ".cls", b"BaseClass": ".frm"}
NOT_MODULES = {"_VBA_PROJECT", "dir"}


def olefile_view(path):
    """The modules and their extensions, as zipfile and olefile see them."""
    with zipfile.ZipFile(path) as package:
        part = next(name for name in package.namelist() if name.endswith("vbaProject.bin"))
        ole = olefile.OleFileIO(io.BytesIO(package.read(part)))
    streams = {entry[1] for entry in ole.listdir() if len(entry) == 2 and entry[0] == "VBA"}
    modules = {name for name in streams if name not in NOT_MODULES and not name.startswith("__SRP_")}
    kinds = {}
    for line in ole.openstream("PROJECT").read().split(b"\r\n"):
        if line.startswith(b"["):
            break
        key, _, value = line.partition(b"=")
        if key in KINDS:
            kinds[value.split(b"/")[0].decode("cp1252")] = KINDS[key]
    return modules, kinds


def main():
    listing = subprocess.run([sys.argv[1], *sys.argv[2:]], check=True, capture_output=True, text=True).stdout
    faults = []
    documents = {}
    current = None
    for line in listing.splitlines():
        fields = line.split("\t")
        if fields[0] == "document":
            current = documents.setdefault(fields[1], {})
        else:
            current[fields[1]] = (fields[2], int(fields[3]), fields[4])
    for path in sys.argv[2:]:
        ours = documents.get(path, {})
        modules, kinds = olefile_view(path)
        found = []
        if set(ours) != modules:
            found.append(f"{path}: modules differ: {sorted(set(ours) ^ modules)}")
        for name, (extension, size, first) in ours.items():
            if kinds.get(name) != extension:
                found.append(f"{path}: {name}{extension}, but PROJECT says {kinds.get(name)}")
            if size == 0 or not first.startswith(f'Attribute VB_Name = "{name}"'):
                found.append(f"{path}: {name} begins {first!r}")
        print("\n".join(found) if found else f"{path}: {len(ours)} modules agree")
        faults += found
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
