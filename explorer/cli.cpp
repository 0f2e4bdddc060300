/*
 * Turns the words of argv into one alternative of parsed_command. Each register_ function binds
 * the strings of a raw_ struct to the options of one subcommand, with checks that run while CLI11
 * parses. Before that, parse_command_line rewrites "help X", settles the subcommand and has its
 * words put in order. After it, rules that span several options are tested, and the matching _of
 * function converts the checked text into typed options. A problem at any of these stages comes
 * back as a usage_error with a hint naming the help command to run.
 */
#include "explorer/cli.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "explorer/cli_arguments.hpp"
#include "explorer/grid_options.hpp"
#include "explorer/help_format.hpp"
#include "explorer/option_checks.hpp"
#include "explorer/shared_options.hpp"
#include "frontier/frontier_limits.hpp"
#include "io/display_text.hpp"
#include "io/number_parse.hpp"

namespace vpscan {

namespace {

// The option values as typed; the validators below have checked them before they are converted.
struct raw_scan {
  // Defaults are kept as text so that they take the same conversion as typed values. CLI11 runs
  // its checks on typed values only, so a default written here must itself be valid: the _of
  // functions would turn a malformed one into 0 without a message. An empty string stands for "not
  // given".
  std::string points = "100", slots = "1000", pairing = "direct", moment = "strict", threads, format = "tsv", output,
              progress = "auto", progress_every, plot, checkpoint, checkpoint_every = "60", resume, part;
  // The order matters, since a later --axis for the same name replaces an earlier one.
  std::vector<std::string> axes;  // --axis values in order
  std::string vp_range;           // empty: [0, 1]
};

struct raw_merge {
  std::vector<std::string> inputs;
  std::string output, format = "tsv";
};

// The values stand in the order a_0, b_0, beta_0, beta_1, gamma_0, the same order as
// point_value_names and the pointer table in point_options_of. An empty string is a value that was
// not typed, which point_values_problem relies on; values[0] may also be "-".
struct raw_point {
  std::array<std::string, 5> values;
  std::string pairing = "direct", moment = "strict", format = "tsv";
};

// Inputs and titles are separate lists, each in command-line order, so the first title belongs to
// the first listing however the two are mixed on the line.
struct raw_plot {
  std::vector<std::string> inputs, titles;
  std::string output, size, xrange, yrange, logscale, panel;
};

// CLI11 takes an empty string from a check as a pass and any other string as the error message, so
// the parser's error text can be returned directly. The empty second argument keeps the check from
// adding a description to the help.
CLI::Validator picture_size_text() {
  return CLI::Validator([](std::string& text) -> std::string { return parse_picture_size(text).error(); }, "");
}

// Shared by --xrange and --yrange. It runs the same parser that plot_request_of uses later, so a
// range that passes here converts there too.
CLI::Validator plot_range_text() {
  return CLI::Validator([](std::string& text) -> std::string { return parse_plot_range(text).error(); }, "");
}

// The values of options their checks have passed.
std::uint64_t count_of(const std::string& text) { return parse_count(text, 0, UINT64_MAX).value_or(0); }
// The bounds are infinite because the option's own check has already applied the real limits. The
// fallback 0 is there to give the expression a value, not to report bad text.
double real_of(const std::string& text) { return parse_real(text, -HUGE_VAL, HUGE_VAL, "").value_or(0); }
// -j: 0 (every core the process may use) when not given.
unsigned threads_of(const std::string& text) { return text.empty() ? 0u : static_cast<unsigned>(count_of(text)); }

// Text other than csv and json falls through to tsv. A new format therefore needs its own line
// here as well as in the option's check, or it would quietly come out as tsv.
listing_format format_of(const std::string& text) {
  if (text == "csv") return listing_format::csv;
  if (text == "json") return listing_format::json;
  return listing_format::tsv;
}

// "auto" has no line of its own: it is what remains once the other three are ruled out.
progress_mode progress_of(const std::string& text) {
  if (text == "always") return progress_mode::always;
  if (text == "never") return progress_mode::never;
  if (text == "log") return progress_mode::log;
  return progress_mode::automatic;
}

// CLI11 keeps references to the strings of raw and writes into them during app.parse, so raw must
// outlive the parse and must not be moved in between. The same holds for the other register_
// functions.
void register_scan(CLI::App& app, raw_scan& raw) {
  CLI::App* scan = app.add_subcommand("scan",
                                      "Sweep the five-dimensional grid and list, per vp slot, the point "
                                      "with the smallest s.");
  // The lower limit is 2 because the step divides by N - 1. With N = 5 the values are 0, 0.25,
  // 0.5, 0.75 and 1.
  scan->add_option("--points", raw.points,
                   "Grid values per axis, i / (N - 1) for i = 0 .. N - 1, on every axis (and --axis range) that "
                   "gives no count of its own; 2 to " +
                       std::to_string(max_points) + " (default 100)")
      ->type_name("N")
      ->check(count_in(2, max_points));
  // Adding 0.5 before truncating rounds to the nearest slot. With M = 1000 over 0:1, vp = 0.25
  // gives 249.75 + 0.5 = 250.25, slot 250, and vp = 1 gives 999.5, slot 999, the last one. With M
  // = 1 the product is 0 and each point lands in slot 0.
  scan->add_option("--slots", raw.slots,
                   "Slot count; a point goes to slot (vp - LO) * ((M - 1) / (HI - LO)) + 0.5, truncated, for the "
                   "--vp-range LO:HI; 1 to " +
                       std::to_string(max_slots) + " (default 1000)")
      ->type_name("M")
      ->check(count_in(1, max_slots));
  // An option bound to a vector would by default go on taking the words that follow it.
  // expected(1) and allow_extra_args(false) limit each --axis to one value, while TakeAll lets the
  // option be repeated and keeps the values in order. TakeAll is also the mark by which
  // take_last_of_repeated leaves this option alone.
  scan->add_option("--axis", raw.axes,
                   "Sweep axis NAME (a_0, b_0, beta_0, beta_1, gamma_0) over N values from LO to HI (0 <= LO < HI <= "
                   "1; N 2 to " +
                       std::to_string(max_axis_points) +
                       ", default --points), or fix it at V; repeatable, per name the last wins; the grid (the "
                       "product of the counts) has at most " +
                       std::to_string(max_grid_points) + " points")
      ->type_name("NAME=LO:HI[:N]|NAME=V")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(checked_by(check_axis_option));
  add_vp_range_option(*scan, raw.vp_range,
                      "Spread the slots over vp in [LO, HI] (0 <= LO < HI <= 1, HI - LO at least 1e-12; default 0:1)");
  add_pairing_option(*scan, raw.pairing);
  add_moment_option(*scan, raw.moment);
  add_threads_option(*scan, raw.threads);
  add_format_option(*scan, raw.format, "Output format: tsv (the programs' listing), csv or json (default tsv)");
  add_output_option(*scan, raw.output);
  add_progress_options(*scan, raw.progress, raw.progress_every);
  add_plot_option(*scan, raw.plot, "the frontier (smallest s per vp slot)");
  scan->add_option("--checkpoint", raw.checkpoint,
                   "Save the scan's state into FILE (which must not exist yet), atomically, every --checkpoint-every "
                   "seconds and when stopped by SIGINT, SIGTERM or SIGHUP")
      ->type_name("FILE")
      ->check(file_name());
  scan->add_option("--checkpoint-every", raw.checkpoint_every, "Seconds between checkpoints, 0.001 to 1e6 (default 60)")
      ->type_name("SECONDS")
      ->check(seconds());
  scan->add_option("--resume", raw.resume,
                   "Continue the scan saved in FILE, with its settings; it keeps checkpointing into FILE")
      ->type_name("FILE")
      ->check(file_name());
  // The check covers the form K/N only. That a part also needs a checkpoint file, and takes no
  // listing options, depends on other options and is tested in parse_command_line after the parse.
  scan->add_option("--part", raw.part,
                   "Sweep only part K of N (N 2 to " + std::to_string(max_parts) +
                       ") of the scan's units, on the whole scan's grid, into the checkpoint (needs --checkpoint or "
                       "--resume; no listing: vpexplore merge makes it from all N parts)")
      ->type_name("K/N")
      ->check(checked_by(check_part_option));
}

void register_merge(CLI::App& app, raw_merge& raw) {
  CLI::App* merge = app.add_subcommand("merge",
                                       "Merge the parts of a scan (the checkpoints of vpexplore scan --part K/N, "
                                       "all N of them) into the scan's listing.");
  // Being bound to a vector, the positional takes one or more files. required() asks for at least
  // one; the number of parts is not compared with N here.
  merge->add_option("PART", raw.inputs, "The parts' checkpoints, each part once")->type_name("")->required()->check(file_name());
  add_format_option(*merge, raw.format, "Output format: tsv (the programs' listing), csv or json (default tsv)");
  add_output_option(*merge, raw.output);
}

// Entry i names the same value as raw_point::values[i] and axis_names[i]. The three must stay in
// step, or the help and the "is required" messages would name the wrong value.
constexpr const char* point_value_names[] = {"A0", "B0", "BETA0", "BETA1", "GAMMA0"};

// The help of point: its usage line names the five values plainly, since B0 to GAMMA0 are required
// unless A0 is "-" (checked after parsing), which CLI11's marks cannot say.
class point_help_formatter : public help_formatter {
 public:
  using help_formatter::help_formatter;
  // CLI11 would put a positional that is not marked required in square brackets. Returning the
  // bare name makes the usage line read A0 B0 BETA0 BETA1 GAMMA0.
  std::string make_option_usage(const CLI::Option* option) const override { return option->get_name(); }
};

void register_point(CLI::App& app, raw_point& raw) {
  CLI::App* point = app.add_subcommand("point",
                                       "Evaluate one model point and print every field of its record "
                                       "(%.17g, exact round trip).");
  // Replaces the formatter that this subcommand took over from the app when it was added; the
  // other subcommands keep the shared one.
  point->formatter(std::make_shared<point_help_formatter>(help_width()));
  // A0 alone may be "-"; the others are required unless it is (checked after parsing).
  point
      ->add_option(point_value_names[0], raw.values[0],
                   "a_0, in [0, 1]; or - alone: read points from standard input, five numbers a line, or CSV under a "
                   "header naming a_0, b_0, beta_0, beta_1 and gamma_0 in any order")
      ->type_name("")
      ->required()
      ->check(fraction_or_input());
  // Starts at 1 because A0 is registered above with a check that also lets "-" through. These four
  // are left without required(), since CLI11 would then refuse "point -" before
  // point_values_problem could look at it.
  for (std::size_t i = 1; i < raw.values.size(); ++i) {
    point->add_option(point_value_names[i], raw.values[i], std::string(axis_names[i]) + ", in [0, 1]")
        ->type_name("")
        ->check(fraction());
  }
  add_pairing_option(*point, raw.pairing);
  add_moment_option(*point, raw.moment);
  add_format_option(*point, raw.format,
                    "Output format: tsv (name<TAB>value lines; with -: a header line, then a row per point), csv "
                    "(with - only) or json (one object a line) (default tsv)");
}

void register_plot(CLI::App& app, raw_plot& raw) {
  CLI::App* plot = app.add_subcommand("plot",
                                      "Draw the frontier (smallest s per vp slot) of listings into a "
                                      "picture, one curve per listing, by gnuplot.");
  // The names carry no check of their own, so "-" can stand for standard input, and a name that
  // cannot be read comes to light when the plot command uses it.
  plot->add_option("LISTING", raw.inputs,
                   "Listing files, tsv (the programs' listing), csv or json (vpexplore scan's and vpexplore "
                   "frontier's); - is standard input; every name after -- is a listing, even one that begins with a dash")
      ->type_name("")
      ->required();
  plot->add_option("-o,--output", raw.output,
                   "The picture; its extension names the format: .png, .svg or .pdf (by gnuplot) or .html (a page to "
                   "explore in a browser)")
      ->type_name("FILE")
      ->required()
      ->check(file_name());
  // One value per use, as for --axis. Otherwise "--title A run.tsv" would take run.tsv as a second
  // title and leave the plot without that listing.
  plot->add_option("--title", raw.titles,
                   "Legend entry of the next listing in order; give it once per listing (default: the file name)")
      ->type_name("T")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  plot->add_option("--size", raw.size,
                   "Picture size in pixels, each side " + std::to_string(min_picture_side) + " to " +
                       std::to_string(max_picture_side) + " (default " + std::to_string(default_picture_width) + "x" +
                       std::to_string(default_picture_height) + ")")
      ->type_name("WxH")
      ->check(picture_size_text());
  plot->add_option("--xrange", raw.xrange, "Show vp from LO to HI only (default: all the data)")
      ->type_name("LO:HI")
      ->check(plot_range_text());
  plot->add_option("--yrange", raw.yrange, "Show s from LO to HI only (default: all the data)")
      ->type_name("LO:HI")
      ->check(plot_range_text());
  plot->add_option("--logscale", raw.logscale, "Logarithmic axis: y (s; points with s <= 0 are left out)")
      ->type_name("y")
      ->check(one_of({"y"}));
  plot->add_option("--panel", raw.panel,
                   "A second panel under the plot, on a logarithmic axis: gap (U - L of each frontier listing) or "
                   "excess (each scan listing's s over the first frontier listing's L in the same slot)")
      ->type_name("gap|excess")
      ->check(one_of({"gap", "excess"}));
}

// What CLI11 cannot check: the four values after A0 are required, unless A0 is "-", which takes
// none; csv is for "-" only.
std::string point_values_problem(const raw_point& raw) {
  // A0 decides the mode for the whole command: "-" reads points from standard input, anything else
  // is the first of five numbers.
  const bool from_input = raw.values[0] == "-";
  // Stops at the first problem, in the order of the arguments. "point 0.1 0.2" reports "BETA0 is
  // required", and "point - 0.5" reports "unexpected argument '0.5'".
  for (std::size_t i = 1; i < raw.values.size(); ++i) {
    if (from_input && !raw.values[i].empty()) return "unexpected argument '" + raw.values[i] + "'";
    if (!from_input && raw.values[i].empty()) return std::string(point_value_names[i]) + " is required";
  }
  // Whether csv is allowed depends on A0, which the check on --format cannot see, so it is settled
  // here once both are known.
  if (!from_input && raw.format == "csv") return "--format: 'csv' is not one of tsv, json (csv is for point -)";
  return {};
}

moment_mode moment_of(const std::string& text) {
  return text == "accurate" ? moment_mode::accurate : moment_mode::strict;
}

// Gives a complete conversion of the simple options but not of the grid: the settings start out
// uniform on each axis, and the caller must still run apply_grid_options for --axis and --vp-range
// and fill in given and axes_given.
scan_options scan_options_of(const raw_scan& raw) {
  scan_options options;
  options.settings =
      uniform_settings(static_cast<std::uint32_t>(count_of(raw.points)), static_cast<std::size_t>(count_of(raw.slots)),
                       raw.pairing == "crossed", moment_of(raw.moment));
  options.threads = threads_of(raw.threads);
  options.format = format_of(raw.format);
  options.output_path = raw.output;
  options.progress = progress_of(raw.progress);
  options.progress_every = raw.progress_every;
  options.plot_path = raw.plot;
  options.checkpoint_path = raw.checkpoint;
  options.checkpoint_every = parse_seconds(raw.checkpoint_every).value_or(0);
  options.resume_path = raw.resume;
  // Without --part the member keeps its default, which stands for the whole scan.
  if (!raw.part.empty()) options.part = parse_part_option(raw.part).value_or(scan_part{});
  return options;
}

point_options point_options_of(const raw_point& raw) {
  point_options options;
  options.from_input = raw.values[0] == "-";
  // Pointers in the order of raw_point::values, so that one loop can fill five separately named
  // members. Swapping two entries would swap two coordinates without any error.
  double* fields[] = {&options.a_0, &options.b_0, &options.beta_0, &options.beta_1, &options.gamma_0};
  for (std::size_t i = 0; i < raw.values.size(); ++i) {
    // With "-" the text is not a number, so the five members are left at 0.
    if (!options.from_input) *fields[i] = parse_fraction(raw.values[i]).value_or(0);
  }
  options.crossed = raw.pairing == "crossed";
  options.moment = moment_of(raw.moment);
  options.format = format_of(raw.format);
  return options;
}

plot_request plot_request_of(const raw_plot& raw) {
  plot_request request;
  request.inputs = raw.inputs;
  request.titles = raw.titles;
  request.picture.output = raw.output;
  // An absent --size leaves the width and height that picture already holds, so the default size
  // is not repeated here.
  if (!raw.size.empty()) {
    const picture_size size = parse_picture_size(raw.size).value_or(picture_size{});
    request.picture.width = size.width, request.picture.height = size.height;
  }
  // Each pair ties an option's text to the range it fills. Pointers are used because the elements
  // of a braced list are const, while the range pointed to can still be written. An empty text
  // leaves its range as it was, which means all the data.
  for (const auto& [text, range] : {std::pair{&raw.xrange, &request.axes.x}, std::pair{&raw.yrange, &request.axes.y}}) {
    if (!text->empty()) *range = parse_plot_range(*text).value_or(plot_range{});
  }
  request.axes.log_y = raw.logscale == "y";
  request.panel = raw.panel == "gap"      ? plot_panel_kind::gap
                  : raw.panel == "excess" ? plot_panel_kind::excess
                                          : plot_panel_kind::none;
  return request;
}

// `vpexplore frontier`: its raw option values, their checks and their conversion.
struct raw_frontier {
  // Here vp_range starts as "0:1", not empty as in raw_scan, because frontier_options_of parses it
  // without testing for an empty string. time_limit does start empty, and that means no limit was
  // given.
  std::string slots = "1000", vp_range = "0:1", pairing = "direct", tolerance = "1e-9", threads, format = "tsv", output,
              plot, max_boxes = "4000000", time_limit, progress = "auto", progress_every, certificate, verify, checkpoint,
              checkpoint_every = "60", resume, verify_with = "project";
};

void register_frontier(CLI::App& app, raw_frontier& raw) {
  CLI::App* f = app.add_subcommand("frontier",
                                   "Per vp slot, the smallest s over the whole box [0, 1]^5 with a proof: a point "
                                   "attaining U and a certified lower bound L.");
  f->add_option("--slots", raw.slots, "Slot count M, 1 to " + limit_text(max_frontier_slots) + " (default 1000)")
      ->type_name("M")
      ->check(count_in(min_frontier_slots, max_frontier_slots));
  // With M = 1000 over 0:1, slot 500 takes vp from 499.5 / 999 = 0.5 up to about 0.501. The first
  // and last slots are half as wide, since the window cuts them off: slot 0 ends at 0.5 / 999,
  // about 0.0005.
  add_vp_range_option(
      *f, raw.vp_range,
      "The slot window: slot k takes vp with trunc((vp - LO) (M - 1) / (HI - LO) + 0.5) = k (default 0:1)");
  add_pairing_option(*f, raw.pairing);
  f->add_option("--tolerance", raw.tolerance,
                "Stop refining a slot when U - L <= T; " + limit_text(min_frontier_tolerance) + " to " +
                    limit_text(max_frontier_tolerance) + " (default 1e-9)")
      ->type_name("T")
      ->check(real_in(min_frontier_tolerance, max_frontier_tolerance));
  add_threads_option(*f, raw.threads);
  f->add_option("--max-boxes", raw.max_boxes,
                "Budget per slot: boxes evaluated, " + limit_text(min_frontier_boxes) + " to " +
                    limit_text(max_frontier_boxes) + " (default 4000000)")
      ->type_name("N")
      ->check(count_in(min_frontier_boxes, max_frontier_boxes));
  f->add_option("--time-limit", raw.time_limit,
                "Budget of the whole run in seconds, " + limit_text(min_frontier_time_limit) + " to " +
                    limit_text(max_frontier_time_limit) + " (default none); the result then depends on timing")
      ->type_name("S")
      ->check(real_in(min_frontier_time_limit, max_frontier_time_limit));
  add_format_option(*f, raw.format, "Output format: tsv, csv or json (default tsv)");
  add_output_option(*f, raw.output);
  add_plot_option(*f, raw.plot, "the band L..U against vp");
  add_progress_options(*f, raw.progress, raw.progress_every);
  // The option is kept in a variable because --verify names it in excludes() below. It has to be
  // registered first, and CLI11 then refuses the two together in whichever order they are typed.
  CLI::Option* certificate =
      f->add_option("--certificate", raw.certificate,
                    "Also write into FILE, atomically, each slot's L and the boxes its search set aside, from which "
                    "--verify re-proves L")
          ->type_name("FILE")
          ->check(file_name());
  f->add_option("--verify", raw.verify,
                "Search nothing: re-prove each slot's L from the certificate FILE written with the same --slots, "
                "--vp-range and --pairing; exit 0 only when every L is re-proved")
      ->type_name("FILE")
      ->check(file_name())
      ->excludes(certificate);
  f->add_option("--verify-with", raw.verify_with,
                "The enclosures --verify re-proves each box with: project (the search's own), mpfr (an "
                "independent MPFR evaluation, tens of times slower) or both (default project)")
      ->type_name("project|mpfr|both")
      ->check(CLI::IsMember({"project", "mpfr", "both"}));
  f->add_option("--checkpoint", raw.checkpoint,
                "Save the finished slots into FILE (which must not exist yet), atomically, every --checkpoint-every "
                "seconds and when stopped by SIGINT, SIGTERM or SIGHUP")
      ->type_name("FILE")
      ->check(file_name());
  f->add_option("--checkpoint-every", raw.checkpoint_every, "Seconds between checkpoints, 0.001 to 1e6 (default 60)")
      ->type_name("SECONDS")
      ->check(seconds());
  f->add_option("--resume", raw.resume,
                "Continue the search saved in FILE, with its settings; it keeps checkpointing into FILE")
      ->type_name("FILE")
      ->check(file_name());
}

// Unlike a scan, a frontier needs no second step for its settings: the window is parsed here. The
// caller adds only the list of options given, after it has tested the rules between options.
frontier_options frontier_options_of(const raw_frontier& raw) {
  frontier_options options;
  frontier_settings& s = options.settings;
  s.slots = static_cast<std::size_t>(count_of(raw.slots));
  const vp_window_option window = parse_vp_range_option(raw.vp_range).value_or(vp_window_option{});
  s.vp_low = window.lo, s.vp_high = window.hi;
  s.crossed = raw.pairing == "crossed";
  s.tolerance = real_of(raw.tolerance);
  s.threads = threads_of(raw.threads);
  s.max_boxes = count_of(raw.max_boxes);
  // Set only when given, so that otherwise the settings keep their own value for a run without a
  // limit.
  if (!raw.time_limit.empty()) s.time_limit = real_of(raw.time_limit);
  options.format = format_of(raw.format);
  options.output_path = raw.output;
  options.plot_path = raw.plot;
  options.progress = progress_of(raw.progress);
  options.progress_every = raw.progress_every;
  options.certificate_path = raw.certificate;
  options.verify_path = raw.verify;
  options.verify_with = raw.verify_with == "mpfr"   ? check_arithmetic::mpfr
                        : raw.verify_with == "both" ? check_arithmetic::both
                                                    : check_arithmetic::project;
  options.checkpoint_path = raw.checkpoint;
  options.checkpoint_every = parse_seconds(raw.checkpoint_every).value_or(0);
  options.resume_path = raw.resume;
  return options;
}

// Single-valued options given more than once take their last value, as GNU tools do; options
// that collect a value per use (--title, or any list) keep their own policy, and the footer of
// each subcommand's help says which is which.
void take_last_of_repeated(CLI::App& app) {
  // The filter that accepts everything is needed: without one, CLI11 returns the subcommands seen
  // in a parse, and nothing has been parsed yet.
  for (CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    std::vector<std::string> repeatable;
    for (CLI::Option* option : command->get_options()) {
      // Passes over positionals, and over options that can stand without a value, such as --help.
      if (option->get_positional() || option->get_items_expected_min() == 0) continue;
      const CLI::MultiOptionPolicy policy = option->get_multi_option_policy();
      // Catches options that take several values at once as well as --axis and --title, which take
      // one value per use but are marked TakeAll.
      if (option->get_items_expected_max() > 1 || policy == CLI::MultiOptionPolicy::TakeAll) {
        repeatable.push_back(option->get_name());
      } else if (policy == CLI::MultiOptionPolicy::Throw) {
        // Throw is CLI11's default policy and makes a repeated option an error. Only that default
        // is replaced, so a policy set on purpose at registration survives.
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
      }
    }
    std::string footer = "An option given more than once takes its last value";
    for (std::size_t i = 0; i < repeatable.size(); ++i) {
      // Testing i == 0 first lets a single name get "except" and not "and". Three names A, B, C
      // give ", except A, B and C"; for plot the footer ends "except --title, which may be
      // repeated."
      footer += (i == 0 ? ", except " : i + 1 == repeatable.size() ? " and " : ", ") + repeatable[i];
    }
    command->footer(footer + (repeatable.empty() ? "." : ", which may be repeated."));
  }
}

// The subcommands' names as a phrase: "scan, point or plot".
std::string subcommand_list(const CLI::App& app) {
  const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
  std::string names;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // The names come in the order of registration, so the phrase is "scan, point, plot, frontier
    // or merge".
    names += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i]->get_name();
  }
  return names;
}

