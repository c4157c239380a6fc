// The script of search.html: a search front end on the Quorvan.Scripting
// control, which the page holds as the object "Quorvan". The result page
// from CreateHTMLString calls back GotoResultPage(n) (its page links) and
// EditDocument(path) (its Edit buttons). The same file runs under cscript
// in the project's tests, with a stand-in for the page's elements.

function byId(id) { return document.getElementById(id); }

function show(html) { byId("results").innerHTML = html; }

function escapeHtml(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                     .replace(/"/g, "&quot;");
}

// The query form: words (a leading '-' excludes a word), the division to
// look in, the distance (words within or at least that far apart), and the
// date condition (0 any date, 1 changed within the last N days, 2 earlier).
function RunSearch() {
  var status = Quorvan.InitSearchEx(byId("words").value, byId("where").value,
                                    parseInt(byId("distance").value, 10) || 0,
                                    byId("within").checked ? 1 : 0,
                                    parseInt(byId("dateMode").value, 10) || 0,
                                    parseInt(byId("days").value, 10) || 0);
  if (status == -1) {
    show("<p>The word '" + escapeHtml(Quorvan.GetWrongSearchWord()) +
         "' is not in the catalog.</p>");
  } else if (status == -2) {
    show("<p>Type at least one word to look for.</p>");
  } else if (status != 0) {
    show("<p>The search could not be run: has the catalog been built?</p>");
  } else {
    Quorvan.ExecuteSearch();
    GotoResultPage(1);
  }
  return false;  // the form is not submitted anywhere
}

function GotoResultPage(page) { show(Quorvan.CreateHTMLString(page)); }

function EditDocument(path) { Quorvan.EditDocument(path); }

// The settings form: one field per key of `section`, in the file's order.
var settingsSection = "";
var settingsKeys = [];

function BuildSettingsForm(section) {
  settingsSection = section;
  settingsKeys = [];
  var rows = "";
  for (var key = Quorvan.GetFirstProfileKey(section); key != "";
       key = Quorvan.GetNextProfileKey()) {
    rows += "<tr><td>" + escapeHtml(key) + "</td><td><input id=\"setting-" +
            settingsKeys.length + "\" value=\"" +
            escapeHtml(Quorvan.GetProfileKey(section, key)) + "\"></td></tr>";
    settingsKeys.push(key);
  }
  byId("settings").innerHTML = "<table>" + rows + "</table>";
  return false;
}

// Writes every field back; an emptied field deletes its key.
function SaveSettings() {
  for (var i = 0; i < settingsKeys.length; i++) {
    Quorvan.SetProfileKey(settingsSection, settingsKeys[i], byId("setting-" + i).value);
  }
  return BuildSettingsForm(settingsSection);
}
