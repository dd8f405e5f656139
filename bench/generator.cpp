// Deterministic generator of realistic Visual Basic modules.
#include "generator.h"

#include <array>
#include <string_view>

namespace {

// splitmix64: small, fast, and the same sequence everywhere.
struct Random {
  // The whole state of the sequence. One Random is shared by reference through a run, so an added,
  // removed or reordered draw changes the text generated after it.
  std::uint64_t state;
  std::uint64_t next() {
    // Unsigned arithmetic wraps modulo 2^64, and the step is added before the mixing, so a seed of
    // 0 works like any other.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1 from exactly one draw; n must not be 0, as the remainder would be undefined.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // Uses up a draw whatever the percentage: chance(30) is true for the values 0 to 29 of 100.
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }
};

constexpr std::array<std::string_view, 12> kNames = {"total",        "count",   "i",     "j",   "msg",    "rs",
                                                     "customerName", "orderId", "price", "qty", "result", "buffer"};
constexpr std::array<std::string_view, 8> kCalls = {"LoadOrders",  "SaveSettings", "lstItems.AddItem", "Debug.Print",
                                                    "RefreshGrid", "LogError",     "ws.Cells.Clear",   "MsgBox"};
// Quotes, apostrophes and a closing underscore inside literals test that a reader of the code
// knows strings from comments and continuations. As each entry ends in a quote, none makes line()
// see a continuation.
constexpr std::array<std::string_view, 10> kLiterals = {"\"Can't open the file\"",
                                                        R"("Say ""hello"" twice")",
                                                        "\"  padded  \"",
                                                        R"("C:\Data\orders.mdb")",
                                                        "\"It's done\"",
                                                        "\"\"",
                                                        "\"a 'quoted' word\"",
                                                        "\"Total: \"",
                                                        "\"SELECT * FROM Orders WHERE Id = \"",
                                                        "\"x _\""};
constexpr std::array<std::string_view, 8> kComments = {"' check the input first",
                                                       "'TODO: handle errors",
                                                       "' can't happen, but just in case",
                                                       "'   keep in step with the \"Orders\" table",
                                                       "' loop over every row _",
                                                       "'",
                                                       "''' doc comment",
                                                       "' see note above"};
constexpr std::array<std::string_view, 6> kTypes = {"Long", "String", "Integer", "Variant", "Currency", "Boolean"};

// Writes one module to the end of `out`. `out` and `random` belong to the caller and must outlive
// the writer; the next module's writer goes on from where both stand.
struct Writer {
  std::string& out;
  Random& random;
  std::string_view eol;
  int indentStyle;  // 0: 4 spaces, 1: tab, 2: 2 spaces, 3: none, 4: any of these per line
  bool strict;

  std::string_view comment() {
    std::string_view text = random.pick(kComments);
    // Trimmed only after the pick, so strict and non-strict runs use the same number of draws
    // here.
    if (strict && text.ends_with(" _")) text.remove_suffix(2);
    return text;
  }

  void indent(int level) {
    // Style 4 draws once per line, not per level, so a single line never mixes units. The draw
    // happens even at level 0, where nothing is written.
    const int style = indentStyle == 4 ? static_cast<int>(random.below(4)) : indentStyle;
    static constexpr std::array<std::string_view, 4> kUnits = {"    ", "\t", "  ", ""};
    for (int i = 0; i < level; ++i) out.append(kUnits[static_cast<std::size_t>(style)]);
  }
  // A line of code at `level`, now and then with a trailing comment or
  // trailing blanks. Neither follows a continuation, where VB allows
  // neither, nor does a tab stand before a comment: a keyword followed by a
  // tab is no block keyword, and code full of such lines nests ever deeper.
  void line(int level, std::string_view code) {
    indent(level);
    out.append(code);
    // Callers mark a continued line just by ending `code` in an underscore; there is no separate
    // flag.
    if (!code.ends_with('_')) {
      // The gap is drawn before the comment, since chained calls are evaluated from left to right
      // as of C++17. The inner draws happen only when the outer chance hits.
      if (random.chance(8)) out.append(random.chance(50) ? "  " : " ").append(comment());
      if (random.chance(3)) out.append(random.chance(50) ? "  " : " \t");
    }
    out.append(eol);
  }
  void blank() { out.append(random.chance(70) ? "" : "    ").append(eol); }

