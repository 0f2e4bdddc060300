// The HTML picture's own code: the page's data (the JSON element "vpscan-data", written by
// explorer/html_plot.cpp) drawn with uPlot, with pan and zoom, a tooltip per point and the legend
// toggling curves. Every number shown is the listing's own text; every text from a listing is put
// into the page as text (textContent), never as markup.
(function () {
  "use strict";
  const data = JSON.parse(document.getElementById("vpscan-data").textContent);
  const colours = ["#7b2cbf", "#009e73", "#e69f00", "#56b4e9", "#d55e00", "#cc79a7", "#0072b2", "#777777"];
  const dashes = [[], [8, 4], [2, 3], [10, 3, 2, 3], [4, 4], [1, 4]];
  const band_fills = ["rgba(158,202,225,0.6)", "rgba(253,174,107,0.6)", "rgba(161,217,155,0.6)", "rgba(188,189,220,0.6)"];
  const band_edges = ["#08519c", "#a63603", "#006d2c", "#54278f"];

  // A point set: its legend label, points {x, y, fields} in x order, the names of its fields and its style.
  function point_set(label, rows, x, y, names, style) {
    const points = rows.map((row) => {
      const fields = row.split("\t");
      return { slot: Number(fields[0]), x: Number(fields[x]), y: Number(fields[y]), fields: fields };
    });
    points.sort((p, q) => p.x - q.x);
    return Object.assign({ label: label, points: points, names: names }, style);
  }

  // uPlot's aligned table of `sets`: one x array over every set's points, a y array per set (undefined
  // where the set has no point, spanned; null at a set's empty slots, a break in its line).
  function aligned(sets, log_y) {
    const tables = sets.map((set) => {
      const xs = [], ys = [];
      set.points.forEach((p, i) => {
        const before = set.points[i - 1];
        if (before !== undefined && p.slot > before.slot + 1 && p.x > before.x) {
          xs.push((before.x + p.x) / 2);
          ys.push(null);
        }
        xs.push(p.x);
        ys.push(log_y && !(p.y > 0) ? null : p.y);
      });
      return [xs, ys];
    });
    return uPlot.join(tables, tables.map(() => [1, 1]));
  }

  // The series options of each set.
  function series_of(sets) {
    return [{ label: data.x_label }].concat(
      sets.map((set) => ({
        label: set.label,
        stroke: set.colour,
        width: set.width,
        dash: set.dash,
        spanGaps: false,
        points: { size: 6, stroke: set.colour, fill: set.colour },
      }))
    );
  }

  // Wheel zooms around the pointer, a drag with Shift held pans, a plain drag zooms into its box
  // (uPlot's own), a double click or the reset button shows everything again.
  function pan_and_zoom(u, log_y) {
    const forward = (scale, v) => (scale === "y" && log_y ? Math.log10(v) : v);
    const back = (scale, v) => (scale === "y" && log_y ? Math.pow(10, v) : v);
    function zoom(scale, at, factor) {
      const s = u.scales[scale], c = forward(scale, at);
      const lo = forward(scale, s.min), hi = forward(scale, s.max);
      u.setScale(scale, { min: back(scale, c - (c - lo) * factor), max: back(scale, c + (hi - c) * factor) });
    }
    u.over.addEventListener(
      "wheel",
      (e) => {
        e.preventDefault();
        const r = u.over.getBoundingClientRect();
        const factor = e.deltaY < 0 ? 0.8 : 1.25;
        zoom("x", u.posToVal(e.clientX - r.left, "x"), factor);
        zoom("y", u.posToVal(e.clientY - r.top, "y"), factor);
      },
      { passive: false }
    );
    u.over.addEventListener(
      "mousedown",
      (e) => {
        if (!e.shiftKey) return;
        e.stopPropagation();
        e.preventDefault();
        let last = [e.clientX, e.clientY];
        const move = (m) => {
          for (const [scale, delta, size] of [
            ["x", m.clientX - last[0], u.over.clientWidth],
            ["y", m.clientY - last[1], u.over.clientHeight],
          ]) {
            const s = u.scales[scale], lo = forward(scale, s.min), hi = forward(scale, s.max);
            const shift = ((scale === "x" ? -delta : delta) / size) * (hi - lo);
            u.setScale(scale, { min: back(scale, lo + shift), max: back(scale, hi + shift) });
          }
          last = [m.clientX, m.clientY];
        };
        const up = () => {
          document.removeEventListener("mousemove", move);
          document.removeEventListener("mouseup", up);
        };
        document.addEventListener("mousemove", move);
        document.addEventListener("mouseup", up);
      },
      true
    );
  }

  // The tooltip: the point nearest the pointer (within 12 pixels) of the shown sets, with every field.
  const tip = document.getElementById("tip");
  function nearest(u, sets, left, top) {
    let best = null;
    const at = u.posToVal(left, "x");
    sets.forEach((set, k) => {
      if (!u.series[k + 1].show) return;
      const pts = set.points;
      let lo = 0, hi = pts.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (pts[mid].x < at) lo = mid + 1;
        else hi = mid;
      }
      for (let i = Math.max(0, lo - 25); i < Math.min(pts.length, lo + 25); ++i) {
        if (!(pts[i].y > 0) && u.scales.y.distr === 3) continue;
        const dx = u.valToPos(pts[i].x, "x") - left, dy = u.valToPos(pts[i].y, "y") - top;
        const d = Math.hypot(dx, dy);
        if (d <= 12 && (best === null || d < best.d)) best = { d: d, set: set, point: pts[i] };
      }
    });
    return best;
  }
  function show_tip(u, sets, left, top) {
    const found = left < 0 ? null : nearest(u, sets, left, top);
    if (found === null) {
      tip.hidden = true;
      return;
    }
    tip.replaceChildren();
    const head = document.createElement("div");
    head.className = "tip-title";
    head.textContent = found.set.label;
    const table = document.createElement("table");
    found.set.names.forEach((name, i) => {
      const row = table.insertRow();
      const th = document.createElement("th");
      th.textContent = name;
      row.appendChild(th);
      row.insertCell().textContent = found.point.fields[i];
    });
    tip.append(head, table);
    tip.hidden = false;
    const r = u.over.getBoundingClientRect();
    const x = r.left + window.scrollX + u.valToPos(found.point.x, "x");
    const y = r.top + window.scrollY + u.valToPos(found.point.y, "y");
    tip.style.left = Math.min(x + 14, window.scrollX + document.documentElement.clientWidth - tip.offsetWidth - 4) + "px";
    tip.style.top = y + 14 + "px";
  }

  // A chart of `sets` in `element`, showing x_range and y_range ([lo, hi]) when given, else all.
  function chart(element, title, y_label, sets, log_y, x_range, y_range, height, bands, on_x) {
    const opts = {
      title: title,
      width: data.width,
      height: height,
      scales: { x: { time: false }, y: { distr: log_y ? 3 : 1 } },
      axes: [{ label: data.x_label }, { label: y_label, size: 80 }],
      series: series_of(sets),
      bands: bands,
      legend: { live: false },
      cursor: { drag: { x: true, y: true, uni: 20 }, points: { show: false } },
      hooks: {
        setCursor: [(u) => show_tip(u, sets, u.cursor.left, u.cursor.top)],
        setScale: [(u, key) => key === "x" && on_x && on_x(u)],
      },
    };
    const u = new uPlot(opts, aligned(sets, log_y), element);
    u.shown = () => {
      u.setData(u.data, true);
      if (x_range) u.setScale("x", { min: x_range[0], max: x_range[1] });
      if (y_range) u.setScale("y", { min: y_range[0], max: y_range[1] });
    };
    u.shown();
    pan_and_zoom(u, log_y);
    u.over.addEventListener("mouseleave", () => (tip.hidden = true));
    return u;
  }

  // The main plot: each band's U and L (shaded between them), then the curves.
  const sets = [], bands = [];
  data.bands.forEach((band, i) => {
    const style = (dash) => ({ colour: band_edges[i % band_edges.length], width: 1.5, dash: dash });
    sets.push(point_set(band.label + ": U", band.rows, 1, 2, data.band_columns, style([])));
    sets.push(point_set(band.label + ": L", band.rows, 1, 11, data.band_columns, style([6, 4])));
    bands.push({ series: [sets.length - 1, sets.length], fill: band_fills[i % band_fills.length] });
  });
  data.curves.forEach((c, i) => {
    sets.push(
      point_set(c.label, c.rows, 1, 2, data.columns.slice(0, c.rows.length ? c.rows[0].split("\t").length : 0), {
        colour: colours[i % colours.length],
        width: Math.max(2.2 - 0.6 * i, 0.8),
        dash: dashes[i % dashes.length],
      })
    );
  });
  const main_height = data.panel ? Math.round(data.height * 0.6) : data.height;
  let panel = null, panel_sets = [];
  // The panel shows the vp the plot above shows.
  const follow = (u) => panel && panel.setScale("x", { min: u.scales.x.min, max: u.scales.x.max });
  const plot = chart(document.getElementById("plot"), data.title, data.y_label, sets, data.axes.log_y, data.axes.x,
                     data.axes.y, main_height, bands, follow);
  if (data.panel) {
    panel_sets = data.panel.series.map((s, i) =>
      point_set(s.label, s.rows, 1, 2, data.panel.columns, {
        colour: colours[i % colours.length],
        width: Math.max(2.2 - 0.6 * i, 0.8),
        dash: dashes[i % dashes.length],
      })
    );
    panel = chart(document.getElementById("panel"), data.panel.title, data.panel.y_label, panel_sets, true, null, null,
                  data.height - main_height, [], null);
    follow(plot);
  }
  const show_all = () => {
    plot.shown();
    follow(plot);
  };
  document.getElementById("reset").addEventListener("click", show_all);
  plot.over.addEventListener("dblclick", () => setTimeout(show_all, 0));
  window.vpscanPlot = { plot: plot, panel: panel, sets: sets, panel_sets: panel_sets };
})();
