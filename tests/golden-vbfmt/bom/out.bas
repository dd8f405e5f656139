Attribute VB_Name = "Unicode"
' Ελληνικά, 日本語, emoji 🙂
Sub Grüße()
    Dim s As String
    If True Then
        s = "ünïcödé"
    Else
        s = "—"
    End If
End Sub