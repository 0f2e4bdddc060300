// The compiled half of the Python package vpscan: the library's sweep, point evaluation and listing
// reader on NumPy buffers. Arguments arrive with their types checked and converted by
// vpscan/__init__.py; the grid's settings are checked here, by the sweep's own check.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "frontier/frontier_limits.hpp"
#include "frontier/frontier_search.hpp"
#include "io/atomic_file.hpp"
#include "io/display_text.hpp"
#include "io/frontier_columns.hpp"
#include "io/frontier_listing_reader.hpp"
#include "io/listing_columns.hpp"
#include "io/listing_format.hpp"
#include "io/listing_reader.hpp"
#include "io/listing_source.hpp"
#include "io/listing_rows.hpp"
#include "io/progress_bar.hpp"
#include "io/scan_listing.hpp"
#include "io/stdio_stream.hpp"
#include "model/mode_names.hpp"
#include "model/point_array.hpp"
#include "model/record_fields.hpp"
#include "sweep/available_threads.hpp"
#include "sweep/fast_sweep.hpp"
#include "sweep/grid_check.hpp"
#include "sweep/grid_limits.hpp"

namespace py = pybind11;

namespace vpscan {
namespace {

static_assert(sizeof(listing_row) == listing_column_count * 8);

// The record's field names, s to P_1.
py::tuple record_field_names() {
  py::tuple out(record_field_count);
  for (std::size_t i = 0; i < record_field_count; ++i)
    out[i] = py::str(record_fields[i].name.data(), record_fields[i].name.size());
  return out;
}

// The columns of a listing row: slot, then vp, s, a_0, ..., gamma_1.
py::tuple listing_column_names() {
  py::tuple out(listing_column_count);
  for (std::size_t i = 0; i < listing_column_count; ++i) {
    const std::string_view name = listing_column_name(i);
    out[i] = py::str(name.data(), name.size());
  }
  return out;
}

// The columns of a frontier row: slot, vp_low, vp_high, status, L, U, gap, the point's but s, boxes.
py::tuple frontier_column_names() {
  py::tuple out(frontier_columns.size());
  for (std::size_t i = 0; i < frontier_columns.size(); ++i)
    out[i] = py::str(frontier_columns[i].data(), frontier_columns[i].size());
  return out;
}

// The mode named "strict" or "accurate" (checked by the caller).
moment_mode moment_of(const std::string& name) {
  return name == "accurate" ? moment_mode::accurate : moment_mode::strict;
}

// The grid arguments of scan(), their types and whole numbers checked by vpscan/__init__.py: the
// axes given (name to lo, hi, count; the others take `points` values over [0, 1]) and the vp window.
struct scan_arguments {
  std::uint32_t points;
  std::size_t slots;
  std::string pairing, moment;
  std::map<std::string, std::tuple<double, double, std::uint32_t>> axes;
  double vp_lo, vp_hi;
};

// Python's repr of x: the text the caller wrote the number as.
std::string repr(double x) { return py::repr(py::float_(x)).cast<std::string>(); }

// A refusal of check_settings worded by scan()'s arguments, the numbers as Python writes them.
std::string argument_problem(const settings_refusal& refusal, const scan_arguments& in, const sweep_settings& s) {
  switch (refusal.field) {
    case settings_field::none:
      return {};
    case settings_field::axis: {
      const std::string name = axis_names[refusal.axis];
      const axis_range& axis = s.axes[refusal.axis];
      const std::string prefix = "axes: " + name + ": ";
      switch (refusal.fault) {
        case settings_fault::outside_unit:
          return prefix + "'" + repr(refusal.upper ? axis.hi : axis.lo) + "' is not in [0, 1]";
        case settings_fault::reversed:
          return prefix + "LO '" + repr(axis.lo) + "' is above HI '" + repr(axis.hi) + "'";
        case settings_fault::one_value:
          return prefix + "the range '" + repr(axis.lo) + ":" + repr(axis.hi) +
                 "' holds one value; fix the axis with " + name + "=" + repr(axis.lo);
        default:
          return "axes: " + refusal.reason;
      }
    }
    case settings_field::slots:
      return "slots: " + refusal.reason;
    case settings_field::vp_window: {
      const std::string window = repr(s.vp_lo) + ":" + repr(s.vp_hi);
      switch (refusal.fault) {
        case settings_fault::outside_unit:
          return std::string("vp_range: ") + (refusal.upper ? "HI: '" + repr(s.vp_hi) : "LO: '" + repr(s.vp_lo)) +
                 "' is not in [0, 1]";
        case settings_fault::reversed:
          return "vp_range: LO '" + repr(s.vp_lo) + "' is not below HI '" + repr(s.vp_hi) + "'";
        case settings_fault::narrow:
          return "vp_range: '" + window + "' is narrower than 1e-12";
        default:
          return "vp_range: " + refusal.reason;
      }
    }
    case settings_field::grid_size:
      break;
  }
  return (in.axes.empty() ? "points: " : "points and axes: ") + refusal.reason;
}

// The sweep's settings: the one place where Python's arguments become the library's settings,
// checked by check_settings. Settings it refuses raise ValueError.
sweep_settings settings_of(const scan_arguments& in) {
  sweep_settings settings = uniform_settings(in.points, in.slots, in.pairing == "crossed", moment_of(in.moment));
  for (const auto& [name, axis] : in.axes) {
    const auto at = std::find(axis_names.begin(), axis_names.end(), name);
    if (at == axis_names.end()) throw py::value_error("axes: '" + name + "' is not an axis");
    settings.axes[static_cast<std::size_t>(at - axis_names.begin())] = {std::get<0>(axis), std::get<1>(axis),
                                                                        std::get<2>(axis)};
  }
  settings.vp_lo = in.vp_lo, settings.vp_hi = in.vp_hi;
  if (const std::string problem = argument_problem(check_settings(settings), in, settings); !problem.empty()) {
    throw py::value_error(problem);
  }
  return settings;
}

// The scan's description as the JSON output gives it: "points" (when every axis is 0:1 with one
// count), "slots", "pairing", "moment", "axes" ({name: {"lo", "hi", "count"}}) and "vp_range".
py::dict description_of(const sweep_settings& settings) {
  py::dict out;
  if (uniform_axes(settings)) out["points"] = settings.axes[axis_a_0].count;
  out["slots"] = settings.slots;
  out["pairing"] = pairing_name(settings.crossed);
  out["moment"] = moment_name(settings.moment);
  py::dict axes;
  for (std::size_t a = 0; a < axis_count; ++a) {
    const axis_range& axis = settings.axes[a];
    axes[axis_names[a]] = py::dict(py::arg("lo") = axis.lo, py::arg("hi") = axis.hi, py::arg("count") = axis.count);
  }
  out["axes"] = axes;
  out["vp_range"] = py::dict(py::arg("lo") = settings.vp_lo, py::arg("hi") = settings.vp_hi);
  return out;
}

// A one-dimensional array of `rows` with the caller's record dtype (88 bytes: int64 slot, ten float64).
py::array rows_array(const std::vector<listing_row>& rows, const py::dtype& dtype) {
  if (dtype.itemsize() != static_cast<py::ssize_t>(sizeof(listing_row))) {
    throw py::value_error("rows dtype must have " + std::to_string(sizeof(listing_row)) + " bytes per row");
  }
  py::array out(dtype, std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows.size())});
  if (!rows.empty()) std::memcpy(out.mutable_data(), rows.data(), rows.size() * sizeof(listing_row));
  return out;
}

