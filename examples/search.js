// Searches the Quorvan catalog for the words given on the command line and
// prints the hits; the first result page is written to an HTML file.
//
//   cscript //nologo search.js lighthouse harbour
//   cscript //nologo search.js -- bread -rye        (a leading '-' excludes a word)
//
// The catalog is the one the settings file QuorVan.ini (in the Windows folder)
// names under [index] Catalog; build it first with the quorvan tool or
// Engine.index.
var args = [];
for (var i = 0; i < WScript.Arguments.length; i++) {
  if (WScript.Arguments(i) != "--") args.push(WScript.Arguments(i));
}
if (args.length == 0) {
  WScript.Echo("usage: cscript search.js WORD...");
  WScript.Quit(2);
}
var words = args.join(" ");

var engine = new ActiveXObject("Quorvan.Engine");
try {
  engine.init(true);  // open the catalog for searching
  engine.InitSearch(words);
} catch (e) {
  var code = (e.number >>> 0).toString(16).toUpperCase();
  if (code == "EBBB0007") {
    WScript.Echo("The word '" + engine.GetWrongSearchWord() + "' is not in the catalog.");
  } else {
    WScript.Echo("The search failed (0x" + code + ").");
  }
  WScript.Quit(1);
}

var hits = engine.ExecuteSearch();
WScript.Echo(hits + " document(s) contain '" + words + "'.");

var page = engine.CreateHTMLString(1);
var fso = new ActiveXObject("Scripting.FileSystemObject");
var file = fso.BuildPath(fso.GetSpecialFolder(2), "quorvan-results.html");  // the TEMP folder
var out = fso.CreateTextFile(file, true, false);
out.Write(page);
out.Close();
// The page lists each hit; show their paths here too.
var re = /<a href="([^"]*)" target=_blank>/g, m;
while ((m = re.exec(page)) != null) WScript.Echo("  " + m[1]);
WScript.Echo("Result page: " + file);
