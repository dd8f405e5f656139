1VERSION 5.00
Begin VB.Form Main 
   Caption = "Main"
   BeginProperty Font 
      Name = "Arial"
   EndProperty
End
Attribute VB_Name = "Main"
#If VBA7 Then
Private Sub Form_Load()
#Else
Private Sub Form_Load()
#End If
With Me
.Caption = "x" _
  & "y"
End With
Do While x < #12:30:00#: x = x + 1: Loop
End Sub
