// The search page's script. The engine's result page, inserted into
// #results, calls GotoResultPage(n) from its page links and EditDocument(path)
// from its Edit buttons; both are defined here. Every request that changes
// something carries the token the server wrote into the page.
"use strict";

const token = document.querySelector('meta[name="quorvan-token"]').content;
const $ = (id) => document.getElementById(id);

async function call(method, url, body) {
  const options = { method, headers: {} };
  if (method !== "GET") options.headers["X-Quorvan-Token"] = token;
  if (method !== "GET") {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body ?? {});
  }
  let response;
  try {
    response = await fetch(url, options);
  } catch (e) {
    return { ok: false, error: "The server cannot be reached: is quorvan serve still running?" };
  }
  try {
    return await response.json();
  } catch (e) {
    return { ok: false, error: "The server answered " + response.status + "." };
  }
}

function notice(element, text, kind) {
  element.textContent = text;
  element.className = "notice" + (kind ? " " + kind : "");
  element.hidden = !text;
}

function showMessage(caption, text) {
  $("message-caption").textContent = caption;
  $("message-text").textContent = text;
  const dialog = $("message");
  if (!dialog.open) dialog.showModal();
  $("message-ok").focus();
}

// ---- views ----
function showView() {
  const name = (location.hash || "#search").slice(1);
  const view = ["search", "settings", "build"].includes(name) ? name : "search";
  for (const v of ["search", "settings", "build"]) $("view-" + v).hidden = v !== view;
  for (const a of document.querySelectorAll("nav a")) {
    if (a.dataset.view === view) a.setAttribute("aria-current", "page");
    else a.removeAttribute("aria-current");
  }
  if (view === "search") { $("q").focus(); loadDivisions(); }
  if (view === "settings") loadSettings();
  if (view === "build") pollStatus();
}
window.addEventListener("hashchange", showView);

// ---- search ----
let lastQuery = null;

async function loadDivisions() {
  const answer = await call("GET", "/api/divisions");
  if (!answer.ok) return;
  const select = $("where");
  const chosen = select.value;
  select.length = 1;
  for (const name of answer.divisions) select.add(new Option(name, name));
  select.value = answer.divisions.includes(chosen) ? chosen : "";
}

function queryFromForm() {
  const query = new URLSearchParams();
  query.set("q", $("q").value);
  if ($("where").value) query.set("where", $("where").value);
  const distance = $("distance").value.trim();
  if (distance) query.set("distance", distance);
  if ($("apart").checked) query.set("apart", "1");
  const mode = $("date-mode").value;
  if (mode) query.set(mode, $("days").value.trim());
  return query;
}

// Blanks as %20: a '+' would reach the server as it is.
function queryString(parameters) {
  return [...parameters].map(([k, v]) => encodeURIComponent(k) + "=" + encodeURIComponent(v)).join("&");
}

async function search(query, page) {
  const parameters = new URLSearchParams(query);
  parameters.set("page", String(page));
  notice($("search-notice"), "Searching…", "busy");
  const answer = await call("GET", "/api/search?" + queryString(parameters));
  const results = $("results");
  if (!answer.ok) {
    results.innerHTML = "";
    notice($("search-notice"), answer.error, answer.building ? "busy" : "error");
    return;
  }
  notice($("search-notice"), "");
  lastQuery = query;
  results.innerHTML = answer.page;  // the engine's page, as it renders it
  linkDocuments(results);
}

// The engine links each hit to its Windows path; a browser here opens it
// through the server, which hands out catalog documents only.
function linkDocuments(root) {
  for (const a of root.querySelectorAll("a[href]")) {
    const target = a.getAttribute("href");
    if (/^[A-Za-z]:\\|^\\/.test(target)) {
      a.href = "/document?" + queryString(Object.entries({ path: target, token }));
      a.rel = "noopener noreferrer";
    }
  }
}

window.GotoResultPage = function (page) {
  if (lastQuery) search(lastQuery, page);
};

// The server answers once the desktop has taken the document, or with why
// it could not (no desktop, no program for the file).
window.EditDocument = async function (path) {
  notice($("search-notice"), "Opening " + path.replaceAll("/", "\\") + "…", "busy");
  const answer = await call("POST", "/api/open", { path });
  if (answer.ok) {
    notice($("search-notice"), "Opened " + answer.opened + " in its application.");
  } else {
    notice($("search-notice"), "");
    showMessage(answer.caption || "Error during open", answer.error);
  }
};

$("search-form").addEventListener("submit", (event) => {
  event.preventDefault();
  search(queryFromForm(), 1);
});

