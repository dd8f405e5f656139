Attribute VB_Name = "modGrüße"
' Übersetzungen: Größe, Straße, café, naïve, «guillemets», € 5 – ça va ?
Option Explicit

Private Const Prix As String = "Prix : 12 €"

' Gibt die Begrüßung in der Sprache zurück.
Public Function Begrüßung(ByVal Sprache As String) As String
    Dim Größe As Long
    Select Case Sprache
    Case "de"
        Begrüßung = "Grüß Gott"
    Case "fr"
        Begrüßung = "Ça va, très bien ?"
    Case Else
        Begrüßung = "¿Qué tal?"
    End Select
    For Größe = 1 To Len(Begrüßung)
        If Mid$(Begrüßung, Größe, 1) = "ß" Then
            Debug.Print "ß at"; Größe ' „Anführungszeichen“
        End If
    Next Größe
End Function

Public Sub Zähle(ByRef Menge As Long)
    With Application
        .StatusBar = "Zählung läuft … " & _
          CStr(Menge)
    End With
End Sub
