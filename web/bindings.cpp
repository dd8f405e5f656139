// The playground page's bindings: Playground as the page's JavaScript sees
// it. Bytes cross as Uint8Array, copied out of the module's memory, so that
// no byte of a file is read as text on the way; the document's bytes are
// written straight into the room Playground gives them; an Office
// document's, copied once into a string for the reader.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <string_view>
#include <vector>

#include "playground.h"
#include "vbfmt/settings.h"

namespace vbfmt {

namespace {

using emscripten::val;

// A Uint8Array holding a copy of `bytes`.
val bytesOf(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  return val(emscripten::typed_memory_view(bytes.size(), data)).call<val>("slice");
}

// Faults as [{line, message}], the message as bytes.
val faultsOf(const std::vector<Fault>& faults) {
  val list = val::array();
  for (const Fault& fault : faults) {
    val item = val::object();
    item.set("line", static_cast<double>(fault.line));
    item.set("message", bytesOf(fault.message));
    list.call<void>("push", item);
  }
  return list;
}

bool set(Playground& playground, const std::string& key, const std::string& value) {
  return playground.set(key, value);
}

// A Uint8Array over the document's room, for the caller to fill at once:
// it is good only until the module's memory next grows.
val sourceRoom(Playground& playground, double size) {
  auto* data = reinterpret_cast<unsigned char*>(playground.sourceRoom(static_cast<std::size_t>(size)));
  return val(emscripten::typed_memory_view(static_cast<std::size_t>(size), data));
}

// The name the page knows a kind of diagnostic by.
std::string kindName(DiagnosticKind kind) {
  switch (kind) {
    case DiagnosticKind::kBlockFault:
      return "block";
    case DiagnosticKind::kRefusedEncoding:
      return "encoding";
    case DiagnosticKind::kLineEndConflict:
      return "line-end";
    case DiagnosticKind::kInternalError:
      return "internal";
  }
  return "internal";
}

// [{kind, line, message}], the message as bytes and the line 0 for the
// whole text.
val diagnosticsOf(const std::vector<Diagnostic>& diagnostics) {
  val list = val::array();
  for (const Diagnostic& diagnostic : diagnostics) {
    val item = val::object();
    item.set("kind", kindName(diagnostic.kind));
    item.set("line", static_cast<double>(diagnostic.line));
    item.set("message", bytesOf(diagnostic.message));
    list.call<void>("push", item);
  }
  return list;
}

// {text, formatted, diagnostics}
val format(Playground& playground, bool force) {
  const Outcome& outcome = playground.format(force);
  val out = val::object();
  out.set("text", bytesOf(outcome.text));
  out.set("formatted", outcome.formatted);
  out.set("diagnostics", diagnosticsOf(outcome.diagnostics));
  return out;
}

// {refusal, noProject, modules: [{name, kind, text, formatted,
// diagnostics, diff}]} for the Office document `name` whose bytes are
// `bytes` (a Uint8Array, which embind copies into the string byte for
// byte); the texts as UTF-8 bytes.
val readDocument(const Playground& playground, const std::string& name, const std::string& bytes, bool force) {
  const ShownDocument document = playground.readDocument(name, bytes, force);
  val modules = val::array();
  for (const ShownModule& module : document.modules) {
    val item = val::object();
    item.set("name", module.name);
    item.set("kind", module.kind);
    item.set("text", bytesOf(module.text));
    item.set("formatted", bytesOf(module.formatted));
    item.set("diagnostics", diagnosticsOf(module.diagnostics));
    item.set("diff", bytesOf(module.diff));
    modules.call<void>("push", item);
  }
  val out = val::object();
  out.set("refusal", document.refusal);
  out.set("noProject", document.noProject);
  out.set("modules", modules);
  return out;
}

// {refusal, faults, lines, kept, settings}
val infer(const Playground& playground) {
  const Inference inference = playground.infer();
  val out = val::object();
  out.set("refusal", inference.refusal);
  out.set("faults", faultsOf(inference.faults));
  out.set("lines", static_cast<double>(inference.lines));
  out.set("kept", static_cast<double>(inference.kept));
  out.set("settings", inference.settings);
  return out;
}

val diff(const Playground& playground, const std::string& name) { return bytesOf(playground.diff(name)); }

std::string editorConfigSection(const Playground& playground) { return playground.editorConfigSection(); }

std::string version() { return VBFMT_VERSION; }

// The table of settings as the page builds its controls from it:
// [{key, label, flag, byDefault, inferred, values: [[value, label]]}],
// in the table's order. The key is also the setting's share-link key.
val settings() {
  val rows = val::array();
  for (const vbfmt::SettingInfo& setting : vbfmt::settingTable()) {
    if (!setting.formats) continue;  // no style: nothing the page formats with
    val row = val::object();
    row.set("key", std::string(setting.key));
    row.set("label", std::string(setting.label));
    row.set("flag", vbfmt::flagSummary(setting));
    row.set("byDefault", std::string(setting.byDefault));
    row.set("inferred", setting.inferred);
    val values = val::array();
    for (const vbfmt::SettingValue& value : vbfmt::offeredValues(setting)) {
      val pair = val::array();
      pair.call<void>("push", std::string(value.text));
      pair.call<void>("push", std::string(value.label));
      values.call<void>("push", pair);
    }
    row.set("values", values);
    rows.call<void>("push", row);
  }
  return rows;
}

}  // namespace

EMSCRIPTEN_BINDINGS(vbfmt) {
  emscripten::class_<Playground>("Playground")
      .constructor<>()
      .function("set", &set)
      .function("clear", &Playground::clear)
      .function("sourceRoom", &sourceRoom)
      .function("format", &format)
      .function("readDocument", &readDocument)
      .function("infer", &infer)
      .function("diff", &diff)
      .function("editorConfigSection", &editorConfigSection);
  emscripten::function("version", &version);
  emscripten::function("settings", &settings);
}

}  // namespace vbfmt