// "unknown subcommand 'WORD'", naming the closest subcommand or else all of them.
std::string unknown_subcommand(const CLI::App& app, const std::string& word) {
  std::string best;
  // Starting at 3 with a strict comparison below means that a suggestion is at most two edits
  // away.
  std::size_t best_distance = 3;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    const std::string& name = command->get_name();
    const std::size_t distance = edit_distance(word, name);
    // Asks for three typed characters per edit, so that a short word does not match by chance.
    // "pont" is one edit from "point" and 3 <= 4, so it is suggested; a word two edits away needs
    // at least six characters. On a tie the subcommand registered first stays.
    if (distance < best_distance && distance * 3 <= word.size()) {
      best_distance = distance;
      best = name;
    }
  }
  return "unknown subcommand '" + word + "' " +
         (best.empty() ? "(" + subcommand_list(app) + ")" : "(did you mean '" + best + "'?)");
}

// The project's one-line reason for a parse error CLI11 raised, from the error's type and the
// parser's state; CLI11's own words only where they are already in that form (a check's message
// behind the option's name).
std::string reason_of(const CLI::ParseError& error, const CLI::App& command) {
  // Names the first required option without a value, in order of registration: "plot run.tsv"
  // gives "--output is required". If none is found, because something other than an option is
  // missing, control falls through to CLI11's own text.
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    for (const CLI::Option* option : command.get_options()) {
      if (option->get_required() && option->count() == 0) return option->get_name() + " is required";
    }
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // Reports the first leftover word only, which keeps the reason to one line however many there
    // are.
    const std::vector<std::string> extra = command.remaining(true);
    if (!extra.empty()) return "unexpected argument '" + extra.front() + "'";
  }
  return error.what();
}

}  // namespace

