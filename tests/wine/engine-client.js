// A JScript client of Quorvan.Engine (run by cscript): opens the catalog,
// checks the engine's failures arrive as script errors carrying its codes,
// and writes the first result page of each query of queries.txt to
// OUTPUT\js-NAME.html. Usage: cscript engine-client.js QUERIES OUTPUT
var fso = new ActiveXObject("Scripting.FileSystemObject");
var failures = 0;

function check(what, ok) {
  if (!ok) {
    WScript.Echo("FAIL: " + what);
    failures++;
  }
}

// The engine code a failing call raised, as 8 hex digits ("none" if it did not fail).
function codeOf(call) {
  try {
    call();
  } catch (e) {
    return ("00000000" + (e.number >>> 0).toString(16).toUpperCase()).slice(-8);
  }
  return "none";
}

var queriesPath = WScript.Arguments(0);
var output = WScript.Arguments(1);

// The version-dependent ProgID names the same class; before init every
// search fails with 0xEBBB0005.
var early = new ActiveXObject("Quorvan.Engine.1");
check("InitSearch before init", codeOf(function () { early.InitSearch("lighthouse"); }) == "EBBB0005");
check("ExecuteSearch before init", codeOf(function () { early.ExecuteSearch(); }) == "EBBB0005");
early = null;
CollectGarbage();

var engine = new ActiveXObject("Quorvan.Engine");
engine.init(true);
check("ExecuteSearch before any query", codeOf(function () { engine.ExecuteSearch(); }) == "EBBB0002");
check("InitSearch lighthouse", engine.InitSearch("lighthouse") === true);
check("no wrong word", engine.GetWrongSearchWord() === "");
check("lighthouse hits", engine.ExecuteSearch() >= 1);
check("unknown word", codeOf(function () { engine.InitSearch("lighthouse qqqzzz"); }) == "EBBB0007");
check("wrong word", engine.GetWrongSearchWord() === "qqqzzz");
check("empty query", codeOf(function () { engine.InitSearchEx("", "", 0, 1, 0, 0); }) == "EBBB0009");

var queries = fso.OpenTextFile(queriesPath, 1);
while (!queries.AtEndOfStream) {
  var line = queries.ReadLine();
  if (line == "" || line.charAt(0) == "#") continue;
  var f = line.split("|");
  var status = engine.InitSearchEx(f[1], f[2], parseInt(f[3], 10), parseInt(f[4], 10),
                                   parseInt(f[5], 10), parseInt(f[6], 10));
  check(f[0] + " status", status === 0);
  var hits = engine.ExecuteSearch();
  var page = engine.CreateHTMLString(1);
  var out = fso.CreateTextFile(output + "\\js-" + f[0] + ".html", true, false);
  out.Write(page);
  out.Close();
  WScript.Echo(f[0] + ": " + hits + " hits");
}
queries.Close();
// Wine's cscript exits with 0 after a script error: the last line tells the
// driver that the script ran to its end.
WScript.Echo("client finished: " + failures + " failures");
WScript.Quit(failures == 0 ? 0 : 1);
