// Style inference.
#include "vbfmt/infer.h"

#include <span>

#include "vbfmt/place.h"
#include "vbfmt/scan.h"

std::size_t StyleTally::shapeOf(const Style& style) {
  return (style.indentCase ? 1 : 0) + (style.indentProcedureBody ? 2 : 0) + (style.indentWith ? 4 : 0) +
         8 * static_cast<std::size_t>(style.directives);
}

Style StyleTally::styleOf(std::size_t shape) {
  Style style;
  style.indentCase = (shape & 1) != 0;
  style.indentProcedureBody = (shape & 2) != 0;
  style.indentWith = (shape & 4) != 0;
  style.directives = static_cast<DirectiveStyle>(shape / 8);
  return style;
}

// Tallies the first line of every statement and comment: the lines of a
// continued statement after the first keep their offsets in every style.
class StyleSampler : public LineSink {
 public:
  explicit StyleSampler(StyleTally& tally) : tally_(tally) {}

  void verbatim(std::string_view /*bytes*/) override {}
  void blank(const SourceLine& /*line*/) override {}

  void place(std::span<const SourceLine> lines, const Nesting& nesting, Placement placement) override {
    ++tally_.lines_;
    // Every style writes its blanks as tabs, then spaces; a line whose
    // blanks are laid out otherwise fits none.
    const std::string_view text = lines.front().text;
    std::size_t tabs = 0;
    while (tabs < text.size() && text[tabs] == '\t') ++tabs;
    std::size_t spaces = 0;
    while (tabs + spaces < text.size() && text[tabs + spaces] == ' ') ++spaces;
    if (tabs + spaces < text.size() && text[tabs + spaces] == '\t') return;
    for (std::size_t shape = 0; shape < StyleTally::kShapes; ++shape) {
      // A width of one column turns the nesting into the level.
      Style style = StyleTally::styleOf(shape);
      style.indentWidth = 1;
      const std::size_t level = columnOf(nesting, placement, style);
      if (level == 0) {
        if (tabs + spaces == 0) ++tally_.flat_[shape];
        continue;
      }
      if (spaces == 0 && tabs == level) ++tally_.tabs_[shape];
      if (tabs == 0 && spaces % level == 0 && spaces / level < StyleTally::kWidths) {
        ++tally_.spaces_[shape][spaces / level];
      }
    }
  }

 private:
  StyleTally& tally_;
};

std::vector<Fault> StyleTally::add(std::string_view source) {
  StyleTally file;
  StyleSampler sampler(file);
  std::vector<Fault> faults = placeSource(source, sampler, true);
  if (faults.empty()) add(file);
  return faults;
}

void StyleTally::add(const StyleTally& other) {
  lines_ += other.lines_;
  for (std::size_t shape = 0; shape < kShapes; ++shape) {
    flat_[shape] += other.flat_[shape];
    tabs_[shape] += other.tabs_[shape];
    for (std::size_t width = 0; width < kWidths; ++width) spaces_[shape][width] += other.spaces_[shape][width];
  }
}

std::size_t StyleTally::kept(const Style& style) const {
  const std::size_t shape = shapeOf(style);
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

Style StyleTally::best(const Style& preferred) const {
  Style best = preferred;
  std::size_t bestKept = kept(preferred);
  for (std::size_t shape = 0; shape < kShapes; ++shape) {
    for (std::size_t width = 1; width < kWidths; ++width) {
      for (bool useTabs : {false, true}) {
        Style style = styleOf(shape);
        style.indentWidth = width;
        style.useTabs = useTabs;
        // Tabs keep the tab width the settings give, spaces make it the width.
        style.tabWidth = useTabs ? preferred.tabWidth : width;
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

Style fileStyle(std::string_view source, const Style& preferred) {
  StyleTally own;
  own.add(source);
  return own.best(preferred);
}
