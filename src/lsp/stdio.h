// The language server on standard input and output: the one place where
// it reads and writes, in whole blocks of bytes.
#ifndef VBINDENT_LSP_STDIO_H_
#define VBINDENT_LSP_STDIO_H_

namespace vbfmt {

// Serves one client on standard input and output until it sends exit or
// its input ends; returns the exit status: 0 after shutdown and exit, 1
// otherwise. Problems that end the session are told on standard error.
int serveLanguageServer();

}  // namespace vbfmt

#endif  // VBINDENT_LSP_STDIO_H_
