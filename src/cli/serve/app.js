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
let shownSearch = null;  // the address's search part of the search shown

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
  if ($("exact").checked) query.set("exact", "1");
  const mode = $("date-mode").value;
  if (mode) query.set(mode, $("days").value.trim());
  return query;
}

// Blanks as %20: a '+' would reach the server as it is.
function queryString(parameters) {
  return [...parameters].map(([k, v]) => encodeURIComponent(k) + "=" + encodeURIComponent(v)).join("&");
}

// The search's address: the form's fields and the page, so that back,
// reload and a bookmark run the same search.
function addressOf(parameters) {
  return location.pathname + "?" + queryString(parameters) + location.hash;
}

async function search(query, page, remember = true) {
  const parameters = new URLSearchParams(query);
  parameters.set("page", String(page));
  shownSearch = "?" + queryString(parameters);
  if (remember && location.search !== shownSearch) history.pushState(null, "", addressOf(parameters));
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
  if (answer.pastEnd) {
    showPastEnd(results, answer);
    return;
  }
  results.innerHTML = answer.page;  // the engine's page, as it renders it
  addSnippets(results, answer.hits || []);
  linkDocuments(results);
}

// A page past the last one: the engine's page would repeat the last hit.
function showPastEnd(results, answer) {
  results.textContent = "";
  const text = document.createElement("p");
  text.className = "past-end";
  text.append("There are no more hits: " + answer.found + " documents found, on " +
              answer.pages + (answer.pages === 1 ? " page. " : " pages. "));
  const last = document.createElement("a");
  last.href = "javascript:GotoResultPage(" + answer.pages + ")";
  last.textContent = "Show the last page";
  text.append(last);
  results.append(text);
}

// Each hit's line of its document under its block of the engine's page, the
// query's words in bold. The marks are byte offsets in the UTF-8 text.
function snippetNode(hit) {
  const line = document.createElement("div");
  line.className = "snippet" + (hit.snippetKind === "found" ? "" : " said");
  const bytes = new TextEncoder().encode(hit.snippet || "");
  const text = (from, to) => new TextDecoder().decode(bytes.subarray(from, to));
  let from = 0;
  for (const [begin, end] of hit.marks || []) {
    if (!(begin >= from && end >= begin && end <= bytes.length)) continue;
    line.append(text(from, begin));
    const word = document.createElement("b");
    word.textContent = text(begin, end);
    line.append(word);
    from = end;
  }
  line.append(text(from, bytes.length));
  return line;
}

function addSnippets(results, hits) {
  const blocks = results.querySelectorAll("input[value='Edit']");
  hits.forEach((hit, i) => {
    const cell = blocks[i] && blocks[i].closest("td");
    if (cell) cell.append(snippetNode(hit));
  });
}

// The form as the address gives it; false when the address holds no query.
function formFromAddress() {
  const parameters = new URLSearchParams(location.search);
  if (!parameters.has("q")) return false;
  $("q").value = parameters.get("q");
  const where = parameters.get("where") || "";
  const select = $("where");
  if (where && ![...select.options].some((o) => o.value === where)) {
    select.add(new Option(where, where));
  }
  select.value = where;
  $("distance").value = parameters.get("distance") || "";
  $("apart").checked = parameters.get("apart") === "1";
  $("exact").checked = parameters.get("exact") === "1";
  const mode = ["newer", "older"].find((m) => parameters.has(m)) || "";
  $("date-mode").value = mode;
  if (mode) $("days").value = parameters.get(mode);
  return true;
}

function pageOfAddress() {
  const page = Number(new URLSearchParams(location.search).get("page"));
  return Number.isInteger(page) && page >= 1 ? page : 1;
}

// Back, forward and reload run the search the address names.
function searchFromAddress() {
  if (location.search === shownSearch) return;  // only the view changed
  if (formFromAddress()) {
    search(queryFromForm(), pageOfAddress(), false);
  } else {
    lastQuery = shownSearch = null;
    $("results").innerHTML = "";
    notice($("search-notice"), "");
  }
}
window.addEventListener("popstate", searchFromAddress);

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
searchFromAddress();
