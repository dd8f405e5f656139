// The outline of a source file.
#include "vbfmt/outline.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "vbfmt/scan.h"

namespace vbfmt {

namespace {

constexpr std::size_t kNoSymbol = static_cast<std::size_t>(-1);

// True for the declarations that open a block: they reach to its closer.
bool opensBlock(DeclarationKind kind) {
  switch (kind) {
    case DeclarationKind::kSub:
    case DeclarationKind::kFunction:
    case DeclarationKind::kPropertyGet:
    case DeclarationKind::kPropertyLet:
    case DeclarationKind::kPropertySet:
    case DeclarationKind::kType:
    case DeclarationKind::kEnum:
      return true;
    default:
      return false;
  }
}

bool isProcedureOrType(BlockKind kind) {
  return kind == BlockKind::kSub || kind == BlockKind::kFunction || kind == BlockKind::kProperty ||
         kind == BlockKind::kType || kind == BlockKind::kEnum;
}

// The first statement of a logical line without its line number.
std::string_view firstStatement(const LogicalLine& line) {
  const std::string_view text = line.statement(0);
  return text.substr(lineNumberSize(text));
}

// Reads a file's code line by line into an outline.
class OutlineReader {
 public:
  OutlineReader(Outline& outline, LineBreaks breaks) : outline_(outline), breaks_(breaks) {
    grammar_.recordBlocks(blocks_);
  }

  void read(std::string_view code, std::size_t lines);
  void finish();

 private:
  void readStatementLine(std::size_t first, std::size_t last, bool member);
  void endCommentRun();

  Outline& outline_;
  LineBreaks breaks_;
  BlockGrammar grammar_;
  std::vector<BlockLines> blocks_;
  LogicalLine logical_;
  std::vector<SourceLine> lines_;
  std::size_t container_ = kNoSymbol;  // the Type or Enum whose members come
  std::size_t commentsFirst_ = 0;      // the first line of a run of comments, or 0
  std::size_t commentsLast_ = 0;
};

// Reads `code`, the text after `lines` lines of designer header.
void OutlineReader::read(std::string_view code, std::size_t lines) {
  std::string_view rest = code;
  std::size_t number = lines;
  while (!rest.empty()) {
    const SourceLine line = takeLine(rest, breaks_);
    if (line.content.empty()) {
      ++number;
      endCommentRun();
      continue;
    }
    takeLogicalLine(line, rest, breaks_, logical_, lines_);
    const std::size_t first = number + 1;
    number += lines_.size();
    const bool member = grammar_.inTypeOrEnum();
    const LineNesting placed = grammar_.read(logical_, first);
    if (placed.commentOnly) {
      if (commentsFirst_ == 0) commentsFirst_ = first;
      commentsLast_ = number;
      continue;
    }
    endCommentRun();
    if (placed.placement != Placement::kDirective)
      readStatementLine(first, number, member && placed.lead == Action::kPlain);
    if (!grammar_.inTypeOrEnum()) container_ = kNoSymbol;
  }
  endCommentRun();
}

// Takes the declaration or member on lines `first` to `last`, if any.
void OutlineReader::readStatementLine(std::size_t first, std::size_t last, bool member) {
  const std::string_view text = firstStatement(logical_);
  if (member) {
    const std::string_view name = memberName(text);
    if (name.empty() || container_ == kNoSymbol) return;
    Symbol& container = outline_.symbols[container_];
    container.members.push_back({container.kind, true, std::string(name), first, last, {}});
    return;
  }
  const std::optional<Declaration> declaration = declarationOf(text);
  if (!declaration) return;
  const DeclarationKind kind = declaration->kind;
  outline_.symbols.push_back({kind, false, std::string(declaration->name), first, last, {}});
  if ((kind == DeclarationKind::kType || kind == DeclarationKind::kEnum) && grammar_.inTypeOrEnum()) {
    container_ = outline_.symbols.size() - 1;
  }
}

void OutlineReader::endCommentRun() {
  if (commentsFirst_ != 0 && commentsLast_ > commentsFirst_) {
    outline_.folds.push_back({commentsFirst_, commentsLast_, FoldKind::kComment});
  }
  commentsFirst_ = 0;
}

// Folds the blocks the grammar closed, and stretches each declaration of a
// procedure, Type or Enum to its closer.
void OutlineReader::finish() {
  grammar_.finish();
  std::vector<std::pair<std::size_t, std::size_t>> bodies;  // first and last line of each procedure, Type, Enum
  for (const BlockLines& block : blocks_) {
    if (block.last > block.first + 1) outline_.folds.push_back({block.first, block.last - 1, FoldKind::kBlock});
    if (!block.arm && !block.directive && isProcedureOrType(block.kind)) bodies.emplace_back(block.first, block.last);
  }
  std::sort(bodies.begin(), bodies.end());
  for (Symbol& symbol : outline_.symbols) {
    if (!opensBlock(symbol.kind)) continue;
    const auto body = std::lower_bound(bodies.begin(), bodies.end(), std::make_pair(symbol.first, std::size_t{0}));
    if (body != bodies.end() && body->first == symbol.first) symbol.last = body->second;
  }
  std::vector<Fold>& folds = outline_.folds;
  std::sort(folds.begin(), folds.end(),
            [](const Fold& a, const Fold& b) { return a.first != b.first ? a.first < b.first : a.last > b.last; });
  folds.erase(std::unique(folds.begin(), folds.end()), folds.end());
}

}  // namespace

Outline outlineOf(const SourceText& source) {
  Outline outline;
  if (source.header.lines > 1) outline.folds.push_back({1, source.header.lines, FoldKind::kHeader});
  OutlineReader reader(outline, source.breaks);
  reader.read(source.code(), source.header.lines);
  reader.finish();
  return outline;
}

}  // namespace vbfmt
