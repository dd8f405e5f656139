// What the packaged extension holds, read from the .vsix itself (a zip):
// its manifest, the document selector the extension starts the server for,
// the settings, and the language client bundled with it. Run with
// VSIX=path/to/vbfmt-VERSION.vsix [VERSION=expected] node --test test/
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const Module = require('node:module');
const yauzl = require('yauzl');
const { minimatch } = require('minimatch');

const vsix = process.env.VSIX;

// The files of the package, by name.
function readPackage(path) {
  return new Promise((resolve, reject) => {
    yauzl.open(path, { lazyEntries: true }, (error, zip) => {
      if (error) return reject(error);
      const files = new Map();
      zip.on('entry', (entry) => {
        zip.openReadStream(entry, (streamError, stream) => {
          if (streamError) return reject(streamError);
          const chunks = [];
          stream.on('data', (chunk) => chunks.push(chunk));
          stream.on('end', () => {
            files.set(entry.fileName, Buffer.concat(chunks));
            zip.readEntry();
          });
        });
      });
      zip.on('end', () => resolve(files));
      zip.on('error', reject);
      zip.readEntry();
    });
  });
}

// Loads the extension's code with stand-ins for VS Code and the client,
// which only VS Code can give.
function loadExtension(source) {
  const extension = new Module('extension.js');
  const standIns = { vscode: {}, 'vscode-languageclient/node': { LanguageClient: class {}, TransportKind: {} } };
  extension.require = (name) => {
    assert.ok(name in standIns, `the extension requires ${name}`);
    return standIns[name];
  };
  extension._compile(source, 'extension.js');
  return extension.exports;
}

const files = readPackage(vsix);

test('the manifest', async () => {
  const manifest = JSON.parse((await files).get('extension/package.json'));
  assert.strictEqual(manifest.name, 'vbfmt');
  assert.strictEqual(manifest.publisher, 'vbindent');
  if (process.env.VERSION) assert.strictEqual(manifest.version, process.env.VERSION);
  assert.strictEqual(manifest.main, './extension.js');
  assert.strictEqual(manifest.engines.vscode, '^1.82.0');
  assert.deepStrictEqual(manifest.activationEvents, ['onStartupFinished']);
  assert.ok((await files).has('extension/extension.js'));
  assert.ok((await files).has('extension/LICENSE.txt') || (await files).has('extension/LICENSE'));
  assert.ok(!(await files).has('extension/test/package.test.js'), 'the tests stay out of the package');
});

test('the settings: the server program, looked up on PATH by default, and the style', async () => {
  const manifest = JSON.parse((await files).get('extension/package.json'));
  const properties = manifest.contributes.configuration.properties;
  assert.strictEqual(properties['vbfmt.path'].type, 'string');
  assert.strictEqual(properties['vbfmt.path'].default, 'vbfmt');
  assert.strictEqual(properties['vbfmt.style'].type, 'object');
  assert.deepStrictEqual(properties['vbfmt.style'].default, {});
});

test('the selector: the source files by name, in any letter case, whatever their language', async () => {
  const { documentSelector } = loadExtension((await files).get('extension/extension.js').toString());
  assert.strictEqual(documentSelector.length, 1);
  const [filter] = documentSelector;
  assert.strictEqual(filter.scheme, 'file');
  assert.strictEqual(filter.language, undefined);
  const matches = (path) => minimatch(path, filter.pattern, { dot: true });
  for (const extension of ['bas', 'cls', 'frm', 'ctl', 'dsr', 'dob', 'pag']) {
    for (const name of [extension, extension.toUpperCase(), extension[0].toUpperCase() + extension.slice(1)]) {
      assert.ok(matches(`/home/me/project/src/Module1.${name}`), name);
    }
  }
  for (const path of ['/p/Module1.txt', '/p/Module1.basx', '/p/bas', '/p/Form.frx', '/p/x.vb']) {
    assert.ok(!matches(path), path);
  }
});

test('the language client is bundled, at 9.0.x', async () => {
  const client = JSON.parse((await files).get('extension/node_modules/vscode-languageclient/package.json'));
  assert.match(client.version, /^9\.0\./);
  assert.ok(!(await files).has('extension/node_modules/@vscode/vsce/package.json'), 'no tools of the build');
});
