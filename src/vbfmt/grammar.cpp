// The source formatter's block grammar.
#include "vbfmt/grammar.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/text.h"

// ---- Statements ---------------------------------------------------------------

namespace vbfmt {

using common::countLeadingBlanks;
using common::equalsIgnoringCase;
using common::isAsciiLetter;
using common::isBlank;
using common::isWordByte;
using common::startsWithIgnoringCase;
using common::toLower;

namespace {

// Reads the words of a statement from its front, as keywords.
class Words {
 public:
  explicit Words(std::string_view text) : rest_(text) {}

  // If the statement goes on with `lowerWord` used as a keyword, consumes
  // it and the blanks after it. A keyword is a whole word followed by a
  // blank, '(' or the end, and not by '=', which makes it a name.
  bool take(std::string_view lowerWord) {
    if (!startsWithIgnoringCase(rest_, lowerWord)) return false;
    const std::string_view after = rest_.substr(lowerWord.size());
    // A CR that no LF follows ends a file's last line as it ends a word.
    if (!after.empty() && !isBlank(after[0]) && after[0] != '(' && after[0] != '\r') return false;
    const std::string_view next = after.substr(countLeadingBlanks(after));
    if (!next.empty() && next[0] == '=') return false;
    rest_ = next;
    return true;
  }

  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// The first words of the statements that open, divide or close blocks.
constexpr std::array<std::string_view, 23> kFirstWords = {
    "attribute", "case",     "do",  "else", "elseif", "end",     "enum",     "for",
    "friend",    "function", "if",  "loop", "next",   "private", "property", "public",
    "select",    "static",   "sub", "type", "wend",   "while",   "with",
};

constexpr std::size_t kLongestFirstWord = 9;

// For each length of word, a bit per letter a-z: set if a first word of
// that length starts with that letter.
constexpr auto kFirstWordShapes = [] {
  std::array<std::uint32_t, kLongestFirstWord + 1> shapes{};
  for (std::string_view word : kFirstWords) shapes[word.size()] |= std::uint32_t{1} << (word[0] - 'a');
  return shapes;
}();

// A cheap test that most statements fail: true if `text` starts with a
// word that has the length and first letter of some first word.
bool mayStartBlockWord(std::string_view text) {
  constexpr std::uint32_t kFirstLetters = [] {
    std::uint32_t letters = 0;
    for (std::string_view word : kFirstWords) letters |= std::uint32_t{1} << (word[0] - 'a');
    return letters;
  }();
  if (text.empty() || !isAsciiLetter(text[0])) return false;
  if (((kFirstLetters >> (toLower(text[0]) - 'a')) & 1U) == 0) return false;
  std::size_t n = 0;
  while (n < text.size() && n <= kLongestFirstWord && isAsciiLetter(text[n])) ++n;
  if (n > kLongestFirstWord) return false;
  const auto letter = static_cast<unsigned>(toLower(text[0]) - 'a');
  return ((kFirstWordShapes[n] >> letter) & 1U) != 0;
}

constexpr std::array<std::pair<std::string_view, BlockKind>, 8> kEndWords = {{
    {"if", BlockKind::kIf},
    {"select", BlockKind::kSelect},
    {"with", BlockKind::kWith},
    {"sub", BlockKind::kSub},
    {"function", BlockKind::kFunction},
    {"property", BlockKind::kProperty},
    {"type", BlockKind::kType},
    {"enum", BlockKind::kEnum},
}};

// Names that stand alone as statements, so that followed by a colon at the
// start of a line they are no label.
constexpr std::array<std::string_view, 14> kStatementWords = {
    "beep",  "close",     "do",    "else",   "end",    "loop", "next",
    "print", "randomize", "reset", "resume", "return", "stop", "wend",
};

Statement statementOf(Action action, BlockKind block = BlockKind::kIf, std::uint32_t count = 1) {
  Statement statement;
  statement.action = action;
  statement.block = block;
  statement.count = count;
  return statement;
}

Statement opens(BlockKind kind) { return statementOf(Action::kOpen, kind); }
Statement closes(BlockKind kind, std::uint32_t count = 1) { return statementOf(Action::kClose, kind, count); }

// A statement named in messages by `keyword`: a middle or a directive.
Statement namedStatement(Action action, BlockKind kind, std::string_view keyword, std::string_view rest = {}) {
  Statement statement = statementOf(action, kind);
  statement.keyword = keyword;
  statement.rest = rest;
  return statement;
}

Statement middleOf(BlockKind kind, std::string_view keyword, std::string_view rest = {}) {
  return namedStatement(Action::kMiddle, kind, keyword, rest);
}

// The index just past the Then of the If statement `text`, or npos.
std::size_t afterThen(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close;
    } else if ((text[i] == 't' || text[i] == 'T') && (i == 0 || !isWordByte(text[i - 1])) &&
               startsWithIgnoringCase(text.substr(i), "then") && (i + 4 == text.size() || !isWordByte(text[i + 4]))) {
      return i + 4;
    }
  }
  return std::string_view::npos;
}

// The variables a Next names, one block each; a bare Next closes one.
std::uint32_t nextCount(std::string_view variables) {
  return 1 + static_cast<std::uint32_t>(std::count(variables.begin(), variables.end(), ','));
}

Statement classifyDirective(Words& words) {
  if (words.take("#if")) return namedStatement(Action::kDirectiveIf, BlockKind::kIf, "#If");
  if (words.take("#elseif")) return namedStatement(Action::kDirectiveElse, BlockKind::kIf, "#ElseIf");
  if (words.take("#else")) return namedStatement(Action::kDirectiveElse, BlockKind::kIf, "#Else");
  if ((words.take("#end") && words.take("if")) || words.take("#endif")) {
    return namedStatement(Action::kDirectiveEnd, BlockKind::kIf, "#End If");
  }
  return {};
}

Statement classifyEnd(Words& words, bool inTypeOrEnum) {
  for (const auto& [word, kind] : kEndWords) {
    if (inTypeOrEnum && kind != BlockKind::kType && kind != BlockKind::kEnum) continue;
    if (words.take(word)) return closes(kind);
  }
  return {};
}

// A declaration: Sub, Function, Property Get|Let|Set, Type or Enum, after
// any Public, Private or Friend and Static. Anything else after those words
// (Declare, Const, Event, a variable) opens nothing.
Statement classifyDeclaration(Words& words) {
  const bool isStatic = words.take("static");
  if (words.take("sub")) return opens(BlockKind::kSub);
  if (words.take("function")) return opens(BlockKind::kFunction);
  if (words.take("property")) {
    if (words.take("get") || words.take("let") || words.take("set")) return opens(BlockKind::kProperty);
    return {};
  }
  if (!isStatic && words.take("type")) return opens(BlockKind::kType);
  if (!isStatic && words.take("enum")) return opens(BlockKind::kEnum);
  return {};
}

Statement classifyIf(Words& words) {
  const std::size_t then = afterThen(words.rest());
  if (then != std::string_view::npos && then < words.rest().size()) {
    const std::string_view after = words.rest().substr(then);
    if (countLeadingBlanks(after) < after.size()) return statementOf(Action::kSingleLineIf);
  }
  return opens(BlockKind::kIf);
}

}  // namespace

