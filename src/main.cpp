/*
 * Hands the process arguments and environment unchanged to mgx::program_entry.
 */
#include "run_sequence.h"

int main(int argc, char** argv, char** envp) { mgx::program_entry(argc, argv, envp); }
