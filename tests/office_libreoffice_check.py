#!/usr/bin/python3
"""Sets vbfmt --extract against an independent reader of VBA projects,
LibreOffice (headless, through Python's uno bridge): each document is
opened in LibreOffice, every module's source is read from the document's
Basic libraries, and compared with the file vbfmt --extract wrote for it.
The module names must be the same, each module's kind must agree with its
extension, and the code lines must be the same.

LibreOffice edits a module on import; the comparison sets aside exactly
these edits, and nothing else:
- vbfmt's file: line ends (CR LF, CR, LF) become LF, and the text is
  decoded from the project's code page (office_list reports it) into
  Unicode, which is what LibreOffice gives. Every line beginning with
  "Attribute " (any case) in column 1 is dropped: LibreOffice keeps none,
  neither the module's (VB_Name ...) nor a member's (Item.VB_UserMemId).
- LibreOffice's text: line ends become LF, and its one added line end at
  the end of the text is dropped. The lines it puts at the top are
  dropped: "Rem Attribute VBA_ModuleType=KIND" (KIND must agree with the
  extension: VBAModule .bas, VBAClassModule or VBADocumentModule .cls,
  VBAFormModule .frm), "Option VBASupport 1", and for a class module
  "Option ClassModule". A line LibreOffice comments out as
  "Rem removed unmatched Sub/End: LINE" (a procedure header or End Sub it
  cannot pair, as with two headers under #If ... #Else) counts as LINE.
A difference is reported as DOCUMENT/NAME.EXT:LINE (the line in the
extracted file) with both texts.

The real workbooks' modules are all ASCII. With --projects MAKER, the
projects MAKER writes (office_make_projects: cpNNNN.bin, text outside
ASCII in code page NNNN) are each put into a copy of the first DOCUMENT,
in place of its vbaProject part, and checked too; each must be read in
its code page and hold characters outside ASCII.

Usage: office_libreoffice_check.py VBFMT OFFICE_LIST [--projects MAKER] DOCUMENT...
Starting LibreOffice is slow, so this runs only when the environment asks:
VBINDENT_LIBREOFFICE_TESTS=1 runs it where LibreOffice and its Python
bridge are installed (Debian packages libreoffice-calc-nogui and
python3-uno) and skips (status 77) where not; =require fails where not.
Unset, it skips."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

GATE = "VBINDENT_LIBREOFFICE_TESTS"
KINDS = {"VBAModule": {".bas"}, "VBAClassModule": {".cls"}, "VBADocumentModule": {".cls"}, "VBAFormModule": {".frm"}}
HEADER = re.compile(r"Rem Attribute VBA_ModuleType=(\w+)$")
UNMATCHED = "Rem removed unmatched Sub/End: "
ATTRIBUTE = re.compile(r"attribute ", re.IGNORECASE)
# Windows code pages Python names otherwise than cpNNNN.
CODECS = {65001: "utf-8", 10000: "mac_roman", 20127: "ascii", 28591: "latin-1"}
CONNECT_SECONDS = 60
TOTAL_SECONDS = 150


class TimedOut(Exception):
    pass


def skip_or_fail(reason):
    if os.environ.get(GATE) == "require":
        print(f"{GATE}=require, but {reason}")
        return 1
    print(f"skipped: {reason}")
    return 77


def lines(text):
    return text.replace("\r\n", "\n").replace("\r", "\n").split("\n")


def extracted_modules(vbfmt, document, folder):
    """NAME -> EXTENSION of the files vbfmt --extract writes into `folder`."""
    subprocess.run([vbfmt, "--extract", folder, document], check=True)
    return {os.path.splitext(name)[0]: os.path.splitext(name)[1] for name in os.listdir(folder)}


def made_documents(maker, base, folder):
    """The projects `maker` writes, each in a copy of the package `base`:
    {path of the copy: its code page}."""
    projects = os.path.join(folder, "projects")
    os.mkdir(projects)
    subprocess.run([maker, projects], check=True)
    made = {}
    for name in sorted(os.listdir(projects)):
        with open(os.path.join(projects, name), "rb") as file:
            project = file.read()
        path = os.path.join(folder, os.path.splitext(name)[0] + ".xlsm")
        with zipfile.ZipFile(base) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as copy:
            for entry in source.infolist():
                copy.writestr(entry, project if entry.filename.endswith("vbaProject.bin") else source.read(entry))
        made[path] = int(re.fullmatch(r"cp(\d+)\.bin", name).group(1))
    return made


def our_lines(path, codec):
    with open(path, "rb") as file:
        # A byte the code page lacks shows as U+FFFD in the line it is in.
        text = file.read().decode(codec, errors="replace")
    return [(number, line) for number, line in enumerate(lines(text), 1) if not ATTRIBUTE.match(line)]


def libreoffice_lines(source, extension):
    """The module's code lines as LibreOffice gives them, its own edits set
    aside, or a string saying why they cannot be."""
    if not source.endswith("\n"):
        return "LibreOffice's text does not end in a line end"
    found = lines(source[:-1])
    header = HEADER.match(found[0]) if found else None
    if not header:
        return f"LibreOffice's first line is {found[0]!r}, not Rem Attribute VBA_ModuleType=..."
    if extension not in KINDS.get(header.group(1), set()):
        return f"LibreOffice says {header.group(1)}, vbfmt says {extension}"
    added = ["Option VBASupport 1"] + (["Option ClassModule"] if header.group(1) == "VBAClassModule" else [])
    if found[1:1 + len(added)] != added:
        return f"LibreOffice's lines after the first are {found[1:1 + len(added)]!r}, not {added!r}"
    return [line[len(UNMATCHED):] if line.startswith(UNMATCHED) else line for line in found[1 + len(added):]]


def compare(name, ours, theirs):
    """The first difference between our (number, line) pairs and
    LibreOffice's lines, or None."""
    for (number, line), other in zip(ours, theirs):
        if line != other:
            return f"{name}:{number}: vbfmt has {line!r}, LibreOffice has {other!r}"
    if len(ours) > len(theirs):
        return f"{name}:{ours[len(theirs)][0]}: vbfmt has {len(ours) - len(theirs)} more line(s) than LibreOffice"
    if len(theirs) > len(ours):
        after = ours[-1][0] if ours else 0
        return f"{name}:{after}: LibreOffice has {len(theirs) - len(ours)} more line(s) after it: {theirs[len(ours)]!r}"
    return None


