VERSION 5.00
Object = "{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0"; "MSCOMCTL.OCX"
Begin VB.Form frmOrders 
   BorderStyle     =   1  'Fixed Single
   Caption         =   "Orders"
   ClientHeight    =   3090
   ClientWidth     =   4680
   BeginProperty Font 
      Name            =   "Tahoma"
      Size            =   8.25
      Charset         =   0
      Weight          =   400
   EndProperty
   LinkTopic       =   "Form1"
   StartUpPosition =   3  'Windows Default
   Begin MSComctlLib.ListView lvwOrders 
      Height          =   2175
      Left            =   120
      TabIndex        =   1
      Top             =   120
      Width           =   4455
      _ExtentX        =   7858
      _ExtentY        =   3836
      View            =   3
      _Version        =   393217
   End
   Begin VB.CommandButton cmdClose 
      Caption         =   "&Close"
      Height          =   375
      Left            =   3360
      TabIndex        =   0
      Top             =   2520
      Width           =   1215
   End
End
Attribute VB_Name = "frmOrders"
Attribute VB_GlobalNameSpace = False
Attribute VB_Creatable = False
Attribute VB_PredeclaredId = True
Attribute VB_Exposed = False
  Option Explicit

	Private Sub cmdClose_Click()
      Unload Me
 	End Sub

Private Sub Form_Load()  
        Dim i As Integer
With lvwOrders
  .ColumnHeaders.Add , , "Order", 1500
	For i = 1 To 10
      .ListItems.Add , , "Order " & i  
 	Next
End With
        End Sub

Private Sub lvwOrders_KeyDown(KeyCode As Integer, Shift As Integer)
  Select Case KeyCode  
	Case vbKeyDelete
      If Not lvwOrders.SelectedItem Is Nothing Then
 	lvwOrders.ListItems.Remove lvwOrders.SelectedItem.Index
End If
        Case vbKeyEscape: Unload Me  
End Select
  End Sub
