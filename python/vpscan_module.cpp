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
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "io/listing_columns.hpp"
#include "io/listing_reader.hpp"
#include "io/listing_rows.hpp"
#include "io/progress_bar.hpp"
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

// Runs the sweep on a worker thread with the GIL released. Every 100 ms the calling thread takes the
// GIL and runs Python's signal handlers; when one raises (Ctrl-C: KeyboardInterrupt), the sweep is
// cancelled, its partial result dropped, and the exception propagates.
sweep_result interruptible_sweep(const sweep_settings& settings, unsigned threads, bool progress) {
  std::atomic<bool> cancel{false};
  std::atomic<std::uint64_t> units_done{0};
  std::optional<sweep_result> result;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool interrupted = false;
  {
    py::gil_scoped_release release;
    std::optional<progress_bar> bar;
    const auto& axes = settings.axes;
    if (progress) {
      bar.emplace(stderr, units_done, std::uint64_t{axes[axis_a_0].count} * axes[axis_b_0].count,
                  static_cast<double>(axes[axis_beta_0].count) * static_cast<double>(axes[axis_beta_1].count) *
                      static_cast<double>(axes[axis_gamma_0].count));
    }
    std::thread worker([&] {
      try {
        result.emplace(parallel_sweep(settings, threads, &units_done, &cancel));
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(mutex);
      done = true;
      finished.notify_one();
    });
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) break;
      }
      if (interrupted) continue;
      const py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() != 0) {
        interrupted = true;
        cancel.store(true);
      }
    }
    worker.join();
    if (bar) bar->stop();
  }
  // The handler's exception is still set on this thread: hand it to Python as it is.
  if (interrupted) throw py::error_already_set();
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

// scan: (rows, out_of_range, description) of the sweep.
py::tuple scan(const scan_arguments& arguments, unsigned threads, bool progress, const py::dtype& dtype) {
  const sweep_settings settings = settings_of(arguments);
  const sweep_result result = interruptible_sweep(settings, threads, progress);
  return py::make_tuple(rows_array(listing_rows(result.table), dtype), result.out_of_range, description_of(settings));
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

// read: the rows of the listing open on `fd`, named `name`, read without the GIL. A listing the
// reader refuses raises ValueError with its message.
py::array read_rows(int fd, const std::string& name, const py::dtype& dtype) {
  const checked<std::vector<listing_row>> rows = [&] {
    const py::gil_scoped_release release;
    return read_listing_rows(fd, name);
  }();
  if (!rows.ok()) throw py::value_error(rows.error());
  return rows_array(*rows, dtype);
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
  m.def(
      "scan",
      [](std::uint32_t points, std::size_t slots, std::string pairing, std::string moment,
         std::map<std::string, std::tuple<double, double, std::uint32_t>> axes, double vp_lo, double vp_hi,
         unsigned threads, bool progress, const py::dtype& dtype) {
        return scan({points, slots, std::move(pairing), std::move(moment), std::move(axes), vp_lo, vp_hi}, threads,
                    progress, dtype);
      },
      py::arg("points"), py::arg("slots"), py::arg("pairing"), py::arg("moment"), py::arg("axes"), py::arg("vp_lo"),
      py::arg("vp_hi"), py::arg("threads"), py::arg("progress"), py::arg("dtype"),
      "Sweeps the grid; returns (rows, out_of_range, description).");
  m.def("first_outside_unit", &first_outside_unit_of, py::arg("x"),
        "Flat index of the first element outside [0, 1] (NaN, infinities), or -1.");
  m.def("evaluate_into", &evaluate_into, py::arg("a_0"), py::arg("b_0"), py::arg("beta_0"), py::arg("beta_1"),
        py::arg("gamma_0"), py::arg("crossed"), py::arg("moment"), py::arg("out"),
        "Writes the record of every point into out.");
  m.def("read", &read_rows, py::arg("fd"), py::arg("name"), py::arg("dtype"),
        "Reads the listing open on fd; returns its rows.");
}
