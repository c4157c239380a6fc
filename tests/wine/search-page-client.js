// Runs the script of examples/search.html (examples/search-page.js) under
// cscript: the page's elements are stand-ins holding value, checked and
// innerHTML, and the page's control object is a Quorvan.Scripting made here.
//   cscript search-page-client.js SEARCH_PAGE_JS
var fso = new ActiveXObject("Scripting.FileSystemObject");
var failures = 0;
function check(what, ok) {
  if (!ok) {
    WScript.Echo("FAIL: " + what);
    failures++;
  }
}

var elements = {};
var document = {
  getElementById: function (id) {
    if (!elements[id]) elements[id] = { value: "", checked: false, innerHTML: "" };
    return elements[id];
  }
};
var Quorvan = new ActiveXObject("Quorvan.Scripting");
var source = fso.OpenTextFile(WScript.Arguments(0), 1);
eval(source.ReadAll());
source.Close();

function form(words, where, distance, within, dateMode, days) {
  byId("words").value = words;
  byId("where").value = where;
  byId("distance").value = distance;
  byId("within").checked = within;
  byId("dateMode").value = dateMode;
  byId("days").value = days;
  return RunSearch();
}

// A search shows the control's first result page.
check("RunSearch returns false", form("bread -rye", "", "0", true, "0", "30") === false);
var shown = byId("results").innerHTML;
check("result page shown", shown.indexOf("soup.html") >= 0);
check("the same page as the control's", shown === Quorvan.CreateHTMLString(1));
GotoResultPage(1);
check("page link", byId("results").innerHTML === shown);

// The options reach the engine: each page lists as many hits as the control
// finds for the same query, and the distance and date options change that.
function hitsShown() { return (byId("results").innerHTML.match(/name="Edit"/g) || []).length; }
function hitsOf(words, where, distance, within, dateMode, days) {
  Quorvan.InitSearchEx(words, where, distance, within, dateMode, days);
  return Quorvan.ExecuteSearch();
}
var cases = [["harbour boats", "", "6", true, "0", "0"], ["harbour boats", "", "6", false, "0", "0"],
             ["river", "", "0", true, "1", "3650"], ["river", "", "0", true, "2", "3650"],
             ["the", "opening", "0", true, "0", "0"]];
var counts = [];
for (var i = 0; i < cases.length; i++) {
  var c = cases[i];
  form(c[0], c[1], c[2], c[3], c[4], c[5]);
  counts.push(hitsShown());
  check("hits of case " + i, counts[i] === hitsOf(c[0], c[1], parseInt(c[2], 10), c[3] ? 1 : 0,
                                                  parseInt(c[4], 10), parseInt(c[5], 10)));
}
check("distance option matters", counts[0] !== counts[1]);
check("date option matters", counts[2] !== counts[3]);

// Failures become messages on the page.
form("lighthouse qqqzzz", "", "0", true, "0", "0");
check("wrong word message", byId("results").innerHTML ===
      "<p>The word 'qqqzzz' is not in the catalog.</p>");
form("", "", "0", true, "0", "0");
check("empty query message", byId("results").innerHTML ===
      "<p>Type at least one word to look for.</p>");

// The settings form: built from the enumeration, saved back, emptied fields deleted.
Quorvan.SetProfileKey("pagetest", "HitsPerPage", "10");
Quorvan.SetProfileKey("pagetest", "Note", "a<b & \"c\"");
BuildSettingsForm("pagetest");
var table = byId("settings").innerHTML;
check("settings form " + table, table ===
      "<table><tr><td>HitsPerPage</td><td><input id=\"setting-0\" value=\"10\"></td></tr>" +
      "<tr><td>Note</td><td><input id=\"setting-1\" value=\"a&lt;b &amp; &quot;c&quot;\">" +
      "</td></tr></table>");
byId("setting-0").value = "25";
byId("setting-1").value = "";
SaveSettings();
check("saved value", Quorvan.GetProfileKey("pagetest", "HitsPerPage") === "25");
check("emptied key deleted", Quorvan.GetProfileKey("pagetest", "Note") === "");
check("form rebuilt", byId("settings").innerHTML.indexOf("Note") < 0);
Quorvan.SetProfileKey("pagetest", "", "");

WScript.Echo("client finished: " + failures + " failures");
WScript.Quit(failures == 0 ? 0 : 1);