def code_pages(office_list, documents):
    listing = subprocess.run([office_list, *documents], check=True, capture_output=True, text=True).stdout
    return {fields[1]: int(fields[2]) for fields in (line.split("\t") for line in listing.splitlines())
            if fields[0] == "document"}


def check_document(desktop, make_property, vbfmt, document, code_page, folder, wants_non_ascii):
    """The faults found in one document (a list of lines)."""
    import uno  # pylint: disable=import-outside-toplevel

    codec = CODECS.get(code_page, f"cp{code_page}")
    ours = extracted_modules(vbfmt, document, folder)
    url = uno.systemPathToFileUrl(os.path.abspath(document))
    loaded = desktop.loadComponentFromURL(url, "_blank", 0, (make_property("Hidden", True),))
    if loaded is None:
        return [f"{document}: LibreOffice cannot open it"]
    try:
        theirs = {}
        libraries = loaded.BasicLibraries
        for library in libraries.getElementNames():
            libraries.loadLibrary(library)
            modules = libraries.getByName(library)
            for name in modules.getElementNames():
                if name in theirs:
                    return [f"{document}: LibreOffice has module {name} in two libraries"]
                theirs[name] = modules.getByName(name)
    finally:
        loaded.close(True)
    faults = []
    if set(ours) != set(theirs):
        faults.append(f"{document}: only vbfmt has {sorted(set(ours) - set(theirs))}, "
                      f"only LibreOffice has {sorted(set(theirs) - set(ours))}")
    non_ascii = 0
    for name in sorted(set(ours) & set(theirs)):
        shown = f"{document}/{name}{ours[name]}"
        found = libreoffice_lines(theirs[name], ours[name])
        if isinstance(found, str):
            faults.append(f"{shown}: {found}")
            continue
        mine = our_lines(os.path.join(folder, name + ours[name]), codec)
        non_ascii += sum(1 for _, line in mine for character in line if ord(character) > 127)
        difference = compare(shown, mine, found)
        if difference:
            faults.append(difference)
    if wants_non_ascii and not non_ascii:
        faults.append(f"{document}: made to hold text outside ASCII, but its modules hold none")
    if not faults:
        print(f"{document}: {len(ours)} modules agree with LibreOffice "
              f"(code page {code_page}, {non_ascii} characters outside ASCII)")
    return faults


