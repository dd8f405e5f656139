// The source formatter's block grammar: which statements open, divide and
// close blocks, and how deep each line stands as a result. Blocks are
// tracked on a stack; the arms of #If are alternatives that each start
// from the stack the #If found. A structure that does not balance is
// reported line by line and read on as well as it can be.
#ifndef VBINDENT_VBFMT_GRAMMAR_H_
#define VBINDENT_VBFMT_GRAMMAR_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/scan.h"

// ---- Statements ---------------------------------------------------------------

namespace vbfmt {

enum class BlockKind : std::uint8_t {
  kSub,
  kFunction,
  kProperty,
  kType,
  kEnum,
  kIf,
  kSelect,
  kFor,
  kDo,
  kWhile,
  kWith,
};

// What a statement does to the blocks around it.
enum class Action : std::uint8_t {
  kPlain,
  kOpen,           // Sub, If ... Then, For, ...
  kMiddle,         // Else, ElseIf, Case
  kClose,          // End Sub, End If, Next, Loop, ...
  kSingleLineIf,   // If ... Then with a statement after Then: opens nothing
  kDirectiveIf,    // #If
  kDirectiveElse,  // #ElseIf, #Else
  kDirectiveEnd,   // #End If
  kAttribute,      // Attribute X.VB_...: stays in column 1
};

struct Statement {
  Action action = Action::kPlain;
  BlockKind block = BlockKind::kIf;
  std::uint32_t count = 1;   // blocks a Next closes: Next j, i closes two
  std::string_view rest;     // a statement that follows Else on its line
  std::string_view keyword;  // of a middle or directive, for messages: "Else"
};

// Classifies one statement: `text` is its code without blanks at either
// end, comment and colons left out. `inTypeOrEnum` says the statement is a
// member of a Type or Enum, where only their closer and directives count.
// Keywords are whole words, in any case, followed by a blank, '(' or the
// end; followed by '=' they are names (Type = 0).
Statement classifyStatement(std::string_view text, bool inTypeOrEnum);

// True if `text`, the first statement of a line and followed by a colon,
// is a line label: a name that is no keyword. A name starts with a letter
// or a byte of 0x80 and above, and holds letters, digits, '_' and such
// bytes, each of which may be followed by any byte from 0x40 to 0x7E: the
// second byte of a double-byte character (Shift-JIS, GBK, Big5) may be
// '[', ']', '\' or '^'.
bool isLineLabel(std::string_view text);

// ---- Declarations -----------------------------------------------------------------

enum class DeclarationKind : std::uint8_t {
  kSub,
  kFunction,
  kPropertyGet,
  kPropertyLet,
  kPropertySet,
  kType,
  kEnum,
  kDeclareSub,
  kDeclareFunction,
  kEvent,
};

// What a declaration names, for an outline of the code.
struct Declaration {
  DeclarationKind kind = DeclarationKind::kSub;
  std::string_view name;  // a view into the statement
};

// The declaration `text` makes, a statement as classifyStatement takes it:
// Sub, Function, Property Get|Let|Set, Type, Enum, Declare Sub|Function or
// Event, after any Public, Private, Friend, Global and Static; nothing for
// any other statement, or a declaration without a name.
std::optional<Declaration> declarationOf(std::string_view text);

// The name that `text`, a member of a Type or Enum, declares: its first
// word ("x" of "x(1 To 2) As Long", "Red" of "Red = 1"), a bracketed name
// whole; empty if it starts with none.
std::string_view memberName(std::string_view text);

// ---- Lines ----------------------------------------------------------------------

// How deep a line stands, counted per kind of block, so that a style can
// say which kinds indent their bodies.
struct Nesting {
  std::uint32_t blocks = 0;      // bodies of If, For, Do, While, Select Case
  std::uint32_t procedures = 0;  // bodies of Sub, Function, Property, Type, Enum
  std::uint32_t withs = 0;       // bodies of With
  std::uint32_t cases = 0;       // Case lines and Case bodies
  std::uint32_t directives = 0;  // arms of #If

