Attribute VB_Name = "modUtil"
'==========================================
' Utility routines
'==========================================
Option Explicit

#If VBA7 Then
    Private Declare PtrSafe Function GetTickCount Lib "kernel32" () As Long
#Else
    Private Declare Function GetTickCount Lib "kernel32" () As Long
#End If

Private Type Pair
    Key As String
    Value As Variant
End Type

Public Enum Colour
    Red = 1
    Green
    Blue
End Enum

Private mCount As Long

' Adds up the numbers in a collection.
Public Function Total(ByVal items As Collection) As Double
    Dim item As Variant
    For Each item In items
        If IsNumeric(item) Then Total = Total + item
    Next item
End Function

Public Sub Report(ByVal text As String, _
                  Optional ByVal times As Long = 1)
    Dim i As Long, j As Long
    On Error GoTo Failed
    For i = 1 To times
        For j = 1 To 2
            Debug.Print i; j; text
    Next j, i
    Select Case times
    Case 0
        Exit Sub
        ' a few
    Case 1 To 9: Debug.Print "few"

    ' the rest
    Case Else
        With Application
            .StatusBar = "Done at " & Format$(Now, "hh:nn:ss")
            If .Ready Then
                .StatusBar = False
            ElseIf times > 100 Then
                Debug.Print "many"
            Else
                DoEvents
            End If
        End With
    End Select
    Exit Sub
Failed:
    MsgBox "Report failed: " & Err.Description, _
        vbExclamation
    Resume Next
End Sub

Private Function Wait(ByVal ms As Long) As Boolean
    Dim start As Long: start = GetTickCount
    Do While GetTickCount - start < ms
        DoEvents
    Loop
    Wait = True ' always
End Function

Public Function Parse(ByVal s As String) As Long
10  Dim n As Long
20  While Len(s) > 0
30      n = n * 10 + Val(Left$(s, 1))
40      s = Mid$(s, 2)
50  Wend
60  Parse = n
End Function
