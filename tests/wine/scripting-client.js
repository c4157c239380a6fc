// A JScript client of Quorvan.Scripting (run by cscript): searches through
// the control (each query's first result page goes to OUTPUT\sjs-NAME.html,
// to be compared with the Engine's pages), and reads, writes, deletes and
// enumerates settings keys. Every IScripting call returns S_OK: failures
// show only in the out values.
//   cscript scripting-client.js QUERIES OUTPUT
var fso = new ActiveXObject("Scripting.FileSystemObject");
var failures = 0;

function check(what, ok) {
  if (!ok) {
    WScript.Echo("FAIL: " + what);
    failures++;
  }
}

var queriesPath = WScript.Arguments(0);
var output = WScript.Arguments(1);

// Both ProgIDs name the control; it opened its own engine for searching.
var versioned = new ActiveXObject("Quorvan.Scripting.1");
check("versioned ProgID searches", versioned.InitSearch("lighthouse") === true);
versioned = null;
CollectGarbage();

var control = new ActiveXObject("Quorvan.Scripting");
check("InitSearch lighthouse", control.InitSearch("lighthouse") === true);
check("lighthouse hits", control.ExecuteSearch() >= 1);
check("no wrong word", control.GetWrongSearchWord() === "");
// An engine failure raises no script error; the out values tell it.
check("unknown word", control.InitSearch("lighthouse qqqzzz") === false);
check("wrong word", control.GetWrongSearchWord() === "qqqzzz");
check("empty query status", control.InitSearchEx("", "", 0, 1, 0, 0) === -2);
check("ExecuteSearch after a failed setup", control.ExecuteSearch() === 0);

var queries = fso.OpenTextFile(queriesPath, 1);
while (!queries.AtEndOfStream) {
  var line = queries.ReadLine();
  if (line == "" || line.charAt(0) == "#") continue;
  var f = line.split("|");
  var status = control.InitSearchEx(f[1], f[2], parseInt(f[3], 10), parseInt(f[4], 10),
                                    parseInt(f[5], 10), parseInt(f[6], 10));
  check(f[0] + " status", status === 0);
  var hits = control.ExecuteSearch();
  var page = control.CreateHTMLString(1);
  var out = fso.CreateTextFile(output + "\\sjs-" + f[0] + ".html", true, false);
  out.Write(page);
  out.Close();
  WScript.Echo("control " + f[0] + ": " + hits + " hits");
}
queries.Close();

// Settings: write, read back (names without regard to case), delete.
check("missing key", control.GetProfileKey("output", "HitsPerPage") === "");
control.SetProfileKey("output", "HitsPerPage", "50");
control.SetProfileKey("output", "HitPages", "3");
check("written key", control.GetProfileKey("OUTPUT", "hitsperpage") === "50");
control.SetProfileKey("output", "HitsPerPage", "");
check("empty value deletes the key", control.GetProfileKey("output", "HitsPerPage") === "");
check("other key stays", control.GetProfileKey("output", "HitPages") === "3");
control.SetProfileKey("output", "", "");
check("empty key deletes the section", control.GetFirstProfileKey("output") === "");
check("index section untouched", control.GetProfileKey("index", "drives") === "S");
var long = new Array(301).join("v");
control.SetProfileKey("scratch", "long", long);
check("values cut at 255", control.GetProfileKey("scratch", "long") === long.substring(0, 255));

// Enumeration: a, bb, c, then the empty string for ever.
control.SetProfileKey("letters", "a", "1");
control.SetProfileKey("letters", "bb", "2");
control.SetProfileKey("letters", "c", "3");
control.SetProfileKey("numbers", "one", "1");
control.SetProfileKey("numbers", "two", "2");
check("first key", control.GetFirstProfileKey("letters") === "a");
var rest = [];
for (var i = 0; i < 5; i++) rest.push("<" + control.GetNextProfileKey() + ">");
check("following keys " + rest.join(""), rest.join("") === "<bb><c><><><>");
// An unfinished enumeration, then a section without keys.
check("numbers first", control.GetFirstProfileKey("numbers") === "one");
check("empty section", control.GetFirstProfileKey("no such section") === "");
check("empty section next", control.GetNextProfileKey() === "");
control.SetProfileKey("letters", "", "");
control.SetProfileKey("numbers", "", "");
control.SetProfileKey("scratch", "", "");

WScript.Echo("client finished: " + failures + " failures");
WScript.Quit(failures == 0 ? 0 : 1);