  // One to three operands, the first a name. The result ends in a name or a closing quote, never
  // in an underscore, so it can close a continued statement.
  std::string expression() {
    std::string e(random.pick(kNames));
    const std::size_t terms = random.below(3);
    for (std::size_t t = 0; t < terms; ++t) {
      e.append(random.chance(80) ? " + " : "  *  ");
      e.append(random.chance(30) ? std::string(random.pick(kLiterals)) : std::string(random.pick(kNames)));
    }
    return e;
  }

  // Each random choice is made in a statement of its own, so that every
  // compiler makes them in the same order: the order in which the first
  // version, built with g++, happened to make them.
  void statement(int level) {
    switch (random.below(9)) {
      case 0: {
        const std::string value = expression();
        const std::string_view equals = random.chance(20) ? "\t=   " : " = ";
        const std::string_view name = random.pick(kNames);
        line(level, std::string(name) + std::string(equals) + value);
        break;
      }
      case 1: {
        const std::string_view literal = random.pick(kLiterals);
        const std::string_view name = random.pick(kNames);
        line(level, std::string(name) + " = " + std::string(literal));
        break;
      }
      case 2: {
        const std::string arguments = expression();
        const std::string_view call = random.pick(kCalls);
        line(level, std::string(call) + " " + arguments);
        break;
      }
      case 3: {  // a statement continued over two or three lines
        const std::string_view name = random.pick(kNames);
        const std::string_view call = random.pick(kCalls);
        line(level, std::string(call) + " " + std::string(name) + ", _");
        // The optional middle line ends in an underscore too, so the expression below must follow
        // in either case to end the statement.
        if (random.chance(50)) line(level + 1, std::string(random.pick(kLiterals)) + " & _");
        line(level + 1, expression());
        break;
      }
      case 4: {
        const std::string_view assigned = random.pick(kNames);
        const std::string_view tested = random.pick(kNames);
        // An If with its action on the same line opens no block, so no End If is written for it.
        line(level, "If " + std::string(tested) + " > 0 Then " + std::string(assigned) + " = 0");
        break;
      }
      case 5:
        // Bypasses line(), which could append a second comment or trailing blanks to this one.
        indent(level);
        out.append(comment()).append(eol);
        break;
      case 6: {
        const std::string_view type = random.pick(kTypes);
        const std::string_view name = random.pick(kNames);
        line(level, "Dim " + std::string(name) + " As " + std::string(type));
        break;
      }
      case 7:
        blank();
        break;
      default:
        line(level, "Set rs = db.OpenRecordset(" + std::string(random.pick(kLiterals)) + ")");
        break;
    }
  }

  // Writes one to five items at `level`; body() and block() call each other to nest. `level` sets
  // the indentation, while `depth` counts the blocks around the body.
  void body(int level, int depth) {
    const std::size_t n = 1 + random.below(5);
    for (std::size_t k = 0; k < n; ++k) {
      // The limit ends the recursion. A body averages three items, so 0.9 blocks, and a block
      // holds about 1.5 bodies: each body would bring more than one further body, and nesting
      // could grow without end. Starting from depth 0, blocks nest at most five deep. At the
      // limit, the short circuit also skips the draw.
      if (depth < 5 && random.chance(30)) {
        block(level, depth + 1);
      } else {
        statement(level);
      }
    }
  }

