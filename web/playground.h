// The playground page's glue over vbfmt's library: one document and the
// settings it is formatted under, read by their .editorconfig key names,
// and what the page shows of it (the outcome of vbfmt::formatFile, the
// inferred style, the unified diff, the .editorconfig section, the modules
// of an Office document), each made as the command line makes it. Kept
// apart from the JavaScript bindings so that it builds and is checked
// natively too.
#ifndef VBINDENT_WEB_PLAYGROUND_H_
#define VBINDENT_WEB_PLAYGROUND_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/document.h"
#include "vbfmt/grammar.h"
#include "vbfmt/settings.h"

namespace vbfmt {

// What `vbfmt --infer`, given the page's settings as options, finds in one
// file.
struct Inference {
  std::string refusal;        // text that is not 8-bit, as formatting refuses it; then nothing else is told
  std::vector<Fault> faults;  // when its blocks do not balance; then nothing else is told
  std::size_t lines = 0;      // the lines counted
  std::size_t kept = 0;       // of them, those already in the style
  std::string settings;       // the style, as .editorconfig lines
};

// One module of an Office document, as the page shows it: named and in
// the --textconv layout, as `vbfmt DOCUMENT` prints it.
struct ShownModule {
  std::string name;                     // NAME.EXT, control characters as \xNN
  std::string kind;                     // "standard", "class", "document" or "form"
  std::string text;                     // the stored text as UTF-8 with LF line ends
  std::string formatted;                // the formatted text, likewise; the text itself where vbfmt refuses it
  std::vector<Diagnostic> diagnostics;  // as vbfmt words them, with the line the VB editor shows
  std::string diff;                     // the unified diff of text and formatted, under DOCUMENT/NAME.EXT
};

// What the page shows of an Office document: its modules in the project's
// order, or the one line that refuses it.
struct ShownDocument {
  std::string refusal;    // why the document cannot be read, as vbfmt says it (without the name)
  std::string noProject;  // why there are no modules, when there are none
  std::vector<ShownModule> modules;
};

class Playground {
 public:
  // Sets the setting `key` to `value`, as a line of .editorconfig (or a
  // share link) gives it; returns false, changing nothing, when vbfmt
  // cannot use the value. Keys of other tools are ignored.
  bool set(std::string_view key, std::string_view value) { return readSetting(key, value, settings_); }

  // Clears every setting: the defaults apply again.
  void clear() { settings_ = {}; }

  // The document's bytes, `size` of them, for the caller to fill in; the
  // room stays where it is until the next call.
  char* sourceRoom(std::size_t size);

  // Formats the document as `vbfmt FILE` does under the settings; with
  // `force`, as `vbfmt --force FILE`: the same text, and the same
  // diagnostics in the same words. The outcome lasts until the next call.
  const vbfmt::Outcome& format(bool force);

  // What --infer finds in the document.
  Inference infer() const;

  // The unified diff that `vbfmt --diff` prints for the document named
  // `name` and the last result of format.
  std::string diff(std::string_view name) const;

  // The modules of the Office document named `name` whose bytes are
  // `bytes`, each formatted as `vbfmt DOCUMENT` formats it under the
  // settings (with `force`, as `vbfmt --force DOCUMENT`).
  ShownDocument readDocument(std::string_view name, std::string_view bytes, bool force) const;

  // The .editorconfig section that gives the settings: the header naming
  // vbfmt's source files and the style's lines, with
  // vbfmt_keep_file_style when it is set.
  std::string editorConfigSection() const;

 private:
  Settings settings_;
  std::string source_;
  vbfmt::Outcome outcome_;
};

}  // namespace vbfmt

#endif  // VBINDENT_WEB_PLAYGROUND_H_