// Runs `work` on a worker thread with the GIL released. Every 100 ms (and once at the end) the
// calling thread takes the GIL, runs Python's signal handlers and, when `report` is not None, calls
// report(done(), total). When either raises (Ctrl-C: KeyboardInterrupt), `cancel` is set, the work's
// result is dropped once it has stopped, and the exception propagates as it is.
void run_interruptibly(const std::function<void()>& work, std::atomic<bool>& cancel,
                       const std::function<std::uint64_t()>& done, std::uint64_t total, const py::object& report) {
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool stopped = false;
  bool interrupted = false;
  // With the GIL held: the signal handlers, then the report; false once either has raised.
  const auto poll = [&] {
    if (PyErr_CheckSignals() != 0) return false;
    if (report.is_none()) return true;
    try {
      report(done(), total);
    } catch (py::error_already_set& error) {
      error.restore();
      return false;
    }
    return true;
  };
  {
    const py::gil_scoped_release release;
    std::thread worker([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(mutex);
      stopped = true;
      finished.notify_one();
    });
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopped; })) break;
      }
      if (interrupted) continue;
      const py::gil_scoped_acquire acquire;
      if (!poll()) {
        interrupted = true;
        cancel.store(true);
      }
    }
    worker.join();
  }
  // The exception is still set on this thread: hand it to Python as it is.
  if (interrupted) throw py::error_already_set();
  if (failure) std::rethrow_exception(failure);
  if (!report.is_none() && !poll()) throw py::error_already_set();
}

