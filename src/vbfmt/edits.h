// What formatting changed, as small edits of the source: for an editor,
// which keeps its cursors, marks and folds where the text around them did
// not change.
#ifndef VBINDENT_VBFMT_EDITS_H_
#define VBINDENT_VBFMT_EDITS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vbfmt/indent.h"

namespace vbfmt {

// The bytes [begin, end) of the source replaced by `text`.
struct Edit {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view text;  // a view into the formatted text

  bool operator==(const Edit&) const = default;
};

// The bytes [begin, end) of a source replaced by the bytes [from, to) of
// its formatted text: offsets, not views, so that an outcome that holds
// both the text and its changes may move.
struct Change {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t from = 0;
  std::size_t to = 0;

  bool operator==(const Change&) const = default;
};

// The changes that turn `source` into `formatted`, read from the marks the
// writer left where each line was written (see LineMark): the texts are
// not broken into lines again, and only a line whose bytes differ from
// what was written for it is looked into. Where at most 1,024 lines
// changed, each change covers what changed at the start or at the end of
// one line and no more: its leading blanks (after a byte order mark both
// texts start with), or its trailing blanks and line end; blank lines
// dropped at the end go in one. Past that, each
// run of consecutive changed lines is one change, less what the run starts
// and ends with in both texts, so that a document whose lines nearly all
// change gives a few large changes and not two a line; and past one change
// for each 32 bytes of the source and 1,024 more, changes fewer than 32
// bytes apart are joined. No change begins or ends between the CR and the
// LF of a line end. In order, not overlapping. `formatted` must be what
// the writer wrote with those marks.
std::vector<Change> changesOf(std::string_view source, std::string_view formatted, std::span<const LineMark> marks);

// The changes of `changes`, which turn `source` into `formatted` as
// changesOf gives them, on the lines from the one that starts at `from`
// of the source to the one before the line that starts at `to`, as an
// editor counts lines (ended by an LF, a CR LF or a CR alone); `to` past
// the end takes the lines to the end. A change on those lines stands as it
// is; of one that reaches past them, a run of changed lines, the part on
// them is kept, less what both texts start and end it with. The LF that a
// change gives a lone CR is the line's the CR ends. Nothing if a part
// would change more than blanks and line ends.
std::optional<std::vector<Change>> changesWithin(std::string_view source, std::string_view formatted,
                                                 std::span<const Change> changes, std::size_t from, std::size_t to);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_EDITS_H_
