VERSION 5.00
Begin VB.Form frmOrders 
   Caption         =   "Orders"
   ClientHeight    =   3195
   ClientLeft      =   60
   ClientTop       =   345
   ClientWidth     =   4680
   LinkTopic       =   "Form1"
   ScaleHeight     =   3195
   ScaleWidth      =   4680
   StartUpPosition =   3  'Windows Default
   Begin VB.CommandButton cmdTotal 
      Caption         =   "Total"
      Height          =   495
      Left            =   120
      TabIndex        =   0
      Top             =   120
      Width           =   1215
   End
End
Attribute VB_Name = "frmOrders"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
Option Explicit

Private mLines As Collection

Private Sub cmdTotal_Click()
    Dim total As Currency
    Dim item As Variant
    
    For Each item In mLines
        If item.Qty > 0 Then
            total = total + item.Price * item.Qty
            
        End If
      Next item
    
    MsgBox "Total: " & Format$(total, "0.00")  
End Sub

Private Sub Form_Load()
    Set mLines = New Collection
    
   With mLines
        .Add NewLine(1, 2.5)
        
        .Add NewLine(3, 1.25) 
    End With
End Sub
