Attribute VB_Name = "modFlat"
Option Explicit

#If Win64 Then
    Private Const PTR_SIZE As Long = 8
#Else
    Private Const PTR_SIZE As Long = 4
#End If

' Names the kind of a value.
Public Function Describe(ByVal value As Variant) As String
    Dim result As String
    Select Case VarType(value)
        ' text first
        Case vbString
            result = "text"
        Case vbLong, vbInteger
#If DEBUG_ON Then
            Debug.Print "number"
#End If
            result = "number"
        Case Else
            With CreateObject("Scripting.Dictionary")
                .Add "k", value
                If .Exists("k") Then
                    result = TypeName(.Item("k")) & _
                             " in a dictionary"
                End If
            End With
    End Select
    Describe = result
End Function

Public Sub Fill(ByRef cells() As Long)
    Dim i As Long
    For i = LBound(cells) To UBound(cells)
        #If Win64 Then
            cells(i) = i * PTR_SIZE
        #Else
            cells(i) = i
        #End If
    Next
End Sub
