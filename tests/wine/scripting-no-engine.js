// A JScript client of Quorvan.Scripting while the Engine class is not
// registered: the control is still created, its search calls do nothing
// (the out values stay as the caller set them) and its settings calls still work.
var failures = 0;
function check(what, ok) {
  if (!ok) {
    WScript.Echo("FAIL: " + what);
    failures++;
  }
}
var control = new ActiveXObject("Quorvan.Scripting");
// The script host hands each out value in zeroed, and nothing changes it:
// no script error, and a word the catalog holds is not found.
check("InitSearch without engine", control.InitSearch("lighthouse") === false);
check("ExecuteSearch without engine", control.ExecuteSearch() === 0);
check("CreateHTMLString without engine", control.CreateHTMLString(1) === "");
control.SetProfileKey("scratch", "k", "v");
check("settings without engine", control.GetProfileKey("scratch", "k") === "v");
control.SetProfileKey("scratch", "", "");
WScript.Echo("client finished: " + failures + " failures");
WScript.Quit(failures == 0 ? 0 : 1);
