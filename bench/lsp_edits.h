// A language server's text edits applied to a text as an editor applies
// them: for the tests and the benchmark that set vbfmt --lsp against the
// command line.
#ifndef VBINDENT_BENCH_LSP_EDITS_H_
#define VBINDENT_BENCH_LSP_EDITS_H_

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The text that `edits` make of `text`, UTF-8 with lines ended by LF (a CR
// before it is the line's): TextEdits in order, whose positions count
// UTF-16 code units and refer to the text before any edit.
inline std::string appliedEdits(const std::string& text, const nlohmann::json& edits) {
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  auto offset = [&](const nlohmann::json& at) {
    std::size_t byte = starts.at(at["line"].get<std::size_t>());
    for (std::size_t units = at["character"].get<std::size_t>(); units > 0 && byte < text.size(); ++byte) {
      const auto c = static_cast<unsigned char>(text[byte]);
      if ((c & 0xC0) != 0x80) units -= c >= 0xF0 ? std::min<std::size_t>(units, 2) : 1;
    }
    while (byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80) ++byte;
    return byte;
  };
  std::string out = text;
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    const std::size_t begin = offset((*edit)["range"]["start"]);
    out.replace(begin, offset((*edit)["range"]["end"]) - begin, (*edit)["newText"].get<std::string>());
  }
  return out;
}

#endif  // VBINDENT_BENCH_LSP_EDITS_H_
