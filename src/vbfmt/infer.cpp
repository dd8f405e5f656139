// Style inference.
#include "vbfmt/infer.h"

#include <cstdint>
#include <span>

#include "common/text.h"
#include "vbfmt/place.h"
#include "vbfmt/scan.h"

namespace vbfmt {

using common::isBlank;

// Packs the three switches into bits 0 to 2 and the directive style above them, so a shape can
// index the tally's arrays: indentCase and indentWith set, with directive style 1, give 1 + 4 + 8
// = 13.
std::size_t StyleTally::shapeOf(const Style& style) {
  return (style.indentCase ? 1 : 0) + (style.indentProcedureBody ? 2 : 0) + (style.indentWith ? 4 : 0) +
         8 * static_cast<std::size_t>(style.directives);
}

// Undoes shapeOf and leaves the other settings of `style` alone: 13 has bits 0 and 2 set, and 13 /
// 8 gives directive style 1.
Style StyleTally::withShape(Style style, std::size_t shape) {
  style.indentCase = (shape & 1) != 0;
  style.indentProcedureBody = (shape & 2) != 0;
  style.indentWith = (shape & 4) != 0;
  style.directives = static_cast<DirectiveStyle>(shape / 8);
  return style;
}

// Tallies the first line of every statement and comment: the lines of a
// continued statement after the first keep their offsets in every style.
// Tallies too the blanks at the ends of lines, and, for every style, the
// blanks on blank lines after a line the style indents.
class StyleSampler : public LineSink {
 public:
  explicit StyleSampler(StyleTally& tally) : tally_(tally) {}

  // Whether a line after the designer header carries trailing blanks.
  bool trailingBlanks() const { return trailingBlanks_; }

  // Blank lines after verbatim text follow no line that a style indents, so they count for no
  // shape.
  void verbatim(std::string_view /*bytes*/) override { indentedIn_ = 0; }

  // Leaves indentedIn_ as it is, so each blank line in a run is counted against the same last
  // placed line.
  void blank(const SourceLine& line) override {
    const bool blanks = !line.text.empty();
    trailingBlanks_ = trailingBlanks_ || blanks;
    for (std::size_t shape = 0; shape < StyleTally::kShapes; ++shape) {
      if ((indentedIn_ >> shape & 1) == 0) continue;
      ++tally_.blankLinesAfterIndent_[shape];
      if (blanks) ++tally_.blankLinesAfterIndentWithBlanks_[shape];
    }
  }

  void place(std::span<const SourceLine> lines, const Nesting& nesting, Placement placement) override {
    for (const SourceLine& line : lines) {
      // Needs every placed line to have text, as back() on an empty view is undefined.
      trailingBlanks_ = trailingBlanks_ || isBlank(line.text.back());
    }
    ++tally_.lines_;
    // Every style writes its blanks as tabs, then spaces; a line whose
    // blanks are laid out otherwise fits none.
    const std::string_view text = lines.front().text;
    std::size_t tabs = 0;
    while (tabs < text.size() && text[tabs] == '\t') ++tabs;
    std::size_t spaces = 0;
    while (tabs + spaces < text.size() && text[tabs + spaces] == ' ') ++spaces;
    const bool fitsSome = tabs + spaces == text.size() || text[tabs + spaces] != '\t';
    // Rebuilt for each placed line, even one that fits no style: the loop sets the bits before it
    // skips such a line.
    indentedIn_ = 0;
    for (std::size_t shape = 0; shape < StyleTally::kShapes; ++shape) {
      // A width of one column turns the nesting into the level.
      Style style = StyleTally::withShape(Style{}, shape);
      style.indentWidth = 1;
      const std::size_t level = columnOf(nesting, placement, style);
      if (level > 0) indentedIn_ |= std::uint32_t{1} << shape;
      if (!fitsSome) continue;
      if (level == 0) {
        // A line at level 0 that has blanks in front is kept by no width, so it goes uncounted.
        if (tabs + spaces == 0) ++tally_.flat_[shape];
        continue;
      }
      if (spaces == 0 && tabs == level) ++tally_.tabs_[shape];
      // One line counts for a single width per shape: 8 spaces at level 2 count for width 4, while
      // 7 count for none. An unindented line at level 2 lands in width 0, which best never tries.
      if (tabs == 0 && spaces % level == 0 && spaces / level < StyleTally::kWidths) {
        ++tally_.spaces_[shape][spaces / level];
      }
    }
  }

 private:
  // indentedIn_ holds one bit per shape, and a shift past its 32 bits would be undefined.
  static_assert(StyleTally::kShapes <= 32);

