#pragma once
// Runs build/tools/tessaline-invoke as a child process for end-to-end tests.
#include <map>
#include <string>
#include <vector>

#include "lib/json.hpp"

namespace tessaline::testing {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
  std::vector<Json> lines() const;  // stdout, one JSON value per line
};

// Environment entries in `env` are added to (or replace) the test's own.
ProcessResult run_invoke(const std::vector<std::string>& argv, const std::string& stdin_text = "",
                         const std::map<std::string, std::string>& env = {});

// One command: tessaline-invoke NAME ARGS.
ProcessResult invoke_once(const std::string& name, const Json& args,
                          const std::map<std::string, std::string>& env = {});

// A session: each request is {"cmd", "args"}; returns every output line (replies and events).
ProcessResult invoke_session(const std::vector<Json>& requests, const std::map<std::string, std::string>& env = {});

std::string invoke_path();

}  // namespace tessaline::testing
