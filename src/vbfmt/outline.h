// The outline of a source file, from its block grammar: the stretches of
// lines that an editor folds (blocks and their arms, runs of comment lines,
// the designer header) and the declarations a reader of the module looks
// for (procedures, Type and Enum with their members, Declare statements,
// events).
#ifndef VBINDENT_VBFMT_OUTLINE_H_
#define VBINDENT_VBFMT_OUTLINE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/grammar.h"
#include "vbfmt/source.h"

namespace vbfmt {

enum class FoldKind : std::uint8_t {
  kBlock,    // a block, or an arm of one
  kComment,  // a run of comment lines
  kHeader,   // the designer header with its Attribute lines
};

// Lines that fold together, 1-based, `last` > `first`. A block folds from
// the line that opens it to the line before its closer, or before its next
// arm, so that those stay in view.
struct Fold {
  std::size_t first = 0;
  std::size_t last = 0;
  FoldKind kind = FoldKind::kBlock;

  bool operator==(const Fold&) const = default;
};

// A declaration, with the lines it covers (1-based): a procedure, Type or
// Enum from its header to its closer, or to its header alone if it is
// never closed; other declarations and members their own line.
struct Symbol {
  DeclarationKind kind = DeclarationKind::kSub;  // of a member: of its Type or Enum
  bool member = false;                           // a member of a Type or Enum
  std::string name;
  std::size_t first = 0;
  std::size_t last = 0;
  std::vector<Symbol> members;  // of a Type or Enum

  bool operator==(const Symbol&) const = default;
};

struct Outline {
  std::vector<Fold> folds;      // ordered by first line, outer before inner
  std::vector<Symbol> symbols;  // in the order of the source
};

// The outline of `source`, also when its blocks do not
// balance: blocks that close are folded, whatever faults lie around them.
Outline outlineOf(const SourceText& source);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_OUTLINE_H_