parsed_command parse_command_line(int argc, const char* const* argv) {
  CLI::App app("Explore the two-component model: grid scans, single points and frontier plots.", "vpexplore");
  // Must come before the register_ calls, since a CLI11 subcommand copies its parent's formatter
  // when it is added.
  app.formatter(std::make_shared<help_formatter>(help_width()));
  app.set_version_flag("-V,--version", "vpexplore " VPSCAN_VERSION, "Print the version and exit");
  app.require_subcommand(1);

  // The subcommands; each adds its options and fills its raw values.
  raw_scan scan;
  raw_point point;
  raw_plot plot;
  raw_frontier frontier;
  raw_merge merge;
  register_scan(app, scan);
  register_point(app, point);
  register_plot(app, plot);
  register_frontier(app, frontier);
  register_merge(app, merge);
  // Must follow the register_ calls: it changes the options that exist at this moment, and one
  // added later would still fail when repeated.
  take_last_of_repeated(app);
  app.footer("Run 'vpexplore help SUBCOMMAND' (or 'vpexplore SUBCOMMAND --help') for a subcommand's options.");

  // The reason may quote words from the command line, so it goes through display_text.
  // help_command is passed without "--help", which is added here: "vpexplore scan" becomes "Run
  // 'vpexplore scan --help' for more information."
  const auto failure = [](const std::string& reason, const std::string& help_command) {
    return usage_error{display_text(reason), "Run '" + help_command + " --help' for more information."};
  };
  // Skips argv[0], but with argc = 0 both ends are argv, and the list is empty without reading
  // past the array.
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (args.empty()) return failure("a subcommand is required (" + subcommand_list(app) + ")", "vpexplore");
  // "help [SUBCOMMAND]" is "[SUBCOMMAND] --help"; "help help" is the help of vpexplore.
  if (args.front() == "help") {
    if (args.size() > 2) return failure("unexpected argument '" + args[2] + "'", "vpexplore");
    const auto named = [&app](const std::string& name) {
      return !app.get_subcommands([&name](const CLI::App* s) { return s->get_name() == name; }).empty();
    };
    // The name is tested before the rewrite, so that "help pont" gets the message with the closest
    // subcommand.
    if (args.size() == 2 && args[1] != "help" && !named(args[1])) {
      return failure(unknown_subcommand(app, args[1]), "vpexplore");
    }
    // After the rewrite, help requests take the same path through CLI11 as a typed --help, so both
    // give the same text.
    args = args.size() == 2 && args[1] != "help" ? std::vector<std::string>{args[1], "--help"}
                                                 : std::vector<std::string>{"--help"};
  }
  // A reference into args, so it may be bound only now that the help rewrite has replaced the
  // contents, and args must not change from here on. words is a copy for that reason.
  const std::string& first = args.front();
  CLI::App* command = nullptr;
  for (CLI::App* sub : app.get_subcommands([&first](const CLI::App* s) { return s->get_name() == first; }))
    command = sub;
  std::vector<std::string> words = args;
  if (command != nullptr) {
    const arranged_arguments arranged = arrange_arguments(*command, {args.begin() + 1, args.end()});
    if (!arranged.problem.empty()) return failure(arranged.problem, "vpexplore " + first);
    // Keeps the subcommand's name in front and replaces the rest with the arranged words, since
    // arrange_arguments was given only what follows the name.
    words.resize(1);
    words.insert(words.end(), arranged.words.begin(), arranged.words.end());
  } else if (first.size() < 2 || first.front() != '-' || first == "--") {
    // Reached for an ordinary word, and also for an empty word, "-" and "--", none of which can be
    // an option of vpexplore itself.
    return failure(unknown_subcommand(app, first), "vpexplore");
  } else if (app.get_option_no_throw(first.substr(0, first.find('='))) == nullptr) {
    // Before a subcommand only the help and version flags exist.
    return failure(unknown_option(app, first), "vpexplore");
  }

  try {
    std::vector<std::string> reversed(words.rbegin(), words.rend());  // CLI11 takes the words last first
    app.parse(reversed);
  } catch (const CLI::Success& request) {  // --help or --version
    // CLI11 reports help and version requests as exceptions, and Success derives from ParseError,
    // so its handler has to stand first. exit() does not end the process: it writes the text into
    // the stream it is given and returns a status.
    std::ostringstream out, err;
    app.exit(request, out, err);
    return help_request{out.str()};
  } catch (const CLI::ParseError& error) {
    if (command == nullptr) return failure(reason_of(error, app), "vpexplore");
    return failure(reason_of(error, *command), "vpexplore " + command->get_name());
  }
  if (app.got_subcommand("scan")) {
    scan_options options = scan_options_of(scan);
    // Runs after scan_options_of because it works on the settings made there. The count from
    // --points is passed again as the default for an --axis range without its own N.
    if (std::string problem = apply_grid_options(static_cast<std::uint32_t>(count_of(scan.points)), scan.axes,
                                                 scan.vp_range, options.settings);
        !problem.empty()) {
      return failure(problem, "vpexplore scan");
    }
    const CLI::App& scan_command = *app.get_subcommand("scan");
    // Uses count() and not the text, because defaults fill the same strings: "--points 100" counts
    // as given although it equals the default.
    for (const char* name : {"--points", "--axis", "--vp-range", "--slots", "--pairing", "--moment"}) {
      if (scan_command.get_option(name)->count() > 0) options.given.emplace_back(name);
    }
    for (const std::string& text : scan.axes) {
      for (std::size_t a = 0; a < axis_count; ++a) {
        // Compares the part before "=", so "b_0=0.2:0.8:50" marks b_0. Naming an axis twice sets
        // the same flag again.
        if (text.substr(0, text.find('=')) == axis_names[a]) options.axes_given[a] = true;
      }
    }
    // checkpoint_every holds "60" even when nothing was typed, so only the count shows that the
    // user asked for it.
    if (scan_command.get_option("--checkpoint-every")->count() > 0 && scan.checkpoint.empty() && scan.resume.empty()) {
      return failure("--checkpoint-every needs --checkpoint or --resume", "vpexplore scan");
    }
    if (!scan.part.empty()) {
      if (scan.checkpoint.empty() && scan.resume.empty()) {
        return failure("--part needs --checkpoint or --resume: a part's result is its checkpoint", "vpexplore scan");
      }
      for (const char* name : {"--output", "--format", "--plot"}) {
        // The format has a default too, so again the count decides: a part refuses even "--format
        // tsv", since it writes no listing at all.
        if (scan_command.get_option(name)->count() > 0) {
          return failure(std::string("--part: a part writes no listing, so ") + (name == std::string("--output") ? "-o" : name) +
                             " has no use (vpexplore merge writes the listing of all parts)",
                         "vpexplore scan");
        }
      }
    }
    return options;
  }
  if (app.got_subcommand("merge")) return merge_options{merge.inputs, merge.output, format_of(merge.format)};
  if (app.got_subcommand("plot")) return plot_request_of(plot);
  if (app.got_subcommand("frontier")) {
    const CLI::App& frontier_command = *app.get_subcommand("frontier");
    // A resumed search goes on saving into its file, so --resume counts as checkpointing just as
    // --checkpoint does.
    const bool checkpointed = !frontier.checkpoint.empty() || !frontier.resume.empty();
    if (frontier_command.get_option("--checkpoint-every")->count() > 0 && !checkpointed) {
      return failure("--checkpoint-every needs --checkpoint or --resume", "vpexplore frontier");
    }
    // A checkpoint keeps the finished slots' results, not the boxes a certificate lists.
    if (checkpointed && !frontier.certificate.empty()) {
      return failure("--certificate cannot be written by a checkpointed search (--checkpoint, --resume)",
                     "vpexplore frontier");
    }
    if (checkpointed && !frontier.verify.empty()) {
      return failure("--verify searches nothing, so it takes no --checkpoint or --resume", "vpexplore frontier");
    }
    frontier_options options = frontier_options_of(frontier);
    for (const char* name : {"--slots", "--vp-range", "--pairing", "--tolerance", "--max-boxes"}) {
      if (frontier_command.get_option(name)->count() > 0) options.given.emplace_back(name);
    }
    return options;
  }
  // CLI11 has required exactly one subcommand and the other four have returned above, so this is
  // point. A new subcommand needs its own branch before this line. The test comes before the
  // conversion because value_or(0) there would hide a missing value.
  if (std::string problem = point_values_problem(point); !problem.empty()) {
    return failure(problem, "vpexplore point");
  }
  return point_options_of(point);
}

}  // namespace vpscan
