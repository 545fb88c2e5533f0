#include "internal/platform/http/metrics_page.hpp"

namespace platform::http {

// Everything the page needs is inline: it loads nothing from other sites.
const std::string_view kMetricsPage = R"html(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Метрики сервера</title>
<style>
  body { margin: 0; padding: 1.5rem; background: #f6f7f9; color: #222;
         font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; }
  h1 { font-size: 1.4rem; margin: 0 0 1rem; }
  .grid { display: grid; grid-template-columns: repeat(auto-fit, minmax(420px, 1fr)); gap: 1rem; }
  .card { background: #fff; border-radius: 8px; padding: 1rem; box-shadow: 0 1px 3px rgba(0,0,0,.12); }
  .card h2 { font-size: 1rem; margin: 0 0 .5rem; display: flex; justify-content: space-between; }
  .card h2 span { font-weight: normal; color: #555; font-size: .9rem; }
  canvas { width: 100%; height: 200px; display: block; }
  .legend { font-size: .8rem; color: #555; margin-top: .3rem; }
  .legend i { display: inline-block; width: .8rem; height: .8rem; border-radius: 2px;
              margin: 0 .3rem 0 .8rem; vertical-align: -1px; }
  #status { font-size: .85rem; color: #a00; min-height: 1.2em; }
</style>
</head>
<body>
<h1>Метрики сервера</h1>
<div id="status"></div>
<div class="grid">
  <div class="card"><h2>ЦП, % <span id="cpu-now"></span></h2><canvas id="cpu"></canvas>
    <div class="legend"><i style="background:#2b7bd6"></i>процесс<i style="background:#e07a1f"></i>система</div></div>
  <div class="card"><h2>Память <span id="ram-now"></span></h2><canvas id="ram"></canvas>
    <div class="legend"><i style="background:#2b7bd6"></i>процесс<i style="background:#e07a1f"></i>система</div></div>
  <div class="card"><h2>Время ответа, мс <span id="rt-now"></span></h2><canvas id="rt"></canvas>
    <div class="legend"><i style="background:#2b7bd6"></i>замер браузера</div></div>
  <div class="card"><h2>Соединения <span id="conns-now"></span></h2><canvas id="conns"></canvas>
    <div class="legend"><i style="background:#2b7bd6"></i>процесс<i style="background:#e07a1f"></i>система</div></div>
</div>
<script>
(function () {
  "use strict";
  var KEEP = 60, COLORS = ["#2b7bd6", "#e07a1f"];
  var series = { cpu: [[], []], ram: [[], []], rt: [[]], conns: [[], []] };

  function bytes(n) {
    var units = ["Б", "КиБ", "МиБ", "ГиБ", "ТиБ"], i = 0;
    while (n >= 1024 && i < units.length - 1) { n /= 1024; i++; }
    return n.toFixed(i ? 1 : 0) + " " + units[i];
  }
  function plain(n) { return (Math.round(n * 10) / 10).toString(); }

  function draw(id, lines, format) {
    var canvas = document.getElementById(id), ratio = window.devicePixelRatio || 1;
    var w = canvas.clientWidth, h = canvas.clientHeight;
    canvas.width = w * ratio; canvas.height = h * ratio;
    var g = canvas.getContext("2d");
    g.scale(ratio, ratio);
    g.clearRect(0, 0, w, h);
    var max = 0;
    lines.forEach(function (l) { l.forEach(function (v) { if (v > max) max = v; }); });
    max = max > 0 ? max * 1.15 : 1;
    var left = 64, top = 8, bottom = h - 18, width = w - left - 8;
    g.font = "11px system-ui, sans-serif"; g.fillStyle = "#777"; g.strokeStyle = "#e3e3e3";
    g.lineWidth = 1;
    for (var k = 0; k <= 4; k++) {
      var y = bottom - (bottom - top) * k / 4;
      g.beginPath(); g.moveTo(left, y); g.lineTo(left + width, y); g.stroke();
      g.fillText(format(max * k / 4), 4, y + 4);
    }
    lines.forEach(function (l, n) {
      if (!l.length) return;
      g.strokeStyle = COLORS[n]; g.lineWidth = 2; g.beginPath();
      l.forEach(function (v, i) {
        var x = left + width * (i + KEEP - l.length) / (KEEP - 1);
        var y = bottom - (bottom - top) * v / max;
        if (i) g.lineTo(x, y); else g.moveTo(x, y);
      });
      g.stroke();
    });
  }

  function push(line, v) { line.push(v); if (line.length > KEEP) line.shift(); }

  function show(d, ms) {
    push(series.cpu[0], d.pid.cpu); push(series.cpu[1], d.os.cpu);
    push(series.ram[0], d.pid.ram); push(series.ram[1], d.os.ram);
    push(series.rt[0], ms);
    push(series.conns[0], d.pid.conns); push(series.conns[1], d.os.conns);
    document.getElementById("cpu-now").textContent =
      plain(d.pid.cpu) + " / " + plain(d.os.cpu) + " · нагрузка " + plain(d.os.load_avg);
    document.getElementById("ram-now").textContent =
      bytes(d.pid.ram) + " / " + bytes(d.os.ram) + " из " + bytes(d.os.total_ram);
    document.getElementById("rt-now").textContent = plain(ms);
    document.getElementById("conns-now").textContent = d.pid.conns + " / " + d.os.conns;
    redraw();
  }

  function redraw() {
    draw("cpu", series.cpu, plain);
    draw("ram", series.ram, bytes);
    draw("rt", series.rt, plain);
    draw("conns", series.conns, plain);
  }

  function tick() {
    var started = performance.now();
    fetch(location.pathname, { headers: { "Accept": "application/json" }, cache: "no-store",
                               credentials: "same-origin" })
      .then(function (r) { if (!r.ok) throw new Error("HTTP " + r.status); return r.json(); })
      .then(function (d) {
        document.getElementById("status").textContent = "";
        show(d, performance.now() - started);
      })
      .catch(function (e) { document.getElementById("status").textContent = "Нет данных: " + e.message; });
  }

  window.addEventListener("resize", redraw);
  tick();
  setInterval(tick, 2800);
})();
</script>
</body>
</html>
)html";

}  // namespace platform::http
