// SPDX-License-Identifier: MIT
#include "historian/dashboard_page.h"

// Holds the dashboard as one HTML page with its own style and script. The script loads the
// stations from /api/stations and opens a WebSocket to /live; both feed take(), which stores each
// station under its ID and has render() redraw the cards. A click on a card calls showTrend(),
// which fetches the readings of each channel on that card and hands them to plot(). The script
// shares the station map, the server clock offset, the chosen station and the trend range among
// these functions.
const char* const kDashboardPage = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>KVX stations</title>
<style>
body { font-family: sans-serif; margin: 0; background: #f4f5f7; color: #1d2330; }
header { background: #1d2330; color: #fff; padding: 10px 16px; display: flex; gap: 16px; align-items: baseline; }
header h1 { font-size: 18px; margin: 0; }
#link { font-size: 13px; color: #9fb3c8; }
main { display: flex; flex-wrap: wrap; gap: 12px; padding: 12px; }
.station { background: #fff; border: 1px solid #cfd6e0; border-radius: 6px; padding: 8px 10px; min-width: 320px; cursor: pointer; }
.station.alarm { border: 2px solid #c62828; }
.station h2 { font-size: 15px; margin: 0 0 4px 0; display: flex; gap: 8px; align-items: center; }
.state { font-size: 11px; padding: 1px 6px; border-radius: 8px; color: #fff; }
.state.online { background: #2e7d32; } .state.offline { background: #757575; } .state.unknown { background: #9e9e9e; }
.meta { font-size: 12px; color: #555; margin-bottom: 4px; }
table { border-collapse: collapse; font-size: 13px; width: 100%; }
th, td { padding: 2px 6px; text-align: right; } th { color: #555; font-weight: normal; border-bottom: 1px solid #ddd; }
td.unit, th.unit { text-align: left; }
tr.stale td { color: #999; }
.alarms { margin-top: 4px; font-size: 12px; }
.alarms div { color: #c62828; }
.alarms div.unacknowledged { font-weight: bold; background: #ffebee; }
.event { font-size: 12px; color: #555; margin-top: 4px; white-space: pre-wrap; overflow-wrap: anywhere; }
#trend { display: none; background: #fff; margin: 0 12px 12px; padding: 8px; border: 1px solid #cfd6e0; border-radius: 6px; }
#trend canvas { width: 100%; height: 320px; }
#trend button { margin-right: 4px; }
</style>
</head>
<body>
<header><h1>KVX stations</h1><span id="link">connecting…</span></header>
<section id="trend"><div><strong id="trend-title"></strong>
<button data-range="3600">hour</button><button data-range="86400">day</button><button data-range="604800">week</button>
<button id="trend-close">close</button></div><canvas id="trend-canvas" width="1200" height="320"></canvas></section>
<main id="stations"></main>
<script>
"use strict";
const stations = new Map();
let serverOffset = 0;
let chosen = null;
let range = 3600;

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}
function num(v) { return v === null || v === undefined ? "—" : String(v); }
function age(seconds) {
  if (seconds < 60) return Math.max(0, Math.round(seconds)) + " s";
  if (seconds < 3600) return Math.round(seconds / 60) + " min";
  return Math.round(seconds / 3600) + " h";
}
function draw(s) {
  const nowS = (Date.now() + serverOffset) / 1000;
  const card = el("div", "station");
  card.dataset.station = s.station;
  if (s.alarms.length) card.classList.add("alarm");
  const title = el("h2");
  title.appendChild(el("span", "id", s.station));
  const state = s.online === null ? "unknown" : s.online ? "online" : "offline";
  title.appendChild(el("span", "state " + state, state));
  card.appendChild(title);
  card.appendChild(el("div", "meta", [s.model, s.port, s.version ? "v" + s.version : ""].filter(x => x).join(" · ")));
  const table = el("table");
  const head = el("tr");
  for (const h of ["CH", "PV", "SV", "unit", "age"]) head.appendChild(el("th", h === "unit" ? "unit" : "", h));
  table.appendChild(head);
  for (const c of s.channels) {
    const row = el("tr");
    const seconds = nowS - c.time;
    if (seconds > 5 || !c.fresh) row.classList.add("stale");
    row.appendChild(el("td", "", String(c.channel)));
    row.appendChild(el("td", "pv", num(c.pv)));
    row.appendChild(el("td", "sv", num(c.sv)));
    row.appendChild(el("td", "unit", c.unit === "per" ? "%" : c.unit));
    row.appendChild(el("td", "age", age(seconds)));
    table.appendChild(row);
  }
  card.appendChild(table);
  const alarms = el("div", "alarms");
  for (const a of s.alarms) {
    const line = el("div", a.acknowledged ? "" : "unacknowledged",
      "CH" + a.channel + " " + a.rule + " since " + new Date(a.since * 1000).toLocaleString([], {hour12: false}) +
      (a.acknowledged ? " (acknowledged)" : ""));
    alarms.appendChild(line);
  }
  card.appendChild(alarms);
  if (s.event) {
    card.appendChild(el("div", "event", new Date(s.event.time * 1000).toLocaleTimeString([], {hour12: false}) + " " + s.event.text));
  }
  card.addEventListener("click", () => showTrend(s.station));
  return card;
}
function render() {
  const main = document.getElementById("stations");
  const ids = Array.from(stations.keys()).sort();
  main.replaceChildren(...ids.map(id => draw(stations.get(id))));
}
function take(update) {
  serverOffset = update.now - Date.now();
  for (const s of update.stations) stations.set(s.station, s);
  render();
}
function connect() {
  const ws = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/live");
  const link = document.getElementById("link");
  ws.onopen = () => { link.textContent = "live"; };
  ws.onmessage = e => take(JSON.parse(e.data));
  ws.onclose = () => { link.textContent = "reconnecting…"; setTimeout(connect, 1000); };
}
async function showTrend(id) {
  chosen = id;
  document.getElementById("trend").style.display = "block";
  document.getElementById("trend-title").textContent = id + " ";
  const s = stations.get(id);
  const to = Math.floor((Date.now() + serverOffset) / 1000);
  const from = to - range;
  const series = [];
  for (const c of (s ? s.channels : [])) {
    // encodeURIComponent, not URLSearchParams: its "+" for a blank would not read back as one.
    const q = "station=" + encodeURIComponent(id) + "&channel=" + c.channel +
      "&from=" + encodeURIComponent(new Date(from * 1000).toISOString()) +
      "&to=" + encodeURIComponent(new Date(to * 1000).toISOString());
    const r = await fetch("/api/readings?" + q);
    if (r.ok) series.push(await r.json());
  }
  if (chosen === id) plot(series, from, to);
}
const colours = ["#1565c0", "#c62828", "#2e7d32", "#ef6c00", "#6a1b9a", "#00838f", "#4e342e", "#ad1457"];
function plot(series, from, to) {
  const canvas = document.getElementById("trend-canvas");
  const g = canvas.getContext("2d");
  g.clearRect(0, 0, canvas.width, canvas.height);
  let lo = Infinity, hi = -Infinity;
  for (const s of series) for (const p of s.points) { if (p[1] !== null) { lo = Math.min(lo, p[1]); hi = Math.max(hi, p[1]); } }
  if (!isFinite(lo)) { g.fillText("no readings in this range", 20, 20); return; }
  if (hi === lo) { hi += 1; lo -= 1; }
  const x = t => 40 + (t - from) / (to - from) * (canvas.width - 50);
  const y = v => canvas.height - 20 - (v - lo) / (hi - lo) * (canvas.height - 30);
  g.fillStyle = "#555";
  g.fillText(String(hi), 2, 12);
  g.fillText(String(lo), 2, canvas.height - 22);
  series.forEach((s, i) => {
    g.strokeStyle = colours[(s.channel - 1) % 8];
    g.beginPath();
    let started = false;
    for (const p of s.points) {
      if (p[1] === null) { started = false; continue; }
      if (started) g.lineTo(x(p[0]), y(p[1])); else g.moveTo(x(p[0]), y(p[1]));
      started = true;
    }
    g.stroke();
    g.fillStyle = g.strokeStyle;
    g.fillText("CH" + s.channel + (s.rollup ? " (per-minute mean)" : ""), 50 + i * 150, canvas.height - 4);
  });
}
for (const b of document.querySelectorAll("#trend button[data-range]")) {
  b.addEventListener("click", () => { range = Number(b.dataset.range); if (chosen) showTrend(chosen); });
}
document.getElementById("trend-close").addEventListener("click", () => {
  chosen = null; document.getElementById("trend").style.display = "none";
});
fetch("/api/stations").then(r => r.json()).then(take);
connect();
setInterval(render, 1000);
</script>
</body>
</html>
)page";
