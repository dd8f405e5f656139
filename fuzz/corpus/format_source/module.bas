Attribute VB_Name = "Orders"
Option Explicit

Private Type Row
  Id As Long
End Type

' Loads every order
Public Function Load(ByVal n As Long) As Long
Dim i As Long
For i = 1 To n
If i Mod 2 = 0 Then
Load = Load + i
ElseIf i = 3 Then: Load = 0
Else
Select Case i
Case 1
' one
Case Else
Load = -1
End Select
End If
Next i
EH:
End Function