  StyleTally& tally_;
  std::uint32_t indentedIn_ = 0;  // the shapes that indent the last line that was not blank
  bool trailingBlanks_ = false;
};

// Counts into a tally of its own and merges it only once the whole file has balanced, so lines
// counted before a fault never reach this one.
std::vector<Fault> StyleTally::add(const SourceText& source) {
  StyleTally file;
  StyleSampler sampler(file);
  std::vector<Fault> faults = placeSource(source, sampler, true);
  if (!faults.empty()) return faults;
  file.files_ = 1;
  file.filesWithTrailingBlanks_ = sampler.trailingBlanks() ? 1 : 0;
  const LineEndCounts ends = countLineEnds(source.bytes, source.breaks);
  if (ends.total() > 0) {
    file.filesWithLineEnds_ = 1;
    for (std::size_t kind = 0; kind < kLineEndKinds; ++kind) {
      // With 3 LF and 1 CR LF the total is 4 and no kind matches, so a mixed file counts for none.
      file.filesWithOnly_[kind] = ends.of[kind] == ends.total() ? 1 : 0;
    }
  }
  if (!source.text().empty()) {
    file.filesNotEmpty_ = 1;
    file.filesEndingWithLineEnd_ = endsWithLineEnd(source.bytes, source.breaks) ? 1 : 0;
  }
  add(file);
  return faults;
}

// Files reach a tally through here too, so a counter left out of these sums would stay at zero.
void StyleTally::add(const StyleTally& other) {
  files_ += other.files_;
  filesWithTrailingBlanks_ += other.filesWithTrailingBlanks_;
  filesWithLineEnds_ += other.filesWithLineEnds_;
  for (std::size_t kind = 0; kind < kLineEndKinds; ++kind) filesWithOnly_[kind] += other.filesWithOnly_[kind];
  filesNotEmpty_ += other.filesNotEmpty_;
  filesEndingWithLineEnd_ += other.filesEndingWithLineEnd_;
  lines_ += other.lines_;
  for (std::size_t shape = 0; shape < kShapes; ++shape) {
    flat_[shape] += other.flat_[shape];
    blankLinesAfterIndent_[shape] += other.blankLinesAfterIndent_[shape];
    blankLinesAfterIndentWithBlanks_[shape] += other.blankLinesAfterIndentWithBlanks_[shape];
    tabs_[shape] += other.tabs_[shape];
    for (std::size_t width = 0; width < kWidths; ++width) spaces_[shape][width] += other.spaces_[shape][width];
  }
}

std::size_t StyleTally::kept(const Style& style) const {
  const std::size_t shape = shapeOf(style);
  // tabs_ counts one tab per level, which is what a style writes only when its indent is as wide
  // as a tab.
  if (style.useTabs) return flat_[shape] + (style.tabWidth == style.indentWidth ? tabs_[shape] : 0);
  return flat_[shape] + (style.indentWidth < kWidths ? spaces_[shape][style.indentWidth] : 0);
}

namespace {

// How many settings of `a` and `b` differ.
int distance(const Style& a, const Style& b) {
  return (a.indentWidth != b.indentWidth) + (a.useTabs != b.useTabs) + (a.indentCase != b.indentCase) +
         (a.indentProcedureBody != b.indentProcedureBody) + (a.indentWith != b.indentWith) +
         (a.directives != b.directives);
}

}  // namespace

// Starts from `preferred` and gives it up only for more lines kept, or as many at a smaller
// distance. An empty tally therefore returns `preferred`, whose distance is 0.
Style StyleTally::best(const Style& preferred) const {
  Style best = preferred;
  std::size_t bestKept = kept(preferred);
  for (std::size_t shape = 0; shape < kShapes; ++shape) {
    for (std::size_t width = 1; width < kWidths; ++width) {
      for (bool useTabs : {false, true}) {
        Style style = withShape(preferred, shape);
        style.indentWidth = width;
        style.useTabs = useTabs;
        // Tabs keep the tab width the settings give, spaces make it the width.
        style.tabWidth = useTabs ? preferred.tabWidth : width;
        // Tabs are tried at one width only, since kept counts no tab-indented lines for others.
        if (useTabs && width != preferred.tabWidth) continue;
        const std::size_t count = kept(style);
        if (count > bestKept || (count == bestKept && distance(style, preferred) < distance(best, preferred))) {
          best = style;
          bestKept = count;
        }
      }
    }
  }
  return best;
}

Style StyleTally::inferred(const Style& preferred) const {
  Style style = best(preferred);
  if (files_ > 0) {
    // One file in 10 is enough to keep them, one in 11 is not.
    const bool keep = filesWithTrailingBlanks_ > 0 && 10 * filesWithTrailingBlanks_ >= files_;
    style.trailingBlanks = keep ? TrailingBlanks::kKeep : TrailingBlanks::kTrim;
  }
  for (std::size_t kind = 0; kind < kLineEndKinds; ++kind) {
    // At most one kind can match, as a file counts for one kind at most; otherwise `preferred`'s
    // setting stays.
    if (filesWithLineEnds_ > 0 && filesWithOnly_[kind] == filesWithLineEnds_) {
      style.endOfLine = endOfLineOf(static_cast<LineEnd>(kind));
    }
  }
  if (filesNotEmpty_ > 0 && filesEndingWithLineEnd_ == filesNotEmpty_) style.finalNewline = FinalNewline::kInsert;
  if (filesNotEmpty_ > 0 && filesEndingWithLineEnd_ == 0) style.finalNewline = FinalNewline::kRemove;
  return style;
}

bool StyleTally::keepsBlanksOnBlankLines(const Style& style) const {
  const std::size_t shape = shapeOf(style);
  // Takes a strict majority: 3 of 5 is enough, 2 of 4 is not, and no such lines at all gives
  // false.
  return 2 * blankLinesAfterIndentWithBlanks_[shape] > blankLinesAfterIndent_[shape];
}

Style fileStyle(const SourceText& source, const Style& preferred) {
  StyleTally own;
  // The faults can be dropped: a file with any leaves `own` empty, and best then returns
  // `preferred`.
  own.add(source);
  Style style = own.best(preferred);
  // Asked of the style just chosen, because these counts differ by shape.
  if (preferred.trailingBlanks == TrailingBlanks::kTrim && own.keepsBlanksOnBlankLines(style)) {
    style.trailingBlanks = TrailingBlanks::kKeepOnBlankLines;
  }
  return style;
}

}  // namespace vbfmt
