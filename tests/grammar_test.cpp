// The block grammar: what each statement does to the blocks around it, which
// names are line labels, and the faults reported for a block structure that
// does not balance.
#include "vbfmt/grammar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/indent.h"
#include "vbfmt/style.h"

namespace vbfmt {

namespace {

// What a statement is expected to do. The block matters only for openers,
// middle lines and closers; the count only for closers.
struct Does {
  // A Does made with no arguments expects a plain statement, which is how kPlain below is built.
  Action action = Action::kPlain;
  // The value kIf is only a filler for rows whose action has no block: the test never compares it
  // for them, so a plain row doesn't claim anything about If.
  BlockKind block = BlockKind::kIf;
  // One closer may end several blocks: "Next j, i" expects 2, while "Next", "End Sub" and the
  // other closers keep this 1.
  std::uint32_t count = 1;
  // The statement that follows a middle keyword on the same line: "Else If b Then" divides the
  // open If and leaves "If b Then" here. Empty for a middle line with nothing more to classify,
  // and that emptiness is checked too.
  std::string_view rest = {};
};

// In the table a bare kPlain is this whole expectation, not Action::kPlain, which is always
// written with its scope.
constexpr Does kPlain{};
constexpr Does kSingleLineIf{Action::kSingleLineIf};
constexpr Does kAttribute{Action::kAttribute};
// Directives expect an action and no block kind, so these three leave block at its filler value.
constexpr Does kDirectiveIf{Action::kDirectiveIf};
constexpr Does kDirectiveElse{Action::kDirectiveElse};
constexpr Does kDirectiveEnd{Action::kDirectiveEnd};
constexpr Does opens(BlockKind kind) { return {Action::kOpen, kind}; }
// The 1 is there only to reach rest, the member after count; a middle line's count is never
// compared.
constexpr Does divides(BlockKind kind, std::string_view rest = {}) { return {Action::kMiddle, kind, 1, rest}; }
// The count is spelled out only for a Next that names more than one variable: "Next k,j,i" is
// closes(kFor, 3).
constexpr Does closes(BlockKind kind, std::uint32_t count = 1) { return {Action::kClose, kind, count}; }

// One call of classifyStatement and what it must return. Rows that differ only in inTypeOrEnum
// show that the same text can have two meanings.
struct ClassifyCase {
  std::string_view text;
  Does does;
  // Handed to classifyStatement as its second argument. With false "End Sub" closes a Sub; with
  // true it is a member of the Type or Enum and so plain, while "End Type" closes in both.
  bool inTypeOrEnum = false;
};

TEST(ClassifyStatement, Table) {
  using enum BlockKind;
  // Each row is classified alone, with no memory of the rows before it: "End Sub" is a closer here
  // though no Sub is open. Whether closers match openers is left to the BlockGrammar tests below,
  // so rows can be added or moved freely.
  const ClassifyCase cases[] = {
      // Procedures, with any of Public, Private, Friend and Static before them.
      {"Sub Main()", opens(kSub)},
      {"Public Sub A(ByVal x As Long)", opens(kSub)},
      {"Private Function F() As Long", opens(kFunction)},
      {"Friend Function F()", opens(kFunction)},
      {"Static Sub S()", opens(kSub)},
      {"Public Static Function F()", opens(kFunction)},
      {"Property Get P() As Long", opens(kProperty)},
      {"Public Property Let P(ByVal v As Long)", opens(kProperty)},
      {"Friend Property Set P(ByVal v As Object)", opens(kProperty)},
      {"Private Static Property Get P()", opens(kProperty)},
      {"End Sub", closes(kSub)},
      {"End Function", closes(kFunction)},
      {"End Property", closes(kProperty)},
      // Keywords in any case, followed by blanks, a tab or '('.
      {"sub main", opens(kSub)},
      {"PUBLIC FUNCTION F", opens(kFunction)},
      {"Sub\tA()", opens(kSub)},
      {"end  \t sub", closes(kSub)},
      {"If(a) Then", opens(kIf)},
      // Declarations that open nothing.
      {"Declare Function F Lib \"k\" () As Long", kPlain},
      {"Public Declare PtrSafe Sub S Lib \"k\" ()", kPlain},
      {"Private Event Changed()", kPlain},
      {"Public Const Subs = 1", kPlain},
      {"Private WithEvents mForm As Form", kPlain},
      {"Static n As Long", kPlain},
      {"Public Property", kPlain},
      {"Property P()", kPlain},
      // Type and Enum; inside them only their closers count.
      {"Type T", opens(kType)},
      {"Private Type T", opens(kType)},
      {"Public Enum E", opens(kEnum)},
      {"Static Type T", kPlain},
      {"End Type", closes(kType)},
      {"End Enum", closes(kEnum)},
      {"Enum As Long", kPlain, true},
      {"Sub As Integer", kPlain, true},
      {"If", kPlain, true},
      {"End Sub", kPlain, true},
      {"End If", kPlain, true},
      {"End Type", closes(kType), true},
      {"end enum", closes(kEnum), true},
      {"#If Win64 Then", kDirectiveIf, true},
      {"#Else", kDirectiveElse, true},
      {"#End If", kDirectiveEnd, true},
      // If: a block unless a statement follows Then.
      {"If a Then", opens(kIf)},
      {"If a And b Then", opens(kIf)},
      {"If .Count > 0 Then", opens(kIf)},
      {"If s = \"x Then y\" Then", opens(kIf)},
      {"If IsThen Then", opens(kIf)},
      {"If a Then b = 1", kSingleLineIf},
      {"If a Then b = 1 Else b = 2", kSingleLineIf},
      {"If a Then Exit Sub", kSingleLineIf},
      {"If(a)Then b", kSingleLineIf},
      {"ElseIf a Then", divides(kIf)},
      {"Else", divides(kIf)},
      {"Else If b Then", divides(kIf, "If b Then")},
      {"End If", closes(kIf)},
      {"End", kPlain},
      {"End Something", kPlain},
      {"Exit Sub", kPlain},
      {"Ending = 1", kPlain},
      // Select Case.
      {"Select Case x", opens(kSelect)},
      {"SELECT CASE .Value", opens(kSelect)},
      {"Case 1, 2", divides(kSelect)},
      {"Case Is > 3", divides(kSelect)},
      {"Case Else", divides(kSelect)},
      {"End Select", closes(kSelect)},
      {"Cases = 1", kPlain},
      // Loops.
      {"For i = 1 To 10", opens(kFor)},
      {"For Each c In coll", opens(kFor)},
      {"Next", closes(kFor)},
      {"Next i", closes(kFor)},
      {"Next j, i", closes(kFor, 2)},
      {"Next k,j,i", closes(kFor, 3)},
      {"Forward = 1", kPlain},
      {"Do", opens(kDo)},
      {"Do While x", opens(kDo)},
      {"Do Until x", opens(kDo)},
      {"Loop", closes(kDo)},
      {"Loop Until x", closes(kDo)},
      {"DoEvents", kPlain},
      {"While x", opens(kWhile)},
      {"Wend", closes(kWhile)},
      // With.
      {"With obj", opens(kWith)},
      {"With .Font", opens(kWith)},
      {"End With", closes(kWith)},
      {"Without = 1", kPlain},
      // Followed by '=' (with or without blanks), '.' or '!', a keyword is a name.
      {"Type = 0", kPlain},
      {"Property = x", kPlain},
      {"Select=1", kPlain},
      {"Do  = 2", kPlain},
      {"Next.Value = 2", kPlain},
      {"Loop!Field = 3", kPlain},
      {"Type.Name = 1", kPlain},
      {"With!x", kPlain},
      // Directives.
      {"#If VBA7 Then", kDirectiveIf},
      {"#if x then", kDirectiveIf},
      {"#ElseIf Win64 Then", kDirectiveElse},
      {"#Else", kDirectiveElse},
      {"#End If", kDirectiveEnd},
      {"#Const DEBUG_ON = 1", kPlain},
      // Attribute lines.
      {"Attribute Item.VB_UserMemId = 0", kAttribute},
      {"Attribute VB_Name = \"M\"", kAttribute},
      // Plain statements.
      {"", kPlain},
      {"x = 1", kPlain},
      {"Print #1, x", kPlain},
      {"Open f For Input As #1", kPlain},
      {"Call Sub1", kPlain},
  };
  for (const ClassifyCase& c : cases) {
    const Statement statement = classifyStatement(c.text, c.inTypeOrEnum);
    // "End Sub" and "End Type" stand in the table twice, once for each value of the flag, so the
    // suffix tells which of the two rows failed.
    const std::string name = std::string(c.text) + (c.inTypeOrEnum ? " (in Type)" : "");
    EXPECT_EQ(statement.action, c.does.action) << name;
    // Only these three actions have a block to compare. Without this guard a plain row would be
    // held to the filler kIf.
    const bool hasBlock =
        c.does.action == Action::kOpen || c.does.action == Action::kMiddle || c.does.action == Action::kClose;
    if (hasBlock) {
      EXPECT_EQ(statement.block, c.does.block) << name;
    }
    if (c.does.action == Action::kClose) {
      EXPECT_EQ(statement.count, c.does.count) << name;
    }
    // Rows such as "Case Else" and "ElseIf a Then" expect an empty rest: what follows those
    // keywords belongs to them and must not be taken for a second statement.
    if (c.does.action == Action::kMiddle) {
      EXPECT_EQ(statement.rest, c.does.rest) << name;
    }
  }
}

// The keyword comes back in one fixed spelling whatever the case of the source: "else" gives
// "Else", "ELSEIF" gives "ElseIf". The faults expected below name middle lines in that spelling.
TEST(ClassifyStatement, MiddleLinesNameTheirKeyword) {
  EXPECT_EQ(classifyStatement("Case 1", false).keyword, "Case");
  EXPECT_EQ(classifyStatement("else", false).keyword, "Else");
  EXPECT_EQ(classifyStatement("ELSEIF a Then", false).keyword, "ElseIf");
}

// The last rows are names in double-byte code pages: エラー and ー処理 in
// Shift-JIS, whose second bytes may be '[' or ']'; a blank or '(' is never
// such a byte.
TEST(IsLineLabel, NamesThatAreNoStatement) {
  // The texts hold no colon. A keyword that can stand alone as a statement, such as Beep or Stop,
  // is refused although it is shaped like a name. A '[' counts as part of a name only after a lead
  // byte: "\x83G\x83\x89\x81[" passes because \x81 comes before it, while "a[" fails because 'a'
  // does.
  const struct {
    std::string_view text;
    bool label;
  } cases[] = {
      {"EH", true},
      {"Err_Handler", true},
      {"L1", true},
      {"x", true},
      {"Else", false},
      {"END", false},
      {"Resume", false},
      {"Next", false},
      {"Loop", false},
      {"Do", false},
      {"Wend", false},
      {"Return", false},
      {"Stop", false},
      {"Beep", false},
      {"10", false},
      {"1x", false},
      {"a.b", false},
      {"x = 1", false},
      {"", false},
      {"_x", false},
      {"\x83G\x83\x89\x81[", true},
      {"E\x81[\x8F\x88", true},
      {"\x81]x", true},
      {"\xE9 x", false},
      {"a\x81(", false},
      {"a[", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLineLabel(c.text), c.label) << c.text;
}

// Faults as "LINE: message", with " [opened at N]" for the line that
// opened the block a fault is about, so that a failure shows them readably.
std::vector<std::string> described(const std::vector<Fault>& faults) {
  // One string for each fault, in the order given, so comparing two results also compares the
  // order of their faults.
  std::vector<std::string> lines;
  lines.reserve(faults.size());
  for (const Fault& fault : faults) {
    lines.push_back(std::to_string(fault.line) + ": " + fault.message);
    if (fault.opened != 0) lines.back() += " [opened at " + std::to_string(fault.opened) + "]";
  }
  return lines;
}

// A whole source text, run through formatSource, and the faults it must give in line order. The
// balanced rows further down use the same type with an empty list.
struct FaultCase {
  const char* name;
  std::string_view source;
  std::vector<Fault> faults;
};

TEST(BlockGrammar, Faults) {
  // A closer ends the nearest open block of its kind and faults the innermost block it cuts off:
  // Sub, If, Do, "End Sub" gives one fault, about Do, and none about If. If its kind is not open,
  // nothing is closed: after "Do", "Wend" the Do stays open and "Loop" ends it without a second
  // fault. Where the arms of an #If differ, the fault is at the directive that ends the differing
  // arm, and the blocks of the first arm carry on: with For in the first arm and Do in the second,
  // the "Next" that follows gives no fault.
  const FaultCase cases[] = {
      {"a closer that closes nothing", "x\nEnd If\n", {{2, "'End If' closes no block"}}},
      {"a closer of another kind",
       "Sub A()\nFor i = 1 To 2\nEnd If\nNext\nEnd Sub\n",
       {{3, "'End If' closes 'For' opened at line 2", 2}}},
      {"a closer closes the blocks inside its own",
       "Sub A()\nIf a Then\nDo\nEnd Sub\nx\n",
       {{4, "'End Sub' closes 'Do' opened at line 3", 3}}},
      {"a closer of a kind not open leaves the blocks open",
       "Sub A()\nEnd Function\n",
       {{1, "'Sub' is never closed"}, {2, "'End Function' closes 'Sub' opened at line 1", 1}}},
      {"blocks left open, outermost first",
       "Sub A()\nDo\nWith x\n",
       {{1, "'Sub' is never closed"}, {2, "'Do' is never closed"}, {3, "'With' is never closed"}}},
      {"Loop does not close While",
       "While x\nLoop\n",
       {{1, "'While' is never closed"}, {2, "'Loop' closes 'While' opened at line 1", 1}}},
      {"Wend does not close Do", "Do\nWend\nLoop\n", {{2, "'Wend' closes 'Do' opened at line 1", 1}}},
      {"Next with more variables than open loops", "For i = 1 To 2\nNext j, i\n", {{2, "'Next' closes no block"}}},
      {"Next j, i closes two", "For i = 1 To 2\nFor j = 1 To 2\nNext j, i\nNext\n", {{4, "'Next' closes no block"}}},
      {"Else outside any block", "Else\n", {{1, "'Else' outside any block"}}},
      {"Case inside If", "If a Then\nCase 1\nEnd If\n", {{2, "'Case' inside 'If' opened at line 1", 1}}},
      {"ElseIf inside Select Case",
       "Select Case x\nElseIf a Then\nEnd Select\n",
       {{2, "'ElseIf' inside 'Select Case' opened at line 1", 1}}},
      {"Else inside For",
       "Sub A()\nFor i = 1 To 2\nElse\nNext\nEnd Sub\n",
       {{3, "'Else' inside 'For' opened at line 2", 2}}},
      {"End Sub inside a Type is a member", "Type T\nEnd Sub\n", {{1, "'Type' is never closed"}}},
      {"#Else without #If", "#Else\n", {{1, "'#Else' without '#If'"}}},
      {"#ElseIf without #If", "#ElseIf A Then\n", {{1, "'#ElseIf' without '#If'"}}},
      {"#End If without #If", "x\n#End If\n", {{2, "'#End If' without '#If'"}}},
      {"#If never closed", "#If A Then\nx\n", {{1, "'#If' is never closed"}}},
      {"arms that open different blocks",
       "#If A Then\nSub X()\n#Else\nx\n#End If\nEnd Sub\n",
       {{5, "the arms of '#If' at line 1 leave different blocks open", 1}}},
      {"arms that open blocks of different kinds",
       "#If A Then\nFor i = 1 To 2\n#Else\nDo\n#End If\nNext\n",
       {{5, "the arms of '#If' at line 1 leave different blocks open", 1}}},
      {"a middle arm that differs",
       "#If A Then\nDo\n#ElseIf B Then\nx\n#Else\nDo\n#End If\nLoop\n",
       {{5, "the arms of '#If' at line 1 leave different blocks open", 1}}},
      {"an arm that closes a block opened before the #If",
       "Sub A()\nIf a Then\n#If X Then\nEnd If\n#Else\n#End If\nEnd Sub\n",
       {{6, "the arms of '#If' at line 3 leave different blocks open", 3}}},
      {"a Begin never ended", "VERSION 5.00\nBegin VB.Form F\n  Caption = \"x\"\n", {{2, "'Begin' is never ended"}}},
      {"lines counted over the header, continuations, comments and blank lines",
       "Attribute VB_Name = \"M\"\r\nx = a _\r\n  + b\r\n\r\n' c _\r\n  d\r\nEnd If\r\n",
       {{7, "'End If' closes no block"}}},
      {"a line number before the closer", "10 End If\n", {{1, "'End If' closes no block"}}},
      {"a closer after a label", "EH: Loop\n", {{1, "'Loop' closes no block"}}},
  };
  for (const FaultCase& c : cases) {
    const FormatResult result = formatSource(SourceText(c.source), Style{}, false);
    // Both sides go through described, so a failure prints readable lines, and a wrong line,
    // message, opener or order each shows up.
    EXPECT_EQ(described(result.faults), described(c.faults)) << c.name;
    // Every row here has a fault, and its source must come back byte for byte, CR LF line ends
    // included: the formatter doesn't lay out text whose blocks don't balance.
    EXPECT_EQ(result.text, c.source) << c.name;
  }
}

// Balanced structures the grammar must not fault.
TEST(BlockGrammar, BalancedStructures) {
  // Each arm of an #If starts from the blocks open before it, and all arms must leave the same
  // ones open. Three arms with a Function header each therefore leave one Function open, not
  // three, and a single "End Function" closes it. Case lines open and close nothing, so arms that
  // hold only them agree as well.
  const FaultCase cases[] = {
      {"a procedure header in each #If arm",
       "#If VBA7 Then\nFunction F() As LongPtr\n#ElseIf W Then\nFunction F() As Long\n#Else\nFunction F()\n#End If\n"
       "End Function\n",
       {}},
      {"#If arms nested in #If arms",
       "#If A Then\n#If B Then\nSub X()\n#Else\nSub X(y)\n#End If\n#Else\nSub X(z)\n#End If\nEnd Sub\n",
       {}},
      {"a loop header in each arm", "#If A Then\nFor i = 1 To 2\n#Else\nFor j = 1 To 2\n#End If\nNext\n", {}},
      {"Case lines in #If arms", "Select Case x\n#If A Then\nCase 1\n#Else\nCase 2\n#End If\nEnd Select\n", {}},
      {"blocks opened and closed on one line", "Sub X(): End Sub\nDo: x: Loop\nWith a: .b: End With\n", {}},
      {"keywords used as names", "Type = 0\nProperty = x\nNext.Value = 1\nLoop!x = 2\nSelect = 3\n", {}},
      {"an #If with no #Else", "Sub A()\n#If X Then\nx\n#End If\nEnd Sub\n", {}},
  };
  for (const FaultCase& c : cases) {
    // Only the faults are compared. The text is left out because balanced source may be laid out
    // anew, and its layout has no bearing on these rows.
    EXPECT_EQ(described(formatSource(SourceText(c.source), Style{}, false).faults), described(c.faults)) << c.name;
  }
}

}  // namespace

}  // namespace vbfmt