Statement classifyStatement(std::string_view text, bool inTypeOrEnum) {
  Words words(text);
  if (!text.empty() && text[0] == '#') return classifyDirective(words);
  if (!mayStartBlockWord(text)) return {};
  const char first = toLower(text[0]);
  if (first == 'e' && words.take("end")) return classifyEnd(words, inTypeOrEnum);
  if (inTypeOrEnum) return {};
  switch (first) {
    case 'a':
      return words.take("attribute") ? statementOf(Action::kAttribute) : Statement{};
    case 'c':
      return words.take("case") ? middleOf(BlockKind::kSelect, "Case") : Statement{};
    case 'd':
      return words.take("do") ? opens(BlockKind::kDo) : Statement{};
    case 'e':
      if (words.take("elseif")) return middleOf(BlockKind::kIf, "ElseIf");
      if (words.take("else")) return middleOf(BlockKind::kIf, "Else", words.rest());
      return classifyDeclaration(words);
    case 'f':
      if (words.take("for")) return opens(BlockKind::kFor);
      words.take("friend");
      return classifyDeclaration(words);
    case 'i':
      return words.take("if") ? classifyIf(words) : Statement{};
    case 'l':
      return words.take("loop") ? closes(BlockKind::kDo) : Statement{};
    case 'n':
      return words.take("next") ? closes(BlockKind::kFor, nextCount(words.rest())) : Statement{};
    case 'p':
      if (!words.take("public")) words.take("private");
      return classifyDeclaration(words);
    case 's':
      if (words.take("select")) return words.take("case") ? opens(BlockKind::kSelect) : Statement{};
      return classifyDeclaration(words);
    case 'w':
      if (words.take("while")) return opens(BlockKind::kWhile);
      if (words.take("wend")) return closes(BlockKind::kWhile);
      return words.take("with") ? opens(BlockKind::kWith) : Statement{};
    default:  // 't': Type
      return classifyDeclaration(words);
  }
}

