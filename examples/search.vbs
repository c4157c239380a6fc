' Searches the Quorvan catalog for the words given on the command line and
' prints the hits; the first result page is written to an HTML file.
'
'   cscript //nologo search.vbs lighthouse harbour
'   cscript //nologo search.vbs -- bread -rye        (a leading "-" excludes a word)
'
' The catalog is the one the settings file QuorVan.ini (in the Windows folder)
' names under [index] Catalog; build it first with the quorvan tool or
' Engine.index.
Option Explicit
Dim words, i, engine, code, hits, page, fso, file, out, re, m

words = ""
For i = 0 To WScript.Arguments.Count - 1
  If WScript.Arguments(i) <> "--" Then
    If words <> "" Then words = words & " "
    words = words & WScript.Arguments(i)
  End If
Next
If words = "" Then
  WScript.Echo "usage: cscript search.vbs WORD..."
  WScript.Quit 2
End If

Set engine = CreateObject("Quorvan.Engine")
On Error Resume Next
engine.init True        ' open the catalog for searching
If Err.Number = 0 Then engine.InitSearch words
code = Err.Number
On Error GoTo 0
If code <> 0 Then
  If Hex(code) = "EBBB0007" Then
    WScript.Echo "The word '" & engine.GetWrongSearchWord() & "' is not in the catalog."
  Else
    WScript.Echo "The search failed (0x" & Hex(code) & ")."
  End If
  WScript.Quit 1
End If

hits = engine.ExecuteSearch()
WScript.Echo hits & " document(s) contain '" & words & "'."

page = engine.CreateHTMLString(1)
Set fso = CreateObject("Scripting.FileSystemObject")
file = fso.BuildPath(fso.GetSpecialFolder(2), "quorvan-results.html")   ' the TEMP folder
Set out = fso.CreateTextFile(file, True, False)
out.Write page
out.Close
Set re = New RegExp
re.Pattern = "<a href=""([^""]*)"" target=_blank>"
re.Global = True
For Each m In re.Execute(page)
  WScript.Echo "  " & m.SubMatches(0)
Next
WScript.Echo "Result page: " & file
