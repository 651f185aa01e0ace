/*
 * Hands the process arguments to the shell and returns its exit status.
 */
#include "shell/run.hpp"

int main(int argc, char** argv) { return tessaline::shell::run(argc, argv); }