// scan: (rows, out_of_range, description) of the sweep. `bar`: the library's progress bar on
// standard error; `report`: None or a callable given (units done, units).
py::tuple scan(const scan_arguments& arguments, unsigned threads, bool bar, const py::object& report,
               const py::dtype& dtype) {
  const sweep_settings settings = settings_of(arguments);
  const auto& axes = settings.axes;
  const std::uint64_t units = std::uint64_t{axes[axis_a_0].count} * axes[axis_b_0].count;
  std::atomic<bool> cancel{false};
  std::atomic<std::uint64_t> units_done{0};
  std::optional<sweep_result> result;
  run_interruptibly(
      [&] {
        std::optional<progress_bar> shown;
        if (bar) {
          shown.emplace(stderr, units_done, units,
                        static_cast<double>(axes[axis_beta_0].count) * static_cast<double>(axes[axis_beta_1].count) *
                            static_cast<double>(axes[axis_gamma_0].count));
        }
        result.emplace(parallel_sweep(settings, threads, &units_done, &cancel));
        if (shown) shown->stop();
      },
      cancel, [&] { return units_done.load(); }, units, report);
  return py::make_tuple(rows_array(listing_rows(result->table), dtype), result->out_of_range, description_of(settings));
}

// The frontier's rows as four arrays: slot (uint64), status (0 certified, 1 open, 2 empty), the
// numbers (vp_low, vp_high, L, U, gap, then the point's columns but s; NaN where the listing leaves
// a value out) and boxes (uint64).
constexpr std::size_t frontier_number_count = 5 + frontier_point_column_count;

struct frontier_arrays {
  py::array_t<std::uint64_t> slot;
  py::array_t<std::int8_t> status;
  py::array_t<double> numbers;
  py::array_t<std::uint64_t> boxes;
  explicit frontier_arrays(std::size_t n)
      : slot(static_cast<py::ssize_t>(n)),
        status(static_cast<py::ssize_t>(n)),
        numbers(std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(frontier_number_count)}),
        boxes(static_cast<py::ssize_t>(n)) {}
  // Row i: its slot, status, interval, L, U and gap, point (listing values, s being U) and boxes.
  void set(std::size_t i, std::uint64_t k, slot_status s, double vp_low, double vp_high, double lower,
           const std::optional<listing_row>& point, std::uint64_t box_count) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto at = static_cast<py::ssize_t>(i);
    slot.mutable_at(at) = k;
    status.mutable_at(at) = static_cast<std::int8_t>(s == slot_status::certified ? 0 : s == slot_status::open ? 1 : 2);
    double* row = numbers.mutable_data(at, 0);
    row[0] = vp_low, row[1] = vp_high, row[2] = lower;
    row[3] = point ? point->values[1] : nan;
    row[4] = s == slot_status::empty ? 0.0 : point ? point->values[1] - lower : nan;
    std::size_t column = 5;
    for (std::size_t c = 0; c < listing_value_count; ++c) {
      if (!frontier_holds_s(c)) row[column++] = point ? point->values[c] : nan;
    }
    boxes.mutable_at(at) = box_count;
  }
  py::tuple tuple() const { return py::make_tuple(slot, status, numbers, boxes); }
};

py::tuple arrays_of(const frontier_result& result) {
  frontier_arrays out(result.slots.size());
  for (std::size_t i = 0; i < result.slots.size(); ++i) {
    const frontier_slot& k = result.slots[i];
    std::optional<listing_row> point;
    if (k.point) point = listing_row_of(k.slot, *k.point);
    out.set(i, k.slot, k.status, k.vp_range.lo, k.vp_range.hi, k.lower, point, k.boxes);
  }
  return out.tuple();
}

