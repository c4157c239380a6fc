// Drives `quorvan serve` in headless Chromium as a user would: search with
// Enter, read the hits, follow page 2, change a setting, build the catalog
// while watching the counters, and abort a build. Prints one line
// "browser: N passed, M failed" and exits non-zero on any failure.
//
// The builds are held at a known point, whatever the machine's speed: the
// server is started with a build gate (QUORVAN_BUILD_GATE names a FIFO), at
// which each run waits with its first count of indexed documents on show
// until this test writes to the FIFO and closes it.
//
//   node serve-page.test.mjs QUORVAN_BINARY OUTPUT_FOLDER
// Screenshots go to OUTPUT_FOLDER/serve-results.png and serve-build.png.

import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [quorvan, outputFolder] = process.argv.slice(2);
if (!quorvan || !outputFolder) {
  console.error("usage: node serve-page.test.mjs QUORVAN_BINARY OUTPUT_FOLDER");
  process.exit(2);
}

let passed = 0;
let failed = 0;
function check(name, condition, detail = "") {
  if (condition) passed++;
  else failed++;
  console.log(`${condition ? "ok  " : "FAIL"} ${name}${!condition && detail ? ": " + detail : ""}`);
}

// A private prefix: drive S: is a folder of documents, the settings file and
// the catalog live in the prefix's drive C:.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quorvan-browser-"));
const prefix = path.join(scratch, "prefix");
const docs = path.join(scratch, "docs");
const env = { ...process.env, QUORVAN_PREFIX: prefix };
delete env.windir;
fs.mkdirSync(path.join(docs, "river"), { recursive: true });
fs.mkdirSync(path.join(docs, "filler"), { recursive: true });
const places = ["Abbey", "Bridge", "Crossing", "Delta", "Estuary", "Ford", "Gorge"];
places.forEach((place, i) => {
  fs.writeFileSync(path.join(docs, "river", `${place.toLowerCase()}.txt`),
    `${place} notes. The river runs past the ${place.toLowerCase()} ${"and on ".repeat(i)}to the sea.\n`);
});
// Enough documents that the count a run is held at (its first, 10) is well
// below the final one.
const fillers = 300;
// One document of a word far longer than a result box is wide.
const longWord = "moorings" + "x".repeat(180);
fs.writeFileSync(path.join(docs, "long.txt"), `Tide table ${longWord} and the quay.\n`);
// One document with an accented word (UTF-8, as the tool reads text on Linux).
fs.writeFileSync(path.join(docs, "quay.txt"), "The quay café opens at dawn.\n");
const allDocuments = fillers + places.length + 2;
const fillerText = "Ledger of stores: rope, canvas, tar, nails, lamp oil and biscuits. ".repeat(40);
for (let i = 0; i < fillers; i++) {
  fs.writeFileSync(path.join(docs, "filler", `f${String(i).padStart(5, "0")}.txt`), fillerText + i);
}
const settingsFile = path.join(prefix, "dosdevices", "c:", "QuorVan.ini");

function tool(...args) {
  return execFileSync(quorvan, args, { env, stdio: ["ignore", "pipe", "pipe"] }).toString();
}
tool("drive", "s", docs);
fs.mkdirSync(path.join(prefix, "drive_c", "catalog"), { recursive: true });
tool("config", "set", "index", "Catalog", "c:\\catalog\\");
tool("config", "set", "index", "drives", "S");
tool("config", "set", "ExtensionMap", "txt", "@text");
tool("config", "set", "output", "HitsPerPage", "3");
tool("config", "set", "output", "HitPages", "5");
tool("config", "set", "Divisions", "Opening", "0 30");
tool("index", "--yes");

// The build gate, and a way to let a held run go on. The FIFO is opened
// through the promise API, so that the event loop goes on while the open
// waits for the run to reach the gate.
const gate = path.join(scratch, "build.gate");
execFileSync("mkfifo", [gate]);
const releaseBuild = () => fs.promises.writeFile(gate, "");

// An xdg-open as without a desktop: it finds no program and ends with 3.
const fakeBin = path.join(scratch, "bin");
fs.mkdirSync(fakeBin);
fs.writeFileSync(path.join(fakeBin, "xdg-open"),
  "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", { mode: 0o755 });

// The server, on a free port; it prints its address first.
const server = spawn(quorvan, ["serve", "--port", "0"], {
  env: { ...env, QUORVAN_BUILD_GATE: gate, PATH: `${fakeBin}:${env.PATH}` },
  stdio: ["ignore", "pipe", "inherit"],
});
const address = await new Promise((resolve, reject) => {
  let text = "";
  server.stdout.on("data", (chunk) => {
    text += chunk;
    const match = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
    if (match) resolve(match[0]);
  });
  // A server that never prints its address is ended by scripts/test-browser's
  // time limit; one that ends first is reported here.
  server.on("exit", (code) => reject(new Error(`quorvan serve ended with ${code}`)));
});