namespace {

bool isHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// True if `text` is all name bytes, a byte of 0x80 and above taking the
// byte after it along when that lies from 0x40 to 0x7E.
bool isName(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isWordByte(text[i])) return false;
    if (isHighByte(text[i]) && i + 1 < text.size() && text[i + 1] >= 0x40 && text[i + 1] <= 0x7E) ++i;
  }
  return true;
}

}  // namespace

bool isLineLabel(std::string_view text) {
  if (text.empty() || !(isAsciiLetter(text[0]) || isHighByte(text[0])) || !isName(text)) return false;
  return std::none_of(kStatementWords.begin(), kStatementWords.end(),
                      [&](std::string_view word) { return equalsIgnoringCase(text, word); });
}

// ---- Declarations -----------------------------------------------------------------

namespace {

// The name `text` starts with: a bracketed name whole, or the bytes up to
// a blank, '(' or '='; empty if there is none.
std::string_view leadingName(std::string_view text) {
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    return close == std::string_view::npos ? std::string_view() : text.substr(0, close + 1);
  }
  std::size_t n = 0;
  while (n < text.size() && !isBlank(text[n]) && text[n] != '(' && text[n] != '=') ++n;
  return text.substr(0, n);
}

std::optional<DeclarationKind> declaredProcedure(Words& words) {
  if (words.take("sub")) return DeclarationKind::kSub;
  if (words.take("function")) return DeclarationKind::kFunction;
  if (words.take("property")) {
    if (words.take("get")) return DeclarationKind::kPropertyGet;
    if (words.take("let")) return DeclarationKind::kPropertyLet;
    if (words.take("set")) return DeclarationKind::kPropertySet;
  }
  return std::nullopt;
}

std::optional<DeclarationKind> declaredKind(Words& words) {
  if (!words.take("public") && !words.take("private") && !words.take("friend")) words.take("global");
  if (words.take("declare")) {
    words.take("ptrsafe");
    if (words.take("sub")) return DeclarationKind::kDeclareSub;
    if (words.take("function")) return DeclarationKind::kDeclareFunction;
    return std::nullopt;
  }
  if (words.take("event")) return DeclarationKind::kEvent;
  if (words.take("type")) return DeclarationKind::kType;
  if (words.take("enum")) return DeclarationKind::kEnum;
  words.take("static");
  return declaredProcedure(words);
}

}  // namespace

std::optional<Declaration> declarationOf(std::string_view text) {
  Words words(text);
  const std::optional<DeclarationKind> kind = declaredKind(words);
  if (!kind) return std::nullopt;
  const std::string_view name = leadingName(words.rest());
  if (name.empty()) return std::nullopt;
  return Declaration{*kind, name};
}

std::string_view memberName(std::string_view text) { return leadingName(text); }

