#include "run/driver.h"

int main(int argc, char** argv, char** envp) { run::program_entry(argc, argv, envp); }