py::tuple arrays_of(const frontier_read& read) {
  frontier_arrays out(read.rows.size());
  for (std::size_t i = 0; i < read.rows.size(); ++i) {
    const frontier_row& k = read.rows[i];
    out.set(i, k.slot, k.status, k.vp_low, k.vp_high, k.lower, k.point, k.boxes);
  }
  return out.tuple();
}

// frontier: (arrays of the rows, boxes, timed_out) of the search with these settings, their types
// and ranges checked by vpscan/__init__.py. A time limit of 0 is none. Ctrl-C reaches the search
// through its clock, which reads as past every limit once cancelled: each slot then stops at its next
// look at the clock, and the result is dropped.
py::tuple frontier(std::size_t slots, double vp_lo, double vp_hi, bool crossed, double tolerance, unsigned threads,
                   std::uint64_t max_boxes, double time_limit, const py::object& report) {
  sweep_settings window = uniform_settings(2, slots, crossed, moment_mode::accurate);
  window.vp_lo = vp_lo, window.vp_hi = vp_hi;
  if (const std::string problem =
          argument_problem(check_settings(window), scan_arguments{2, slots, {}, {}, {}, vp_lo, vp_hi}, window);
      !problem.empty()) {
    throw py::value_error(problem);
  }
  frontier_settings settings;
  settings.slots = slots, settings.vp_low = vp_lo, settings.vp_high = vp_hi, settings.crossed = crossed;
  settings.tolerance = tolerance, settings.threads = threads, settings.max_boxes = max_boxes;
  // Without a limit of the caller's, the largest the command line takes: the clock is read, so that
  // a cancel reaches the search, and it never runs out first (10^7 s).
  settings.time_limit = time_limit > 0.0 ? time_limit : max_frontier_time_limit;
  frontier_progress progress;
  settings.progress = &progress;
  std::atomic<bool> cancel{false};
  const auto start = std::chrono::steady_clock::now();
  settings.elapsed_seconds = [&cancel, start] {
    if (cancel.load(std::memory_order_relaxed)) return std::numeric_limits<double>::infinity();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::optional<frontier_result> result;
  run_interruptibly([&] { result.emplace(search_frontier(settings)); }, cancel,
                    [&] { return progress.slots_done.load(std::memory_order_relaxed); }, slots, report);
  return py::make_tuple(arrays_of(*result), result->boxes, time_limit > 0.0 && result->timed_out);
}

using input_array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Index of the first element of x outside [0, 1] in C order, or -1.
py::ssize_t first_outside_unit_of(const input_array& x) {
  const std::size_t n = static_cast<std::size_t>(x.size());
  const std::size_t i = first_outside_unit(x.data(), n);
  return i == n ? -1 : static_cast<py::ssize_t>(i);
}

// Evaluates the records of five C-contiguous float64 arrays of one size into `out`, a C-contiguous
// array of that size with 12 float64 fields per element.
void evaluate_into(const input_array& a_0, const input_array& b_0, const input_array& beta_0, const input_array& beta_1,
                   const input_array& gamma_0, bool crossed, const std::string& moment, py::array out) {
  const py::ssize_t n = out.size();
  for (const input_array* x : {&a_0, &b_0, &beta_0, &beta_1, &gamma_0}) {
    if (x->size() != n) throw py::value_error("inputs and output differ in size");
  }
  if (out.itemsize() != static_cast<py::ssize_t>(record_field_count * sizeof(double)) ||
      !(out.flags() & py::array::c_style) || !out.writeable()) {
    throw py::value_error("output must be a writeable C-contiguous array of 12 float64 fields");
  }
  double* target = static_cast<double*>(out.mutable_data());
  const moment_mode mode = moment_of(moment);
  // Blocks of a few tens of milliseconds without the GIL; Python's signal handlers run in between,
  // so Ctrl-C stops a long call (the output is then discarded with the exception).
  constexpr std::size_t block = std::size_t{1} << 18;
  const std::size_t total = static_cast<std::size_t>(n);
  for (std::size_t start = 0; start < total; start += block) {
    const std::size_t count = std::min(block, total - start);
    const point_columns columns{a_0.data() + start, b_0.data() + start, beta_0.data() + start, beta_1.data() + start,
                                gamma_0.data() + start};
    {
      const py::gil_scoped_release release;
      evaluate_columns(count, columns, crossed, mode, target + start * record_field_count);
    }
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
}

// A ValueError with `reason`, escaped as the command line shows it (display_text): control bytes,
// NUL among them, and invalid UTF-8 as \xHH, so the whole message reaches Python.
[[noreturn]] void refuse(const std::string& reason) {
  const std::string shown = display_text(reason);
  PyErr_SetObject(PyExc_ValueError, py::str(shown.data(), shown.size()).ptr());
  throw py::error_already_set();
}

// read: the listing `text`, named `name` (bytes) in errors, parsed without the GIL: ("scan", rows)
// for a scan's listing, ("frontier", arrays) for the frontier's. A listing the readers refuse raises
// ValueError with their reason.
py::tuple read_listing_text(const py::bytes& text, const py::bytes& name, const py::dtype& dtype) {
  const std::string_view bytes = text;
  const std::string label = name;
  std::optional<checked<frontier_read>> frontier_listing;
  std::optional<checked<std::vector<listing_row>>> scan_listing;
  {
    const py::gil_scoped_release release;
    listing_source in(bytes);
    if (is_frontier_listing(in)) {
      frontier_listing.emplace(read_frontier_source(in, label));
    } else {
      scan_listing.emplace(parse_listing_rows(bytes, label));
    }
  }
  if (frontier_listing) {
    if (!frontier_listing->ok()) refuse(frontier_listing->error());
    return py::make_tuple("frontier", arrays_of(**frontier_listing));
  }
  if (!scan_listing->ok()) refuse(scan_listing->error());
  return py::make_tuple("scan", rows_array(**scan_listing, dtype));
}

// save: writes `rows` (a C-contiguous ROW_DTYPE array) with the scan's settings and out_of_range as
// the listing in `format` ("tsv", "csv" or "json") to the file `path` (bytes), through the listing
// writers of vpexplore scan and its atomic output. The records are rebuilt from their inputs and then
// take every listed value from the row, so the file holds the rows' numbers and nothing else.
void save(const py::array& rows, const scan_arguments& arguments, std::uint64_t out_of_range, const std::string& format,
          const py::bytes& path) {
  if (rows.itemsize() != static_cast<py::ssize_t>(sizeof(listing_row)) || !(rows.flags() & py::array::c_style)) {
    throw py::value_error("rows: expected a C-contiguous array of ROW_DTYPE");
  }
  const sweep_settings settings = settings_of(arguments);
  const auto* row = static_cast<const listing_row*>(rows.data());
  const std::size_t n = static_cast<std::size_t>(rows.size());
  sweep_result result{slot_table(settings.slots), out_of_range, false};
  const auto value = [&](const listing_row& r, std::string_view name) {
    for (std::size_t c = 0; c < listing_value_count; ++c) {
      if (listing_field_name(c) == name) return r.values[c];
    }
    return 0.0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const listing_row& r = row[i];
    if (r.slot >= settings.slots || (i > 0 && r.slot <= row[i - 1].slot)) {
      throw py::value_error("rows[" + std::to_string(i) + "]: slot " + std::to_string(r.slot) +
                            " is not above the slot before and below the slots " + std::to_string(settings.slots));
    }
    auto record = std::make_unique<s_vp_tp>(value(r, "a_0"), value(r, "b_0"), value(r, "beta_0"), value(r, "beta_1"),
                                            value(r, "gamma_0"), settings.crossed, settings.moment);
    for (std::size_t c = 0; c < listing_value_count; ++c) {
      const record_field& field = record_fields[listing_field_order[c]];
      (field.scalar != nullptr ? (*record).*field.scalar : ((*record).*field.pair)[field.component]) = r.values[c];
    }
    result.table.offer(static_cast<std::size_t>(r.slot), std::move(record));
  }
  const listing_format chosen = format == "json"  ? listing_format::json
                                : format == "csv" ? listing_format::csv
                                                  : listing_format::tsv;
  const std::string name = path;
  std::string problem;
  {
    const py::gil_scoped_release release;
    checked<atomic_file> file = atomic_file::open(name);
    if (!file.ok()) {
      problem = file.error();
    } else {
      stdio_ostream out(file->stream());
      problem = write_scan_listing(out, chosen, settings, result);
      if (problem.empty()) {
        problem = file->commit();
      } else {
        problem = name + ": " + problem;
      }
    }
  }
  if (!problem.empty()) {
    const std::string shown = display_text(problem);
    PyErr_SetObject(PyExc_OSError, py::str(shown.data(), shown.size()).ptr());
    throw py::error_already_set();
  }
}

}  // namespace
}  // namespace vpscan

