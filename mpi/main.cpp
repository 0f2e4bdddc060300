// vpexplore-mpi: vpexplore with its scans and frontier searches spread over MPI ranks (mpirun -n R
// vpexplore-mpi scan ...).
// The same subcommands, options, output and exit statuses; rank 0 alone prints and writes files, and
// runs the subcommands other than scan and frontier by itself.

#include <mpi.h>

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "explorer/cli.hpp"
#include "explorer/run_command.hpp"
#include "explorer/scan_command.hpp"
#include "io/atomic_file.hpp"
#include "io/error_line.hpp"
#include "io/interrupt.hpp"
#include "io/standard_descriptors.hpp"
#include "mpi/command_agreement.hpp"
#include "mpi/rank_frontier.hpp"
#include "mpi/rank_messages.hpp"
#include "mpi/rank_scan.hpp"

namespace vpscan {
namespace {

int rank_count(MPI_Comm comm) {
  int size = 1;
  MPI_Comm_size(comm, &size);
  return size;
}

// Rank 0: the command, as vpexplore runs it, with the scan spread over the ranks.
int lead(const parsed_command& command, MPI_Comm comm) {
  return run_command(
      command,
      [comm](const scan_options& parsed) {
        bool started = false;
        const int status = run_scan_with(parsed, std::cout, std::cerr,
                                         [&](const scan_options& options, scan_start& start, std::ostream& err) {
                                           started = true;
                                           scan_outcome outcome = lead_scan(options, start, err, comm);
                                           // The sweep is complete: a stop changes nothing, the output is
                                           // written and the status is the writing's.
                                           if (std::holds_alternative<sweep_result>(outcome)) ignore_stop_signals();
                                           return outcome;
                                         });
        if (!started) call_off_scan(comm);
        return status;
      },
      [comm](const frontier_options& parsed) {
        if (parsed.checkpoint_path.empty() && parsed.resume_path.empty() && parsed.verify_path.empty()) {
          catch_search_stops(true);
        }
        bool started = false;
        frontier_front front;
        front.program = "mpirun -n " + std::to_string(rank_count(comm)) + " vpexplore-mpi";
        front.stopped_status = stopped_status;
        front.ranks = rank_count(comm);
        const int status = run_frontier_with(
            parsed, std::cout, std::cerr,
            [&](const frontier_settings& settings, const frontier_run& run) {
              started = true;
              return lead_frontier(settings, run, comm);
            },
            front);
        if (!started) call_off_frontier(comm);
        return status;
      });
}

// An MPI error ends the job (as MPI_ERRORS_ARE_FATAL would), after rank 0's temporary files are gone.
void end_job_on_error(MPI_Comm* comm, int* code, ...) {
  remove_output_temporaries();
  (void)code;
  MPI_Abort(*comm, 1);
}

}  // namespace
}  // namespace vpscan

int main(int argc, char** argv) {
  using namespace vpscan;
  hold_standard_descriptors();  // before MPI_Init, which opens descriptors of its own
  // Caught before MPI's start-up, so that a stop at any moment of a checkpointed scan or frontier
  // search ends in a checkpoint: the flag stays set until the sweep or the search polls it.
  std::optional<interrupt_request> stops;
  catch_stops(stops);
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  MPI_Errhandler on_error;
  MPI_Comm_create_errhandler(end_job_on_error, &on_error);
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, on_error);
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  int status = 0;
  try {
    const parsed_command command = parse_command_line(argc, argv);
    const auto* scan_command = std::get_if<scan_options>(&command);
    const auto* frontier_command = std::get_if<frontier_options>(&command);
    const bool checkpointed =
        (scan_command != nullptr && (!scan_command->checkpoint_path.empty() || !scan_command->resume_path.empty())) ||
        (frontier_command != nullptr &&
         (!frontier_command->checkpoint_path.empty() || !frontier_command->resume_path.empty()));
    if (!checkpointed) {
      // Nothing to save: the signals keep their default actions, and one caught so far takes effect.
      stops.reset();
      end_by_caught_signal();
    }
    // Every rank takes part in the scan's messages only once all agree: the same words, none refused.
    const command_agreement agreed =
        agree_on_command(argc, argv, std::holds_alternative<usage_error>(command), MPI_COMM_WORLD);
    if (!agreed.same_command) {
      if (rank == 0) report_line(std::cerr, "the ranks were not all started with the same command line");
      status = 2;
    } else if (agreed.refusing_rank >= 0) {
      // The same words give the same refusal on every rank: rank 0 says why, as vpexplore would.
      if (rank == 0 && std::holds_alternative<usage_error>(command)) {
        run_command(command, [](const scan_options&) { return 2; });
      } else if (rank == 0) {
        report_line(std::cerr, "rank " + std::to_string(agreed.refusing_rank) + " refused the command line");
      }
      status = 2;
    } else if (rank == 0) {
      status = lead(command, MPI_COMM_WORLD);
    } else if (scan_command != nullptr) {
      status = follow_scan(*scan_command, MPI_COMM_WORLD);
    } else if (frontier_command != nullptr) {
      status = follow_frontier(*frontier_command, MPI_COMM_WORLD);
    }
  } catch (const std::exception& error) {  // out of memory, no thread, a bad message: the whole job ends
    report_line(std::cerr, "rank " + std::to_string(rank) + ": " + error.what());
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  // The outcome is decided and the output complete or absent: a stop while MPI ends must not end a
  // rank by a signal, or mpirun would report a failure beside a complete output.
  if (stops) stops->ignore_from_now_on();
  ignore_stop_signals();
  MPI_Finalize();
  return status;
}
