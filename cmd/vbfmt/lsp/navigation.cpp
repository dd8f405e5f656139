// Ways about a document: folding ranges and document symbols.
#include "lsp/navigation.h"

#include <string_view>

#include "vbfmt/outline.h"

namespace {

// The protocol's symbol kinds, and the word that says which declaration
// a symbol is.
struct SymbolShape {
  int kind;
  std::string_view detail;
};

// Members are settled before the switch: one whose kind is kEnum becomes an enum member, any other
// a field, both with an empty detail. The switch therefore sees only declarations that stand on
// their own.
SymbolShape shapeOf(const Symbol& symbol) {
  constexpr int kMethod = 6;
  constexpr int kProperty = 7;
  constexpr int kField = 8;
  constexpr int kEnum = 10;
  constexpr int kFunction = 12;
  constexpr int kEnumMember = 22;
  constexpr int kStruct = 23;
  constexpr int kEvent = 24;
  if (symbol.member) return {symbol.kind == DeclarationKind::kEnum ? kEnumMember : kField, ""};
  switch (symbol.kind) {
    case DeclarationKind::kSub:
      return {kMethod, "Sub"};
    case DeclarationKind::kFunction:
      return {kFunction, "Function"};
    case DeclarationKind::kPropertyGet:
      return {kProperty, "Property Get"};
    case DeclarationKind::kPropertyLet:
      return {kProperty, "Property Let"};
    case DeclarationKind::kPropertySet:
      return {kProperty, "Property Set"};
    case DeclarationKind::kType:
      return {kStruct, "Type"};
    case DeclarationKind::kEnum:
      return {kEnum, "Enum"};
    case DeclarationKind::kDeclareSub:
      return {kMethod, "Declare Sub"};
    case DeclarationKind::kDeclareFunction:
      return {kFunction, "Declare Function"};
    case DeclarationKind::kEvent:
      // The event leaves the switch for the return below it, so every path gives a value; with no
      // default label, a compiler can still warn of a kind left out.
      break;
  }
  return {kEvent, "Event"};
}

// Turns outline lines into offsets through `lines`, and those into positions through `document`,
// which counts them in `encoding`. The range runs from the start of the first line to the text end
// of the last; the selection covers only the first line's content, as the protocol wants it to lie
// inside the range.
Json symbolJson(const Symbol& symbol, const TextDocument& document, const LfLines& lines, PositionEncoding encoding) {
  const SymbolShape shape = shapeOf(symbol);
  Json json = {
      {"name", symbol.name},
      {"kind", shape.kind},
      {"range", rangeJson(document.positionOf(lines.start(symbol.first), encoding),
                          document.positionOf(lines.textEnd(symbol.last), encoding))},
      {"selectionRange", rangeJson(document.positionOf(lines.contentStart(symbol.first), encoding),
                                   document.positionOf(lines.contentEnd(symbol.first), encoding))},
  };
  if (!shape.detail.empty()) json["detail"] = shape.detail;
  if (!symbol.members.empty()) {
    // `children` refers to the array inside `json`, so the recursive calls fill it in place.
    Json& children = json["children"] = Json::array();
    for (const Symbol& member : symbol.members) children.push_back(symbolJson(member, document, lines, encoding));
  }
  return json;
}

}  // namespace

// Folds are given by whole lines, without characters, which is why no encoding is asked for.
Json foldingRanges(const TextDocument& document) {
  const Outline outline = outlineOf(document.text());
  // Must be built from the same text as the outline, whose line numbers are looked up in it.
  const LfLines lines(document.text());
  Json ranges = Json::array();
  for (const Fold& fold : outline.folds) {
    Json range = {
        {"startLine", document.lineOf(lines.start(fold.first))},
        {"endLine", document.lineOf(lines.textEnd(fold.last))},
    };
    // The kind is optional in the protocol: a fold that is neither comment nor header goes without
    // one.
    if (fold.kind == FoldKind::kComment) range["kind"] = "comment";
    if (fold.kind == FoldKind::kHeader) range["kind"] = "imports";
    ranges.push_back(std::move(range));
  }
  return ranges;
}

Json documentSymbols(const TextDocument& document, PositionEncoding encoding) {
  const Outline outline = outlineOf(document.text());
  const LfLines lines(document.text());
  Json symbols = Json::array();
  // Only the outermost symbols are walked here; symbolJson nests their members.
  for (const Symbol& symbol : outline.symbols) symbols.push_back(symbolJson(symbol, document, lines, encoding));
  return symbols;
}