// ---- Lines ----------------------------------------------------------------------

namespace {

std::string_view blockKindName(BlockKind kind) {
  constexpr std::array<std::string_view, 11> kNames = {
      "Sub", "Function", "Property", "Type", "Enum", "If", "Select Case", "For", "Do", "While", "With",
  };
  return kNames[static_cast<std::size_t>(kind)];
}

std::string_view closerOf(BlockKind kind) {
  constexpr std::array<std::string_view, 11> kClosers = {
      "End Sub",    "End Function", "End Property", "End Type", "End Enum", "End If",
      "End Select", "Next",         "Loop",         "Wend",     "End With",
  };
  return kClosers[static_cast<std::size_t>(kind)];
}

constexpr std::size_t kSearchDepth = 100;

// Real code nests a few dozen blocks deep at most; deeper piles, and
// endless lists of faults, are not code, and must cost neither memory nor
// time out of proportion.
constexpr std::size_t kMaxDepth = 1000;
constexpr std::size_t kMaxFaults = 100;

std::string quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// What a block adds to the nesting of its body.
Nesting withBody(Nesting nesting, BlockKind kind) {
  switch (kind) {
    case BlockKind::kSub:
    case BlockKind::kFunction:
    case BlockKind::kProperty:
    case BlockKind::kType:
    case BlockKind::kEnum:
      ++nesting.procedures;
      break;
    case BlockKind::kWith:
      ++nesting.withs;
      break;
    case BlockKind::kSelect:
      ++nesting.cases;  // and a block once armed: see BlockGrammar::middle
      break;
    case BlockKind::kIf:
    case BlockKind::kFor:
    case BlockKind::kDo:
    case BlockKind::kWhile:
      ++nesting.blocks;
      break;
  }
  return nesting;
}

// True if a statement with some code follows statement `i` of `line`.
bool statementFollows(const LogicalLine& line, std::size_t i) {
  for (std::size_t j = i + 1; j < line.statementCount(); ++j) {
    if (!line.statement(j).empty()) return true;
  }
  return false;
}

}  // namespace

LineNesting BlockGrammar::read(const LogicalLine& line, std::size_t number, bool beforeCase) {
  LineNesting result;
  result.before = current();
  result.nesting = result.before;
  bool placed = false;
  const std::size_t count = line.statementCount();
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view text = line.statement(i);
    if (i == 0) {
      const std::size_t numberSize = lineNumberSize(text);
      if (numberSize > 0) {
        result.placement = Placement::kColumnOne;
        text.remove_prefix(numberSize);
      } else if (count > 1 && isLineLabel(text)) {
        result.placement = Placement::kColumnOne;
        continue;
      }
    }
    while (!text.empty()) {
      Statement statement = classifyStatement(text, inTypeOrEnum());
      if (statement.action == Action::kOpen && statement.block == BlockKind::kIf && statementFollows(line, i)) {
        statement.action = Action::kSingleLineIf;
      }
      const Nesting at = apply(statement, number, beforeCase);
      if (!placed) {
        placed = true;
        result.nesting = at;
        result.lead = statement.action;
        if (statement.action == Action::kAttribute) result.placement = Placement::kColumnOne;
        const bool isDirective = statement.action == Action::kDirectiveIf ||
                                 statement.action == Action::kDirectiveElse ||
                                 statement.action == Action::kDirectiveEnd;
        if (isDirective && result.placement == Placement::kNested) result.placement = Placement::kDirective;
      }
      // What follows the Then of a single-line If belongs to the If.
      if (statement.action == Action::kSingleLineIf) return result;
      text = statement.rest;
    }
  }
  result.commentOnly = !placed && line.hasComment() && result.placement == Placement::kNested;
  return result;
}

Nesting BlockGrammar::current() const {
  Nesting nesting = top_ == kNone ? Nesting{} : nodes_[top_].body;
  nesting.directives = static_cast<std::uint32_t>(directives_.size());
  return nesting;
}