// ---- settings ----
function settingRow(section, key, value) {
  const row = document.createElement("tr");
  const keyCell = row.insertCell();
  keyCell.className = "key";
  keyCell.textContent = key;
  const valueCell = row.insertCell();
  valueCell.className = "value";
  const input = document.createElement("input");
  input.value = value;
  input.setAttribute("aria-label", section + " " + key);
  input.dataset.section = section;
  input.dataset.key = key;
  valueCell.append(input);
  const actions = row.insertCell();
  actions.className = "act";
  const save = document.createElement("button");
  save.textContent = "Save";
  save.type = "button";
  save.addEventListener("click", () => writeSetting(section, key, input.value));
  input.addEventListener("keydown", (e) => { if (e.key === "Enter") save.click(); });
  const remove = document.createElement("button");
  remove.textContent = "Delete";
  remove.type = "button";
  remove.addEventListener("click", () => {
    if (confirm("Delete the key " + key + " of [" + section + "]?")) writeSetting(section, key, "");
  });
  actions.append(save, " ", remove);
  return row;
}

async function loadSettings() {
  const answer = await call("GET", "/api/settings");
  const holder = $("sections");
  holder.textContent = "";
  if (!answer.ok) { notice($("settings-notice"), answer.error, "error"); return; }
  $("settings-file").textContent = answer.file;
  if (answer.sections.length === 0) {
    holder.textContent = "The settings file has no sections yet.";
  }
  for (const section of answer.sections) {
    const card = document.createElement("div");
    card.className = "card";
    const head = document.createElement("div");
    head.className = "section-head";
    const title = document.createElement("h2");
    title.textContent = "[" + section.name + "]";
    head.append(title);
    const table = document.createElement("table");
    table.createTHead().innerHTML = "<tr><th>Key</th><th>Value</th><th></th></tr>";
    const body = table.createTBody();
    for (const item of section.keys) body.append(settingRow(section.name, item.key, item.value));
    card.append(head, table);
    holder.append(card);
  }
}

async function writeSetting(section, key, value) {
  const answer = await call("POST", "/api/settings", { section, key, value });
  if (!answer.ok) { notice($("settings-notice"), answer.error, "error"); return false; }
  const what = value === "" ? "Key " + key + " of [" + section + "] deleted."
             : "Saved " + key + " = " + value + " in [" + section + "].";
  const warnings = answer.warnings || [];
  notice($("settings-notice"), [what, ...warnings].join(" Note: "), warnings.length ? "warning" : undefined);
  await loadSettings();
  return true;
}

$("add-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  if (await writeSetting($("add-section").value, $("add-key").value, $("add-value").value)) {
    $("add-key").value = "";
    $("add-value").value = "";
  }
});

// ---- build ----
let polling = null;
let shownRun = -1;

function showBuild(status) {
  $("found").value = String(status.found ?? 0);
  $("indexed").value = String(status.indexed ?? 0);
  const running = status.state === "running";
  $("start").hidden = running;
  $("abort").hidden = !running;
  $("abort").disabled = !!status.aborting;
  $("build-state").textContent = running ? (status.aborting ? "Aborting…" : "Building…")
                               : status.state === "done" ? "Finished" : "Idle";
  const errors = $("build-errors");
  errors.textContent = "";
  for (const e of status.errors || []) {
    const item = document.createElement("li");
    item.textContent = e;
    errors.append(item);
  }
  if (status.message) {
    notice($("build-message"), status.message.caption + ": " + status.message.text,
           status.message.icon === "error" ? "error" : "");
  } else {
    notice($("build-message"), "");
  }
}

async function pollStatus() {
  const status = await call("GET", "/api/index/status");
  if (!status.ok) return;
  showBuild(status);
  if (status.state === "running") {
    if (!polling) polling = setInterval(pollStatus, 250);
  } else {
    if (polling) { clearInterval(polling); polling = null; }
    if (status.state === "done" && status.message && shownRun !== status.run && shownRun !== -1) {
      showMessage(status.message.caption, status.message.text);  // the closing message
    }
    shownRun = status.run;
  }
}

$("start").addEventListener("click", async () => {
  const answer = await call("POST", "/api/index/start");
  if (!answer.ok) { notice($("build-message"), answer.error, "error"); return; }
  shownRun = answer.run - 1;
  notice($("build-message"), "");
  pollStatus();
});

$("abort").addEventListener("click", async () => {
  // As the dialog's Abort: the run ends and what it indexed so far is saved.
  if (!confirm("Are you sure you want to abort the indexing?\n\nThe documents indexed so far " +
               "are saved as the catalog; the others are left out until the next build.")) return;
  const answer = await call("POST", "/api/index/abort");
  if (!answer.ok) notice($("build-message"), answer.error, "error");
  pollStatus();
});

showView();