PYBIND11_MODULE(_vpscan, m) {
  using namespace vpscan;
  m.doc() = "Compiled core of vpscan; use the functions of the vpscan package.";
  m.attr("__version__") = VPSCAN_VERSION;
  m.attr("record_fields") = record_field_names();
  m.attr("listing_columns") = listing_column_names();
  m.attr("max_points") = max_points;
  m.attr("max_slots") = max_slots;
  m.attr("max_threads") = max_threads;
  m.def("available_threads", &available_threads, "Threads the process may run on.");
  m.attr("max_axis_points") = max_axis_points;
  m.attr("max_frontier_slots") = max_frontier_slots;
  m.attr("min_frontier_tolerance") = min_frontier_tolerance;
  m.attr("max_frontier_tolerance") = max_frontier_tolerance;
  m.attr("min_frontier_boxes") = min_frontier_boxes;
  m.attr("max_frontier_boxes") = max_frontier_boxes;
  m.attr("min_frontier_time_limit") = min_frontier_time_limit;
  m.attr("max_frontier_time_limit") = max_frontier_time_limit;
  m.attr("frontier_columns") = frontier_column_names();
  m.attr("max_listing_bytes") = max_listing_bytes;
  m.def(
      "scan",
      [](std::uint32_t points, std::size_t slots, std::string pairing, std::string moment,
         std::map<std::string, std::tuple<double, double, std::uint32_t>> axes, double vp_lo, double vp_hi,
         unsigned threads, bool bar, const py::object& report, const py::dtype& dtype) {
        return scan({points, slots, std::move(pairing), std::move(moment), std::move(axes), vp_lo, vp_hi}, threads, bar,
                    report, dtype);
      },
      py::arg("points"), py::arg("slots"), py::arg("pairing"), py::arg("moment"), py::arg("axes"), py::arg("vp_lo"),
      py::arg("vp_hi"), py::arg("threads"), py::arg("bar"), py::arg("report"), py::arg("dtype"),
      "Sweeps the grid; returns (rows, out_of_range, description).");
  m.def("frontier", &frontier, py::arg("slots"), py::arg("vp_lo"), py::arg("vp_hi"), py::arg("crossed"),
        py::arg("tolerance"), py::arg("threads"), py::arg("max_boxes"), py::arg("time_limit"), py::arg("report"),
        "Searches the certified frontier; returns ((slot, status, numbers, boxes), boxes, timed_out).");
  m.def(
      "save",
      [](const py::array& rows, std::uint32_t points, std::size_t slots, std::string pairing, std::string moment,
         std::map<std::string, std::tuple<double, double, std::uint32_t>> axes, double vp_lo, double vp_hi,
         std::uint64_t out_of_range, const std::string& format, const py::bytes& path) {
        save(rows, {points, slots, std::move(pairing), std::move(moment), std::move(axes), vp_lo, vp_hi}, out_of_range,
             format, path);
      },
      py::arg("rows"), py::arg("points"), py::arg("slots"), py::arg("pairing"), py::arg("moment"), py::arg("axes"),
      py::arg("vp_lo"), py::arg("vp_hi"), py::arg("out_of_range"), py::arg("format"), py::arg("path"),
      "Writes the rows as a listing file.");
  m.def("first_outside_unit", &first_outside_unit_of, py::arg("x"),
        "Flat index of the first element outside [0, 1] (NaN, infinities), or -1.");
  m.def("evaluate_into", &evaluate_into, py::arg("a_0"), py::arg("b_0"), py::arg("beta_0"), py::arg("beta_1"),
        py::arg("gamma_0"), py::arg("crossed"), py::arg("moment"), py::arg("out"),
        "Writes the record of every point into out.");
  m.def("read", &read_listing_text, py::arg("text"), py::arg("name"), py::arg("dtype"),
        "Parses a listing; returns (\"scan\", rows) or (\"frontier\", arrays).");
}