Nesting BlockGrammar::apply(const Statement& statement, std::size_t number, bool beforeCase) {
  if (overflow_ > 0) {
    // Past the deepest nesting, blocks are only counted, so that the
    // closers of those not pushed close nothing that was.
    if (statement.action == Action::kOpen) ++overflow_;
    if (statement.action == Action::kClose) overflow_ -= std::min<std::size_t>(overflow_, statement.count);
    if (statement.action != Action::kDirectiveIf || directives_.size() >= kMaxDepth) return current();
  }
  switch (statement.action) {
    case Action::kOpen: {
      const Nesting at = current();
      if (top_ != kNone && nodes_[top_].depth >= kMaxDepth) {
        fault(number, "blocks nest more than " + std::to_string(kMaxDepth) + " deep");
        overflow_ = 1;
        return at;
      }
      push(statement.block, number);
      return at;
    }
    case Action::kMiddle:
      return middle(statement, number);
    case Action::kClose:
      return close(statement, number);
    case Action::kDirectiveIf:
    case Action::kDirectiveElse:
    case Action::kDirectiveEnd:
      return directive(statement, number, beforeCase);
    case Action::kPlain:
    case Action::kSingleLineIf:
    case Action::kAttribute:
      break;
  }
  return current();
}

// Else and ElseIf stand level with their If, Case lines a step in from
// their Select Case when the style indents them. Up to its first Case, the
// body of a Select Case (comments only) stands level with its Case lines;
// from there on a level further in.
Nesting BlockGrammar::middle(const Statement& statement, std::size_t number) {
  if (top_ != kNone && nodes_[top_].kind == statement.block) {
    record(statement.block, false, true, nodes_[top_].arm, number);
    if (statement.block == BlockKind::kSelect && !nodes_[top_].armed) {
      const std::size_t line = nodes_[top_].line;
      pop();
      push(BlockKind::kSelect, line, true);
    }
    // A node that an #If remembers may change here: its arm is only told.
    nodes_[top_].arm = number;
    Nesting at = current();
    --at.blocks;
    return at;
  }
  if (top_ == kNone) {
    fault(number, quoted(statement.keyword) + " outside any block");
  } else {
    fault(number,
          quoted(statement.keyword) + " inside " + quoted(blockKindName(nodes_[top_].kind)) + " opened at line " +
              std::to_string(nodes_[top_].line),
          nodes_[top_].line);
  }
  return current();
}

// A closer that does not match the innermost block closes the nearest
// block of its kind and all inside it, or nothing if none is open within
// kSearchDepth blocks: so that a deep pile of blocks costs no more per line.
Nesting BlockGrammar::close(const Statement& statement, std::size_t number) {
  for (std::uint32_t i = 0; i < statement.count; ++i) {
    if (top_ == kNone) {
      fault(number, quoted(closerOf(statement.block)) + " closes no block");
      break;
    }
    if (nodes_[top_].kind != statement.block) {
      fault(number,
            quoted(closerOf(statement.block)) + " closes " + quoted(blockKindName(nodes_[top_].kind)) +
                " opened at line " + std::to_string(nodes_[top_].line),
            nodes_[top_].line);
      std::uint32_t match = top_;
      for (std::size_t seen = 0; match != kNone && nodes_[match].kind != statement.block; ++seen) {
        match = seen < kSearchDepth ? nodes_[match].below : kNone;
      }
      if (match == kNone) break;
      while (top_ != match) pop();
    }
    const Node& closed = nodes_[top_];
    if (closed.arm != closed.line) record(closed.kind, false, true, closed.arm, number);
    record(closed.kind, false, false, closed.line, number);
    pop();
  }
  return current();
}

