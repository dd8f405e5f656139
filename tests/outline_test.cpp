// The outline of whole sources: which lines fold (blocks, each arm of If,
// Select Case and #If, runs of comments, the designer header) and which
// declarations make the outline, with the lines they cover; broken
// structures fold what closes.
#include "vbfmt/outline.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vbfmt {

namespace {

// Folds as "FIRST-LAST kind", so that a failure shows them readably.
std::vector<std::string> described(const std::vector<Fold>& folds) {
  // Keeps the order in which the folds come, so the expected lists check that order as well as the
  // folds themselves.
  std::vector<std::string> lines;
  for (const Fold& fold : folds) {
    // Whatever is neither a block nor a comment is shown as "header", so a further FoldKind would
    // need its own arm here to be told apart.
    const char* kind = fold.kind == FoldKind::kBlock ? "block" : fold.kind == FoldKind::kComment ? "comment" : "header";
    lines.push_back(std::to_string(fold.first) + "-" + std::to_string(fold.last) + " " + kind);
  }
  return lines;
}

// Symbols as "FIRST-LAST name", members indented under theirs.
std::vector<std::string> described(const std::vector<Symbol>& symbols, const std::string& indent = "") {
  std::vector<std::string> lines;
  for (const Symbol& symbol : symbols) {
    // Both line numbers are inclusive: a declaration on one line shows as "4-4".
    lines.push_back(indent + std::to_string(symbol.first) + "-" + std::to_string(symbol.last) + " " + symbol.name);
    // Calls itself for the members with two more spaces of indent and puts their lines right after
    // their owner's. POINTAPI thus gives "6-9 POINTAPI", then "  7-7 x" and "  8-8 y".
    for (const std::string& member : described(symbol.members, indent + "  ")) lines.push_back(member);
  }
  return lines;
}

struct OutlineCase {
  // Shown when a check fails, as the same two checks serve all rows.
  const char* name;
  // A view of a string literal, which lives as long as the program, so nothing here has to own the
  // text.
  std::string_view source;
  std::vector<std::string> folds;
  // Unlike a fold, a symbol takes in its closing line: Main is 14-26 here against 14-25 as a fold.
  std::vector<std::string> symbols;
};

TEST(Outline, FoldsAndSymbols) {
  const OutlineCase cases[] = {
      {"a module",
       "Attribute VB_Name = \"M\"\n"                                                  // 1
       "' One\n"                                                                      // 2
       "' Two\n"                                                                      // 3
       "Private Declare PtrSafe Function GetTickCount Lib \"kernel32\" () As Long\n"  // 4
       "Public Event Changed(ByVal x As Long)\n"                                      // 5
       "Private Type POINTAPI\n"                                                      // 6
       "    x As Long\n"                                                              // 7
       "    y(1 To 2) As Long\n"                                                      // 8
       "End Type\n"                                                                   // 9
       "Public Enum Colors\n"                                                         // 10
       "    Red = 1\n"                                                                // 11
       "    [Dark Blue]\n"                                                            // 12
       "End Enum\n"                                                                   // 13
       "Public Sub Main()\n"                                                          // 14
       "    If a Then\n"                                                              // 15
       "        x = 1\n"                                                              // 16
       "    Else\n"                                                                   // 17
       "        x = 2\n"                                                              // 18
       "    End If\n"                                                                 // 19
       "    Select Case x\n"                                                          // 20
       "    Case 1\n"                                                                 // 21
       "        y = 1\n"                                                              // 22
       "    Case Else\n"                                                              // 23
       "        y = 2\n"                                                              // 24
       "    End Select\n"                                                             // 25
       "End Sub\n"                                                                    // 26
       "Property Get Value() As Long\n"                                               // 27
       "End Property\n"                                                               // 28
       "Private Static Function Left$(s)\n"                                           // 29
       "    For i = 1 To 2\n"                                                         // 30
       "        Do\n"                                                                 // 31
       "        Loop\n"                                                               // 32
       "    Next\n"                                                                   // 33
       "End Function\n",                                                              // 34
       {"2-3 comment", "6-8 block", "10-12 block", "14-25 block", "15-18 block", "15-16 block", "17-18 block",
        "20-24 block", "21-22 block", "23-24 block", "29-33 block", "30-32 block"},
       {"4-4 GetTickCount", "5-5 Changed", "6-9 POINTAPI", "  7-7 x", "  8-8 y", "10-13 Colors", "  11-11 Red",
        "  12-12 [Dark Blue]", "14-26 Main", "27-28 Value", "29-34 Left$"}},
      {"a form: the header, #If arms, a header in each arm",
       "VERSION 5.00\n"                   // 1
       "Begin VB.Form Form1\n"            // 2
       "   Caption = \"F\"\n"             // 3
       "End\n"                            // 4
       "Attribute VB_Name = \"Form1\"\n"  // 5
       "Option Explicit\n"                // 6
       "#If VBA7 Then\n"                  // 7
       "Private Sub Form_Load()\n"        // 8
       "#Else\n"                          // 9
       "Private Sub Form_Load()\n"        // 10
       "#End If\n"                        // 11
       "    x = 1\n"                      // 12
       "End Sub\n",                       // 13
       {"1-5 header", "7-10 block", "7-8 block", "8-12 block", "9-10 block"},
       {"8-13 Form_Load", "10-10 Form_Load"}},
      {"a closer of the wrong kind folds nothing; the blocks around still fold",
       "Sub A()\nFor i = 1 To 2\nx\nEnd If\nNext\nEnd Sub\n",
       {"1-5 block", "2-4 block"},
       {"1-6 A"}},
      {"a procedure never closed covers its header", "Sub A()\nx\n", {}, {"1-1 A"}},
      {"comments continued over lines, and runs ended by blank lines",
       "' a _\n  b\n' c\n\n' d\n' e\nx\n",
       {"1-3 comment", "5-6 comment"},
       {}},
      {"one-line blocks and single-line Ifs fold nothing",
       "Sub A(): End Sub\nIf a Then b = 1\nDo: x: Loop\n",
       {},
       {"1-1 A"}},
      {"continued headers, line numbers, keywords as names",
       "Public Function F( _\n  a)\n10 x = 1\nEnd Function\nType = 0\nSub = 1\n",
       {"1-3 block"},
       {"1-4 F"}},
      {"members of a Type may look like statements; directives are none",
       "Type T\n  Sub As Long\n#If A Then\n  x As Long\n#End If\nEnd Type\n",
       {"1-5 block", "3-4 block"},
       {"1-6 T", "  2-2 Sub", "  4-4 x"}},
      {"a module of lone CRs",
       "Sub A()\r    If a Then\r        x\r    End If\rEnd Sub\r",
       {"1-4 block", "2-3 block"},
       {"1-5 A"}},
  };
  for (const OutlineCase& c : cases) {
    // The SourceText is a temporary that ends with this statement, while the outline is read in
    // the checks below. The outline may therefore refer to the characters of c.source, which live
    // on, but not to the SourceText object.
    const Outline outline = outlineOf(SourceText(c.source));
    // Whole lists are compared, so a missing fold, an extra one or a change of order fails alike.
    // As an EXPECT it lets the symbols of the same row be checked too.
    EXPECT_EQ(described(outline.folds), c.folds) << c.name;
    EXPECT_EQ(described(outline.symbols), c.symbols) << c.name;
  }
}

// The table above shows names and lines but not kinds, so a Sub taken for a Function would pass
// there. This test compares the kinds and leaves the lines out.
TEST(Outline, SymbolKinds) {
  // One declaration of each kind under a letter of its own, save that C is both a Property Get and
  // a Property Let, which must stay two symbols. Friend and Global stand in front of two of them
  // to show that such words do not change the kind. Type E is empty and so adds no members.
  const Outline outline = outlineOf(SourceText(
      "Sub A()\nEnd Sub\nFunction B()\nEnd Function\nProperty Get C()\nEnd Property\nProperty Let C(v)\nEnd Property\n"
      "Friend Property Set D(v)\nEnd Property\nType E\nEnd Type\nEnum F\nG\nEnd Enum\nDeclare Sub H Lib \"k\" ()\n"
      "Global Declare Function I Lib \"k\" () As Long\nEvent J()\nType K\nL As Long\nEnd Type\n"));
  // The flag is needed beside the kind because a member carries the kind of its owner: F and its
  // member G are both kEnum, and only the flag separates them.
  std::vector<std::pair<DeclarationKind, bool>> kinds;
  for (const Symbol& symbol : outline.symbols) {
    kinds.emplace_back(symbol.kind, symbol.member);
    // Members follow their owner directly, in the order the expected list uses. One level is
    // enough, since the members in this source are plain names with nothing inside them.
    for (const Symbol& member : symbol.members) kinds.emplace_back(member.kind, member.member);
  }
  // Thirteen entries: eleven declarations at the top level, and the two members, G of the Enum F
  // and L of the Type K, marked true.
  const std::vector<std::pair<DeclarationKind, bool>> expected = {
      {DeclarationKind::kSub, false},         {DeclarationKind::kFunction, false},
      {DeclarationKind::kPropertyGet, false}, {DeclarationKind::kPropertyLet, false},
      {DeclarationKind::kPropertySet, false}, {DeclarationKind::kType, false},
      {DeclarationKind::kEnum, false},        {DeclarationKind::kEnum, true},
      {DeclarationKind::kDeclareSub, false},  {DeclarationKind::kDeclareFunction, false},
      {DeclarationKind::kEvent, false},       {DeclarationKind::kType, false},
      {DeclarationKind::kType, true},
  };
  // Order and number count as well, so a line such as End Type wrongly taken for a declaration
  // would fail here.
  EXPECT_EQ(kinds, expected);
}

}  // namespace

}  // namespace vbfmt
