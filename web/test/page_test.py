#!/usr/bin/python3
"""The playground page in headless Chromium, set against the native vbfmt.

Opens the built page (from disk, and once from a web server on the loopback
address) and checks that it gives vbfmt's bytes: the golden cases, faults,
--force, every option, --infer, --diff, share links, edits (the page's mark
for a lone CR never taking the text's own U+240D), text in UTF-16 and UTF-32
and a CR that a line end would join refused as vbfmt refuses them, dropped files, a file large enough to be
checked without a second thread, and Office documents: their modules listed and shown formatted, read only, as
`vbfmt DOCUMENT` prints them, and files that are none refused in vbfmt's words. It also saves a
screenshot of the page with a real module and prints how long the page takes
to format the largest file of a collection of real code against the native
formatter.

Run by ctest in the wasm build (label `browser`); needs Debian's chromium,
chromium-driver and python3-selenium, and a native vbfmt.
"""

import argparse
import base64
import functools
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None  # the command line's paths, set in main()
SOURCE_SUFFIXES = {'.bas', '.cls', '.frm', '.ctl', '.dsr', '.dob', '.pag'}

# The command line's style options as .editorconfig settings: how the
# golden cases' `options` files reach the page.
FLAGS = {
    '--use-tabs': ('indent_style', 'tab'),
    '--use-spaces': ('indent_style', 'space'),
    '--indent-case': ('vbfmt_indent_case', 'true'),
    '--no-indent-case': ('vbfmt_indent_case', 'false'),
    '--indent-procedure-body': ('vbfmt_indent_procedure_body', 'true'),
    '--no-indent-procedure-body': ('vbfmt_indent_procedure_body', 'false'),
    '--indent-with': ('vbfmt_indent_with', 'true'),
    '--no-indent-with': ('vbfmt_indent_with', 'false'),
    '--keep-file-style': ('vbfmt_keep_file_style', 'true'),
    '--no-keep-file-style': ('vbfmt_keep_file_style', 'false'),
    '--keep-trailing-blanks': ('trim_trailing_whitespace', 'false'),
    '--trim-trailing-blanks': ('trim_trailing_whitespace', 'true'),
}
VALUED_FLAGS = {'--indent-width': 'indent_size', '--tab-width': 'tab_width', '--directives': 'vbfmt_directives',
                '--end-of-line': 'end_of_line', '--final-newline': 'insert_final_newline'}
# Values of those options that their key spells otherwise.
VALUES = {('end_of_line', 'keep'): 'unset', ('insert_final_newline', 'insert'): 'true',
          ('insert_final_newline', 'remove'): 'false', ('insert_final_newline', 'keep'): 'unset'}


def settings_of(words):
    """The .editorconfig settings that vbfmt's option words give."""
    settings = []
    words = list(words)
    while words:
        word = words.pop(0)
        if word in FLAGS:
            settings.append(FLAGS[word])
            continue
        name, _, value = word.partition('=')
        if name not in VALUED_FLAGS:
            raise ValueError(f'no .editorconfig key for the option {word}')
        key = VALUED_FLAGS[name]
        value = value if value else words.pop(0)
        settings.append((key, VALUES.get((key, value), value)))
    return settings


# The page reads a file as UTF-8 when it has a byte order mark or 8-bit
# text that is valid UTF-8, and as Windows-1252 (every byte a character)
# otherwise.
CP1252 = {b: bytes([b]).decode('cp1252', errors='ignore') or chr(b) for b in range(0x80, 0xa0)}


def page_text(data):
    if data.startswith(b'\xef\xbb\xbf') or not data.isascii():
        try:
            return data.decode('utf-8')
        except UnicodeDecodeError:
            pass
    return data.decode('latin-1').translate(CP1252)


def vbfmt(args, cwd=None, stdin=None):
    """Runs the native vbfmt; returns (status, stdout bytes, stderr text)."""
    run = subprocess.run([ARGS.vbfmt, *args], cwd=cwd, input=stdin, capture_output=True, check=False)
    return run.returncode, run.stdout, run.stderr.decode()


def source_files(folder):
    # Chromium takes only canonical paths for a file to pick.
    return sorted(p for p in Path(folder).resolve().rglob('*') if p.is_file() and p.suffix.lower() in SOURCE_SUFFIXES)


def modules_of(printed):
    """The modules of `vbfmt DOCUMENT` or `vbfmt --textconv DOCUMENT` output, {NAME.EXT: text}, in order."""
    parts = re.split(r'^==> (.*) <==\n', printed, flags=re.MULTILINE)
    self_check = parts.pop(0)
    if self_check:
        raise ValueError(f'text before the first module: {self_check[:40]!r}')
    return dict(zip(parts[0::2], parts[1::2]))


