// The source formatter's placement pass: reads a source file line by line,
// has the block grammar place each logical line, and hands the lines on in
// order with the nesting they stand at, before any style turns that into
// blanks. Own-line comments are placed by the code line after them, so
// they wait until it is read.
#ifndef VBINDENT_VBFMT_PLACE_H_
#define VBINDENT_VBFMT_PLACE_H_

#include <span>
#include <string_view>
#include <vector>

#include "vbfmt/grammar.h"
#include "vbfmt/scan.h"
#include "vbfmt/source.h"

namespace vbfmt {

// Receives the lines of a source in order.
class LineSink {
 public:
  virtual ~LineSink() = default;

  // Bytes that stay as they stand: a byte order mark, the designer header.
  virtual void verbatim(std::string_view bytes) = 0;

  // A blank line.
  virtual void blank(const SourceLine& line) = 0;

  // The physical lines of one logical line, a statement line or an
  // own-line comment; the first stands at `nesting` and `placement`.
  virtual void place(std::span<const SourceLine> lines, const Nesting& nesting, Placement placement) = 0;
};

// Reads `source`, passes every byte of it to `sink` and returns the faults
// of its block structure in line order. With `stopAtFault`, the sink hears
// nothing more once a fault is found.
std::vector<Fault> placeSource(const SourceText& source, LineSink& sink, bool stopAtFault);

// The faults of the block structure of `source`, in line order: what
// placeSource finds, without placing the lines for anyone.
std::vector<Fault> faultsOf(const SourceText& source);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_PLACE_H_