const userData = fs.mkdtempSync(path.join(os.tmpdir(), "quorvan-chromium-"));
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  userDataDir: userData,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

const textOf = (page, selector) => page.$eval(selector, (e) => e.textContent);

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 820 });
  const outside = [];
  page.on("request", (r) => { if (!r.url().startsWith(address) && !r.url().startsWith("data:")) outside.push(r.url()); });
  page.on("dialog", (dialog) => {
    // The dialog's question, and what the page's Abort does: it ends the run
    // as the dialog's Abort does.
    const question = "Are you sure you want to abort the indexing?\n\nThe documents indexed so far " +
                     "are saved as the catalog; the others are left out until the next build.";
    check("the abort question is the dialog's and says what is kept", dialog.message() === question, dialog.message());
    dialog.accept();
  });
  // Every wait below is for a state that stays until the test acts; the
  // timeout only turns a hang into a failure.
  page.setDefaultTimeout(60000);

  // Search: focus is in the query box, Enter searches.
  await page.goto(address);
  check("focus starts in the query box", await page.evaluate(() => document.activeElement.id === "q"));
  await page.keyboard.type("river");
  await page.keyboard.press("Enter");
  await page.waitForSelector("#results table");
  const found = await textOf(page, "#results");
  check("the engine's page shows the hits", /Documents found :\s*7/.test(found), found.slice(0, 200));
  const hits = await page.$$eval("#results a[href^='/document?']", (as) => as.map((a) => a.textContent));
  check("three hits on page 1", hits.length === 3, JSON.stringify(hits));
  check("hits are the river notes", hits.every((h) => /^S:\\river\\[a-z]+\.txt$/.test(h)), JSON.stringify(hits));
  check("every hit has an Edit button", (await page.$$("#results input[value=Edit]")).length === 3);
  await page.screenshot({ path: path.join(outputFolder, "serve-results.png"), fullPage: true });

  // A hit's link shows the document through the server.
  const firstLink = await page.$eval("#results a[href^='/document?']", (a) => a.href);
  const shown = await page.evaluate(async (url) => (await fetch(url)).text(), firstLink);
  check("a hit's link shows the document", /river runs past/.test(shown), shown.slice(0, 80));

  // Page 2 through the engine's own link.
  await page.click("#results a[href='javascript:GotoResultPage(2)']");
  await page.waitForFunction(() => /Documents shown :\s*4 - 6/.test(document.querySelector("#results").textContent));
  check("page 2 shows hits 4 to 6", true);

  // The search lives in the address; each hit has its line, the word in bold.
  const addressed = () => Object.fromEntries(new URL(page.url()).searchParams);
  check("the address names the query and page 2", addressed().q === "river" && addressed().page === "2",
        page.url());
  const marked = await page.$$eval("#results .snippet", (lines) => lines.map((line) =>
    ({ text: line.textContent, bold: [...line.querySelectorAll("b")].map((b) => b.textContent) })));
  check("each hit of the page has its line with the word in bold", marked.length === 3 &&
        marked.every((m) => /river runs past/.test(m.text) && m.bold.length === 1 && m.bold[0] === "river"),
        JSON.stringify(marked));
  check("the line's text is no markup", (await page.$$("#results .snippet *:not(b)")).length === 0);

  // Back runs page 1 again; reload runs what the address names.
  await page.goBack();
  await page.waitForFunction(() => /Documents shown :\s*1 - 3/.test(document.querySelector("#results").textContent));
  check("back shows page 1 again", addressed().page === "1", page.url());
  await page.goForward();
  await page.waitForFunction(() => /Documents shown :\s*4 - 6/.test(document.querySelector("#results").textContent));
  await page.reload();
  await page.waitForFunction(() => /Documents shown :\s*4 - 6/.test(document.querySelector("#results").textContent));
  check("reload searches again from the address", await page.$eval("#q", (q) => q.value) === "river");

  // A page past the last one says so instead of repeating the last hit.
  await page.goto(address + "?q=river&page=9");
  await page.waitForSelector("#results .past-end");
  const pastEnd = await textOf(page, "#results");
  check("a page past the end says there are no more hits",
        /There are no more hits: 7 documents found, on 3 pages\./.test(pastEnd) &&
        (await page.$$("#results a[href^='/document?']")).length === 0, pastEnd);
  await page.click("#results .past-end a");
  await page.waitForFunction(() => /Documents shown :\s*7 - 7/.test(document.querySelector("#results").textContent));
  check("the past-the-end notice leads to the last page", addressed().page === "3", page.url());

  // A long word wraps inside the result box.
  await page.goto(address);
  await page.type("#q", "moorings" + "x".repeat(180));
  await page.keyboard.press("Enter");
  await page.waitForSelector("#results .snippet b");
  const widths = await page.$eval("#results", (r) => ({ scroll: r.scrollWidth, client: r.clientWidth }));
  check("a long word wraps instead of widening the results", widths.scroll <= widths.client,
        JSON.stringify(widths));
  // A word without accents finds its accented form unless exact spelling is asked.
  await page.goto(address + "?q=cafe");
  await page.waitForSelector("#results .snippet b");
  check("cafe finds the caf\u00e9 document", /quay\.txt/.test(await textOf(page, "#results")) &&
        await page.$eval("#results .snippet b", (b) => b.textContent) === "caf\u00e9");
  await page.goto(address + "?q=cafe&exact=1");
  await page.waitForFunction(() => /not in the catalog/.test(document.querySelector("#search-notice").textContent));
  check("exact spelling comes from the address to its box", await page.$eval("#exact", (e) => e.checked));
  await page.goto(address + "?q=river&page=2");
  await page.waitForFunction(() => /Documents shown :\s*4 - 6/.test(document.querySelector("#results").textContent));

  // Edit with a path that is no catalog document: refused, with the reason.
  await page.evaluate(() => window.EditDocument("S:/nowhere.txt"));
  await page.waitForSelector("#message[open]");
  check("Edit of a foreign path is refused", /not a document of the catalog/.test(await textOf(page, "#message-text")));
  await page.click("#message-ok");

  // Edit of a hit where no desktop can open it: the page says so, with the reason.
  await page.click("#results input[value=Edit]");
  await page.waitForSelector("#message[open]");
  const failedOpen = `${await textOf(page, "#message-caption")}: ${await textOf(page, "#message-text")}`;
  check("a failed open is reported on the page", /^Error during open: xdg-open could not open the document: no program to open it with was found/.test(failedOpen), failedOpen);
  check("a failed open is not called opening", !/Open/.test(await textOf(page, "#search-notice")),
        await textOf(page, "#search-notice"));
  await page.click("#message-ok");

  // The build view says what happens to searches while a build runs.
  const buildText = await textOf(page, "#view-build p.muted");
  check("the build view says searches are refused", /searches are\s+refused: search again when it has finished/.test(buildText), buildText);

  // Settings: change a value and find it in the file.
  await page.click("nav a[data-view=settings]");
  const input = await page.waitForSelector("input[aria-label='output HitsPerPage']");
  await input.click({ clickCount: 3 });
  await input.type("25");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => /Saved HitsPerPage = 25/.test(document.querySelector("#settings-notice").textContent));
  check("the setting is in the settings file", /HitsPerPage=25/.test(fs.readFileSync(settingsFile, "latin1")));

  // Build: the run is held with its first count on show; a search meanwhile
  // is told the catalog is being built; once let go, the closing message.
  const heldWithACount = () => page.waitForFunction(() =>
    !document.querySelector("#abort").hidden && Number(document.querySelector("#indexed").value) > 0);
  await page.click("nav a[data-view=build]");
  await page.click("#start");
  await heldWithACount();
  await page.screenshot({ path: path.join(outputFolder, "serve-build.png") });
  const held = await page.evaluate(async () => ({
    indexed: Number(document.querySelector("#indexed").value),
    found: Number(document.querySelector("#found").value),
    state: (await (await fetch("/api/index/status")).json()).state,
    search: await (await fetch("/api/search?q=river")).json(),
  }));
  check("the held build shows its counters", held.state === "running" && held.indexed > 0 &&
        held.indexed < allDocuments && held.found >= held.indexed, JSON.stringify(held));
  check("a search during the build is told so", /being built/.test(held.search.error || ""),
        JSON.stringify(held.search));
  await releaseBuild();
  await page.waitForSelector("#message[open]");
  const caption = await textOf(page, "#message-caption");
  const closing = await textOf(page, "#message-text");
  const processed = new RegExp(`^Processed ${allDocuments} documents in \\d+ (minutes and \\d+ )?seconds\\.$`);
  check("the closing message", caption === "Indexing Finished" && processed.test(closing), `${caption}: ${closing}`);
  await page.click("#message-ok");

  // Abort asks first (the dialog handler above answers), the server takes
  // the press while the run is held, and the run ends with the dialog's
  // message once let go.
  await page.click("#start");
  await heldWithACount();
  await page.click("#abort");
  await page.waitForFunction(() => document.querySelector("#abort").disabled);  // "Aborting…"
  await releaseBuild();
  await page.waitForSelector("#message[open]");
  const aborted = `${await textOf(page, "#message-caption")}: ${await textOf(page, "#message-text")}`;
  check("an aborted build says so", aborted === "Indexing: Indexing Aborted", aborted);

  // Narrow screens: nothing wider than the window.
  await page.setViewport({ width: 360, height: 740 });
  await page.click("#message-ok");
  await page.click("nav a[data-view=search]");
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check("usable at 360 pixels wide", overflow <= 0, `${overflow} px too wide`);
  check("no outside resources were requested", outside.length === 0, outside.join(" "));
} catch (error) {
  check("the run went through", false, String(error && error.stack || error));
} finally {
  await browser.close();
  server.kill("SIGTERM");
  fs.rmSync(userData, { recursive: true, force: true });
  fs.rmSync(scratch, { recursive: true, force: true });
}

console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