  // Writes the opening, middle and closing lines at `level` and the bodies one level deeper.
  // `depth` already counts this block, so it is passed on to body() unchanged.
  void block(int level, int depth) {
    // Drawn once and kept, so that a Next that names its variable names the one its For opened
    // with.
    const std::string name(random.pick(kNames));
    switch (random.below(6)) {
      case 0:
        line(level, "If " + name + " = " + std::string(random.pick(kLiterals)) + " Then");
        body(level + 1, depth);
        if (random.chance(40)) {
          line(level, "ElseIf " + name + " < 0 Then");
          body(level + 1, depth);
        }
        if (random.chance(50)) {
          line(level, "Else");
          body(level + 1, depth);
        }
        line(level, "End If");
        break;
      case 1:
        line(level, "For " + name + " = 1 To count");
        body(level + 1, depth);
        line(level, random.chance(50) ? "Next " + name : "Next");
        break;
      case 2:
        line(level, random.chance(50) ? "Do While " + name + " < 10" : "Do");
        body(level + 1, depth);
        line(level, random.chance(50) ? "Loop" : "Loop Until rs.EOF");
        break;
      case 3:
        line(level, "With " + name);
        body(level + 1, depth);
        line(level, "End With");
        break;
      case 4:
        line(level, "Select Case " + name);
        // The number of cases is drawn once, before the loop: one to three, plus the Case Else
        // below. For c = 2 the line reads "Case 2, 12". Case lines stand level with Select Case.
        for (std::size_t c = 0, n = 1 + random.below(3); c < n; ++c) {
          line(level, "Case " + std::to_string(c) + ", " + std::to_string(c + 10));
          body(level + 1, depth);
        }
        line(level, "Case Else");
        body(level + 1, depth);
        line(level, "End Select");
        break;
      default:
        line(level, "For Each " + name + " In " + std::string(random.pick(kNames)) + ".Items");
        body(level + 1, depth);
        line(level, "Next");
        break;
    }
  }

  void procedure(std::size_t number) {
    static constexpr std::array<std::string_view, 4> kScopes = {"", "Private ", "Public ", "Friend "};
    static constexpr std::array<std::string_view, 3> kKinds = {"Sub", "Function", "Property Get"};
    // Kept as an index because it also picks the closing line: kKinds and kEnds must list their
    // entries in the same order.
    const std::size_t kind = random.below(kKinds.size());
    std::string head(random.pick(kScopes));
    if (random.chance(10)) head.append("Static ");
    // The parameter list is left open here; either branch below closes it, the first on a
    // continuation line.
    head.append(kKinds[kind]).append(" Proc").append(std::to_string(number)).append("(ByVal a As Long");
    if (random.chance(30)) {
      line(0, head + ", _");
      line(1, "ByVal b As String)");
    } else {
      line(0, head + ")");
    }
    body(1, 0);
    static constexpr std::array<std::string_view, 3> kEnds = {"End Sub", "End Function", "End Property"};
    line(0, kEnds[kind]);
    blank();
  }

  // The fixed declarations are appended directly, so they get no random comments or blanks; only
  // the members of the Type go through line().
  void module(std::size_t number) {
    out.append("Attribute VB_Name = \"Module").append(std::to_string(number)).append("\"").append(eol);
    out.append("Option Explicit").append(eol).append(eol);
    out.append("Private Const MAX_ROWS As Long = 500").append(eol);
    // A Declare has no body, so no End Function follows it.
    out.append("Private Declare Function GetTickCount Lib \"kernel32\" () As Long").append(eol);
    out.append("Public Type Point").append(eol);
    line(1, "X As Long");
    line(1, "Y As Long");
    out.append("End Type").append(eol).append(eol);
    // Three to ten procedures, numbered from 0 again in each module.
    for (std::size_t p = 0, n = 3 + random.below(8); p < n; ++p) procedure(p);
  }
};

}  // namespace

std::string generateModules(std::size_t bytes, std::uint64_t seed, bool crlf, bool strict) {
  std::string out;
  // Leaves 16 KiB for the last module to run past `bytes`; the string still grows if that is not
  // enough.
  out.reserve(bytes + 16384);
  Random random{seed};
  // The size is checked only between modules, so the last one is complete. With `bytes` 0 the text
  // is empty.
  for (std::size_t number = 0; out.size() < bytes; ++number) {
    // The indentation style is drawn anew for each module, before anything in it is written.
    Writer writer{out, random, crlf ? "\r\n" : "\n", static_cast<int>(random.below(5)), strict};
    writer.module(number);
  }
  return out;
}
