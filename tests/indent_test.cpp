// The indentation pass on whole sources: block structure, comment and label
// placement, continued statements and every style option, with the bytes
// other than leading and trailing blanks left as they were; broken
// structures, forced formatting, and the check that a result differs from
// its source in blanks only.
#include "vbfmt/indent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "vbfmt/style.h"

namespace vbfmt {

namespace {

using namespace std::string_literals;

// Members not named in these initializers keep Style's defaults, which the scenarios show as four
// columns a level, trimmed blanks and line ends left alone. One level thus comes out as one tab.
// Columns that don't fill a tab stay spaces, so a continuation two columns past a statement at
// level three becomes three tabs and two spaces.
constexpr Style kTabs{.useTabs = true};
// Designated initializers must follow the order in which Style declares its members, so
// indentWidth stays ahead of tabWidth here. A statement two levels deep is expected after 4
// blanks, and its continuation, not indented further in the source, one level on after 6.
constexpr Style kTwo{.indentWidth = 2, .tabWidth = 2};
// Case lines move one level in from Select Case and their bodies two: in a procedure, Select Case
// stands at 4 columns, Case at 8 and the body at 12. End Select stays level with Select Case.
constexpr Style kIndentCase{.indentCase = true};
// The option also reaches Type and Enum: their members stand at the left edge like a procedure's
// statements. Blocks inside the procedure still indent, so an If in the body stands at 0 and its
// statement at 4.
constexpr Style kFlatProcedures{.indentProcedureBody = false};
// Just the level of the With is dropped. An If inside a With at 4 columns stays at 4, its body
// goes to 8, and a With in that body puts its own statements at 8 as well.
constexpr Style kFlatWith{.indentWith = false};
// #If, #Else and #End If stand level with the code around them and the arms add no level: inside a
// procedure both the #If and the Debug.Print it guards are expected at 4 columns.
constexpr Style kFlatDirectives{.directives = DirectiveStyle::kFlat};
// Conditional directives go to the left edge, while the code in the arms keeps the level of its
// block, 4 columns in a procedure. #Const doesn't follow them: the scenario expects it with the
// code, also at 4.
constexpr Style kColumnOneDirectives{.directives = DirectiveStyle::kColumnOne};
// Keeping concerns the blanks at the ends of lines; leading ones are still rewritten. So '  x = 1
// ' becomes four blanks, 'x = 1' and its one trailing blank.
constexpr Style kKeepBlanks{.trailingBlanks = TrailingBlanks::kKeep};
// A line of four blanks comes through with all four, while 'Sub A()  ' loses its two, since the
// exemption from trimming covers just the lines that hold no other text.
constexpr Style kBlankLineBlanks{.trailingBlanks = TrailingBlanks::kKeepOnBlankLines};
// Converts the line ends that are there but adds none after an unended last line, so kLfModule
// still ends in 'End Sub'. A CR in a line's text, as opposed to its line end, can rule the
// conversion out, which LineEndsThatWouldJoinACrOfTheText covers.
constexpr Style kToLf{.endOfLine = EndOfLine::kLf};
constexpr Style kToCrLf{.endOfLine = EndOfLine::kCrLf};
// The strictest target: once CRs end lines, a CR anywhere in a line's text would split that line,
// whereas under LF it matters only when it stands right before the line end.
constexpr Style kToCr{.endOfLine = EndOfLine::kCr};
// Adds a line end when the last line has none, but nothing when the output is empty, so '  '
// trimmed to nothing stays empty. The kind depends on the file: 'a\r\nb\r\nc\nd' gets CR LF, which
// makes up two of its three line ends.
constexpr Style kInsert{.finalNewline = FinalNewline::kInsert};
// Takes off blank lines at the end along with the last line end, not just a single line end: 'End
// Sub' followed by three blank lines comes out bare. When blanks are kept, a line of blanks counts
// as content and stops the removal there.
constexpr Style kRemove{.finalNewline = FinalNewline::kRemove};

// One small module with trailing blanks, a blank line of blanks and an
// empty one, as a file of LF line ends without one at the end, of CR LF,
// of both, and of lone CRs.
const std::string kLfModule = "Sub A()  \n  x = 1 \n    \n\nEnd Sub";
// Unlike the LF module this one ends with a line end, so under kInsert it must gain none and under
// kRemove it must lose exactly one.
const std::string kCrLfModule = "Sub A()  \r\n  x = 1 \r\n    \r\n\r\nEnd Sub\r\n";
// The line ends are CR LF, LF, CR LF, LF and LF in that order, so a pass that leaves them alone
// must carry each through on its own line rather than settle on one kind for the file.
const std::string kMixedModule = "Sub A()  \r\n  x = 1 \n    \r\n\nEnd Sub\n";
// With no LF anywhere in the file, lone CRs are what end its lines. A single LF would turn them
// into text, as the scenario 'a lone CR is text' expects, so none may be added here.
const std::string kCrModule = "Sub A()  \r  x = 1 \r    \r\rEnd Sub\r";

// Faults as "LINE: message", so that a failure shows them readably.
std::vector<std::string> described(const std::vector<Fault>& faults) {
  std::vector<std::string> lines;
  lines.reserve(faults.size());
  for (const Fault& fault : faults) lines.push_back(std::to_string(fault.line) + ": " + fault.message);
  return lines;
}

// One source, one style and the exact bytes expected. The texts are std::string rather than C
// strings because one source holds NUL bytes; its literals need the s suffix, since without it the
// string would stop at the first NUL.
struct Scenario {
  // Streamed into each failure message, as the tests loop over the whole table inside a single
  // TEST and would otherwise not tell which row failed.
  const char* name;
  Style style;
  // Some literals in the table are split after a hex escape on purpose. An escape takes in as many
  // hex digits as follow it, so an 'e' or 'F' written directly after one would be read as part of
  // the byte; closing and reopening the quotes ends the escape.
  std::string in;
  // Must itself be a fixed point: the same style applied to it has to return it unchanged.
  std::string out;
};

// Every scenario formats without faults; the idempotence test below reuses
// their outputs.
const std::vector<Scenario>& scenarios() {
  // Built on the first call, which comes from a running test, so the namespace-scope module
  // strings it copies are already initialized by then. A row added here runs in three tests:
  // formatted fresh, formatted again from its own output, and formatted into a result that earlier
  // sources have used.
  static const std::vector<Scenario> kScenarios = {
      // ---- Blocks ----
      {"procedures", Style{},
       "Public Sub A()\nx = 1\nEnd Sub\nPrivate Function F() As Long\n        F = 1\n    End Function\n"
       "Friend Property Get P() As Long\nP = m\nEnd Property\nPublic Property Let P(ByVal v As Long)\nm = v\n"
       "End Property\nProperty Set O(ByVal v As Object)\nSet mO = v\nEnd Property\nPublic Static Sub S()\n"
       "Static n As Long\nEnd Sub\nsub lower()\nEND SUB\n",
       "Public Sub A()\n    x = 1\nEnd Sub\nPrivate Function F() As Long\n    F = 1\nEnd Function\n"
       "Friend Property Get P() As Long\n    P = m\nEnd Property\nPublic Property Let P(ByVal v As Long)\n    m = v\n"
       "End Property\nProperty Set O(ByVal v As Object)\n    Set mO = v\nEnd Property\nPublic Static Sub S()\n"
       "    Static n As Long\nEnd Sub\nsub lower()\nEND SUB\n"},
      {"Type and Enum members named like keywords", Style{},
       "Private Type T\nEnum As Long\nSub As Integer\n#If Win64 Then\nP As LongPtr\n#Else\nP As Long\n#End If\n"
       "End Type\nPublic Enum E\nA = 1\nB\nEnd Enum\n",
       "Private Type T\n    Enum As Long\n    Sub As Integer\n    #If Win64 Then\n        P As LongPtr\n    #Else\n"
       "        P As Long\n    #End If\nEnd Type\nPublic Enum E\n    A = 1\n    B\nEnd Enum\n"},
      {"block If", Style{}, "Sub A()\nIf a Then\nx\nElseIf b Then\nIf c Then\ny\nEnd If\nElse\nz\nEnd If\nEnd Sub\n",
       "Sub A()\n    If a Then\n        x\n    ElseIf b Then\n        If c Then\n            y\n        End If\n    "
       "Else\n"
       "        z\n    End If\nEnd Sub\n"},
      {"Select Case", Style{},
       "Sub A()\nSelect Case x\nCase 1, 2\ny\nCase Is > 3\nSelect Case z\nCase Else\nw\nEnd Select\nCase Else\n"
       "End Select\nEnd Sub\n",
       "Sub A()\n    Select Case x\n    Case 1, 2\n        y\n    Case Is > 3\n        Select Case z\n        Case "
       "Else\n"
       "            w\n        End Select\n    Case Else\n    End Select\nEnd Sub\n"},
      {"Select Case, Case indented", kIndentCase,
       "Sub A()\nSelect Case x\nCase 1, 2\ny\nCase Is > 3\nSelect Case z\nCase Else\nw\nEnd Select\nCase Else\n"
       "End Select\nEnd Sub\n",
       "Sub A()\n    Select Case x\n        Case 1, 2\n            y\n        Case Is > 3\n            Select Case z\n"
       "                Case Else\n                    w\n            End Select\n        Case Else\n    End Select\n"
       "End Sub\n"},
      {"loops", Style{},
       "Sub A()\nFor i = 1 To 3\nFor Each c In coll\nDo While x\nDo\nDoEvents\nLoop Until y\nLoop\nNext c\nNext i\n"
       "While z\nWend\nFor i = 1 To 2\nFor j = 1 To 2\nx = i * j\nNext j, i\ny\nEnd Sub\n",
       "Sub A()\n    For i = 1 To 3\n        For Each c In coll\n            Do While x\n                Do\n"
       "                    DoEvents\n                Loop Until y\n            Loop\n        Next c\n    Next i\n"
       "    While z\n    Wend\n    For i = 1 To 2\n        For j = 1 To 2\n            x = i * j\n    Next j, i\n"
       "    y\nEnd Sub\n"},
      {"With", Style{},
       "Sub A()\nWith obj\n.Name = \"x\"\nIf .Count > 0 Then\nWith .Font\n.Bold = True\nEnd With\nEnd If\nEnd With\n"
       "End Sub\n",
       "Sub A()\n    With obj\n        .Name = \"x\"\n        If .Count > 0 Then\n            With .Font\n"
       "                .Bold = True\n            End With\n        End If\n    End With\nEnd Sub\n"},
      {"With bodies not indented", kFlatWith,
       "Sub A()\nWith obj\n.Name = \"x\"\nIf .Count > 0 Then\nWith .Font\n.Bold = True\nEnd With\nEnd If\nEnd With\n"
       "End Sub\n",
       "Sub A()\n    With obj\n    .Name = \"x\"\n    If .Count > 0 Then\n        With .Font\n        .Bold = True\n"
       "        End With\n    End If\n    End With\nEnd Sub\n"},
      {"procedure bodies not indented", kFlatProcedures,
       "Sub A()\n    x\n    If a Then\ny\nEnd If\nEnd Sub\nType T\n  A As Long\nEnd Type\nEnum E\nB\nEnd Enum\n",
       "Sub A()\nx\nIf a Then\n    y\nEnd If\nEnd Sub\nType T\nA As Long\nEnd Type\nEnum E\nB\nEnd Enum\n"},
      {"statements that open nothing", Style{},
       "Private Declare Function GetTickCount Lib \"kernel32\" () As Long\n"
       "  Public Declare PtrSafe Sub Sleep Lib \"kernel32\" (ByVal ms As Long)\nPublic Event Changed(ByVal v As Long)\n"
       "Private WithEvents mForm As Form\nSub A()\nExit Sub\nEnd\nType = 0\nProperty = x\nSelect = 1\nNext.Value = 2\n"
       "Loop!Field = 3\nForward = 4\nSubtotal = 5\nStatic n As Long\nPrint #1, x\nEnd Sub\n",
       "Private Declare Function GetTickCount Lib \"kernel32\" () As Long\n"
       "Public Declare PtrSafe Sub Sleep Lib \"kernel32\" (ByVal ms As Long)\nPublic Event Changed(ByVal v As Long)\n"
       "Private WithEvents mForm As Form\nSub A()\n    Exit Sub\n    End\n    Type = 0\n    Property = x\n"
       "    Select = 1\n    Next.Value = 2\n    Loop!Field = 3\n    Forward = 4\n    Subtotal = 5\n"
       "    Static n As Long\n    Print #1, x\nEnd Sub\n"},
      {"keywords in any case, before a tab or '('", Style{},
       "SUB\tA()\nif(a) then\nWITH obj\nselect case x\ncase 1\nend  select\nEnd   With\nEND IF\nend sub\n",
       "SUB\tA()\n    if(a) then\n        WITH obj\n            select case x\n            case 1\n"
       "            end  select\n        End   With\n    END IF\nend sub\n"},
      {"single-line If", Style{},
       "Sub A()\nIf a Then b = 1\nIf a Then b = 1 Else b = 2\nIf a _\nAnd b Then x = 1\nIf x Then: y = 1\n"
       "If x Then _\ny = 1\nIf s = \"Then\" Then\nz\nEnd If\nIf x Then ' why\ny\nEnd If\n"
       "If a Then Exit Sub\nEnd Sub\n",
       "Sub A()\n    If a Then b = 1\n    If a Then b = 1 Else b = 2\n    If a _\n        And b Then x = 1\n"
       "    If x Then: y = 1\n    If x Then _\n        y = 1\n    If s = \"Then\" Then\n        z\n    End If\n"
       "    If x Then ' why\n        y\n    End If\n"
       "    If a Then Exit Sub\nEnd Sub\n"},
      {"blocks opened and closed on one line", Style{},
       "Sub X(): End Sub\nSub Y()\nDo: i = i + 1: Loop\nFor i = 1 To 3: Next\nWith obj: .Go: End With\nIf a Then\nb\n"
       "Else: c = 1\nd\nEnd If\nSelect Case x: Case 1: y: End Select\nz\nEnd Sub\n",
       "Sub X(): End Sub\nSub Y()\n    Do: i = i + 1: Loop\n    For i = 1 To 3: Next\n    With obj: .Go: End With\n"
       "    If a Then\n        b\n    Else: c = 1\n        d\n    End If\n    Select Case x: Case 1: y: End Select\n"
       "    z\nEnd Sub\n"},
      {"a statement after Else belongs to the Else line", Style{}, "If a Then\nb\nElse If c Then d\ne\nEnd If\n",
       "If a Then\n    b\nElse If c Then d\n    e\nEnd If\n"},

      // ---- Directives ----
      {"#If arms, directives indented", Style{},
       "#If VBA7 Then\nPrivate Declare PtrSafe Function F Lib \"k\" () As LongPtr\n#Else\n"
       "Private Declare Function F Lib \"k\" () As Long\n#End If\n#If Win64 Then\nPublic Function G() As LongLong\n"
       "#ElseIf VBA7 Then\nPublic Function G() As LongPtr\n#Else\nPublic Function G() As Long\n#End If\n"
       "#Const DEBUG_ON = 1\n#If DEBUG_ON Then\nDebug.Print \"G\"\n#End If\nEnd Function\n",
       "#If VBA7 Then\n    Private Declare PtrSafe Function F Lib \"k\" () As LongPtr\n#Else\n"
       "    Private Declare Function F Lib \"k\" () As Long\n#End If\n#If Win64 Then\n"
       "    Public Function G() As LongLong\n#ElseIf VBA7 Then\n    Public Function G() As LongPtr\n#Else\n"
       "    Public Function G() As Long\n#End If\n    #Const DEBUG_ON = 1\n    #If DEBUG_ON Then\n"
       "        Debug.Print \"G\"\n    #End If\nEnd Function\n"},
      {"#If arms, directives flat", kFlatDirectives,
       "#If VBA7 Then\n  Private Declare PtrSafe Function F Lib \"k\" () As LongPtr\n#Else\n"
       "  Private Declare Function F Lib \"k\" () As Long\n#End If\n#If Win64 Then\nPublic Function G() As LongLong\n"
       "#ElseIf VBA7 Then\nPublic Function G() As LongPtr\n#Else\nPublic Function G() As Long\n#End If\n"
       "#Const DEBUG_ON = 1\n#If DEBUG_ON Then\nDebug.Print \"G\"\n#End If\nEnd Function\n",
       "#If VBA7 Then\nPrivate Declare PtrSafe Function F Lib \"k\" () As LongPtr\n#Else\n"
       "Private Declare Function F Lib \"k\" () As Long\n#End If\n#If Win64 Then\nPublic Function G() As LongLong\n"
       "#ElseIf VBA7 Then\nPublic Function G() As LongPtr\n#Else\nPublic Function G() As Long\n#End If\n"
       "    #Const DEBUG_ON = 1\n    #If DEBUG_ON Then\n    Debug.Print \"G\"\n    #End If\nEnd Function\n"},
      {"#If arms, directives in column 1", kColumnOneDirectives,
       "#If VBA7 Then\nPrivate Declare PtrSafe Function F Lib \"k\" () As LongPtr\n#Else\n"
       "Private Declare Function F Lib \"k\" () As Long\n#End If\n#If Win64 Then\nPublic Function G() As LongLong\n"
       "#ElseIf VBA7 Then\nPublic Function G() As LongPtr\n#Else\nPublic Function G() As Long\n#End If\n"
       "#Const DEBUG_ON = 1\n    #If DEBUG_ON Then\nDebug.Print \"G\"\n    #End If\nEnd Function\n",
       "#If VBA7 Then\nPrivate Declare PtrSafe Function F Lib \"k\" () As LongPtr\n#Else\n"
       "Private Declare Function F Lib \"k\" () As Long\n#End If\n#If Win64 Then\nPublic Function G() As LongLong\n"
       "#ElseIf VBA7 Then\nPublic Function G() As LongPtr\n#Else\nPublic Function G() As Long\n#End If\n"
       "    #Const DEBUG_ON = 1\n#If DEBUG_ON Then\n    Debug.Print \"G\"\n#End If\nEnd Function\n"},
      {"#If arms nested", Style{},
       "#If A Then\n#If B Then\nSub X()\n#Else\nSub X(y)\n#End If\n#Else\nSub X(z)\n#End If\nbody\nEnd Sub\n",
       "#If A Then\n    #If B Then\n        Sub X()\n    #Else\n        Sub X(y)\n    #End If\n#Else\n    Sub X(z)\n"
       "#End If\n    body\nEnd Sub\n"},
      {"#If choosing between Case lines", Style{},
       "Sub A()\nSelect Case x\nCase 0\ny\n#If W Then\nCase 1\n#Else\nCase 2\n#End If\nz\nEnd Select\nEnd Sub\n",
       "Sub A()\n    Select Case x\n    Case 0\n        y\n    #If W Then\n        Case 1\n    #Else\n        Case 2\n"
       "    #End If\n        z\n    End Select\nEnd Sub\n"},
      {"#If choosing between Case lines, Case indented", kIndentCase,
       "Sub A()\nSelect Case x\nCase 0\ny\n#If W Then\nCase 1\n#Else\nCase 2\n#End If\nz\nEnd Select\nEnd Sub\n",
       "Sub A()\n    Select Case x\n        Case 0\n            y\n        #If W Then\n            Case 1\n        "
       "#Else\n"
       "            Case 2\n        #End If\n            z\n    End Select\nEnd Sub\n"},
      {"#If before the first Case, past a comment", Style{},
       "Sub A()\nSelect Case x\n#If W Then\n\n' on Windows\nCase 1\n#End If\nz\nEnd Select\nEnd Sub\n",
       "Sub A()\n    Select Case x\n    #If W Then\n\n        ' on Windows\n        Case 1\n    #End If\n        z\n"
       "    End Select\nEnd Sub\n"},
      {"#If around code in a Case body stays with the body", Style{},
       "Sub A()\nSelect Case x\nCase 0\n#If W Then\ny\n#End If\nEnd Select\nEnd Sub\n",
       "Sub A()\n    Select Case x\n    Case 0\n        #If W Then\n            y\n        #End If\n    End "
       "Select\nEnd Sub\n"},

      // ---- Comments ----
      {"comments", Style{},
       "' module comment\nOption Explicit\nSub A()\n' before code\nx = 1 ' trailing\nRem a Rem line\n"
       "' a comment _\n  continued\nIf a Then\ny\n' before End If\nEnd If\n' before End Sub\nEnd Sub\n' at the end\n",
       "' module comment\nOption Explicit\nSub A()\n    ' before code\n    x = 1 ' trailing\n    Rem a Rem line\n"
       "    ' a comment _\n      continued\n    If a Then\n        y\n        ' before End If\n    End If\n"
       "    ' before End Sub\nEnd Sub\n' at the end\n"},
      {"comments before closers stay with the body", Style{},
       "Sub A()\nFor i = 1 To 2\nDo\nx\n\n' a\nLoop\n' b\nNext\n#If W Then\ny\n' c\n#Else\nz\n\n' d\n#End If\nEnd "
       "Sub\n",
       "Sub A()\n    For i = 1 To 2\n        Do\n            x\n\n            ' a\n        Loop\n        ' b\n    "
       "Next\n"
       "    #If W Then\n        y\n        ' c\n    #Else\n        z\n\n        ' d\n    #End If\nEnd Sub\n"},
      {"comments around Case, ElseIf and Else", Style{},
       "Sub A()\nSelect Case x\n' first case\n\n' still before the first case\nCase 1\ny\n' after y\nCase 2\n\n"
       "' about Case Else\nCase Else\nz\nEnd Select\nIf a Then\nb\n' after b\nElseIf c Then\nd\n\n' about Else\nElse\n"
       "e\nEnd If\nEnd Sub\n",
       "Sub A()\n    Select Case x\n    ' first case\n\n    ' still before the first case\n    Case 1\n        y\n"
       "        ' after y\n    Case 2\n\n    ' about Case Else\n    Case Else\n        z\n    End Select\n"
       "    If a Then\n        b\n        ' after b\n    ElseIf c Then\n        d\n\n    ' about Else\n    Else\n"
       "        e\n    End If\nEnd Sub\n"},
      {"comments around Case, Case indented", kIndentCase,
       "Sub A()\nSelect Case x\n' first case\nCase 1\ny\n' after y\nCase 2\n\n' about Case Else\nCase Else\nz\n"
       "End Select\nEnd Sub\n",
       "Sub A()\n    Select Case x\n        ' first case\n        Case 1\n            y\n            ' after y\n"
       "        Case 2\n\n        ' about Case Else\n        Case Else\n            z\n    End Select\nEnd Sub\n"},
      {"keywords in comments count for nothing", Style{},
       "Sub A()\n' If a Then\nRem For i = 1 To 2\nx = 1 ' Do\n' End Sub _\nEnd Function\nEnd Sub\n",
       "Sub A()\n    ' If a Then\n    Rem For i = 1 To 2\n    x = 1 ' Do\n    ' End Sub _\n        End Function\nEnd "
       "Sub\n"},

      // ---- Labels, line numbers, Attribute lines ----
      {"labels and line numbers", Style{},
       "Sub A()\nOn Error GoTo EH\n    10 x = 1\n  20 If a Then\n30 y = 2\nEnd If\nExit Sub\n    EH:\nMsgBox Err\n"
       "  Retry: Resume Next\n  Else_: x = 1\nEnd Sub\n",
       "Sub A()\n    On Error GoTo EH\n10 x = 1\n20 If a Then\n30 y = 2\n    End If\n    Exit Sub\nEH:\n"
       "    MsgBox Err\nRetry: Resume Next\nElse_: x = 1\nEnd Sub\n"},
      {"Attribute lines of members", Style{},
       "Attribute VB_Name = \"M\"\nPublic Function Item(ByVal i As Long) As Variant\n"
       "    Attribute Item.VB_UserMemId = 0\nItem = m(i)\nEnd Function\n",
       "Attribute VB_Name = \"M\"\nPublic Function Item(ByVal i As Long) As Variant\n"
       "Attribute Item.VB_UserMemId = 0\n    Item = m(i)\nEnd Function\n"},

      // ---- Continued statements ----
      {"continued statements", Style{},
       "Sub A()\n  x = Foo(a, _\n          b, _\n  c)\nMsgBox \"a\" & _\n\"b\"\n\t\ty = 1 + _\n\t\t\t2\n"
       "If a And _\nb Then\nz\nEnd If\n50 s = a & _\n      b\nEnd Sub\n",
       "Sub A()\n    x = Foo(a, _\n            b, _\n        c)\n    MsgBox \"a\" & _\n        \"b\"\n    y = 1 + _\n"
       "        2\n    If a And _\n        b Then\n        z\n    End If\n50 s = a & _\n      b\nEnd Sub\n"},
      {"a blank line ends a continued statement", Style{}, "Sub A()\nx = a _\n\nb\nEnd Sub\n",
       "Sub A()\n    x = a _\n\n    b\nEnd Sub\n"},
      {"an open string ends with the continuation mark", Style{}, "Sub A()\ns = \"open _\nt = 1\nEnd Sub\n",
       "Sub A()\n    s = \"open _\n    t = 1\nEnd Sub\n"},

      // ---- Style options ----
      {"two columns a level", kTwo, "Sub A()\nIf a Then\nx = 1 + _\n2\nEnd If\nEnd Sub\n",
       "Sub A()\n  If a Then\n    x = 1 + _\n      2\n  End If\nEnd Sub\n"},
      {"tabs", kTabs, "Sub A()\nIf a Then\nWith b\nx = 1 + _\n  2\nEnd With\nEnd If\nEnd Sub\n",
       "Sub A()\n\tIf a Then\n\t\tWith b\n\t\t\tx = 1 + _\n\t\t\t  2\n\t\tEnd With\n\tEnd If\nEnd Sub\n"},
      {"tabs of eight columns and levels of four", Style{.tabWidth = 8, .useTabs = true},
       "Sub A()\nIf a Then\nDo\nx\nLoop\nEnd If\nEnd Sub\n",
       "Sub A()\n    If a Then\n\tDo\n\t    x\n\tLoop\n    End If\nEnd Sub\n"},
      {"input tabs count to the tab width", Style{.tabWidth = 8},
       "Sub A()\n\tx = 1 + _\n      2\n  y = 1 + _\n\t3\nEnd Sub\n",
       "Sub A()\n    x = 1 + _\n        2\n    y = 1 + _\n          3\nEnd Sub\n"},

      // ---- Bytes ----
      {"CR LF kept line by line", Style{}, "Sub A()\r\nx = 1\nIf a Then\r\ny\r\n\r\nEnd If\nEnd Sub\r\n",
       "Sub A()\r\n    x = 1\n    If a Then\r\n        y\r\n\r\n    End If\nEnd Sub\r\n"},
      {"no line end at the end", Style{}, "Sub A()\r\nx\r\nEnd Sub", "Sub A()\r\n    x\r\nEnd Sub"},
      {"byte order mark", Style{}, "\xEF\xBB\xBFSub A()\r\nx\r\nEnd Sub\r\n",
       "\xEF\xBB\xBFSub A()\r\n    x\r\nEnd Sub\r\n"},
      {"8-bit text", Style{},
       "Sub Gr\xFC\xDF"
       "e()\n  s = \"\xE9t\xE9\" ' caf\xE9\n\xA0x\nEnd Sub\n",
       "Sub Gr\xFC\xDF"
       "e()\n    s = \"\xE9t\xE9\" ' caf\xE9\n    \xA0x\nEnd Sub\n"},
      {"Shift-JIS text: second bytes that are '[' open no bracket", Style{},
       "Sub A()\nIf \x83\x86\x81[\x83U\x81[\x96\xBC = \"[\x96\xA2\x90\xDD\x92\xE8]\" Then ' \x8Am\x94"
       "F\nx = 1\n\x83G\x83\x89\x81[:\nEnd If\nEnd Sub\n",
       "Sub A()\n    If \x83\x86\x81[\x83U\x81[\x96\xBC = \"[\x96\xA2\x90\xDD\x92\xE8]\" Then ' \x8Am\x94"
       "F\n        x = 1\n\x83G\x83\x89\x81[:\n    End If\nEnd Sub\n"},
      {"trailing blanks go, inner spacing stays", Style{}, "Sub A()  \n\tx  =\t1 \t\n  ' c  \t\nEnd Sub\t\n",
       "Sub A()\n    x  =\t1\n    ' c\nEnd Sub\n"},
      {"blank lines stay, emptied of blanks", Style{}, "Sub A()\n  \n\t\nx\n \r\nEnd Sub\n",
       "Sub A()\n\n\n    x\n\r\nEnd Sub\n"},
      {"blanks between a CR and the LF stay", Style{}, "Sub A()\nx\r \t\nEnd Sub\n", "Sub A()\n    x\r \t\nEnd Sub\n"},
      {"blanks before bytes like a byte order mark stay on the first line", Style{}, "  \xEF\xBB\xBFx\n  y\n",
       "  \xEF\xBB\xBFx\ny\n"},
      {"a lone CR is text", Style{}, "Sub A()\nx\ry\r\n\rz\nEnd Sub\n\r", "Sub A()\n    x\ry\r\n    \rz\nEnd Sub\n\r"},
      {"NUL bytes are text", Style{}, "\0\nSub A()\n\0x\nEnd Sub\n"s, "\0\nSub A()\n    \0x\nEnd Sub\n"s},
      {"empty", Style{}, "", ""},
      {"only blank lines", Style{}, " \n\t\r\n\n", "\n\r\n\n"},
      {"a form's header is kept byte for byte", Style{},
       "VERSION 5.00\r\nBegin VB.Form F \r\n   Caption = \"x\"  \r\n   BeginProperty Font \r\n      Name = \"A\"\t\r\n"
       "   EndProperty\r\nEnd\r\nAttribute VB_Name = \"F\"  \r\n  Private Sub Form_Load()  \r\nx\r\nEnd Sub\r\n",
       "VERSION 5.00\r\nBegin VB.Form F \r\n   Caption = \"x\"  \r\n   BeginProperty Font \r\n      Name = \"A\"\t\r\n"
       "   EndProperty\r\nEnd\r\nAttribute VB_Name = \"F\"  \r\nPrivate Sub Form_Load()\r\n    x\r\nEnd Sub\r\n"},

      // ---- Trailing blanks, line ends and the final line end, on each kind of file ----
      {"LF, trimmed", Style{}, kLfModule, "Sub A()\n    x = 1\n\n\nEnd Sub"},
      {"CR LF, trimmed", Style{}, kCrLfModule, "Sub A()\r\n    x = 1\r\n\r\n\r\nEnd Sub\r\n"},
      {"mixed, trimmed", Style{}, kMixedModule, "Sub A()\r\n    x = 1\n\r\n\nEnd Sub\n"},
      {"lone CRs, trimmed", Style{}, kCrModule, "Sub A()\r    x = 1\r\r\rEnd Sub\r"},
      {"LF, blanks kept", kKeepBlanks, kLfModule, "Sub A()  \n    x = 1 \n    \n\nEnd Sub"},
      {"CR LF, blanks kept", kKeepBlanks, kCrLfModule, "Sub A()  \r\n    x = 1 \r\n    \r\n\r\nEnd Sub\r\n"},
      {"mixed, blanks kept", kKeepBlanks, kMixedModule, "Sub A()  \r\n    x = 1 \n    \r\n\nEnd Sub\n"},
      {"lone CRs, blanks kept", kKeepBlanks, kCrModule, "Sub A()  \r    x = 1 \r    \r\rEnd Sub\r"},
      {"LF, blank lines keep blanks", kBlankLineBlanks, kLfModule, "Sub A()\n    x = 1\n    \n\nEnd Sub"},
      {"CR LF, blank lines keep blanks", kBlankLineBlanks, kCrLfModule,
       "Sub A()\r\n    x = 1\r\n    \r\n\r\nEnd Sub\r\n"},
      {"mixed, blank lines keep blanks", kBlankLineBlanks, kMixedModule, "Sub A()\r\n    x = 1\n    \r\n\nEnd Sub\n"},
      {"lone CRs, blank lines keep blanks", kBlankLineBlanks, kCrModule, "Sub A()\r    x = 1\r    \r\rEnd Sub\r"},
      {"LF to LF", kToLf, kLfModule, "Sub A()\n    x = 1\n\n\nEnd Sub"},
      {"CR LF to LF", kToLf, kCrLfModule, "Sub A()\n    x = 1\n\n\nEnd Sub\n"},
      {"mixed to LF", kToLf, kMixedModule, "Sub A()\n    x = 1\n\n\nEnd Sub\n"},
      {"lone CRs to LF", kToLf, kCrModule, "Sub A()\n    x = 1\n\n\nEnd Sub\n"},
      {"LF to CR LF", kToCrLf, kLfModule, "Sub A()\r\n    x = 1\r\n\r\n\r\nEnd Sub"},
      {"CR LF to CR LF", kToCrLf, kCrLfModule, "Sub A()\r\n    x = 1\r\n\r\n\r\nEnd Sub\r\n"},
      {"mixed to CR LF", kToCrLf, kMixedModule, "Sub A()\r\n    x = 1\r\n\r\n\r\nEnd Sub\r\n"},
      {"lone CRs to CR LF", kToCrLf, kCrModule, "Sub A()\r\n    x = 1\r\n\r\n\r\nEnd Sub\r\n"},
      {"LF to CR", kToCr, kLfModule, "Sub A()\r    x = 1\r\r\rEnd Sub"},
      {"CR LF to CR", kToCr, kCrLfModule, "Sub A()\r    x = 1\r\r\rEnd Sub\r"},
      {"mixed to CR", kToCr, kMixedModule, "Sub A()\r    x = 1\r\r\rEnd Sub\r"},
      {"lone CRs to CR", kToCr, kCrModule, "Sub A()\r    x = 1\r\r\rEnd Sub\r"},
      {"LF, a line end inserted", kInsert, kLfModule, "Sub A()\n    x = 1\n\n\nEnd Sub\n"},
      {"CR LF, a line end inserted", kInsert, kCrLfModule, "Sub A()\r\n    x = 1\r\n\r\n\r\nEnd Sub\r\n"},
      {"mixed, a line end inserted", kInsert, kMixedModule, "Sub A()\r\n    x = 1\n\r\n\nEnd Sub\n"},
      {"lone CRs, a line end inserted", kInsert, kCrModule, "Sub A()\r    x = 1\r\r\rEnd Sub\r"},
      {"LF, the line end at the end removed", kRemove, kLfModule, "Sub A()\n    x = 1\n\n\nEnd Sub"},
      {"CR LF, the line end at the end removed", kRemove, kCrLfModule, "Sub A()\r\n    x = 1\r\n\r\n\r\nEnd Sub"},
      {"mixed, the line end at the end removed", kRemove, kMixedModule, "Sub A()\r\n    x = 1\n\r\n\nEnd Sub"},
      {"lone CRs, the line end at the end removed", kRemove, kCrModule, "Sub A()\r    x = 1\r\r\rEnd Sub"},
      // Which line end a last line gets: end_of_line's, or the one most
      // lines have, or on a tie the last one's, or LF.
      {"an inserted line end is end_of_line's",
       Style{.endOfLine = EndOfLine::kCr, .finalNewline = FinalNewline::kInsert}, "a\r\nb", "a\rb\r"},
      {"an inserted line end is the one most lines have", kInsert, "a\r\nb\r\nc\nd", "a\r\nb\r\nc\nd\r\n"},
      {"an inserted line end is the last one's on a tie", kInsert, "a\nb\r\nc", "a\nb\r\nc\r\n"},
      {"an inserted line end is LF for a file of one line", kInsert, "  x", "x\n"},
      {"no line end for an empty file", kInsert, "", ""},
      {"no line end for a file emptied", kInsert, "  ", ""},
      {"a last line of blanks emptied leaves the line end before it", kInsert, "x\n  ", "x\n"},
      {"a last line of blanks kept gets a line end",
       Style{.trailingBlanks = TrailingBlanks::kKeep, .finalNewline = FinalNewline::kInsert}, "x\n  ", "x\n  \n"},
      // Without a line end at the end, neither are blank lines there.
      {"blank lines at the end go with the line end", kRemove, "Sub A()\nEnd Sub\n\n  \n\n", "Sub A()\nEnd Sub"},
      {"blank lines at the end that keep blanks stay, but for the last line end",
       Style{.trailingBlanks = TrailingBlanks::kKeep, .finalNewline = FinalNewline::kRemove},
       "Sub A()\r\nEnd Sub\r\n\r\n  \r\n\r\n", "Sub A()\r\nEnd Sub\r\n\r\n  "},
      {"only blank lines, no line end at the end", kRemove, " \n\t\r\n\n", ""},
      {"a header's line ends are made so too", kToLf,
       "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\nAttribute VB_Name = \"C\"\r\nSub A()\r\nx\r\n"
       "End Sub\r\n",
       "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nEND\nAttribute VB_Name = \"C\"\nSub A()\n    x\nEnd Sub\n"},
      {"a header that is the whole file loses its last line end", kRemove,
       "VERSION 1.0 CLASS\nBEGIN\nEND\nAttribute VB_Name = \"C\"\n\n",
       "VERSION 1.0 CLASS\nBEGIN\nEND\nAttribute VB_Name = \"C\""},
      {"a header keeps its trailing blanks", kToCrLf, "VERSION 5.00\nBegin VB.Form F \nEnd\nSub A() \nEnd Sub\n",
       "VERSION 5.00\r\nBegin VB.Form F \r\nEnd\r\nSub A()\r\nEnd Sub\r\n"},
      {"blanks after a CR of the text keep it from an LF line end", kToLf, "x\r \r\ny\r\t", "x\r \ny\r\t"},
      {"a CR of the text before CR LF", kToCrLf, "x\r\r\ny\rz\n", "x\r\r\ny\rz\r\n"},
      {"a line of blanks after a byte order mark keeps them", kKeepBlanks, "\xEF\xBB\xBF  \r\nx\r\n",
       "\xEF\xBB\xBF  \r\nx\r\n"},
      {"a class's header after a byte order mark", Style{},
       "\xEF\xBB\xBFVERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nEND\nAttribute VB_Name = \"C\"\nSub A()\nx\nEnd "
       "Sub\n",
       "\xEF\xBB\xBFVERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nEND\nAttribute VB_Name = \"C\"\nSub A()\n    x\n"
       "End Sub\n"},
  };
  return kScenarios;
}

// Where a comment lands depends on what follows it. Before Loop or #End If it stays with the body,
// blank line or not. Before a Case, ElseIf or Else line it stays with the body it directly
// follows, but after a blank line it goes out to the level of the line it introduces, as the rows
// with Case Else and Else show.
TEST(FormatSource, Scenarios) {
  for (const Scenario& s : scenarios()) {
    // Force is off, so a source with a structure fault would come back unformatted and fail on its
    // text as well as on its faults.
    const FormatResult result = formatSource(SourceText(s.in), s.style, false);
    // Continuation lines follow a rule of their own. One that stands further in than its statement
    // keeps that distance; any other goes one level past the statement. With x at column offset 2,
    // b at 10 and c at 2, x moves to 4, b to 12 and c to 8.
    EXPECT_EQ(result.text, s.out) << s.name;
    // Comparing with an empty vector, instead of testing for emptiness, puts any unexpected faults
    // into the failure output.
    EXPECT_EQ(described(result.faults), std::vector<std::string>{}) << s.name;
    // Kept apart from faults: a broken source reports faults and must still leave this false, as
    // BrokenStructures expects.
    EXPECT_FALSE(result.internalError) << s.name;
  }
}

// Feeds each expected output back through the same style. Continuations show how this could fail:
// a line put one level past its statement in the first pass must be read in the second as a
// distance to keep, not pushed in once more.
TEST(FormatSource, FormattingTwiceChangesNothing) {
  for (const Scenario& s : scenarios()) {
    const FormatResult result = formatSource(SourceText(s.out), s.style, false);
    EXPECT_EQ(result.text, s.out) << s.name;
  }
}

// A result used again for another source holds nothing of the one before.
TEST(FormatSource, ReusedResultHoldsOnlyTheNewSource) {
  // The line of 5000 bytes makes this text longer than the scenarios' outputs, so bytes left over
  // from it would show in theirs. End If under an open Sub gives at least one fault that has to be
  // cleared.
  const std::string broken = "Sub A()\n" + std::string(5000, 'x') + "\nEnd If\n";
  FormatResult result;
  // This overload writes into the caller's result instead of returning a new one, so whatever the
  // object already holds has to be replaced.
  formatSource(SourceText(broken), Style{}, false, result);
  // ASSERT, because without a fault from this first run the loop below would say nothing about
  // clearing them.
  ASSERT_FALSE(result.faults.empty());
  for (const Scenario& s : scenarios()) {
    // One object goes through the whole table, so each scenario after the first also follows the
    // one before it, with texts that grow and shrink and styles that change.
    formatSource(SourceText(s.in), s.style, false, result);
    EXPECT_EQ(result.text, s.out) << s.name;
    EXPECT_EQ(described(result.faults), std::vector<std::string>{}) << s.name;
    EXPECT_FALSE(result.internalError) << s.name;
  }
}

// However deep the blocks, no line stands further in than kMaxLevel.
TEST(FormatSource, DepthIsBounded) {
  // Five levels past the bound, so that the way back out tells a bounded indentation from a
  // bounded count of open blocks.
  constexpr std::size_t kDepth = kMaxLevel + 5;
  std::string in;
  std::string out;
  for (std::size_t i = 0; i < kDepth; ++i) {
    in += "Do\n";
    // The 4 is the default indent width. Up to i = kMaxLevel each Do stands one level further in
    // than the last; the ones after it, to i = kMaxLevel + 4, stay in that same column.
    out += std::string(4 * std::min(i, kMaxLevel), ' ') + "Do\n";
  }
  in += "x\n";
  // The innermost statement lies kDepth levels deep and is held at the bound as well.
  out += std::string(4 * kMaxLevel, ' ') + "x\n";
  // Runs from kDepth - 1 down to 0. Test and decrement are one expression because i is unsigned,
  // and a condition such as i >= 0 would hold forever.
  for (std::size_t i = kDepth; i-- > 0;) {
    in += "Loop\n";
    // Each Loop stands level with the Do it closes. The first five, for i = kMaxLevel + 4 down to
    // kMaxLevel, share the bounded column and the sixth is the first to move out. A formatter that
    // stopped counting blocks at the bound would move out at the very first Loop.
    out += std::string(4 * std::min(i, kMaxLevel), ' ') + "Loop\n";
  }
  EXPECT_EQ(formatSource(SourceText(in), Style{}, false).text, out);
}

// A source with faults, tried twice: unforced, where it must come back untouched, and forced,
// where it is formatted all the same. Both runs must list the same faults.
struct BrokenCase {
  const char* name;
  // Also the expected text of the unforced run, so the trailing blanks after 'Sub A()' in the
  // first case must survive there and go only when formatting is forced.
  std::string in;
  std::string forced;  // the text formatted as well as the faults allow
  // In the order they are reported, with lines counted from 1. A wrong closer is named by its own
  // line, with the opener's line in the message; an opener never closed is named by the line it
  // stands on, the outer one first.
  std::vector<Fault> faults;
};

TEST(FormatSource, BrokenStructures) {
  // The forced texts pin down the recovery. End If inside Sub and For matches neither, so it
  // stands in the body and leaves Next to close the For. End Sub over an open If does match the
  // outer Sub: both blocks end with one fault, and the next line is back at the left edge. After
  // arms that differ, the Sub opened in the first stays open, so y stands at 4 and End Sub raises
  // no second fault. An unended Begin keeps the rest of the file unformatted, even when forced.
  const BrokenCase cases[] = {
      {"a closer of the wrong kind",
       "Sub A()  \nFor i = 1 To 2\nx\nEnd If\nNext\nEnd Sub\n",
       "Sub A()\n    For i = 1 To 2\n        x\n        End If\n    Next\nEnd Sub\n",
       {{4, "'End If' closes 'For' opened at line 2"}}},
      {"a closer that closes nothing",
       "End If\r\nSub A()\r\nx\r\nEnd Sub\r\n",
       "End If\r\nSub A()\r\n    x\r\nEnd Sub\r\n",
       {{1, "'End If' closes no block"}}},
      {"blocks left open",
       "Sub A()\nIf a Then\nx",
       "Sub A()\n    If a Then\n        x",
       {{1, "'Sub' is never closed"}, {2, "'If' is never closed"}}},
      {"an outer closer closes the inner blocks",
       "Sub A()\nIf a Then\nx\nEnd Sub\ny\n",
       "Sub A()\n    If a Then\n        x\nEnd Sub\ny\n",
       {{4, "'End Sub' closes 'If' opened at line 2"}}},
      {"arms that differ",
       "#If A Then\nSub X()\n#Else\nx\n#End If\ny\nEnd Sub\n",
       "#If A Then\n    Sub X()\n#Else\n    x\n#End If\n    y\nEnd Sub\n",
       {{5, "the arms of '#If' at line 1 leave different blocks open"}}},
      {"a Begin never ended",
       "VERSION 5.00\nBegin VB.Form F\n  x\nSub A()\n  y\n",
       "VERSION 5.00\nBegin VB.Form F\n  x\nSub A()\n  y\n",
       {{2, "'Begin' is never ended"}}},
  };
  for (const BrokenCase& c : cases) {
    // Without force a single fault is enough to leave the whole source as it is, including the
    // lines the fault has nothing to do with.
    const FormatResult kept = formatSource(SourceText(c.in), Style{}, false);
    EXPECT_EQ(kept.text, c.in) << c.name;
    EXPECT_EQ(described(kept.faults), described(c.faults)) << c.name;
    EXPECT_FALSE(kept.internalError) << c.name;
    const FormatResult forced = formatSource(SourceText(c.in), Style{}, true);
    EXPECT_EQ(forced.text, c.forced) << c.name;
    // Forcing changes what is done about the faults, not which ones are reported.
    EXPECT_EQ(described(forced.faults), described(c.faults)) << c.name;
    EXPECT_FALSE(forced.internalError) << c.name;
  }
}

// Line ends that would make a CR of a line's text part of a line end
// leave the file as it is, with the line named, whatever force says.
TEST(FormatSource, LineEndsThatWouldJoinACrOfTheText) {
  // Holds for a CR at any place in the text, one before a CR LF included: 'End Sub\r\r\n' has the
  // text 'End Sub\r', and with a CR as its line end it would read as two lines.
  const std::string cr = "a CR inside the line would end it under end_of_line = cr";
  // Under LF only a CR that touches the new line end matters: the pair would read as one CR LF,
  // and the text would lose its last byte to the line end.
  const std::string lf = "a CR at the end of the line's text would join an LF line end";
  // The struct has no name, so the loop takes its elements by auto. Each source here holds at
  // least one LF; that is what makes its lone CRs text in the first place, and what a conversion
  // could undo.
  const struct {
    const char* name;
    Style style;
    std::string in;
    std::size_t line;
    std::string message;
  } cases[] = {
      {"a CR inside a line, to CR", kToCr, "Sub A()\nx = \"\r\"\nEnd Sub\n", 2, cr},
      {"a CR before CR LF, to CR", kToCr, "Sub A()\r\nEnd Sub\r\r\n", 2, cr},
      {"a CR at the end of a last line, to CR", kToCr, "Sub A()\nEnd Sub\r", 2, cr},
      {"a CR before CR LF, to LF", kToLf, "Sub A()\r\nx\r\r\nEnd Sub\r\n", 2, lf},
      {"a CR at the end of a last line given LF", kInsert, "Sub A()\nEnd Sub\r", 2, lf},
      {"in the header too", kToLf, "VERSION 1.0 CLASS\r\r\nBEGIN\r\nEND\r\n", 1, lf},
      // Without the LF at the end, a file would be one of lone CRs.
      {"the last LF going", kRemove, "x = 1\ry = 2\n\n", 1,
       "a CR inside the line would end it once the file's last LF goes"},
  };
  for (const auto& c : cases) {
    // Force can override a structure fault, where the outcome is merely odd indentation, but not
    // this one, where the file would divide into different lines.
    for (const bool force : {false, true}) {
      const FormatResult result = formatSource(SourceText(c.in), c.style, force);
      EXPECT_EQ(result.text, c.in) << c.name;
      // Guards the two checks after it, which dereference the optional. On failure it leaves the
      // test, so the cases that follow are not run.
      ASSERT_TRUE(result.lineEndFault.has_value()) << c.name;
      EXPECT_EQ(result.lineEndFault->line, c.line) << c.name;
      EXPECT_EQ(result.lineEndFault->message, c.message) << c.name;
      EXPECT_FALSE(result.internalError) << c.name;
    }
  }
  // An LF that stays keeps the CRs text; CR LF joins no CR of the text,
  // and LF none that blanks part from it.
  EXPECT_FALSE(formatSource(SourceText("a\rb\nc\n"), kRemove, false).lineEndFault.has_value());
  // '\r\r\n' reads as a CR of the text followed by one CR LF, and writing that line end back keeps
  // it so. The last line, 'z\r', gets no line end at all, since this style inserts none.
  EXPECT_FALSE(formatSource(SourceText("x\ry\r\r\nz\r"), kToCrLf, false).lineEndFault.has_value());
  // This style trims, yet the blank after the CR has to stay, because dropping it would put the CR
  // right against the new LF. The scenarios expect 'x\r \r\n' to become 'x\r \n'.
  EXPECT_FALSE(formatSource(SourceText("x\r \r\ny\n"), kToLf, false).lineEndFault.has_value());
}

// The check proves what a style lets change, and nothing more.
TEST(DiffersOnlyInBlanks, AsTheStyleAllows) {
  // The default lets blanks at the start and end of lines come and go but demands the same line
  // ends, so 'a\r\n' against 'a\n' fails.
  const Allowance trim{};
  // Leading blanks remain free, while trailing ones must match in both directions: neither
  // dropping the blank of 'a \n' nor adding one to 'a\n' passes.
  const Allowance keep{.trailingBlanks = TrailingBlanks::kKeep};
  // Blanks after text may go, so 'a \n' may become 'a\n', but a line of two blanks may not be
  // emptied.
  const Allowance blankLines{.trailingBlanks = TrailingBlanks::kKeepOnBlankLines};
  // The new line end is a demand, not a mere permission: 'a\nb\r\n' fails because its second line
  // was left with CR LF.
  const Allowance toLf{.lineEnd = LineEnd::kLf};
  // With CRs as the new line ends, a CR that was text in the source can no longer be told from
  // them. 'a\rb\n' is one line and 'a\rb\r' would be two, so the check refuses the pair although
  // the CR itself never moved.
  const Allowance toCr{.lineEnd = LineEnd::kCr};
  // finalEnd names the line end that has to be added. For 'a\nb' the result 'a\nb\n' passes, while
  // one without a line end at the end, or with CR LF there, fails.
  const Allowance insertLf{.finalNewline = FinalNewline::kInsert, .finalEnd = LineEnd::kLf};
  // Removal is demanded as well as allowed, and it takes in blank lines at the end: 'a\nb\n \n\n'
  // may become 'a\nb', but 'a\nb\n' may not stay as it is. It doesn't stretch to a line with text,
  // so 'a' alone fails.
  const Allowance remove{.finalNewline = FinalNewline::kRemove};
  // The check is given both texts directly, with no formatter between them, so it can also be
  // tried on results that a formatter ought not to produce.
  const struct {
    const char* name;
    Allowance allowance;
    std::string before, after;
    // What the check has to answer for the pair, whether it sees the finished text at once or in
    // two steps.
    bool same;
  } cases[] = {
      {"kept blanks kept", keep, "a \n  \n", "  a \n  \n", true},
      {"kept blanks dropped at a line end", keep, "a \n", "a\n", false},
      {"kept blanks dropped on a blank line", keep, "a\n  \n", "a\n\n", false},
      {"kept blanks added", keep, "a\n", "a \n", false},
      {"blank lines' blanks kept", blankLines, "a \n  \n", "a\n  \n", true},
      {"blank lines' blanks dropped", blankLines, "a\n  \n", "a\n\n", false},
      {"line ends made LF", toLf, "a\r\nb\nc\r\n", "a\nb\nc\n", true},
      {"a line end left CR LF", toLf, "a\r\nb\r\n", "a\nb\r\n", false},
      {"a line end left as it was", trim, "a\r\n", "a\n", false},
      {"an LF joining a CR of the text", toLf, "a\r\r\n", "a\r\n", false},
      {"line ends made CR", toCr, "a\nb\r\n", "a\rb\r", true},
      {"a CR of the text where CRs end lines", toCr, "a\rb\n", "a\rb\r", false},
      {"lone CRs read as lines", trim, "  a\r  b\r", "a\rb\r", true},
      {"lone CRs made LF", toLf, "a\rb", "a\nb", true},
      {"a line end inserted", insertLf, "a\nb", "a\nb\n", true},
      {"no line end inserted", insertLf, "a\nb", "a\nb", false},
      {"another line end inserted", insertLf, "a\nb", "a\nb\r\n", false},
      {"an inserted LF joining a CR of the text", insertLf, "a\nb\r", "a\nb\r\n", false},
      {"the last line end removed", remove, "a\nb\n", "a\nb", true},
      {"blank lines at the end removed", remove, "a\nb\n \n\n", "a\nb", true},
      {"the last line end left", remove, "a\nb\n", "a\nb\n", false},
      {"a line removed at the end", remove, "a\nb\n", "a", false},
      {"a line end removed that is not at the end", remove, "a\nb\n", "ab\n", false},
      {"blank lines at the end kept without it", trim, "a\n\n", "a\n", false},
  };
  for (const auto& c : cases) {
    // The whole text in one go; the stepwise runs below must come to the same answer.
    EXPECT_EQ(differsOnlyInBlanks(c.before, c.after, c.allowance), c.same) << c.name;
    // Checked as it is written, whatever part of it was written first.
    for (std::size_t written = 0; written <= c.after.size(); ++written) {
      // A new check for each split, because advance() builds on what earlier calls on the same
      // object have seen.
      BlankCheck check(c.before, c.allowance);
      // The first part may end anywhere, for instance after 4 bytes of 'a\nb\r\n', between the CR
      // and its LF, where it isn't settled yet which line end is coming. With false the check has
      // to wait in such a place rather than decide. The view copies nothing, and c.after outlives
      // it.
      check.advance(std::string_view(c.after).substr(0, written), false);
      // This call passes the text from its start again, not the remainder, and true marks it as
      // complete. Until then a missing last line end can't be told from one that hasn't been
      // written yet.
      check.advance(c.after, true);
      // The split goes into the message because a case runs once for each: an after text of 4
      // bytes gives five runs, from 0 bytes first to all 4.
      EXPECT_EQ(check.holds(), c.same) << c.name << ", " << written << " bytes first";
    }
  }
}

// No allowance is passed here, and the pairs show which blanks are free without one: those at
// either end of a line, added as well as dropped, and those between a byte order mark and the
// text. The mark itself, blanks inside a line, and the kind and number of line ends are not free.
TEST(DiffersOnlyInBlanks, Table) {
  const struct {
    const char* name;
    std::string before, after;
    bool same;
  } cases[] = {
      {"identical", "a\nb\n", "a\nb\n", true},
      {"empty", "", "", true},
      {"re-indented", "a\n  b\n", "\t a\nb\n", true},
      {"trailing blanks dropped or added", "a  \nb\t\n", "a\nb \n", true},
      {"blank lines emptied", "a\n \t\n", "a\n\n", true},
      {"CR LF kept", "a\r\nb\n", "  a\r\nb\n", true},
      {"inner spacing changed", "a  b\n", "a b\n", false},
      {"a tab inside turned into a space", "a\tb\n", "a b\n", false},
      {"LF turned into CR LF", "a\nb\n", "a\r\nb\n", false},
      {"CR LF turned into LF", "a\r\nb\n", "a\nb\n", false},
      {"a line end added at the end", "a", "a\n", false},
      {"a line end dropped at the end", "a\n", "a", false},
      {"a line dropped", "a\n\nb\n", "a\nb\n", false},
      {"a line added", "a\n", "a\n\n", false},
      {"lines joined", "a\nb\n", "ab\n", false},
      {"a byte order mark added", "a\n",
       "\xEF\xBB\xBF"
       "a\n",
       false},
      {"a byte order mark dropped",
       "\xEF\xBB\xBF"
       "a\n",
       "a\n", false},
      {"blanks after a byte order mark", "\xEF\xBB\xBF  a\n",
       "\xEF\xBB\xBF"
       "a\n",
       true},
      {"a lone CR dropped", "a\rb\n", "ab\n", false},
      {"a byte changed", "x = 1\n", "x = 2\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(differsOnlyInBlanks(c.before, c.after), c.same) << c.name;
    // Checked as it is written, whatever part of it was written first.
    for (std::size_t written = 0; written <= c.after.size(); ++written) {
      BlankCheck check(c.before);
      // The first part may already hold the difference, as 'x = 2' does against 'x = 1'. The
      // answer must then stay false whatever the second call adds.
      check.advance(std::string_view(c.after).substr(0, written), false);
      check.advance(c.after, true);
      EXPECT_EQ(check.holds(), c.same) << c.name << ", " << written << " bytes first";
    }
  }
}

// Large files are checked on a second thread while they are written; one
// whose text outgrows the room reserved for it has the rest checked once
// it is whole.
TEST(FormatSource, LargeFiles) {
  // Every block in this module is closed, so copies can be strung together: each starts again at
  // the left edge, and the expected output is simply the formatted copy repeated.
  const std::string module = "Sub A()\r\nIf x Then\r\ny = 1\r\nEnd If\r\nEnd Sub\r\n";
  const std::string formatted = "Sub A()\r\n    If x Then\r\n        y = 1\r\n    End If\r\nEnd Sub\r\n";
  std::string in;
  std::string out;
  // At 44 bytes a copy this makes 1.76 MB of input, and at 60 bytes a formatted copy 2.4 MB of
  // output, a little more than a third larger.
  for (int i = 0; i < 40000; ++i) {
    in += module;
    out += formatted;
  }
  const FormatResult large = formatSource(SourceText(in), Style{}, false);
  EXPECT_FALSE(large.internalError);
  // EXPECT_TRUE on a comparison, not EXPECT_EQ, so that a failure doesn't print megabytes of text.
  EXPECT_TRUE(large.text == out);

  // Three open blocks hold the long run of lines below at level three; with the one column a level
  // set further down, each of them gains three blanks.
  std::string deep = "Do\nDo\nDo\n";
  std::string deepOut = "Do\n Do\n  Do\n";
  // The two bytes of 'x\n' become five, so about 1.2 MB of source grow to about 3 MB, two and a
  // half times the size, against little more than a third for the modules above.
  for (int i = 0; i < 600000; ++i) {
    deep += "x\n";
    deepOut += "   x\n";
  }
  deep += "Loop\nLoop\nLoop\n";
  // The closers step back out with their openers, to 2, 1 and 0 columns.
  deepOut += "  Loop\n Loop\nLoop\n";
  const FormatResult grown = formatSource(SourceText(deep), Style{.indentWidth = 1, .tabWidth = 1}, false);
  EXPECT_FALSE(grown.internalError);
  EXPECT_TRUE(grown.text == deepOut);

  // Line ends made CR, then LF without one at the end: the check follows
  // lines that CRs end, and never sees the line ends held back at the end.
  std::string cr = out;
  // The expected text has CR LF at each line end and no other CR or LF, so taking out the LFs
  // leaves the same lines ended by lone CRs.
  std::erase(cr, '\n');
  // The source is the CR LF text again, so its line ends shrink from two bytes to one while the
  // indentation makes the lines longer.
  const FormatResult toCr = formatSource(SourceText(in), kToCr, false);
  EXPECT_FALSE(toCr.internalError);
  EXPECT_TRUE(toCr.text == cr);
  std::string lf = out;
  std::erase(lf, '\r');
  // Without its CRs the expected text still ends in an LF, which goes too because the run below
  // removes the line end at the end.
  lf.pop_back();
  // The source is the CR text from the step before, already indented, with an empty line, a line
  // of two blanks and another empty line added. As it holds no LF, its CRs are read as line ends.
  // The three added lines have to vanish: trimming empties the one with blanks, and kRemove then
  // takes blank lines off the end.
  const FormatResult toLf = formatSource(
      SourceText(cr + "\r  \r\r"), Style{.endOfLine = EndOfLine::kLf, .finalNewline = FinalNewline::kRemove}, false);
  EXPECT_FALSE(toLf.internalError);
  EXPECT_TRUE(toLf.text == lf);
}

}  // namespace

}  // namespace vbfmt
