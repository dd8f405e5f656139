DIf a Then
For i = 1 To 2
End If
Next
