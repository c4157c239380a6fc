' A VBScript client of Quorvan.Engine (run by cscript): the same checks and
' pages as engine-client.js, written to OUTPUT\vbs-NAME.html.
' Usage: cscript engine-client.vbs QUERIES OUTPUT
Option Explicit
Dim fso, failures, queriesPath, output, early, engine, code, queries, line, f, status, hits, page, out
Set fso = CreateObject("Scripting.FileSystemObject")
failures = 0

Sub Check(what, ok)
  If Not ok Then
    WScript.Echo "FAIL: " & what
    failures = failures + 1
  End If
End Sub

' The code of the error the last call raised, as 8 hex digits, and clears it.
Function LastCode()
  If Err.Number = 0 Then
    LastCode = "none"
  Else
    LastCode = Right("00000000" & Hex(Err.Number), 8)
  End If
  Err.Clear
End Function

queriesPath = WScript.Arguments(0)
output = WScript.Arguments(1)

Set early = CreateObject("Quorvan.Engine.1")
On Error Resume Next
early.InitSearch "lighthouse"
code = LastCode()
On Error GoTo 0
Check "InitSearch before init", code = "EBBB0005"
Set early = Nothing

Set engine = CreateObject("Quorvan.Engine")
engine.init True
On Error Resume Next
engine.ExecuteSearch
code = LastCode()
On Error GoTo 0
Check "ExecuteSearch before any query", code = "EBBB0002"
Check "InitSearch lighthouse", engine.InitSearch("lighthouse") = True
Check "no wrong word", engine.GetWrongSearchWord() = ""
On Error Resume Next
engine.InitSearch "qqqzzz lighthouse"
code = LastCode()
On Error GoTo 0
Check "unknown word", code = "EBBB0007"
Check "wrong word", engine.GetWrongSearchWord() = "qqqzzz"

Set queries = fso.OpenTextFile(queriesPath, 1)
Do While Not queries.AtEndOfStream
  line = queries.ReadLine()
  If line <> "" And Left(line, 1) <> "#" Then
    f = Split(line, "|")
    status = engine.InitSearchEx(f(1), f(2), CLng(f(3)), CLng(f(4)), CLng(f(5)), CLng(f(6)))
    Check f(0) & " status", status = 0
    hits = engine.ExecuteSearch()
    page = engine.CreateHTMLString(1)
    Set out = fso.CreateTextFile(output & "\vbs-" & f(0) & ".html", True, False)
    out.Write page
    out.Close
    WScript.Echo f(0) & ": " & hits & " hits"
  End If
Loop
queries.Close
' Wine's cscript exits with 0 after a script error: the last line tells the
' driver that the script ran to its end.
WScript.Echo "client finished: " & failures & " failures"
If failures = 0 Then WScript.Quit 0 Else WScript.Quit 1
