// Ways about a document: folding ranges and document symbols.
#include "lsp/navigation.h"

#include <algorithm>
#include <string_view>

#include "vbfmt/outline.h"

namespace vbfmt {

namespace {

// The protocol's symbol kinds, and the word that says which declaration
// a symbol is.
struct SymbolShape {
  int kind;
  // Empty for members, and then no detail is written. The view points at string literals, so it
  // stays valid.
  std::string_view detail;
};

SymbolShape shapeOf(const Symbol& symbol) {
  constexpr int kMethod = 6;
  constexpr int kProperty = 7;
  constexpr int kField = 8;
  constexpr int kEnum = 10;
  constexpr int kFunction = 12;
  constexpr int kEnumMember = 22;
  constexpr int kStruct = 23;
  constexpr int kEvent = 24;
  // Tested before the switch, because a member's kind does not name a declaration of its own:
  // kEnum makes it an enum member, any other kind a field.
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
      // Leaves the switch for the return below it. A kind added without a case of its own would
      // come out as an event as well.
      break;
  }
  return {kEvent, "Event"};
}

// Writes `symbol` and its members, while fewer than `budget` symbols are
// written; counts those it writes off the budget.
void writeSymbol(JsonWriter& out, const Symbol& symbol, const TextDocument& document, const LfLines& lines,
                 PositionEncoding encoding, std::size_t& budget) {
  // The budget must be above 0 on entry, or this unsigned count wraps around; both callers test it
  // first. A symbol is charged before its members: with a budget of 3, a Type with five members is
  // written with its first two.
  --budget;
  const SymbolShape shape = shapeOf(symbol);
  out.StartObject();
  if (!symbol.members.empty() && budget > 0) {
    out.Key("children");
    out.StartArray();
    for (const Symbol& member : symbol.members) {
      if (budget == 0) break;
      writeSymbol(out, member, document, lines, encoding, budget);
    }
    out.EndArray();
  }
  if (!shape.detail.empty()) {
    out.Key("detail");
    writeString(out, shape.detail);
  }
  out.Key("kind");
  out.Int(shape.kind);
  out.Key("name");
  writeString(out, symbol.name);
  out.Key("range");
  writeRange(out, document.positionOf(lines.start(symbol.first), encoding),
             document.positionOf(lines.textEnd(symbol.last), encoding));
  out.Key("selectionRange");
  // The protocol wants this range inside the one above. The first line's text without its outer
  // blanks meets that as long as the symbol does not end before it starts.
  writeRange(out, document.positionOf(lines.contentStart(symbol.first), encoding),
             document.positionOf(lines.contentEnd(symbol.first), encoding));
  out.EndObject();
}

}  // namespace

void writeFoldingRanges(JsonWriter& out, const TextDocument& document) {
  const Outline outline = outlineOf(SourceText(document.text()));
  // Holds a view of the document's text, not a copy, so the document must stay unchanged while
  // this is in use.
  const LfLines lines(document.text());
  out.StartArray();
  const std::size_t count = std::min(outline.folds.size(), kMaxOutlineItems);
  for (std::size_t i = 0; i < count; ++i) {
    const Fold& fold = outline.folds[i];
    out.StartObject();
    out.Key("endLine");
    out.Uint64(document.lineOf(lines.textEnd(fold.last)));
    // A plain block goes out without a kind; any kind other than a block or a comment is written
    // as imports.
    if (fold.kind != FoldKind::kBlock) {
      out.Key("kind");
      writeString(out, fold.kind == FoldKind::kComment ? "comment" : "imports");
    }
    out.Key("startLine");
    out.Uint64(document.lineOf(lines.start(fold.first)));
    out.EndObject();
  }
  out.EndArray();
}

void writeDocumentSymbols(JsonWriter& out, const TextDocument& document, PositionEncoding encoding) {
  const Outline outline = outlineOf(SourceText(document.text()));
  const LfLines lines(document.text());
  std::size_t budget = kMaxOutlineItems;
  out.StartArray();
  for (const Symbol& symbol : outline.symbols) {
    // Keeps writeSymbol from being entered with nothing left; members written earlier have drawn
    // on the same budget.
    if (budget == 0) break;
    writeSymbol(out, symbol, document, lines, encoding, budget);
  }
  out.EndArray();
}

}  // namespace vbfmt
