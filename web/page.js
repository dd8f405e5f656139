// The vbfmt playground's script: keeps the source as the bytes of a file,
// formats them with vbfmt's library (vbfmt.js, a Playground of it) under the
// options chosen, and shows the result beside the source, the faults, the
// unified diff and the .editorconfig section. Share links carry the bytes
// and options in the URL fragment; nothing is sent anywhere. An Office
// document opened or dropped is read by the same library: its modules are
// listed and each is shown formatted, read only, until the way back to the
// editable text is taken.
'use strict';

(() => {
  // ---- The style options ----------------------------------------------------
  // One row a setting, from vbfmt's table of settings (module.settings()):
  // its .editorconfig key, which is also its share-link key, its label, its
  // command-line flags, the values offered (value, label), vbfmt's default,
  // and whether "Infer from the code" sets it. Filled once the module is
  // ready, before the controls are built.
  let styleRows = [];

  const DEFAULT_NAME = 'Module1.bas';
  const DEBOUNCE_MS = 250;
  const MAX_LINK = 2000000;  // Chromium's longest URL is 2 MiB

  // ---- Bytes and text ---------------------------------------------------------
  // A file is bytes; the page shows them as text and turns edited text back
  // into bytes in the file's own encoding. UTF-8 when the file has a byte
  // order mark or 8-bit text that is valid UTF-8, Windows-1252 (the code
  // page VB6 saves in) otherwise: either reads every byte and gives it back.

  const utf8Strict = new TextDecoder('utf-8', {fatal: true, ignoreBOM: true});
  const utf8 = new TextDecoder('utf-8', {ignoreBOM: true});
  const ansi = new TextDecoder('windows-1252');
  const ansiHigh = new Map();  // Windows-1252's characters for bytes 0x80 to 0x9F
  for (let b = 0x80; b < 0xa0; ++b) ansiHigh.set(ansi.decode(Uint8Array.of(b)).charCodeAt(0), b);

  function hasByteOrderMark(bytes) {
    return bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  }

  function isAscii(bytes) {
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] >= 0x80) return false;
    }
    return true;
  }

  // The encoding the bytes of a file are read in.
  function encodingOf(bytes) {
    if (hasByteOrderMark(bytes)) return 'UTF-8';
    if (isAscii(bytes)) return 'Windows-1252';
    try {
      utf8Strict.decode(bytes);
      return 'UTF-8';
    } catch (e) {
      return 'Windows-1252';
    }
  }

  // The text of `bytes` in `encoding`; a byte order mark stays, as U+FEFF.
  function decode(bytes, encoding) {
    return (encoding === 'UTF-8' ? utf8 : ansi).decode(bytes);
  }

  function ansiByte(code) {
    if (code < 0x80 || (code >= 0xa0 && code < 0x100)) return code;
    const high = ansiHigh.get(code);
    return high === undefined ? -1 : high;
  }

  function fitsAnsi(text) {
    for (let i = 0; i < text.length; ++i) {
      if (ansiByte(text.charCodeAt(i)) < 0) return false;
    }
    return true;
  }

  // `text` as bytes in `encoding`, and how many characters it could not
  // hold (written as '?').
  function encode(text, encoding) {
    if (encoding === 'UTF-8') return {bytes: new TextEncoder().encode(text), lost: 0};
    const bytes = new Uint8Array(text.length);
    let size = 0;
    let lost = 0;
    for (let i = 0; i < text.length; ++i) {
      const code = text.charCodeAt(i);
      let byte = ansiByte(code);
      if (byte < 0) {
        byte = 0x3f;
        ++lost;
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < text.length) ++i;  // one '?' for a surrogate pair
      }
      bytes[size++] = byte;
    }
    return {bytes: bytes.subarray(0, size), lost};
  }

  // ---- Lines and their ends ---------------------------------------------------
  // A textarea holds LF line ends only, so the source pane shows the lines
  // and each line's own end (LF or CR LF) is kept aside; a CR that ends no
  // line is shown as U+240D, which a textarea keeps. That mark is the
  // page's, not the text's: each line is also kept as the file has it,
  // and an edit is mapped back onto those lines, so that a real U+240D
  // stays itself and a CR stays a CR wherever nothing was typed. Typed or
  // pasted, U+240D is that character. After an edit, the lines before and
  // after the edited ones keep their ends, and new lines take the end most
  // lines have.

  const LONE_CR = '\u240d';

  // {lines, raw, ends}: lines[i] as shown, raw[i] as the file has it;
  // ends[i] follows them, and the last line has none.
  function toShown(text) {
    const raw = text.split('\n');
    const ends = [];
    for (let i = 0; i + 1 < raw.length; ++i) {
      if (raw[i].endsWith('\r')) {
        raw[i] = raw[i].slice(0, -1);
        ends.push('\r\n');
      } else {
        ends.push('\n');
      }
    }
    const lines = raw.map((line) => line.includes('\r') ? line.replaceAll('\r', LONE_CR) : line);
    return {lines, raw, ends};
  }

  function fromShown(shown) {
    const parts = [];
    shown.raw.forEach((line, i) => {
      parts.push(line);
      if (i < shown.ends.length) parts.push(shown.ends[i]);
    });
    return parts.join('');
  }

  // The lines of `value`, an edit of what `old` ({lines, raw}) shows, as
  // shown and as the file will have them: what stayed before and after the
  // edit is the file's, what was typed is itself. A shown line and its
  // raw one differ only in CRs shown as U+240D, one character for one.
  function linesAfterEdit(old, value) {
    const before = old.lines.join('\n');
    const limit = Math.min(before.length, value.length);
    let start = 0;
    while (start < limit && before.charCodeAt(start) === value.charCodeAt(start)) ++start;
    let end = 0;
    while (end < limit - start &&
           before.charCodeAt(before.length - 1 - end) === value.charCodeAt(value.length - 1 - end)) {
      ++end;
    }
    const raw = old.raw.join('\n');
    const edited = raw.slice(0, start) + value.slice(start, value.length - end) + raw.slice(raw.length - end);
    return {lines: value.split('\n'), raw: edited.split('\n')};
  }

  function usualEnd(ends) {
    let crlf = 0;
    for (const end of ends) crlf += end === '\r\n' ? 1 : 0;
    return ends.length > 0 && 2 * crlf < ends.length ? '\n' : '\r\n';
  }

  // The ends for `lines`, an edit of `old` ({lines, ends}).
  function endsAfterEdit(old, lines) {
    const n = lines.length;
    const m = old.lines.length;
    let prefix = 0;
    while (prefix < n && prefix < m && lines[prefix] === old.lines[prefix]) ++prefix;
    let suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && lines[n - 1 - suffix] === old.lines[m - 1 - suffix]) ++suffix;
    const usual = usualEnd(old.ends);
    const ends = [];
    for (let k = 0; k + 1 < n; ++k) {
      if (k < prefix && k < old.ends.length) {
        ends.push(old.ends[k]);  // after a line kept from the start
      } else if (k + 1 >= n - suffix && k + m - n >= 0) {
        ends.push(old.ends[k + m - n]);  // before a line kept from the end
      } else {
        ends.push(usual);
      }
    }
    return ends;
  }

  // The lines of `text`, each with its line end.
  function linesOf(text) {
    return text.match(/[^\n]*\n|[^\n]+$/g) || [];
  }

  function describeEnds(ends) {
    const crlf = ends.filter((end) => end === '\r\n').length;
    if (ends.length === 0) return 'no line ends';
    if (crlf === ends.length) return 'CR LF';
    return crlf === 0 ? 'LF' : 'CR LF and LF';
  }

  // ---- Share links ------------------------------------------------------------
  // #code=BASE64URL&KEY=VALUE...: the bytes, then the options that differ
  // from vbfmt's defaults under their .editorconfig names; then the file's
  // name and the choice to format anyway, when they are not the defaults.

  function toBase64Url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // The bytes of base64url `text`, with or without padding; null if it is
  // not base64url.
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*={0,2}$/.test(text) || text.replace(/=+$/, '').length % 4 === 1) return null;
    const base64 = text.replace(/=+$/, '').replace(/-/g, '+').replace(/_/g, '/');
    const binary = atob(base64 + '='.repeat((4 - (base64.length % 4)) % 4));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // ---- Office documents -------------------------------------------------------
  // Told as vbfmt's command line tells them: by their first bytes (a zip
  // package or a compound file) or by the name of an Office document, which
  // a file of other bytes is then refused under.

  const DOCUMENT_EXTENSIONS = ['.xlsm', '.xlam', '.xlsb', '.xltm', '.xlsx', '.xltx', '.xls', '.xla', '.xlt', '.docm',
    '.dotm', '.docx', '.dotx', '.doc', '.dot', '.pptm', '.potm', '.ppsm', '.ppam', '.pptx', '.ppt', '.pot', '.pps'];

  function startsWith(bytes, start) {
    return bytes.length >= start.length && start.every((byte, i) => bytes[i] === byte);
  }

  function isDocument(bytes, name) {
    const lower = name.toLowerCase();
    return startsWith(bytes, [0x50, 0x4b, 0x03, 0x04]) || startsWith(bytes, [0xd0, 0xcf, 0x11, 0xe0]) ||
      DOCUMENT_EXTENSIONS.some((extension) => lower.endsWith(extension));
  }

  // ---- The page ---------------------------------------------------------------

  const $ = (id) => document.getElementById(id);
  const sourceArea = $('source');
  const beforePane = $('before');
  const resultPane = $('result');
  const diffPane = $('diff');
  const sides = $('sides');
  const faultList = $('faults');
  const force = $('force');
  const nameInput = $('name');
  const status = $('status');

  const state = {
    bytes: new Uint8Array(0),  // the source, as its file holds it
    encoding: 'Windows-1252',
    shown: {lines: [''], raw: [''], ends: []},  // the source as the source pane shows it
    lost: 0,  // characters the last edit could not write in the encoding
    name: DEFAULT_NAME,
    result: null,  // {text, formatted, diagnostics} of the last format, vbfmt::formatFile's outcome
    took: undefined,  // how long it took, in milliseconds
    notice: '',  // what went wrong with the last file or link
    editPending: null,  // the timer of an edit not yet taken
    // The Office document shown, if one is: {name, bytes, modules, selected},
    // modules as the library's readDocument gives them; null while the
    // page's own text is shown.
    document: null,
  };

  let playground = null;  // the library's Playground, once the module is ready

  function selectOf(row) {
    return $('option-' + row.key);
  }

  function buildOptions() {
    const box = $('options');
    for (const row of styleRows) {
      const label = document.createElement('label');
      label.className = 'option';
      label.title = `${row.key} (vbfmt ${row.flag})`;
      const name = document.createElement('span');
      const key = document.createElement('code');
      key.textContent = row.key;
      name.append(row.label + ' ', key);
      const select = document.createElement('select');
      select.id = 'option-' + row.key;
      select.name = row.key;
      for (const [value, text] of row.values) {
        const option = document.createElement('option');
        option.value = value;
        option.textContent = value === row.byDefault ? `${text} (default)` : text;
        select.append(option);
      }
      select.value = row.byDefault;
      select.addEventListener('change', () => {
        state.notice = '';
        formatNow();
      });
      label.append(name, select);
      box.append(label);
    }
  }

  // The options that differ from the defaults, as [key, value].
  function chosenOptions() {
    return styleRows.filter((row) => selectOf(row).value !== row.byDefault).map((row) => [row.key, selectOf(row).value]);
  }

  function applyOptions() {
    playground.clear();
    for (const [key, value] of chosenOptions()) playground.set(key, value);
    $('editorconfig').textContent = playground.editorConfigSection();
  }

  // Formats `bytes` with the library: what the page times.
  function formatBytes(bytes, forced) {
    playground.sourceRoom(bytes.length).set(bytes);
    return playground.format(forced);
  }

  // Takes what was typed into the source pane as the source's bytes.
  function takeEdit() {
    clearTimeout(state.editPending);
    state.editPending = null;
    const wasEmpty = state.bytes.length === 0;
    const shown = linesAfterEdit(state.shown, sourceArea.value);
    shown.ends = endsAfterEdit(state.shown, shown.lines);
    const text = fromShown(shown);
    if (wasEmpty) state.encoding = fitsAnsi(text) ? 'Windows-1252' : 'UTF-8';
    const {bytes, lost} = encode(text, state.encoding);
    state.shown = shown;
    state.bytes = bytes;
    state.lost = lost;
  }

  function flushEdit() {
    if (state.editPending !== null) takeEdit();
  }

  function loadBytes(bytes, name) {
    closeDocument();
    $('document-refusal').hidden = true;
    clearTimeout(state.editPending);
    state.editPending = null;
    state.bytes = bytes;
    state.name = name;
    state.lost = 0;
    nameInput.value = name;
    state.encoding = encodingOf(bytes);
    state.shown = toShown(decode(bytes, state.encoding));
    sourceArea.value = state.shown.lines.join('\n');
    sourceArea.scrollTop = 0;
    formatNow();
  }

  async function loadFile(file) {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      state.notice = '';
      if (isDocument(bytes, file.name)) {
        openDocument(bytes, file.name);
      } else {
        loadBytes(bytes, file.name);
      }
    } catch (error) {
      state.notice = `${file.name}: cannot be read (${error.message})`;
    }
    showStatus();
  }

  // The module of the document shown.
  function shownModule() {
    return state.document.modules[state.document.selected];
  }

  // Reads the document `bytes` named `name` and shows its first module;
  // a document refused, or with no project, is told in one line, as the
  // command line tells it, and the page's own text stays.
  function openDocument(bytes, name) {
    if (playground === null) return;
    flushEdit();
    applyOptions();
    let read;
    try {
      read = playground.readDocument(name, bytes, force.checked);
    } catch (error) {
      read = {refusal: `cannot be read in this page (${error})`, modules: []};
    }
    const refusal = read.refusal || (read.modules.length === 0 ? read.noProject : '');
    const line = $('document-refusal');
    line.hidden = !refusal;
    line.textContent = refusal ? `${name}: ${refusal}` : '';
    if (refusal) {
      closeDocument();
      formatNow();
      return;
    }
    state.document = {name, bytes, modules: read.modules, selected: 0};
    $('document-name').textContent = name;
    $('modules').replaceChildren(...read.modules.map((module, index) => {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.index = String(index);
      button.title = `${module.kind} module`;
      button.textContent = module.name;
      item.append(button);
      return item;
    }));
    $('document').hidden = false;
    for (const id of ['name', 'download', 'share', 'infer']) $(id).disabled = true;
    sourceArea.readOnly = true;
    showModule(0);
  }

  // Shows module `index` of the document: its text in the read-only source
  // pane, formatted beside it.
  function showModule(index) {
    state.document.selected = index;
    for (const button of $('modules').querySelectorAll('button')) {
      button.setAttribute('aria-pressed', String(Number(button.dataset.index) === index));
    }
    sourceArea.value = utf8.decode(shownModule().text);
    sourceArea.scrollTop = 0;
    state.result = null;
    render(undefined);
    document.body.dataset.formats = String(Number(document.body.dataset.formats) + 1);
  }

  // Goes back to the page's own text, editable again.
  function closeDocument() {
    if (state.document === null) return;
    state.document = null;
    $('document').hidden = true;
    for (const id of ['name', 'download', 'share', 'infer']) $(id).disabled = false;
    sourceArea.readOnly = false;
    sourceArea.value = state.shown.lines.join('\n');
  }

  function formatNow() {
    if (playground === null) return;
    if (state.document !== null) {
      // The document again, under the style as it now is.
      const {name, bytes, selected} = state.document;
      openDocument(bytes, name);
      if (state.document !== null && selected < state.document.modules.length) showModule(selected);
      return;
    }
    flushEdit();
    applyOptions();
    const started = performance.now();
    try {
      state.result = formatBytes(state.bytes, force.checked);
    } catch (error) {
      // The library failed: it ran out of memory.
      state.notice = `${state.name}: cannot be formatted in this page (${error}); reloading the page starts afresh`;
      showStatus();
      return;
    }
    const took = performance.now() - started;
    render(took);
    document.body.dataset.formats = String(Number(document.body.dataset.formats) + 1);
  }

  // What a line's text needs escaped in HTML; a CR written as itself would
  // be read as a line end, and dropped.
  const escapes = {'&': '&amp;', '<': '&lt;', '>': '&gt;', '\r': '&#13;'};

  // A line of a code pane, as HTML: one element a line, which the view
  // builds in one go, far faster than element by element.
  function lineHtml(text, kind) {
    return `<span class="line${kind}">${text.replace(/[&<>\r]/g, (c) => escapes[c])}</span>`;
  }

  // Fills `pane` with `lines`; HTML cannot hold a NUL, so the rare line
  // with one gets its text afterwards.
  function fillPane(pane, lines, kinds) {
    pane.innerHTML = lines.map((line, i) => lineHtml(line, kinds[i])).join('');
    lines.forEach((line, i) => {
      if (line.includes('\0')) pane.children[i].textContent = line;
    });
  }

  // The diagnostics of the last result as the list shows them, in vbfmt's
  // words without its name, in the library's order: those of a line with
  // its number, those of the whole text without.
  function faultItems(name, diagnostics) {
    return diagnostics.map(({line, message}) => {
      const text = decode(message, 'UTF-8');
      return line === 0 ? {text: `${name}: ${text}`} : {line, text: `${name}:${line}: ${text}`};
    });
  }

  // What the panes show: the page's text and its last result, or the
  // module of the document shown (UTF-8 both), named as vbfmt names it.
  function shownTexts() {
    if (state.document !== null) {
      const module = shownModule();
      return {name: `${state.document.name}/${module.name}`, before: utf8.decode(module.text),
        after: utf8.decode(module.formatted), diagnostics: module.diagnostics};
    }
    return {name: state.name, before: decode(state.bytes, state.encoding),
      after: decode(state.result.text, state.encoding), diagnostics: state.result.diagnostics};
  }

  function render(took) {
    const shown = shownTexts();
    const diagnostics = shown.diagnostics;
    // What vbfmt leaves as it is whatever --force says: text that is not
    // 8-bit, a CR that would join a line end, a broken promise.
    const refused = diagnostics.find((diagnostic) => diagnostic.kind !== 'block');
    const before = linesOf(shown.before);
    const after = linesOf(shown.after);
    const faultLines = new Set(diagnostics.filter((fault) => fault.line > 0).map((fault) => fault.line));
    const count = Math.max(before.length, after.length);
    const kinds = [];
    const faultKinds = [];
    let changed = 0;
    for (let i = 0; i < count; ++i) {
      const differs = before[i] !== after[i];
      changed += differs ? 1 : 0;
      kinds.push(differs ? ' changed' : '');
      faultKinds.push(faultLines.has(i + 1) ? kinds[i] + ' fault' : kinds[i]);
    }
    while (before.length < count) before.push('');
    while (after.length < count) after.push('');
    fillPane(beforePane, before, faultKinds);
    fillPane(resultPane, after, kinds);
    $('changes').textContent = `${changed} of ${before.length} lines change`;

    const items = faultItems(shown.name, diagnostics);
    faultList.replaceChildren(...items.map((fault) => {
      const item = document.createElement('li');
      if (fault.line !== undefined) {
        item.dataset.line = String(fault.line);
        item.tabIndex = 0;
      }
      item.textContent = fault.text;
      return item;
    }));
    $('fault-box').hidden = items.length === 0;
    const notes = {
      'encoding': 'vbfmt reads only 8-bit text and UTF-8, so it leaves the file as it is, formatting anyway too; ' +
        'there is nothing to download.',
      'line-end': 'vbfmt leaves the file as it is, formatting anyway too; there is nothing to download.' +
        ' Click a fault to see its line.',
      'internal': 'vbfmt leaves the file as it is; there is nothing to download.',
    };
    $('fault-note').textContent = refused
      ? notes[refused.kind]
      : (force.checked
        ? 'The blocks do not balance; formatted anyway, as well as the faults allow.'
        : 'The blocks do not balance, so vbfmt leaves the file as it is.') + ' Click a fault to see its line.';
    // Text vbfmt refuses is never written back: an edit in the page would
    // write 8-bit characters into wide text, and the command line would
    // not write the text either.
    const download = $('download');
    download.disabled = Boolean(refused) || state.document !== null;
    download.title = refused ? items[diagnostics.indexOf(refused)].text : '';
    if (!diffPane.hidden) renderDiff();
    state.took = took;
    showStatus();
  }

  function renderDiff() {
    const lines = state.document !== null ? linesOf(moduleDiff())
      : linesOf(decode(playground.diff(state.name), state.encoding));
    fillPane(diffPane, lines, lines.map((line, i) => {
      return ' ' + (i < 2 ? 'head' : {'+': 'added', '-': 'removed', '@': 'hunk'}[line[0]] || 'same');
    }));
  }

  // The unified diff of the module shown, as the library made it.
  function moduleDiff() {
    return utf8.decode(shownModule().diff);
  }

  function showStatus() {
    if (state.document !== null) {
      const module = shownModule();
      status.textContent = [`${state.document.name}/${module.name}`, `${module.kind} module`,
        `${state.document.selected + 1} of ${state.document.modules.length} modules`,
        'read only, shown as UTF-8 with LF line ends'].join(' · ');
      return;
    }
    const parts = [state.name, `${state.bytes.length.toLocaleString('en')} bytes`,
      state.encoding + (hasByteOrderMark(state.bytes) ? ' with byte order mark' : ''), describeEnds(state.shown.ends)];
    if (state.result !== null && state.took !== undefined) parts.push(`formatted in ${state.took.toFixed(1)} ms`);
    const problems = [];
    if (state.notice) problems.push(state.notice);
    if (state.lost > 0) problems.push(`${state.lost} characters that ${state.encoding} cannot hold are written as '?'`);
    status.textContent = parts.join(' · ');
    const notice = document.createElement('strong');
    notice.textContent = problems.join('. ');
    if (problems.length > 0) status.append(document.createElement('br'), notice);
  }

  // Selects line `number` in the source pane and marks it in the result.
  function showLine(number) {
    const text = sourceArea.value;
    let start = 0;
    for (let line = 1; line < number && start >= 0; ++line) start = text.indexOf('\n', start) + 1 || -1;
    if (start < 0) start = text.length;
    const end = text.indexOf('\n', start);
    sourceArea.focus({preventScroll: true});
    sourceArea.setSelectionRange(start, end < 0 ? text.length : end);
    const lineHeight = parseFloat(getComputedStyle(sourceArea).lineHeight);
    sourceArea.scrollTop = Math.max(0, (number - 1) * lineHeight - sourceArea.clientHeight / 3);
    for (const line of document.querySelectorAll('.line.current')) line.classList.remove('current');
    const row = beforePane.children[number - 1];
    if (row !== undefined) {
      row.classList.add('current');
      resultPane.children[number - 1]?.classList.add('current');
      sides.scrollTop = Math.max(0, row.offsetTop - sides.clientHeight / 3);
    }
  }

  function inferStyle() {
    flushEdit();
    applyOptions();
    playground.sourceRoom(state.bytes.length).set(state.bytes);
    const found = playground.infer();
    const inference = $('inference');
    inference.hidden = false;
    if (found.refusal) {
      inference.textContent = `${state.name}: ${found.refusal}: the code tells no style.`;
      formatNow();
      return;
    }
    if (found.faults.length > 0) {
      inference.textContent = 'The blocks do not balance, so the code tells no style: see the faults.';
      formatNow();
      return;
    }
    const values = new Map();
    for (const line of found.settings.split('\n')) {
      const match = /^(\S+) = (.*)$/.exec(line);
      if (match) values.set(match[1], match[2]);
    }
    for (const row of styleRows) {
      if (row.inferred) selectOf(row).value = values.get(row.key) ?? row.byDefault;
    }
    const share = found.lines === 0 ? 100 : (100 * found.kept) / found.lines;
    inference.textContent = `${found.kept} of ${found.lines} lines (${share.toFixed(2)} %) already follow this style.`;
    formatNow();
  }

  function download() {
    formatNow();
    if (state.result === null || state.result.diagnostics.some((diagnostic) => diagnostic.kind !== 'block')) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([state.result.text], {type: 'application/octet-stream'}));
    link.download = state.name || DEFAULT_NAME;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function shareFragment() {
    let fragment = 'code=' + toBase64Url(state.bytes);
    for (const [key, value] of chosenOptions()) fragment += `&${key}=${encodeURIComponent(value)}`;
    if (state.name !== DEFAULT_NAME) fragment += '&name=' + encodeURIComponent(state.name);
    if (force.checked) fragment += '&force=true';
    return fragment;
  }

  function share() {
    flushEdit();
    const fragment = shareFragment();
    if (fragment.length > MAX_LINK) {
      state.notice = `The code is too large for a share link (${fragment.length.toLocaleString('en')} characters; ` +
          `browsers take about ${MAX_LINK.toLocaleString('en')})`;
      showStatus();
      return;
    }
    history.replaceState(null, '', '#' + fragment);
    const field = $('share-link');
    field.value = location.href;
    field.hidden = false;
    field.select();
    if (navigator.clipboard) navigator.clipboard.writeText(location.href).catch(() => {});
  }

  // Shows what a share link holds; false if the URL holds none.
  function loadFromHash() {
    const params = new URLSearchParams(location.hash.slice(1));
    if (!params.has('code')) return false;
    const bytes = fromBase64Url(params.get('code'));
    if (bytes === null) {
      state.notice = 'The link holds no code: what follows #code= is not base64url.';
      showStatus();
      return true;
    }
    const unusable = [];
    for (const row of styleRows) {
      const value = params.get(row.key);
      const known = value !== null && row.values.some(([offered]) => offered === value.toLowerCase());
      if (value !== null && !known) unusable.push(`${row.key} = ${value}`);
      selectOf(row).value = known ? value.toLowerCase() : row.byDefault;
    }
    force.checked = params.get('force') === 'true';
    loadBytes(bytes, params.get('name') || DEFAULT_NAME);
    state.notice = unusable.length === 0 ? ''
      : `The link's ${unusable.join(', ')}: not a value vbfmt can use; the default is shown`;
    showStatus();
    return true;
  }

  function showView() {
    const unified = $('view-unified').checked;
    sides.hidden = unified;
    diffPane.hidden = !unified;
    if (unified && (state.result !== null || state.document !== null)) renderDiff();
  }

  function listen() {
    sourceArea.addEventListener('input', () => {
      $('document-refusal').hidden = true;  // it told of a file, not of this text
      clearTimeout(state.editPending);
      state.editPending = setTimeout(formatNow, DEBOUNCE_MS);
    });
    $('file').addEventListener('change', (event) => {
      if (event.target.files.length > 0) loadFile(event.target.files[0]);
      event.target.value = '';
    });
    // A file dropped anywhere on the page is opened, not shown by the browser instead of the page.
    document.addEventListener('dragover', (event) => {
      if (event.dataTransfer.types.includes('Files')) event.preventDefault();
    });
    document.addEventListener('drop', (event) => {
      if (event.dataTransfer.files.length === 0) return;
      event.preventDefault();
      loadFile(event.dataTransfer.files[0]);
    });
    nameInput.addEventListener('input', () => {
      state.name = nameInput.value;
      formatNow();
    });
    force.addEventListener('change', formatNow);
    faultList.addEventListener('click', (event) => {
      const item = event.target.closest('li[data-line]');
      if (item) showLine(Number(item.dataset.line));
    });
    faultList.addEventListener('keydown', (event) => {
      const item = event.target.closest('li[data-line]');
      if (item && (event.key === 'Enter' || event.key === ' ')) showLine(Number(item.dataset.line));
    });
    for (const radio of document.querySelectorAll('input[name=view]')) radio.addEventListener('change', showView);
    $('format').addEventListener('click', formatNow);
    $('modules').addEventListener('click', (event) => {
      const button = event.target.closest('button[data-index]');
      if (button) showModule(Number(button.dataset.index));
    });
    $('leave-document').addEventListener('click', () => {
      closeDocument();
      formatNow();
    });
    $('download').addEventListener('click', download);
    $('share').addEventListener('click', share);
    $('infer').addEventListener('click', inferStyle);
    $('copy-editorconfig').addEventListener('click', () => {
      const text = $('editorconfig').textContent;
      if (navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
      getSelection().selectAllChildren($('editorconfig'));
    });
    window.addEventListener('hashchange', loadFromHash);
  }

  listen();
  // What the browser tests time and read, besides the page itself.
  window.vbfmtPage = {
    formatBytes: (bytes, forced) => formatBytes(bytes, forced),
    sourceBytes: () => state.bytes.slice(),
    resultBytes: () => state.result.text.slice(),
  };
  createVbfmt().then((module) => {
    playground = new module.Playground();
    styleRows = module.settings();
    buildOptions();
    $('version').textContent = `vbfmt ${module.version()}, in WebAssembly`;
    if (!loadFromHash()) formatNow();
    document.body.dataset.ready = 'true';
  }, (error) => {
    status.textContent = `This browser cannot run the formatter: ${error}`;
  });
})();