// Each arm of an #If starts from the stack the #If found; after #End If
// the stack is the one the first arm left, and every other arm must have
// left the same.
Nesting BlockGrammar::directive(const Statement& statement, std::size_t number, bool beforeCase) {
  if (statement.action == Action::kDirectiveIf) {
    Nesting at = current();
    if (directives_.size() >= kMaxDepth) {
      fault(number, "#If nests more than " + std::to_string(kMaxDepth) + " deep");
      return at;
    }
    if (beforeCase && top_ != kNone && nodes_[top_].kind == BlockKind::kSelect && nodes_[top_].armed) --at.blocks;
    directives_.push_back({number, at, top_, kNone, false, pinned_, number});
    pinned_ = std::max(pinned_, top_ + 1);  // kNone + 1 == 0
    return at;
  }
  if (directives_.empty()) {
    fault(number, quoted(statement.keyword) + " without '#If'");
    return current();
  }
  OpenDirective& open = directives_.back();
  endArm(open, number);
  const Nesting at = open.nesting;
  if (statement.action == Action::kDirectiveElse || open.arm != open.line) {
    record(BlockKind::kIf, true, true, open.arm, number);
  }
  open.arm = number;
  if (statement.action == Action::kDirectiveElse) {
    top_ = open.found;
  } else {
    record(BlockKind::kIf, true, false, open.line, number);
    top_ = open.firstArm;
    pinned_ = open.pinnedBefore;
    directives_.pop_back();
  }
  nodes_.resize(std::max<std::size_t>(top_ + 1, pinned_));
  return at;
}

void BlockGrammar::endArm(OpenDirective& open, std::size_t number) {
  if (!open.armEnded) {
    open.armEnded = true;
    open.firstArm = top_;
    pinned_ = std::max(pinned_, top_ + 1);
  } else if (!sameBlocks(top_, open.firstArm)) {
    fault(number, "the arms of '#If' at line " + std::to_string(open.line) + " leave different blocks open", open.line);
  }
}

bool BlockGrammar::sameBlocks(std::uint32_t a, std::uint32_t b) const {
  while (a != b) {
    if (a == kNone || b == kNone) return false;
    if (nodes_[a].kind != nodes_[b].kind || nodes_[a].depth != nodes_[b].depth) return false;
    a = nodes_[a].below;
    b = nodes_[b].below;
  }
  return true;
}

void BlockGrammar::push(BlockKind kind, std::size_t line, bool armed) {
  const bool empty = top_ == kNone;
  Nesting body = withBody(empty ? Nesting{} : nodes_[top_].body, kind);
  if (armed) ++body.blocks;
  nodes_.push_back({kind, top_, empty ? 1 : nodes_[top_].depth + 1, line, line, body, armed});
  top_ = static_cast<std::uint32_t>(nodes_.size() - 1);
}

// Nodes above the stack and above every stack an #If remembers are gone
// for good; dropping them keeps memory to the depth of the blocks.
void BlockGrammar::pop() {
  top_ = nodes_[top_].below;
  nodes_.resize(std::max<std::size_t>(top_ + 1, pinned_));
}

bool BlockGrammar::inTypeOrEnum() const {
  return top_ != kNone && (nodes_[top_].kind == BlockKind::kType || nodes_[top_].kind == BlockKind::kEnum);
}

void BlockGrammar::fault(std::size_t line, std::string message, std::size_t opened) {
  if (faults_.size() < kMaxFaults) {
    faults_.push_back({line, std::move(message), opened});
  } else if (unreported_++ == 0) {
    firstUnreported_ = line;
  }
}

void BlockGrammar::record(BlockKind kind, bool directive, bool arm, std::size_t first, std::size_t last) {
  if (blocks_ != nullptr) blocks_->push_back({kind, directive, arm, first, last});
}

void BlockGrammar::finish() {
  for (const OpenDirective& open : directives_) fault(open.line, "'#If' is never closed");
  for (std::uint32_t i = top_; i != kNone; i = nodes_[i].below) {
    fault(nodes_[i].line, quoted(blockKindName(nodes_[i].kind)) + " is never closed");
  }
  std::stable_sort(faults_.begin(), faults_.end(), [](const Fault& a, const Fault& b) { return a.line < b.line; });
  if (unreported_ > 0) {
    faults_.push_back({firstUnreported_, std::to_string(unreported_) + " more faults, from this line on, not shown"});
  }
}

}  // namespace vbfmt
