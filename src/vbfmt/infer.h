// Style inference: which house style a body of code is already written in.
// Each line that starts a statement or a comment is set against every style
// the formatter knows; the style that would leave the most of them as they
// stand is the code's own.
#ifndef VBINDENT_VBFMT_INFER_H_
#define VBINDENT_VBFMT_INFER_H_

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "vbfmt/grammar.h"
#include "vbfmt/style.h"

// Counts, for every style, how many of the lines seen so far it would keep.
class StyleTally {
 public:
  // Adds the lines of `source`, the bytes of a file. A file whose block
  // structure does not balance adds nothing; returns its faults.
  std::vector<Fault> add(std::string_view source);

  // Adds the counts of another tally.
  void add(const StyleTally& other);

  // The lines counted.
  std::size_t lines() const { return lines_; }

  // How many of them `style` would keep as they stand.
  std::size_t kept(const Style& style) const;

  // The style that keeps the most lines. Among styles that keep as many,
  // the one that differs from `preferred` in the fewest settings; so what
  // the lines do not tell (a Case style in code without Select Case) is
  // taken from `preferred`.
  Style best(const Style& preferred) const;

 private:
  friend class StyleSampler;

  // A style without its width: which blocks indent and where directives go.
  static constexpr std::size_t kShapes = std::size_t{2} * 2 * 2 * 3;
  static std::size_t shapeOf(const Style& style);
  static Style styleOf(std::size_t shape);
  static constexpr std::size_t kWidths = 17;  // indexed by width, 1 to 16

  std::size_t lines_ = 0;
  std::array<std::size_t, kShapes> flat_{};  // lines at level 0, kept by every width
  std::array<std::array<std::size_t, kWidths>, kShapes> spaces_{};
  std::array<std::size_t, kShapes> tabs_{};  // kept with a tab per level
};

// The style most of the lines of `source`, the bytes of a file, already
// follow, what they do not tell taken from `preferred`: the style
// --keep-file-style formats a file in. A file whose block structure does
// not balance tells nothing, and gets `preferred`.
Style fileStyle(std::string_view source, const Style& preferred);

#endif  // VBINDENT_VBFMT_INFER_H_