def start_browser(downloads, profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync',
                     '--window-size=1400,1000', f'--user-data-dir={profile}']:
        options.add_argument(argument)
    options.add_experimental_option('prefs', {'download.default_directory': str(downloads),
                                              'download.prompt_for_download': False})
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service(executable_path='/usr/bin/chromedriver'), options=options)


class PageTest(unittest.TestCase):
    """One Chromium for all tests; each test opens the page afresh."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix='vbfmt-page-test-'))
        cls.downloads = cls.scratch / 'downloads'
        cls.downloads.mkdir()
        cls.browser = start_browser(cls.downloads, cls.scratch / 'profile')
        cls.page_url = (Path(ARGS.page) / 'index.html').resolve().as_uri()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def tearDown(self):
        # The page never throws: an uncaught error is a fault of the page.
        errors = [entry['message'] for entry in self.browser.get_log('browser') if entry['level'] == 'SEVERE']
        self.assertEqual(errors, [])

    # ---- Driving the page ------------------------------------------------------

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def open(self, url=None):
        self.browser.get('about:blank')
        self.browser.get(url or self.page_url)
        WebDriverWait(self.browser, 20).until(lambda b: b.find_element(By.TAG_NAME, 'body').get_attribute(
            'data-ready') == 'true')

    def formats(self):
        return int(self.browser.find_element(By.TAG_NAME, 'body').get_attribute('data-formats'))

    def after_format(self, action):
        """Does `action`, then waits until the page has formatted again."""
        before = self.formats()
        action()
        WebDriverWait(self.browser, 30).until(lambda b: self.formats() > before)

    def scratch_file(self, name, data):
        folder = Path(tempfile.mkdtemp(dir=self.scratch))
        path = folder / name
        path.write_bytes(data)
        return path

    def pick(self, path):
        self.after_format(lambda: self.browser.find_element(By.ID, 'file').send_keys(str(path)))

    def choose(self, key, value):
        select = Select(self.browser.find_element(By.ID, 'option-' + key))
        if select.first_selected_option.get_attribute('value') != value:
            self.after_format(lambda: select.select_by_value(value))

    def option(self, key):
        return Select(self.browser.find_element(By.ID, 'option-' + key)).first_selected_option.get_attribute('value')

    def text_of(self, element_id):
        return self.js('return document.getElementById(arguments[0]).textContent', element_id)

    def faults(self):
        return self.js('return [...document.querySelectorAll("#faults > li")].map((li) => li.textContent)')

    def page_bytes(self, which):
        encoded = self.js(f'''
            const bytes = vbfmtPage.{which}();
            let binary = '';
            for (let i = 0; i < bytes.length; i += 0x8000) {{
              binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            }}
            return btoa(binary);''')
        return base64.b64decode(encoded)

    def download(self):
        """Clicks Download; returns the file's name and bytes."""
        for old in self.downloads.iterdir():
            old.unlink()
        self.browser.find_element(By.ID, 'download').click()

        def finished(_):
            names = [p.name for p in self.downloads.iterdir()]
            # Chromium writes to a hidden or .crdownload file, then renames it.
            busy = any(name.startswith('.') or name.endswith('.crdownload') for name in names)
            return not busy and len(names) == 1 and names[0]

        name = WebDriverWait(self.browser, 20).until(finished)
        return name, (self.downloads / name).read_bytes()

    def assert_result(self, expected):
        """The page's result is `expected`: in #result as text, and downloaded byte for byte."""
        self.assertEqual(self.text_of('result'), page_text(expected))
        self.assertEqual(self.download()[1], expected)

    # ---- The tests -------------------------------------------------------------

    def test_golden_cases_come_out_as_vbfmt_makes_them(self):
        cases = sorted(p for p in Path(ARGS.golden).iterdir() if p.is_dir())
        self.assertGreaterEqual(len(cases), 6)
        eight_bit_crlf = 0
        for case in cases:
            with self.subTest(case=case.name):
                source = next(case.glob('in.*'))
                expected = (case / ('out' + source.suffix)).read_bytes()
                options = case / 'options'
                words = options.read_text().split() if options.exists() else []
                self.assertEqual(vbfmt(['--no-editorconfig', *words, str(source)])[1], expected)
                self.open()
                self.pick(source)
                for key, value in settings_of(words):
                    self.choose(key, value)
                self.assertEqual(self.text_of('result'), page_text(expected))
                name, data = self.download()
                self.assertEqual((name, data), (source.name, expected))
                self.assertEqual(self.faults(), [])
                raw = source.read_bytes()
                eight_bit_crlf += b'\r\n' in raw and not raw.isascii() and not raw.startswith(b'\xef\xbb\xbf')
        self.assertGreaterEqual(eight_bit_crlf, 1, 'no golden case with CR LF and 8-bit text')

    def test_broken_file_lists_its_faults_and_format_anyway_forces(self):
        source = (b"Sub Orders()\r\nFor i = 1 To 3\r\n  If i > 1 Then\r\n  x = i\r\nEnd If\r\n"
                  b"  End If\r\nNext i\r\nWith Me\r\nEnd Sub\r\n\r\nFunction Total()\r\nTotal = 1\r\n")
        path = self.scratch_file('Orders.bas', source)
        status, out, err = vbfmt(['--no-editorconfig', path.name], cwd=path.parent)
        self.assertEqual((status, out), (2, source))
        expected = [line.removeprefix('vbfmt: ') for line in err.splitlines()]
        self.assertGreaterEqual(len(expected), 2)
        self.open()
        self.pick(path)
        self.assertEqual(self.faults(), expected)
        self.assertTrue(self.browser.find_element(By.ID, 'fault-box').is_displayed())
        self.assert_result(source)

        # Clicking a fault selects its line in the source and marks it in the result.
        item = self.browser.find_elements(By.CSS_SELECTOR, '#faults > li')[1]
        line = int(item.get_attribute('data-line'))
        item.click()
        value = self.js('return document.getElementById("source").value')
        start = sum(len(text) + 1 for text in value.split('\n')[:line - 1])
        self.assertEqual(self.js('return document.getElementById("source").selectionStart'), start)
        self.assertEqual(self.js('return document.querySelector("#before > .current") === '
                                 'document.getElementById("before").children[arguments[0] - 1]', line), True)

        status, forced, err = vbfmt(['--no-editorconfig', '--force', path.name], cwd=path.parent)
        self.assertNotEqual(forced, source)
        self.after_format(lambda: self.browser.find_element(By.ID, 'force').click())
        self.assert_result(forced)
        self.assertEqual(self.faults(), expected)

    def test_each_option_changes_the_result_as_on_the_command_line(self):
        source = (b"Attribute VB_Name = \"Options\"\r\nSub Main()\r\n\tWith Me\r\n   Select Case x\r\n"
                  b"   Case 1\r\n#If Win64 Then\r\n  y = 1\r\n#End If\r\n   End Select\r\n   End With\r\nEnd Sub\r\n"
                  b"Sub Second()  \r\n  If a Then\r\n    b = 1\r\n  End If\r\nEnd Sub\r\n")
        path = self.scratch_file('Options.bas', source)
        cases = [
            ('indent_style', 'tab', ['--use-tabs']),
            ('indent_size', '2', ['--indent-width', '2']),
            ('indent_size', 'tab', ['--use-tabs', '--tab-width', '3', '--indent-width', '3']),
            ('tab_width', '3', ['--use-tabs', '--tab-width', '3']),
            ('vbfmt_indent_case', 'true', ['--indent-case']),
            ('vbfmt_indent_procedure_body', 'false', ['--no-indent-procedure-body']),
            ('vbfmt_indent_with', 'false', ['--no-indent-with']),
            ('vbfmt_directives', 'flat', ['--directives=flat']),
            ('vbfmt_directives', 'column1', ['--directives=column1']),
            ('vbfmt_keep_file_style', 'true', ['--keep-file-style']),
            ('end_of_line', 'lf', ['--end-of-line=lf']),
            ('end_of_line', 'cr', ['--end-of-line=cr']),
            ('trim_trailing_whitespace', 'false', ['--keep-trailing-blanks']),
            ('insert_final_newline', 'false', ['--final-newline=remove']),
        ]
        self.open()
        self.pick(path)
        plain = vbfmt(['--no-editorconfig', str(path)])[1]
        self.assertEqual(self.text_of('result'), page_text(plain))
        for key, value, words in cases:
            with self.subTest(key=key, value=value):
                self.open()
                self.pick(path)
                # Tabs three wide need indent_style = tab and tab_width = 3 around the key itself.
                if '--tab-width' in words:
                    self.choose('indent_style', 'tab')
                    self.choose('tab_width', '3')
                self.choose(key, value)
                expected = vbfmt(['--no-editorconfig', *words, str(path)])[1]
                self.assertNotEqual(expected, plain)
                self.assertEqual(self.text_of('result'), page_text(expected))
                # The .editorconfig section shown gives the same result.
                folder = Path(tempfile.mkdtemp(dir=self.scratch))
                (folder / '.editorconfig').write_text('root = true\n\n' + self.text_of('editorconfig'))
                shutil.copy(path, folder / path.name)
                self.assertEqual(vbfmt([path.name], cwd=folder)[1], expected)
        self.assertEqual({key for key, _, _ in cases},
                         set(self.js('return [...document.querySelectorAll("#options select")].map((s) => s.name)')))

    def test_infer_sets_the_style_the_code_is_written_in(self):
        source = (b"Sub Main()\r\n  With Me\r\n    Select Case x\r\n      Case 1\r\n        y = 1\r\n"
                  b"    End Select\r\n  End With\r\n  If a Then\r\n    b = 1\r\n  End If\r\nEnd Sub\r\n")
        path = self.scratch_file('Inferred.bas', source)
        status, out, _ = vbfmt(['--no-editorconfig', '--infer', str(path)])
        self.assertEqual(status, 0)
        summary, section = out.decode().split('\n', 1)
        kept, lines = re.search(r'(\d+) of (\d+) lines \(([\d.]+) %\)', summary).group(1, 2)
        self.open()
        self.pick(path)
        self.assertNotEqual(self.text_of('result'), page_text(source))
        self.after_format(lambda: self.browser.find_element(By.ID, 'infer').click())
        self.assertEqual(self.text_of('editorconfig'), section)
        self.assertEqual((self.option('indent_size'), self.option('vbfmt_indent_case')), ('2', 'true'))
        self.assertIn(f'{kept} of {lines} lines', self.text_of('inference'))
        self.assertEqual(self.text_of('result'), page_text(source))

    def test_unified_diff_is_what_vbfmt_diff_prints(self):
        source = (Path(ARGS.golden) / 'ansi' / 'in.bas').read_bytes()
        path = self.scratch_file('Grüße.bas', source)
        status, expected, _ = vbfmt(['--no-editorconfig', '--diff', path.name], cwd=path.parent)
        self.assertEqual(status, 1)
        self.open()
        self.pick(path)
        self.browser.find_element(By.ID, 'view-unified').click()
        self.assertTrue(self.browser.find_element(By.ID, 'diff').is_displayed())
        self.assertEqual(self.text_of('diff'), page_text(expected))

    def test_share_link_round_trips(self):
        source = (Path(ARGS.golden) / 'ansi' / 'in.bas').read_bytes()
        path = self.scratch_file('Grüße.bas', source)
        self.open()
        self.pick(path)
        self.choose('indent_size', '2')
        self.choose('vbfmt_directives', 'column1')
        self.browser.find_element(By.ID, 'share').click()
        link = self.browser.find_element(By.ID, 'share-link').get_attribute('value')
        fragment = link.split('#', 1)[1]
        code = base64.urlsafe_b64encode(source).decode().rstrip('=')
        self.assertEqual(fragment, f'code={code}&indent_size=2&vbfmt_directives=column1&name=Gr%C3%BC%C3%9Fe.bas')
        result = self.text_of('result')

        self.open(link)
        self.assertEqual(self.page_bytes('sourceBytes'), source)
        self.assertEqual((self.option('indent_size'), self.option('vbfmt_directives')), ('2', 'column1'))
        self.assertEqual(self.text_of('result'), result)
        expected = vbfmt(['--no-editorconfig', '--indent-width', '2', '--directives=column1', str(path)])[1]
        self.assertEqual(self.download(), (path.name, expected))

        # Links that are not right say so, and show what they can.
        self.open(self.page_url + '#code=@@@')
        self.assertIn('not base64url', self.text_of('status'))
        self.open(self.page_url + f'#code={code}&indent_size=99&vbfmt_indent_case=TRUE')
        self.assertIn('indent_size = 99', self.text_of('status'))
        self.assertEqual((self.option('indent_size'), self.option('vbfmt_indent_case')), ('4', 'true'))
        self.assertEqual(self.page_bytes('sourceBytes'), source)

    def test_edits_keep_the_bytes_of_the_lines_around_them(self):
        source = (Path(ARGS.golden) / 'ansi' / 'in.bas').read_bytes()
        path = self.scratch_file('Grüße.bas', source)
        self.open()
        self.pick(path)
        # Insert a line after the third, as typing would.
        self.after_format(lambda: self.js('''
            const area = document.getElementById('source');
            const lines = area.value.split('\\n');
            lines.splice(3, 0, "Dim Maß As Long");
            area.value = lines.join('\\n');
            area.dispatchEvent(new Event('input'));'''))
        lines = source.split(b'\r\n')
        edited = b'\r\n'.join(lines[:3] + ['Dim Maß As Long'.encode('cp1252')] + lines[3:])
        self.assertEqual(self.page_bytes('sourceBytes'), edited)
        path.write_bytes(edited)
        self.assertEqual(self.download()[1], vbfmt(['--no-editorconfig', str(path)])[1])

        # Typed into an empty pane, code gets CR LF line ends. (Typing is
        # slow under load: the page may format before the last key.)
        self.open()
        self.browser.find_element(By.ID, 'source').send_keys('Sub Typed()\nx = 1\nEnd Sub\n')
        typed = b'Sub Typed()\r\n    x = 1\r\nEnd Sub\r\n'
        WebDriverWait(self.browser, 20).until(lambda _: self.page_bytes('resultBytes') == typed)
        self.assertEqual(self.page_bytes('sourceBytes'), b'Sub Typed()\r\nx = 1\r\nEnd Sub\r\n')

    def test_every_byte_is_kept(self):
        # A NUL, a CR inside a line, trailing blanks, tabs, no line end at the end.
        source = b"Sub Bytes()\r\nx = \"a\x00b\"\r\n\ty = 1 ' c\rd  \nz = Chr$(0)\t\r\nEnd Sub"
        path = self.scratch_file('Bytes.bas', source)
        expected = vbfmt(['--no-editorconfig', str(path)])[1]
        self.open()
        self.pick(path)
        self.assert_result(expected)
        # An edit elsewhere leaves those bytes as they were.
        self.after_format(lambda: self.js('''
            const area = document.getElementById('source');
            area.value = area.value.replace('End Sub', 'End  Sub');
            area.dispatchEvent(new Event('input'));'''))
        self.assertEqual(self.page_bytes('sourceBytes'), source.replace(b'End Sub', b'End  Sub'))

    def test_marks_for_lone_crs_never_take_the_texts_own_characters(self):
        # A real U+240D, the character the page shows a lone CR as, and a lone CR.
        mark = '\u240d'.encode()
        source = (b'Sub Marks()\r\n  s = "' + mark + b'" \' shown as a lone CR is\r\n  t = 1\r2\r\n'
                  b'  u = 3\r\nEnd Sub\r\n')
        path = self.scratch_file('Marks.bas', source)
        self.open()
        self.pick(path)
        self.assertEqual(self.js('return document.getElementById("source").value.split("\\u240d").length'), 3)

        def edit(old, new):
            self.after_format(lambda: self.js('''
                const area = document.getElementById('source');
                area.value = area.value.replace(arguments[0], arguments[1]);
                area.dispatchEvent(new Event('input'));''', old, new))

        # An edit on another line, on the line of each, and a U+240D typed:
        # each stays what it was, and the typed one is the character.
        edit('u = 3', 'u = 4')
        expected = source.replace(b'u = 3', b'u = 4')
        self.assertEqual(self.page_bytes('sourceBytes'), expected)
        edit("' shown", "' still shown")
        expected = expected.replace(b"' shown", b"' still shown")
        self.assertEqual(self.page_bytes('sourceBytes'), expected)
        edit('t = 1', 't = 10')
        expected = expected.replace(b't = 1', b't = 10')
        self.assertEqual(self.page_bytes('sourceBytes'), expected)
        edit('u = 4', 'u = "\u240d"')
        expected = expected.replace(b'u = 4', b'u = "' + mark + b'"')
        self.assertEqual(self.page_bytes('sourceBytes'), expected)
        path.write_bytes(expected)
        self.assertEqual(self.download()[1], vbfmt(['--no-editorconfig', str(path)])[1])

    def test_wide_text_is_a_fault_left_as_it_was_and_never_downloaded(self):
        module = 'Sub A()\r\n  x = 1\r\nEnd Sub'
        options = ['--end-of-line=crlf', '--final-newline=insert']
        for name, source in [('Marked.bas', module.encode('utf-16')), ('Bare.bas', module.encode('utf-16-le')),
                             ('Bare32.bas', module.encode('utf-32-be'))]:
            with self.subTest(name=name):
                path = self.scratch_file(name, source)
                status, out, err = vbfmt(['--no-editorconfig', *options, path.name], cwd=path.parent)
                self.assertEqual((status, out), (2, source))
                expected = [line.removeprefix('vbfmt: ') for line in err.splitlines()]
                self.assertEqual(len(expected), 1)
                self.open()
                self.pick(path)
                self.choose('end_of_line', 'crlf')
                self.choose('insert_final_newline', 'true')
                for forced in (False, True):
                    if forced:
                        self.after_format(lambda: self.browser.find_element(By.ID, 'force').click())
                    self.assertEqual(self.faults(), expected)
                    self.assertTrue(self.browser.find_element(By.ID, 'fault-box').is_displayed())
                    self.assertEqual(self.page_bytes('resultBytes'), source)
                    self.assertEqual(self.text_of('result'), page_text(source))
                    self.assertFalse(self.browser.find_element(By.ID, 'download').is_enabled())
                # Nothing is downloaded, clicked or not.
                for old in self.downloads.iterdir():
                    old.unlink()
                self.js('document.getElementById("download").click()')
                time.sleep(0.5)
                self.assertEqual(list(self.downloads.iterdir()), [])
                self.after_format(lambda: self.browser.find_element(By.ID, 'infer').click())
                self.assertIn(expected[0], self.text_of('inference'))
                # Text vbfmt reads, put in its place, is formatted and downloaded again.
                self.after_format(lambda: self.js('''
                    const area = document.getElementById('source');
                    area.value = 'Sub A()\\nx = 1\\nEnd Sub';
                    area.dispatchEvent(new Event('input'));'''))
                self.assertEqual(self.faults(), [])
                self.assertTrue(self.browser.find_element(By.ID, 'download').is_enabled())
                self.assertEqual(self.download()[1], b'Sub A()\r\n    x = 1\r\nEnd Sub\r\n')

    def test_line_end_conflict_is_a_fault_left_as_it_was_and_never_downloaded(self):
        # Under end_of_line = lf, the CR at the end of line 2's text would join the LF.
        source = b'Sub A()\r\nx = 1\r\r\nEnd Sub\r\n'
        path = self.scratch_file('Joins.bas', source)
        status, out, err = vbfmt(['--no-editorconfig', '--end-of-line=lf', path.name], cwd=path.parent)
        self.assertEqual((status, out), (2, source))
        expected = [line.removeprefix('vbfmt: ') for line in err.splitlines()]
        self.assertEqual(expected, ['Joins.bas:2: a CR at the end of the line\'s text would join an LF line end; '
                                    'left unchanged'])
        self.open()
        self.pick(path)
        self.choose('end_of_line', 'lf')
        for forced in (False, True):
            if forced:
                self.after_format(lambda: self.browser.find_element(By.ID, 'force').click())
            self.assertEqual(self.faults(), expected)
            self.assertTrue(self.browser.find_element(By.ID, 'fault-box').is_displayed())
            self.assertEqual(self.page_bytes('resultBytes'), source)
            self.assertFalse(self.browser.find_element(By.ID, 'download').is_enabled())
        item = self.browser.find_element(By.CSS_SELECTOR, '#faults > li')
        self.assertEqual(item.get_attribute('data-line'), '2')
        # Nothing is downloaded, clicked or not.
        for old in self.downloads.iterdir():
            old.unlink()
        self.js('document.getElementById("download").click()')
        time.sleep(0.5)
        self.assertEqual(list(self.downloads.iterdir()), [])
        # Line ends that join no CR format it again, as the command line does.
        self.choose('end_of_line', 'crlf')
        self.assertEqual(self.faults(), [])
        self.assertTrue(self.browser.find_element(By.ID, 'download').is_enabled())
        self.assertEqual(self.download()[1], vbfmt(['--no-editorconfig', '--force', '--end-of-line=crlf',
                                                    str(path)])[1])

    def test_dropped_file_is_formatted(self):
        source = (Path(ARGS.golden) / 'bom' / 'in.bas').read_bytes()
        self.open()
        self.after_format(lambda: self.js('''
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const data = new DataTransfer();
            data.items.add(new File([bytes], 'Dropped.bas'));
            document.getElementById('source').dispatchEvent(
                new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));''',
                                          base64.b64encode(source).decode()))
        self.assertEqual(self.browser.find_element(By.ID, 'name').get_attribute('value'), 'Dropped.bas')
        self.assertEqual(self.download(), ('Dropped.bas', (Path(ARGS.golden) / 'bom' / 'out.bas').read_bytes()))

    def module_names(self):
        return self.js('return [...document.querySelectorAll("#modules button")].map((b) => b.textContent)')

    def test_office_document_shows_its_modules_formatted_and_read_only(self):
        document = Path(ARGS.office).resolve()
        status, textconv, _ = vbfmt(['--textconv', str(document)])
        self.assertEqual(status, 0)
        texts = modules_of(textconv.decode())
        status, printed, err = vbfmt(['--no-editorconfig', str(document)])
        formatted = modules_of(printed.decode())
        names = list(texts)
        self.assertEqual(list(formatted), names)
        self.assertIn('Module1.bas', names)
        self.assertGreaterEqual(len(names), 5)
        expected_faults = [line.removeprefix('vbfmt: ') for line in err.splitlines()]

        self.open()
        own = self.scratch_file('Own.bas', b'Sub Own()\r\nx = 1\r\nEnd Sub\r\n')
        self.pick(own)
        own_result = self.text_of('result')
        requested = self.js('return performance.getEntriesByType("resource").length')
        self.pick(document)
        self.assertEqual(self.module_names(), names)
        self.assertEqual(self.text_of('document-name'), document.name)
        self.assertTrue(self.browser.find_element(By.ID, 'document').is_displayed())
        self.assertFalse(self.browser.find_element(By.ID, 'document-refusal').is_displayed())
        faults = []
        for index, name in enumerate(names):
            with self.subTest(module=name):
                button = self.browser.find_elements(By.CSS_SELECTOR, '#modules button')[index]
                self.after_format(button.click)
                self.assertEqual(button.get_attribute('aria-pressed'), 'true')
                self.assertEqual(self.js('return document.getElementById("source").value'), texts[name])
                self.assertEqual(self.text_of('result'), formatted[name])
                self.assertIn(f'{document.name}/{name}', self.text_of('status'))
                faults += [fault for fault in self.faults() if fault not in faults]
        self.assertEqual(faults, expected_faults)

        # The module shown follows the style chosen, as the command line does.
        self.choose('indent_size', '2')
        last = names[-1]
        self.assertEqual(self.module_names(), names)
        self.assertEqual(self.text_of('result'),
                         modules_of(vbfmt(['--no-editorconfig', '--indent-width', '2', str(document)])[1].decode())[last])
        self.choose('indent_size', '4')

        # Read only: typing changes nothing, and nothing is downloaded or shared.
        area = self.browser.find_element(By.ID, 'source')
        self.assertEqual(area.get_attribute('readonly'), 'true')
        area.send_keys('typed')
        self.assertEqual(self.js('return document.getElementById("source").value'), texts[last])
        for control in ('download', 'share', 'infer', 'name'):
            self.assertFalse(self.browser.find_element(By.ID, control).is_enabled(), control)

        # The way back gives the page's own text, editable, as it was.
        self.after_format(lambda: self.browser.find_element(By.ID, 'leave-document').click())
        self.assertFalse(self.browser.find_element(By.ID, 'document').is_displayed())
        self.assertIsNone(area.get_attribute('readonly'))
        self.assertEqual(self.page_bytes('sourceBytes'), own.read_bytes())
        self.assertEqual(self.text_of('result'), own_result)
        self.assertTrue(self.browser.find_element(By.ID, 'download').is_enabled())

        # Dropped, the document is read alike.
        self.after_format(lambda: self.js('''
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const data = new DataTransfer();
            data.items.add(new File([bytes], arguments[1]));
            document.getElementById('source').dispatchEvent(
                new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));''',
                                          base64.b64encode(document.read_bytes()).decode(), document.name))
        self.assertEqual(self.module_names(), names)
        self.assertEqual(self.text_of('result'), formatted[names[0]])
        # Reading documents asked the network for nothing.
        self.assertEqual(self.js('return performance.getEntriesByType("resource").length'), requested)

    def test_files_that_are_no_office_documents_are_refused_in_one_line(self):
        fixture = Path(ARGS.office).read_bytes()
        cases = [('Fake.xlsm', b'Sub A()\r\nEnd Sub\r\n'),  # an Office name, other bytes
                 ('Cut.xlsm', fixture[:len(fixture) // 2]),  # a zip package cut short
                 ('Empty.xls', b'\xd0\xcf\x11\xe0' + bytes(60))]  # a compound file with nothing in it
        for name, data in cases:
            with self.subTest(name=name):
                path = self.scratch_file(name, data)
                status, out, err = vbfmt(['--no-editorconfig', path.name], cwd=path.parent)
                self.assertEqual((status, out), (2, b''))
                expected = err.removeprefix('vbfmt: ').rstrip('\n')
                self.assertNotIn('\n', expected)
                self.assertTrue(expected.startswith(name + ': '), expected)
                self.open()
                self.pick(path)
                self.assertEqual(self.text_of('document-refusal'), expected)
                self.assertTrue(self.browser.find_element(By.ID, 'document-refusal').is_displayed())
                self.assertFalse(self.browser.find_element(By.ID, 'document').is_displayed())
                self.assertIsNone(self.browser.find_element(By.ID, 'source').get_attribute('readonly'))
                # The line goes once the page's own text is edited.
                self.after_format(lambda: self.browser.find_element(By.ID, 'source').send_keys('x'))
                self.assertFalse(self.browser.find_element(By.ID, 'document-refusal').is_displayed())

    def test_a_file_of_over_a_megabyte_is_checked_without_threads(self):
        module = (Path(ARGS.golden) / 'module' / 'in.bas').read_bytes()
        source = module * ((1 << 20) // len(module) + 1)
        path = self.scratch_file('Large.bas', source)
        expected = vbfmt(['--no-editorconfig', str(path)])[1]
        self.assertNotEqual(expected, source)
        self.open()
        self.pick(path)
        self.assertEqual(self.faults(), [])
        self.assertNotIn('internal error', self.text_of('status'))
        self.assertEqual(self.page_bytes('resultBytes'), expected)

    def test_page_works_from_a_web_server_and_asks_for_nothing_else(self):
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=ARGS.page)
        handler.log_message = lambda *args: None
        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            origin = f'http://127.0.0.1:{server.server_address[1]}'
            case = Path(ARGS.golden) / 'module'
            for url in (self.page_url, origin + '/index.html'):
                with self.subTest(url=url):
                    self.open(url)
                    self.pick(case / 'in.bas')
                    self.assert_result((case / 'out.bas').read_bytes())
                    # What the page loads, from the web server: its own files and nothing else.
                    requested = self.js('return performance.getEntriesByType("resource").map((e) => e.name)')
                    if url.startswith(origin):
                        self.assertEqual(sorted(requested), [origin + '/page.css', origin + '/page.js',
                                                             origin + '/vbfmt.js'])
        finally:
            server.shutdown()
            server.server_close()

    def test_screenshot_with_a_real_module(self):
        modules = self.collection_files()
        chosen = next((p for p in modules if p.name == 'JsonConverter.bas'), modules[0])
        self.open()
        self.pick(chosen)
        changed = self.js('return document.querySelectorAll("#result > .changed").length')
        self.assertGreater(changed, 0)
        # Tall enough for the options and the first changes in the result.
        self.browser.set_window_size(1400, 1400)
        try:
            self.js('''const row = document.querySelector("#before > .changed");
                       document.getElementById("sides").scrollTop = row.offsetTop - 60;
                       window.scrollTo(0, 0);''')
            Path(ARGS.screenshot).parent.mkdir(parents=True, exist_ok=True)
            self.assertTrue(self.browser.save_screenshot(ARGS.screenshot))
        finally:
            self.browser.set_window_size(1400, 1000)
        print(f'\nscreenshot of the page with {chosen.name} ({changed} lines change): {ARGS.screenshot}',
              file=sys.stderr)

    def test_speed_on_the_largest_file(self):
        """Prints how long the page takes to format the largest real file, and the native vbfmt.

        Runs alternate, so that both meet the same load on a shared machine;
        the figures are medians. Like the benchmarks, this says whether the
        target (the page at most 3 x the native vbfmt) is met, and fails only
        if the page's bytes are not vbfmt's.
        """
        largest = max(self.collection_files(), key=lambda p: p.stat().st_size)
        expected = vbfmt(['--no-editorconfig', str(largest)])[1]
        self.open()
        self.pick(largest)
        self.assertEqual(self.page_bytes('resultBytes'), expected)
        time_in_page = '''
            const bytes = vbfmtPage.sourceBytes();
            const started = performance.now();
            vbfmtPage.formatBytes(bytes, false);
            return (performance.now() - started) / 1000;'''
        time_shown = '''
            const started = performance.now();
            document.getElementById('format').click();
            return (performance.now() - started) / 1000;'''
        native, page, shown = [], [], []
        for run in range(23):
            started = time.perf_counter()
            subprocess.run([ARGS.vbfmt, '--no-editorconfig', largest], stdout=subprocess.DEVNULL, check=True)
            native.append(time.perf_counter() - started)
            page.append(self.js(time_in_page))
            shown.append(self.js(time_shown))
        # The first runs warm up the page's compiler and the file cache.
        native, page, shown = native[3:], page[3:], shown[3:]
        ratio = statistics.median(p / n for p, n in zip(page, native))

        def median_ms(times):
            return statistics.median(times) * 1000

        verdict = 'met' if ratio <= 3 else 'MISSED'
        print(f'\nspeed: {largest.name} ({largest.stat().st_size:,} bytes), medians of {len(page)} alternating runs:\n'
              f'  the page formats it in {median_ms(page):.2f} ms '
              f'({median_ms(shown):.2f} ms with building the view of the result)\n'
              f'  the native vbfmt ({ARGS.vbfmt} FILE > /dev/null) takes {median_ms(native):.2f} ms\n'
              f'  the page takes {ratio:.2f} x the native time: target (at most 3 x) {verdict}', file=sys.stderr)

    def collection_files(self):
        files = source_files(ARGS.vbcode) if ARGS.vbcode and Path(ARGS.vbcode).is_dir() else []
        if not files:
            if os.environ.get('VBINDENT_REQUIRE_VBCODE') == '1':
                self.fail(f'no collection of real code in {ARGS.vbcode}')
            self.skipTest(f'no collection of real code in {ARGS.vbcode}')
        return files


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--page', required=True, help='the built page: build-wasm/page')
    parser.add_argument('--vbfmt', required=True, help='a native vbfmt')
    parser.add_argument('--golden', required=True, help='tests/golden-vbfmt')
    parser.add_argument('--vbcode', help='a collection of real code (../shared/vbcode)')
    parser.add_argument('--office', required=True, help='an Office workbook with a VBA project')
    parser.add_argument('--screenshot', required=True, help='where to save the screenshot')
    ARGS, rest = parser.parse_known_args()
    if not os.access(ARGS.vbfmt, os.X_OK):
        sys.exit(f'page_test: {ARGS.vbfmt}: no native vbfmt there (build the default preset first)')
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == '__main__':
    main()
