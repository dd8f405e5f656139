// Line ends: the three kinds a source file may use, where the lines of a
// file break (at LF, or at CR in a file of lone CRs), which kind most of
// its lines end in, and the CRs of a line's text that other line ends
// would make part of a line end.
#ifndef VBINDENT_VBFMT_LINEEND_H_
#define VBINDENT_VBFMT_LINEEND_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// ---- Kinds of line end ------------------------------------------------------

namespace vbfmt {

enum class LineEnd : unsigned char { kLf, kCrLf, kCr };

inline constexpr std::size_t kLineEndKinds = 3;

// The bytes of a line end: "\n", "\r\n" or "\r".
std::string_view bytesOf(LineEnd end);

// The kind of `end`, a line's end as takeLine cuts it off.
// Precondition: `end` is "\n", "\r\n" or "\r".
LineEnd kindOf(std::string_view end);

// The name of a line end as .editorconfig's end_of_line gives it: lf,
// crlf or cr; and the kind `name`, in lower case, names, if any.
std::string_view lineEndName(LineEnd end);
std::optional<LineEnd> parseLineEnd(std::string_view name);

// The name of a line end for people: LF, CR LF or CR.
std::string_view displayNameOf(LineEnd end);

// ---- Where lines break ------------------------------------------------------

// Which bytes end the lines of a file.
enum class LineBreaks : unsigned char {
  kLf,  // an LF, with a CR right before it; any other CR is text
  kCr,  // a CR: the file holds CRs and no LF, as classic Mac OS wrote it
};

// How the lines of `text`, the bytes of a whole file, break: at CR if it
// holds a CR and no LF, else at LF. Whatever a file holds, a file written
// with only LF and CR LF line ends, or only CR ones, reads back so.
LineBreaks lineBreaksOf(std::string_view text);

// True if `text` ends with a line end, its lines breaking as `breaks` says.
bool endsWithLineEnd(std::string_view text, LineBreaks breaks);

// ---- Counting ---------------------------------------------------------------

// How many lines of a text end in each kind of line end.
struct LineEndCounts {
  std::array<std::size_t, kLineEndKinds> of{};  // indexed by LineEnd
  std::optional<LineEnd> last{};                // the kind of the last line end

  std::size_t total() const { return of[0] + of[1] + of[2]; }
};

LineEndCounts countLineEnds(std::string_view text, LineBreaks breaks);

// The kind most of the counted lines end in; on a tie, that of the last
// line end (with LF and CR LF, the only kinds that can tie, the last is
// one of the two); LF if there is none.
LineEnd mostCommon(const LineEndCounts& counts);

// ---- CRs of the text ----------------------------------------------------------

// The number (from 1) of the first line of `text`, the bytes of a file
// whose lines break as `breaks` says, that holds a CR of its text that
// would become part of a line end once every line end is made `every` and
// a last line without one is given `last` (where these are set): under CR
// line ends any CR of a line's text, which would end the line; under an LF
// one a CR that ends the text, which the LF would join. 0 if there is none.
std::size_t lineEndConflict(std::string_view text, LineBreaks breaks, std::optional<LineEnd> every,
                            std::optional<LineEnd> last);

}  // namespace vbfmt

#endif  // VBINDENT_VBFMT_LINEEND_H_
