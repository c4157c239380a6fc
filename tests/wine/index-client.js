// A script client of Engine.index: the test that starts this script presses
// Start and Close in the dialog; the script then searches the catalog the
// run built and ends with the number of documents holding "walnut".
var engine = new ActiveXObject("Quorvan.Engine");
engine.index();
engine.init(true);
engine.InitSearch("walnut");
WScript.Quit(engine.ExecuteSearch());