  bool operator==(const Nesting&) const = default;
};

// Where a line goes, besides its nesting.
enum class Placement : std::uint8_t {
  kNested,     // at its nesting
  kDirective,  // #If, #ElseIf, #Else, #End If: at its nesting or in column 1
  kColumnOne,  // a line label, a line number, an Attribute line
};

// What the grammar makes of one logical line.
struct LineNesting {
  Nesting nesting;  // where the line stands
  Nesting before;   // the nesting of the body the line comes in
  Placement placement = Placement::kNested;
  Action lead = Action::kPlain;  // what its first statement does
  bool commentOnly = false;      // it holds a comment and no statement
};

// A fault in the block structure.
struct Fault {
  std::size_t line;  // 1-based
  std::string message;
  std::size_t opened = 0;  // the line that opened the block it is about, or 0

  bool operator==(const Fault&) const = default;
};

// The lines that a block, or one arm of it, runs over: from the line that
// opens it to the line that ends it, its closer or the line of the next
// arm. The arms of If are If, ElseIf and Else; of Select Case, the lines up
// to the first Case and each Case; of #If, #If, #ElseIf and #Else.
struct BlockLines {
  BlockKind kind = BlockKind::kIf;  // kIf for #If
  bool directive = false;           // an #If or one of its arms
  bool arm = false;                 // one arm; else the whole block
  std::size_t first = 0;            // 1-based
  std::size_t last = 0;

  bool operator==(const BlockLines&) const = default;
};

// Reads logical lines in order and tracks the blocks they open and close.
class BlockGrammar {
 public:
  // From now on appends to `blocks` each block that closes, and each arm
  // of a block that has more than one, as it ends; the arms of a block
  // come before the whole block. A block that is never closed, or that a
  // closer of another kind closes, is not told; nor is an #If arm's block
  // that the next arm discards. `blocks` must outlive the reading.
  void recordBlocks(std::vector<BlockLines>& blocks) { blocks_ = &blocks; }

  // Reads the logical line that starts on line `number` (1-based).
  // `beforeCase` says the next code line starts with Case: an #If there
  // chooses between Case arms and stands level with them.
  LineNesting read(const LogicalLine& line, std::size_t number, bool beforeCase = false);

  // Ends the text: every block and #If still open is a fault.
  void finish();

  // The nesting of the next line, if it opens or closes nothing.
  Nesting current() const;

  // True if the next line is a member of a Type or Enum.
  bool inTypeOrEnum() const;

  // The faults found so far, in the order of their lines once finished.
  // Past a hundred, they are counted, and finish reports the count.
  const std::vector<Fault>& faults() const { return faults_; }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The stack of open blocks is kept as linked nodes, so that an #If can
  // remember the stack it found and each arm start from it again.
  struct Node {
    BlockKind kind;
    std::uint32_t below;  // the node under this one, or kNone
    std::uint32_t depth;  // nodes in the stack from this one down
    std::size_t line;
    std::size_t arm;  // the line of its latest arm, or `line`
    Nesting body;     // the nesting of the block's body, directives aside
    bool armed;       // a Select Case that has had its first Case
  };
  struct OpenDirective {
    std::size_t line;
    Nesting nesting;                 // of the #If line
    std::uint32_t found;             // the stack the #If found
    std::uint32_t firstArm = kNone;  // the stack its first arm left
    bool armEnded = false;
    std::uint32_t pinnedBefore;
    std::size_t arm;  // the line of its latest arm
  };

  Nesting apply(const Statement& statement, std::size_t number, bool beforeCase);
  Nesting middle(const Statement& statement, std::size_t number);
  Nesting close(const Statement& statement, std::size_t number);
  Nesting directive(const Statement& statement, std::size_t number, bool beforeCase);
  void push(BlockKind kind, std::size_t line, bool armed = false);
  void pop();
  void endArm(OpenDirective& open, std::size_t number);
  bool sameBlocks(std::uint32_t a, std::uint32_t b) const;
  void fault(std::size_t line, std::string message, std::size_t opened = 0);
  void record(BlockKind kind, bool directive, bool arm, std::size_t first, std::size_t last);

  std::vector<Node> nodes_;
  std::uint32_t top_ = kNone;
  std::uint32_t pinned_ = 0;  // nodes_[0, pinned_) may be a remembered stack
  std::vector<OpenDirective> directives_;
  std::size_t overflow_ = 0;  // blocks opened past the deepest nesting
  std::vector<Fault> faults_;
  std::vector<BlockLines>* blocks_ = nullptr;
  std::size_t unreported_ = 0;  // faults past the most reported
  std::size_t firstUnreported_ = 0;
};

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_GRAMMAR_H_