def connect(pipe):
    import uno  # pylint: disable=import-outside-toplevel

    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + CONNECT_SECONDS
    while True:
        try:
            context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            return context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        except Exception:  # pylint: disable=broad-except
            if time.monotonic() > deadline:
                raise
            time.sleep(0.5)


def on_alarm(_signal, _frame):
    raise TimedOut()


def check_all(soffice, make_property, vbfmt, office_list, documents, maker, scratch):
    """Starts LibreOffice, checks every document (and the made ones) and
    stops it; the faults found."""
    import uno  # pylint: disable=import-outside-toplevel

    made = made_documents(maker, documents[0], scratch) if maker else {}
    documents = documents + list(made)
    pages = code_pages(office_list, documents)
    faults = [f"{path}: read in code page {pages[path]}, made in {page}" for path, page in made.items()
              if pages[path] != page]
    pipe = f"vbfmt_check_{os.getpid()}"
    # A private profile, so that no user's settings or running LibreOffice
    # take part; its own session, so that every process it starts ends
    # with it.
    profile = uno.systemPathToFileUrl(os.path.join(scratch, "profile"))
    office = subprocess.Popen(
        [soffice, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
         f"-env:UserInstallation={profile}", f"--accept=pipe,name={pipe};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(TOTAL_SECONDS)
    try:
        desktop = connect(pipe)
        for number, document in enumerate(documents):
            folder = os.path.join(scratch, str(number))
            faults += check_document(desktop, make_property, vbfmt, document, pages[document], folder,
                                     document in made)
        try:
            desktop.terminate()
        except Exception:  # pylint: disable=broad-except
            pass  # the bridge may close before terminate() returns
        office.wait(timeout=30)
    except TimedOut:
        faults.append(f"LibreOffice took more than {TOTAL_SECONDS} s")
    finally:
        signal.alarm(0)
        # Whatever of LibreOffice's session is left, as when it hung.
        try:
            os.killpg(office.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        office.wait()
    return faults


def main():
    if len(sys.argv) < 4:
        print("usage: office_libreoffice_check.py VBFMT OFFICE_LIST [--projects MAKER] DOCUMENT...")
        return 2
    vbfmt, office_list, documents = sys.argv[1], sys.argv[2], sys.argv[3:]
    maker = None
    if documents[0] == "--projects" and len(documents) >= 3:
        maker, documents = documents[1], documents[2:]
    if os.environ.get(GATE, "") in ("", "0"):
        print(f"skipped: starting LibreOffice is slow; set {GATE}=1 (or =require) to run this")
        return 77
    try:
        # uno first: importing it makes the com.sun.star names importable.
        import uno  # noqa: F401 pylint: disable=import-outside-toplevel,unused-import
        from com.sun.star.beans import PropertyValue  # pylint: disable=import-outside-toplevel,import-error
    except ImportError:
        return skip_or_fail("Python's uno module is missing (Debian package python3-uno)")
    soffice = shutil.which("soffice")
    if not soffice:
        return skip_or_fail("soffice is missing (Debian package libreoffice-calc-nogui)")

    def make_property(name, value):
        prop = PropertyValue()
        prop.Name = name
        prop.Value = value
        return prop

    scratch = tempfile.mkdtemp(prefix="vbfmt-libreoffice-")
    try:
        faults = check_all(soffice, make_property, vbfmt, office_list, documents, maker, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
