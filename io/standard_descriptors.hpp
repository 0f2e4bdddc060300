#pragma once

// Descriptors 0, 1 and 2 held before a program opens anything. A program started with one of them
// closed (2>&-) would otherwise hand that number to the next file it opens, and a listing's
// temporary file that became descriptor 2 would receive the warnings and the progress bar.

namespace vpscan {

// Fills each closed standard descriptor with /dev/null opened the other way round (standard input
// write-only, standard output and error read-only), so that every read or write on it still fails
// with EBADF, as on the closed descriptor: a closed standard error discards the messages, a closed
// standard output still makes writing the listing fail. Call it first in main, before anything is
// opened (MPI_Init included).
void hold_standard_descriptors();

}  // namespace vpscan
