/*
 * Answers whether a caller may run a command, judging by its window label and page origin. A
 * plugin command is looked up by full name, first among the denials and then among the allowances,
 * and an entry counts only when one of its grants fits the caller. A name without an entry is
 * refused.
 */
#include "shell/permissions.hpp"

#include <algorithm>

#include "shell/path_scope.hpp"

namespace tessaline::shell {
namespace {

const config::CommandGrant* find_grant(const std::vector<config::CommandGrant>& list, const std::string& name) {
  // The binary search pays off only on a list sorted by command; a miss falls through to the full
  // scan below.
  auto it = std::lower_bound(list.begin(), list.end(), name,
                             [](const config::CommandGrant& g, const std::string& n) { return g.command < n; });
  if (it != list.end() && it->command == name) return &*it;
  // The denied list is short and not necessarily sorted.
  for (const auto& g : list)
    if (g.command == name) return &g;
  return nullptr;
}

bool grant_matches(const config::Grant& grant, const Caller& caller) {
  if (grant.local_only && !is_local_origin(caller.origin)) return false;
  // A grant that lists no windows matches no caller, since any_of over an empty range is false.
  return std::any_of(grant.windows.begin(), grant.windows.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, caller.window); });
}

bool any_grant_matches(const config::CommandGrant* entry, const Caller& caller) {
  if (entry == nullptr) return false;
  return std::any_of(entry->grants.begin(), entry->grants.end(),
                     [&](const config::Grant& g) { return grant_matches(g, caller); });
}

}  // namespace

bool plugin_command_admitted(const config::Capability& capability, const std::string& full_name, const Caller& caller) {
  if (any_grant_matches(find_grant(capability.denied, full_name), caller)) return false;
  return any_grant_matches(find_grant(capability.allowed, full_name), caller);
}

bool program_command_admitted(const Caller& caller) {
  return caller.window == kMainWindow && is_local_origin(caller.origin);
}

std::string command_not_allowed(const std::string& name) { return "Command " + name + " not allowed by ACL"; }

}  // namespace tessaline::shell
