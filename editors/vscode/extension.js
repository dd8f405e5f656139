// vbfmt for VS Code: runs `vbfmt --lsp`, the language server of vbfmt, for
// Visual Basic files, named by a file pattern so that it works beside the
// extensions that only colour the code. The server formats documents,
// selections and the lines around a line end as it is typed, shows blocks
// that do not balance, and gives folding ranges and an outline.
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

// The file names vbfmt formats, in any letter case.
const documentPattern =
  '**/*.{[bB][aA][sS],[cC][lL][sS],[fF][rR][mM],[cC][tT][lL],[dD][sS][rR],[dD][oO][bB],[pP][aA][gG]}';
const documentSelector = [{ scheme: 'file', pattern: documentPattern }];

let client = null;

// Starts the server with the configured program, if it is not running.
async function start() {
  if (client) return;
  const config = vscode.workspace.getConfiguration('vbfmt');
  const command = config.get('path') || 'vbfmt';
  client = new LanguageClient(
    'vbfmt',
    'vbfmt',
    { command, args: ['--lsp'], transport: TransportKind.stdio },
    {
      documentSelector,
      initializationOptions: config.get('style') || {},
      // The server reads the style from settings.vbfmt.style.
      synchronize: { configurationSection: 'vbfmt' },
    },
  );
  try {
    await client.start();
  } catch (error) {
    vscode.window.showErrorMessage(`vbfmt: cannot start '${command} --lsp': ${error.message}`);
  }
}

async function stop() {
  const running = client;
  client = null;
  if (running) await running.stop();
}

function isVisualBasic(document) {
  return vscode.languages.match(documentSelector, document) > 0;
}

// The server starts with the first Visual Basic document, and anew when the
// program to run changes.
function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidOpenTextDocument((document) => {
      if (isVisualBasic(document)) start();
    }),
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (event.affectsConfiguration('vbfmt.path') && client) {
        await stop();
        await start();
      }
    }),
  );
  if (vscode.workspace.textDocuments.some(isVisualBasic)) start();
}

function deactivate() {
  return stop();
}

module.exports = { activate, deactivate, documentSelector };
