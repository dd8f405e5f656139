€Sub A()
If x Then y = 1 Else z = 2
While a
Rem note _
continued
Wend
10 x = 1
End Sub
Type = 0
