// Unified diffs of what formatting changes, as diff -u prints them.
#ifndef VBINDENT_VBFMT_DIFF_H_
#define VBINDENT_VBFMT_DIFF_H_

#include <string>
#include <string_view>

namespace vbfmt {

// A unified diff, with three lines of context, from `before` to `after`,
// both named `path` in its header; empty if the two are the same. Each
// name in the header ends in a tab, as in diff -u (without a time stamp);
// a name that holds a quote, a backslash or a control byte such as a tab
// or a line end is written in double quotes with C escapes, as git does. A line
// keeps its CR, and a last line without a line end is marked as diff
// marks it. The formatter changes lines but never adds or removes one
// (but blank lines at the end), so line i of `before` is set against line
// i of `after`; texts of different line counts, as a file of lone CRs
// gives, give one hunk that replaces all of `before`.
//
// What a reader cannot see in a hunk's lines is noted after its header's
// closing "@@", where patch and git apply read nothing: "trailing blanks"
// where blanks at the end of a line or on a blank line changed, and, say,
// "line ends CR LF → LF" where line ends changed.
std::string unifiedDiff(std::string_view path, std::string_view before, std::string_view after);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_DIFF_H_
